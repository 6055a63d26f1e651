/*
 * Implements the password dialog and its two pure helpers. Setup chooses change or set mode by
 * whether a current password is given, shows the current-password row only in change mode, and
 * moves the new-password rows to match. Call Setup before showing the box, because showEvent
 * focuses the first edit of that mode. OK runs CheckPasswordEntry on the three edits; it either
 * warns and refocuses the refused edit, or stores the first new entry and closes with mrOk. An
 * event filter on the edits drops typed characters that PasswordKeyAccepted rejects, and releasing
 * F12 in them clicks OK.
 */
#include "datasets/z5UpPassword.h"

#include "data/uAccFunction.h"
#include "data/uAccFunction2Win.h"
#include "ui_z5UpPassword.h"

#include <QKeyEvent>

namespace zr {

namespace {

// Blanks and full-width blanks alone count as no entry.
bool isBlankPassword(const std::string& text) { return uAccFunction::TrimZenkaku(text).empty(); }

// Rows of the dialog as designed; set mode moves the two new-password rows up by one row.
constexpr int kFirstRowTop = 48;
// Positions are design pixels at 96 DPI, converted by scaled(); each row sits 32 below the one
// above.
constexpr int kRowPitch = 32;
// An edit sits 4 design pixels above the top of its label.
constexpr int kEditOffset = -4;

} // namespace

TPasswordRefusal CheckPasswordEntry(bool ChangeMode, const std::string& Old, const std::string& Now,
                                    const std::string& New1, const std::string& New2) {
    if (ChangeMode) {
        if (isBlankPassword(Now))
            return {"現在のパスワードが入力されていません。", TPasswordField::Now};
        if (Now != Old)
            return {"現在のパスワードが入力されたパスワードと一致しません。", TPasswordField::Now};
    }
    // Both new-password refusals send the focus to the first new edit, even when only the second
    // is blank or the two differ.
    if (isBlankPassword(New1) || isBlankPassword(New2))
        return {"新しいパスワードが入力されていません。両方のボックスに入力して下さい。", TPasswordField::New1};
    if (New1 != New2)
        return {"入力されたパスワードは一致しません。", TPasswordField::New1};
    return {};
}

bool PasswordKeyAccepted(char32_t Key) {
    // 13 and 8 are the codes of carriage return and backspace. Any other code outside ASCII digits
    // and letters is refused, full-width digits and letters included.
    return Key == 13 || Key == 8 || (Key >= U'0' && Key <= U'9') || (Key >= U'A' && Key <= U'Z') ||
           (Key >= U'a' && Key <= U'z');
}

TUpPasswordBox::TUpPasswordBox(QWidget* parent) : TPlainForm(parent), ui_(new Ui::TUpPasswordBox) {
    ui_->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setPosition(poScreenCenter);
    for (QLineEdit* e : {ui_->txtPasswordNow, ui_->txtPasswordNew1, ui_->txtPasswordNew2}) {
        // With the input method off, text in the edits arrives through key presses, which
        // eventFilter screens.
        e->setAttribute(Qt::WA_InputMethodEnabled, false);
        e->installEventFilter(this);
        e->clear();
    }
    connect(ui_->btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
    connect(ui_->btnCancel, &QPushButton::clicked, this, [this] { setModalResult(mrCancel); });
}

TUpPasswordBox::~TUpPasswordBox() = default;

int TUpPasswordBox::scaled(int pixels) const { return uAccFunction2::ScaleByPPI(pixels, logicalDpiX(), 96); }

void TUpPasswordBox::Setup(const std::string& CurrentPassword) {
    OldPassword_ = CurrentPassword;
    // An empty CurrentPassword means set mode, so in change mode OldPassword_ is never empty.
    ChangeMode_ = !CurrentPassword.empty();
    NewPassword_.clear();
    setResult(mrNone);
    const int first = ChangeMode_ ? 1 : 0;   // row of the first new-password line
    if (ChangeMode_) {
        setWindowTitle(QStringLiteral("パスワードの変更"));
        ui_->Label1->setText(QStringLiteral("パスワードを変更します。"));
    } else {
        setWindowTitle(QStringLiteral("パスワードの設定"));
        ui_->Label1->setText(QStringLiteral("パスワードを設定します。"));
    }
    ui_->Label2->setVisible(ChangeMode_);
    ui_->txtPasswordNow->setVisible(ChangeMode_);
    const std::pair<QWidget*, QWidget*> rows[] = {{ui_->Label2, ui_->txtPasswordNow},
                                                  {ui_->Label3, ui_->txtPasswordNew1},
                                                  {ui_->Label4, ui_->txtPasswordNew2}};
    // Only the two new-password rows move. In set mode they take design tops 48 and 80; in change
    // mode they take 80 and 112, below the current-password row.
    for (int i = 1; i < 3; ++i) {
        const int top = scaled(kFirstRowTop + (i - 1 + first) * kRowPitch);
        rows[i].first->move(rows[i].first->x(), top);
        // The offset is scaled on its own and added to the scaled label top.
        rows[i].second->move(rows[i].second->x(), top + scaled(kEditOffset));
    }
    for (QLineEdit* e : {ui_->txtPasswordNow, ui_->txtPasswordNew1, ui_->txtPasswordNew2})
        e->clear();
}

void TUpPasswordBox::showEvent(QShowEvent* event) {
    TPlainForm::showEvent(event);
    (ChangeMode_ ? ui_->txtPasswordNow : ui_->txtPasswordNew1)->setFocus();
}

void TUpPasswordBox::btnOkClick() {
    // The result is reset first, so a refused entry leaves the dialog open with no result.
    setResult(mrNone);
    const TPasswordRefusal r =
        CheckPasswordEntry(ChangeMode_, OldPassword_, ss(ui_->txtPasswordNow->text()),
                           ss(ui_->txtPasswordNew1->text()), ss(ui_->txtPasswordNew2->text()));
    if (!r.Message.empty()) {
        ui().messageBox(MsgDlgType::Warning, r.Message, mbOK);
        (r.Focus == TPasswordField::Now ? ui_->txtPasswordNow : ui_->txtPasswordNew1)->setFocus();
        return;
    }
    // New1 is stored as typed, untrimmed; the check has already shown that New2 equals it.
    NewPassword_ = ss(ui_->txtPasswordNew1->text());
    setModalResult(mrOk);
}

QLabel* TUpPasswordBox::Label1() const { return ui_->Label1; }
QLineEdit* TUpPasswordBox::txtPasswordNow() const { return ui_->txtPasswordNow; }
QLineEdit* TUpPasswordBox::txtPasswordNew1() const { return ui_->txtPasswordNew1; }
QLineEdit* TUpPasswordBox::txtPasswordNew2() const { return ui_->txtPasswordNew2; }
QPushButton* TUpPasswordBox::btnOk() const { return ui_->btnOk; }
QPushButton* TUpPasswordBox::btnCancel() const { return ui_->btnCancel; }

// F12 acts as OK only while OK is enabled, but its release is consumed either way. Any other key
// returns false, so the caller passes it on.
bool TUpPasswordBox::keyUp(QKeyEvent* event) {
    if (event->key() != Qt::Key_F12)
        return false;
    event->accept();
    if (ui_->btnOk->isEnabled())
        ui_->btnOk->click();
    return true;
}

void TUpPasswordBox::keyReleaseEvent(QKeyEvent* event) {
    if (!keyUp(event))
        TPlainForm::keyReleaseEvent(event);
}

bool TUpPasswordBox::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress &&
        (watched == ui_->txtPasswordNow || watched == ui_->txtPasswordNew1 || watched == ui_->txtPasswordNew2)) {
        auto* key = static_cast<QKeyEvent*>(event);
        const QList<uint> typed = key->text().toUcs4();
        // Only typed characters are filtered: keys that type none or a control character (Tab, Esc,
        // arrows) keep their work in the dialog.
        if (!typed.isEmpty() && typed.front() >= 0x20 && !(key->modifiers() & Qt::ControlModifier) &&
            !PasswordKeyAccepted(static_cast<char32_t>(typed.front())))
            return true;
    }
    // Releases from watched child widgets go to keyUp, so F12 works while an edit has the focus.
    // The form's own releases are left to keyReleaseEvent, so they are handled once.
    if (event->type() == QEvent::KeyRelease && watched != this && watched->isWidgetType() &&
        keyUp(static_cast<QKeyEvent*>(event)))
        return true;
    return TPlainForm::eventFilter(watched, event);
}

} // namespace zr
