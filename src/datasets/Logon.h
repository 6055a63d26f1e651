#pragma once
// TLogonBox: the operator login of the whole program. The operator chooses stand-alone or
// client/server work; the login reads that mode's section of the connection settings file, connects
// the system database through the data module, asks LOGONUSERTEST whether code and password are valid
// and fills the login values of the system settings. The confirmation mode of the other products (run
// modes 1 to 3) asks a fixed operator for the password only.
//
// The work itself lives in the functions of namespace Logon, which take what the form's controls hold
// and answer what the form is to do, so that they run without a form.
#include "ui/z5PlainForm.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>

namespace Ui { class TLogonBox; }
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QWidget;

namespace zr {

class TAppIniCreateBox;
class TUpPasswordBox;

// Where the form puts the focus after a refusal.
enum class TLogonFocus { None, OpCode, Password };

struct TLogonOutcome {
    int ModalResult = mrNone;   // mrOk logged in; mrCancel the login failed for good; mrNone stay open
    TLogonFocus Focus = TLogonFocus::None;
};

// What the operator typed.
struct TLogonEntry {
    std::int32_t Mode = 0;        // connection mode (GetConnectMode)
    bool GroupEntry = false;      // the group ID edit is shown
    std::string GroupText;
    std::string CodeText;
    std::string Password;
};

namespace Logon {

// 2 when the connection mode is 2; 0 when it is above 2; else 1 for the client/server choice, 0 otherwise.
std::int32_t GetConnectMode(bool ClientServerChecked);
// The group ID typed: 0 when it is no number or above 99999.
std::int32_t GroupIdOf(const std::string& Text);
// The operator code typed: 0 when it is no number.
std::int32_t CodeOf(const std::string& Text);
// The operator of the confirmation mode: 1 in run modes 1 and 2, 2 in run mode 3, else 0.
std::int32_t FixedOperatorOf(std::int32_t RunMode);

// Reconnects the system database; a failure shows the connection failure box and answers false.
bool ConnectSystemDatabase();
// The operator login of run mode 0 (OK of the form).
TLogonOutcome OperatorLogin(const TLogonEntry& Entry);
// The operator's name (empty when there is no row) and office value; raises database errors.
void ReadOperatorInfo(std::int32_t GroupId, std::int32_t Code, std::string& Name, std::int32_t& Office);
// My Number administrator and approver flags into the settings; false (flags as read so far) on error.
bool ReadOperatorRights(std::int32_t GroupId, std::int32_t Code);

// ---- confirmation mode ----
// Whether the fixed operator has a password (it comes back in Password).
bool GetEntryPassword(std::int32_t OperatorCode, std::string& Password);
// Stores the operator's password (inserting the operator when missing). Mode: the connection mode whose
// settings run mode 0 reads first.
bool UpdatePassword(std::int32_t OperatorCode, const std::string& Password, std::int32_t Mode);
// The confirmation-mode login (OK of the form in run modes 1 to 3).
TLogonOutcome PasswordCheck(std::int32_t FixedOperator, bool OfficeMode, const std::string& Password);

} // namespace Logon

class TLogonBox : public TPlainForm {
    Q_OBJECT
public:
    explicit TLogonBox(QWidget* parent = nullptr);
    ~TLogonBox() override;

    bool Initialized = false;
    bool GroupEntry = false;
    std::string CurrentPassword;
    bool HasPassword = true;
    bool OfficeMode = false;
    std::int32_t FixedOperator = 0;

    TAppIniCreateBox* AppIniBox() const { return AppIniBox_.get(); }
    TUpPasswordBox* PasswordBox() const { return PasswordBox_; }

    std::int32_t GetConnectMode() const;
    bool ConnectSystemDatabase() { return Logon::ConnectSystemDatabase(); }

    void OKBtnClick();
    void PasswordCheckClick();
    void btnSAClick();
    void btnServerSetteiClick();
    void btnUpPasswordClick();

    // The controls, for the tests.
    QLabel* label(int number) const;   // Label1 to Label6
    QLineEdit* txtGroupID() const;
    QLineEdit* txtOpCode() const;
    QLineEdit* txtPassword() const;
    QRadioButton* btnSA() const;
    QRadioButton* btnCS() const;
    QPushButton* btnServerSettei() const;
    QPushButton* btnUpPassword() const;
    QPushButton* OKBtn() const;
    QPushButton* CancelBtn() const;
    QGroupBox* GroupBox2() const;
    QWidget* Image1() const;
    QWidget* Image2() const;

    // The login did not end with OK: the system database is let go.
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createOperatorLogin();
    void createPasswordConfirmation();
    void confirmOnShow();
    void applyOutcome(const TLogonOutcome& Outcome);
    void openPasswordBox();
    bool keyDown(QKeyEvent* event);
    bool keyUp(QKeyEvent* event);
    int scaled(int pixels) const;

    std::unique_ptr<Ui::TLogonBox> ui_;
    std::unique_ptr<TAppIniCreateBox> AppIniBox_;
    TUpPasswordBox* PasswordBox_ = nullptr;
    std::set<int> keysDown_;   // for the service chords of the confirmation mode
};

} // namespace zr
