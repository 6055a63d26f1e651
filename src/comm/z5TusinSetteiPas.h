#pragma once
// TfmTusinSettiPas: asks for an area's password before the data communication form deletes what a
// relay-server area holds, or releases a cloud-share area in use. The caller puts the expected password
// into Label2 (and, for a release, changes the caption, the check box and the hint line), shows it
// modally and reads OK as confirmed.
#include "ui/SDI.h"

#include <memory>
#include <string>

class QCheckBox;
class QKeyEvent;
class QLabel;
class QPlainTextEdit;

namespace Ui { class TfmTusinSettiPas; }

namespace zr {

class TxEdit;
class TxPlButton;

namespace tusin {
// Why OK does not close the dialog; empty when it closes with OK. Passwords compare exactly.
std::string PasswordRefusal(bool Checked, const std::string& CheckCaption, const std::string& Typed,
                            const std::string& Expected);
// Whether a typed character may enter the password edit: Enter, Backspace, Ctrl+C, Ctrl+V, ASCII
// digits and letters.
bool PasswordCharAccepted(char32_t Char);
// A single-byte or full-width blank anywhere in the text.
bool HasBlank(const std::string& Text);
// Whether a key pressed in an ID or password edit is kept from it: a typed character other than those
// above, or a Ctrl chord other than copy and paste. Tab, Esc and the keys that move or close pass.
bool EntryKeyRefused(const QKeyEvent& Key);
// The check on leaving a password edit: a blank in it gives the box and puts the focus back.
// `InExit` keeps the box from coming again while it is up.
void RefuseBlankPassword(TxEdit& Edit, bool& InExit);
} // namespace tusin

class TfmTusinSettiPas : public TBSDI {
    Q_OBJECT
public:
    explicit TfmTusinSettiPas(QWidget* Owner = nullptr);
    ~TfmTusinSettiPas() override;

    QCheckBox* CheckBox1() const;
    QLabel* Label2() const;
    TxEdit* txtConPasswd() const;
    TxPlButton* btnOK() const;
    TxPlButton* ESC() const;
    QPlainTextEdit* HintArea() const;

    void btnOKClick();
    void txtConPasswdExit();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::unique_ptr<Ui::TfmTusinSettiPas> ui_;
    bool inExit_ = false;
};

} // namespace zr
