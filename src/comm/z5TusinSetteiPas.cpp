/*
 * Checks and gates the password dialog. PasswordRefusal decides whether OK may close it,
 * EntryKeyRefused filters keys as they reach the password edit, and RefuseBlankPassword rejects
 * blanks that got in some other way when the focus leaves it. The constructor wires OK and ESC to
 * their modal results, and OK sets the result back to mrNone whenever PasswordRefusal gives a
 * message. The expected password is read from the hidden Label2, which the caller fills before
 * showing the dialog.
 */
#include "comm/z5TusinSetteiPas.h"

#include "ui/xEdit.h"
#include "ui/z5PlainForm.h"
#include "ui/xPlButton.h"
#include "ui_z5TusinSetteiPas.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>

namespace zr {

namespace tusin {

std::string PasswordRefusal(bool Checked, const std::string& CheckCaption, const std::string& Typed,
                            const std::string& Expected) {
    // An unticked box is reported before the password; the box's caption picks which of the two
    // prompts to give.
    if (!Checked) {
        if (CheckCaption == "削除処理を実行します")
            return "「削除処理を実行します」をチェックしてください。";
        return "「解除処理を実行します」をチェックしてください。";
    }
    if (Typed != Expected)
        return "パスワードが違います。";
    return {};
}

bool PasswordCharAccepted(char32_t c) {
    return c == 13 || c == 8 || c == 3 || c == 22 || (c >= U'0' && c <= U'9') || (c >= U'A' && c <= U'Z') ||
           (c >= U'a' && c <= U'z');
}

bool HasBlank(const std::string& Text) {
    return Text.find(' ') != std::string::npos || Text.find("　") != std::string::npos;
}

bool EntryKeyRefused(const QKeyEvent& Key) {
    if (Key.modifiers() & Qt::ControlModifier)
        return Key.key() != Qt::Key_C && Key.key() != Qt::Key_V && !Key.text().isEmpty();
    const QList<uint> typed = Key.text().toUcs4();
    // Only the first character is checked. Anything below 0x20 (Tab, Esc, Enter) passes here,
    // while '-' or '#' is refused.
    return !typed.isEmpty() && typed.front() >= 0x20 && !PasswordCharAccepted(static_cast<char32_t>(typed.front()));
}

void RefuseBlankPassword(TxEdit& Edit, bool& InExit) {
    if (InExit || !HasBlank(ss(Edit.text())))
        return;
    InExit = true;
    // The box takes the focus; while it is up, the guard makes any further exit return at once.
    ui().messageBox(MsgDlgType::Information, "パスワードはスペース（空白）なしの英数６桁以内で入力して下さい。", mbYes);
    Edit.setFocus(Qt::OtherFocusReason);
    InExit = false;
}

} // namespace tusin

TfmTusinSettiPas::TfmTusinSettiPas(QWidget* Owner)
    : TBSDI(Owner, bsDialog), ui_(std::make_unique<Ui::TfmTusinSettiPas>()) {
    setObjectName(QStringLiteral("fmTusinSettiPas"));
    ui_->setupUi(this);
    // Locks the window at the size the form file gives it.
    setFixedSize(size());
    // The caller reads the result and frees the dialog.
    ManualFree = true;
    // Label2 holds the expected password, so it stays hidden.
    ui_->Label2->setVisible(false);
    ui_->txtConPasswd->setMaxLength(6);
    ui_->txtConPasswd->SetImeMode(imDisable);
    // The password may be pasted; the blank check on leaving the edit catches what the keys cannot.
    ui_->txtConPasswd->KillPaste = false;
    ui_->txtConPasswd->installEventFilter(this);
    ui_->btnOK->CaptionA.SetCaption("ＯＫ");
    ui_->btnOK->ModalResult = mrOk;
    ui_->btnOK->OnClick = [this](QObject*) { btnOKClick(); };
    ui_->ESC->CaptionA.SetCaption("ESC:ｷｬﾝｾﾙ");
    ui_->ESC->ModalResult = mrCancel;
    ui_->ESC->Cancel = true;
    InitOK = true;
}

TfmTusinSettiPas::~TfmTusinSettiPas() = default;

QCheckBox* TfmTusinSettiPas::CheckBox1() const { return ui_->CheckBox1; }
QLabel* TfmTusinSettiPas::Label2() const { return ui_->Label2; }
TxEdit* TfmTusinSettiPas::txtConPasswd() const { return ui_->txtConPasswd; }
TxPlButton* TfmTusinSettiPas::btnOK() const { return ui_->btnOK; }
TxPlButton* TfmTusinSettiPas::ESC() const { return ui_->ESC; }
QPlainTextEdit* TfmTusinSettiPas::HintArea() const { return ui_->HintArea; }

void TfmTusinSettiPas::showEvent(QShowEvent* event) {
    TBSDI::showEvent(event);
    // A spontaneous show, such as a restore by the window manager, keeps the dialog where it is;
    // only a show by the program centres it.
    if (event->spontaneous())
        return;
    if (QWidget* owner = parentWidget(); owner && owner->isVisible()) {
        const QRect r = owner->window()->frameGeometry();
        // For example, an owner frame at x 100 and 800 wide with a 300-wide dialog puts the dialog
        // at x 350.
        move(r.x() + (r.width() - width()) / 2, r.y() + (r.height() - height()) / 2);
    }
    ui_->txtConPasswd->setFocus(Qt::OtherFocusReason);
}

void TfmTusinSettiPas::btnOKClick() {
    const std::string refusal = tusin::PasswordRefusal(ui_->CheckBox1->isChecked(), ss(ui_->CheckBox1->text()),
                                                       ss(ui_->txtConPasswd->text()), ss(ui_->Label2->text()));
    if (refusal.empty())
        return;
    // OK carries mrOk; setting mrNone keeps the dialog from closing with OK.
    ModalResult = mrNone;
    ui().messageBox(MsgDlgType::Information, refusal, mbYes);
    ui_->txtConPasswd->setFocus(Qt::OtherFocusReason);
}

void TfmTusinSettiPas::txtConPasswdExit() { tusin::RefuseBlankPassword(*ui_->txtConPasswd, inExit_); }

bool TfmTusinSettiPas::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui_->txtConPasswd) {
        if (event->type() == QEvent::KeyPress) {
            // Returning true swallows the key, so it never reaches the edit.
            if (tusin::EntryKeyRefused(*static_cast<QKeyEvent*>(event)))
                return true;
        } else if (event->type() == QEvent::FocusOut) {
            // Only the focus moving on to another control of the dialog leaves the edit; a box, another
            // window or the dialog closing does not.
            QWidget* next = QApplication::focusWidget();
            if (next && next != ui_->txtConPasswd && next->window() == this)
                txtConPasswdExit();
        }
    }
    return TBSDI::eventFilter(watched, event);
}

} // namespace zr
