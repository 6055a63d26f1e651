// Opens the preview on a print-data file, for tests and by hand:
//   zarumi_print_preview [--file-buttons] <data file> [form file]
// --file-buttons shows the buttons that save the report as a saved preview, open one and go back
// (hidden in the program).
// The files are kept (the component's file deletion is off). When the window closes, one line on
// standard output says how: "result=<r> page=<p>/<n> zoom=<first>-><last> orientation=<o>", r the
// preview's result, p and n the page shown and the number of pages, the zoom steps after the window
// first showed and when it closed, o the printer's orientation (0 portrait, 1 landscape).
#include "platform/desktop_setup.h"
#include "platform/printer.h"
#include "platform/service.h"
#include "print/Quillmar.h"
#include "print/QuillmarPreview.h"
#include "print/QuillmarPrint.h"
#include "print/QuillmarRender.h"

#include <QApplication>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// The report's title from the header block, else the file's name.
std::string titleOf(const std::string& dataFile) {
    zr::TPrintTextFile file;
    if (file.Open(dataFile)) {
        while (!file.Eof()) {
            const std::string line = file.ReadLine();
            if (line.empty() || line.front() != '*')
                break;
            if (line.rfind("*TITLE=", 0) == 0 && line.size() > 7)
                return line.substr(7);
        }
    }
    return std::filesystem::path(dataFile).filename().string();
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && args.front() == "--file-buttons") {
        zr::SetPreviewFileButtons(true);
        args.erase(args.begin());
    }
    if (args.empty()) {
        std::fprintf(stderr, "usage: zarumi_print_preview [--file-buttons] <data file> [form file]\n");
        return 2;
    }
    zr::InstallFontSubstitutions();
    zr::LoadQtTranslations();
    zr::Service<zr::IPrintRuns>::install(std::make_unique<zr::TQuillmarRuns>());

    zr::TQuillmar component;
    component.DataFile = args[0];
    if (args.size() > 1)
        component.FormFile = args[1];
    component.DelFile = false;
    component.Title = titleOf(component.DataFile);
    component.Preview();

    const zr::TQuillmarState& s = zr::QuillmarState();
    const zr::TPreviewRun& run = zr::LastPreviewRun();
    std::printf("result=%d page=%d/%d zoom=%d->%d orientation=%d\n", component.PreviewCloseNum(), s.CurrentPage,
                s.PageCount, run.FirstZoom, run.LastZoom, zr::printer().orientation());
    std::fflush(stdout);
    return 0;
}
