// The backup and restore thread on real data sets and real files: local backup with its trailer and
// the restore of it, replacement of an older backup (also when the move fails or the process dies),
// refusals with their codes and texts, the server's services, gbak, rebuild, and the caller's wait.
#include "uAccDM_fixture.h"

#include "common/backup_test_support.h"
#include "common/hang_guard.h"
#include "common/one_box.h"
#include "common/race_child.h"
#include "common/test_database.h"
#include "data/uAccBackup.h"
#include "common/data/rename_double.h"
#include "data/uBackupRestoreThread.h"
#include "data/uDataSetWrite.h"
#include "data/z5AppInfo.h"
#include "platform/cp932.h"
#include "platform/paths.h"
#include "common/udr_test_env.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QLineEdit>
#include <QSemaphore>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <cstdio>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace zr::testdm {
namespace {

void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// The caller's wait with a clock that moves by the pauses of the wait and stands still while the thread
// works, so that the thread's end falls at a known time: no wall-clock sleep. Optionally the thread
// begins only when the clock reaches startAt (through the gate of a GatedThread).
struct EndWatchingClock {
    explicit EndWatchingClock(const TBackupRestoreThread& thread) : thread(thread) {}
    const TBackupRestoreThread& thread;
    std::int64_t now = 0;
    std::int64_t startAt = 0;
    QSemaphore* gate = nullptr;
    std::optional<std::int64_t> endSeen;
    std::vector<std::int32_t> pauses;
    TBackupRestoreWaitClock clock() {
        return {[this] { return now; }, [this](std::int32_t ms) {
                    pauses.push_back(ms);
                    if (gate && now >= startAt) {
                        gate->release();
                        gate = nullptr;
                    }
                    const bool working = !gate && thread.isRunning() && !thread.IsTerminated();
                    if (thread.IsTerminated() && !endSeen)
                        endSeen = now;
                    if (!working)
                        now += ms;
                }};
    }
    // When the wait's pauses first saw the thread ended; the wait itself may have seen it first.
    std::int64_t endSeenAt() const { return endSeen.value_or(now); }
};

// A thread that begins its work only when its gate opens.
class GatedThread : public TBackupRestoreThread {
public:
    GatedThread() : TBackupRestoreThread(true) {}
    ~GatedThread() override {
        // Never left waiting at its gate, and ended while this part of it still exists.
        gate.release();
        while (!wait(QDeadlineTimer(10)))
            QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    QSemaphore gate;

protected:
    void run() override {
        gate.acquire();
        TBackupRestoreThread::run();
    }
};

// The caller's wait with a clock that only moves when the wait pauses: no wall-clock sleep.
struct FakeClock {
    std::int64_t now = 0;
    std::vector<std::int32_t> pauses;
    TBackupRestoreWaitClock clock() {
        return {[this] { return now; }, [this](std::int32_t ms) {
                    pauses.push_back(ms);
                    now += ms;
                }};
    }
};

class BackupThreadTest : public DataModuleTest {
protected:
    void SetUp() override {
        DataModuleTest::SetUp();
        SysDef.LoginCode = 1;
        SysDef.HostName.clear();
    }
    void TearDown() override {
        ::unsetenv("ZR_GBAK");
        DataModuleTest::TearDown();
    }

    // A data set with a company row, an operation history row and a few settings.
    std::string seededDataSet(const std::string& name) {
        const std::string folder = makeDataSet(name);
        const std::string db = folder + "/rarev.uvu";
        execSql(db, "INSERT INTO ACCDEF1 (REC, SHOUGOU) VALUES (1, '株式会社テスト')");
        execSql(db, "INSERT INTO OPINF (OPCODE, JOBNAME, PCNAME) VALUES (100001, 'データ選択', 'WS09')");
        execSql(db, "INSERT INTO ACCREG (AGROUP, ACODE, ATYPE, ATEXT) VALUES ('基本設定', '表示', '整数', '3')");
        return folder;
    }

    static std::vector<std::string> rowCounts(const std::string& db) {
        std::vector<std::string> out;
        for (const char* table : {"ACCDEF1", "SIWAKE", "KAMOKUMST", "HOJOMST", "OPHIST", "ACCREG", "MYNUMBER_LOG"})
            out.push_back(std::string(table) + "=" + querySql(db, std::string("SELECT COUNT(*) FROM ") + table));
        return out;
    }

    // Resumes the thread and waits as a caller does.
    void run(TBackupRestoreThread& t) {
        FakeClock clock;
        t.Resume();
        WaitBackupRestore(t, 300, clock.clock());
        ASSERT_TRUE(t.IsTerminated());
    }

    // A backup of db into fbk with its trailer, run and waited for as a caller does.
    void runBackup(TBackupRestoreThread& t, const std::string& hostName, const std::string& db,
                   const std::string& fbk, std::int32_t remoteMode = 0) {
        t.Mode = 0;
        t.RemoteMode = remoteMode;
        t.HostName = hostName;
        t.DatabaseFile = db;
        t.BackupFile = fbk;
        setInfo(t);
        run(t);
    }

    void expectError(const TBackupRestoreThread& t, const char* proc, const char* code, const std::string& message,
                     const std::string& detail) {
        EXPECT_FALSE(t.ResultOK);
        EXPECT_EQ(t.ErrInfo.IsError, 1);
        EXPECT_EQ(t.ErrInfo.ProcName, proc);
        EXPECT_EQ(t.ErrInfo.Code, code);
        EXPECT_EQ(t.ErrInfo.Message, message);
        EXPECT_EQ(t.ErrInfo.Detail, detail);
    }

    static void setInfo(TBackupRestoreThread& t) {
        t.ClearBackupInfo();
        t.AddBackupInfo = 1;
        t.SHOUGOU = "株式会社テスト";
        t.KISHU = "2025/04/01";
        t.KIMATU = "2026/03/31";
        t.SIWAKE = 2;
        t.TOTALSIWAKE = 3;
        t.DATAVARSION = "12.0.0";
        t.GASSAN = 1;
        t.USEMYNUMBER = 0;
    }
};

TEST_F(BackupThreadTest, LocalBackupWithTrailerThenRestoreIntoAnEmptyFolder) {
    const std::string folder = seededDataSet("00001");
    const std::string db = folder + "/rarev.uvu";
    const std::string fbk = folder + "/vqacc.fbk";
    const auto before = rowCounts(db);

    TBackupRestoreThread backup(true);
    backup.Mode = 0;
    backup.DatabaseFile = db;
    backup.BackupFile = fbk;
    backup.ReplaceMode = 1;
    setInfo(backup);
    run(backup);
    ASSERT_TRUE(backup.ResultOK) << backup.ErrInfo.Message;
    EXPECT_EQ(backup.ErrInfo.IsError, 0);
    EXPECT_FALSE(std::filesystem::exists(folder + "/vqacc.fb_"));

    // The trailer: at a 512-byte boundary, in CP932, each line ended by CR LF.
    const std::string bytes = fileBytes(fbk);
    const auto at = bytes.find("## TorveliZone");
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(at % 512, 0u);
    EXPECT_EQ(bytes.substr(at), cp932::fromUtf8("## TorveliZone\r\nSHOUGOU=株式会社テスト\r\nKISHU=2025/04/01\r\n"
                                                "KIMATU=2026/03/31\r\nSIWAKE=2\r\nTOTALSIWAKE=3\r\n"
                                                "DATAVARSION=12.0.0\r\nGASSAN=1\r\nUSEMYNUMBER=0\r\n"));

    // The caller reads the trailer with the cut flag, then restores into a new folder.
    const std::string target = sysDir + "/00009";
    std::filesystem::create_directories(target);
    TBackupRestoreThread restore(true);
    ASSERT_TRUE(restore.ReadBackupInfo(fbk, true));
    EXPECT_EQ(restore.SHOUGOU, "株式会社テスト");
    EXPECT_EQ(restore.KISHU, "2025/04/01");
    EXPECT_EQ(restore.KIMATU, "2026/03/31");
    EXPECT_EQ(restore.SIWAKE, 2);
    EXPECT_EQ(restore.TOTALSIWAKE, 3);
    EXPECT_EQ(restore.DATAVARSION, "12.0.0");
    EXPECT_EQ(restore.GASSAN, 1);
    EXPECT_EQ(restore.USEMYNUMBER, 0);
    EXPECT_EQ(fileBytes(fbk).find("## TorveliZone"), std::string::npos);
    EXPECT_EQ(std::filesystem::file_size(fbk), at);

    restore.Mode = 1;
    restore.DatabaseFile = target + "/rarev.uvu";
    restore.BackupFile = fbk;
    restore.ReplaceMode = 1;
    run(restore);
    ASSERT_TRUE(restore.ResultOK) << restore.ErrInfo.Message;
    EXPECT_FALSE(dm->IBDatabaseDAT.connected());   // closed after every restore

    const std::string restored = target + "/rarev.uvu";
    EXPECT_EQ(rowCounts(restored), before);
    EXPECT_EQ(querySql(restored, "SELECT SHOUGOU FROM ACCDEF1 WHERE REC=1"), "株式会社テスト");
    EXPECT_EQ(querySql(restored, "SELECT COUNT(*) FROM OPINF"), "0");
    EXPECT_EQ(querySql(db, "SELECT COUNT(*) FROM OPINF"), "1");   // the source keeps its own
    EXPECT_TRUE(ui->boxes().empty());
}

// The trailer is cut off only so that the restore receives the bare backup: once the restore has run,
// whether it restored or was refused, the user's backup file is as it was.
TEST_F(BackupThreadTest, BackupFileGetsItsTrailerBackAfterTheRestore) {
    const std::string folder = seededDataSet("00001");
    const std::string db = folder + "/rarev.uvu";
    const std::string fbk = root + "/kept.fbk";
    TBackupRestoreThread backup(true);
    runBackup(backup, "", db, fbk);
    ASSERT_TRUE(backup.ResultOK) << backup.ErrInfo.Message;
    const std::string whole = fileBytes(fbk);
    struct Case {
        const char* name;
        bool held;   // another process holds the target
        bool ok;
    } cases[] = {{"refused, target in use", true, false}, {"restored", false, true}};
    for (const auto& c : cases) {
        const std::string target = seededDataSet(std::string("t") + (c.held ? "1" : "2")) + "/rarev.uvu";
        std::unique_ptr<backuptest::Holder> holder;
        if (c.held) {
            holder = std::make_unique<backuptest::Holder>(target);
            ASSERT_TRUE(holder->attached()) << holder->output();
        }
        TBackupRestoreThread t(true);
        ASSERT_TRUE(t.ReadBackupInfo(fbk, true)) << c.name;
        ASSERT_LT(fileBytes(fbk).size(), whole.size()) << c.name;
        t.Mode = 1;
        t.DatabaseFile = target;
        t.BackupFile = fbk;
        t.ReplaceMode = 1;
        run(t);
        EXPECT_EQ(static_cast<bool>(t.ResultOK), c.ok) << c.name;
        EXPECT_TRUE(fileBytes(fbk) == whole) << c.name << ": the backup file was left changed";
        holder.reset();
        if (c.ok) {
            EXPECT_EQ(rowCounts(target), rowCounts(db));
        }
    }
    // Read again afterwards, it still tells what it holds.
    TBackupRestoreThread again(true);
    EXPECT_TRUE(again.ReadBackupInfo(fbk, false));
    EXPECT_EQ(again.SHOUGOU, "株式会社テスト");
    EXPECT_TRUE(ui->boxes().empty());
}

TEST_F(BackupThreadTest, TrailerIsTakenOnlyAtABoundaryWithItsFirstKey) {
    TBackupRestoreThread t(true);
    const std::string file = root + "/data.fbk";
    // The marker text inside the data: off the boundary, and on it but without the first key.
    std::string data(2048, 'x');
    data.replace(100, 14, "## TorveliZone");
    data.replace(1024, 20, "## TorveliZone\r\nKEY=");
    writeBytes(file, data);
    EXPECT_FALSE(t.ReadBackupInfo(file, true));
    EXPECT_EQ(fileBytes(file), data);   // nothing cut

    t.SHOUGOU = "会社";
    t.USEMYNUMBER = 1;
    t.WriteBackupInfo(file);
    EXPECT_EQ(std::filesystem::file_size(file) % 512, std::string(cp932::fromUtf8("## TorveliZone\r\nSHOUGOU=会社\r\n"
        "KISHU=\r\nKIMATU=\r\nSIWAKE=0\r\nTOTALSIWAKE=0\r\nDATAVARSION=\r\nGASSAN=0\r\nUSEMYNUMBER=1\r\n")).size());
    TBackupRestoreThread reader(true);
    ASSERT_TRUE(reader.ReadBackupInfo(file, true));
    EXPECT_EQ(reader.SHOUGOU, "会社");
    EXPECT_EQ(reader.USEMYNUMBER, 1);
    EXPECT_EQ(fileBytes(file), data);   // the data up to the trailer, whole

    // Without a company name nothing is appended.
    TBackupRestoreThread empty(true);
    empty.WriteBackupInfo(file);
    EXPECT_EQ(fileBytes(file), data);
}

TEST_F(BackupThreadTest, OlderBackupIsReplacedAndKeptWhenTheMoveFails) {
    const std::string folder = seededDataSet("00001");
    const std::string db = folder + "/rarev.uvu";
    const std::string fbk = folder + "/vqacc.fbk";
    writeBytes(fbk, "an older backup");

    ASSERT_TRUE(dm->BackupFDB(ProtocolLocal, "", db, fbk, false));
    const std::string good = fileBytes(fbk);
    EXPECT_NE(good, "an older backup");
    EXPECT_FALSE(std::filesystem::exists(folder + "/vqacc.fb_"));
    execSql(db, "INSERT INTO ACCREG (AGROUP, ACODE, ATYPE, ATEXT) VALUES ('基本設定', '追加', '整数', '1')");

    // The rename that would put the new backup in place fails: the previous one stays whole.
    auto rename = std::make_unique<ScopedService<uAccBackup::IBackupRename>>(
        std::make_unique<test::ScriptedRename>([](const char*, const char*) {
            errno = ENOSPC;
            return -1;
        }));
    ui->answer(mrOk);
    EXPECT_FALSE(dm->BackupFDB(ProtocolLocal, "", db, fbk, false));
    EXPECT_EQ(fileBytes(fbk), good);
    // The cause of the failed rename reaches the box.
    ASSERT_TRUE(IsOneBox(*ui, {.text = "データベースのバックアップに失敗しました。\r\r[詳細情報]\r"
                                       "データベースバックアップファイルのMoveに失敗しました。\r"
                                       "ディスクの空き容量が不足しています。"}));

    // The next backup does not trip over what the failed one left.
    rename.reset();
    ASSERT_TRUE(dm->BackupFDB(ProtocolLocal, "", db, fbk, false));
    EXPECT_FALSE(std::filesystem::exists(folder + "/vqacc.fb_"));
    const std::string restored = sysDir + "/00002/rarev.uvu";
    std::filesystem::create_directories(sysDir + "/00002");
    ASSERT_TRUE(dm->RestoreFDB(ProtocolLocal, "", restored, fbk, true));
    EXPECT_EQ(querySql(restored, "SELECT COUNT(*) FROM ACCREG WHERE ACODE='追加'"), "1");
}

// Run only as the child of the test below: holds the owner lock of ZR_HOLD_DB, as a restore, receive
// or save of another program does, until its input is closed.
TEST(BackupOwnerChild, HoldsTheDataSet) {
    const char* db = std::getenv("ZR_HOLD_DB");
    if (!db)
        GTEST_SKIP() << "runs only as the child of the save's in-use test";
    const auto owner = TDataSetWrite::Take(cmStandAlone, db);
    std::printf("%s\n", owner ? "HOLDING" : "RESULT 0");
    std::fflush(stdout);
    while (std::getchar() != EOF) {
    }
    std::printf("RESULT 1\n");
    std::fflush(stdout);
}

// A data set that another process holds (its restore, receive or save running) is not saved: every way
// of saving refuses with the in-use message before it writes anything, and the earlier backup stays
// whole. Once the other process has let go the save goes through.
TEST_F(BackupThreadTest, SaveOfADataSetAnotherProcessHoldsIsRefused) {
    const std::string folder = seededDataSet("00001");
    const std::string db = folder + "/rarev.uvu";
    const std::string fbk = folder + "/vqacc.fbk";
    writeBytes(fbk, "an earlier backup");
    test::RaceChild holder;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert("ZR_HOLD_DB", QString::fromStdString(db));
    ASSERT_TRUE(holder.start(env, "BackupOwnerChild.HoldsTheDataSet", "HOLDING")) << holder.out.toStdString();

    const std::string inUse = "このデータは他のオペレータが使用中です。";
    struct Case {
        const char* name;
        std::function<bool()> save;
    } cases[] = {
        {"services, through a work file", [&] { return dm->BackupFDB(ProtocolLocal, "", db, fbk, false); }},
        {"services, straight into the backup", [&] { return dm->BackupFDB(ProtocolLocal, "", db, fbk, true); }},
        {"tool", [&] {
             try {
                 return dm->BackupFDBByGbak(0, "", db, fbk, false);
             } catch (const std::exception& e) {
                 zr::ui().messageBox(MsgDlgType::Error, e.what(), mbOK);   // as the thread shows it
                 return false;
             }
         }},
        {"thread", [&] {
             TBackupRestoreThread t(true);
             runBackup(t, "", db, fbk);
             expectError(t, "BackupDatabase", "100", "データベースの保存に失敗しました。",
                         "データベースの保存処理を中止しました。");
             return t.ResultOK == 1;
         }},
    };
    for (const auto& c : cases) {
        ui->clear();
        ui->answer(mrOk);
        EXPECT_FALSE(c.save()) << c.name;
        ASSERT_TRUE(IsOneBox(*ui, {})) << c.name;
        EXPECT_NE(ui->boxes()[0].text.find(inUse), std::string::npos) << c.name << ": " << ui->boxes()[0].text;
        EXPECT_EQ(fileBytes(fbk), "an earlier backup") << c.name;
        for (const char* work : {"/vqacc.fb_", "/vqacc.fbk.fb_"})
            EXPECT_FALSE(std::filesystem::exists(folder + work)) << c.name << ": " << work;
    }

    holder.process.closeWriteChannel();
    EXPECT_EQ(holder.finish(), "1") << holder.out.toStdString();
    ui->clear();
    ASSERT_TRUE(dm->BackupFDB(ProtocolLocal, "", db, fbk, false));
    EXPECT_NE(fileBytes(fbk), "an earlier backup");
    EXPECT_TRUE(ui->boxes().empty());
}

// A backup cut off half-way: a restore over the database fails, and the database is still there,
// whole, whether this computer's engine or a server's services restored.
TEST_F(BackupThreadTest, FailedRestoreKeepsTheDatabaseItWasToReplace) {
    ZR_DM_REQUIRE_SERVER(host);
    const std::string folder = seededDataSet("00001");
    const std::string db = folder + "/rarev.uvu";
    const std::string fbk = folder + "/vqacc.fbk";
    ASSERT_TRUE(dm->BackupFDB(ProtocolLocal, "", db, fbk, false));
    const auto before = rowCounts(db);
    const std::string whole = fileBytes(fbk);
    // Damaged at full length: the engine reports the failure. The damage is in the backup's own
    // description, which the restore reads before anything else: bytes overwritten further in land in
    // stored procedure code, which this engine parses without bounds (at some offsets its restore crashes,
    // at others it reports whatever it met), so the outcome would hang on where the middle falls. Cut off
    // half-way: it ends without a status and leaves the new database shut down, which the probe of that
    // database refuses. Cut off, the engine's restore closes the backup's descriptor twice, so that
    // backup goes to the server only through the tool, whose own process reads it: the server's services
    // would close whatever the server had opened meanwhile under that number.
    std::string damaged = whole;
    for (std::size_t i = 0; i < 4096 && i < damaged.size(); ++i)
        damaged[i] = '\xFF';
    const std::string cutOff = whole.substr(0, whole.size() / 2);

    struct Case {
        const char* name;
        bool tool;   // the command-line tool instead of the services
        std::int32_t protocol;
        std::string server;
        const std::string& backup;
    } cases[] = {{"damaged, this computer", false, ProtocolLocal, "", damaged},
                 {"damaged, server", false, ProtocolTCP, host, damaged},
                 {"damaged, tool, this computer", true, ProtocolLocal, "", damaged},
                 {"damaged, tool, server", true, ProtocolTCP, host, damaged},
                 {"cut off, this computer", false, ProtocolLocal, "", cutOff},
                 {"cut off, tool, this computer", true, ProtocolLocal, "", cutOff},
                 {"cut off, tool, server", true, ProtocolTCP, host, cutOff}};
    for (const auto& c : cases) {
        writeBytes(fbk, c.backup);
        ui->clear();
        ui->answer(mrOk);
        const bool ok = c.tool ? dm->RestoreFDBByGbak(0, c.server, db, fbk, true)
                               : dm->RestoreFDB(c.protocol, c.server, db, fbk, true);
        EXPECT_FALSE(ok) << c.name;
        ASSERT_TRUE(IsOneBox(*ui, {})) << c.name;
        EXPECT_EQ(ui->boxes()[0].text.rfind("データベースのリストアに失敗しました。", 0), 0u)
            << c.name << ": " << ui->boxes()[0].text;
        EXPECT_EQ(rowCounts(db), before) << c.name;
        EXPECT_EQ(querySql(db, "SELECT COUNT(*) FROM OPINF"), "1") << c.name;
        EXPECT_FALSE(std::filesystem::exists(db + ".sv_")) << c.name;
        EXPECT_FALSE(std::filesystem::exists(db + ".rs_")) << c.name;
        EXPECT_EQ(dm->ValidateFDB(ProtocolLocal, "", db), TValidateResult::Sound) << c.name;
    }

    // A sound backup through the server still replaces the database, and leaves no trial behind.
    writeBytes(fbk, whole);
    for (const bool tool : {false, true}) {
        execSql(db, "INSERT INTO ACCREG (AGROUP, ACODE, ATYPE, ATEXT) VALUES ('基本設定', '後から', '整数', '1')");
        ui->clear();
        EXPECT_TRUE(tool ? dm->RestoreFDBByGbak(0, host, db, fbk, true) : dm->RestoreFDB(ProtocolTCP, host, db, fbk, true))
            << tool;
        EXPECT_EQ(querySql(db, "SELECT COUNT(*) FROM ACCREG WHERE ACODE='後から'"), "0") << tool;
        EXPECT_EQ(rowCounts(db), before) << tool;
        EXPECT_FALSE(std::filesystem::exists(db + ".rs_")) << tool;
        EXPECT_TRUE(ui->boxes().empty()) << tool;
    }
}

// Runs the child test of this program with the database and backup named, waits until it stands at the
// backup's rename and kills it there; renamed, when given, goes to the child as ZR_BACKUP_CHILD_RENAMED.
void killBackupChildAtItsRename(const char* childTest, const std::string& db, const std::string& fbk,
                                const char* renamed = nullptr) {
    QProcess child;
    QTemporaryDir locks;   // the child is killed: its engine's lock files stay out of everyone's way
    auto env = killableChildEnvironment(locks.path().toStdString());
    env.insert("ZR_BACKUP_CHILD_DB", QString::fromStdString(db));
    env.insert("ZR_BACKUP_CHILD_FBK", QString::fromStdString(fbk));
    if (renamed)
        env.insert("ZR_BACKUP_CHILD_RENAMED", renamed);
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {QString("--gtest_filter=BackupThreadTest.") + childTest});
    ASSERT_TRUE(child.waitForStarted(30000));
    QByteArray out;
    while (!out.contains("READY-TO-RENAME") && child.state() == QProcess::Running && child.waitForReadyRead(60000))
        out += child.readAllStandardOutput();
    ASSERT_TRUE(out.contains("READY-TO-RENAME")) << out.toStdString();
    child.kill();
    child.waitForFinished(30000);
}

// Run only as the child of the next test: a backup stopped just before its rename, until killed.
TEST_F(BackupThreadTest, ChildBackupStoppedBeforeItsRename) {
    const char* db = std::getenv("ZR_BACKUP_CHILD_DB");
    const char* fbk = std::getenv("ZR_BACKUP_CHILD_FBK");
    if (!db || !fbk)
        GTEST_SKIP() << "runs only as the child of KilledBackupLeavesTheOlderBackupIntact";
    ScopedService<uAccBackup::IBackupRename> rename(
        std::make_unique<test::ScriptedRename>([](const char*, const char*) -> int {
            std::fputs("READY-TO-RENAME\n", stdout);
            std::fflush(stdout);
            for (;;)
                ::pause();
        }));
    dm->BackupFDB(ProtocolLocal, "", db, fbk, false);
    FAIL() << "the backup went on past its rename";
}

TEST_F(BackupThreadTest, KilledBackupLeavesTheOlderBackupIntact) {
    const std::string folder = seededDataSet("00001");
    const std::string db = folder + "/rarev.uvu";
    const std::string fbk = folder + "/vqacc.fbk";
    ASSERT_TRUE(dm->BackupFDB(ProtocolLocal, "", db, fbk, false));
    const std::string older = fileBytes(fbk);

    killBackupChildAtItsRename("ChildBackupStoppedBeforeItsRename", db, fbk);

    EXPECT_EQ(fileBytes(fbk), older);
    const std::string restored = sysDir + "/00002/rarev.uvu";
    std::filesystem::create_directories(sysDir + "/00002");
    ASSERT_TRUE(dm->RestoreFDB(ProtocolLocal, "", restored, fbk, true));
    EXPECT_EQ(rowCounts(restored), rowCounts(db));
}

// Run only as the child of the next test: a backup with its trailer through the thread, stopped at
// the rename that puts it in place (before it, or just after it when ZR_BACKUP_CHILD_RENAMED is 1),
// until killed.
TEST_F(BackupThreadTest, ChildThreadBackupStoppedAtItsRename) {
    const char* db = std::getenv("ZR_BACKUP_CHILD_DB");
    const char* fbk = std::getenv("ZR_BACKUP_CHILD_FBK");
    const char* renamed = std::getenv("ZR_BACKUP_CHILD_RENAMED");
    if (!db || !fbk || !renamed)
        GTEST_SKIP() << "runs only as the child of KilledThreadBackupLeavesAWholeBackupWithItsTrailer";
    const bool renameFirst = std::string(renamed) == "1";
    ScopedService<uAccBackup::IBackupRename> rename(
        std::make_unique<test::ScriptedRename>([renameFirst](const char* from, const char* to) -> int {
            if (renameFirst && std::rename(from, to) != 0)
                return -1;
            std::fputs("READY-TO-RENAME\n", stdout);
            std::fflush(stdout);
            for (;;)
                ::pause();
        }));
    TBackupRestoreThread backup(true);
    runBackup(backup, "", db, fbk);
    FAIL() << "the backup went on past its rename";
}

// Whenever the thread's backup is cut off, the file under the backup's name is a whole backup with
// its trailer: the older one before the new one is renamed into place, the new one, trailer and all,
// right after.
TEST_F(BackupThreadTest, KilledThreadBackupLeavesAWholeBackupWithItsTrailer) {
    const std::string folder = seededDataSet("00001");
    const std::string db = folder + "/rarev.uvu";
    const std::string fbk = folder + "/vqacc.fbk";
    for (const bool renamed : {false, true}) {
        SCOPED_TRACE(renamed ? "killed after the rename" : "killed before the rename");
        TBackupRestoreThread older(true);
        runBackup(older, "", db, fbk);
        ASSERT_TRUE(older.ResultOK) << older.ErrInfo.Message;
        const std::string olderBytes = fileBytes(fbk);

        killBackupChildAtItsRename("ChildThreadBackupStoppedAtItsRename", db, fbk, renamed ? "1" : "0");

        if (!renamed) {
            EXPECT_EQ(fileBytes(fbk), olderBytes);
        }
        TBackupRestoreThread restore(true);
        ASSERT_TRUE(restore.ReadBackupInfo(fbk, true));
        EXPECT_EQ(restore.SHOUGOU, "株式会社テスト");
        const std::string restored = sysDir + "/00002/rarev.uvu";
        std::filesystem::create_directories(sysDir + "/00002");
        ASSERT_TRUE(dm->RestoreFDB(ProtocolLocal, "", restored, fbk, true));
        EXPECT_EQ(rowCounts(restored), rowCounts(db));
        std::filesystem::remove(folder + "/vqacc.fb_");
    }
}

TEST_F(BackupThreadTest, FilesThatAreNotDataSetsAreRefused) {
    const std::string other = sysDir + "/00001";
    std::filesystem::create_directories(other);
    const std::string file = other + "/abc.fdb";
    std::filesystem::copy_file(templateDataSetDb(), file);
    struct Case {
        std::int32_t mode;
        const char* proc;
        const char* code;
        const char* detail;
    } cases[] = {
        {0, "BackupDatabase", "101", "データベースの保存処理を中止しました。"},
        {1, "RestoreDatabase", "201", "データベースの復元処理を中止しました。"},
    };
    for (const auto& c : cases) {
        TBackupRestoreThread t(true);
        t.Mode = c.mode;
        t.MyNumberCheck = 0;
        t.DatabaseFile = file;
        t.BackupFile = other + "/vqacc.fbk";
        run(t);
        expectError(t, c.proc, c.code, "指定されたファイルはコルベル財務用のデータではありません。", c.detail);
        EXPECT_FALSE(std::filesystem::exists(other + "/vqacc.fbk"));
    }
    EXPECT_TRUE(ui->boxes().empty());
}

TEST_F(BackupThreadTest, RestoreWhileAnotherProcessHoldsTheDataSetIsRefused) {
    const std::string folder = seededDataSet("00001");
    const std::string db = folder + "/rarev.uvu";
    const std::string fbk = folder + "/vqacc.fbk";
    ASSERT_TRUE(dm->BackupFDB(ProtocolLocal, "", db, fbk, false));
    execSql(db, "INSERT INTO ACCREG (AGROUP, ACODE, ATYPE, ATEXT) VALUES ('基本設定', '後から', '整数', '1')");

    backuptest::Holder other(db);
    ASSERT_TRUE(other.attached()) << other.output();
    TBackupRestoreThread t(true);
    t.Mode = 1;
    t.DatabaseFile = db;
    t.BackupFile = fbk;
    t.ReplaceMode = 1;
    run(t);
    expectError(t, "RestoreDatabase", "202",
                "このデータは、他のオペレータが使用中のため復元処理を行うことが出来ません。",
                "データベースの復元処理を中止しました。");
    other.release();
    EXPECT_EQ(querySql(db, "SELECT COUNT(*) FROM ACCREG WHERE ACODE='後から'"), "1");   // untouched
}

TEST_F(BackupThreadTest, RemoteHostUsesTheServersServicesAndKeepsTheOlderBackupUntilTheNewIsWhole) {
    ZR_DM_REQUIRE_SERVER(host);
    const std::string folder = seededDataSet("00001");
    const std::string db = folder + "/rarev.uvu";
    const std::string fbk = root + "/remote.fbk";
    const std::string older = "an older backup";
    struct Case {
        std::string host;
        bool renameFails;
        bool ok;
    } cases[] = {{host, false, true}, {"localhost/1", false, false}, {host, true, false}};
    for (const auto& c : cases) {
        writeBytes(fbk, older);
        std::unique_ptr<ScopedService<uAccBackup::IBackupRename>> rename;
        if (c.renameFails)
            rename = std::make_unique<ScopedService<uAccBackup::IBackupRename>>(
                std::make_unique<test::ScriptedRename>([](const char*, const char*) {
                    errno = EIO;
                    return -1;
                }));
        TBackupRestoreThread t(true);
        if (!c.ok)
            ui->answer(mrOk);   // the service's report of the unreachable server, or of the failed move
        runBackup(t, c.host, db, fbk);
        EXPECT_EQ(static_cast<bool>(t.ResultOK), c.ok) << c.host;
        if (c.ok) {
            EXPECT_NE(fileBytes(fbk), older) << c.host;
            TBackupRestoreThread info(true);
            EXPECT_TRUE(info.ReadBackupInfo(fbk, false)) << c.host;
        } else {
            EXPECT_TRUE(fileBytes(fbk) == older) << c.host << ": the older backup was overwritten";
            expectError(t, "BackupDatabase", "100", "データベースの保存に失敗しました。",
                        "データベースの保存処理を中止しました。");
        }
        if (!c.renameFails) {
            EXPECT_FALSE(std::filesystem::exists(fbk + ".fb_")) << c.host;
        }
    }
}

TEST_F(BackupThreadTest, ClientServerWithoutFileManagerRunsGbak) {
    const std::string folder = seededDataSet("00001");
    const std::string db = folder + "/rarev.uvu";
    const std::string fbk = folder + "/vqacc.fbk";
    writeBytes(fbk, "an older backup");

    // gbak that cannot be started.
    ::setenv("ZR_GBAK", (root + "/no-such-gbak").c_str(), 1);
    {
        TBackupRestoreThread t(true);
        t.Mode = 0;
        t.RemoteMode = 1;
        t.DatabaseFile = db;
        t.BackupFile = fbk;
        setInfo(t);
        ui->answer(mrOk);
        run(t);
        expectError(t, "BackupDatabase", "100", "データベースの保存に失敗しました。",
                    "データベースの保存処理を中止しました。");
        ASSERT_TRUE(IsOneBox(*ui, {.text = "バックアップツール(gbak.exe)が起動出来ませんでした。\r処理を終了します。"}));
        EXPECT_EQ(fileBytes(fbk), "an older backup");
    }

    // The real tool: the backup, its trailer, and its restore through the tool.
    ::unsetenv("ZR_GBAK");
    ui->clear();
    TBackupRestoreThread t(true);
    t.Mode = 0;
    t.RemoteMode = 1;
    t.DatabaseFile = db;
    t.BackupFile = fbk;
    setInfo(t);
    run(t);
    ASSERT_TRUE(t.ResultOK) << t.ErrInfo.Message;
    EXPECT_TRUE(ui->boxes().empty());
    TBackupRestoreThread r(true);
    ASSERT_TRUE(r.ReadBackupInfo(fbk, true));
    const std::string target = sysDir + "/00002";
    std::filesystem::create_directories(target);
    r.Mode = 1;
    r.RemoteMode = 1;
    r.DatabaseFile = target + "/rarev.uvu";
    r.BackupFile = fbk;
    r.ReplaceMode = 1;
    run(r);
    ASSERT_TRUE(r.ResultOK) << r.ErrInfo.Message;
    EXPECT_EQ(rowCounts(target + "/rarev.uvu"), rowCounts(db));
    EXPECT_EQ(querySql(target + "/rarev.uvu", "SELECT COUNT(*) FROM OPINF"), "0");
}

TEST_F(BackupThreadTest, GbakFailuresCountByReportAndExitStatus) {
    const std::string folder = seededDataSet("00001");
    const std::string db = folder + "/rarev.uvu";
    const std::string fbk = root + "/vqacc.fbk";
    // Stand-ins of the tool: arguments -b -g -y <report> <database> <backup>.
    struct Case {
        const char* name;
        const char* script;   // empty: the real tool
        std::string database;
        bool ok;
    } cases[] = {
        {"real tool", "", db, true},
        {"lower-case error only", "echo 'gbak: no error' > \"$4\"; echo data > \"$6\"; exit 0", db, true},
        {"ERROR in the report", "echo 'gbak: ERROR: broken' > \"$4\"; echo data > \"$6\"; exit 0", db, false},
        {"non-zero exit", "echo 'gbak: done' > \"$4\"; echo data > \"$6\"; exit 3", db, false},
        {"crash", "echo data > \"$6\"; kill -SEGV $$", db, false},
        {"no report", "echo data > \"$6\"; exit 0", db, false},
        {"real tool, no database", "", folder + "/none/rarev.uvu", false},
    };
    for (const auto& c : cases) {
        writeBytes(fbk, "an older backup");
        if (*c.script) {
            const std::string tool = root + "/fake-gbak.sh";
            writeBytes(tool, std::string("#!/bin/sh\n") + c.script + "\n");
            std::filesystem::permissions(tool, std::filesystem::perms::owner_all);
            ::setenv("ZR_GBAK", tool.c_str(), 1);
        } else {
            ::unsetenv("ZR_GBAK");
        }
        std::string error;
        bool ok = false;
        try {
            ok = dm->BackupFDBByGbak(0, "", c.database, fbk, false);
        } catch (const std::exception& e) {
            error = e.what();
        }
        EXPECT_EQ(ok, c.ok) << c.name << ": " << error;
        if (c.ok) {
            EXPECT_NE(fileBytes(fbk), "an older backup") << c.name;
        } else {
            EXPECT_EQ(error.rfind("バックアップ中にエラーが発生しました。\r", 0), 0u) << c.name << ": " << error;
            EXPECT_EQ(fileBytes(fbk), "an older backup") << c.name;
        }
        EXPECT_FALSE(std::filesystem::exists(root + "/vqacc.fb_")) << c.name;
    }
    EXPECT_TRUE(ui->boxes().empty());
}

TEST_F(BackupThreadTest, GbakRestoreFailuresAreReportedAndAnswerFalse) {
    const std::string folder = seededDataSet("00001");
    const std::string db = folder + "/rarev.uvu";
    const std::string fbk = root + "/vqacc.fbk";
    ASSERT_TRUE(dm->BackupFDB(ProtocolLocal, "", db, fbk, false));
    const std::string ran = root + "/tool-ran";
    const std::string failed = "データベースのリストアに失敗しました。\r\r[詳細情報]\r";
    // Stand-ins of the tool: arguments -rep -bu 4096 -p 16384 -y <report> <backup> <database>.
    struct Case {
        const char* name;
        const char* script;   // empty: the real tool; "-": a tool that does not exist
        std::string backup;
        bool ok;
        std::string box;      // the report's start, empty: no box
    } cases[] = {
        {"backup not visible", "touch \"$ZR_RAN\"; exit 0", root + "/none.fbk", false, ""},
        {"tool missing", "-", fbk, false,
         failed + "リストアツール(gbak.exe)が起動出来ませんでした。\r処理を終了します。"},
        {"ERROR in the report", "echo 'gbak: ERROR: broken' > \"$7\"; exit 0", fbk, false,
         failed + "リストア中にエラーが発生しました。\rgbak: ERROR: broken\n"},
        {"non-zero exit", "echo 'gbak: done' > \"$7\"; exit 3", fbk, false, failed + "リストア中にエラーが発生しました。\r"},
        {"crash", "echo 'gbak: done' > \"$7\"; kill -SEGV $$", fbk, false, failed + "リストア中にエラーが発生しました。\r"},
        {"no report", "exit 0", fbk, false, failed + "リストア中にエラーが発生しました。\r"},
        {"real tool", "", fbk, true, ""},
    };
    int n = 0;
    for (const auto& c : cases) {
        ui->clear();
        const std::string target = sysDir + "/g" + std::to_string(++n);
        std::filesystem::create_directories(target);
        if (std::string(c.script) == "-") {
            ::setenv("ZR_GBAK", (root + "/no-such-gbak").c_str(), 1);
        } else if (*c.script) {
            const std::string tool = root + "/fake-gbak.sh";
            writeBytes(tool, std::string("#!/bin/sh\n") + c.script + "\n");
            std::filesystem::permissions(tool, std::filesystem::perms::owner_all);
            ::setenv("ZR_GBAK", tool.c_str(), 1);
            ::setenv("ZR_RAN", ran.c_str(), 1);
        } else {
            ::unsetenv("ZR_GBAK");
        }
        if (!c.box.empty())
            ui->answer(mrOk);
        EXPECT_EQ(dm->RestoreFDBByGbak(0, "", target + "/rarev.uvu", c.backup, true), c.ok) << c.name;
        if (c.box.empty()) {
            EXPECT_TRUE(ui->boxes().empty()) << c.name;
        } else {
            ASSERT_TRUE(IsOneBox(*ui, {})) << c.name;
            EXPECT_EQ(ui->boxes()[0].text.rfind(c.box, 0), 0u) << c.name << ": " << ui->boxes()[0].text;
        }
        EXPECT_FALSE(dm->IBDatabaseDAT.connected()) << c.name;
        if (c.ok) {
            EXPECT_EQ(rowCounts(target + "/rarev.uvu"), rowCounts(db));
            EXPECT_EQ(querySql(target + "/rarev.uvu", "SELECT COUNT(*) FROM OPINF"), "0");
        }
    }
    EXPECT_FALSE(std::filesystem::exists(ran)) << "the tool ran for a backup that is not there";
    ::unsetenv("ZR_RAN");
}

// The tool's report goes to the process's private work folder: a "gbak.log" that another user left in
// the shared temporary folder neither stops the run nor is shown as its report.
TEST_F(BackupThreadTest, GbakReportIsWrittenInThePrivateWorkFolder) {
    const std::string folder = seededDataSet("00001");
    const std::string db = folder + "/rarev.uvu";
    const std::string fbk = root + "/vqacc.fbk";
    // Another user's leftover that this user can neither remove nor write: a folder with a file in it.
    const std::string shared = SysDef.WinTempFolder + "/gbak.log";
    std::filesystem::create_directories(shared);
    writeBytes(shared + "/theirs", "ERROR: another user's report");
    // The real tool, with a look at where its report goes while it runs.
    const std::string seen = root + "/seen";
    const std::string tool = root + "/looking-gbak.sh";
    writeBytes(tool, "#!/bin/sh\nfor a; do r=\"$p\"; p=\"$a\"; [ \"$r\" = -y ] && report=\"$a\"; done\n"
                     "d=$(dirname \"$report\")\n/usr/bin/gbak \"$@\"; rc=$?\n"
                     "echo \"$d $(stat -c %a \"$d\") $(stat -c %F \"$report\" | tr ' ' -)\" >> \"$ZR_SEEN\"\nexit $rc\n");
    std::filesystem::permissions(tool, std::filesystem::perms::owner_all);
    ::setenv("ZR_GBAK", tool.c_str(), 1);
    ::setenv("ZR_SEEN", seen.c_str(), 1);

    EXPECT_TRUE(dm->BackupFDBByGbak(0, "", db, fbk, false));
    const std::string target = sysDir + "/00002";
    std::filesystem::create_directories(target);
    EXPECT_TRUE(dm->RestoreFDBByGbak(0, "", target + "/rarev.uvu", fbk, true));
    ::unsetenv("ZR_SEEN");
    EXPECT_TRUE(ui->boxes().empty());
    EXPECT_EQ(rowCounts(target + "/rarev.uvu"), rowCounts(db));

    // Both runs wrote a report of their own in the private folder (mode 0700) and read it from there.
    const std::string work = paths::privateWorkDir();
    std::istringstream lines(fileBytes(seen));
    int runs = 0;
    for (std::string folderSeen, mode, kind; lines >> folderSeen >> mode >> kind; ++runs) {
        EXPECT_EQ(folderSeen, work);
        EXPECT_EQ(mode, "700");
        EXPECT_EQ(kind, "regular-empty-file") << "the tool wrote no report of its own";
    }
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(fileBytes(shared + "/theirs"), "ERROR: another user's report");
}

// A tool that stops without a word in its report (it could not write it: the disk is full) still says
// why on its output; those last lines reach the operator's error text, from the backup and the restore.
TEST_F(BackupThreadTest, GbakFailureTextCarriesTheToolsLastOutputLines) {
    const std::string folder = seededDataSet("00001");
    const std::string db = folder + "/rarev.uvu";
    const std::string fbk = root + "/vqacc.fbk";
    ASSERT_TRUE(dm->BackupFDB(ProtocolLocal, "", db, fbk, false));
    const std::string tool = root + "/full-disk-gbak.sh";
    writeBytes(tool, "#!/bin/sh\nfor i in 1 2 3 4 5 6 7 8 9 10 11 12; do echo \"gbak: writing data $i\"; done\n"
                     "echo 'gbak: ERROR:Error while trying to write to file' >&2\n"
                     "echo 'gbak:    No space left on device' >&2\nexit 1\n");
    std::filesystem::permissions(tool, std::filesystem::perms::owner_all);
    ::setenv("ZR_GBAK", tool.c_str(), 1);

    std::string backupError;
    try {
        dm->BackupFDBByGbak(0, "", db, fbk, false);
    } catch (const std::exception& e) {
        backupError = e.what();
    }
    ui->answer(mrOk);
    const std::string target = sysDir + "/00002";
    std::filesystem::create_directories(target);
    EXPECT_FALSE(dm->RestoreFDBByGbak(0, "", target + "/rarev.uvu", fbk, true));
    ASSERT_TRUE(IsOneBox(*ui, {}));
    for (const std::string& text : {backupError, ui->boxes()[0].text}) {
        SCOPED_TRACE(text);
        EXPECT_NE(text.find("\rgbak: ERROR:Error while trying to write to file\rgbak:    No space left on device"),
                  std::string::npos);
        EXPECT_NE(text.find("\rgbak: writing data 12"), std::string::npos);
        EXPECT_EQ(text.find("gbak: writing data 3\r"), std::string::npos) << "only the last lines are kept";
    }
}

TEST_F(BackupThreadTest, RebuildLeavesADatabaseWithTheSameRows) {
    const std::string folder = seededDataSet("00001");
    const std::string db = folder + "/rarev.uvu";
    const auto before = rowCounts(db);
    TBackupRestoreThread t(true);
    t.Mode = 3;
    t.DatabaseFile = db;
    t.BackupFile = folder + "/vqacc.fbk";
    t.ReplaceMode = 1;
    setInfo(t);
    run(t);
    ASSERT_TRUE(t.ResultOK);
    EXPECT_EQ(t.ErrInfo.IsError, 0);
    EXPECT_EQ(t.TargetFile, db);
    EXPECT_EQ(rowCounts(db), before);
    EXPECT_EQ(querySql(db, "SELECT COUNT(*) FROM OPINF"), "0");
    // No trailer on a rebuild's backup.
    EXPECT_EQ(fileBytes(folder + "/vqacc.fbk").find("## TorveliZone"), std::string::npos);
    EXPECT_EQ(dm->ValidateFDB(ProtocolLocal, "", db), TValidateResult::Sound);
}

TEST_F(BackupThreadTest, CopyRestoresIntoTheTargetAndAFailedCopySetsOnlyTheFlag) {
    const std::string folder = seededDataSet("00001");
    const std::string db = folder + "/rarev.uvu";
    const std::string target = seededDataSet("00002") + "/rarev.uvu";
    execSql(target, "UPDATE ACCDEF1 SET SHOUGOU='上書きされる会社'");
    execSql(db, "INSERT INTO ACCREG (AGROUP, ACODE, ATYPE, ATEXT) VALUES ('基本設定', '＃USE', '整数', '1')");
    struct Case {
        const char* name;
        std::string source;
        bool ok;
    } cases[] = {
        {"source missing", folder + "/none/rarev.uvu", false},
        {"copy", db, true},
    };
    for (const auto& c : cases) {
        ui->clear();
        if (!c.ok)
            ui->answer(mrOk);   // the backup's own failure report
        TBackupRestoreThread t(true);
        t.Mode = 2;
        t.DatabaseFile = c.source;
        t.TargetFile = target;
        t.BackupFile = folder + "/vqacc.fbk";
        t.ReplaceMode = 1;
        t.AskInclude = 1;   // a copy asks nothing about personal numbers
        setInfo(t);
        t.USEMYNUMBER = 1;
        run(t);
        EXPECT_EQ(static_cast<bool>(t.ResultOK), c.ok) << c.name;
        EXPECT_EQ(t.ErrInfo.IsError, c.ok ? 0 : 1) << c.name;
        EXPECT_EQ(t.ErrInfo.Code, "") << c.name;
        EXPECT_EQ(t.ErrInfo.Message, "") << c.name;
        EXPECT_EQ(t.ErrInfo.Detail, "") << c.name;
        EXPECT_EQ(ui->boxes().size(), c.ok ? 0u : 1u) << c.name;
        if (!c.ok) {
            EXPECT_EQ(querySql(target, "SELECT SHOUGOU FROM ACCDEF1 WHERE REC=1"), "上書きされる会社") << c.name;
        }
    }
    EXPECT_EQ(rowCounts(target), rowCounts(db));
    EXPECT_EQ(querySql(target, "SELECT SHOUGOU FROM ACCDEF1 WHERE REC=1"), "株式会社テスト");
    EXPECT_EQ(querySql(target, "SELECT COUNT(*) FROM OPINF"), "0");
    EXPECT_EQ(querySql(db, "SELECT COUNT(*) FROM OPINF"), "1");
    EXPECT_EQ(querySql(db, "SELECT COUNT(*) FROM MYNUMBER_LOG"), "0");
    EXPECT_EQ(fileBytes(folder + "/vqacc.fbk").find("## TorveliZone"), std::string::npos);
}

TEST_F(BackupThreadTest, RestoreThatFailsIsReportedWithCode200AndKeepsTheDataSet) {
    const std::string folder = seededDataSet("00001");
    const std::string db = folder + "/rarev.uvu";
    const std::string fbk = folder + "/vqacc.fbk";
    ASSERT_TRUE(dm->BackupFDB(ProtocolLocal, "", db, fbk, false));
    const auto before = rowCounts(db);
    const std::string whole = fileBytes(fbk);
    writeBytes(fbk, whole.substr(0, whole.size() / 2));

    TBackupRestoreThread t(true);
    t.Mode = 1;
    t.DatabaseFile = db;
    t.BackupFile = fbk;
    t.ReplaceMode = 1;
    ui->answer(mrOk);   // the restore's own report
    run(t);
    expectError(t, "RestoreDatabase", "200", "データベースの復元に失敗しました。", "データベースの復元処理を中止しました。");
    ASSERT_TRUE(IsOneBox(*ui, {}));
    EXPECT_EQ(ui->boxes()[0].text.rfind("データベースのリストアに失敗しました。", 0), 0u) << ui->boxes()[0].text;
    // The personal-number check before the restore adds the settings' default rows; nothing else changed.
    auto after = rowCounts(db);
    after.erase(after.begin() + 5);
    auto expected = before;
    expected.erase(expected.begin() + 5);
    EXPECT_EQ(after, expected);
    EXPECT_EQ(querySql(db, "SELECT COUNT(*) FROM ACCREG WHERE ACODE='表示'"), "1");
    EXPECT_EQ(querySql(db, "SELECT COUNT(*) FROM OPINF"), "1");
}

TEST_F(BackupThreadTest, BackupNamedLikeItsTemporaryFileIsWrittenWhole) {
    const std::string folder = seededDataSet("00001");
    const std::string db = folder + "/rarev.uvu";
    // The temporary name itself, and a name that differs from it only in case (a file of its own here).
    for (const std::string name : {"vqacc.fb_", "VQACC.FB_"}) {
        const std::string fbk = folder + "/" + name;
        ASSERT_TRUE(dm->BackupFDB(ProtocolLocal, "", db, fbk, false)) << name;
        ASSERT_TRUE(std::filesystem::exists(fbk)) << name;
        const std::string restored = sysDir + "/r" + std::to_string(name[0]) + "/rarev.uvu";
        std::filesystem::create_directories(sysDir + "/r" + std::to_string(name[0]));
        ASSERT_TRUE(dm->RestoreFDB(ProtocolLocal, "", restored, fbk, true)) << name;
        EXPECT_EQ(rowCounts(restored), rowCounts(db)) << name;
        std::filesystem::remove(fbk);
    }
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"rarev.uvu"});
    EXPECT_TRUE(ui->boxes().empty());
}

TEST_F(BackupThreadTest, CallerWaitsProcessingEventsAndGoesOnWhenTheThreadEnds) {
    const std::string folder = seededDataSet("00001");
    TBackupRestoreThread t(true);
    t.Mode = 0;
    t.MyNumberCheck = 0;
    t.DatabaseFile = folder + "/rarev.uvu";
    t.BackupFile = folder + "/vqacc.fbk";
    bool timerRan = false;
    QTimer::singleShot(0, [&] { timerRan = true; });
    EndWatchingClock clock(t);
    t.Resume();
    WaitBackupRestore(t, 300, clock.clock());
    EXPECT_TRUE(t.IsTerminated());
    EXPECT_TRUE(t.ResultOK);
    EXPECT_TRUE(timerRan);   // the window stays alive while the steps run
    ASSERT_FALSE(clock.pauses.empty());
    for (auto ms : clock.pauses)
        EXPECT_EQ(ms, 1);
    EXPECT_LE(clock.now - clock.endSeenAt(), 1) << "the wait went on for more than a pause after the thread's end";
    // A thread that was never resumed does not hang its caller.
    TBackupRestoreThread idle(true);
    EndWatchingClock idleClock(idle);
    WaitBackupRestore(idle, 300, idleClock.clock());
    EXPECT_FALSE(idle.IsTerminated());

    // Freed while its step still waits for the main thread: the step runs and the run ends.
    std::filesystem::remove(folder + "/vqacc.fbk");
    {
        auto early = std::make_unique<TBackupRestoreThread>(true);
        early->MyNumberCheck = 0;
        early->DatabaseFile = folder + "/rarev.uvu";
        early->BackupFile = folder + "/vqacc.fbk";
        early->Resume();
    }
    EXPECT_TRUE(std::filesystem::exists(folder + "/vqacc.fbk"));
}

// Without a clock of its own the caller waits in the worker facility's loop: its timers run, the steps
// the thread hands over run on the window thread, and the wait is over once the thread itself has ended,
// whether its work succeeded or failed.
TEST_F(BackupThreadTest, CallerWaitsInTheWorkersLoopUntilTheThreadHasEnded) {
    const std::string folder = seededDataSet("00001");
    struct Case {
        const char* name;
        std::string database;
        bool ok;
    } cases[] = {{"a sound backup", folder + "/rarev.uvu", true},
                 {"a database that is not there", folder + "/missing.uvu", false}};
    for (const Case& c : cases) {
        ui->clear();
        std::filesystem::remove(folder + "/vqacc.fbk");
        TBackupRestoreThread t(true);
        t.Mode = 0;
        t.MyNumberCheck = 0;
        t.DatabaseFile = c.database;
        t.BackupFile = folder + "/vqacc.fbk";
        bool timerRan = false;
        QTimer::singleShot(0, [&] { timerRan = true; });
        t.Resume();
        WaitBackupRestore(t, 300);
        EXPECT_TRUE(t.isFinished()) << c.name << ": the wait returned before the thread had ended";
        EXPECT_TRUE(t.IsTerminated()) << c.name;
        EXPECT_EQ(t.ResultOK != 0, c.ok) << c.name;
        EXPECT_TRUE(timerRan) << c.name;
        EXPECT_EQ(std::filesystem::exists(t.BackupFile), c.ok) << c.name;
        EXPECT_EQ(t.ErrInfo.IsError, c.ok ? 0 : 1) << c.name;
        EXPECT_TRUE(ui->boxes().empty()) << c.name;
    }
    // A thread that was never resumed does not hang its caller.
    TBackupRestoreThread idle(true);
    WaitBackupRestore(idle, 300);
    EXPECT_FALSE(idle.IsTerminated());
}

// While the engine saves or restores, the window thread keeps running its timers but no key reaches a
// window: not in a call of the data module's own, nor in the thread's step, during which the windows
// otherwise take input for the step's boxes.
TEST_F(BackupThreadTest, KeysTypedWhileTheEngineWorksAreDroppedAndTimersRun) {
    const std::string folder = seededDataSet("00001");
    const std::string db = folder + "/rarev.uvu";
    const std::string fbk = folder + "/vqacc.fbk";
    const std::string restored = sysDir + "/typed/rarev.uvu";
    std::filesystem::create_directories(sysDir + "/typed");
    struct Case {
        const char* name;
        std::function<bool()> run;
    } cases[] = {
        {"a backup of the data module", [&] { return dm->BackupFDB(ProtocolLocal, "", db, fbk, false); }},
        {"a restore of the data module", [&] { return dm->RestoreFDB(ProtocolLocal, "", restored, fbk, true); }},
        {"a backup run by the thread",
         [&] {
             TBackupRestoreThread t(true);
             t.Mode = 0;
             t.MyNumberCheck = 0;
             t.DatabaseFile = db;
             t.BackupFile = fbk;
             t.Resume();
             WaitBackupRestore(t, 300);
             return t.ResultOK != 0;
         }},
    };
    for (const Case& c : cases) {
        QLineEdit field;
        field.show();
        int ticks = 0;
        QTimer typist;
        QObject::connect(&typist, &QTimer::timeout, [&] {
            ++ticks;
            QTest::keyClick(&field, Qt::Key_A);
        });
        typist.start(1);
        const bool ok = c.run();
        typist.stop();
        EXPECT_TRUE(ok) << c.name;
        EXPECT_GT(ticks, 0) << c.name << ": the window thread ran no timer";
        EXPECT_EQ(field.text(), QString()) << c.name << ": keys reached a window";
        EXPECT_TRUE(ui->boxes().empty()) << c.name;
    }
}

// A backup of a data set with 10 000 assets that begins 120 ms into the caller's first 300 ms pass: the
// caller goes on within 50 ms of the thread's end instead of at the end of the pass (at 300 ms).
TEST_F(BackupThreadTest, BackupOfALargeDataSetReturnsToItsCallerSoonAfterTheThreadEnded) {
    const std::string folder = seededDataSet("00001");
    const std::string db = folder + "/rarev.uvu";
    execSql(db, "EXECUTE BLOCK AS\nDECLARE I INTEGER = 1;\nBEGIN\n"
                "  WHILE (I <= 10000) DO\n  BEGIN\n"
                "    INSERT INTO KS_SISAN (REC, SCODE, KANRI, KCODE, HCODE, MEISYOU, GSHOUHOU, SYUTOKIN)\n"
                "    VALUES (:I, '', 'N' || LPAD(:I, 6, '0'), '', '', '資産' || :I, MOD(:I - 1, 6) + 1, 100000);\n"
                "    I = I + 1;\n  END\nEND");
    ASSERT_EQ(querySql(db, "SELECT COUNT(*) FROM KS_SISAN"), "10000");
    GatedThread t;
    t.Mode = 0;
    t.MyNumberCheck = 0;
    t.DatabaseFile = db;
    t.BackupFile = folder + "/vqacc.fbk";
    EndWatchingClock clock(t);
    clock.startAt = 120;
    clock.gate = &t.gate;
    t.Resume();
    WaitBackupRestore(t, 300, clock.clock());
    ASSERT_TRUE(t.IsTerminated());
    EXPECT_TRUE(t.ResultOK);
    EXPECT_EQ(clock.endSeenAt(), 120) << "the clock stands still while the thread works";
    EXPECT_LE(clock.now - clock.endSeenAt(), 50) << "the caller went on " << clock.now - clock.endSeenAt()
                                                 << " ms after the thread's end";
    for (auto ms : clock.pauses)
        EXPECT_EQ(ms, 1);
    // The backup is whole: restored, it holds every asset.
    const std::string restored = sysDir + "/restored/rarev.uvu";
    std::filesystem::create_directories(sysDir + "/restored");
    ASSERT_TRUE(dm->RestoreFDB(ProtocolLocal, "", restored, t.BackupFile, true));
    EXPECT_EQ(querySql(restored, "SELECT COUNT(*) FROM KS_SISAN"), "10000");
}

TEST_F(BackupThreadTest, NewThreadDefaults) {
    z5AppInfo::AppInfo.ZaimuAppTitle = "コルベル財務";
    TBackupRestoreThread t(true);
    z5AppInfo::AppInfo.ZaimuAppTitle.clear();
    EXPECT_EQ(t.Mode, 0);
    EXPECT_EQ(t.RemoteMode, 0);
    EXPECT_EQ(t.MyNumberCheck, 1);
    EXPECT_EQ(t.AddBackupInfo, 0);
    EXPECT_EQ(t.Answer, 0);
    EXPECT_EQ(t.ProcName, "コルベル財務");
    EXPECT_FALSE(t.IsTerminated());
    // Transfers of one operator on two workstations never share a key or a work file.
    SysDef.OpCode = 100001;
    SysDef.BackupWorkFolder = "/srv/work";
    SysDef.PcName = "WS01";
    const auto key1 = TBackupRestoreThread::TransferKey();
    const auto file1 = TBackupRestoreThread::TransferWorkFile();
    SysDef.PcName = "WS02";
    EXPECT_NE(TBackupRestoreThread::TransferKey(), key1);
    EXPECT_NE(TBackupRestoreThread::TransferWorkFile(), file1);
    EXPECT_EQ(key1.rfind("VQZ_100001", 0), 0u);
    EXPECT_EQ(file1.rfind("/srv/work/vqacc.100001", 0), 0u);
}

// ---- client/server: the backup travels through the file-manager database ----------------------

class BackupThreadServerTest : public BackupThreadTest {
protected:
    void SetUp() override {
        BackupThreadTest::SetUp();
        host = serverHost();
        ASSERT_FALSE(host.empty()) << "no Firebird test server: run the tests through tools/test.sh";
        ASSERT_FALSE(data.path().empty()) << "the test server has no data root";
        // The system folder, its file-manager database and the data sets lie where the server's
        // module may read and write; the work folder is the server's temporary folder.
        std::filesystem::copy_file(templateSystemDb(), data.file("vqaccdef.fdb"));
        std::filesystem::copy_file(templateFileManDb(), data.file("vqfileman.fdb"));
        ConnectMode = 1;
        SysDef.HostName = host;
        SysDef.SysDir = data.path();
        SysDef.BackupWorkFolder = work.file("bk");
    }

    // A data set with a company row in the server's data root.
    std::string serverDataSet(const std::string& name) {
        const std::string folder = data.file(name);
        std::filesystem::create_directories(folder);
        std::filesystem::copy_file(templateDataSetDb(), folder + "/rarev.uvu");
        execSql(folder + "/rarev.uvu", "INSERT INTO ACCDEF1 (REC, SHOUGOU) VALUES (1, '株式会社テスト')");
        return folder;
    }

    std::string host;
    udrtest::ServerFolder data{udrtest::serverEnv("ZR_FB_SERVER_DATA")};
    udrtest::ServerFolder work{udrtest::serverEnv("ZR_FB_SERVER_WORK")};
};

TEST_F(BackupThreadServerTest, BackupAndRestoreTravelThroughTheFileManager) {
    const std::string folder = serverDataSet("00001");
    const std::string db = folder + "/rarev.uvu";
    execSql(db, "INSERT INTO OPINF (OPCODE, JOBNAME, PCNAME) VALUES (100001, 'データ選択', 'WS09')");
    const std::string fbk = root + "/vqacc.fbk";   // on this workstation
    writeBytes(fbk, "an older backup");

    TBackupRestoreThread backup(true);
    runBackup(backup, host, db, fbk, 1);
    ASSERT_TRUE(backup.ResultOK) << backup.ErrInfo.Message;
    EXPECT_TRUE(std::filesystem::exists(TBackupRestoreThread::TransferWorkFile()));
    EXPECT_NE(fileBytes(fbk), "an older backup");
    EXPECT_EQ(querySql(data.file("vqfileman.fdb"), "SELECT COUNT(*) FROM FILETRANS"), "0");

    TBackupRestoreThread restore(true);
    ASSERT_TRUE(restore.ReadBackupInfo(fbk, true));
    const std::string target = data.file("00002");
    std::filesystem::create_directories(target);
    restore.Mode = 1;
    restore.RemoteMode = 1;
    restore.HostName = host;
    restore.DatabaseFile = target + "/rarev.uvu";
    restore.BackupFile = fbk;
    restore.ReplaceMode = 1;
    run(restore);
    ASSERT_TRUE(restore.ResultOK) << restore.ErrInfo.Message;
    EXPECT_EQ(rowCounts(target + "/rarev.uvu"), rowCounts(db));
    EXPECT_EQ(querySql(target + "/rarev.uvu", "SELECT COUNT(*) FROM OPINF"), "0");
    EXPECT_EQ(querySql(data.file("vqfileman.fdb"), "SELECT COUNT(*) FROM FILETRANS"), "0");
    EXPECT_FALSE(dm->IBFileMan.connected());
    EXPECT_TRUE(ui->boxes().empty());
}

// The files of a folder that are made or changed while the window is kept alive during a step.
class FolderWatch {
public:
    explicit FolderWatch(const std::string& folder) : folder_(folder), before_(state()) {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            ++looks;
            for (const auto& [name, stamp] : state()) {
                const auto it = before_.find(name);
                if (it == before_.end() || it->second != stamp)
                    written.insert(name);
            }
        });
        timer_.start(0);
    }
    std::set<std::string> written;
    int looks = 0;

private:
    using Stamp = std::pair<std::filesystem::file_time_type, std::uintmax_t>;
    std::map<std::string, Stamp> state() const {
        std::map<std::string, Stamp> out;
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(folder_, ec)) {
            std::error_code ec2;
            out[e.path().filename().string()] = {e.last_write_time(ec2), e.file_size(ec2)};
        }
        return out;
    }
    std::string folder_;
    std::map<std::string, Stamp> before_;
    QTimer timer_;
};

TEST_F(BackupThreadServerTest, TransferBackupsOfOneOperatorOnTwoWorkstationsNeverShareAFile) {
    const std::string folder = serverDataSet("00001");
    const std::string db = folder + "/rarev.uvu";
    const std::string fbk = root + "/vqacc.fbk";
    std::filesystem::create_directories(SysDef.BackupWorkFolder);
    // Two runs on each workstation: the second finds the work file its first run left on the server.
    std::map<std::string, std::set<std::string>> writtenBy;
    for (const char* pc : {"WS01", "WS02", "WS01", "WS02"}) {
        SysDef.PcName = pc;
        FolderWatch watch(SysDef.BackupWorkFolder);
        TBackupRestoreThread backup(true);
        runBackup(backup, host, db, fbk, 1);
        ASSERT_TRUE(backup.ResultOK) << pc << ": " << backup.ErrInfo.Message;
        ASSERT_GT(watch.looks, 0) << pc << ": the work folder was never looked at during the run";
        writtenBy[pc].insert(watch.written.begin(), watch.written.end());
    }
    // What one workstation's runs wrote on the server, the other's never touch.
    for (const std::string& name : writtenBy["WS01"])
        EXPECT_EQ(writtenBy["WS02"].count(name), 0u) << "both workstations wrote " << name;
    EXPECT_FALSE(writtenBy["WS01"].empty());
    EXPECT_TRUE(ui->boxes().empty());
}

// The server's side of the transfer refuses: the backup or restore stops with its own code, the older
// backup on this workstation and the data set on the server are left as they were.
TEST_F(BackupThreadServerTest, FailedTransferStopsWithItsOwnCode) {
    const std::string folder = serverDataSet("00001");
    const std::string db = folder + "/rarev.uvu";
    const std::string fbk = root + "/vqacc.fbk";
    TBackupRestoreThread good(true);
    runBackup(good, host, db, fbk, 1);
    ASSERT_TRUE(good.ResultOK) << good.ErrInfo.Message;
    const std::string older = fileBytes(fbk);
    execSql(db, "INSERT INTO ACCREG (AGROUP, ACODE, ATYPE, ATEXT) VALUES ('基本設定', '後から', '整数', '1')");

    const std::string fileman = data.file("vqfileman.fdb");
    execSql(fileman, "CREATE EXCEPTION E_TRANSFER_REFUSED 'transfer refused'");
    execSql(fileman, "CREATE TRIGGER FILETRANS_REFUSE FOR FILETRANS BEFORE INSERT AS BEGIN "
                     "EXCEPTION E_TRANSFER_REFUSED; END");

    TBackupRestoreThread backup(true);
    runBackup(backup, host, db, fbk, 1);
    expectError(backup, "BackupDatabase", "102", "バックアップファイルの転送処理（vqfileman.fdb）に失敗しました。",
                "データベースの保存処理を中止しました。");
    EXPECT_EQ(fileBytes(fbk), older);

    TBackupRestoreThread restore(true);
    ASSERT_TRUE(restore.ReadBackupInfo(fbk, true));
    restore.Mode = 1;
    restore.RemoteMode = 1;
    restore.HostName = host;
    restore.DatabaseFile = db;
    restore.BackupFile = fbk;
    restore.ReplaceMode = 1;
    run(restore);
    expectError(restore, "RestoreDatabase", "203", "バックアップファイルの転送処理（vqfileman.fdb）に失敗しました。",
                "データベースの復元処理を中止しました。");
    EXPECT_EQ(querySql(db, "SELECT COUNT(*) FROM ACCREG WHERE ACODE='後から'"), "1");   // not restored over
    EXPECT_FALSE(dm->IBFileMan.connected());
    EXPECT_TRUE(ui->boxes().empty());
}

TEST_F(BackupThreadServerTest, ServerBackupReplacesTheOlderBackupOnTheServerOnlyWhenWhole) {
    const std::string folder = serverDataSet("00001");
    const std::string db = folder + "/rarev.uvu";
    const std::string fbk = folder + "/vqacc.fbk";   // on the server
    writeBytes(fbk, "an older backup");

    TBackupRestoreThread backup(true);
    runBackup(backup, host, db, fbk);
    ASSERT_TRUE(backup.ResultOK) << backup.ErrInfo.Message;
    EXPECT_NE(fileBytes(fbk), "an older backup");
    EXPECT_FALSE(std::filesystem::exists(fbk + ".fb_"));
    TBackupRestoreThread info(true);
    EXPECT_TRUE(info.ReadBackupInfo(fbk, false));
    EXPECT_EQ(info.SHOUGOU, "株式会社テスト");
    EXPECT_TRUE(ui->boxes().empty());

    // Restored over the data set on the server: the trial beside it goes, the data set is replaced.
    execSql(db, "INSERT INTO ACCREG (AGROUP, ACODE, ATYPE, ATEXT) VALUES ('基本設定', '後から', '整数', '1')");
    TBackupRestoreThread restore(true);
    ASSERT_TRUE(restore.ReadBackupInfo(fbk, true));
    restore.Mode = 1;
    restore.HostName = host;
    restore.DatabaseFile = db;
    restore.BackupFile = fbk;
    restore.ReplaceMode = 1;
    run(restore);
    ASSERT_TRUE(restore.ResultOK) << restore.ErrInfo.Message;
    EXPECT_EQ(querySql(db, "SELECT COUNT(*) FROM ACCREG WHERE ACODE='後から'"), "0");
    EXPECT_FALSE(std::filesystem::exists(db + ".rs_"));
    EXPECT_TRUE(ui->boxes().empty());
}

// On a client/server workstation the server's file operations put the restored database in place. A
// restore that fails leaves the data set as it was; a sound one replaces it, with its procedures and
// triggers (the journal's totals upkeep among them) as they were and as active. Either way nothing is
// left beside it in its folder (no trial, no temporary file of a copy). Through the services the server
// itself reads the backup, and its restore is weak at two places this program cannot help: a length
// overwritten in the middle ends the server's process, and a backup cut short has it close the file's
// descriptor twice (the second close then hits whatever the server opened meanwhile). There the failing
// backup is one whose own description is overwritten, which the server refuses before anything else.
TEST_F(BackupThreadServerTest, ServerRestoreReplacesTheDataSetWholeOrNotAtAll) {
    const std::string folder = serverDataSet("00001");
    const std::string db = folder + "/rarev.uvu";
    const std::string fbk = root + "/vqacc.fbk";   // on this workstation
    ConnectMode = 0;
    ASSERT_TRUE(dm->BackupFDB(ProtocolLocal, "", db, fbk, false));
    ConnectMode = 1;
    const std::string whole = fileBytes(fbk);
    std::string damaged = whole;
    for (std::size_t i = damaged.size() / 2; i < damaged.size() / 2 + 4096 && i < damaged.size(); ++i)
        damaged[i] = '\xFF';
    std::string unreadable = whole;
    for (std::size_t i = 0; i < 4096 && i < unreadable.size(); ++i)
        unreadable[i] = '\xFF';
    const auto folderNames = [&] {
        std::set<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(folder))
            names.insert(e.path().filename().string());
        return names;
    };
    const auto objects = [&] {
        return querySql(db, "SELECT LIST(N, ',') FROM (SELECT TRIM(RDB$TRIGGER_NAME) || ':' || "
                            "COALESCE(RDB$TRIGGER_INACTIVE, 0) AS N FROM RDB$TRIGGERS WHERE "
                            "COALESCE(RDB$SYSTEM_FLAG, 0) = 0 UNION ALL SELECT TRIM(RDB$PROCEDURE_NAME) "
                            "FROM RDB$PROCEDURES WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 1)");
    };
    const std::set<std::string> before = folderNames();
    const std::string objectsBefore = objects();
    ASSERT_NE(objectsBefore.find("SIWAKE_AFTER_INSERT:0"), std::string::npos) << objectsBefore;

    struct Case {
        const char* name;
        bool tool;   // the command-line tool instead of the server's services
        const std::string& backup;
    } cases[] = {{"services, description overwritten", false, unreadable},
                 {"tool, damaged backup", true, damaged},
                 {"services, sound backup", false, whole},
                 {"tool, sound backup", true, whole}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const bool sound = &c.backup == &whole;
        execSql(db, "DELETE FROM ACCREG WHERE ACODE='後から'");
        execSql(db, "INSERT INTO ACCREG (AGROUP, ACODE, ATYPE, ATEXT) VALUES ('基本設定', '後から', '整数', '1')");
        writeBytes(fbk, c.backup);
        ui->clear();
        if (!sound)
            ui->answer(mrOk);
        const bool ok = c.tool ? dm->RestoreFDBByGbak(0, host, db, fbk, true) : dm->RestoreFDB(ProtocolTCP, host, db, fbk, true);
        EXPECT_EQ(ok, sound);
        EXPECT_EQ(querySql(db, "SELECT COUNT(*) FROM ACCREG WHERE ACODE='後から'"), sound ? "0" : "1");
        EXPECT_EQ(querySql(db, "SELECT SHOUGOU FROM ACCDEF1"), "株式会社テスト");
        EXPECT_EQ(objects(), objectsBefore);
        EXPECT_EQ(dm->ValidateFDB(ProtocolLocal, "", db), TValidateResult::Sound);
        EXPECT_EQ(folderNames(), before);
        if (sound) {
            EXPECT_TRUE(ui->boxes().empty());
            continue;
        }
        ASSERT_TRUE(IsOneBox(*ui, {}));
        EXPECT_EQ(ui->boxes()[0].text.rfind("データベースのリストアに失敗しました。", 0), 0u) << ui->boxes()[0].text;
        // The tool hands the server what it reads: the damage is found before the server sees any of it.
        if (c.tool) {
            EXPECT_NE(ui->boxes()[0].text.find("バックアップファイルが破損している可能性があります。"), std::string::npos)
                << ui->boxes()[0].text;
        }
    }
}

// A sound restore with the command-line tool restores once, on this computer and through the server:
// the new database is made beside the data set and takes its place, with nothing left beside it.
// Through the server a trial of the backup's metadata, in the tool's own process, comes first. A
// stand-alone workstation's restore is the tool's one run, which proves the backup as it restores it:
// the backup is read once, with no trial before.
TEST_F(BackupThreadServerTest, SoundToolRestoreRestoresOnce) {
    // Without the file-manager database a client/server workstation restores with the tool.
    std::filesystem::remove(data.file("vqfileman.fdb"));
    const std::string log = root + "/gbak-runs.log";
    const std::string tool = root + "/logging-gbak.sh";
    writeBytes(tool, "#!/bin/sh\necho \"$*\" >> \"" + log + "\"\nexec /usr/bin/gbak \"$@\"\n");
    std::filesystem::permissions(tool, std::filesystem::perms::owner_all);
    struct Case {
        const char* name;
        bool throughServer;
        byte remoteMode;   // 0: a stand-alone workstation, whose engine restores in a child process
    } cases[] = {{"this computer", false, 1}, {"through the server", true, 1}, {"stand-alone", false, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = serverDataSet(c.throughServer ? "00002" : c.remoteMode == 0 ? "00003" : "00001");
        const std::string db = folder + "/rarev.uvu";
        const std::string fbk = root + "/" + (c.throughServer ? "s" : "l") + "-vqacc.fbk";   // on this workstation
        ConnectMode = 0;
        ASSERT_TRUE(dm->BackupFDB(ProtocolLocal, "", db, fbk, false));
        execSql(db, "INSERT INTO ACCREG (AGROUP, ACODE, ATYPE, ATEXT) VALUES ('基本設定', '後から', '整数', '1')");
        const std::string hostName = c.throughServer ? host : std::string();
        ConnectMode = c.throughServer ? 1 : 0;
        SysDef.HostName = hostName;
        std::filesystem::remove(log);
        ::setenv("ZR_GBAK", tool.c_str(), 1);
        TBackupRestoreThread t(true);
        t.Mode = 1;
        t.RemoteMode = c.remoteMode;
        t.MyNumberCheck = 0;
        t.HostName = hostName;
        t.DatabaseFile = db;
        t.BackupFile = fbk;
        t.ReplaceMode = 1;
        run(t);
        ::unsetenv("ZR_GBAK");
        ASSERT_TRUE(t.ResultOK) << t.ErrInfo.Message;
        std::vector<std::string> runs;
        {
            std::ifstream in(log);
            for (std::string line; std::getline(in, line);)
                runs.push_back(line);
        }
        ASSERT_EQ(runs.size(), c.throughServer ? 2u : 1u) << "the tool ran " << runs.size() << " times";
        if (c.throughServer) {
            EXPECT_EQ(runs[0].rfind("-c -m ", 0), 0u) << runs[0];
            EXPECT_EQ(runs[0].find(folder), std::string::npos) << "the trial restores on this computer: " << runs[0];
        }
        const std::string& restore = runs.back();
        EXPECT_EQ(restore.rfind("-rep ", 0), 0u) << restore;
        EXPECT_NE(restore.find(folder + "/.rarev.uvu.new-0-0"), std::string::npos) << "restored beside the data set: " << restore;
        EXPECT_EQ(querySql(db, "SELECT COUNT(*) FROM ACCREG WHERE ACODE='後から'"), "0");
        EXPECT_EQ(querySql(db, "SELECT SHOUGOU FROM ACCDEF1"), "株式会社テスト");
        for (const char* left : {".rs_", ".sv_"})
            EXPECT_FALSE(std::filesystem::exists(db + left)) << left;
        EXPECT_TRUE(ui->boxes().empty());
    }
}

// What the caller prepares in the new database is in it when it replaces the old one, and a failure
// there fails the run and keeps the old database, for a restore and a copy alike.
TEST_F(BackupThreadTest, PreparedRestoreReplacesTheTargetOnlyWhenThePreparationSucceeds) {
    const std::string folder = seededDataSet("00001");
    const std::string db = folder + "/rarev.uvu";
    const std::string fbk = folder + "/vqacc.fbk";
    {
        TBackupRestoreThread backup(true);
        backup.Mode = 0;
        backup.DatabaseFile = db;
        backup.BackupFile = fbk;
        backup.ReplaceMode = 1;
        run(backup);
        ASSERT_TRUE(backup.ResultOK) << backup.ErrInfo.Message;
    }
    struct Case {
        const char* name;
        std::int32_t mode;
        bool fails;
    };
    int made = 1;
    for (const Case& c : {Case{"restore", 1, false}, Case{"restore, preparation fails", 1, true},
                          Case{"copy", 2, false}, Case{"copy, preparation fails", 2, true}}) {
        SCOPED_TRACE(c.name);
        ui->clear();
        const std::string target = seededDataSet("0000" + std::to_string(++made)) + "/rarev.uvu";
        execSql(target, "UPDATE ACCDEF1 SET SHOUGOU='上書きされる会社'");
        if (c.fails)
            ui->answer(mrOk);   // the restore's failure report
        TBackupRestoreThread t(true);
        t.Mode = c.mode;
        t.DatabaseFile = c.mode == 1 ? target : db;
        t.TargetFile = target;
        t.BackupFile = c.mode == 1 ? fbk : folder + "/copy.fbk";
        t.ReplaceMode = 1;
        t.AskInclude = 1;
        std::string preparedFile;
        bool onMainThread = false;
        t.PrepareRestored = [&](const std::string& Host, const std::string& File) {
            preparedFile = File;
            onMainThread = QThread::currentThread() == QCoreApplication::instance()->thread();
            EXPECT_TRUE(Host.empty());
            execSql(File, "UPDATE ACCDEF1 SET SHOUGOU='準備済み'");
            if (c.fails)
                throw std::runtime_error("preparation failed");
        };
        run(t);
        EXPECT_EQ(static_cast<bool>(t.ResultOK), !c.fails);
        EXPECT_TRUE(onMainThread);
        EXPECT_NE(preparedFile, target);
        EXPECT_EQ(std::filesystem::path(preparedFile).parent_path(), std::filesystem::path(target).parent_path());
        EXPECT_FALSE(std::filesystem::exists(preparedFile));
        EXPECT_EQ(querySql(target, "SELECT SHOUGOU FROM ACCDEF1 WHERE REC=1"), c.fails ? "上書きされる会社" : "準備済み");
    }
}


// A restore through the server does its file checks and its swap on one connection to the system
// database: opened for it when none was open and closed again after, left open when it was.
TEST_F(BackupThreadServerTest, ServerRestoreLeavesTheSystemConnectionAsItFoundIt) {
    const std::string folder = serverDataSet("00001");
    const std::string db = folder + "/rarev.uvu";
    const std::string fbk = root + "/vqacc.fbk";
    ConnectMode = 0;
    ASSERT_TRUE(dm->BackupFDB(ProtocolLocal, "", db, fbk, false));
    ConnectMode = 1;
    for (const bool connectedBefore : {false, true}) {
        SCOPED_TRACE(connectedBefore ? "connection open before" : "no connection before");
        if (connectedBefore) {
            ASSERT_TRUE(dm->fnAccDefConnected(host, 0));
        }
        execSql(db, "UPDATE ACCDEF1 SET SHOUGOU = '後から'");
        ui->clear();
        EXPECT_TRUE(dm->RestoreFDB(ProtocolTCP, host, db, fbk, true));
        EXPECT_TRUE(ui->boxes().empty()) << (ui->boxes().empty() ? "" : ui->boxes()[0].text);
        EXPECT_EQ(dm->IBDatabaseDEF.connected(), connectedBefore);
        EXPECT_EQ(querySql(db, "SELECT SHOUGOU FROM ACCDEF1"), "株式会社テスト");
        EXPECT_EQ(dm->ValidateFDB(ProtocolLocal, "", db), TValidateResult::Sound);
        dm->IBDatabaseDEF.disconnect();
    }
}


// The system database is restored through the server while the restore's own owner lock is held on an
// attachment of its own there: that attachment is no other operator's. Any other attachment is, even one
// of this same process (a second connection as another operator's program would hold it): the thread's
// first check and the check just before the swap both still refuse with the in-use text.
TEST_F(BackupThreadServerTest, SystemDatabaseRestoreLeavesOutOnlyTheOwnerLocksOwnAttachment) {
    const std::string sysDb = data.file("vqaccdef.fdb");
    execSql(sysDb, "INSERT INTO SYSREG (OPCODE, SCODE, STYPE, STEXT) VALUES (-7, '復元前', '文字', '1')");
    const std::string fbk = root + "/vqacc.fbk";   // on this workstation
    ConnectMode = 0;
    ASSERT_TRUE(dm->BackupFDB(ProtocolLocal, "", sysDb, fbk, false));
    ConnectMode = 1;
    const std::string kInUseText = "このデータは、他のオペレータが使用中のため復元処理を行うことが出来ません。";
    struct Case {
        const char* name;
        bool byThread;        // the whole thread, else the data module's restore (its check before the swap)
        bool secondAttached;  // another connection of this process to the system database
    };
    for (const Case c : {Case{"thread, own lock only", true, false}, Case{"thread, second attachment", true, true},
                         Case{"restore, own lock only", false, false}, Case{"restore, second attachment", false, true}}) {
        SCOPED_TRACE(c.name);
        execSql(sysDb, "DELETE FROM SYSREG WHERE OPCODE=-7");
        ui->clear();
        std::optional<fb::Database> second;
        if (c.secondAttached) {
            second.emplace();
            test::SetTestDatabase(*second, host + ":" + sysDb);
            second->connect();
        }
        if (c.byThread) {
            TBackupRestoreThread t(true);
            t.Mode = 1;
            t.RemoteMode = 1;
            t.MyNumberCheck = 0;
            t.HostName = host;
            t.DatabaseFile = sysDb;
            t.BackupFile = fbk;
            t.ReplaceMode = 1;
            run(t);
            if (c.secondAttached)
                expectError(t, "RestoreDatabase", "202", kInUseText, "データベースの復元処理を中止しました。");
            else
                EXPECT_TRUE(t.ResultOK) << t.ErrInfo.Code << " " << t.ErrInfo.Message;
        } else {
            if (c.secondAttached)
                ui->answer(mrOk);
            EXPECT_EQ(dm->RestoreFDB(ProtocolTCP, host, sysDb, fbk, true), !c.secondAttached);
            if (c.secondAttached) {
                ASSERT_EQ(ui->boxes().size(), 1u);
                EXPECT_NE(ui->boxes()[0].text.find(kInUseText), std::string::npos) << ui->boxes()[0].text;
            }
        }
        if (second)
            second->disconnect();
        EXPECT_EQ(querySql(host + ":" + sysDb, "SELECT COUNT(*) FROM SYSREG WHERE OPCODE=-7"),
                  c.secondAttached ? "0" : "1");
        if (!c.secondAttached) {
            EXPECT_TRUE(ui->boxes().empty()) << ui->boxes()[0].text;
        }
    }
}


// A damaged backup is proved on this computer before a restore service reads it: a trial restore of its
// metadata by the command-line tool in a process of its own. Damaged (4 KB overwritten inside its data,
// or cut short), it is refused with the damage named and never reaches the service: not the server's
// (through the file manager, nothing is carried over; without it, not the server the tool would hand it
// to) and not this process's own engine. A sound backup still restores every way.
TEST_F(BackupThreadServerTest, DamagedBackupIsRefusedBeforeAnyRestoreServiceReadsIt) {
    const std::string source = serverDataSet("00001");
    const std::string sourceDb = source + "/rarev.uvu";
    execSql(sourceDb, "CREATE TABLE RESTORE_BULK (N INTEGER, T VARCHAR(200))");
    execSql(sourceDb, "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 20000) DO BEGIN "
                      "INSERT INTO RESTORE_BULK VALUES (:I, LPAD('', 150, 'x')); I = I + 1; END END");
    const std::string fbk = root + "/vqacc.fbk";   // on this workstation
    ConnectMode = 0;
    ASSERT_TRUE(dm->BackupFDB(ProtocolLocal, "", sourceDb, fbk, false));
    const std::string whole = fileBytes(fbk);
    std::string overwritten = whole;
    for (std::size_t i = whole.size() / 2; i < whole.size() / 2 + 4096 && i < whole.size(); ++i)
        overwritten[i] = '\xFF';
    const std::string cut = whole.substr(0, whole.size() * 2 / 3);

    struct Case {
        const char* name;
        bool server;   // through the file manager to the server's services, else this computer's engine
        const std::string& backup;
        bool tool = false;   // a server without the file manager: the command-line tool restores (rows last)
    } cases[] = {{"server, 4 KB overwritten", true, overwritten}, {"server, cut short", true, cut},
                 {"this computer, 4 KB overwritten", false, overwritten}, {"this computer, cut short", false, cut},
                 {"server, sound", true, whole},        {"this computer, sound", false, whole},
                 {"server by the tool, 4 KB overwritten", true, overwritten, true},
                 {"server by the tool, cut short", true, cut, true},
                 {"server by the tool, sound", true, whole, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const bool sound = &c.backup == &whole;
        if (c.tool)
            std::filesystem::remove(data.file("vqfileman.fdb"));
        ConnectMode = c.server ? 1 : 0;
        const std::string target = c.server ? data.file("00002") : sysDir + "/00002";
        std::filesystem::remove_all(target);
        std::filesystem::create_directories(target);
        std::filesystem::remove(TBackupRestoreThread::TransferWorkFile());
        writeBytes(fbk, c.backup);
        ui->clear();
        if (!sound)
            ui->answer(mrOk);
        TBackupRestoreThread t(true);
        t.Mode = 1;
        t.RemoteMode = c.server ? 1 : 0;
        t.HostName = c.server ? host : "";
        t.DatabaseFile = target + "/rarev.uvu";
        t.BackupFile = fbk;
        t.ReplaceMode = 1;
        run(t);
        EXPECT_EQ(fileBytes(fbk), c.backup);
        if (sound) {
            EXPECT_TRUE(t.ResultOK) << t.ErrInfo.Message;
            EXPECT_EQ(querySql(target + "/rarev.uvu", "SELECT COUNT(*) FROM RESTORE_BULK"), "20000");
            EXPECT_TRUE(ui->boxes().empty());
            continue;
        }
        expectError(t, "RestoreDatabase", "200", "データベースの復元に失敗しました。", "データベースの復元処理を中止しました。");
        ASSERT_TRUE(IsOneBox(*ui, {}));
        EXPECT_EQ(ui->boxes()[0].text.rfind("データベースのリストアに失敗しました。", 0), 0u) << ui->boxes()[0].text;
        EXPECT_NE(ui->boxes()[0].text.find("バックアップファイルが破損している可能性があります。"), std::string::npos)
            << ui->boxes()[0].text;
        EXPECT_FALSE(std::filesystem::exists(target + "/rarev.uvu"));
        EXPECT_FALSE(std::filesystem::exists(TBackupRestoreThread::TransferWorkFile()));
        if (!c.tool)
            EXPECT_EQ(querySql(data.file("vqfileman.fdb"), "SELECT COUNT(*) FROM FILETRANS"), "0");
        else
            EXPECT_EQ(std::filesystem::directory_iterator(target), std::filesystem::directory_iterator()) << "left in " << target;
    }
}

// A sound backup of another database than a data set (the system database's, the file manager's) is
// refused on every way a data set is restored, in the restore's own words ("not this product's data",
// the code of a file that is no data set) and without any other box; the data set it was to replace
// stays as it was, nothing is left beside it and the file manager holds nothing.
TEST_F(BackupThreadServerTest, BackupOfAnotherDatabaseIsRefusedBeforeItReplacesTheDataSet) {
    const std::string others = root + "/others";
    std::filesystem::create_directories(others);
    const std::string systemDb = others + "/vqaccdef.fdb";
    const std::string fileManDb = others + "/vqfileman.fdb";
    std::filesystem::copy_file(templateSystemDb(), systemDb);
    std::filesystem::copy_file(templateFileManDb(), fileManDb);
    const std::string systemFbk = root + "/system.fbk";
    const std::string fileManFbk = root + "/fileman.fbk";
    ConnectMode = 0;
    ASSERT_TRUE(dm->BackupFDB(ProtocolLocal, "", systemDb, systemFbk, false));
    ASSERT_TRUE(dm->BackupFDB(ProtocolLocal, "", fileManDb, fileManFbk, false));
    const std::string fbk = root + "/vqacc.fbk";   // on this workstation

    struct Case {
        const char* name;
        bool server;   // the data set on the server, else on this computer
        bool tool;     // a server without the file manager: the command-line tool restores
        const std::string& backup;
    } cases[] = {{"this computer, system database", false, false, systemFbk},
                 {"this computer, file-manager database", false, false, fileManFbk},
                 {"server through the file manager, system database", true, false, systemFbk},
                 {"server by the tool, system database", true, true, systemFbk}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.tool)
            std::filesystem::remove(data.file("vqfileman.fdb"));
        ConnectMode = c.server ? 1 : 0;
        const std::string folder = c.server ? data.file("00003") : sysDir + "/00003";
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        std::filesystem::copy_file(templateDataSetDb(), folder + "/rarev.uvu");
        const std::string db = folder + "/rarev.uvu";
        execSql(db, "INSERT INTO ACCDEF1 (REC, SHOUGOU) VALUES (1, '株式会社テスト')");
        execSql(db, "INSERT INTO OPINF (OPCODE, JOBNAME, PCNAME) VALUES (100001, 'データ選択', 'WS09')");
        const auto names = [&] {
            std::set<std::string> all;
            for (const auto& e : std::filesystem::directory_iterator(folder))
                all.insert(e.path().filename().string());
            return all;
        };
        const std::set<std::string> before = names();
        std::filesystem::copy_file(c.backup, fbk, std::filesystem::copy_options::overwrite_existing);
        const std::string bytes = fileBytes(fbk);
        ui->clear();
        TBackupRestoreThread t(true);
        t.Mode = 1;
        t.RemoteMode = c.server ? 1 : 0;
        t.HostName = c.server ? host : "";
        t.DatabaseFile = db;
        t.BackupFile = fbk;
        t.ReplaceMode = 1;
        run(t);
        expectError(t, "RestoreDatabase", "201", "指定されたファイルはコルベル財務用のデータではありません。",
                    "データベースの復元処理を中止しました。");
        EXPECT_TRUE(ui->boxes().empty()) << ui->boxes()[0].text;
        EXPECT_EQ(querySql(db, "SELECT SHOUGOU FROM ACCDEF1"), "株式会社テスト");
        EXPECT_EQ(querySql(db, "SELECT COUNT(*) FROM OPINF"), "1");
        EXPECT_EQ(names(), before);
        EXPECT_EQ(fileBytes(fbk), bytes);
        if (c.server && !c.tool) {
            EXPECT_EQ(querySql(data.file("vqfileman.fdb"), "SELECT COUNT(*) FROM FILETRANS"), "0");
        }
    }
}

// ---- a server lost in the middle of a restore ---------------------------------------------------

// A Firebird server of one test alone (tools/test-services.sh in a folder of the test's own), so that
// killing it leaves the test command's server to the other tests.
class DisposableServer {
public:
    explicit DisposableServer(const std::string& folder) : folder_(folder) {
        std::filesystem::create_directories(folder_);
        if (!script("start"))
            return;
        std::ifstream env(folder_ + "/fbserver.env");
        for (std::string line; std::getline(env, line);)
            if (line.rfind("ZR_FB_SERVER=", 0) == 0)
                host = line.substr(13);
        std::ifstream(folder_ + "/fbserver/server.pid") >> pid;
    }
    ~DisposableServer() { script("stop"); }
    DisposableServer(const DisposableServer&) = delete;
    DisposableServer& operator=(const DisposableServer&) = delete;

    std::string host;
    pid_t pid = 0;

private:
    bool script(const char* action) {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start("bash", {QString::fromStdString(ZR_SOURCE_DIR + "/tools/test-services.sh"), action,
                         QString::fromStdString(folder_), "firebird"});
        return p.waitForFinished(120000) && p.exitCode() == 0;
    }
    std::string folder_;
};

// The server goes away while its restore service works (stopped, then killed: the restore is certainly
// still running). The report of the lost connection asks the program to end, as it does in the program;
// the restore call still returns, with its failure, and the data set in place stays as it was. It used
// to wait for ever, spinning.
TEST_F(BackupThreadTest, RestoreWhoseServerIsLostReturnsWithItsFailure) {
    DisposableServer server(root + "/server");
    ASSERT_FALSE(server.host.empty()) << "no disposable Firebird server";
    ASSERT_GT(server.pid, 0);
    const std::string folder = seededDataSet("00001");
    const std::string db = folder + "/rarev.uvu";
    // Enough rows that the server's restore is still at work when it is stopped.
    execSql(db, "CREATE TABLE RESTORE_BULK (N INTEGER, T VARCHAR(200))");
    execSql(db, "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 200000) DO BEGIN "
                "INSERT INTO RESTORE_BULK VALUES (:I, LPAD('', 150, 'x')); I = I + 1; END END");
    const std::string fbk = root + "/vqacc.fbk";
    ASSERT_TRUE(dm->BackupFDB(ProtocolLocal, "", db, fbk, false));
    const auto before = rowCounts(db);

    std::atomic<bool> stopped{false};
    std::thread killer([&] {
        // The new database appears beside the data set when the server's restore begins.
        for (int i = 0; i < 60000 && !std::filesystem::exists(folder + "/.rarev.uvu.new-0-0"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ::kill(server.pid, SIGSTOP);
        stopped = true;
        ::kill(server.pid, SIGKILL);
    });
    // The program's own ending: every event loop is asked to return.
    ScopedService<uAccFunction::IIBErrorEnding> realEnding(std::make_unique<uAccFunction::TLeaveEventLoopsEnding>());
    ui->answer(mrOk);   // the lost connection's box
    TBackupRestoreThread t(true);
    t.Mode = 1;
    t.HostName = server.host;
    t.DatabaseFile = db;
    t.BackupFile = fbk;
    t.ReplaceMode = 1;
    {
        test::HangGuard guard(300, "the restore whose server was lost");
        t.Resume();
        WaitBackupRestore(t);
    }
    killer.join();
    EXPECT_TRUE(stopped);
    EXPECT_TRUE(t.IsTerminated());
    EXPECT_FALSE(t.ResultOK);
    EXPECT_EQ(t.ErrInfo.Code, "200");
    EXPECT_EQ(IBErrorEnding, 1);
    ASSERT_FALSE(ui->boxes().empty());
    EXPECT_NE(ui->boxes()[0].text.find("Firebirdサービス(RDBMS)との通信が切断されました。"), std::string::npos)
        << ui->boxes()[0].text;
    // The personal-number check before the restore adds the settings' default rows; nothing else changed.
    auto after = rowCounts(db);
    after.erase(after.begin() + 5);
    auto expected = before;
    expected.erase(expected.begin() + 5);
    EXPECT_EQ(after, expected);
    EXPECT_EQ(querySql(db, "SELECT COUNT(*) FROM RESTORE_BULK"), "200000");
    // The ending the program asked for is taken back for the tests that follow in this process.
    QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
}

} // namespace
} // namespace zr::testdm
