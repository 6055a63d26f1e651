// The login dialog on a system database from the data-root builder: the stand-alone and client/server
// logins, the refusals with their texts, the connection failure box, cancel, the layout choices, keys,
// and the stored password of the confirmation mode.
#include "datasets/Logon.h"
#include "logon_fixture.h"

#include "common/one_box.h"
#include "common/data/saved_globals.h"
#include "datasets/AppIniCreate.h"
#include "platform/ini_file.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace zr::test {
namespace {

// The refusal text for a wrong code or password; every refusal case in the table below expects it
// except the one for an operator already logged in elsewhere. "\r" separates the lines of the
// message box.
const std::string kWrongCode = "コードまたはパスワードが違います。\r正しいコードまたはパスワードを入力して下さい。";
// Shown when LOGONUSERLIST already holds a row for the operator from another workstation; the
// dialog keeps the password field focused for it.
const std::string kAlreadyIn = "指定したユーザーは既にシステムへログインしているため、ログインできませんでした。";

// Types code and password into a shown dialog and presses OK.
void login(TLogonBox& box, const std::string& code, const std::string& password) {
    // Text is set directly rather than typed, so no key handling runs; the click runs the OK
    // handler before login returns, which lets each test check the results right after the call.
    box.txtOpCode()->setText(QString::fromStdString(code));
    box.txtPassword()->setText(QString::fromStdString(password));
    box.OKBtn()->click();
}

// The stand-alone default: demo operator 10 with its password logs in, and the globals take the
// values of group 10000. OpCode is group × 10000 + code, so 10000 × 10000 + 10 gives 100000010.
TEST_F(LogonTest, StandAloneLoginOfTheDemoOperator) {
    // A left-over backup folder that the stand-alone login must clear, as the check further down
    // shows; the client/server login instead fills it from the server's settings.
    SysDef.BackupWorkFolder = "/stale";
    TLogonBox box;
    ASSERT_TRUE(box.Initialized);
    EXPECT_EQ(box.windowTitle(), "ログイン");
    EXPECT_EQ(box.label(1)->text(), "ザルミ連動コンポーネント を利用するには、");
    EXPECT_EQ(box.label(2)->text(), "オペレータコードとパスワードを入力して下さい。");
    EXPECT_TRUE(box.btnSA()->isChecked());
    box.show();
    // Stand-alone mode hides the group field and disables the server-settings button, and the
    // dialog puts focus on the code when shown.
    EXPECT_FALSE(box.txtGroupID()->isVisible());
    EXPECT_FALSE(box.btnServerSettei()->isEnabled());
    EXPECT_EQ(box.focusWidget(), box.txtOpCode());

    login(box, "10", "zarumi");
    // A successful login raises no message box and closes the dialog with mrOk.
    EXPECT_TRUE(ui->boxes().empty());
    EXPECT_EQ(box.result(), mrOk);
    EXPECT_FALSE(box.isVisible());
    EXPECT_EQ(ConnectMode, 0);
    EXPECT_EQ(SysDef.GroupId, 10000);
    EXPECT_EQ(SysDef.OpCode, 100000010);
    EXPECT_EQ(SysDef.LoginCode, 10);
    EXPECT_EQ(SysDef.OpName, "デモ管理者");
    EXPECT_EQ(SysDef.JobLevel, 9);
    EXPECT_EQ(SysDef.Jimusho, 1);
    EXPECT_EQ(SysDef.MyNumberAdmin, 1);
    EXPECT_EQ(SysDef.Shonin, 1);
    EXPECT_EQ(SysDef.BackupWorkFolder, "");
    EXPECT_EQ(SysDef.SysDir, sysDir);
    // The database user and password appear with upper-case user and lower-case password, the same
    // form the client/server test expects from mixed-case values in the settings file.
    EXPECT_EQ(SysDef.DbUser, "CORVEL");
    EXPECT_EQ(SysDef.DbPassword, "tamrox");
    EXPECT_TRUE(DM->IBDatabaseDEF.connected()) << "the system database stays connected after a login";
    // The chosen mode is written back to the settings file as CONNECT=0.
    EXPECT_EQ(IniFile(iniPath).readString("APPLICATION", "CONNECT", "-"), "0");
    DM->IBDatabaseDEF.disconnect();
    // The login registered this workstation in LOGONUSERLIST under its upper-case name.
    EXPECT_EQ(sys("SELECT PCNAME FROM LOGONUSERLIST WHERE OPCODE=100000010"), "PC-LOGON");
}

// All three rights flags are preset to 1 so the test proves the login overwrites them with
// operator 11's zeros; an empty password is accepted for this operator.
TEST_F(LogonTest, AnOperatorWithoutRightsOrPassword) {
    SysDef.MyNumberAdmin = SysDef.Shonin = SysDef.Jimusho = 1;
    TLogonBox box;
    box.show();
    login(box, "11", "");
    EXPECT_EQ(box.result(), mrOk);
    EXPECT_EQ(SysDef.OpCode, 100000011);
    EXPECT_EQ(SysDef.OpName, "デモ担当者");
    EXPECT_EQ(SysDef.JobLevel, 5);
    EXPECT_EQ(SysDef.Jimusho, 0);
    EXPECT_EQ(SysDef.MyNumberAdmin, 0);
    EXPECT_EQ(SysDef.Shonin, 0);
}

// Operator 11 is already listed as logged in at another workstation, which produces the
// already-logged-in refusal for code 11.
TEST_F(LogonTest, RefusalsKeepTheDialogOpen) {
    execSql(sysDb(), "INSERT INTO LOGONUSERLIST (OPCODE, GROUPID, OPERATORCODE, PCNAME, APPVERSION) "
                     "VALUES (100000011, 10000, 11, 'OTHER-PC', 2)");
    // Codes below 10 or empty are refused before any database access; the other refusals come from
    // the database and leave it connected.
    const struct {
        std::string code, password, message;
        bool focusOnCode;
        bool connected;   // the refusal came from the database
    } cases[] = {
        {"9", "zarumi", kWrongCode, true, false},      // below 10: refused before any database access
        {"", "zarumi", kWrongCode, true, false},
        {"10", "Zarumi", kWrongCode, true, true},      // wrong password
        {"12", "", kWrongCode, true, true},            // no such operator
        {"11", "", kAlreadyIn, false, true},           // logged on at another workstation
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code + "/" + c.password);
        TLogonBox box;
        box.show();
        // Focus starts on the password so the focus check shows where the refusal moved it: back
        // to the code for a wrong code or password, left on the password when the operator is
        // already logged in.
        box.txtPassword()->setFocus();
        // Queues OK as the answer to the one error box the refusal raises, so the box does not
        // wait for input.
        ui->answer(mrOk);
        // A non-zero sentinel: refusals after the database is asked reset it to 0, earlier
        // refusals leave it.
        SysDef.OpCode = 100000099;   // left by an earlier login
        login(box, c.code, c.password);
        // Cleared before the database is asked; a refusal before that leaves it alone.
        EXPECT_EQ(SysDef.OpCode, c.connected ? 0 : 100000099);
        // Exactly one error box with the expected text and only an OK button.
        ASSERT_TRUE(IsOneBox(*ui, {.kind = BoxKind::MessageBox,
                                   .type = MsgDlgType::Error,
                                   .text = c.message,
                                   .buttons = std::vector<int>{mrOk}}));
        EXPECT_TRUE(box.isVisible());
        EXPECT_EQ(box.result(), mrNone);
        EXPECT_EQ(DM->IBDatabaseDEF.connected(), c.connected);
        if (c.focusOnCode)
            EXPECT_EQ(box.focusWidget(), box.txtOpCode());
        else
            EXPECT_EQ(box.focusWidget(), box.txtPassword());
        // Clears the recorded boxes and the connection so each case starts from the same state.
        ui->clear();
        box.hide();
        DM->IBDatabaseDEF.disconnect();
    }
    // No refusal added a logon row, and the other workstation's row survives every attempt.
    EXPECT_EQ(sys("SELECT COUNT(*) FROM LOGONUSERLIST"), "1");
    EXPECT_EQ(sys("SELECT PCNAME FROM LOGONUSERLIST"), "OTHER-PC");
}

// A row for the same operator under this workstation's name in lower case does not refuse the
// login; afterwards the operator's row carries the upper-case name.
TEST_F(LogonTest, ALogonRowOfThisWorkstationIsReplaced) {
    execSql(sysDb(), "INSERT INTO LOGONUSERLIST (OPCODE, GROUPID, OPERATORCODE, PCNAME, APPVERSION) "
                     "VALUES (100000010, 10000, 10, 'pc-logon', 2)");
    TLogonBox box;
    box.show();
    login(box, "10", "zarumi");
    EXPECT_EQ(box.result(), mrOk);
    DM->IBDatabaseDEF.disconnect();
    EXPECT_EQ(sys("SELECT PCNAME FROM LOGONUSERLIST WHERE OPCODE=100000010"), "PC-LOGON");
}

// The stored procedure is replaced so it answers NUM = -2, a value outside those the dialog
// handles: no box appears, the dialog stays open, and OpCode stays at the 0 it was cleared to
// before the query.
TEST_F(LogonTest, AnswersOutsideTheKnownOnesLeaveTheDialogOpenWithoutAMessage) {
    execSql(sysDb(), "CREATE OR ALTER PROCEDURE LOGONUSERTEST (PCNAME VARCHAR(60), GROUPID INTEGER, "
                     "OPCODE INTEGER, APPVERSION INTEGER, PASWORD VARCHAR(16)) RETURNS (NUM INTEGER, "
                     "LOGINCODE INTEGER, JOBLEVEL INTEGER) AS BEGIN NUM = -2; LOGINCODE = 10; JOBLEVEL = 9; "
                     "SUSPEND; END");
    TLogonBox box;
    box.show();
    login(box, "10", "zarumi");
    EXPECT_TRUE(ui->boxes().empty());
    EXPECT_TRUE(box.isVisible());
    EXPECT_EQ(box.result(), mrNone);
    EXPECT_EQ(SysDef.OpCode, 0);
}

// The procedure now divides by zero, so the query itself fails: the dialog shows an error box,
// ends with mrCancel, disconnects, leaves no active transaction and logs the handler's name.
TEST_F(LogonTest, ADatabaseErrorDuringTheLoginEndsItWithCancel) {
    execSql(sysDb(), "CREATE OR ALTER PROCEDURE LOGONUSERTEST (PCNAME VARCHAR(60), GROUPID INTEGER, "
                     "OPCODE INTEGER, APPVERSION INTEGER, PASWORD VARCHAR(16)) RETURNS (NUM INTEGER, "
                     "LOGINCODE INTEGER, JOBLEVEL INTEGER) AS BEGIN NUM = 1 / 0; SUSPEND; END");
    TLogonBox box;
    box.show();
    ui->answer(mrOk);
    login(box, "10", "zarumi");
    ASSERT_TRUE(IsOneBox(*ui, {.type = MsgDlgType::Error}));
    // rfind with position 0 is a starts-with test: the box text begins with the failure text and
    // its details header, and the error details follow.
    EXPECT_EQ(ui->boxes()[0].text.rfind("ログイン処理に失敗しました。\rザルミ連動コンポーネントを終了します。\r\r[詳細情報]\r",
                                        0),
              0u)
        << ui->boxes()[0].text;
    EXPECT_EQ(box.result(), mrCancel);
    EXPECT_FALSE(DM->IBDatabaseDEF.connected());
    EXPECT_FALSE(DM->IBTransactionDEF.active());
    EXPECT_NE(readFile(root + "/log/ErrFbAccess.log").find("TLogonBox.OKBtnClick"), std::string::npos);
}

// Without the system database file the connection fails before any query; the information box
// lists the likely reasons and the dialog stays open for another try.
TEST_F(LogonTest, AMissingSystemDatabaseGivesTheConnectionFailureBox) {
    std::filesystem::remove(sysDb());
    TLogonBox box;
    box.show();
    ui->answer(mrOk);
    login(box, "10", "zarumi");
    ASSERT_TRUE(IsOneBox(*ui, {.kind = BoxKind::MessageBox2}));
    EXPECT_EQ(ui->boxes()[0].message2.DlgType, MsgDlgType::Information);
    EXPECT_EQ(ui->boxes()[0].text, "ログイン処理に失敗しました。以下の理由が考えられます。\r"
                                   "１）データファイルが見つからない。\r２）別のプロセスがデータファイルを使用中。");
    EXPECT_TRUE(box.isVisible());
    EXPECT_EQ(box.result(), mrNone);
}

// Cancel after a refused attempt drops the connection the attempt left open, clears OpCode and
// leaves no logon row; Esc alone is ignored.
TEST_F(LogonTest, CancelLeavesNoLoginAndDisconnects) {
    TLogonBox box;
    box.show();
    ui->answer(mrOk);
    login(box, "10", "wrong");   // the refused attempt left the system database connected
    ASSERT_TRUE(DM->IBDatabaseDEF.connected());
    QTest::keyClick(box.txtOpCode(), Qt::Key_Escape);
    EXPECT_TRUE(box.isVisible()) << "Esc does nothing in the login";
    box.CancelBtn()->click();
    EXPECT_EQ(box.result(), mrCancel);
    EXPECT_FALSE(box.isVisible());
    EXPECT_FALSE(DM->IBDatabaseDEF.connected());
    EXPECT_EQ(SysDef.OpCode, 0);
    EXPECT_EQ(sys("SELECT COUNT(*) FROM LOGONUSERLIST"), "0");
}

// Enter in the password only moves focus to OK; F12 pressed on the OK button logs in as a click
// would.
TEST_F(LogonTest, KeysEnterInThePasswordAndF12) {
    TLogonBox box;
    box.show();
    box.txtOpCode()->setText("10");
    box.txtPassword()->setFocus();
    QTest::keyClicks(box.txtPassword(), "zarumi");
    QTest::keyClick(box.txtPassword(), Qt::Key_Return);
    EXPECT_EQ(box.focusWidget(), box.OKBtn());
    EXPECT_TRUE(box.isVisible()) << "Enter only moves to OK";
    // After setText the cursor sits at the end, so "x1" appends; the letter is dropped and "10"
    // becomes "101".
    QTest::keyClicks(box.txtOpCode(), "x1");
    EXPECT_EQ(box.txtOpCode()->text(), "101") << "the code takes digits only";
    box.txtOpCode()->setText("10");
    QTest::keyClick(box.OKBtn(), Qt::Key_F12);
    EXPECT_EQ(box.result(), mrOk);
}

TEST_F(LogonTest, LayoutByConnectModeEditionAndGroupEntry) {
    // The second argument is the stored connect value; any value but 0 presets the client/server
    // button and ConnectMode 1.
    writeSettings("HOSTNAME=\r\n", 2);   // any number but 0 presets client/server
    {
        TLogonBox box;
        EXPECT_TRUE(box.btnCS()->isChecked());
        EXPECT_EQ(ConnectMode, 1);
        box.show();
        EXPECT_TRUE(box.btnServerSettei()->isEnabled());
        // Toggling the radio buttons updates ConnectMode at once, which in turn enables or
        // disables the server-settings button.
        box.btnSA()->setChecked(true);
        EXPECT_EQ(ConnectMode, 0);
        EXPECT_FALSE(box.btnServerSettei()->isEnabled());
        EXPECT_EQ(box.GetConnectMode(), 0);
        box.btnCS()->setChecked(true);
        EXPECT_EQ(box.GetConnectMode(), 1);
    }
    // For this edition the mode box is hidden and the form shrinks to 70% of Panel2 plus Panel1;
    // with a Panel2 of 200 and a Panel1 of 40 the form is 140 + 40 = 180 high.
    OemKind = 2;
    {
        TLogonBox box;
        EXPECT_TRUE(box.btnSA()->isChecked());
        EXPECT_TRUE(box.GroupBox2()->isHidden());
        const int panel2 = box.findChild<QWidget*>("Panel2")->height();
        const int panel1 = box.findChild<QWidget*>("Panel1")->height();
        EXPECT_EQ(box.height(), static_cast<int>(panel2 * 0.7) + panel1);
        EXPECT_TRUE(box.OKBtn()->geometry().bottom() + panel1 < box.height()) << "OK stays on the form";
    }
    OemKind = 0;
    // Mode 2 with groups in use turns on group entry: the prompt asks for the group too, the mode
    // box stays hidden, and the group field takes focus when shown.
    ConnectMode = 2;
    SysDef.UseGroup = 1;
    {
        TLogonBox box;
        EXPECT_TRUE(box.GroupEntry);
        EXPECT_EQ(box.label(2)->text(), "グループ、オペレータコードとパスワードを入力して下さい。");
        EXPECT_TRUE(box.GroupBox2()->isHidden());
        EXPECT_EQ(ConnectMode, 2) << "terminal-server work keeps its mode";
        EXPECT_EQ(box.GetConnectMode(), 2);
        box.show();
        EXPECT_TRUE(box.txtGroupID()->isVisible());
        EXPECT_EQ(box.focusWidget(), box.txtGroupID());
    }
}

// Both parsers return 0 for empty, non-digit or int32-overflowing text; the group parser also
// returns 0 above 99999, while the code parser keeps 100000. Leading zeros are accepted, so "007"
// gives 7.
TEST(LogonNumbers, GroupCodeAndConnectMode) {
    const struct {
        std::string text;
        std::int32_t group, code;
    } numbers[] = {{"10000", 10000, 10000}, {"99999", 99999, 99999}, {"100000", 0, 100000},
                   {"1234567890123456", 0, 0}, {"", 0, 0}, {"12a", 0, 0}, {"007", 7, 7}};
    for (const auto& n : numbers) {
        EXPECT_EQ(Logon::GroupIdOf(n.text), n.group) << n.text;
        EXPECT_EQ(Logon::CodeOf(n.text), n.code) << n.text;
    }
    test::SavedGlobals globals;
    const struct {
        byte connect;
        bool cs;
        std::int32_t mode;
    } modes[] = {{0, false, 0}, {0, true, 1}, {1, false, 0}, {2, false, 2}, {3, true, 0}};
    for (const auto& m : modes) {
        ConnectMode = m.connect;
        EXPECT_EQ(Logon::GetConnectMode(m.cs), m.mode) << int(m.connect) << m.cs;
    }
    // Run modes 1 and 2 map to fixed operator 1 and mode 3 to operator 2, the operator the
    // confirmation test expects.
    EXPECT_EQ(Logon::FixedOperatorOf(1), 1);
    EXPECT_EQ(Logon::FixedOperatorOf(2), 1);
    EXPECT_EQ(Logon::FixedOperatorOf(3), 2);
}

// ---- client/server -----------------------------------------------------------------------------

TEST_F(LogonTest, ClientServerLoginReadsTheServerSection) {
    ZR_LOGON_REQUIRE_SERVER(host);
    // The database user and password as an operator might have typed them into the file.
    writeSettings("HOSTNAME=" + host + "\r\nGOGLOBAL=NO\r\nSYSDIR=" + sysDir + "\r\nUSER=corvel\r\nPASSWORD=TaMrOx\r\n", 1);
    TLogonBox box;
    ASSERT_TRUE(box.btnCS()->isChecked());
    box.show();
    login(box, "10", "zarumi");
    EXPECT_TRUE(ui->boxes().empty());
    ASSERT_EQ(box.result(), mrOk);
    EXPECT_EQ(ConnectMode, 1);
    EXPECT_EQ(SysDef.HostName, host);
    EXPECT_EQ(SysDef.DbUser, "CORVEL");
    EXPECT_EQ(SysDef.DbPassword, "tamrox");
    EXPECT_EQ(DM->IBDatabaseDEF.name(), host + ":" + sysDb());
    EXPECT_EQ(SysDef.OpCode, 100000010);
    EXPECT_EQ(SysDef.BackupWorkFolder, "/zuvudizizav/temp");
    EXPECT_EQ(IniFile(iniPath).readString("APPLICATION", "CONNECT", "-"), "1");
    DM->IBDatabaseDEF.disconnect();
    // The client/server login registered exactly one logon row for operator 10 on the server
    // database.
    EXPECT_EQ(sys("SELECT COUNT(*) FROM LOGONUSERLIST WHERE OPCODE=100000010"), "1");
}

TEST_F(LogonTest, AServerThatDoesNotAnswerGivesTheConnectionFailureBox) {
    // Nothing listens on port 1 of the loopback.
    writeSettings("HOSTNAME=localhost/1\r\nSYSDIR=" + sysDir + "\r\n", 1);
    TLogonBox box;
    box.show();
    ui->answer(mrOk);
    login(box, "10", "zarumi");
    ASSERT_TRUE(IsOneBox(*ui, {.kind = BoxKind::MessageBox2}));
    EXPECT_EQ(ui->boxes()[0].message2.DlgType, MsgDlgType::Information);
    EXPECT_EQ(ui->boxes()[0].text,
              "ログイン処理に失敗しました。以下の理由が考えられます。\r"
              "１）サーバー上でFireBirdサービスが起動しているか確認して下さい。\r"
              "２）ログイン画面の[サーバー設定]ボタンを押して正しい情報が設定されているか確認して下さい。\r"
              "３）このコンピュータまたはサーバーのファイアウォール(セキュリティソフト含む)が有効の場合は、"
              "サーバーのデータベースのポート(通常は3050番)と通信できる状態か確認して下さい。");
    EXPECT_TRUE(box.isVisible());
    EXPECT_EQ(box.result(), mrNone);
    // A refused connection shows the information box and leaves the dialog open; nothing ends the
    // program.
    EXPECT_TRUE(endings.empty()) << "a refused connection does not end the program";
}

// Client/server needs both a host name and a data path; each missing one is refused with its own
// text and the server-settings hint before any connection.
TEST_F(LogonTest, ClientServerNeedsHostAndDataPath) {
    const std::string hint = "[サーバー設定]ボタンを押して正しい情報を入力して下さい。";
    const struct {
        std::string server, message;
    } cases[] = {
        {"HOSTNAME=\r\nSYSDIR=\r\n", "データサーバーのコンピュータ名が設定されていません。\r" + hint},
        {"HOSTNAME=srv\r\nSYSDIR=\r\n", "データサーバー上のデータパスが設定されていません。\r" + hint},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        writeSettings(c.server, 1);
        TLogonBox box;
        box.show();
        ui->answer(mrOk);
        login(box, "10", "zarumi");
        ASSERT_TRUE(IsOneBox(*ui, {.text = c.message}));
        EXPECT_FALSE(DM->IBDatabaseDEF.connected());
        EXPECT_TRUE(box.isVisible());
        ui->clear();
    }
}

TEST_F(LogonTest, TheServerSettingsDialogFeedsTheNextLogin) {
    ZR_LOGON_REQUIRE_SERVER(host);
    writeSettings("HOSTNAME=\r\nSYSDIR=\r\n", 1);
    TLogonBox box;
    box.show();
    ASSERT_TRUE(box.AppIniBox()->Initialized);
    // The settings dialog runs its own event loop during the click, so the fields are filled and
    // OK pressed from a zero-delay timer queued beforehand; the host and path it saves serve the
    // login that follows.
    QTimer::singleShot(0, [&] {
        box.AppIniBox()->txtHostName()->setText(QString::fromStdString(host));
        box.AppIniBox()->txtDataPath()->setText(QString::fromStdString(sysDir));
        box.AppIniBox()->btnOK()->click();
    });
    box.btnServerSettei()->click();
    EXPECT_EQ(box.AppIniBox()->result(), mrOk);
    login(box, "10", "zarumi");
    EXPECT_TRUE(ui->boxes().empty());
    EXPECT_EQ(box.result(), mrOk);
}

// ---- password of the confirmation mode -----------------------------------------------------------

TEST_F(LogonTest, StoredPasswordChangesAndAMissingOperatorIsAdded) {
    // Operator 10's stored password changes and the call leaves the database disconnected;
    // operator 2, not yet in OPERATOR, is added as a level-9 system user with the password given;
    // code 0 is refused.
    ASSERT_TRUE(Logon::UpdatePassword(10, "newpw1", 0));
    EXPECT_FALSE(DM->IBDatabaseDEF.connected());
    EXPECT_EQ(sys("SELECT PASWORD FROM OPERATOR WHERE GROUPID=10000 AND OPCODE=10"), "newpw1");
    ASSERT_TRUE(Logon::UpdatePassword(2, "cash", 0));
    EXPECT_EQ(sys("SELECT OPNAME || '/' || JOBLEVEL || '/' || PASWORD FROM OPERATOR WHERE GROUPID=10000 AND OPCODE=2"),
              "システムユーザー/9/cash");
    EXPECT_FALSE(Logon::UpdatePassword(0, "x", 0));

    TLogonBox box;
    box.show();
    ui->answer(mrOk);
    login(box, "10", "zarumi");
    // The old password raises one refusal box and keeps the dialog open, so the second attempt
    // runs in the same dialog.
    EXPECT_EQ(ui->boxes().size(), 1u) << "the old password no longer logs in";
    login(box, "10", "newpw1");
    EXPECT_EQ(box.result(), mrOk);
}

// Run mode 3 reads the operator from a copy of the system database under the data root's cb_data
// folder, with operator 2 given the password cash1.
TEST_F(LogonTest, ConfirmationModeAsksTheFixedOperatorForThePassword) {
    RunMode = 3;
    SysDef.AppVersion = 2;
    SysDef.DataRoot = root;
    std::filesystem::create_directories(root + "/cb_data");
    std::filesystem::copy_file(sysDb(), root + "/cb_data/vqaccdef.fdb");
    const std::string cbDb = root + "/cb_data/vqaccdef.fdb";
    execSql(cbDb, "INSERT INTO OPERATOR (GROUPID, OPCODE, OPNAME, JOBLEVEL, PASWORD) VALUES (10000, 2, 'x', 9, 'cash1')");
    TLogonBox box;
    ASSERT_TRUE(box.Initialized);
    // This mode changes the title and prompt and hides the code field; only the password is asked.
    EXPECT_EQ(box.windowTitle(), "パスワードの確認");
    EXPECT_EQ(box.label(2)->text(), "パスワードを入力して下さい。");
    EXPECT_EQ(box.FixedOperator, 2);
    box.show();
    QCoreApplication::processEvents();   // the password look-up after showing
    EXPECT_TRUE(box.HasPassword);
    EXPECT_EQ(box.CurrentPassword, "cash1");
    EXPECT_TRUE(box.OKBtn()->isEnabled());
    EXPECT_TRUE(box.btnUpPassword()->isVisible());
    EXPECT_FALSE(box.txtOpCode()->isVisible());
    ui->answer(mrOk);
    box.txtPassword()->setText("cash2");
    box.OKBtn()->click();
    // A wrong password is refused with the password-only text and the dialog stays open.
    ASSERT_TRUE(IsOneBox(*ui, {.text = "パスワードが違います。\r正しいパスワードを入力して下さい。"}));
    box.txtPassword()->setText("cash1");
    box.OKBtn()->click();
    EXPECT_EQ(box.result(), mrOk);
    // A successful confirmation logs in as code 9999 of group 10000: 10000 × 10000 + 9999 gives
    // 100009999, with both rights flags off.
    EXPECT_EQ(SysDef.OpCode, 100009999);
    EXPECT_EQ(SysDef.LoginCode, 9999);
    EXPECT_EQ(SysDef.OpName, "現金出納帳");
    EXPECT_EQ(SysDef.MyNumberAdmin, 0);
    EXPECT_EQ(SysDef.Shonin, 0);
}

} // namespace
} // namespace zr::test
