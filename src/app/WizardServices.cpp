/*
 * Default services of the main form. Halt throws TStartupHalt carrying the exit code. The login
 * run fails when the box did not initialise and succeeds only on mrOk. The factory builds the
 * export with its arguments as given.
 */
#include "app/WizardServices.h"

#include "app/AppStartup.h"
#include "datasets/Logon.h"
#include "export/hj19.h"
#include "platform/uiservice.h"

namespace zr {

void TThrowStartupHalt::Halt(int ExitCode) { throw app::TStartupHalt{ExitCode}; }

bool TLogonBoxDialog::Run() {
    TLogonBox box(nullptr);
    if (!box.Initialized)
        return false;
    return box.exec() == mrOk;
}

std::unique_ptr<THojinZeiGenkaDataExport> TExportFactory::Make(const TExportEnvironment& Env,
                                                               const std::string& ExportFile, int FunctionParam,
                                                               bool StandAlone) {
    return std::make_unique<THojinZeiGenkaDataExport>(Env, ExportFile, FunctionParam, StandAlone);
}

} // namespace zr
