// A restore killed at any moment: a child process restores a data set, locally through this process's
// engine or with the command-line tool through the loopback server, and is killed at points spread over
// the whole run. After every kill the start-up recovery runs; the data set must then open and hold the
// rows of the old database or of the backup, never be empty or damaged, and no copy aside or half-made
// database may be left beside it. Also: each kind of leftover a cut-off restore leaves, settled.
#include "uAccDM_fixture.h"

#include "common/build_dirs.h"
#include "common/kill_runs.h"
#include "common/slow_suites.h"
#include "common/test_database.h"
#include "common/udr_test_env.h"
#include "platform/child_process.h"
#include "platform/fb/services.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <cstdio>
#include <iterator>
#include <optional>

namespace zr::testdm {
namespace {

enum class Way { Local, Tool };

class RestoreKillTest : public DataModuleTest {
protected:
    // Settings of the run as the program has them: stand-alone on this computer, or client/server with
    // the system database in the server's data root (its file procedures do the server's file work).
    void useServer(const std::string& host, const std::string& dataRoot) {
        ConnectMode = 1;
        SysDef.HostName = host;
        SysDef.SysDir = dataRoot;
    }
};

// Run only as the child of the tests below: one restore, as the environment says, until it ends or is
// killed.
TEST_F(RestoreKillTest, ChildRestore) {
    const char* db = std::getenv("ZR_KILL_CHILD_DB");
    const char* fbk = std::getenv("ZR_KILL_CHILD_FBK");
    const char* host = std::getenv("ZR_KILL_CHILD_HOST");
    if (!db || !fbk || !host)
        GTEST_SKIP() << "runs only as the child of the restore kill tests";
    if (*host)
        useServer(host, std::getenv("ZR_KILL_CHILD_SYSDIR"));
    std::fputs("RESTORING\n", stdout);
    std::fflush(stdout);
    // Through the server: with the command-line tool, or (ZR_KILL_CHILD_SERVICE) by the server's own
    // restore service, which goes on after its client has died.
    const bool ok = !*host                                  ? dm->RestoreFDB(ProtocolLocal, "", db, fbk, true)
                    : std::getenv("ZR_KILL_CHILD_SERVICE") ? dm->RestoreFDB(ProtocolTCP, host, db, fbk, true)
                                                            : dm->RestoreFDBByGbak(0, host, db, fbk, true);
    EXPECT_TRUE(ok);
    std::printf("RESULT %d\n", ok ? 1 : 0);
    std::fflush(stdout);
}

struct KillOutcome {
    int oldRows = 0;    // runs after which the old database was in place
    int newRows = 0;    // runs after which the restored one was
};

// Runs the child `runs` times against db/fbk and kills it at points spread over one uninterrupted
// run's length (measured first) and past it; after each run recovers as a start of the program does and checks
// the data set. The points come from a fixed seed: every test run kills at the same fractions.
KillOutcome killRestores(TDM& dm, const std::string& db, const std::string& fbk, const std::string& host,
                         const std::string& sysDir, int runs) {
    KillOutcome outcome;
    const std::string before = querySql(db, "SELECT COUNT(*) FROM ACCDEF1");
    // Each child gets lock files of its own: one killed mid-restore leaves its engine's lock files as
    // they were, and neither this process nor the next child may meet them.
    QTemporaryDir locks;
    int started = 0;
    auto addMarker = [&] {
        if (markerCount(db) == "0")
            execSql(db, "INSERT INTO ACCREG (AGROUP, ACODE, ATYPE, ATEXT) VALUES ('基本設定', '後から', '整数', '1')");
    };
    testcat::KillRuns kills;
    kills.reset = addMarker;
    kills.start = [&](test::RaceChild& child) {
        auto env = killableChildEnvironment(locks.path().toStdString() + "/child-" + std::to_string(++started));
        env.insert("ZR_KILL_CHILD_DB", QString::fromStdString(db));
        env.insert("ZR_KILL_CHILD_FBK", QString::fromStdString(fbk));
        env.insert("ZR_KILL_CHILD_HOST", QString::fromStdString(host));
        env.insert("ZR_KILL_CHILD_SYSDIR", QString::fromStdString(sysDir));
        return child.start(env, "RestoreKillTest.ChildRestore", "RESTORING");
    };
    kills.afterWhole = [&] {
        EXPECT_EQ(markerCount(db), "0") << "the uninterrupted restore did not replace the database";
    };
    // Spread over the run and past it (runs differ in length on a busy machine), so that the swap and
    // the time after it are hit as well.
    kills.past = 1.5;
    kills.afterKill = [&] {
        // The next start of the program.
        dm.RecoverRestores();

        std::string marker;
        try {
            marker = markerCount(db);
        } catch (const std::exception& e) {
            ADD_FAILURE() << "the data set does not open: " << e.what();
            return;
        }
        EXPECT_TRUE(marker == "0" || marker == "1") << marker;
        EXPECT_EQ(querySql(db, "SELECT COUNT(*) FROM ACCDEF1"), before) << "the data set lost its rows";
        EXPECT_EQ(dm.ValidateFDB(ProtocolLocal, "", db), TValidateResult::Sound) << test::ValidationReport(db);
        (marker == "1" ? outcome.oldRows : outcome.newRows)++;
        for (const char* left : {".sv_", ".rs_"})
            EXPECT_FALSE(std::filesystem::exists(db + left)) << left << " left beside the data set";
    };
    testcat::RunKilledAnywhere(kills, runs);
    return outcome;
}

// Kills per test: a few on every test run, spread over the restore and past it; ZR_KILL_RUNS sets
// another number for a longer hunt (each run starts a process, a few seconds on a busy machine).
int killRuns(int usual) { return test::CaseCount("ZR_KILL_RUNS", usual); }

// Where the kills fell depends on the machine's speed; the counts go into the test's record, not into
// its verdict (the uninterrupted run has already shown the new database taking its place).
void recordOutcome(const KillOutcome& o) {
    ::testing::Test::RecordProperty("old_rows", o.oldRows);
    ::testing::Test::RecordProperty("new_rows", o.newRows);
}

TEST_F(RestoreKillTest, LocalRestoreKilledAnywhereLeavesTheOldOrTheNewDatabase) {
    const std::string folder = makeDataSet("00001");
    const std::string db = folder + "/rarev.uvu";
    execSql(db, "INSERT INTO ACCDEF1 (REC, SHOUGOU) VALUES (1, '株式会社テスト')");
    const std::string fbk = root + "/vqacc.fbk";
    ASSERT_TRUE(dm->BackupFDB(ProtocolLocal, "", db, fbk, false));

    const KillOutcome o = killRestores(*dm, db, fbk, "", "", killRuns(6));
    recordOutcome(o);
    EXPECT_TRUE(ui->boxes().empty());
}

TEST_F(RestoreKillTest, ToolRestoreThroughTheServerKilledAnywhereLeavesTheOldOrTheNewDatabase) {
    ZR_DM_REQUIRE_SERVER(host);
    udrtest::ServerFolder data{udrtest::serverEnv("ZR_FB_SERVER_DATA")};
    ASSERT_FALSE(data.path().empty()) << "the test server has no data root";
    std::filesystem::copy_file(templateSystemDb(), data.file("vqaccdef.fdb"));
    const std::string folder = data.file("00001");
    std::filesystem::create_directories(folder);
    const std::string db = folder + "/rarev.uvu";
    std::filesystem::copy_file(templateDataSetDb(), db);
    execSql(db, "INSERT INTO ACCDEF1 (REC, SHOUGOU) VALUES (1, '株式会社テスト')");
    // The catalogue names the data set: the start-up recovery finds the server's data sets there.
    execSql(data.file("vqaccdef.fdb"), "INSERT INTO DATALIST (REC, GROUPID, PASNAME) VALUES (1, 10000, '" + folder + "')");
    const std::string fbk = root + "/vqacc.fbk";   // on this workstation
    ASSERT_TRUE(dm->BackupFDB(ProtocolLocal, "", db, fbk, false));
    useServer(host, data.path());

    const KillOutcome o = killRestores(*dm, db, fbk, host, data.path(), killRuns(5));
    recordOutcome(o);
    EXPECT_TRUE(ui->boxes().empty());
}

} // namespace
} // namespace zr::testdm

namespace zr::testdm {
namespace {

// What a cut-off restore may leave beside a data set, settled by the next restore or the next start: a
// database that is missing or does not open gets the copy kept aside back; a copy aside beside a sound
// database and a half-made new database go; a copy aside is never overwritten when neither it nor the
// database is known to be sound.
TEST_F(RestoreKillTest, LeftoversOfACutOffRestoreAreSettledBeforeTheNextAndAtStart) {
    const std::string folder = makeDataSet("00001");
    const std::string db = folder + "/rarev.uvu";
    execSql(db, "INSERT INTO ACCDEF1 (REC, SHOUGOU) VALUES (1, '株式会社テスト')");
    const std::string fbk = root + "/vqacc.fbk";
    ASSERT_TRUE(dm->BackupFDB(ProtocolLocal, "", db, fbk, false));
    execSql(db, "INSERT INTO ACCREG (AGROUP, ACODE, ATYPE, ATEXT) VALUES ('基本設定', '後から', '整数', '1')");
    const std::string old = root + "/old.uvu";   // the database with its marker row, as a copy aside holds it
    std::filesystem::copy_file(db, old);
    const std::string bad = "not a database";
    // The backup restored elsewhere: a new database as a swap that went through leaves it.
    const std::string restored = sysDir + "/restored/rarev.uvu";
    std::filesystem::create_directories(sysDir + "/restored");
    ASSERT_TRUE(dm->RestoreFDB(ProtocolLocal, "", restored, fbk, true));
    const std::string fromBackup = fileBytes(restored);
    std::filesystem::remove_all(sysDir + "/restored");

    enum class Then { Start, Restore };
    struct Case {
        const char* name;
        std::optional<std::string> database, aside, fresh;   // contents beside each other; nullopt: absent
        Then then;
        bool restored;          // the restore goes through (Then::Restore)
        std::string marker;     // afterwards: "1" the old database, "0" the backup's
        bool asideStays;
    } cases[] = {
        {"new database in place, copy aside and half-made one left", fromBackup, fileBytes(old), bad,
         Then::Start, false, "0", false},
        {"database gone, copy aside complete", std::nullopt, fileBytes(old), bad, Then::Start, false, "1", false},
        {"database empty, copy aside complete", std::string(), fileBytes(old), std::nullopt, Then::Start, false, "1",
         false},
        {"database garbage, copy aside complete, then a restore", bad, fileBytes(old), std::nullopt, Then::Restore,
         true, "0", false},
        {"sound database, leftovers, then a restore", fileBytes(old), fileBytes(old), bad, Then::Restore, true, "0",
         false},
        {"neither opens: the copy aside is kept and nothing restored over it", bad, bad + "!", std::nullopt,
         Then::Restore, false, "", true},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto place = [](const std::string& path, const std::optional<std::string>& bytes) {
            std::filesystem::remove(path);
            if (bytes)
                std::ofstream(path, std::ios::binary) << *bytes;
        };
        place(db, c.database);
        place(db + ".sv_", c.aside);
        place(db + ".rs_", c.fresh);
        ui->clear();
        if (c.then == Then::Start) {
            dm->RecoverRestores();
        } else {
            if (!c.restored)
                ui->answer(mrOk);
            EXPECT_EQ(dm->RestoreFDB(ProtocolLocal, "", db, fbk, true), c.restored);
        }
        EXPECT_FALSE(std::filesystem::exists(db + ".rs_"));
        EXPECT_EQ(std::filesystem::exists(db + ".sv_"), c.asideStays);
        if (c.asideStays) {
            EXPECT_EQ(fileBytes(db + ".sv_"), *c.aside);
            EXPECT_EQ(fileBytes(db), *c.database);
            ASSERT_EQ(ui->boxes().size(), 1u);
            EXPECT_NE(ui->boxes()[0].text.find("前回の復元処理で退避したデータベースが残っています。"), std::string::npos)
                << ui->boxes()[0].text;
            continue;
        }
        EXPECT_EQ(markerCount(db), c.marker);
        EXPECT_EQ(querySql(db, "SELECT COUNT(*) FROM ACCDEF1"), "1");
        EXPECT_TRUE(ui->boxes().empty());
    }
}

} // namespace
} // namespace zr::testdm

namespace zr::testdm {
namespace {

// A client killed while the server's restore service writes the new database: the service goes on
// alone. The next start, run at once, must take the work file away from under it, and what the
// service does afterwards must leave nothing: the old database stands whole and no work file stays.
TEST_F(RestoreKillTest, AServerRestoreThatOutlivesItsKilledClientLeavesNothingAfterTheNextStart) {
    ZR_DM_REQUIRE_SERVER(host);
    udrtest::ServerFolder data{udrtest::serverEnv("ZR_FB_SERVER_DATA")};
    ASSERT_FALSE(data.path().empty()) << "the test server has no data root";
    std::filesystem::copy_file(templateSystemDb(), data.file("vqaccdef.fdb"));
    const std::string folder = data.file("00001");
    std::filesystem::create_directories(folder);
    const std::string db = folder + "/rarev.uvu";
    const std::string fresh = folder + "/.rarev.uvu.new-0-0";
    std::filesystem::copy_file(templateDataSetDb(), db);
    execSql(db, "INSERT INTO ACCDEF1 (REC, SHOUGOU) VALUES (1, '株式会社テスト')");
    // Rows enough that the service is still at work when its client dies.
    execSql(db, "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 60000) DO BEGIN "
                "INSERT INTO ACCREG (AGROUP, ACODE, ATYPE, ATEXT) VALUES ('量', :I, '整数', LPAD('', 200, '*')); "
                "I = I + 1; END END");
    execSql(data.file("vqaccdef.fdb"), "INSERT INTO DATALIST (REC, GROUPID, PASNAME) VALUES (1, 10000, '" + folder + "')");
    const std::string fbk = data.file("vqacc.fbk");   // on the server, where its service reads it
    ASSERT_TRUE(dm->BackupFDB(ProtocolLocal, "", db, fbk, false));
    std::filesystem::permissions(fbk, std::filesystem::perms::group_read | std::filesystem::perms::others_read,
                                 std::filesystem::perm_options::add);
    execSql(db, "INSERT INTO ACCREG (AGROUP, ACODE, ATYPE, ATEXT) VALUES ('基本設定', '後から', '整数', '1')");
    const std::string rows = querySql(db, "SELECT COUNT(*) FROM ACCREG");
    useServer(host, data.path());

    QTemporaryDir locks;
    QProcess child;
    auto env = killableChildEnvironment(locks.path().toStdString() + "/child");
    env.insert("ZR_KILL_CHILD_DB", QString::fromStdString(db));
    env.insert("ZR_KILL_CHILD_FBK", QString::fromStdString(fbk));
    env.insert("ZR_KILL_CHILD_HOST", QString::fromStdString(host));
    env.insert("ZR_KILL_CHILD_SYSDIR", QString::fromStdString(data.path()));
    env.insert("ZR_KILL_CHILD_SERVICE", "1");
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.setChildProcessModifier([] { KeepOpenFilesFromChild(); });
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=RestoreKillTest.ChildRestore"});
    ASSERT_TRUE(child.waitForStarted(30000));
    // Killed as soon as the service has begun the new database.
    QElapsedTimer clock;
    clock.start();
    while (!std::filesystem::exists(fresh) && child.state() == QProcess::Running && clock.elapsed() < 120000)
        child.waitForFinished(5);
    ASSERT_TRUE(std::filesystem::exists(fresh)) << "the service never began: " << child.readAll().toStdString();
    child.kill();
    child.waitForFinished(30000);

    dm->RecoverRestores();   // the next start, while the service still runs
    EXPECT_FALSE(std::filesystem::exists(fresh)) << "the work file of a dead owner stayed";

    // The service ends by itself; until then it holds the work file it began.
    fb::Services admin(host, "SYSDBA", "masterkey");
    auto serviceRuns = [&] {
        for (const std::string& name : admin.attachedDatabases().names)
            if (name.find(".rarev.uvu.new-0-0") != std::string::npos)
                return true;
        return false;
    };
    for (clock.restart(); serviceRuns() && clock.elapsed() < 300000;)
        child.waitForFinished(100);   // the child is gone: a short wait between questions to the server
    EXPECT_FALSE(serviceRuns()) << "the server's restore did not end";
    EXPECT_FALSE(std::filesystem::exists(fresh)) << "the server's restore left its work file";
    EXPECT_EQ(markerCount(db), "1");
    EXPECT_EQ(querySql(db, "SELECT COUNT(*) FROM ACCREG"), rows);
    EXPECT_TRUE(ui->boxes().empty());
}

} // namespace
} // namespace zr::testdm

namespace zr::testdm {
namespace {

// A restore cut off on a distributed member: its data set lives in a member's folder, named by a member
// row of the catalogue only. The next start settles what the restore left there as it does beside a
// main data set, on this computer and on a server: the work file goes, the member keeps its database.
// Under an earlier version's name (".rs_") as under today's (the data-set swap's); with today's names a
// receive cut off on the combined data set beside it also gets its kept copy back in its place.
TEST_F(RestoreKillTest, ARestoreCutOffOnADistributedMemberIsSettledAtTheNextStart) {
    ZR_DM_REQUIRE_SERVER(host);
    udrtest::ServerFolder data{udrtest::serverEnv("ZR_FB_SERVER_DATA")};
    ASSERT_FALSE(data.path().empty()) << "the test server has no data root";
    std::filesystem::copy_file(templateSystemDb(), data.file("vqaccdef.fdb"));
    struct Case {
        const char* name;
        bool server;
        bool today;                  // today's work names, and a cut-off receive beside
        std::string sysDb, parent;   // the catalogue, and the combined data set's folder
    } cases[] = {
        {"on this computer, an earlier version's name", false, false, sysDbPath(), sysDir + "/00001"},
        {"on this computer, today's names", false, true, sysDbPath(), sysDir + "/00002"},
        {"on the server, an earlier version's name", true, false, data.file("vqaccdef.fdb"), data.file("00001")},
        {"on the server, today's names", true, true, data.file("vqaccdef.fdb"), data.file("00002")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string rec = c.today ? "2" : "1";
        const std::string member = c.parent + "/001";
        std::filesystem::create_directories(member);
        const std::string main = c.parent + "/rarev.uvu", db = member + "/rarev.uvu";
        const std::string fresh = c.today ? member + "/.rarev.uvu.new-0-0" : db + ".rs_";
        const std::string kept = c.parent + "/.rarev.uvu.old-0-1";
        std::filesystem::copy_file(templateDataSetDb(), db);
        execSql(db, "INSERT INTO ACCREG (AGROUP, ACODE, ATYPE, ATEXT) VALUES ('基本設定', '後から', '整数', '1')");
        // What the cut-off restore had made under its work name: a whole database of other books.
        std::filesystem::copy_file(templateDataSetDb(), fresh);
        execSql(fresh, "INSERT INTO ACCDEF1 (REC, SHOUGOU) VALUES (1, '他社')");
        std::filesystem::copy_file(templateDataSetDb(), main);
        if (c.today) {
            // The combined data set as the receive found it, kept, and the received one in its place.
            std::filesystem::copy_file(templateDataSetDb(), kept);
            execSql(kept, "INSERT INTO ACCDEF1 (REC, SHOUGOU) VALUES (1, '受信前の会社')");
            execSql(main, "INSERT INTO ACCDEF1 (REC, SHOUGOU) VALUES (1, '受信した会社')");
        }
        if (c.server)
            for (const std::string& f : {fresh, kept, main, db})
                if (std::filesystem::exists(f))
                    std::filesystem::permissions(f, std::filesystem::perms::group_all | std::filesystem::perms::others_all,
                                                 std::filesystem::perm_options::add);
        execSql(c.sysDb, "INSERT INTO DATALIST (REC, GROUPID, PASNAME, GASSAN) VALUES (" + rec + ", 10000, '" +
                             c.parent + "', 1)");
        execSql(c.sysDb, "INSERT INTO CHILD_DATALIST (REC, ROWNO, GROUPID, PASNAME, GASSAN) VALUES (" + rec +
                             ", 1, 10000, '" + member + "', 10)");
        if (c.server)
            useServer(host, data.path());

        dm->RecoverRestores();   // the next start

        EXPECT_FALSE(std::filesystem::exists(fresh)) << "the work file of a dead owner stayed beside the member";
        EXPECT_EQ(markerCount(db), "1");
        if (c.today) {
            EXPECT_FALSE(std::filesystem::exists(kept)) << "the kept copy of a dead receive stayed";
            EXPECT_EQ(querySql(main, "SELECT SHOUGOU FROM ACCDEF1 WHERE REC=1"), "受信前の会社");
        }
        EXPECT_TRUE(ui->boxes().empty());
    }
}

} // namespace
} // namespace zr::testdm
