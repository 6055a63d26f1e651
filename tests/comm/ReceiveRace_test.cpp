// A receive's restore with a second process at work on the same data set: the start-up recovery of a
// program started at a random moment of the receive, and a second receive started 0.1 to 1 s after the
// first. The receive's data-set steps (the data set kept aside, the restore of the received backup over
// it, the kept copy dropped on success or put back on failure, as the receive's clean-up does) run in a
// child process through this process's engine; the recovery and the checks run here. The receive must
// always end with the received rows in place, or report its failure with the data set as before; the
// second is refused with the receive's in-use message and touches nothing.
//
// Rounds per test: a few on every test run, spread over the receive. ZR_RACE_RUNS=n runs n rounds of
// the recovery race and 2n/5 of the second start for a longer hunt (50: 50 and 20 rounds).
#include "common/file_digest.h"
#include "comm/z5DataTusin.h"
#include "comm/z5DataTusinReceiveRules.h"
#include "comm/demo_root.h"
#include "common/kill_runs.h"
#include "common/race_child.h"
#include "common/test_database.h"
#include "common/data/ending_double.h"
#include "common/data/rename_double.h"
#include "common/data/saved_globals.h"
#include "data/uAccDM.h"
#include "data/uAccDataInfomation.h"
#include "data/uAccIBError.h"
#include "data/uBackupRestoreThread.h"
#include "data/uDataInfomationIntf.h"
#include "platform/child_process.h"
#include "platform/fb/transaction.h"
#include "platform/paths.h"
#include "platform/service.h"
#include "platform/uiservice_double.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>

namespace zr {
namespace {

namespace fs = std::filesystem;

const char kOtherOperator[] = "このデータは他のオペレータが使用中です。 ";

int raceRuns(int usual, int fifths = 5) {
    const char* runs = std::getenv("ZR_RACE_RUNS");
    const int n = runs ? std::atoi(runs) : 0;
    return n > 0 ? std::max(1, n * fifths / 5) : usual;
}

using test::fileSha256;

class ReceiveRaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        if (const char* adopted = std::getenv("ZR_RACE_ROOT")) {
            test::AdoptDemoRoot(adopted);
            root = adopted;
        } else {
            ASSERT_NO_THROW(root = test::UseDemoRoot("corp12,cloud", tmp.path().toStdString()));
        }
        dm = std::make_unique<TDM>();
        DM = dm.get();
        ASSERT_TRUE(dm->fnAccDefConnected("", 1));
    }
    void TearDown() override {
        DM = nullptr;
        dm.reset();
    }
    std::string folder(int rec) const {
        char name[8];
        std::snprintf(name, sizeof name, "%04d", rec);
        return SysDef.SysDir + "/" + name;
    }
    std::string database(int rec) const { return folder(rec) + "/rarev.uvu"; }
    std::string company(int rec) const {
        return test::QueryOnDatabase(database(rec), "SELECT SHOUGOU FROM ACCDEF1 WHERE REC=1");
    }

    test::SavedGlobals globals;
    QTemporaryDir tmp;
    std::string root;
    ScopedScriptedUi ui;
    ScopedService<uAccFunction::IIBErrorEnding> ending{std::make_unique<test::RecordingEnding>()};
    ScopedService<Maker<IDataInfomation>> dataInfo{makerOf<IDataInfomation, TDataInfomation>()};
    std::unique_ptr<TDM> dm;
};

// Run only as the child of the tests below: the cloud-share receive of ZR_RACE_FBK over data set 1 of
// ZR_RACE_ROOT, from the restore on (ZR_RACE_GATE: see below). Prints the result and the boxes it showed.
TEST_F(ReceiveRaceTest, ChildReceive) {
    const char* fbk = std::getenv("ZR_RACE_FBK");
    if (!fbk || !std::getenv("ZR_RACE_ROOT"))
        GTEST_SKIP() << "runs only as the child of the receive race tests";
    // With ZR_RACE_GATE the receive waits just after its swap (the received database in place, the
    // data set's copy still kept beside it) until that file exists.
    const std::string gate = std::getenv("ZR_RACE_GATE") ? std::getenv("ZR_RACE_GATE") : "";
    ScopedService<uAccBackup::IBackupRename> rename{std::make_unique<test::ScriptedRename>(
        [&](const char* from, const char* to) {
            const int renamed = std::rename(from, to);
            if (!gate.empty()) {
                std::fputs("SWAP\n", stdout);
                std::fflush(stdout);
            }
            for (int i = 0; !gate.empty() && !fs::exists(gate) && i < 3000; ++i)
                QThread::msleep(20);
            return renamed;
        })};
    QPointer<TfmDataTusin> form = new TfmDataTusin();
    form->Clock = std::make_unique<tusin::TRecordingStepClock>();
    form->FSyoriType = 21;
    form->FTargetFolder = folder(1);
    form->FBackupFileName = "vuzaz.fbk";
    fs::create_directories(tusin::ReceiveWorkFolder());
    fs::copy_file(fbk, tusin::ReceiveWorkFolder() + "/vuzaz.fbk", fs::copy_options::overwrite_existing);
    ui->answer(mrOk);   // the comparison (another company), or a refusal
    std::fputs("RECEIVING\n", stdout);
    std::fflush(stdout);
    const bool ok = form->RestoreReceived(true);
    if (ok)
        form->DropKeptDatabase();
    else
        form->PutBackKeptDatabase();
    for (const auto& box : ui->boxes())
        std::printf("BOX %s\n", box.text.c_str());
    std::printf("RESULT %d\n", ok ? 1 : 0);
    std::fflush(stdout);
    ui->clear();
    delete form.data();
    fs::remove_all(tusin::ReceiveWorkFolder());
}

struct Child : zr::test::RaceChild {
    // lockFolder: engine lock files of the child's own, for a child that is killed (its lock files stay
    // as they were at that moment, and no other process may meet them); none: shared with this process.
    bool start(const std::string& root, const std::string& fbk, const std::string& gate = {},
               const std::string& lockFolder = {}) {
        return startReceive(*this, root, fbk, gate, lockFolder);
    }
    static bool startReceive(zr::test::RaceChild& child, const std::string& root, const std::string& fbk,
                             const std::string& gate = {}, const std::string& lockFolder = {}) {
        auto env = QProcessEnvironment::systemEnvironment();
        if (!lockFolder.empty()) {
            fs::create_directories(lockFolder);
            env.insert("FIREBIRD_LOCK", QString::fromStdString(lockFolder));
        }
        env.insert("ZR_RACE_ROOT", QString::fromStdString(root));
        env.insert("ZR_RACE_FBK", QString::fromStdString(fbk));
        if (!gate.empty())
            env.insert("ZR_RACE_GATE", QString::fromStdString(gate));
        return child.start(env, "ReceiveRaceTest.ChildReceive", "RECEIVING");
    }
};

class ReceiveRace : public ReceiveRaceTest {
protected:
    void SetUp() override {
        ReceiveRaceTest::SetUp();
        // The received backup: data set 2 of another company, with the trailer a send writes.
        fbk = tmp.path().toStdString() + "/vuzaz.fbk";
        ASSERT_TRUE(dm->BackupFDB(ProtocolLocal, "", database(2), fbk, false));
        TBackupRestoreThread trailer;
        trailer.SHOUGOU = "ザルミ商事株式会社";
        trailer.KISHU = "2024/04/01";
        trailer.KIMATU = "2025/03/31";
        trailer.DATAVARSION = "12.0.0";
        trailer.WriteBackupInfo(fbk);
        fb::commitQuietly(dm->IBTransactionDEF);
        fs::copy_file(database(1), tmp.path().toStdString() + "/before.uvu");
        ASSERT_NE(company(1), company(2));
        received = company(2);
        original = company(1);
        before = fileSha256(database(1));
    }
    // Data set 1 as it was before the first round.
    void putBack() {
        fs::copy_file(tmp.path().toStdString() + "/before.uvu", database(1), fs::copy_options::overwrite_existing);
    }
    // The data set after a receive that said `result`: the received rows, or byte for byte the old ones;
    // a failure may only be the refusal of a data set that another process held (the recovery's own
    // brief hold), never a receive whose files were taken away.
    void expectOutcome(const std::string& result, const QByteArray& out) {
        ASSERT_TRUE(result == "1" || result == "0") << "the receive did not end";
        if (result == "0") {
            EXPECT_TRUE(out.contains(kOtherOperator)) << "the receive failed: " << out.toStdString();
        }
        if (result == "1") {
            EXPECT_EQ(company(1), received) << "received, but the old rows stand";
        } else {
            EXPECT_EQ(fileSha256(database(1)), before) << "failed, and the data set changed";
        }
        for (const char* left : {".rcv_", ".rs_", ".sv_", ".lck"})
            EXPECT_FALSE(fs::exists(database(1) + left)) << left << " left beside the data set";
    }
    std::string fbk, received, original, before;
};

TEST_F(ReceiveRace, TheStartUpRecoveryAtAnyMomentLeavesARunningReceiveAlone) {
    // One whole run gives the length over which the recoveries are spread.
    Child whole;
    ASSERT_TRUE(whole.start(root, fbk)) << whole.out.toStdString();
    QElapsedTimer clock;
    clock.start();
    ASSERT_EQ(whole.finish(), "1") << whole.out.toStdString();
    const qint64 length = std::max<qint64>(clock.elapsed(), 50);
    EXPECT_EQ(company(1), received);

    std::mt19937 pick(20261213);
    std::uniform_real_distribution<double> within(0.0, 1.0);
    const int runs = raceRuns(4);
    int receivedRuns = 0;
    for (int run = 0; run <= runs; ++run) {
        SCOPED_TRACE("round " + std::to_string(run));
        putBack();
        Child child;
        if (run == runs) {
            // Last, the moment that matters most: the received database in place, the old one kept.
            const std::string gate = tmp.path().toStdString() + "/go";
            ASSERT_TRUE(child.start(root, fbk, gate)) << child.out.toStdString();
            ASSERT_TRUE(child.waitFor("SWAP")) << child.out.toStdString();
            dm->RecoverRestores();
            std::ofstream(gate).flush();
        } else {
            ASSERT_TRUE(child.start(root, fbk)) << child.out.toStdString();
            QThread::msleep(static_cast<unsigned long>(length * 1.2 * (run + within(pick)) / runs));
            dm->RecoverRestores();   // a program started on the same data root
        }
        const std::string result = child.finish();
        expectOutcome(result, child.out);
        receivedRuns += result == "1";
        EXPECT_TRUE(ui->boxes().empty());
        if (HasFailure())
            return;
    }
    // A receive that met the recovery's own brief hold of the data set was refused, which is allowed.
    RecordProperty("received", receivedRuns);
}

// The private work folders of the programs of this user.
std::set<std::string> workFolders() {
    std::set<std::string> found;
    for (const auto& e : fs::directory_iterator(paths::tempDir()))
        if (e.path().filename().string().rfind("zarumi-rendo-", 0) == 0)
            found.insert(e.path().string());
    return found;
}

// A receive killed at any moment: after the next start the data set holds the old rows or the
// received ones, and nothing of the dead receive is left: no kept copy, no half-made database, no
// half-copied file, no private work folder (with its unencrypted backup).
TEST_F(ReceiveRace, AReceiveKilledAnywhereLeavesTheOldOrTheNewDataSetAndNoLeftovers) {
    // This process stays off the databases while a child with lock files of its own runs; its own
    // work folder is there from the start.
    dm->IBDatabaseDEF.disconnect();
    paths::privateWorkDir();
    int started = 0;
    std::string deadFolder;
    testcat::KillRuns kills;
    kills.reset = [&] { putBack(); };
    kills.start = [&](test::RaceChild& child) {
        const bool ok = Child::startReceive(child, root, fbk, {},
                                            tmp.path().toStdString() + "/locks-" + std::to_string(started++));
        deadFolder = "zarumi-rendo-" + std::to_string(child.process.processId()) + "-";
        return ok;
    };
    kills.past = 1.2;
    kills.variable = "ZR_RACE_RUNS";
    kills.afterKill = [&] {
        dm->RecoverRestores();   // the next start of the program

        // The old data set was attached to before it was kept: its rows tell, not its bytes.
        EXPECT_TRUE(company(1) == original || company(1) == received) << "neither the old nor the received data set";
        for (const auto& e : fs::directory_iterator(folder(1))) {
            const std::string name = e.path().filename().string();
            EXPECT_TRUE(name == "rarev.uvu" || name == "vqacc.ini") << name << " left beside the data set";
        }
        for (const std::string& folder : workFolders())
            EXPECT_EQ(folder.find(deadFolder), std::string::npos) << "the dead receive's work folder is left";
    };
    testcat::RunKilledAnywhere(kills, 4);
}

TEST_F(ReceiveRace, ASecondReceiveOfTheDataSetIsRefused) {
    std::mt19937 pick(20261214);
    std::uniform_int_distribution<int> delay(100, 1000);
    const int runs = raceRuns(2, 2);
    for (int run = 0; run < runs; ++run) {
        SCOPED_TRACE("round " + std::to_string(run));
        putBack();
        const std::string gate = tmp.path().toStdString() + "/go" + std::to_string(run);
        Child first;
        ASSERT_TRUE(first.start(root, fbk, gate)) << first.out.toStdString();   // held at its swap until the second has ended
        // "RECEIVING" comes before the receive claims the data set: on a loaded machine the second could
        // claim it first. At its first rename the first surely holds it.
        ASSERT_TRUE(first.waitFor("SWAP")) << first.out.toStdString();
        QThread::msleep(static_cast<unsigned long>(delay(pick)));
        Child second;
        ASSERT_TRUE(second.start(root, fbk));
        EXPECT_EQ(second.finish(), "0");
        EXPECT_TRUE(second.out.contains(std::string("BOX ") + kOtherOperator + "\n")) << second.out.toStdString();
        std::ofstream(gate).flush();
        expectOutcome(first.finish(), first.out);
        EXPECT_EQ(company(1), received) << "the first receive did not go through";
        if (HasFailure())
            return;
    }
}

} // namespace
} // namespace zr
