#include "app/AppMain.h"

#include "app/AppCommandLine.h"
#include "app/AppStartup.h"
#include "app/CompositionRoot.h"
#include "app/ExportWizardForm.h"
#include "app/SignalEnding.h"
#include "data/uAccDM.h"
#include "platform/desktop_setup.h"
#include "platform/log.h"
#include "platform/named_mutex.h"
#include "platform/termination_signals.h"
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

    // A terminating signal ends the run as Cancel would, from the event loop (the program's own
    // application object tells the ending where the loop is at rest).
    std::unique_ptr<TSignalEnding> ending;
    if (dynamic_cast<TApplication*>(QCoreApplication::instance())) {
        ending = std::make_unique<TSignalEnding>(&TApplication::LoopDeliveries);
        auto* termination = new TerminationSignals(ending.get());
        QObject::connect(termination, &TerminationSignals::received, ending.get(), [e = ending.get()](int) { e->request(); });
    }

    if (RefuseWhileRunning(Args))
        return 2;
    std::unique_ptr<NamedMutex> own;
    try {
        own = std::make_unique<NamedMutex>(OwnMutexName);
    } catch (const std::exception& e) {
        // Without a lock folder the program still runs; only a second copy goes unnoticed.
        logPassedOver(lcApp(), "own start-up lock", e);
    }
    SetApplicationTitle(StartingTitle);

    std::unique_ptr<TForm1> form;
    try {
        form = std::make_unique<TForm1>(Args, ExeFile);
    } catch (const TStartupHalt& halt) {
        ClearFrameworkHooks();
        return halt.ExitCode;
    }
    if (ending)
        ending->setMainForm(form.get(), [f = form.get()] { f->ResultCode = 1; });
    // What start-up left queued (a signal's ending, a window's deferred close) is the main loop's
    // to deliver, with the form on the screen; a failed start needs none of it before the data module goes.
    if (form->InitApplication()) {
        QGuiApplication::restoreOverrideCursor();
        form->show();
        QApplication::exec();
    }
    // The data module goes before the main form, whose destruction must not need the database.
    delete DM;
    DM = nullptr;
    const int result = form->ResultCode;
    if (ending)
        ending->setMainForm(nullptr, {});
    form.reset();
    return result;
}

} // namespace zr::app
