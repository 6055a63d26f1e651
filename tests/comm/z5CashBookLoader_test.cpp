// Taking a received database into the open data set (stand-alone, the embedded engine, copies of the
// builder's cash-book sets): the log's result and export, the refusals that leave both databases as they
// were, the replacement of the data file with what it carries over from the replaced set, a replacement
// whose copy fails, the start-up settling of a replacement cut off, and the dialog around the run.
#include "comm/z5CashBookLoader.h"

#include "comm/demo_root.h"
#include "common/race_child.h"
#include "common/kill_runs.h"
#include "platform/fb/services.h"
#include "platform/fb/statement.h"
#include "common/test_database.h"
#include "common/data/ending_double.h"
#include "common/data/saved_globals.h"
#include "data/uAccDM.h"
#include "data/uAccDataInfomation.h"
#include "data/uAccIBError.h"
#include "data/uAccLimbo.h"
#include "data/uDataInfomationIntf.h"
#include "platform/atomic_file.h"
#include "platform/cp932.h"
#include "platform/paths.h"
#include "platform/service.h"
#include "common/udr_test_env.h"
#include "platform/uiservice_double.h"
#include "platform/worker.h"
#include "common/forms_test_support.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <fstream>
#include <sstream>

namespace zr {
namespace {

namespace fs = std::filesystem;

TTorveliSyoriInfo entry(byte kind, std::int32_t code, const std::string& message = "m")
{
    return TTorveliSyoriInfo{{}, kind, code, message};
}

TEST(CashBookLogResult, FirstErrorOrSuccessEntryDecides) {
    struct Case {
        const char* name;
        TTorveliSyoriLog log;
        std::int32_t result;
    };
    const Case cases[] = {
        {"empty log", {}, 0},
        {"warnings and success", {entry(2, 11), entry(2, 12), entry(2, 101), entry(2, 201), entry(1, 1)}, 1},
        {"error before success", {entry(2, 11), entry(3, -105), entry(1, 1)}, -105},
        {"error after warnings", {entry(2, 12), entry(3, -111), entry(3, -100)}, -111},
        {"success stops the scan", {entry(1, 1), entry(3, -100)}, 1},
        {"warnings only", {entry(2, 11), entry(2, 201)}, 201},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cashbook::LogResult(c.log), c.result);
    }
}

TEST(CashBookLogFile, CsvAndTextLinesWithAnEmptyLineAfterEach) {
    const TTorveliSyoriLog log{entry(3, -100, "会計データの接続に失敗しました。"), entry(1, 1, "取り込み処理が成功しました。"),
                               entry(0, 0, "x")};
    EXPECT_EQ(cashbook::LogFileText(log, true),
              "'エラー','-100','会計データの接続に失敗しました。',\r\n\r\n"
              "'情報','1','取り込み処理が成功しました。',\r\n\r\n"
              "'','0','x',\r\n\r\n");
    EXPECT_EQ(cashbook::LogFileText(log, false),
              "エラー\t-100\t会計データの接続に失敗しました。\t\r\n\r\n"
              "情報\t1\t取り込み処理が成功しました。\t\r\n\r\n"
              "\t0\tx\t\r\n\r\n");
}

// The cash-book company open ("cashbook", folder 0001) and its sender's database ("cashpeer", 0002)
// received into the data root's "temp".
class CashBookImportTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        if (givenRoot.empty()) {
            ASSERT_NO_THROW(root = test::UseDemoRoot("cashbook,cashpeer", serverArea.empty() ? tmp.path().toStdString()
                                                                                             : serverArea));
        } else {
            root = givenRoot;
            test::AdoptDemoRoot(root);
        }
        dm = std::make_unique<TDM>();
        DM = dm.get();
        if (!serverArea.empty()) {
            ConnectMode = cmClientServer;
            SysDef.HostName = serverHost;
            SysDef.BackupWorkFolder = serverWork;
        }
        ASSERT_TRUE(dm->fnAccDefConnected("", 1));
        if (inMember && givenRoot.empty())
            makeMember();
        SysDef.DataDir = dataFolder();
        received = root + "/temp/rarev.uvu";
        if (givenRoot.empty()) {
            fs::create_directories(root + "/temp");
            fs::copy_file(database(2), received);
        }
        open();
    }
    void TearDown() override {
        DM = nullptr;
        dm.reset();
    }

    void open() {
        ASSERT_TRUE(dm->fnAccDatConnected(SysDef.HostName, dataFolder(), 0));
        ASSERT_TRUE(dm->fnGetAccInfo());
    }
    std::string folder(int rec) const { return SysDef.SysDir + "/000" + std::to_string(rec); }
    std::string database(int rec) const { return folder(rec) + "/rarev.uvu"; }
    // The open data set's folder: company 1's, or its distributed member's, which only the member row of
    // the catalogue names.
    std::string member() const { return folder(1) + "/001"; }
    std::string dataFolder() const { return inMember ? member() : folder(1); }
    std::string target() const { return dataFolder() + "/rarev.uvu"; }
    // Company 1 becomes a combined data set whose member holds a copy of its books.
    void makeMember() {
        fs::create_directories(member());
        fs::copy_file(database(1), target());
        const std::string catalogue = reach(SysDef.SysDir + "/vqaccdef.fdb");
        test::ExecOnDatabase(catalogue, "UPDATE DATALIST SET GASSAN=1 WHERE REC=1");
        test::ExecOnDatabase(catalogue, "INSERT INTO CHILD_DATALIST (REC, ROWNO, GROUPID, PASNAME, GASSAN) "
                                        "SELECT REC, 1, GROUPID, '" + member() + "', 10 FROM DATALIST WHERE REC=1");
    }
    // A database as this test reaches it: through the server when the data root lies on it.
    std::string reach(const std::string& db) const { return serverHost.empty() ? db : serverHost + ":" + db; }
    std::string rows(const std::string& db, const std::string& column, const std::string& from) const {
        return test::QueryOnDatabase(reach(db), "SELECT LIST(V, '/') FROM (SELECT " + column + " AS V FROM " + from + ")");
    }
    std::string journals(const std::string& db) const {
        return rows(db, "TEKTEXT", "SIWAKE WHERE TAISHAKU=1 ORDER BY SWKREC");
    }
    std::string dictionaries(const std::string& db) const {
        return rows(db, "TEXT", "TEKDICTI ORDER BY CREC") + "|" +
               rows(db, "TEXT || '@' || COALESCE(KAS_KCODE, '-') || COALESCE(KAS_HCODE, '-')", "TEKDIC ORDER BY TEXT") +
               "|" + rows(db, "TEXT", "TORDICTI ORDER BY CREC") + "|" + rows(db, "TEXT || TEKTEXT", "TORDIC ORDER BY TEXT");
    }
    std::vector<std::string> messages(const TCashBookImport& run) const {
        std::vector<std::string> out;
        for (const TTorveliSyoriInfo& e : run.Log())
            out.push_back(std::to_string(e.Kind) + " " + std::to_string(e.Code) + " " + e.Message);
        return out;
    }
    // Every row of every table of a database, hashed: what the data holds, whatever the engine's own
    // bookkeeping (transaction inventory, header counters) wrote into the file meanwhile.
    std::string contents(const std::string& db) const { return test::DatabaseContents(reach(db)); }
    // A run of the accounting data's replacement of the received database at `path`.
    static void asReplacement(TCashBookImport& run, const std::string& path) {
        run.FDataKind = 1;
        run.FLoadKind = 0;
        run.SetReceivePath(path);
    }
    // What a replacement cut off at each of its points leaves, and what the next start-up makes of it.
    void settleCutOffReplacements() {
        dm->IBDatabaseDAT.disconnect();
        const std::string backup = DataFileReplaceBackupName(target()), work = DataFileReplaceWorkName(target());
        struct Case {
            const char* name;
            std::function<void()> cut;
            const char* journals;
        };
        const auto copyAs = [](const std::string& from, const std::string& to) { fs::copy_file(from, to); };
        const Case cases[] = {
            {"half a work copy", [&] { std::ofstream(work) << "torn"; }, "会議費/取消した支払/振替の現金"},
            {"whole work copy", [&] { copyAs(received, work); }, "会議費/取消した支払/振替の現金"},
            {"old file renamed, copy not yet",
             [&] {
                 copyAs(received, work);
                 fs::rename(target(), backup);
             },
             "会議費/取消した支払/振替の現金"},
            {"new file in place, old one not yet removed",
             [&] {
                 fs::rename(target(), backup);
                 copyAs(received, target());
             },
             "切手代/事務用品/交通費"},
        };
        const std::string original = tmp.path().toStdString() + "/original.uvu";
        fs::copy_file(target(), original);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            fs::remove(target());
            fs::copy_file(original, target());
            c.cut();
            dm->RecoverRestores();
            EXPECT_FALSE(fs::exists(backup));
            EXPECT_FALSE(fs::exists(work));
            EXPECT_EQ(journals(target()), c.journals);
        }
    }
    bool leftovers() const {
        return fs::exists(DataFileReplaceBackupName(target())) || fs::exists(DataFileReplaceWorkName(target()));
    }

    test::SavedGlobals globals;
    QTemporaryDir tmp;
    std::string givenRoot;   // a root made by the parent of a child run, used as it is
    bool inMember = false;   // set before SetUp: the open data set is company 1's distributed member
    // Set before SetUp: the data root lies in the test server's data area, reached through the server
    // ("host/port"), the work folder in its work area.
    std::string serverArea, serverHost, serverWork;
    std::string root, received;
    ScopedScriptedUi ui;
    ScopedService<uAccFunction::IIBErrorEnding> ending{std::make_unique<test::RecordingEnding>()};
    ScopedService<Maker<IDataInfomation>> dataInfo{makerOf<IDataInfomation, TDataInfomation>()};
    std::unique_ptr<TDM> dm;
};

constexpr const char* kStopped = "3 -100 取り込み処理を中止しました。";

TEST_F(CashBookImportTest, RefusalsLeaveBothDatabasesAsTheyWere) {
    struct Case {
        const char* name;
        byte dataKind, loadKind;
        std::function<void(const std::string& received)> arrange;
        std::vector<std::string> log;
        std::int32_t result;
    };
    const std::string inUse = "3 -100 現在、他のユーザーがデータを使用中です。他のユーザーがデータを使用している間は現金出納帳の"
                              "取り込みは行えません。";
    const Case cases[] = {
        {"cash-book data by replacement", 0, 0, {}, {}, 0},
        {"received file missing", 1, 0, [](const std::string& r) { fs::remove(r); },
         {"3 -100 会計データの接続に失敗しました。"}, -100},
        {"received 11.0.0 merged", 1, 1,
         [](const std::string& r) {
             test::ExecOnDatabase(r, "UPDATE ACCVERSION SET MAJOR=11, MINOR1=0, MINOR2=0");
         },
         {"3 -100 受信したデータバージョンがVer12.0.0に達していません。送信元へ「コルベル財務」のプログラム更新を行うように"
          "連絡して下さい。",
          kStopped},
         -100},
        {"received cash book 11.9.9 merged", 0, 1,
         [](const std::string& r) {
             test::ExecOnDatabase(r, "UPDATE ACCVERSION SET MAJOR=11, MINOR1=9, MINOR2=9");
         },
         {"3 -100 受信したデータバージョンがVer12.0.0に達していません。顧問先へ「コルベル現金出納帳」のプログラム更新を行う"
          "ように連絡して下さい。",
          kStopped},
         -100},
        {"merge whose received branch setting differs", 0, 1,
         [](const std::string& r) { test::ExecOnDatabase(r, "UPDATE ACCDEF1 SET SITEN=1"); },
         {"3 -106 (使用データ:本・支店管理を行わない ≠ 受信データ:本・支店管理を行う) 受信データの本・支店管理区分の設定内容に"
          "違いがありました。",
          "3 -103 データの設定変更により科目体系に差異が発生しています。マスター送信を行って下さい。"},
         -106},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::copy_file(database(2), received, fs::copy_options::overwrite_existing);
        if (c.arrange)
            c.arrange(received);
        dm->IBDatabaseDAT.disconnect();
        const std::string ownBefore = contents(target());
        const std::string receivedBefore = fs::exists(received) ? contents(received) : "";
        open();
        TCashBookImport run;
        run.FDataKind = c.dataKind;
        run.FLoadKind = c.loadKind;
        run.SetReceivePath(received);
        EXPECT_EQ(run.Run(), c.result);
        EXPECT_EQ(messages(run), c.log);
        dm->IBDatabaseDAT.disconnect();
        EXPECT_EQ(contents(target()), ownBefore);
        EXPECT_EQ(fs::exists(received) ? contents(received) : "", receivedBefore);
        EXPECT_FALSE(leftovers());
        open();
    }
}

TEST_F(CashBookImportTest, TheSendersSetMergesIntoTheReceivingSet) {
    // The two sets as the builder makes them: nothing of the sender's journal is refused.
    TCashBookImport run;
    run.FDataKind = cashbook::dkCashBook;
    run.FLoadKind = cashbook::lkMerge;
    run.SetReceivePath(received);
    EXPECT_EQ(run.Run(), cashbook::rcSuccess);
    const std::vector<std::string> log = messages(run);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), "1 1 取り込み処理が成功しました。");
    for (const std::string& line : log)
        EXPECT_NE(line.substr(0, 2), "3 ") << line;
    dm->IBDatabaseDAT.disconnect();
    EXPECT_FALSE(leftovers());
    EXPECT_EQ(rows(target(), "TEKTEXT || ':' || DELFLG || ':' || COALESCE(LOCALFLG, 0)",
                   "SIWAKE WHERE TAISHAKU=1 ORDER BY HIZUKE, SWKREC"),
              "会議費:0:0/切手代:0:10/取消した支払:1:0/事務用品:0:10/振替の現金:0:0/交通費:0:10");
}

TEST_F(CashBookImportTest, AnotherAttachmentRefusesTheRun) {
    fb::Database other;
    test::SetTestDatabase(other, target());
    other.connect();
    dm->IBDatabaseDAT.disconnect();
    const std::string before = contents(received);
    open();
    TCashBookImport run;
    asReplacement(run, received);
    EXPECT_LT(run.Run(), 0);
    EXPECT_EQ(messages(run), std::vector<std::string>{"3 -100 現在、他のユーザーがデータを使用中です。他のユーザーがデータを使用"
                                                      "している間は現金出納帳の取り込みは行えません。"});
    EXPECT_EQ(contents(received), before);
    EXPECT_EQ(journals(target()), "会議費/取消した支払/振替の現金");
}

TEST_F(CashBookImportTest, ReplacementCarriesTheSetsOwnValuesOver) {
    // What the sender's database holds of its own installation.
    for (const char* sql : {"INSERT INTO OPINF (OPCODE, JOBNAME) VALUES (7, '仕訳入力')", "UPDATE ACCDEF1 SET READ_ONLY=1",
                            "INSERT INTO ACCREG (AGROUP, ACODE, ATYPE, ATEXT) VALUES ('基本設定', '合算データ区分', '整数', '1')",
                            "INSERT INTO ACCREG (AGROUP, ACODE, ATYPE, ATEXT) VALUES ('基本設定', '合算データ数', '整数', '2')",
                            "INSERT INTO ACCREG (AGROUP, ACODE, ATYPE, ATEXT) VALUES ('基本設定', '残る設定', '整数', '3')"})
        test::ExecOnDatabase(received, sql);
    const std::string ownDictionaries = dictionaries(target());
    ASSERT_NE(ownDictionaries, dictionaries(received));
    dm->IBDatabaseDAT.disconnect();
    test::ExecOnDatabase(target(), "UPDATE ACCDEF1 SET DATALOCK=7 WHERE REC=1");
    open();
    TCashBookImport run;
    asReplacement(run, received);
    EXPECT_EQ(run.Run(), 1);
    EXPECT_EQ(messages(run), std::vector<std::string>{"1 1 取り込み処理が成功しました。"});
    dm->IBDatabaseDAT.disconnect();
    EXPECT_FALSE(leftovers());
    EXPECT_FALSE(fs::exists(paths::privateWorkDir() + "/vqzjisyo.txt"));
    const std::string db = target();
    EXPECT_EQ(journals(db), "切手代/事務用品/交通費");
    EXPECT_EQ(test::QueryOnDatabase(db, "SELECT ENTTEXT || '|' || DATALOCK || '|' || COALESCE(PASWORD, '<null>') || '|' || "
                                        "COALESCE(WEB_HOLDER, '<null>') || '|' || READ_ONLY FROM ACCDEF1 WHERE REC=1"),
              "現金商事|7|||0");
    for (const char* table : {"OPINF", "OPHIST", "OPLICENSE", "OPDEFSISETU"}) {
        SCOPED_TRACE(table);
        EXPECT_EQ(test::QueryOnDatabase(db, std::string("SELECT COUNT(*) FROM ") + table), "0");
    }
    // The combined-data settings of the sender are gone (opening the set writes them back at their
    // defaults); the sender's other settings stay.
    EXPECT_EQ(test::QueryOnDatabase(db, "SELECT COUNT(*) FROM ACCREG WHERE AGROUP='基本設定' AND "
                                        "ACODE IN ('合算データ区分', '合算データ数') AND ATEXT <> '0'"),
              "0");
    EXPECT_EQ(test::QueryOnDatabase(db, "SELECT ATEXT FROM ACCREG WHERE ACODE='残る設定'"), "3");
    EXPECT_EQ(dictionaries(db), ownDictionaries);
}

TEST_F(CashBookImportTest, DictionaryFileOnlyWhenTheSetHasDescriptions) {
    // A folder where the dictionary file would go: writing the file fails, not writing it passes.
    const std::string file = paths::privateWorkDir() + "/vqzjisyo.txt";
    fs::create_directories(file);
    {
        TCashBookImport run;
        asReplacement(run, received);
        EXPECT_EQ(run.Run(), -100);
        ASSERT_EQ(run.Log().size(), 1u);
        EXPECT_EQ(run.Log()[0].Message.rfind("「摘要・取引先辞書の移行(エクスポート)」に失敗しました。 原因: ", 0), 0u)
            << run.Log()[0].Message;
        EXPECT_EQ(journals(target()), "会議費/取消した支払/振替の現金");
        EXPECT_EQ(test::QueryOnDatabase(received, "SELECT ENTTEXT FROM ACCDEF1"), "現金商事株式会社");
    }
    fs::create_directories(file);
    dm->IBDatabaseDAT.disconnect();
    test::ExecOnDatabase(target(), "DELETE FROM TEKDIC");
    open();
    TCashBookImport run;
    asReplacement(run, received);
    EXPECT_EQ(run.Run(), 1);
    EXPECT_TRUE(fs::is_directory(file));
    fs::remove(file);
    dm->IBDatabaseDAT.disconnect();
    EXPECT_EQ(journals(target()), "切手代/事務用品/交通費");
}

TEST_F(CashBookImportTest, FailedCopyKeepsTheDataFileAndReportsFailure) {
    std::string atCopy;
    const auto inode = [](const std::string& path) {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
    };
    const ino_t before = inode(target());
    TCashBookImport run;
    asReplacement(run, received);
    run.CopyFile = [&](const std::string&, const std::string&) {
        atCopy = contents(target());   // both connections are closed by now
        return false;
    };
    EXPECT_EQ(run.Run(), -100);
    EXPECT_EQ(messages(run), (std::vector<std::string>{"3 -100 受信データの移行処理後のコピーに失敗しました。", kStopped}));
    dm->IBDatabaseDAT.disconnect();
    ASSERT_FALSE(atCopy.empty());
    EXPECT_EQ(contents(target()), atCopy);
    EXPECT_EQ(inode(target()), before);   // the same file, never moved aside
    EXPECT_FALSE(leftovers());
    EXPECT_EQ(journals(target()), "会議費/取消した支払/振替の現金");
}

TEST_F(CashBookImportTest, CopyThatDoesNotOpenIsNeverPutInPlace) {
    TCashBookImport run;
    asReplacement(run, received);
    run.CopyFile = [](const std::string&, const std::string& to) {
        std::ofstream(to) << "torn";
        return true;
    };
    EXPECT_EQ(run.Run(), -100);
    dm->IBDatabaseDAT.disconnect();
    EXPECT_FALSE(leftovers());
    EXPECT_EQ(journals(target()), "会議費/取消した支払/振替の現金");
}

TEST_F(CashBookImportTest, StartUpSettlesACutOffReplacement) { settleCutOffReplacements(); }

// The open data set a distributed member: what a replacement cut off leaves in the member's folder, which
// no main catalogue row names, is settled at the next start all the same.
class CashBookMemberImportTest : public CashBookImportTest {
protected:
    void SetUp() override {
        inMember = true;
        CashBookImportTest::SetUp();
    }
};

TEST_F(CashBookMemberImportTest, StartUpSettlesACutOffReplacement) { settleCutOffReplacements(); }

// The dialog: shown modally it starts by itself, keeps its buttons off while running and closes with 1.
TEST_F(CashBookImportTest, DialogRunsWhenShownAndClosesWithOne) {
    TCashBookLoaderBox box;
    asReplacement(box.Import(), received);
    auto* ok = box.findChild<QPushButton*>("btnOk");
    auto* cancel = box.findChild<QPushButton*>("btnCancel");
    auto* output = box.findChild<QPushButton*>("btnOutput");
    ASSERT_TRUE(ok && cancel && output);
    EXPECT_EQ(box.windowTitle(), QStringLiteral("現金出納帳の取り込み"));
    bool buttonsOffDuringRun = true;
    bool offWindowThread = true;
    int steps = 0;
    auto announce = box.Import().OnStep;
    box.Import().OnStep = [&](const std::string& text) {
        offWindowThread = offWindowThread && !OnWindowThread();
        RunOnWindowThread([&] {
            ++steps;
            buttonsOffDuringRun = buttonsOffDuringRun && !ok->isEnabled() && !cancel->isEnabled();
        });
        announce(text);
    };
    std::function<void()> whenDone;
    whenDone = [&] {
        if (!cancel->isEnabled()) {
            QTimer::singleShot(10, &box, whenDone);
            return;
        }
        EXPECT_GT(steps, 0);
        EXPECT_EQ(cancel->text(), QStringLiteral("閉じる"));
        EXPECT_EQ(box.findChild<QLabel*>("lblTitle1")->text(), QStringLiteral("データの取り込みを行いました。"));
        EXPECT_EQ(box.findChild<QLabel*>("lblTitle2")->text(), QStringLiteral("下記の情報を確認して下さい。"));
        EXPECT_TRUE(output->isEnabled());
        cancel->click();
    };
    const int result = test::execWith<TCashBookLoaderBox>(box, [&](TCashBookLoaderBox& b) {
        // The run waits for its timer; the test does not wait the timer's time.
        auto* timer = b.findChild<QTimer*>("Timer1");
        ASSERT_TRUE(timer);
        EXPECT_TRUE(timer->isActive());
        EXPECT_EQ(timer->interval(), 1500);
        EXPECT_EQ(steps, 0);
        EXPECT_FALSE(cancel->isEnabled());
        timer->start(0);
        QTimer::singleShot(10, &b, whenDone);
    });
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(buttonsOffDuringRun);
    EXPECT_TRUE(offWindowThread) << "the run worked on the window thread";
    EXPECT_EQ(box.GetResult(), 1);
}

// Acts on the form once it is the modal one: the run before it works on a worker while the window
// thread's timers go on, so a single timer could fire before the form is shown. A form that never
// comes fails the test after half a minute.
void whenShownModally(QWidget& form, const std::function<void()>& act, int tries = 3000) {
    QTimer::singleShot(10, &form, [&form, act, tries] {
        if (QApplication::activeModalWidget() == &form) {
            act();
            if (form.isVisible())
                test::guardAgainstHanging(&form);
            return;
        }
        if (tries == 0) {
            ADD_FAILURE() << "the form was never shown modally";
            return;
        }
        whenShownModally(form, act, tries - 1);
    });
}

TEST_F(CashBookImportTest, HiddenRunThatFailsShowsItselfAndExportsItsLog) {
    fs::remove(received);
    TCashBookLoaderBox box;
    asReplacement(box.Import(), received);
    const std::string csv = tmp.path().toStdString() + "/log.csv", txt = tmp.path().toStdString() + "/log.txt";
    ui->answerFile(csv, 1).answerFile(txt, 2);
    bool shown = false;
    whenShownModally(box, [&] {
        shown = true;
        EXPECT_EQ(box.findChild<QLabel*>("lblTitle1")->text(), QStringLiteral("データの取り込みが中止されました。"));
        EXPECT_EQ(box.findChild<QLabel*>("lblTitle2")->text(),
                  QStringLiteral("下記の情報より、中止された理由を確認して下さい。"));
        auto* list = box.findChild<QTreeWidget*>("ListView1");
        EXPECT_EQ(list->topLevelItemCount(), 1);
        box.findChild<QPushButton*>("btnOutput")->click();
        box.findChild<QPushButton*>("btnOutput")->click();
        box.findChild<QPushButton*>("btnCancel")->click();
    });
    box.AutoRun();
    EXPECT_TRUE(shown);
    EXPECT_EQ(box.GetResult(), -100);
    ASSERT_EQ(ui->boxes().size(), 2u);
    EXPECT_EQ(ui->boxes()[0].fileDialog.title, "ファイル出力");
    EXPECT_EQ(ui->boxes()[0].fileDialog.fileName, "現金出納帳の受信ログ");
    EXPECT_EQ(ui->boxes()[0].fileDialog.filter, "ＣＳＶシート(*.csv)|*.CSV|テキストファイル(*.txt)|*.TXT");
    EXPECT_EQ(ui->boxes()[0].fileDialog.defaultExt, "csv");
    std::string bytes;
    ASSERT_TRUE(readWholeFile(csv, bytes));
    EXPECT_EQ(bytes, cp932::fromUtf8("'エラー','-100','会計データの接続に失敗しました。',\r\n\r\n"));
    ASSERT_TRUE(readWholeFile(txt, bytes));
    EXPECT_EQ(bytes, cp932::fromUtf8("エラー\t-100\t会計データの接続に失敗しました。\t\r\n\r\n"));
}

// ---- client/server ----------------------------------------------------------------------------------

// The data root in the test server's data area and the data set reached through the server: the
// replacement's file work runs through the server's file operations.
class CashBookImportServerTest : public CashBookImportTest {
protected:
    void SetUp() override {
        serverHost = udrtest::serverEnv("ZR_FB_SERVER");
        const std::string data = udrtest::serverEnv("ZR_FB_SERVER_DATA");
        const std::string work = udrtest::serverEnv("ZR_FB_SERVER_WORK");
        ASSERT_FALSE(serverHost.empty() || data.empty() || work.empty())
            << "no Firebird test server: run the tests through tools/test.sh";
        const std::string name = "/cash" + std::to_string(::getpid()) + "_" + std::to_string(++counter);
        serverArea = data + name;
        serverWork = work + name;
        fs::create_directories(serverArea);
        CashBookImportTest::SetUp();
        // The catalogue names the copied folders, as the start-up's settling reads them from it.
        const std::string catalogue = reach(SysDef.SysDir + "/vqaccdef.fdb");
        const std::string built = test::QueryOnDatabase(catalogue, "SELECT PASNAME FROM DATALIST WHERE REC=1");
        ASSERT_GT(built.size(), std::string("/data/0001").size());
        test::ExecOnDatabase(catalogue, "UPDATE DATALIST SET PASNAME=REPLACE(PASNAME, '" +
                                            built.substr(0, built.size() - std::string("/data/0001").size()) + "', '" +
                                            root + "')");
    }
    void TearDown() override {
        CashBookImportTest::TearDown();
        std::error_code ec;
        for (const std::string& made : {serverArea, serverWork})
            if (!made.empty())
                fs::remove_all(made, ec);
    }
    static inline int counter = 0;
};

TEST_F(CashBookImportServerTest, ReplacementPutsTheReceivedDatabaseInPlaceOnTheServer) {
    TCashBookImport run;
    asReplacement(run, received);
    EXPECT_EQ(run.Run(), 1);
    EXPECT_EQ(messages(run), std::vector<std::string>{"1 1 取り込み処理が成功しました。"});
    EXPECT_TRUE(dm->IBDatabaseDAT.connected()) << "the data set is open again";
    dm->IBDatabaseDAT.disconnect();
    EXPECT_FALSE(leftovers());
    EXPECT_EQ(journals(target()), "切手代/事務用品/交通費");
    EXPECT_EQ(rows(target(), "ENTTEXT", "ACCDEF1 WHERE REC=1"), "現金商事");
}

// A copy the server refuses (the received file outside its areas, or a failing copy): mend's two
// entries, the data file as it was, nothing beside it.
TEST_F(CashBookImportServerTest, RefusedCopyKeepsTheDataFile) {
    const std::string outside = tmp.path().toStdString() + "/received.uvu";
    fs::copy_file(received, outside);
    struct Case {
        const char* name;
        std::string path;
        bool seamFails;
    };
    for (const Case& c : {Case{"received file outside the server's areas", outside, false},
                          Case{"copy failing", received, true}}) {
        SCOPED_TRACE(c.name);
        const std::string before = contents(target());
        open();
        TCashBookImport run;
        asReplacement(run, c.path);
        if (c.seamFails)
            run.CopyFile = [](const std::string&, const std::string&) { return false; };
        else
            ui->answer(mrOk);   // the data module's box of the refused file operation
        EXPECT_EQ(run.Run(), -100);
        if (!c.seamFails) {
            ASSERT_EQ(ui->boxes().size(), 1u);
            EXPECT_EQ(ui->boxes()[0].text.rfind("サーバーへのファイル操作(FCOPY)に失敗しました。", 0), 0u) << ui->boxes()[0].text;
            ui->clear();
        }
        EXPECT_EQ(messages(run),
                  (std::vector<std::string>{"3 -100 受信データの移行処理後のコピーに失敗しました。", kStopped}));
        dm->IBDatabaseDAT.disconnect();
        EXPECT_EQ(contents(target()), before);
        EXPECT_FALSE(leftovers());
    }
}

TEST_F(CashBookImportServerTest, StartUpSettlesACutOffReplacement) { settleCutOffReplacements(); }

class CashBookMemberImportServerTest : public CashBookImportServerTest {
protected:
    void SetUp() override {
        inMember = true;
        CashBookImportServerTest::SetUp();
    }
};

TEST_F(CashBookMemberImportServerTest, StartUpSettlesACutOffReplacement) { settleCutOffReplacements(); }

// ---- killed at any moment ----------------------------------------------------------------------------

// A replacement run in a child process on a data root this test made, killed at points spread over the
// replacement of the data file and what follows it. After each kill and the next start-up the data set
// opens and holds its old database or the received one, whole, and neither the old file aside nor a
// work copy is left.
class CashBookReplaceKillTest : public CashBookImportTest {
protected:
    void SetUp() override {
        if (const char* given = std::getenv("ZR_REPLACE_CHILD_ROOT"))
            givenRoot = given;
        CashBookImportTest::SetUp();
    }
    // What a full validation finds wrong with the database. A page the engine had taken but not yet
    // linked when its process was killed is left an orphan: a warning of lost space, no damage.
    static std::vector<std::string> validationErrors(const std::string& db) {
        std::vector<std::string> found;
        const auto finding = [&](std::string line) {
            line.erase(0, line.find_first_not_of("- \t\r\n"));
            if (!line.empty() && line.find("Summary of validation errors") == std::string::npos &&
                line.find("warnings") == std::string::npos)
                found.push_back(line);
        };
        fb::Services svc("", SysDef.DbUser, SysDef.DbPassword);
        try {
            svc.validate(db, fb::ValidateOptions{}, finding);
        } catch (const std::exception& e) {
            // The engine reports its findings as the error of the request too.
            std::istringstream lines(e.what());
            for (std::string line; std::getline(lines, line);)
                finding(line);
        }
        return found;
    }
    // Lets go of every database this process holds: the child's engine keeps lock files of its own.
    void release() {
        dm->IBDatabaseDAT.disconnect();
        dm->IBDatabaseDEF.disconnect();
        dm->IBFileMan.disconnect();
    }
    // Run only as the child of killedAnywhere: the replacement, announced when its file work begins.
    void childReplace() {
        if (givenRoot.empty())
            GTEST_SKIP() << "runs only as the child of the replacement kill test";
        TCashBookImport run;
        asReplacement(run, received);
        run.CopyFile = [copy = run.CopyFile](const std::string& from, const std::string& to) {
            std::fputs("REPLACING\n", stdout);
            std::fflush(stdout);
            return copy(from, to);
        };
        const std::int32_t result = run.Run();
        std::printf("RESULT %d\n", result == cashbook::rcSuccess ? 1 : 0);
        std::fflush(stdout);
    }
    // Kills the replacement of the test ChildTest at points spread over its run, each followed by the next start.
    void killedAnywhere(const char* ChildTest) {
        const std::string oldJournals = journals(target());
        const std::string newJournals = journals(received);
        ASSERT_NE(oldJournals, newJournals);
        release();
        const std::string pristine = tmp.path().toStdString() + "/pristine";
        fs::copy(root, pristine, fs::copy_options::recursive);
        QTemporaryDir locks;
        int started = 0;
        int replaced = 0;
        testcat::KillRuns runs;
        runs.reset = [&] {
            fs::remove_all(root);
            fs::copy(pristine, root, fs::copy_options::recursive);
        };
        runs.start = [&](test::RaceChild& child) {
            auto env = test::killableChildEnvironment(locks.path().toStdString() + "/child-" + std::to_string(++started));
            env.insert("ZR_REPLACE_CHILD_ROOT", QString::fromStdString(root));
            return child.start(env, ChildTest, "REPLACING");
        };
        runs.afterKill = [&] {
            dm->RecoverRestores();   // as the next start of the program does
            std::string now;
            ASSERT_NO_THROW(now = journals(target())) << "the data set does not open";
            EXPECT_TRUE(now == oldJournals || now == newJournals) << now;
            replaced += now == newJournals ? 1 : 0;
            EXPECT_EQ(test::QueryOnDatabase(target(), "SELECT ENTTEXT FROM ACCDEF1 WHERE REC=1"), "現金商事");
            EXPECT_EQ(validationErrors(target()), std::vector<std::string>{});
            EXPECT_FALSE(leftovers());
            release();
        };
        testcat::RunKilledAnywhere(runs, 8);
        std::printf("runs that ended with the received database: %d\n", replaced);
    }
};

TEST_F(CashBookReplaceKillTest, ChildReplace) { childReplace(); }

TEST_F(CashBookReplaceKillTest, AReplacementKilledAnywhereLeavesTheOldOrTheReceivedDatabase) {
    killedAnywhere("CashBookReplaceKillTest.ChildReplace");
}

// The same replacement on a distributed member's data set, in a folder only the member row names.
class CashBookMemberReplaceKillTest : public CashBookReplaceKillTest {
protected:
    void SetUp() override {
        inMember = true;
        CashBookReplaceKillTest::SetUp();
    }
};

TEST_F(CashBookMemberReplaceKillTest, ChildReplace) { childReplace(); }

TEST_F(CashBookMemberReplaceKillTest, AReplacementKilledAnywhereLeavesTheOldOrTheReceivedDatabase) {
    killedAnywhere("CashBookMemberReplaceKillTest.ChildReplace");
}

} // namespace
} // namespace zr
