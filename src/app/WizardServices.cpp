#include "app/WizardServices.h"

#include "app/AppStartup.h"
#include "datasets/Logon.h"
#include "platform/uiservice.h"

namespace zr {

void TThrowStartupHalt::Halt(int ExitCode) { throw app::TStartupHalt{ExitCode}; }

bool TLogonBoxDialog::Run() {
    TLogonBox box(nullptr);
    if (!box.Initialized)
        return false;
    return box.exec() == mrOk;
}

} // namespace zr
