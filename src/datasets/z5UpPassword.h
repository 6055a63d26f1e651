#pragma once
// TUpPasswordBox: sets a first password or changes the current one. It only collects and checks the
// new password; storing it is the caller's work.
#include "ui/z5PlainForm.h"

#include <memory>
#include <string>

namespace Ui { class TUpPasswordBox; }
class QLabel;
class QLineEdit;
class QPushButton;

namespace zr {

// The edit a refusal sends the focus to.
enum class TPasswordField { None, Now, New1 };

struct TPasswordRefusal {
    std::string Message;   // empty: the entry is accepted
    TPasswordField Focus = TPasswordField::None;
};

// The checks of OK: in change mode the current password (given and equal to Old), then both new
// entries given (blanks and full-width blanks alone count as empty), then equal. Comparisons are exact.
TPasswordRefusal CheckPasswordEntry(bool ChangeMode, const std::string& Old, const std::string& Now,
                                    const std::string& New1, const std::string& New2);

// The key filter of the three edits: Enter, Backspace, digits and ASCII letters pass.
bool PasswordKeyAccepted(char32_t Key);

class TUpPasswordBox : public TPlainForm {
    Q_OBJECT
public:
    explicit TUpPasswordBox(QWidget* parent = nullptr);
    ~TUpPasswordBox() override;

    // Change mode when CurrentPassword is not empty, else set mode; clears the edits and the result.
    void Setup(const std::string& CurrentPassword);
    const std::string& NewPassword() const { return NewPassword_; }
    bool ChangeMode() const { return ChangeMode_; }

    void btnOkClick();

    QLabel* Label1() const;
    QLineEdit* txtPasswordNow() const;
    QLineEdit* txtPasswordNew1() const;
    QLineEdit* txtPasswordNew2() const;
    QPushButton* btnOk() const;
    QPushButton* btnCancel() const;

protected:
    void showEvent(QShowEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool keyUp(QKeyEvent* event);
    int scaled(int pixels) const;
    std::unique_ptr<Ui::TUpPasswordBox> ui_;
    bool ChangeMode_ = false;
    std::string OldPassword_;
    std::string NewPassword_;
};

} // namespace zr
