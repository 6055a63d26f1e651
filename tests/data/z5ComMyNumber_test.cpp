// Personal numbers: the management password question, the access log rows and their comments, the
// settings reset for a backup and written back, the merge of a log, and what the backup and restore
// thread does with them on real data sets.
#include "uAccDM_fixture.h"

#include "common/one_box.h"
#include "data/uAccBackup.h"
#include "data/uBackupRestoreThread.h"
#include "data/z5ComMyNumber.h"
#include "platform/cp932.h"

#include <functional>

namespace zr::testdm {
namespace {

class MyNumberTest : public DataModuleTest {
protected:
    void SetUp() override {
        DataModuleTest::SetUp();
        SysDef.LoginCode = 7;
        SysDef.MyNumberAdmin = 1;
    }

    // A data set of the company that manages personal numbers with password "abc123".
    std::string dataSet(const std::string& name, const std::string& company = "株式会社テスト", bool use = true) {
        const std::string folder = makeDataSet(name);
        const std::string db = folder + "/rarev.uvu";
        execSql(db, "INSERT INTO ACCDEF1 (REC, SHOUGOU) VALUES (1, '" + company + "')");
        if (use) {
            execSql(db, "INSERT INTO ACCREG (AGROUP, ACODE, ATYPE, ATEXT) VALUES ('基本設定', '＃USE', '整数', '1')");
            execSql(db, "INSERT INTO ACCREG (AGROUP, ACODE, ATYPE, ATEXT) VALUES ('基本設定', '＃KEY', '文字', 'abc123')");
            execSql(db, "INSERT INTO ACCREG (AGROUP, ACODE, ATYPE, ATEXT) VALUES ('基本設定', '＃VALUE', '文字', 'v1')");
        }
        return folder;
    }
    static std::string setting(const std::string& db, const std::string& key) {
        return querySql(db, "SELECT COALESCE(ATEXT, '<null>') FROM ACCREG WHERE AGROUP='基本設定' AND ACODE='" + key + "'");
    }
    static std::string logKinds(const std::string& db) {
        const std::string n = querySql(db, "SELECT COUNT(*) FROM MYNUMBER_LOG");
        std::string kinds;
        for (int i = 0; i < std::stoi(n); ++i) {
            if (!kinds.empty())
                kinds += ",";
            kinds += querySql(db, "SELECT FSTATE FROM MYNUMBER_LOG ORDER BY FHIZUKE, FSTATE OFFSET " +
                                      std::to_string(i) + " ROWS FETCH NEXT 1 ROWS ONLY");
        }
        return kinds;
    }
    void run(TBackupRestoreThread& t) {
        std::int64_t now = 0;
        t.Resume();
        WaitBackupRestore(t, 300, {[&] { return now; }, [&](std::int32_t ms) { now += ms; }});
    }
    // A backup from the selection that asks whether personal numbers go with it, with its trailer.
    static void askingBackup(TBackupRestoreThread& t, const std::string& db, const std::string& fbk,
                             std::int32_t useMyNumber) {
        t.Mode = 0;
        t.DatabaseFile = db;
        t.BackupFile = fbk;
        t.AskInclude = 1;
        t.WithMyNumber = 1;
        t.ProcName = "データ選択";
        t.ClearBackupInfo();
        t.AddBackupInfo = 1;
        t.SHOUGOU = "株式会社テスト";
        t.USEMYNUMBER = useMyNumber;
    }
};

TEST_F(MyNumberTest, PasswordQuestion) {
    struct Case {
        const char* name;
        byte admin;
        std::string password;
        std::vector<std::string> inputs;   // "<cancel>" cancels the dialog
        bool expected;
    } cases[] = {
        {"no administrator, no password", 0, "", {}, true},
        {"administrator, empty password", 1, "", {}, false},
        {"blanks around the password", 1, "abc123", {" abc123　"}, true},
        {"second attempt right", 1, "abc123", {"abc12", "abc123"}, true},
        {"three wrong inputs", 1, "abc123", {"x", "ABC123", "abc1234"}, false},
        {"cancel at once", 1, "abc123", {"<cancel>"}, false},
    };
    for (const auto& c : cases) {
        ui->clear();
        SysDef.MyNumberAdmin = c.admin;
        for (const auto& input : c.inputs) {
            if (input == "<cancel>")
                ui->cancel();
            else
                ui->answerInput(input);
        }
        EXPECT_EQ(z5ComMyNumber::CheckMyNumberPassword(c.password), c.expected) << c.name;
        ASSERT_EQ(ui->boxes().size(), c.inputs.size()) << c.name;
        for (std::size_t i = 0; i < ui->boxes().size(); ++i) {
            const InputDlgRequest& r = ui->boxes()[i].inputDialog;
            EXPECT_EQ(r.InputKind, 0);
            EXPECT_EQ(r.CaptionText, "マイナンバー管理パスワードの確認");
            EXPECT_EQ(r.MessageText, i == 0 ? "マイナンバー管理パスワードを入力して下さい。" : "正しいパスワードを入力して下さい。");
            EXPECT_EQ(r.MessageColor, i == 0 ? clWindowText : clRed);
            EXPECT_EQ(r.ValueText, "");
            EXPECT_EQ(r.MaxLen, 8);
            EXPECT_EQ(r.KeyFilter, 30);
            EXPECT_EQ(r.InputImeMode, imDisable);   // nothing pasted into the field
            EXPECT_EQ(r.HintText, "パスワード(英数字8文字以内)を入力し、[OK]ボタンを押して下さい。"
                                  "3回続けて失敗すると呼出し元の画面に戻ります。");
        }
    }
}

TEST_F(MyNumberTest, LogRecordsAndTheirComments) {
    struct Case {
        byte kind;
        const char* proc;
        const char* comment;
    } cases[] = {
        {0, "データ選択", "マイナンバー情報**されました。"},
        {1, "データ選択", "マイナンバー情報が登録されました。"},
        {3, "データ選択", "マイナンバー情報が削除されました。"},
        {5, "データ選択", "マイナンバー情報が印刷されました。"},
        {6, "データ選択", "マイナンバー情報を含むデータが保存されました。"},
        {6, "データ送信", "マイナンバー情報を含むデータが送信されました。"},
        {7, "データ選択", "マイナンバー情報を含むデータが復元されました。"},
        {7, "データ受信", "マイナンバー情報を含むデータが受信されました。"},
        {8, "データ選択", "マイナンバー情報を含めずにデータが保存されました。"},
        {8, "データ送信", "マイナンバー情報を含めずにデータが送信されました。"},
        {9, "", "マイナンバー管理パスワードを既定値に設定しました。"},
        {10, "", "マイナンバー管理パスワードを変更しました。"},
    };
    SysDef.OpName = "担当者一";
    SysDef.PcName = std::string(59, 'W') + "漢字";   // the 60-byte cut halves "漢"
    TMyNumberIO io;
    for (const auto& c : cases) {
        TMyNumberLogRec r;
        io.MakeLogRec(r, c.kind, c.proc);
        EXPECT_EQ(r.FCOMMENT, c.comment) << int(c.kind) << c.proc;
        EXPECT_EQ(r.FSTATE, c.kind);
        EXPECT_EQ(r.FHIZUKE, 0);
        EXPECT_EQ(r.FOPCODE, "7");
        EXPECT_EQ(r.FOPNAME, "担当者一");
        EXPECT_EQ(r.FHOST, std::string(59, 'W'));
        EXPECT_EQ(r.FPROCNAME, c.proc);
        EXPECT_FALSE(r.FSERIAL.empty());
        EXPECT_LE(r.FSERIAL.size(), 20u);
    }
    TMyNumberLogRec longName;
    io.MakeLogRec(longName, 4, std::string(33, 'P') + "処理名前");   // 41 bytes: "前" is cut in half
    EXPECT_EQ(longName.FPROCNAME, std::string(33, 'P') + "処理名");
}

TEST_F(MyNumberTest, LogRowsAddedReadMergedAndDeleted) {
    const std::string folder = dataSet("00001");
    const std::string db = folder + "/rarev.uvu";
    TMyNumberIO io;
    for (byte kind : {byte(6), byte(7), byte(8)}) {
        TMyNumberLogRec r;
        io.MakeLogRec(r, kind, "データ選択");
        io.AddLogByPath(r, "", db);
    }
    EXPECT_EQ(querySql(db, "SELECT COUNT(*) FROM MYNUMBER_LOG"), "3");
    EXPECT_FALSE(dm->IBDatabaseDAT.connected());   // opened for the work only

    io.GetLogListByPath("", folder);
    EXPECT_EQ(io.Shougou, "株式会社テスト");
    ASSERT_EQ(io.LogCount, 3);
    ASSERT_EQ(io.LogList.size(), 3u);
    EXPECT_EQ(io.LogList[0].FSTATE, 6);   // oldest first
    EXPECT_EQ(io.LogList[2].FSTATE, 8);
    EXPECT_EQ(io.LogList[0].FCOMMENT, "マイナンバー情報を含むデータが保存されました。");

    ASSERT_TRUE(dm->fnAccDatConnected("", folder, 0));
    TMyNumberIO newest;
    newest.GetLogList(1);
    ASSERT_EQ(newest.LogList.size(), 3u);
    EXPECT_EQ(newest.LogList[0].FSTATE, 8);
    // Two rows stamped in the same instant: the second gets a stamp of its own.
    TMyNumberLogRec same = newest.LogList[0];
    newest.AddLog(same);
    EXPECT_NE(same.FHIZUKE, newest.LogList[0].FHIZUKE);
    EXPECT_EQ(querySql(db, "SELECT COUNT(*) FROM MYNUMBER_LOG"), "4");
    newest.DeleteLog(same);
    EXPECT_EQ(querySql(db, "SELECT COUNT(*) FROM MYNUMBER_LOG"), "3");
    dm->AccDatDisconnect(folder, 0, 0);

    // Merge: a copy of the same company gets only what it lacks; another company's data set nothing.
    const std::string copy = dataSet("00002");
    TMyNumberLogRec own;
    TMyNumberIO other;
    other.MakeLogRec(own, 4, "データ選択");
    other.AddLogByPath(own, "", copy);
    TMyNumberLogRec shared = io.LogList[1];
    other.AddLogByPath(shared, "", copy);
    const std::string stranger = dataSet("00003", "別会社");
    io.MergeLog("", copy);
    io.MergeLog("", stranger);
    EXPECT_EQ(querySql(copy + "/rarev.uvu", "SELECT COUNT(*) FROM MYNUMBER_LOG"), "4");
    EXPECT_EQ(querySql(stranger + "/rarev.uvu", "SELECT COUNT(*) FROM MYNUMBER_LOG"), "0");
    EXPECT_TRUE(ui->boxes().empty());
}

TEST_F(MyNumberTest, SettingsResetForABackupAndWrittenBack) {
    const std::string folder = dataSet("00001");
    const std::string db = folder + "/rarev.uvu";
    TMyNumberIO io;
    io.GetMyNumberInfo("", db, "talvor_SKEPqin", "データ選択＞データ保存");
    EXPECT_EQ(io.UseMyNumber, 1);   // as read before the reset
    EXPECT_TRUE(io.SettingsReset);
    EXPECT_EQ(io.KeyText, "abc123");
    EXPECT_EQ(io.ValueText, "v1");
    EXPECT_EQ(setting(db, "＃USE"), "0");
    EXPECT_EQ(setting(db, "＃KEY"), "");
    EXPECT_EQ(setting(db, "＃VALUE"), "");
    EXPECT_EQ(logKinds(db), "3");
    EXPECT_EQ(querySql(db, "SELECT FCOMMENT FROM MYNUMBER_LOG"), "マイナンバー情報が削除されました。");
    EXPECT_EQ(querySql(db, "SELECT FPROCNAME FROM MYNUMBER_LOG"), "データ選択＞データ保存");

    io.SetMyNumberInfo("", db);
    EXPECT_EQ(setting(db, "＃USE"), "1");
    EXPECT_EQ(setting(db, "＃KEY"), "abc123");
    EXPECT_EQ(setting(db, "＃VALUE"), "v1");
    EXPECT_EQ(logKinds(db), "");

    // With another data set open, the work lands in the named one and the open one stays open.
    const std::string open = dataSet("00003");
    ASSERT_TRUE(dm->fnAccDatConnected("", open, 0));
    TMyNumberIO aside;
    aside.GetMyNumberInfo("", db, "TALVOR_SKEPQIN", "");
    EXPECT_EQ(aside.KeyText, "abc123");
    EXPECT_EQ(setting(db, "＃KEY"), "");
    aside.SetMyNumberInfo("", db);
    EXPECT_EQ(setting(db, "＃KEY"), "abc123");
    EXPECT_EQ(logKinds(db), "");
    EXPECT_TRUE(dm->IBDatabaseDAT.connected());
    EXPECT_EQ(dm->IBDatabaseDAT.name(), open + "/rarev.uvu");
    dm->AccDatDisconnect(open, 0, 0);
    EXPECT_EQ(setting(open + "/rarev.uvu", "＃KEY"), "abc123");
    EXPECT_EQ(logKinds(open + "/rarev.uvu"), "");

    // A data set that does not use personal numbers: nothing is written back.
    const std::string plain = dataSet("00002", "株式会社テスト", false) + "/rarev.uvu";
    TMyNumberIO none;
    none.GetMyNumberInfo("", plain, "", "");
    EXPECT_EQ(none.UseMyNumber, 0);
    EXPECT_FALSE(none.SettingsReset);   // read without the keyword
    EXPECT_EQ(setting(plain, "＃USE"), "0");   // created with its default
    execSql(plain, "DELETE FROM ACCREG");
    none.SetMyNumberInfo("", plain);
    EXPECT_EQ(setting(plain, "＃USE"), "");
    EXPECT_TRUE(ui->boxes().empty());
}

// Every failure of the log and settings operations is shown with its own text and goes no further.
TEST_F(MyNumberTest, FailuresAreShownWithTheirOwnTextsAndNotRaised) {
    const std::string folder = dataSet("00001");
    const std::string db = folder + "/rarev.uvu";
    TMyNumberIO source;
    TMyNumberLogRec row;
    source.MakeLogRec(row, 4, "参照");
    source.AddLogByPath(row, "", db);
    source.GetLogListByPath("", db);
    ASSERT_EQ(source.LogCount, 1);
    execSql(db, "DROP TABLE MYNUMBER_LOG");
    struct Case {
        const char* text;
        std::function<void(TMyNumberIO&)> call;
    } cases[] = {
        {"管理ログリストの取得に失敗しました。", [&](TMyNumberIO& io) { io.GetLogListByPath("", db); }},
        {"管理ログリストの追加に失敗しました。", [&](TMyNumberIO& io) { io.AddLogByPath(row, "", db); }},
        {"管理ログリストのマージに失敗しました。", [&](TMyNumberIO& io) {
             io = source;
             io.MergeLog("", db);
         }},
        {"管理ログリストの削除に失敗しました。", [&](TMyNumberIO& io) {
             ASSERT_TRUE(dm->fnAccDatConnected("", folder, 0));
             io.DeleteLog(row);
             dm->AccDatDisconnect(folder, 0, 0);
         }},
        {"マイナンバー情報の取得に失敗しました。", [&](TMyNumberIO& io) {
             execSql(db, "DROP TABLE ACCREG");
             io.GetMyNumberInfo("", db, "", "");
             EXPECT_EQ(io.UseMyNumber, 0);
         }},
    };
    for (const auto& c : cases) {
        ui->clear();
        ui->answer(mrOk);
        TMyNumberIO io;
        EXPECT_NO_THROW(c.call(io)) << c.text;
        ASSERT_TRUE(IsOneBox(*ui, {})) << c.text;
        EXPECT_NE(ui->boxes()[0].text.find(c.text), std::string::npos) << c.text << " / " << ui->boxes()[0].text;
        EXPECT_EQ(ui->boxes()[0].type, MsgDlgType::Error) << c.text;
        EXPECT_FALSE(dm->IBDatabaseDAT.connected()) << c.text;
    }
}

// The data set does not use personal numbers: the backup asks nothing and logs nothing.
TEST_F(MyNumberTest, BackupOfDataWithoutPersonalNumbersAsksAndLogsNothing) {
    const std::string folder = dataSet("00001");
    const std::string db = folder + "/rarev.uvu";
    TBackupRestoreThread t(true);
    askingBackup(t, db, folder + "/vqacc.fbk", 0);
    run(t);
    ASSERT_TRUE(t.ResultOK) << t.ErrInfo.Message;
    EXPECT_EQ(t.WithMyNumber, 0);
    EXPECT_EQ(t.Answer, 0);
    EXPECT_EQ(logKinds(db), "");
    EXPECT_EQ(setting(db, "＃KEY"), "abc123");
    EXPECT_TRUE(ui->boxes().empty());
}

// Answered "No": the backup is made without the settings, its trailer says so, and the live data set
// has them back afterwards; the same when the backup fails.
TEST_F(MyNumberTest, BackupWithoutPersonalNumbersKeepsTheLiveSettings) {
    const std::string folder = dataSet("00001");
    const std::string db = folder + "/rarev.uvu";
    struct Case {
        const char* name;
        std::string backupFile;
        const char* company;   // set: a name the trailer's code page cannot hold, so an error escapes
        bool ok;
    } cases[] = {
        {"backup failed", root + "/no-such-folder/vqacc.fbk", nullptr, false},
        {"trailer not written", root + "/untrailed.fbk", "한국상사", false},
        {"backup made", folder + "/vqacc.fbk", nullptr, true},
    };
    for (const auto& c : cases) {
        ui->clear();
        ui->answer(mrNo);
        if (!c.ok)
            ui->answer(mrOk);   // the failure report
        TBackupRestoreThread t(true);
        askingBackup(t, db, c.backupFile, 1);
        if (c.company)
            t.SHOUGOU = c.company;
        run(t);
        EXPECT_EQ(static_cast<bool>(t.ResultOK), c.ok) << c.name;
        if (c.company) {
            // A backup whose trailer could not be written is not put in place.
            EXPECT_FALSE(std::filesystem::exists(c.backupFile)) << c.name;
        }
        if (!c.ok) {
            // The caller shows the run's outcome whatever way the step failed.
            EXPECT_EQ(t.ErrInfo.IsError, 1) << c.name;
            EXPECT_EQ(t.ErrInfo.Code, "100") << c.name;
            EXPECT_EQ(t.ErrInfo.Message, "データベースの保存に失敗しました。") << c.name;
            EXPECT_EQ(t.ErrInfo.Detail, "データベースの保存処理を中止しました。") << c.name;
        }
        ASSERT_GE(ui->boxes().size(), 1u);
        EXPECT_EQ(ui->boxes()[0].kind, BoxKind::MessageBox2);
        EXPECT_EQ(ui->boxes()[0].text, "保存データにマイナンバー情報を含めますか？");
        EXPECT_EQ(ui->boxes()[0].message2.DlgType, MsgDlgType::Confirmation);
        EXPECT_EQ(t.ClearMyNumber, 1);
        EXPECT_EQ(t.USEMYNUMBER, 1) << c.name;   // the data set's own flag again
        EXPECT_EQ(setting(db, "＃USE"), "1") << c.name;
        EXPECT_EQ(setting(db, "＃KEY"), "abc123") << c.name;
        EXPECT_EQ(setting(db, "＃VALUE"), "v1") << c.name;
        EXPECT_EQ(logKinds(db), "") << c.name;   // the reset row went with the reset
    }
    const std::string fbk = folder + "/vqacc.fbk";
    EXPECT_NE(fileBytes(fbk).find(cp932::fromUtf8("USEMYNUMBER=0\r\n")), std::string::npos);

    // What the backup holds: no settings, and the row that says they were removed.
    TBackupRestoreThread r(true);
    ASSERT_TRUE(r.ReadBackupInfo(fbk, true));
    EXPECT_EQ(r.USEMYNUMBER, 0);
    const std::string target = sysDir + "/00009";
    std::filesystem::create_directories(target);
    ASSERT_TRUE(dm->RestoreFDB(ProtocolLocal, "", target + "/rarev.uvu", fbk, true));
    EXPECT_EQ(setting(target + "/rarev.uvu", "＃USE"), "0");
    EXPECT_EQ(setting(target + "/rarev.uvu", "＃KEY"), "");
    EXPECT_EQ(logKinds(target + "/rarev.uvu"), "3");

    // Such a backup is refused over a data set that manages personal numbers.
    ASSERT_TRUE(r.ReadBackupInfo(fbk, false) || r.SHOUGOU.empty());
    TBackupRestoreThread refuse(true);
    refuse.Mode = 1;
    refuse.DatabaseFile = db;
    refuse.BackupFile = fbk;
    refuse.ReplaceMode = 1;
    refuse.USEMYNUMBER = 0;
    ui->clear();
    run(refuse);
    EXPECT_FALSE(refuse.ResultOK);
    EXPECT_EQ(refuse.ErrInfo.ProcName, "RestoreDatabase");
    EXPECT_EQ(refuse.ErrInfo.Code, "200");
    EXPECT_EQ(refuse.ErrInfo.Message, "マイナンバー情報を管理しているデータへの復元はおこなえません。");
    EXPECT_EQ(refuse.ErrInfo.Detail, "データベースの復元処理を中止しました。");
    EXPECT_EQ(setting(db, "＃KEY"), "abc123");
    EXPECT_TRUE(ui->boxes().empty());
}

// The operator asked for a backup without personal numbers, but the settings could not be cleared: no
// backup is made that would carry them while its information says it does not.
TEST_F(MyNumberTest, BackupWithoutPersonalNumbersIsNotMadeWhenTheSettingsStay) {
    const std::string folder = dataSet("00001");
    const std::string db = folder + "/rarev.uvu";
    const std::string fbk = folder + "/vqacc.fbk";
    execSql(db, "CREATE EXCEPTION E_SETTING_KEPT 'setting kept'");
    execSql(db, "CREATE TRIGGER ACCREG_KEEP FOR ACCREG BEFORE DELETE AS BEGIN EXCEPTION E_SETTING_KEPT; END");
    ui->answer(mrNo).answer(mrOk);
    TBackupRestoreThread t(true);
    askingBackup(t, db, fbk, 1);
    run(t);
    EXPECT_FALSE(t.ResultOK);
    EXPECT_EQ(t.ErrInfo.Code, "100");
    EXPECT_EQ(t.ErrInfo.Message, "データベースの保存に失敗しました。");
    EXPECT_EQ(t.ErrInfo.Detail, "データベースの保存処理を中止しました。");
    ASSERT_EQ(ui->boxes().size(), 2u);
    EXPECT_NE(ui->boxes()[1].text.find("マイナンバー情報の取得に失敗しました。"), std::string::npos) << ui->boxes()[1].text;
    EXPECT_FALSE(std::filesystem::exists(fbk));
    EXPECT_EQ(setting(db, "＃USE"), "1");
    EXPECT_EQ(setting(db, "＃KEY"), "abc123");
    EXPECT_EQ(t.USEMYNUMBER, 1);
    EXPECT_EQ(logKinds(db), "");
}

TEST_F(MyNumberTest, BackupWithPersonalNumbersIsLoggedAndCarriedIntoTheRestore) {
    const std::string folder = dataSet("00001");
    const std::string db = folder + "/rarev.uvu";
    const std::string fbk = folder + "/vqacc.fbk";

    // A wrong password three times stops the backup.
    ui->answer(mrYes).answerInput("x").answerInput("y").answerInput("z");
    TBackupRestoreThread refused(true);
    refused.Mode = 0;
    refused.DatabaseFile = db;
    refused.BackupFile = fbk;
    refused.AskInclude = 1;
    refused.USEMYNUMBER = 1;
    run(refused);
    EXPECT_FALSE(refused.ResultOK);
    EXPECT_EQ(refused.ErrInfo.ProcName, "BackupDatabase");
    EXPECT_EQ(refused.ErrInfo.Code, "100");
    EXPECT_EQ(refused.ErrInfo.Message, "データベースの保存処理を中止しました。");
    EXPECT_EQ(refused.ErrInfo.Detail, "");
    EXPECT_FALSE(std::filesystem::exists(fbk));

    ui->clear();
    ui->answer(mrYes).answerInput("abc123");
    TBackupRestoreThread t(true);
    askingBackup(t, db, fbk, 1);
    run(t);
    ASSERT_TRUE(t.ResultOK) << t.ErrInfo.Message;
    EXPECT_EQ(t.Answer, 6);
    EXPECT_EQ(logKinds(db), "6");
    EXPECT_EQ(setting(db, "＃KEY"), "abc123");

    // Restored over a copy of the same company: the restore is logged and the copy's log merged in.
    const std::string target = dataSet("00002");
    const std::string targetDb = target + "/rarev.uvu";
    TMyNumberIO io;
    TMyNumberLogRec before;
    io.MakeLogRec(before, 4, "参照");
    io.AddLogByPath(before, "", targetDb);
    TBackupRestoreThread r(true);
    ASSERT_TRUE(r.ReadBackupInfo(fbk, true));
    EXPECT_EQ(r.USEMYNUMBER, 1);
    r.Mode = 1;
    r.DatabaseFile = targetDb;
    r.BackupFile = fbk;
    r.ReplaceMode = 1;
    r.WithMyNumber = 1;
    r.ProcName = "データ受信";
    run(r);
    ASSERT_TRUE(r.ResultOK) << r.ErrInfo.Message;
    EXPECT_EQ(r.Answer, 7);
    const std::string kinds = logKinds(targetDb);
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), ','), 2) << kinds;   // 6 from the backup, 4 and 7
    EXPECT_NE(kinds.find('4'), std::string::npos) << kinds;
    EXPECT_NE(kinds.find('6'), std::string::npos) << kinds;
    EXPECT_NE(kinds.find('7'), std::string::npos) << kinds;
    EXPECT_EQ(querySql(targetDb, "SELECT FCOMMENT FROM MYNUMBER_LOG WHERE FSTATE=7"),
              "マイナンバー情報を含むデータが受信されました。");
    EXPECT_EQ(setting(targetDb, "＃KEY"), "abc123");
}

TEST_F(MyNumberTest, OperatorWithoutTheRightIsToldAndTheBackupLeavesThemOut) {
    SysDef.MyNumberAdmin = 0;
    const std::string folder = dataSet("00001");
    const std::string db = folder + "/rarev.uvu";
    ui->answer(mrOk);
    TBackupRestoreThread t(true);
    t.Mode = 0;
    t.DatabaseFile = db;
    t.BackupFile = folder + "/vqacc.fbk";
    t.AskInclude = 1;
    t.AddBackupInfo = 1;
    t.SHOUGOU = "株式会社テスト";
    t.USEMYNUMBER = 1;
    run(t);
    ASSERT_TRUE(t.ResultOK);
    ASSERT_TRUE(IsOneBox(*ui, {.text = "保存データにマイナンバー情報は含まれません。"}));
    EXPECT_EQ(ui->boxes()[0].message2.DlgType, MsgDlgType::Information);
    EXPECT_EQ(setting(db, "＃KEY"), "abc123");
    EXPECT_NE(fileBytes(folder + "/vqacc.fbk").find(cp932::fromUtf8("USEMYNUMBER=0\r\n")), std::string::npos);

    // The system database: no question, no log.
    ui->clear();
    TBackupRestoreThread sys(true);
    sys.Mode = 0;
    sys.DatabaseFile = sysDbPath();
    sys.BackupFile = root + "/vqaccdef.fbk";
    sys.USEMYNUMBER = 0;
    run(sys);
    EXPECT_TRUE(sys.ResultOK);
    EXPECT_TRUE(ui->boxes().empty());
    EXPECT_TRUE(std::filesystem::exists(root + "/vqaccdef.fbk"));
}

} // namespace
} // namespace zr::testdm
