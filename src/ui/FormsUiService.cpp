/*
 * Shows the framework's three modal boxes over the active window. Each method builds its box on
 * the stack, fills it from the request record, calls Setup, runs it with exec and returns exec's
 * result. Any other outcome is read from the box after exec returns: the agreed flag goes back
 * into Info, and the typed value and two dates go into the answer.
 */
#include "ui/FormsUiService.h"

#include "ui/z5InputDlg.h"
#include "ui/z5MessageDlg.h"
#include "ui/z5MessageDlg2.h"

#include <QApplication>

namespace zr {

namespace {
// The boxes open over the window the operator is working in.
QWidget* ownerWindow() { return QApplication::activeWindow(); }
} // namespace

int FormsUiService::messageBox2(TMessage2InfoRec& Info) {
    // The guard is constructed before the box, so it is destroyed after it, once exec has returned
    // and the box is gone.
    OwnerKeyboardBack back(ownerWindow());
    TMessageBox2 box(ownerWindow());
    box.SetMessageInfo(Info);
    box.Setup();
    const int result = box.exec();
    Info.Agreed = box.GetAgreed();
    return result;
}

int FormsUiService::messageDialog(const TMessageInfoRec& Info) {
    OwnerKeyboardBack back(ownerWindow());
    TMessageBox box(ownerWindow());
    box.Kind = Info.Kind;
    box.CaptionText = Info.Caption;
    box.MessageText = Info.Message;
    box.MessageColor = Info.Color;
    box.SetDetailLines(Info.Details);
    // An empty AgreeText leaves the box's own AgreeText as constructed.
    if (!Info.AgreeText.empty())
        box.AgreeText = Info.AgreeText;
    box.setPosition(Info.Position);
    box.Setup();
    return box.exec();
}

InputDlgAnswer FormsUiService::inputDialog(const InputDlgRequest& request) {
    OwnerKeyboardBack back(ownerWindow());
    TInputDlgBox box(ownerWindow());
    box.Assign(request);
    box.Setup();
    InputDlgAnswer answer;
    answer.result = box.exec();
    answer.ValueText = box.ValueText;
    answer.Date1 = box.Date1;
    answer.Date2 = box.Date2;
    return answer;
}

} // namespace zr
