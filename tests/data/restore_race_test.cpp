// A restore with a second process at work on the same data set: the start-up recovery of a program
// started at a random moment of the restore, and a second restore started 0.1 to 1 s after the first.
// The restore runs in a child process through this process's engine; the recovery and the checks run
// here. The restore must always end with the backup's rows in place, or report its failure with the
// data set as before; the recovery must never take away a running restore's new database; the second
// restore is refused with the restore's in-use message and touches nothing.
//
// Rounds per test: a few on every test run, spread over the restore. ZR_RACE_RUNS=n runs n rounds of
// the recovery race and 2n/5 of the second start for a longer hunt (50: 50 and 20 rounds).
#include "uAccDM_fixture.h"

#include "common/race_child.h"
#include "common/test_database.h"
#include "data/uDataSetWrite.h"
#include "platform/fb/transaction.h"
#include "platform/child_process.h"
#include "common/udr_test_env.h"
#include "common/data/rename_double.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

#include <cstdio>
#include <random>

namespace zr::testdm {
namespace {

namespace fs = std::filesystem;

using RestoreRaceTest = DataModuleTest;

int raceRuns(int usual, int fifths = 5) {
    const char* runs = std::getenv("ZR_RACE_RUNS");
    const int n = runs ? std::atoi(runs) : 0;
    return n > 0 ? std::max(1, n * fifths / 5) : usual;
}

const char kInUse[] = "このデータは、他のオペレータが使用中のため復元処理を行うことが出来ません。";

// Run only as the child of the tests below: one restore of ZR_RACE_DB from ZR_RACE_FBK. With
// ZR_RACE_GATE the new database waits at its swap until that file exists. Prints the result and the
// boxes it showed.
TEST_F(RestoreRaceTest, ChildRestore) {
    const char* db = std::getenv("ZR_RACE_DB");
    const char* fbk = std::getenv("ZR_RACE_FBK");
    if (!db || !fbk)
        GTEST_SKIP() << "runs only as the child of the restore race tests";
    const std::string gate = std::getenv("ZR_RACE_GATE") ? std::getenv("ZR_RACE_GATE") : "";
    ScopedService<uAccBackup::IBackupRename> rename{std::make_unique<test::ScriptedRename>(
        [&](const char* from, const char* to) {
            if (!gate.empty()) {
                std::fputs("SWAP\n", stdout);
                std::fflush(stdout);
            }
            for (int i = 0; !gate.empty() && !fs::exists(gate) && i < 3000; ++i)
                QThread::msleep(20);
            return std::rename(from, to);
        })};
    ui->answer(mrOk);   // a refusal's box
    std::fputs("RESTORING\n", stdout);
    std::fflush(stdout);
    const bool ok = dm->RestoreFDB(ProtocolLocal, "", db, fbk, true);
    for (const auto& box : ui->boxes())
        std::printf("BOX %s\n", box.text.c_str());
    std::printf("RESULT %d\n", ok ? 1 : 0);
    std::fflush(stdout);
    ui->clear();
}

struct Child : zr::test::RaceChild {
    bool start(const std::string& db, const std::string& fbk, const std::string& gate) {
        auto env = QProcessEnvironment::systemEnvironment();   // the same engine lock files: a shared database
        env.insert("ZR_RACE_DB", QString::fromStdString(db));
        env.insert("ZR_RACE_FBK", QString::fromStdString(fbk));
        if (!gate.empty())
            env.insert("ZR_RACE_GATE", QString::fromStdString(gate));
        return RaceChild::start(env, "RestoreRaceTest.ChildRestore", "RESTORING");
    }
};

class RestoreRace : public RestoreRaceTest {
protected:
    void SetUp() override {
        RestoreRaceTest::SetUp();
        db = makeDataSet("00001") + "/rarev.uvu";
        execSql(db, "INSERT INTO ACCDEF1 (REC, SHOUGOU) VALUES (1, '株式会社テスト')");
        fbk = root + "/vqacc.fbk";
        ASSERT_TRUE(dm->BackupFDB(ProtocolLocal, "", db, fbk, false));
    }
    void addMarker() {
        if (markerCount(db) == "0")
            execSql(db, "INSERT INTO ACCREG (AGROUP, ACODE, ATYPE, ATEXT) VALUES ('基本設定', '後から', '整数', '1')");
    }
    // The data set after a restore that said `result`: the backup's rows, or the old ones on failure;
    // a failure may only be the refusal of a data set that another process held (the recovery's own
    // brief hold), never a restore whose files were taken away.
    void expectOutcome(const std::string& result, const QByteArray& out) {
        ASSERT_TRUE(result == "1" || result == "0") << "the restore did not end";
        if (result == "0") {
            EXPECT_TRUE(out.contains(kInUse)) << "the restore failed: " << out.toStdString();
        }
        EXPECT_EQ(markerCount(db), result == "1" ? "0" : "1") << (result == "1" ? "restored, but the old rows stand"
                                                                              : "failed, and the data set changed");
        EXPECT_EQ(querySql(db, "SELECT COUNT(*) FROM ACCDEF1"), "1");
        for (const char* left : {".sv_", ".rs_", ".lck"})
            EXPECT_FALSE(fs::exists(db + left)) << left << " left beside the data set";
    }
    std::string db, fbk;
};

TEST_F(RestoreRace, TheStartUpRecoveryAtAnyMomentLeavesARunningRestoreAlone) {
    // One whole run gives the length over which the recoveries are spread.
    addMarker();
    Child whole;
    ASSERT_TRUE(whole.start(db, fbk, ""));
    QElapsedTimer clock;
    clock.start();
    ASSERT_EQ(whole.finish(), "1") << whole.out.toStdString();
    const qint64 length = std::max<qint64>(clock.elapsed(), 50);

    std::mt19937 pick(20261213);
    std::uniform_real_distribution<double> within(0.0, 1.0);
    const int runs = raceRuns(4);
    int restored = 0;
    for (int run = 0; run <= runs; ++run) {
        SCOPED_TRACE("round " + std::to_string(run));
        addMarker();
        Child child;
        if (run == runs) {
            // Last, the moment that matters most: the new database complete beside the old one.
            const std::string gate = root + "/go";
            ASSERT_TRUE(child.start(db, fbk, gate));
            ASSERT_TRUE(child.waitFor("SWAP")) << child.out.toStdString();
            dm->RecoverRestores();
            std::ofstream(gate).flush();
        } else {
            ASSERT_TRUE(child.start(db, fbk, ""));
            QThread::msleep(static_cast<unsigned long>(length * 1.2 * (run + within(pick)) / runs));
            dm->RecoverRestores();   // a program started on the same data root
        }
        const std::string result = child.finish();
        expectOutcome(result, child.out);
        restored += result == "1";
        EXPECT_TRUE(ui->boxes().empty());
        if (HasFailure())
            return;
    }
    // A restore that met the recovery's own brief hold of the data set was refused, which is allowed.
    RecordProperty("restored", restored);
}

TEST_F(RestoreRace, ASecondRestoreOfTheDataSetIsRefused) {
    std::mt19937 pick(20261214);
    std::uniform_int_distribution<int> delay(100, 1000);
    const int runs = raceRuns(2, 2);
    for (int run = 0; run < runs; ++run) {
        SCOPED_TRACE("round " + std::to_string(run));
        addMarker();
        const std::string gate = root + "/go" + std::to_string(run);
        Child first;
        ASSERT_TRUE(first.start(db, fbk, gate));   // held at its swap until the second has ended
        QThread::msleep(static_cast<unsigned long>(delay(pick)));
        Child second;
        ASSERT_TRUE(second.start(db, fbk, ""));
        EXPECT_EQ(second.finish(), "0");
        EXPECT_TRUE(second.out.contains("BOX") &&
                    second.out.contains(kInUse))
            << second.out.toStdString();
        std::ofstream(gate).flush();
        expectOutcome(first.finish(), first.out);
        EXPECT_EQ(markerCount(db), "0") << "the first restore did not go through";
        if (HasFailure())
            return;
    }
}

// The server's copy of a data set has one owner too: the server's file-operation module holds its
// lock for the attachment that took it. Another attachment is refused while it holds; a restore
// through the server is refused with the restore's in-use message and touches nothing; an attachment
// that ends (a workstation that died) leaves the data set free for the next.
TEST_F(RestoreRaceTest, TheServersCopyHasOneOwnerAsLongAsItsAttachmentLives) {
    ZR_DM_REQUIRE_SERVER(host);
    udrtest::ServerFolder data{udrtest::serverEnv("ZR_FB_SERVER_DATA")};
    ASSERT_FALSE(data.path().empty()) << "the test server has no data root";
    fs::copy_file(templateSystemDb(), data.file("vqaccdef.fdb"));
    const std::string folder = data.file("00001");
    fs::create_directories(folder);
    const std::string db = folder + "/rarev.uvu";
    fs::copy_file(templateDataSetDb(), db);
    execSql(db, "INSERT INTO ACCDEF1 (REC, SHOUGOU) VALUES (1, '株式会社テスト')");
    const std::string fbk = root + "/vqacc.fbk";
    ASSERT_TRUE(dm->BackupFDB(ProtocolLocal, "", db, fbk, false));
    execSql(db, "INSERT INTO ACCREG (AGROUP, ACODE, ATYPE, ATEXT) VALUES ('基本設定', '後から', '整数', '1')");
    ConnectMode = 1;
    SysDef.HostName = host;
    SysDef.SysDir = data.path();
    const std::string sysDb = host + ":" + data.file("vqaccdef.fdb");
    // Another workstation's attachment asking for the lock, as its owner does.
    auto otherAsks = [&](fb::Database& other, const char* mode) {
        fb::Transaction tx(other);
        fb::Statement st(other, tx);
        return fb::inTransaction(tx, st, [&] {
            st.setSql("SELECT WBOOL FROM FILEOPERATION(:MODE,:FILEPATH1,'')");
            st.setString("MODE", mode);
            st.setString("FILEPATH1", db);
            st.open();
            const int answer = st.field(0u).asInteger();
            st.close();
            return answer;
        });
    };

    {
        const auto owner = TDataSetWrite::Take(cmClientServer, db);
        ASSERT_TRUE(owner);
        fb::Database other;
        test::SetTestDatabase(other, sysDb);
        other.connect();
        EXPECT_EQ(otherAsks(other, "FLOCK"), 0) << "a second owner of the server's copy";
    }
    fb::Database other;
    test::SetTestDatabase(other, sysDb);
    other.connect();
    EXPECT_EQ(otherAsks(other, "FLOCK"), 1) << "the lock outlived its owner";
    EXPECT_FALSE(TDataSetWrite::Take(cmClientServer, db));
    ui->answer(mrOk);
    EXPECT_FALSE(dm->RestoreFDBByGbak(0, host, db, fbk, true));
    ASSERT_EQ(ui->boxes().size(), 1u);
    EXPECT_NE(ui->boxes()[0].text.find("このデータは、他のオペレータが使用中のため復元処理を行うことが出来ません。"),
              std::string::npos)
        << ui->boxes()[0].text;
    EXPECT_EQ(markerCount(db), "1");
    EXPECT_FALSE(fs::exists(db + ".rs_"));

    other.disconnect();   // without letting go, as a workstation that died
    EXPECT_TRUE(TDataSetWrite::Take(cmClientServer, db));
}

} // namespace
} // namespace zr::testdm
