#pragma once
// TAppIniCreateBox: the dialog in which the operator names the data server of client/server work, and
// the owner of the routines that read and write the connection settings file (AppIniFile.h). The
// login dialog keeps one for its whole life; the start-up makes one only to recreate the file.
#include "platform/netdrive.h"
#include "ui/z5PlainForm.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Ui { class TAppIniCreateBox; }
class QComboBox;
class QLineEdit;
class QPushButton;

namespace zr {

// What the operator typed into the dialog.
struct TServerEntry {
    std::string HostName;
    std::string DataPath;
    std::string UserName;
    std::string PassWord;
};

// The dialog's OK without the dialog: copies the entry into the system settings (host lower-cased and
// emptied in stand-alone mode, user upper-cased, password lower-cased, the flags cleared, GO-Global on
// in terminal-server mode), checks it and, when it passes, writes the section of the connection mode.
// Answers the refusal's text, or "" when the settings were written.
std::string ApplyServerEntry(const TServerEntry& Entry);

// The data path as the dialog shows it: the drive ("X:", a letter of the drive table whose mount point
// holds the path; empty when none does) and the rest of the path below that mount point.
struct TDrivePath {
    std::string Drive;
    std::string Rest;
};
TDrivePath SplitDataPath(const netdrive::DriveTable& Drives, const std::string& Path);
// The data path of a drive and the rest: the drive's mount point followed by the rest; the rest alone
// for an empty drive or one the table does not hold.
std::string JoinDataPath(const netdrive::DriveTable& Drives, const std::string& Drive, const std::string& Rest);

class TAppIniCreateBox : public TPlainForm {
    Q_OBJECT
public:
    explicit TAppIniCreateBox(QWidget* parent = nullptr);
    ~TAppIniCreateBox() override;

    bool Initialized = false;

    // The file routines, for the callers that hold a dialog.
    bool WriteIniFile(std::int32_t Mode);
    void WriteConnectMode(std::int32_t Mode);
    std::int32_t ReadConnectMode();
    std::int32_t ReadIniFile(std::int32_t Mode);
    std::int32_t ReadConnectionSettings(std::int32_t Mode);

    void OKBtnClick();
    void btnCompShowClick();

    // The controls, for the tests.
    QLineEdit* txtHostName() const;
    QLineEdit* txtDataPath() const;
    QLineEdit* txtUserName() const;
    QLineEdit* txtPassWord() const;
    QComboBox* cmbDrive() const;
    QPushButton* btnOK() const;
    QPushButton* btnCancel() const;

protected:
    void showEvent(QShowEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showDataPath(const std::string& Path);
    bool keyUp(QKeyEvent* event);
    std::unique_ptr<Ui::TAppIniCreateBox> ui_;
};

} // namespace zr
