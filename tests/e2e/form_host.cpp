// zarumi_test_form_host: opens one plug-in form by its ID the way its own host would, for the whole-
// program runs of forms that the wizard never opens (the selection dialog's modes other than 3, forms
// under IDs of their own). It runs the program's own start-up (services, plug-in forms, the
// initialisation step, the recovery of cut-off work, the login), then
//   zarumi_test_form_host [--data <folder>] [--other-windows N] <FormID> [<Name=Value> ...]
// opens FormID modally with the parameter lines joined by "\r" and prints one line
//   result=<r> datadir=<selected data folder> pasname=<selected catalogue folder> text=<selection result text>
// (a line break inside a value is written as the two characters "\r") before it exits 0. It exits 2
// when the start-up or the login did not complete.
//   zarumi_test_form_host --dbupdate <0|1> [--folder <data folder>] [--to <a.b.c>] [--rows 1]
// checks the system database (0) or the data set of the folder (1, connected and read as the selected
// one) for pending update steps, with the step list cut after the step --to names (so that a band of
// steps can run before the later ones exist), shows the update dialog modally when a step is pending
// and prints "result=<r> version=<major.minor1.minor2>" (result 0 when nothing was pending). With
// --rows 1 it then prints what the dialog showed when it closed: one line
// "row=<Ver.>|<説明>|<状況>" per row of its step list and "description=<text of the description pane>".
//
// --data connects that data set after the login, as a menu program does before it starts a form (the
// selected data folder, the connection, its information and its cash-book IDs); --other-windows makes
// the menu program's count of other open work windows (callback 10) N instead of 0.
//
// Only here a form stands under "XqKihonWiz", the new-data-set wizard that this program does not have:
// it writes the parameter lines it got, one a line, to the file ZARUMI_FAKE_KIHONWIZ_LOG (when set) and
// answers ZARUMI_FAKE_KIHONWIZ_RESULT (1, 2 or -1; 2 when unset); with 1 it first copies the files of the
// folder ZARUMI_FAKE_KIHONWIZ_TEMPLATE (when set) into the folder of its "DataPath=" line.
#include "app/AppEntry.h"
#include "app/AppMain.h"
#include "app/AppStartup.h"
#include "app/CompositionRoot.h"
#include "app/ExportWizardForm.h"
#include "app/SignalEnding.h"
#include "app/WizardServices.h"
#include "data/uAccDM.h"
#include "data/uAccRecord.h"
#include "data/z5AppInfo.h"
#include "datasets/SessionStart.h"
#include "dbupdate/DbUpdateBox.h"
#include "platform/desktop_setup.h"
#include "platform/fb/environment.h"
#include "platform/paths.h"
#include "platform/service.h"
#include "ui/PluginFormHost.h"
#include "ui/uAccInterface.h"

#include <QApplication>
#include <QTextEdit>
#include <QTreeWidget>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

class TFakeKihonWiz : public QWidget, public zr::IPluginForm {
public:
    void SetParams(const std::vector<std::string>& Params) override { params_ = Params; }
    std::int32_t Execute(bool) override {
        deleteLater();
        if (const char* log = std::getenv("ZARUMI_FAKE_KIHONWIZ_LOG"); log && *log) {
            std::ofstream out(log, std::ios::binary | std::ios::app);
            for (const std::string& line : params_)
                out << line << '\n';
        }
        const char* answer = std::getenv("ZARUMI_FAKE_KIHONWIZ_RESULT");
        const std::int32_t result = answer && *answer ? std::atoi(answer) : 2;
        const char* templ = std::getenv("ZARUMI_FAKE_KIHONWIZ_TEMPLATE");
        if (result == 1 && templ && *templ) {
            const std::string target = zr::PluginParamValue(params_, "DataPath");
            std::error_code ec;
            fs::create_directories(target, ec);
            fs::copy(templ, target, fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
            if (ec)
                return -1;
        }
        return result;
    }

private:
    std::vector<std::string> params_;
};

std::string oneLine(std::string text) {
    for (std::size_t at; (at = text.find('\r')) != std::string::npos;)
        text.replace(at, 1, "\\r");
    for (std::size_t at; (at = text.find('\n')) != std::string::npos;)
        text.replace(at, 1, "\\n");
    return text;
}

// The main form's first show without its window: recovery, login, the recovery that needs the server,
// the operator's settings, the eras.
bool logIn() {
    using namespace zr;
    SysDef.AppTitle = app::AppNameForMessages;
    return StartSession([] {
               ILogonDialog* dialog = Service<ILogonDialog>::find();
               return dialog && dialog->Run();
           }) == TSessionStart::Started;
}

// The data communication's options: the data set a menu program would have open, and the count of
// other work windows it reports.
struct TMenuState {
    std::string dataFolder;
    int otherWindows = 0;
};

// Takes one of the options at the front of `args`; false when the front is none of them.
bool takeMenuStateOption(std::vector<std::string>& args, TMenuState& state) {
    if (args.size() < 2 || (args[0] != "--data" && args[0] != "--other-windows"))
        return false;
    if (args[0] == "--data")
        state.dataFolder = args[1];
    else
        state.otherWindows = std::atoi(args[1].c_str());
    args.erase(args.begin(), args.begin() + 2);
    return true;
}

bool applyMenuState(const TMenuState& state) {
    using namespace zr;
    const int others = state.otherWindows;
    OnMenuCallback = [others, previous = OnMenuCallback](std::int32_t code, const std::string& text) {
        return code == 10 ? others : previous ? previous(code, text) : 0;
    };
    if (state.dataFolder.empty())
        return true;
    SysDef.DataDir = state.dataFolder;
    if (!DM->fnAccDatConnected(SysDef.HostName, state.dataFolder, 1) || !DM->fnGetAccInfo())
        return false;
    DM->GetTusinID(1, 1);
    return true;
}

void releaseMenuState(const TMenuState& state) {
    using namespace zr;
    if (!state.dataFolder.empty() && DM->IBDatabaseDAT.connected())
        DM->AccDatDisconnect(SysDef.DataDir.empty() ? state.dataFolder : SysDef.DataDir, 1, 0);
}

// The update run's options: --dbupdate <0|1> [--folder <data folder>] [--to <a.b.c>].
struct TUpdateRun {
    int mode = -1;
    bool rows = false;
    std::string folder, to;
};

// Takes one of the update run's options at the front of `args`; false when the front is none of them.
bool takeUpdateRunOption(std::vector<std::string>& args, TUpdateRun& run) {
    if (args.size() < 2 || (args[0] != "--dbupdate" && args[0] != "--folder" && args[0] != "--to" && args[0] != "--rows"))
        return false;
    if (args[0] == "--dbupdate")
        run.mode = std::atoi(args[1].c_str());
    else if (args[0] == "--rows")
        run.rows = std::atoi(args[1].c_str()) == 1;
    else if (args[0] == "--folder")
        run.folder = args[1];
    else
        run.to = args[1];
    args.erase(args.begin(), args.begin() + 2);
    return true;
}

// The update check and dialog of --dbupdate; the exit code.
int runDbUpdate(const TUpdateRun& run) {
    using namespace zr;
    const int mode = run.mode;
    const std::string& folder = run.folder;
    const std::string& to = run.to;
    if (mode != 0 && mode != 1)
        return 2;
    if (mode == 1) {
        SysDef.DataDir = folder;
        if (!DM->fnAccDatConnected(SysDef.HostName, folder, 0) || !DM->fnGetAccInfo())
            return 2;
    }
    TDbUpdateBox box;
    TArrayDbUpdateListRec& list = mode == 0 ? box.SysList : box.UserList;
    if (!to.empty()) {
        std::size_t kept = 0;
        while (kept < list.size() && std::to_string(list[kept].Major) + "." + std::to_string(list[kept].Minor1) + "." +
                                             std::to_string(list[kept].Minor2) != to)
            ++kept;
        if (kept == list.size())
            return 2;
        list.resize(kept + 1);
    }
    box.CheckDbUpdate(static_cast<std::uint8_t>(mode), "");
    const int result = box.UpdateNeeded ? box.exec() : 0;
    std::printf("result=%d version=%d.%d.%d\n", result, box.DbMajor, box.DbMinor1, box.DbMinor2);
    if (run.rows) {
        const QTreeWidget* rows = box.ListView1();
        for (int i = 0; i < rows->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* row = rows->topLevelItem(i);
            std::printf("row=%s|%s|%s\n", oneLine(row->text(0).toStdString()).c_str(),
                        oneLine(row->text(1).toStdString()).c_str(), oneLine(row->text(2).toStdString()).c_str());
        }
        std::printf("description=%s\n", oneLine(box.RichEdit1()->toPlainText().toStdString()).c_str());
    }
    std::fflush(stdout);
    return 0;
}

void logOff() {
    using namespace zr;
    if (!DM->IBDatabaseDEF.connected())
        DM->fnAccDefConnected(SysDef.HostName, 1);
    DM->DeleteLogonInfo();
    DM->IBDatabaseDEF.disconnect();
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    TMenuState menuState;
    TUpdateRun updateRun;
    while (!args.empty() && args[0].rfind("--", 0) == 0) {
        if (!takeMenuStateOption(args, menuState) && !takeUpdateRunOption(args, updateRun)) {
            std::fprintf(stderr, "zarumi_test_form_host: unknown option %s\n", args[0].c_str());
            return 2;
        }
    }
    if (args.empty() && updateRun.mode < 0) {
        std::fprintf(stderr, "usage: zarumi_test_form_host [--data <folder>] [--other-windows N] FormID "
                             "[Name=Value ...]\n"
                             "       zarumi_test_form_host --dbupdate <0|1> [--folder <folder>] [--to <a.b.c>] [--rows 1]\n");
        return 2;
    }
    const std::string formId = args.empty() ? std::string() : args[0];
    zr::app::EnsureRuntimeFolder();
    zr::app::TApplication application(argc, argv);
    zr::fb::configureEnvironment(zr::app::FirebirdRootFor(QCoreApplication::applicationDirPath().toStdString()));

    std::string params;
    for (std::size_t i = 1; i < args.size(); ++i)
        params += (params.empty() ? "" : "\r") + args[i];

    zr::app::InstallServices();
    zr::app::RegisterPluginForms();
    zr::RegisterPluginForm<TFakeKihonWiz>("XqKihonWiz");
    zr::InstallFontSubstitutions();
    zr::LoadQtTranslations();
    zr::app::InstallFrameworkHooks(zr::DoDataHasonCheck);

    const std::string exeFile = zr::paths::programDir() + "/zarumi_rendo";
    if (zr::z5AppInfo::ReadAppInfo(exeFile, zr::z5AppInfo::AppInfo) != 1)
        return 2;
    zr::z5AppInfo::ApplyAppInfo(zr::z5AppInfo::AppInfo);
    std::string initError;
    if (!zr::app::InitApplication(nullptr, [] { return std::string(zr::app::StartingTitle); }, initError))
        return 2;

    int exitCode = 2;
    if (logIn()) {
        if (updateRun.mode >= 0) {
            exitCode = runDbUpdate(updateRun);
        } else if (applyMenuState(menuState)) {
            const std::int32_t result = zr::OpenPluginForm(formId, 1, params);
            std::printf("result=%d datadir=%s pasname=%s text=%s\n", result, oneLine(zr::SysDef.DataDir).c_str(),
                        oneLine(zr::SysDef.SharedDataPath).c_str(), oneLine(zr::SysDef.SelectResultText).c_str());
            std::fflush(stdout);
            exitCode = 0;
        }
        releaseMenuState(menuState);
        logOff();
    }
    delete zr::DM;
    zr::DM = nullptr;
    zr::app::ClearFrameworkHooks();
    return zr::fb::endWithEngineShutdown(exitCode);
}
