// The preview window's saved previews: saving the shown report as a set of files, opening such a set
// in place of the report, and going back to the report. The rules are in QuillmarSaved.h.
#include "print/QuillmarPreview.h"

#include "platform/uiservice.h"
#include "print/QuillmarHelpers.h"
#include "print/QuillmarPreviewRules.h"
#include "print/QuillmarRender.h"
#include "print/QuillmarSaved.h"
#include "ui_QuillmarPreview.h"

#include <filesystem>

namespace zr {

namespace {

namespace fs = std::filesystem;

// The lines of a file as it holds them (CP932 bytes); empty when it cannot be read.
std::vector<std::string> rawLines(const std::string& path) {
    // A file that does not open gives no lines. Lines are kept as raw bytes, without decoding.
    std::vector<std::string> lines;
    TPrintTextFile file;
    if (file.Open(path)) {
        while (!file.Eof())
            lines.emplace_back(file.ReadRawLine());
    }
    return lines;
}

// The report's title without folder and extension, as the proposed name of a save.
std::string titleStem(const std::string& title) {
    const auto slash = title.find_last_of("/\\");
    // Both slash kinds split, so titles with either separator lose their folder.
    std::string name = slash == std::string::npos ? title : title.substr(slash + 1);
    // dot > 0 keeps a name that only starts with a dot whole.
    if (const auto dot = name.rfind('.'); dot != std::string::npos && dot > 0)
        name.resize(dot);
    return name;
}

// The block values a saved preview brings with it, and the report's own kept while it is shown.
template <typename Values>
void putValues(TQuillmarDEF& g, const Values& v) {
    // Copies the ten fields that a saved preview carries, whether they are the report's own kept
    // values or those read from a saved header.
    g.PaperSize = v.PaperSize;
    g.OutPutPaper = v.OutPutPaper;
    g.Orientation = v.Orientation;
    g.TopMargin = v.TopMargin;
    g.LeftMargin = v.LeftMargin;
    g.NetColor1 = v.NetColor1;
    g.NetColor2 = v.NetColor2;
    g.UserColor1 = v.UserColor1;
    g.UserColor2 = v.UserColor2;
    g.PrintFom = v.PrintFom;
}

std::string joinLines(const std::vector<std::string>& lines) {
    std::string bytes;
    // Every line, the last included, ends in CRLF; no lines give an empty string.
    for (const std::string& line : lines)
        bytes += line + "\r\n";
    return bytes;
}

} // namespace

// The save and open handlers clear the paint box's form for as long as their dialogs and file work
// run, then set it back.
void TImageDispForm::detachPaint() { ui_->ImagePaintBox->SetForm(nullptr); }

void TImageDispForm::attachPaint() { ui_->ImagePaintBox->SetForm(this); }

void TImageDispForm::reloadShown() {
    TQuillmarState& s = QuillmarState();
    const TQuillmarDEF& g = QuillmarDef();
    // The page count and page text are rebuilt from the state's current data file, so DataFile and
    // the block values must be set before this call.
    ComputePageCount();
    s.PrintPageNo = s.CurrentPage;
    ui_->WherePage->setText(QString::fromStdString(preview::PageText(s.CurrentPage, s.PageCount)));
    FormShow();
    // The orientations are read after putValues, so the fallback is the orientation of what is now
    // shown.
    orientations_ = ReadPageOrientations(s.DataFile, g.Orientation);
    applyPageOrientation();
}

void TImageDispForm::ImageSave_Click() {
    // busy_ stops a second save or open from starting while one runs. It is cleared after the
    // catch, so a thrown error still releases it.
    if (busy_)
        return;
    busy_ = true;
    detachPaint();
    try {
        const TQuillmarState& s = QuillmarState();
        const std::string documents = quillmar::GetShellFolderPath(quillmar::csidlPersonal);
        FileDialogRequest request;
        request.save = true;
        request.defaultExt = "qlp";
        request.filter = saved::saveFilter;
        request.initialDir = documents;
        // The proposed name is the Documents folder plus the title stem, e.g. a title
        // "x/Sales.dat" gives "<Documents>/Sales.qlp".
        request.fileName = documents + "/" + titleStem(QuillmarDef().Title) + ".qlp";
        const FileDialogAnswer answer = ui().fileDialog(request);
        if (answer.accepted) {
            const fs::path chosen(answer.fileName);
            const std::string folder = chosen.parent_path().string();
            const std::string base = chosen.stem().string();
            const std::string form = quillmar::TrimmedText(s.FormFile);
            // The data lines are rewritten for the chosen folder and base name. The flag tells the
            // rewrite whether a form file goes into the set.
            const saved::SaveRewrite rewrite =
                saved::RewriteForSave(rawLines(s.DataFile), folder, base, !form.empty());
            std::vector<saved::SetFile> files;
            // The first entry carries its bytes. The form and copies carry a source path to copy
            // from instead.
            files.push_back({base + ".qlp", joinLines(rewrite.lines), {}});
            if (!form.empty())
                files.push_back({base + ".qlf", {}, form});
            for (const saved::FileCopy& copy : rewrite.copies)
                files.push_back({fs::path(copy.to).filename().string(), {}, copy.from});
            // Only the log records a chart that could not be saved. The rest of the set is still
            // written.
            if (rewrite.chartRewritten)
                quillmar::WriteErrorLog("PREVIEW.Text作成:" + folder + "/" + base +
                                        "_CHART.WMF [WMF]この環境ではチャートを保存できません。");
            saved::WriteSavedSet(folder, base, files);
        }
    } catch (const std::exception& e) {
        quillmar::WriteErrorLog(std::string("PREVIEW.Text作成:") + e.what());
    }
    FormResize();
    attachPaint();
    busy_ = false;
}

void TImageDispForm::ImageOpen_Click() {
    if (busy_)
        return;
    busy_ = true;
    detachPaint();
    try {
        FileDialogRequest request;
        request.defaultExt = "qlp";
        request.filter = saved::openFilter;
        request.initialDir = quillmar::GetShellFolderPath(quillmar::csidlPersonal);
        const FileDialogAnswer answer = ui().fileDialog(request);
        if (answer.accepted) {
            TQuillmarDEF& g = QuillmarDef();
            // The report's values are taken before the recovery and header reading, while the
            // block still holds them.
            const KeptValues report{g.PaperSize, g.OutPutPaper, g.Orientation, g.TopMargin,  g.LeftMargin,
                                    g.NetColor1, g.NetColor2,   g.UserColor1,  g.UserColor2, g.PrintFom};
            const fs::path chosen(answer.fileName);
            // Recovery runs before the chosen file is checked for existence.
            saved::RecoverSavedSet(chosen.parent_path().string(), chosen.stem().string());
            if (quillmar::RegularFileExists(answer.fileName)) {
                std::vector<std::string> lines = rawLines(answer.fileName);
                // Lines are decoded from file bytes before the header is read.
                for (std::string& line : lines)
                    line = quillmar::fromFileBytes(line);
                const auto header = saved::ReadSavedHeader(lines);
                if (!header) {
                    // A file without a valid header leaves the shown report and kept_ as they
                    // were.
                    quillmar::ShowErrorBox(saved::notSavedPreviewText);
                } else if (header->formFile.empty() || quillmar::RegularFileExists(header->formFile)) {
                    // The report's own values are kept once: from a second saved preview, going back
                    // still leads to the report.
                    if (!kept_)
                        kept_ = report;
                    // When the header names a missing form, this branch is skipped with no
                    // message.
                    TQuillmarState& s = QuillmarState();
                    // Only the state's files change. The block's own FormFile and DataFile stay,
                    // and the cancel handler uses them to go back.
                    s.DataFile = answer.fileName;
                    s.FormFile = header->formFile;
                    putValues(g, KeptValues{header->paperSize, header->outputPaper, header->orientation,
                                            header->topMargin, header->leftMargin, header->netColor1,
                                            header->netColor2, header->userColor1, header->userColor2,
                                            header->printFom});
                    reloadShown();
                    // Going back becomes possible only once a saved preview is really shown.
                    ui_->ImageOpenCancel->setEnabled(true);
                }
            }
        }
    } catch (const std::exception& e) {
        quillmar::WriteErrorLog(std::string("PREVIEW.Text読込:") + e.what());
    }
    FormResize();
    attachPaint();
    busy_ = false;
    // Repainting happens after attachPaint, so the paint box has its form again.
    ui_->ImagePaintBox->update();
}

void TImageDispForm::ImageOpenCancel_Click() {
    if (busy_)
        return;
    try {
        // The button is disabled even when nothing is kept.
        ui_->ImageOpenCancel->setEnabled(false);
        // Whenever a saved preview is shown, the report comes back (also when neither has a form).
        if (kept_) {
            TQuillmarDEF& g = QuillmarDef();
            TQuillmarState& s = QuillmarState();
            // The report's files come from the block, which opening a saved preview never changed.
            s.FormFile = g.FormFile;
            s.DataFile = g.DataFile;
            // The values are restored before reloadShown, which reads the block's orientation.
            // After this, kept_ is empty, so a later open keeps the report's values again.
            putValues(g, *kept_);
            kept_.reset();
            reloadShown();
            FormResize();
            ui_->ImagePaintBox->update();
        }
    } catch (const std::exception& e) {
        quillmar::WriteErrorLog(std::string("PREVIEW.読込取消:") + e.what());
    }
}

} // namespace zr
