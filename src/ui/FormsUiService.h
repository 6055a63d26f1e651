#pragma once
// The UI service of the running program: the platform's Qt boxes and file dialogs, with the
// framework's own forms (TMessageBox2, TMessageBox, TInputDlgBox) for the framework's boxes.
// Start-up installs it with InstallFormsUiService().
#include "platform/uiservice_qt.h"

namespace zr {

class FormsUiService : public QtUiService {
public:
    using QtUiService::messageBox;
    int messageBox2(TMessage2InfoRec& Info) override;
    int messageDialog(const TMessageInfoRec& Info) override;
    InputDlgAnswer inputDialog(const InputDlgRequest& request) override;
};

// Installs one FormsUiService for the rest of the program's life.
void InstallFormsUiService();

} // namespace zr
