/*
 * Collects the data-server settings for client/server work and applies them. ApplyServerEntry
 * copies the typed values into SysDef, checks them against the connection mode and writes the file
 * section. SplitDataPath and JoinDataPath convert between a full data path and the dialog's drive
 * list plus the rest of the path, using the drive table's mount points. The dialog reloads the
 * SERVER section each time it is shown, joins and applies the entry on OK, and treats F12 as OK.
 */
#include "datasets/AppIniCreate.h"

#include "data/uAccFunction.h"
#include "data/uAccFunction2Folder.h"
#include "data/uAccRecord.h"
#include "datasets/AppIniFile.h"
#include "platform/text.h"
#include "ui_AppIniCreate.h"

#include <QComboBox>
#include <QKeyEvent>

namespace zr {

namespace {

bool isBlank(const std::string& text) { return uAccFunction::TrimView(text).empty(); }

void setHint(QWidget* w, const char* hint) { w->setToolTip(QString::fromUtf8(hint)); }

} // namespace

std::string ApplyServerEntry(const TServerEntry& Entry) {
    // The settings take the typed values before they are checked, as the login reads them back from
    // the file anyway: a refusal changes the settings but never the file.
    SysDef.HostName = text::lowerAscii(Entry.HostName);
    SysDef.SysDir = Entry.DataPath;
    SysDef.DbUser = text::upperAscii(Entry.UserName);
    SysDef.DbPassword = text::lowerAscii(Entry.PassWord);
    SysDef.GoGlobal = 0;
    SysDef.UseGroup = 0;
    SysDef.SettingFlag1 = 0;
    SysDef.SettingFlag2 = 0;
    // Mode 0 keeps no host. Mode 1 refuses a host that is blank after trimming. Mode 2 turns
    // GO-Global on and refuses only an empty host. The first failing check's text is answered.
    switch (ConnectMode) {
    case 0: SysDef.HostName.clear(); break;
    case 1:
        if (isBlank(SysDef.HostName))
            return "コンピュータ名が指定されていません。\r入力してください。";
        break;
    case 2:
        SysDef.GoGlobal = 1;
        if (SysDef.HostName.empty())
            return "コンピュータ名が指定されていません。\r";
        break;
    default: break;
    }
    if (isBlank(SysDef.DbUser))
        return "データベースのユーザーが指定されていません。\r入力してください。";
    if (isBlank(SysDef.DbPassword))
        return "データベースのパスワードが指定されていません。\r入力してください。";
    // Reached only when every check passed; with Mode 0 the writer replaces the section of the
    // current connection mode.
    AppIniFile::WriteIniFile(0);
    return {};
}

// Example: a table letter X mounted at /mnt/x and the path /mnt/x/data give {"X:", "/data"}. The
// path /mnt/x itself leaves an empty rest, which becomes "/". A path under no letter keeps its
// whole text in Rest with an empty drive.
TDrivePath SplitDataPath(const netdrive::DriveTable& Drives, const std::string& Path) {
    const auto letter = Drives.letterOf(Path);
    if (!letter)
        return {"", Path};
    const std::string mount = netdrive::lexicalPath(*Drives.mountPoint(*letter));
    std::string rest = netdrive::lexicalPath(Path).substr(mount.size());
    if (rest.empty() || rest.front() != '/')
        rest.insert(0, "/");
    return {std::string(1, *letter) + ":", rest};
}

// Only a two-character "X:" whose letter the table maps is joined. Trailing slashes of the mount
// are dropped, though a lone "/" is kept, so that exactly one slash separates the parts. Example:
// mount /mnt/x/ with rest data gives /mnt/x/data. A rest of "" or "/" gives the mount itself.
std::string JoinDataPath(const netdrive::DriveTable& Drives, const std::string& Drive, const std::string& Rest) {
    if (Drive.size() != 2 || Drive[1] != ':')
        return Rest;
    const auto mount = Drives.mountPoint(Drive[0]);
    if (!mount)
        return Rest;
    std::string path = *mount;
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    if (Rest.empty() || Rest == "/")
        return path;
    return path + (Rest.front() == '/' ? Rest : "/" + Rest);
}

TAppIniCreateBox::TAppIniCreateBox(QWidget* parent) : TPlainForm(parent), ui_(new Ui::TAppIniCreateBox) {
    ui_->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setPosition(poScreenCenter);
    ui_->Label1->setText(QStringLiteral("データサーバーを利用するための設定を行います。"));
    ui_->Label2->setText(QStringLiteral("データサーバーの情報を入力して下さい。"));
    ui_->txtHostName->setAttribute(Qt::WA_InputMethodEnabled, false);
    setHint(ui_->btnCompShow, "ネットワークに接続されているコンピュータを表示します。");
    ui_->txtUserName->setEnabled(false);
    ui_->txtPassWord->setEnabled(false);
    ui_->txtDataPath->setReadOnly(true);
    ui_->txtDataPath->setEnabled(false);
    // The drives are the drive table's letters (a first, empty entry keeps a path under none of them);
    // without a table there is nothing to choose and the list is hidden.
    const auto& drives = netdrive::driveTable().entries();
    if (drives.empty()) {
        ui_->cmbDrive->hide();
    } else {
        ui_->cmbDrive->addItem(QString());
        for (const auto& [letter, mount] : drives)
            ui_->cmbDrive->addItem(QString(QChar(letter)) + u':');
        // The path box starts 6 pixels right of the drive list and keeps its right edge.
        // QRect::right() is left + width - 1, hence the + 1 in the width.
        const QRect path = ui_->txtDataPath->geometry();
        const int left = ui_->cmbDrive->geometry().right() + 6;
        ui_->txtDataPath->setGeometry(left, path.top(), path.right() - left + 1, path.height());
    }
    showDataPath(ServerDataPath);
    ui_->txtUserName->setText(qs(SysDef.DbUser));
    ui_->txtPassWord->setText(qs(SysDef.DbPassword));
    connect(ui_->btnOK, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    connect(ui_->btnCancel, &QPushButton::clicked, this, [this] { setModalResult(mrCancel); });
    connect(ui_->btnCompShow, &QPushButton::clicked, this, [this] { btnCompShowClick(); });
    Initialized = true;
}

TAppIniCreateBox::~TAppIniCreateBox() = default;

bool TAppIniCreateBox::WriteIniFile(std::int32_t Mode) { return AppIniFile::WriteIniFile(Mode); }
void TAppIniCreateBox::WriteConnectMode(std::int32_t Mode) { AppIniFile::WriteConnectMode(Mode); }
std::int32_t TAppIniCreateBox::ReadConnectMode() { return AppIniFile::ReadConnectMode(); }
std::int32_t TAppIniCreateBox::ReadIniFile(std::int32_t Mode) { return AppIniFile::ReadIniFile(Mode); }
std::int32_t TAppIniCreateBox::ReadConnectionSettings(std::int32_t Mode) {
    return AppIniFile::ReadConnectionSettings(Mode);
}

QLineEdit* TAppIniCreateBox::txtHostName() const { return ui_->txtHostName; }
QLineEdit* TAppIniCreateBox::txtDataPath() const { return ui_->txtDataPath; }
QComboBox* TAppIniCreateBox::cmbDrive() const { return ui_->cmbDrive; }

void TAppIniCreateBox::showDataPath(const std::string& Path) {
    const TDrivePath shown = SplitDataPath(netdrive::driveTable(), Path);
    // findText answers -1 for a drive not in the list; index 0, the empty entry, is chosen
    // instead.
    ui_->cmbDrive->setCurrentIndex(std::max(0, ui_->cmbDrive->findText(qs(shown.Drive))));
    ui_->txtDataPath->setText(qs(shown.Rest));
}
QLineEdit* TAppIniCreateBox::txtUserName() const { return ui_->txtUserName; }
QLineEdit* TAppIniCreateBox::txtPassWord() const { return ui_->txtPassWord; }
QPushButton* TAppIniCreateBox::btnOK() const { return ui_->btnOK; }
QPushButton* TAppIniCreateBox::btnCancel() const { return ui_->btnCancel; }

// Reading the SERVER section on every show replaces anything an earlier refused or cancelled entry
// left in SysDef, since ApplyServerEntry changes the settings before checking them.
void TAppIniCreateBox::showEvent(QShowEvent* event) {
    TPlainForm::showEvent(event);
    // The dialog always edits the client/server section; the folder shown is the one stored there, or
    // the product's server folder while none is.
    AppIniFile::ReadIniFile(1);
    ui_->txtHostName->setText(qs(SysDef.HostName));
    showDataPath(SysDef.SysDir.empty() ? ServerDataPath : SysDef.SysDir);
    ui_->txtUserName->setText(qs(SysDef.DbUser));
    ui_->txtPassWord->setText(qs(SysDef.DbPassword));
    ui_->txtHostName->setFocus();
}

void TAppIniCreateBox::OKBtnClick() {
    // The result is reset first so that a refused entry leaves the dialog open. Only a passing
    // entry closes it with mrOk.
    setResult(mrNone);
    const std::string dataPath =
        JoinDataPath(netdrive::driveTable(), ss(ui_->cmbDrive->currentText()), ss(ui_->txtDataPath->text()));
    const std::string refusal = ApplyServerEntry({ss(ui_->txtHostName->text()), dataPath,
                                                  ss(ui_->txtUserName->text()), ss(ui_->txtPassWord->text())});
    if (!refusal.empty()) {
        ui().messageBox(MsgDlgType::Error, refusal, mbYes);
        return;
    }
    setModalResult(mrOk);
}

void TAppIniCreateBox::btnCompShowClick() {
    std::string name = ss(ui_->txtHostName->text());
    // No list of the network's computers is offered here: the operator types the server's name.
    if (uAccFunction2::SelectComputer("サーバーのコンピュータ名またはIPアドレスを入力して下さい。", name))
        ui_->txtHostName->setText(qs(name));
}

// F12 is consumed even while OK is disabled, so it never reaches the base form. Any other key
// answers false and takes the normal path.
bool TAppIniCreateBox::keyUp(QKeyEvent* event) {
    if (event->key() != Qt::Key_F12)
        return false;
    event->accept();
    if (ui_->btnOK->isEnabled())
        ui_->btnOK->click();
    return true;
}

void TAppIniCreateBox::keyReleaseEvent(QKeyEvent* event) {
    if (!keyUp(event))
        TPlainForm::keyReleaseEvent(event);
}

// Only key releases on child widgets are handled here. The dialog's own releases come through
// keyReleaseEvent, so one F12 press clicks OK once.
bool TAppIniCreateBox::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyRelease && watched != this && watched->isWidgetType() &&
        keyUp(static_cast<QKeyEvent*>(event)))
        return true;
    return TPlainForm::eventFilter(watched, event);
}

} // namespace zr
