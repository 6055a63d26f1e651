// zarumi_test_wizard_kind: the real program with the export object of another linkage data kind, for
// the walks through the wizard's branches of those kinds. Never installed.
//
//     zarumi_test_wizard_kind KIND [PREFIX [SYOTOKU [HOUJINKOJIN [KANNI [TSUMIAGE]]]]] [-- program arguments]
//
// The export object is the program's own with DataKind, GyoumuPrefix ("-" or none keeps the program's),
// SyotokuSyurui, HoujinKojin, KanniFlag and TsumiageFlag from the arguments. For "HJ" and "RC" its run
// also appends one line to the linkage settings file in the process's private folder, as the export
// object of those kinds does with the settings it was given.
#include "app/AppEntry.h"
#include "app/AppMain.h"
#include "app/SignalEnding.h"
#include "app/WizardServices.h"
#include "export/hj19.h"
#include "platform/fb/environment.h"
#include "platform/paths.h"
#include "platform/service.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The line the run appends to the linkage settings file.
const char* const kAppendedLine = "HostRun=1\r\n";

struct KindArguments {
    std::string Kind;
    std::string Prefix;
    int Syotoku = 0, HoujinKojin = 0, Kanni = 0, Tsumiage = 0;
};

class KindExport : public zr::THojinZeiGenkaDataExport {
public:
    using THojinZeiGenkaDataExport::THojinZeiGenkaDataExport;
    void SetDataNode(zr::TXmlSaveDoc& Doc) override {
        THojinZeiGenkaDataExport::SetDataNode(Doc);
        if (DataKind == "HJ" || DataKind == "RC")
            std::ofstream(zr::paths::joinPath(zr::paths::privateWorkDir(), "ZmRendo.ini"),
                          std::ios::binary | std::ios::app)
                << kAppendedLine;
    }
};

class KindExportFactory : public zr::IExportFactory {
public:
    explicit KindExportFactory(KindArguments A) : a_(std::move(A)) {}
    std::unique_ptr<zr::THojinZeiGenkaDataExport> Make(const zr::TExportEnvironment& Env, const std::string& ExportFile,
                                                       int FunctionParam, bool StandAlone) override {
        auto ex = std::make_unique<KindExport>(Env, ExportFile, FunctionParam, StandAlone);
        ex->DataKind = a_.Kind;
        if (!a_.Prefix.empty() && a_.Prefix != "-")
            ex->GyoumuPrefix = a_.Prefix;
        ex->SyotokuSyurui = a_.Syotoku;
        ex->HoujinKojin = a_.HoujinKojin;
        ex->KanniFlag = a_.Kanni;
        ex->TsumiageFlag = a_.Tsumiage;
        return ex;
    }

private:
    KindArguments a_;
};

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: zarumi_test_wizard_kind KIND [PREFIX [SYOTOKU [HOUJINKOJIN [KANNI [TSUMIAGE]]]]] "
                             "[-- program arguments]\n");
        return 2;
    }
    zr::app::EnsureRuntimeFolder();
    zr::app::TApplication app(argc, argv);
    zr::fb::configureEnvironment(zr::app::FirebirdRootFor(QCoreApplication::applicationDirPath().toStdString()));

    KindArguments a;
    a.Kind = argv[1];
    std::vector<std::string> programArgs;
    int numbers[4] = {0, 0, 0, 0};
    int i = 2;
    for (int n = 0; i < argc && std::string(argv[i]) != "--"; ++i, ++n) {
        if (n == 0)
            a.Prefix = argv[i];
        else if (n <= 4)
            numbers[n - 1] = std::atoi(argv[i]);
    }
    for (++i; i < argc; ++i)
        programArgs.emplace_back(argv[i]);
    a.Syotoku = numbers[0];
    a.HoujinKojin = numbers[1];
    a.Kanni = numbers[2];
    a.Tsumiage = numbers[3];

    // In force over the program's own factory, which the run installs.
    zr::ScopedService<zr::IExportFactory> factory(std::make_unique<KindExportFactory>(a));
    return zr::fb::endWithEngineShutdown(zr::app::RunProgram(programArgs, zr::paths::programDir() + "/zarumi_rendo"));
}
