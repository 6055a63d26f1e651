/*
 * Logs an operator on to the system database, or in the other run modes checks the password of a
 * fixed operator, and keeps the results in the global SysDef and ConnectMode. The functions of
 * namespace Logon do the work without the form: each reads connection settings, connects the
 * system database through DM, asks the LOGONUSERTEST procedure and on success fills SysDef,
 * returning a modal result and the field to focus. TLogonBox builds one of two layouts in its
 * constructor by run mode, passes its fields to these functions and applies their outcome. In the
 * password modes a check after showing reads the stored password and opens the password box when
 * there is none; closing with anything but OK disconnects the system database.
 */
#include "datasets/Logon.h"

#include "data/uAccDM.h"
#include "data/uAccFunction.h"
#include "data/uAccFunction2Win.h"
#include "data/uAccIBError.h"
#include "data/uAccRecord.h"
#include "datasets/AppIniCreate.h"
#include "datasets/AppIniFile.h"
#include "datasets/z5UpPassword.h"
#include "platform/fb/error.h"
#include "platform/fb/transaction.h"
#include "platform/log.h"
#include "ui/z5MessageDlg2.h"
#include "ui/xKeyStyle.h"
#include "ui_Logon.h"

#include <QKeyEvent>
#include <QRegularExpressionValidator>
#include <QTimer>

#include <charconv>
#include <stdexcept>

namespace zr {

namespace {

const char* const kWrongCode = "コードまたはパスワードが違います。\r正しいコードまたはパスワードを入力して下さい。";
const char* const kAlreadyIn = "指定したユーザーは既にシステムへログインしているため、ログインできませんでした。";
const char* const kIniFailed = "iniファイルよりデータベース情報の取得に失敗しました。";
const char* const kReconnectFailed = "システムデータベースの接続処理に失敗しました。\riniファイルの情報が正しいか確認してください。";
// LOGONUSERTEST is selected from as a procedure that answers a row with a result number, the login
// code and the job level.
const char* const kLogonSql = "SELECT NUM,LOGINCODE,JOBLEVEL FROM LOGONUSERTEST(:PCNAME,:GROUPID,:OPCODE,:APPVERSION,:PASWORD)";

// Every database step goes through here, so a missing data module becomes an exception that the
// callers' catch blocks report.
TDM& dm() {
    if (!DM)
        throw std::runtime_error("データモジュールがありません。");
    return *DM;
}

void errorBox(const std::string& text) { ui().messageBox(MsgDlgType::Error, text, mbOK); }

// Only the first occurrence is replaced; text without `what` comes back unchanged.
std::string replaceFirst(std::string text, const std::string& what, const std::string& by) {
    if (const auto at = text.find(what); at != std::string::npos)
        text.replace(at, what.size(), by);
    return text;
}

// Puts the application title in place of the first "%s" of a closing message.
std::string endingText(const char* format) { return replaceFirst(format, "%s", SysDef.AppTitle); }

struct LogonAnswer {
    std::int32_t Num = 0;
    std::int32_t LoginCode = 0;
    std::int32_t JobLevel = 0;
};

// LOGONUSERTEST for the operator; the first row's values.
LogonAnswer logonUserTest(std::int32_t GroupId, std::int32_t Code, std::int32_t AppVersion,
                          const std::string& Password) {
    TDM& d = dm();
    // The statement runs in the DEF transaction, started here when not already running and
    // committed at the end; on an exception the callers roll it back.
    if (!d.IBTransactionDEF.active())
        d.IBTransactionDEF.start();
    LogonAnswer a;
    fb::Statement q(d.IBDatabaseDEF, d.IBTransactionDEF);
    q.setSql(kLogonSql);
    // A terminal server's workstations share one computer: the Windows user tells them apart.
    q.setString("PCNAME", ConnectMode == cmTerminalServer ? SysDef.WinUserName : SysDef.PcName);
    q.setInteger("GROUPID", GroupId);
    q.setInteger("OPCODE", Code);
    q.setInteger("APPVERSION", AppVersion);
    q.setString("PASWORD", Password);
    q.open();
    // With no row all three values stay 0.
    if (!q.eof()) {
        a.Num = q.field("NUM").asInteger();
        a.LoginCode = q.field("LOGINCODE").asInteger();
        a.JobLevel = q.field("JOBLEVEL").asInteger();
    }
    q.close();
    d.IBTransactionDEF.commit();
    return a;
}

// The failure box of a refused connection, by connection mode.
void connectionFailureBox(const fb::FbError& e) {
    TMessage2InfoRec info;
    InitMessage2InfoRec(2, info);
    info.Lines[0].Text = "財務システムデータベースの接続処理に失敗しました。";
    info.Lines[1].Text = "[例外内容]";
    info.Lines[2].Text = "(IBXエラーコード:" + std::to_string(e.statusCode()) + ") " +
                         uAccFunction::GetIBErrorText(e.statusCode(), e.sqlCode());
    // For I/O and network errors the generic lines are discarded and replaced by a list of likely
    // causes chosen by connection mode: the local data file for mode 0, server, settings and
    // firewall for mode 1, and the terminal solution first for mode 2.
    if (e.statusCode() == uAccFunction::kIBIoError || e.statusCode() == uAccFunction::kIBNetworkError) {
        InitMessage2InfoRec(2, info);
        std::vector<std::string> lines{"ログイン処理に失敗しました。以下の理由が考えられます。"};
        const char* const server = "サーバー上でFireBirdサービスが起動しているか確認して下さい。";
        const char* const settings = "ログイン画面の[サーバー設定]ボタンを押して正しい情報が設定されているか確認して下さい。";
        // The firewall an operator here meets is the Linux one, on this computer or on the server.
        const char* const firewall = "このコンピュータまたはサーバーのファイアウォール(セキュリティソフト含む)が有効の場合は、"
                                     "サーバーのデータベースのポート(通常は3050番)と通信できる状態か確認して下さい。";
        switch (ConnectMode) {
        case 0:
            lines.push_back("１）データファイルが見つからない。");
            lines.push_back("２）別のプロセスがデータファイルを使用中。");
            break;
        case 1:
            lines.push_back(std::string("１）") + server);
            lines.push_back(std::string("２）") + settings);
            lines.push_back(std::string("３）") + firewall);
            break;
        case 2: {
            // Only kinds 1 to 3 name a terminal solution; any other kind leaves the name empty.
            const std::string terminal =
                TerminalKind >= 1 && TerminalKind <= 3 ? TerminalNames[TerminalKind] : std::string();
            lines.push_back("１）" + terminal + "ソリューションが正常に動作しているか確認して下さい。");
            lines.push_back(std::string("２）") + server);
            lines.push_back(std::string("３）") + settings);
            lines.push_back(std::string("４）") + firewall);
            break;
        }
        default: break;
        }
        // The heading and the numbered causes fill the box's lines from the top, five of them for
        // mode 2.
        for (std::size_t i = 0; i < lines.size(); ++i)
            info.Lines[i].Text = lines[i];
    }
    ShowMessageBox2(info);
}

// Disconnects and connects the system database again with the failure box of the confirmation mode.
bool reconnectWithBox() {
    TDM& d = dm();
    // The connection is dropped first so that fnAccDefConnected connects again from the current
    // host name.
    d.IBDatabaseDEF.disconnect();
    if (!d.fnAccDefConnected(SysDef.HostName, 1)) {
        errorBox(kReconnectFailed);
        return false;
    }
    return true;
}

bool parseInt64(std::string_view text, std::int64_t& value) {
    // Trims, accepts one leading plus, and needs the whole rest to be a number: " +42 " gives 42,
    // while "", "4x" or a value beyond 64 bits fail.
    text = uAccFunction::TrimView(text);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}

} // namespace

// ---- the work ----------------------------------------------------------------------------------

namespace Logon {

std::int32_t GetConnectMode(bool ClientServerChecked) {
    // A terminal server always yields 2 and any mode numbered above it yields 0; otherwise the
    // client/server button decides between 1 and 0.
    if (ConnectMode == cmTerminalServer)
        return 2;
    if (ConnectMode > cmTerminalServer)
        return 0;
    return ClientServerChecked ? 1 : 0;
}

std::int32_t GroupIdOf(const std::string& Text) {
    std::int64_t v = 0;
    // Text that is not a whole number, or is above 99999, gives group 0.
    if (!parseInt64(Text, v) || v > 99999 || v < INT32_MIN)
        return 0;
    return static_cast<std::int32_t>(v);
}

std::int32_t CodeOf(const std::string& Text) {
    std::int64_t v = 0;
    // Text that is not a whole number or does not fit 32 bits gives 0, which OperatorLogin refuses
    // as a code below 10.
    if (!parseInt64(Text, v) || v > INT32_MAX || v < INT32_MIN)
        return 0;
    return static_cast<std::int32_t>(v);
}

std::int32_t FixedOperatorOf(std::int32_t Mode) {
    // Run modes 1 and 2 use operator 1, mode 3 operator 2, and every other mode 0, which
    // GetEntryPassword and UpdatePassword refuse.
    switch (Mode) {
    case 1:
    case 2: return 1;
    case 3: return 2;
    default: return 0;
    }
}

bool ConnectSystemDatabase() {
    // Errors of the database layer get the box chosen by connection mode, any other exception
    // shows its own text in the same frame; both end in false.
    try {
        TDM& d = dm();
        d.IBDatabaseDEF.disconnect();
        return d.fnAccDefConnected(SysDef.HostName, 0);
    } catch (const fb::FbError& e) {
        connectionFailureBox(e);
    } catch (const std::exception& e) {
        TMessage2InfoRec info;
        InitMessage2InfoRec(2, info);
        info.Lines[0].Text = "財務システムデータベースの接続処理に失敗しました。";
        info.Lines[1].Text = "[例外内容]";
        info.Lines[2].Text = e.what();
        ShowMessageBox2(info);
    }
    return false;
}

void ReadOperatorInfo(std::int32_t GroupId, std::int32_t Code, std::string& Name, std::int32_t& Office) {
    // Cleared first, so an operator without a row leaves an empty name and office 0; with several
    // rows the last one's values stay.
    Name.clear();
    Office = 0;
    fb::inTransaction(dm().IBTransactionDEF, [&] {
        fb::Statement q(dm().IBDatabaseDEF, dm().IBTransactionDEF);
        q.setSql("SELECT OPNAME,JIMUSHO,OKINIIRI FROM OPERATOR WHERE GROUPID=:GROUPID AND OPCODE=:OPCODE");
        q.setInteger("GROUPID", GroupId);
        q.setInteger("OPCODE", Code);
        for (q.open(); !q.eof(); q.next()) {
            Name = q.field("OPNAME").asString();
            Office = q.field("JIMUSHO").asInteger();
        }
        q.close();
    });
}

bool ReadOperatorRights(std::int32_t GroupId, std::int32_t Code) {
    // Both rights are reset before the query so that a missing row or a failed read leaves them
    // off; only the value 1 turns a right on.
    SysDef.MyNumberAdmin = 0;
    SysDef.Shonin = 0;
    try {
        fb::inTransaction(dm().IBTransactionDEF, [&] {
            fb::Statement q(dm().IBDatabaseDEF, dm().IBTransactionDEF);
            q.setSql("SELECT MYNUMBER_ADM,SHONIN FROM OPERATOR WHERE (GROUPID=:GROUPID) AND (OPCODE=:OPCODE)");
            q.setInteger("GROUPID", GroupId);
            q.setInteger("OPCODE", Code);
            q.open();
            if (!q.eof()) {
                SysDef.MyNumberAdmin = q.field("MYNUMBER_ADM").asInteger() == 1 ? 1 : 0;
                SysDef.Shonin = q.field("SHONIN").asInteger() == 1 ? 1 : 0;
            }
            q.close();
        });
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

TLogonOutcome OperatorLogin(const TLogonEntry& Entry) {
    const std::int32_t mode = Entry.Mode;
    try {
        // The ini settings of the chosen mode come first; a failure ends the attempt with its box
        // and the default outcome.
        AppIniFile::ReadIniFile(mode);
    } catch (const std::exception&) {
        errorBox(kIniFailed);
        return {};
    }
    if (Entry.GroupEntry)
        SysDef.GroupId = GroupIdOf(Entry.GroupText);
    const std::int32_t code = CodeOf(Entry.CodeText);
    // Codes below 10, including the 0 that CodeOf gives for empty or bad text, are refused before
    // any database work, and the focus goes back to the code field.
    if (code < 10) {
        errorBox(kWrongCode);
        return {mrNone, TLogonFocus::OpCode};
    }
    // Client/server and terminal modes need the server's computer name and data path in the
    // settings; each mode's hint tells where to enter them.
    if (mode == 1 || mode == 2) {
        const std::string hint = mode == 1 ? "[サーバー設定]ボタンを押して正しい情報を入力して下さい。"
                                           : "[データサーバーの設定]を起動し正しい情報を入力して下さい。";
        if (SysDef.HostName.empty()) {
            errorBox("データサーバーのコンピュータ名が設定されていません。\r" + hint);
            return {};
        }
        if (SysDef.SysDir.empty()) {
            errorBox("データサーバー上のデータパスが設定されていません。\r" + hint);
            return {};
        }
    }
    if (!ConnectSystemDatabase())
        return {};

    try {
        // No login code survives a refused or failed attempt.
        SysDef.OpCode = 0;
        const LogonAnswer a = logonUserTest(SysDef.GroupId, code, 2, Entry.Password);
        // Num chooses: -1 is a wrong code or password (focus back to the code), -3 an operator
        // already logged in, 0 and 1 go on, any other value ends without a box.
        switch (a.Num) {
        case -1: errorBox(kWrongCode); return {mrNone, TLogonFocus::OpCode};
        case -3: errorBox(kAlreadyIn); return {};
        case 0:
        case 1: break;
        default: return {};
        }
        // The full operator code joins group and login code: group 12 with login code 345 gives
        // 120345.
        SysDef.OpCode = SysDef.GroupId * 10000 + a.LoginCode;
        std::string name;
        std::int32_t office = 0;
        ReadOperatorInfo(SysDef.GroupId, a.LoginCode, name, office);
        SysDef.OpName = name;
        SysDef.JobLevel = a.JobLevel;
        SysDef.Jimusho = office == 1 ? 1 : 0;
        SysDef.LoginCode = a.LoginCode;
        ReadOperatorRights(SysDef.GroupId, a.LoginCode);
        // Backups on the server work in its temporary folder, a server path of its own.
        SysDef.BackupWorkFolder = mode == 1 || mode == 2 ? ServerTempPath : std::string();
        // With OemKind 2 the job level and office flag are forced to 0, whatever the operator's
        // row says.
        if (OemKind == 2) {
            SysDef.JobLevel = 0;
            SysDef.Jimusho = 0;
        }
        // The mode is made current and written back only after every step above succeeded; the
        // next login form presets its buttons from the stored value.
        ConnectMode = static_cast<byte>(mode);
        AppIniFile::WriteConnectMode(mode);
        return {mrOk, TLogonFocus::None};
    } catch (const std::exception& e) {
        // Any failure after connecting rolls the DEF transaction back, reports the error with a
        // closing message and returns cancel.
        if (DM)
            fb::rollbackQuietly(DM->IBTransactionDEF);
        uAccFunction::ReportError(e, "TLogonBox.OKBtnClick", endingText("ログイン処理に失敗しました。\r%sを終了します。"),
                                  true);
        return {mrCancel, TLogonFocus::None};
    }
}

bool GetEntryPassword(std::int32_t OperatorCode, std::string& Password) {
    // Only the cloud analysis and cash book modes check a stored password; other modes report
    // success without reading.
    if (RunMode != rmCloudAnalysis && RunMode != rmCashBook)
        return true;
    if (OperatorCode == 0)
        return false;
    try {
        // The system database is connected just for this read and disconnected after it.
        if (!reconnectWithBox())
            return false;
        Password.clear();
        fb::inTransaction(dm().IBTransactionDEF, [&] {
            fb::Statement q(dm().IBDatabaseDEF, dm().IBTransactionDEF);
            q.setSql("SELECT PASWORD FROM OPERATOR WHERE GROUPID=:GROUPID AND OPCODE=:OPCODE");
            q.setInteger("GROUPID", SysDef.GroupId);
            q.setInteger("OPCODE", OperatorCode);
            q.open();
            if (!q.eof())
                Password = q.field("PASWORD").asString();
            q.close();
        });
        dm().IBDatabaseDEF.disconnect();
        // True only when a non-empty password is stored; an empty one makes the form ask for a new
        // password.
        return !Password.empty();
    } catch (const std::exception& e) {
        uAccFunction::ReportError(e, "TLogonBox.GetEntryPassword", "パスワードの確認処理に失敗しました。", false);
        return false;
    }
}

bool UpdatePassword(std::int32_t OperatorCode, const std::string& Password, std::int32_t Mode) {
    // The electronic ledger mode keeps no password here and reports success at once.
    if (RunMode == rmElectronicLedger)
        return true;
    if (OperatorCode == 0)
        return false;
    // Only the accounting mode reads the ini settings of the given mode first; the other modes use
    // the settings their form read when it was set up.
    if (RunMode == rmAccounting) {
        try {
            AppIniFile::ReadIniFile(Mode);
        } catch (const std::exception&) {
            errorBox(kIniFailed);
            return false;
        }
    }
    try {
        if (!reconnectWithBox())
            return false;
        fb::inTransaction(dm().IBTransactionDEF, [&] {
            TDM& d = dm();
            fb::Statement q(d.IBDatabaseDEF, d.IBTransactionDEF);
            q.setSql("SELECT COUNT(GROUPID) AS RECCNT FROM OPERATOR WHERE GROUPID=:GROUPID AND OPCODE=:OPCODE");
            q.setInteger("GROUPID", SysDef.GroupId);
            q.setInteger("OPCODE", OperatorCode);
            q.open();
            // The count decides the statement: an existing operator row gets its password updated,
            // otherwise a row is inserted with the fixed name, job level 9 and the other columns
            // empty or 0.
            const std::int32_t count = q.eof() ? 0 : q.field("RECCNT").asInteger();
            q.close();
            if (count > 0) {
                q.setSql("UPDATE OPERATOR SET PASWORD=:PASWORD WHERE GROUPID=:GROUPID AND OPCODE=:OPCODE");
            } else {
                q.setSql("INSERT INTO OPERATOR(GROUPID,OPCODE,OPNAME,JOBLEVEL,PASWORD,DATAPAS,JIMUSHO,OKINIIRI,KANSA)"
                         "VALUES(:GROUPID,:OPCODE,:OPNAME,:JOBLEVEL,:PASWORD,:DATAPAS,:JIMUSHO,:OKINIIRI,:KANSA)");
                q.setString("OPNAME", "システムユーザー");
                q.setInteger("JOBLEVEL", 9);
                q.setString("DATAPAS", "");
                q.setInteger("JIMUSHO", 0);
                q.setInteger("OKINIIRI", 0);
                q.setInteger("KANSA", 0);
            }
            // The key and password parameters are bound after either statement has been chosen,
            // since both use them.
            q.setInteger("GROUPID", SysDef.GroupId);
            q.setInteger("OPCODE", OperatorCode);
            q.setString("PASWORD", Password);
            q.execute();
        });
        dm().IBDatabaseDEF.disconnect();
        return true;
    } catch (const std::exception& e) {
        uAccFunction::ReportError(e, "TLogonBox.UpdatePassword", "パスワードの更新処理に失敗しました。", false);
        return false;
    }
}

TLogonOutcome PasswordCheck(std::int32_t FixedOperator, bool OfficeMode, const std::string& Password) {
    try {
        // The confirmation modes always read the settings of mode 0.
        AppIniFile::ReadConnectionSettings(0);
    } catch (const std::exception&) {
        errorBox(kIniFailed);
        return {};
    }
    if (!ConnectSystemDatabase())
        return {};
    try {
        // Where OperatorLogin passes the number 2, the fixed operator is asked with
        // SysDef.AppVersion.
        const LogonAnswer a = logonUserTest(SysDef.GroupId, FixedOperator, SysDef.AppVersion, Password);
        switch (a.Num) {
        case -1:
            errorBox("パスワードが違います。\r正しいパスワードを入力して下さい。");
            return {mrNone, TLogonFocus::Password};
        case -3: errorBox(kAlreadyIn); return {};
        case 0:
        case 1: break;
        default: return {};
        }
        // The fixed operator counts as login code 9999: group 12 gives operator code 129999.
        SysDef.OpCode = SysDef.GroupId * 10000 + 9999;
        std::string name;
        std::int32_t office = 0;
        ReadOperatorInfo(SysDef.GroupId, a.LoginCode, name, office);
        // In cloud analysis the office flag comes from the Ctrl+J+M chord, not from the operator's
        // row.
        if (RunMode == rmCloudAnalysis)
            office = OfficeMode ? 1 : 0;
        SysDef.JobLevel = a.JobLevel;
        SysDef.Jimusho = office == 1 ? 1 : 0;
        SysDef.LoginCode = 9999;
        SysDef.MyNumberAdmin = 1;
        SysDef.Shonin = 0;
        // The name read from the table is replaced by a fixed name for run modes 1 to 3, and mode
        // 3 also takes back the right granted just above.
        switch (RunMode) {
        case 1: name = "電子帳簿"; break;
        case 2: name = "経営ベルモラ"; break;
        case 3:
            name = "現金出納帳";
            SysDef.MyNumberAdmin = 0;
            break;
        default: break;
        }
        SysDef.OpName = name;
        return {mrOk, TLogonFocus::None};
    } catch (const std::exception& e) {
        if (DM)
            fb::rollbackQuietly(DM->IBTransactionDEF);
        uAccFunction::ReportError(e, "TLogonBox.OKBtnClick",
                                  endingText("パスワードの確認処理に失敗しました。\r%sを終了します。"), true);
        return {mrCancel, TLogonFocus::None};
    }
}

} // namespace Logon

// ---- the form ----------------------------------------------------------------------------------

TLogonBox::TLogonBox(QWidget* parent) : TPlainForm(parent), ui_(new Ui::TLogonBox) {
    ui_->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setPosition(poScreenCenter);
    for (QLineEdit* e : {ui_->txtGroupID, ui_->txtOpCode, ui_->txtPassword})
        e->setAttribute(Qt::WA_InputMethodEnabled, false);
    // The password field's filter turns Enter into a move to OK and hands other keys to the
    // service chords.
    ui_->txtPassword->installEventFilter(this);
    // Both buttons call the same handler on every toggle, so a switch fires it once for the button
    // turned off and once for the one turned on.
    connect(ui_->btnSA, &QRadioButton::toggled, this, [this] { btnSAClick(); });
    connect(ui_->btnCS, &QRadioButton::toggled, this, [this] { btnSAClick(); });
    connect(ui_->btnServerSettei, &QPushButton::clicked, this, [this] { btnServerSetteiClick(); });
    connect(ui_->btnUpPassword, &QPushButton::clicked, this, [this] { btnUpPasswordClick(); });
    connect(ui_->CancelBtn, &QPushButton::clicked, this, [this] { setModalResult(mrCancel); });
    // Accounting gets the full operator login, every other run mode the password confirmation of a
    // fixed operator.
    try {
        if (RunMode == rmAccounting)
            createOperatorLogin();
        else
            createPasswordConfirmation();
    } catch (const std::exception& e) {
        // A form that could not be set up is never shown; its creator frees it and the login fails.
        qCWarning(lcDatasets(), "login dialog not created: %s", e.what());
    }
}

TLogonBox::~TLogonBox() = default;

void TLogonBox::createOperatorLogin() {
    Initialized = false;
    OfficeMode = false;
    HasPassword = true;
    CurrentPassword.clear();
    // The group field appears only on a terminal server with groups in use.
    GroupEntry = ConnectMode == cmTerminalServer && SysDef.UseGroup != 0;
    ui_->Label1->setText(qs(SysDef.AppTitle + " を利用するには、"));
    if (GroupEntry) {
        ui_->Label2->setText(QStringLiteral("グループ、オペレータコードとパスワードを入力して下さい。"));
    } else {
        ui_->Label2->setText(QStringLiteral("オペレータコードとパスワードを入力して下さい。"));
        ui_->Label4->hide();
        ui_->txtGroupID->hide();
    }
    ui_->Label3->clear();
    // The server settings box is made here and opened by its button only when it reports itself
    // initialized.
    AppIniBox_ = std::make_unique<TAppIniCreateBox>();
    // The stored connection mode presets the buttons, unless the next block forces stand-alone.
    if (AppIniFile::ReadConnectMode() != 0)
        ui_->btnCS->setChecked(true);
    else
        ui_->btnSA->setChecked(true);
    if (ConnectMode == cmTerminalServer || OemKind == 2) {
        ui_->GroupBox2->hide();
        ui_->btnSA->setChecked(true);
        // Without the mode box the dialog shrinks to Panel1 plus 70% of Panel2: panels of 50 and
        // 100 pixels give 120.
        const int client = static_cast<int>(ui_->Panel2->height() * 0.7) + ui_->Panel1->height();
        resize(width(), client);
    }
    connect(ui_->OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    Initialized = true;
}

void TLogonBox::createPasswordConfirmation() {
    Initialized = false;
    FixedOperator = Logon::FixedOperatorOf(RunMode);
    setWindowTitle(QStringLiteral("パスワードの確認"));
    resize(width(), scaled(250));
    ui_->Label1->setText(qs(SysDef.AppTitle + " を利用するには、"));
    ui_->Label2->setText(QStringLiteral("パスワードを入力して下さい。"));
    // Only the password row remains; its label and field move up by scaled offsets into the space
    // of the hidden rows.
    for (QWidget* w : {static_cast<QWidget*>(ui_->Label4), static_cast<QWidget*>(ui_->txtGroupID),
                       static_cast<QWidget*>(ui_->Label5), static_cast<QWidget*>(ui_->txtOpCode),
                       static_cast<QWidget*>(ui_->GroupBox2)})
        w->hide();
    ui_->Label6->move(ui_->Label6->x(), scaled(42));
    ui_->txtPassword->move(ui_->txtPassword->x(), scaled(38));
    // The change-password button shows only in the modes where GetEntryPassword and UpdatePassword
    // work with a stored password.
    ui_->btnUpPassword->setVisible(RunMode == rmCloudAnalysis || RunMode == rmCashBook);
    AppIniBox_ = std::make_unique<TAppIniCreateBox>();
    ui_->btnSA->setChecked(true);
    // Called without a catch here, so a failure reaches the constructor's handler and leaves
    // Initialized false.
    AppIniFile::ReadConnectionSettings(0);
    connect(ui_->OKBtn, &QPushButton::clicked, this, [this] { PasswordCheckClick(); });
    Initialized = true;
}

// Positions are given at 96 dpi and scaled to the form's logical dpi.
int TLogonBox::scaled(int pixels) const { return uAccFunction2::ScaleByPPI(pixels, logicalDpiX(), 96); }

std::int32_t TLogonBox::GetConnectMode() const { return Logon::GetConnectMode(ui_->btnCS->isChecked()); }

void TLogonBox::btnSAClick() {
    // On a terminal server the mode is fixed and the buttons change nothing.
    if (ConnectMode == cmTerminalServer)
        return;
    // The global mode follows the buttons at once, and only client/server enables the server
    // settings.
    ConnectMode = ui_->btnCS->isChecked() ? 1 : 0;
    ui_->btnServerSettei->setEnabled(ui_->btnCS->isChecked());
}

void TLogonBox::btnServerSetteiClick() {
    if (AppIniBox_ && AppIniBox_->Initialized)
        AppIniBox_->exec();
}

void TLogonBox::applyOutcome(const TLogonOutcome& Outcome) {
    if (Outcome.Focus == TLogonFocus::OpCode)
        ui_->txtOpCode->setFocus();
    else if (Outcome.Focus == TLogonFocus::Password)
        ui_->txtPassword->setFocus();
    // A result of mrNone keeps the dialog open for another try, with the focus set above.
    if (Outcome.ModalResult != mrNone)
        setModalResult(Outcome.ModalResult);
}

void TLogonBox::OKBtnClick() {
    // Each attempt starts from mrNone; only an outcome with another result closes the dialog.
    setResult(mrNone);
    applyOutcome(Logon::OperatorLogin({GetConnectMode(), GroupEntry, ss(ui_->txtGroupID->text()),
                                       ss(ui_->txtOpCode->text()), ss(ui_->txtPassword->text())}));
}

void TLogonBox::PasswordCheckClick() {
    setResult(mrNone);
    // The code field shows the fixed operator, while the check itself takes FixedOperator
    // directly.
    ui_->txtOpCode->setText(QString::number(FixedOperator));
    applyOutcome(Logon::PasswordCheck(FixedOperator, OfficeMode, ss(ui_->txtPassword->text())));
}

void TLogonBox::openPasswordBox() {
    // The box is made once, owned by the form, and given the current password each time it opens.
    if (!PasswordBox_)
        PasswordBox_ = new TUpPasswordBox(this);
    PasswordBox_->Setup(CurrentPassword);
    // A cancelled box changes nothing; otherwise the new password is stored, and OK is enabled and
    // the password kept only when that succeeded.
    if (PasswordBox_->exec() != mrOk)
        return;
    HasPassword = Logon::UpdatePassword(FixedOperator, PasswordBox_->NewPassword(), GetConnectMode());
    if (HasPassword) {
        CurrentPassword = PasswordBox_->NewPassword();
        ui_->OKBtn->setEnabled(true);
    }
}

void TLogonBox::btnUpPasswordClick() { openPasswordBox(); }

void TLogonBox::confirmOnShow() {
    // Without a data path from the settings nothing can be checked: OK and the change button are
    // disabled and only cancel is left.
    if (SysDef.SysDir.empty()) {
        errorBox("設定ファイルからデータベース情報の取得に失敗しました。");
        ui_->OKBtn->setEnabled(false);
        ui_->btnUpPassword->setEnabled(false);
        ui_->CancelBtn->setFocus();
        return;
    }
    // An operator without a stored password cannot log in until the password box has set one.
    HasPassword = Logon::GetEntryPassword(FixedOperator, CurrentPassword);
    ui_->OKBtn->setEnabled(HasPassword);
    if (!HasPassword)
        openPasswordBox();
}

void TLogonBox::showEvent(QShowEvent* event) {
    TPlainForm::showEvent(event);
    // Both code fields take digits only, through one shared validator.
    const auto digits = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this);
    ui_->txtGroupID->setValidator(digits);
    ui_->txtOpCode->setValidator(digits);
    ui_->btnServerSettei->setEnabled(ui_->btnCS->isChecked());
    // The focus goes to the first entry field the layout shows.
    if (RunMode != rmAccounting)
        ui_->txtPassword->setFocus();
    else if (GroupEntry)
        ui_->txtGroupID->setFocus();
    else
        ui_->txtOpCode->setFocus();
    uAccFunction2::ForceForegroundWindow(this);
    // The check may open boxes of its own: it runs once the form is on the screen.
    if (RunMode == rmCloudAnalysis || RunMode == rmCashBook)
        QTimer::singleShot(0, this, [this] { confirmOnShow(); });
}

void TLogonBox::done(int result) {
    // Any ending but OK drops the system database connection.
    if (result != mrOk && DM)
        DM->IBDatabaseDEF.disconnect();
    TPlainForm::done(result);
}

// The service chords of the confirmation mode: Ctrl+J+M turns the office mode on (run mode 2);
// Ctrl+Alt+P+C clears the fixed operator's password (run modes 2 and 3).
bool TLogonBox::keyDown(QKeyEvent* event) {
    // Auto-repeats are ignored so that a held key counts once; the accounting login has no chords.
    if (event->isAutoRepeat() || RunMode == rmAccounting)
        return false;
    // keysDown_ holds the keys now held and loses them in keyUp, so a chord is recognized when its
    // last key goes down.
    keysDown_.insert(event->key());
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    const bool alt = event->modifiers() & Qt::AltModifier;
    const auto down = [this](int k) { return keysDown_.count(k) != 0; };
    if (RunMode == rmCloudAnalysis && ctrl && !alt && down(Qt::Key_J) && down(Qt::Key_M)) {
        OfficeMode = true;
        ui_->Image1->hide();
        ui_->Image2->show();
        return true;
    }
    if ((RunMode == rmCloudAnalysis || RunMode == rmCashBook) && ctrl && alt && down(Qt::Key_P) && down(Qt::Key_C)) {
        // The set is emptied so the reset does not fire again from keys still held; the stored
        // password is cleared, read back, and when it reads back empty the password box asks for a
        // new one.
        keysDown_.clear();
        if (Logon::UpdatePassword(FixedOperator, "", GetConnectMode())) {
            HasPassword = Logon::GetEntryPassword(FixedOperator, CurrentPassword);
            ui_->OKBtn->setEnabled(HasPassword);
            if (!HasPassword)
                openPasswordBox();
        }
        return true;
    }
    return false;
}

bool TLogonBox::keyUp(QKeyEvent* event) {
    keysDown_.erase(event->key());
    switch (event->key()) {
    // F12 presses OK, only while it is enabled.
    case Qt::Key_F12:
        event->accept();
        if (ui_->OKBtn->isEnabled())
            ui_->OKBtn->click();
        return true;
    case Qt::Key_Escape:   // the login is left with the cancel button only
    case Qt::Key_F1: event->accept(); return true;
    default: return false;
    }
}

void TLogonBox::keyPressEvent(QKeyEvent* event) {
    if (!keyDown(event))
        TPlainForm::keyPressEvent(event);
}

void TLogonBox::keyReleaseEvent(QKeyEvent* event) {
    if (!keyUp(event))
        TPlainForm::keyReleaseEvent(event);
}

bool TLogonBox::eventFilter(QObject* watched, QEvent* event) {
    // Key presses of watched child widgets go through the same chord handling as the form's own
    // keys, so a chord works with the focus in the password field.
    if (event->type() == QEvent::KeyPress && watched->isWidgetType() && watched != this) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (watched == ui_->txtPassword && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            // As a key moves it: OK shows its focus frame, so the next Enter is seen to log in.
            FocusByKey(ui_->OKBtn);
            return true;
        }
        if (keyDown(key))
            return true;
    }
    // Releases in children are handled as well, so keysDown_ loses a key wherever it was released.
    if (event->type() == QEvent::KeyRelease && watched != this && watched->isWidgetType() &&
        keyUp(static_cast<QKeyEvent*>(event)))
        return true;
    return TPlainForm::eventFilter(watched, event);
}

// Numbers 1 to 6 give the labels; any other number gives nullptr.
QLabel* TLogonBox::label(int number) const {
    switch (number) {
    case 1: return ui_->Label1;
    case 2: return ui_->Label2;
    case 3: return ui_->Label3;
    case 4: return ui_->Label4;
    case 5: return ui_->Label5;
    case 6: return ui_->Label6;
    default: return nullptr;
    }
}
QLineEdit* TLogonBox::txtGroupID() const { return ui_->txtGroupID; }
QLineEdit* TLogonBox::txtOpCode() const { return ui_->txtOpCode; }
QLineEdit* TLogonBox::txtPassword() const { return ui_->txtPassword; }
QRadioButton* TLogonBox::btnSA() const { return ui_->btnSA; }
QRadioButton* TLogonBox::btnCS() const { return ui_->btnCS; }
QPushButton* TLogonBox::btnServerSettei() const { return ui_->btnServerSettei; }
QPushButton* TLogonBox::btnUpPassword() const { return ui_->btnUpPassword; }
QPushButton* TLogonBox::OKBtn() const { return ui_->OKBtn; }
QPushButton* TLogonBox::CancelBtn() const { return ui_->CancelBtn; }
QGroupBox* TLogonBox::GroupBox2() const { return ui_->GroupBox2; }
QWidget* TLogonBox::Image1() const { return ui_->Image1; }
QWidget* TLogonBox::Image2() const { return ui_->Image2; }

} // namespace zr
