#include "app/AppMain.h"

#include "app/AppCommandLine.h"
#include "app/AppStartup.h"
#include "app/CompositionRoot.h"
#include "app/ExportWizardForm.h"
#include "data/uAccDM.h"
#include "platform/desktop_setup.h"
#include "platform/log.h"
#include "platform/named_mutex.h"
#include "platform/uiservice.h"

#include <QApplication>
#include <QCursor>

#include <cstdlib>
#include <filesystem>
#include <memory>

namespace zr::app {

std::string FirebirdRootFor(const std::string& ExecutableDir) {
    std::error_code ec;
    if (const char* env = std::getenv("FIREBIRD"); env && *env && std::filesystem::exists(std::string(env) + "/firebird.conf", ec))
        return env;
    return std::filesystem::path(ExecutableDir).parent_path().string() + "/firebird";
}

bool RefuseWhileRunning(const std::vector<std::string>& Args) {
    const std::string busy = RunningInstanceMessage();
    if (busy.empty())
        return false;
    ui().messageBox(MsgDlgType::Information, busy, mbOK);
    // A caller that started us still hears that nothing was made.
    const TCommandLine cl = ParseCommandLine(Args);
    if (cl.kind == TCommandLine::Caller)
        NotifyCaller(cl.CallerWnd, cl.CallerMsg, cl.CallerParam, 2);
    return true;
}

int RunProgram(const std::vector<std::string>& Args, const std::string& ExeFile) {
    InstallServices();
    RegisterPluginForms();
    // Before the first window: the forms' Windows font names and Qt's own words in Japanese.
    InstallFontSubstitutions();
    LoadQtTranslations();

    if (RefuseWhileRunning(Args))
        return 2;
    std::unique_ptr<NamedMutex> own;
    try {
        own = std::make_unique<NamedMutex>(OwnMutexName);
    } catch (const std::exception& e) {
        // Without a lock folder the program still runs; only a second copy goes unnoticed.
        logPassedOver(lcApp(), "own start-up lock", e);
    }
    QGuiApplication::setApplicationDisplayName(QString::fromUtf8(StartingTitle));

    std::unique_ptr<TForm1> form;
    try {
        form = std::make_unique<TForm1>(Args, ExeFile);
    } catch (const TStartupHalt& halt) {
        ClearFrameworkHooks();
        return halt.ExitCode;
    }
    if (form->InitApplication()) {
        QCoreApplication::processEvents();
        QGuiApplication::restoreOverrideCursor();
        form->show();
        QApplication::exec();
    } else {
        QCoreApplication::processEvents();
    }
    // The data module goes before the main form, whose destruction must not need the database.
    delete DM;
    DM = nullptr;
    const int result = form->ResultCode;
    form.reset();
    return result;
}

} // namespace zr::app
