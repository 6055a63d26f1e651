#pragma once
// The UI service on Qt widgets. Until the framework's own forms exist, its boxes are shown as plain
// message and input dialogs with the same buttons, texts and results.
#include "platform/uiservice.h"

#include <QPointer>
#include <QWidget>

class QString;

namespace zr {

class QtUiService : public UiService {
public:
    using UiService::messageBox;
    int messageBox(const MessageBoxRequest& request) override;
    int messageBox2(TMessage2InfoRec& Info) override;
    int messageDialog(const TMessageInfoRec& Info) override;
    InputDlgAnswer inputDialog(const InputDlgRequest& request) override;
    bool inputBox(const InputBoxRequest& request, std::string& value) override;
    FileDialogAnswer fileDialog(const FileDialogRequest& request) override;
    bool folderDialog(const FolderDialogRequest& request, std::string& folder) override;
    PrintDialogAnswer printDialog(const PrintDialogRequest& request) override;
    PrinterSetupAnswer printerSetupDialog(const PrinterSetupRequest& request) override;
    ColorDialogAnswer colorDialog(const ColorDialogRequest& request) override;
};

// The window a box opened over gets the keyboard back when the box has gone. A window manager does that
// itself; without one the keyboard stays with no window and the owner's edit shows no caret.
class OwnerKeyboardBack {
public:
    explicit OwnerKeyboardBack(QWidget* owner) : owner_(owner) {}
    ~OwnerKeyboardBack();
    OwnerKeyboardBack(const OwnerKeyboardBack&) = delete;
    OwnerKeyboardBack& operator=(const OwnerKeyboardBack&) = delete;

private:
    QPointer<QWidget> owner_;
};

// Display form of a message: "\r\n", "\r" and "\n" all become one line break ("\n").
QString displayText(const std::string& text);

// "name|*.a;*.b|name2|*.c" as Qt name filters ("name (*.a *.b)", "name2 (*.c)").
std::vector<std::string> qtNameFilters(const std::string& filter);

} // namespace zr
