#pragma once
// The UI service of the running program: the platform's Qt boxes and file dialogs, with the
// framework's own forms (TMessageBox2, TMessageBox, TInputDlgBox) for the framework's boxes.
// The composition root installs it as Service<UiService>.
#include "platform/uiservice_qt.h"

namespace zr {

class FormsUiService : public QtUiService {
public:
    using QtUiService::messageBox;
    int messageBox2(TMessage2InfoRec& Info) override;
    int messageDialog(const TMessageInfoRec& Info) override;
    InputDlgAnswer inputDialog(const InputDlgRequest& request) override;
};

} // namespace zr
