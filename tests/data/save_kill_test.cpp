// A save killed at any moment: a child process saves a data set over an existing "vqacc.fbk" through the
// backup thread, as the selection dialog's save does (trailer on), and is killed at points spread over
// the whole run and past it. Afterwards "vqacc.fbk" is the earlier file byte for byte or a new backup
// whose trailer reads whole, and after the next start no work file of the save is left, neither beside
// the backup nor beside the data set.
#include "uAccDM_fixture.h"

#include "common/kill_runs.h"
#include "data/uBackupRestoreThread.h"

#include <QTemporaryDir>

#include <cstdio>
#include <iterator>

namespace zr::testdm {
namespace {

namespace fs = std::filesystem;

const char* const kShougou = "デモ株式会社";

// The thread as the save sets it up for a data set in stand-alone work.
void setUpSave(TBackupRestoreThread& t, const std::string& db, const std::string& fbk) {
    t.ProcName = "データ選択";
    t.Mode = 0;
    t.RemoteMode = 0;
    t.DatabaseFile = db;
    t.BackupFile = fbk;
    t.ReplaceMode = 1;
    t.ClearBackupInfo();
    t.SHOUGOU = kShougou;
    t.KISHU = "2024/04/01";
    t.KIMATU = "2025/03/31";
    t.DATAVARSION = "12.0.0";
    t.AddBackupInfo = 1;
    t.AskInclude = 1;
    t.WithMyNumber = 1;
}

using SaveKillTest = DataModuleTest;

// Run only as the child of the test below: one save until it ends or is killed. Without the fixture,
// whose template databases would take the child longer than its save.
TEST(SaveKillChild, ChildSave) {
    const char* db = std::getenv("ZR_SAVE_CHILD_DB");
    const char* fbk = std::getenv("ZR_SAVE_CHILD_FBK");
    if (!db || !fbk)
        GTEST_SKIP() << "runs only as the child of the save kill test";
    ScopedScriptedUi ui;
    SysDef = TSystemDef{};
    SysDef.DbUser = "CORVEL";
    SysDef.DbPassword = "tamrox";
    ConnectMode = 0;
    TDM dm;
    DM = &dm;
    TBackupRestoreThread t;
    setUpSave(t, db, fbk);
    std::fputs("SAVING\n", stdout);
    std::fflush(stdout);
    t.Resume();
    WaitBackupRestore(t);
    EXPECT_EQ(t.ResultOK, 1) << t.ErrInfo.Message;
    std::printf("RESULT %d\n", t.ResultOK == 1 ? 1 : 0);
    std::fflush(stdout);
    DM = nullptr;
}

TEST_F(SaveKillTest, SaveKilledAnywhereLeavesTheOldBackupOrAWholeNewOne) {
    const std::string folder = makeDataSet("0001");
    const std::string db = folder + "/rarev.uvu";
    execSql(db, std::string("INSERT INTO ACCDEF1 (REC, SHOUGOU) VALUES (1, '") + kShougou + "')");
    const std::string target = root + "/backups";
    fs::create_directories(target);
    const std::string fbk = target + "/vqacc.fbk";
    std::ofstream(fbk, std::ios::binary) << "the backup of an earlier day";

    QTemporaryDir locks;
    int started = 0;
    const std::string whole = "\r\nUSEMYNUMBER=0\r\n";
    // A new backup: its trailer names the company and ends the file.
    auto newAndWhole = [&](const std::string& bytes) {
        TBackupRestoreThread reader;
        return bytes.size() > whole.size() && bytes.compare(bytes.size() - whole.size(), whole.size(), whole) == 0 &&
               reader.ReadBackupInfo(fbk, false) && reader.SHOUGOU == kShougou && reader.DATAVARSION == "12.0.0";
    };

    int kept = 0, replaced = 0;
    std::string before;
    testcat::KillRuns runs;
    // Each run starts from an earlier backup of another content, so that a replacement shows.
    runs.onRun = [&](int run) {
        if (run >= 0)
            std::ofstream(fbk, std::ios::binary | std::ios::trunc) << "the backup of run " << run;
        before = fileBytes(fbk);
    };
    runs.start = [&](test::RaceChild& child) {
        auto env = killableChildEnvironment(locks.path().toStdString() + "/child-" + std::to_string(++started));
        env.insert("ZR_SAVE_CHILD_DB", QString::fromStdString(db));
        env.insert("ZR_SAVE_CHILD_FBK", QString::fromStdString(fbk));
        return child.start(env, "SaveKillChild.ChildSave", "SAVING");
    };
    runs.afterWhole = [&] {
        ASSERT_TRUE(newAndWhole(fileBytes(fbk))) << "the uninterrupted save did not put a whole backup in place";
    };
    // One kill in each of a dozen slices of the run and past it; ZR_KILL_RUNS=100 for a long hunt.
    runs.past = 1.5;
    runs.afterKill = [&] {
        // The next start of the program.
        dm->RecoverRestores();

        const std::string now = fileBytes(fbk);
        if (now == before)
            ++kept;
        else if (newAndWhole(now))
            ++replaced;
        else
            ADD_FAILURE() << "neither the earlier backup nor a whole new one: " << now.size() << " bytes";
        for (const auto& e : fs::directory_iterator(target))
            EXPECT_EQ(e.path().filename(), "vqacc.fbk") << "left beside the backup";
        for (const auto& e : fs::directory_iterator(folder)) {
            const std::string name = e.path().filename().string();
            EXPECT_TRUE(name == "rarev.uvu" || name == "vqacc.ini") << name << " left beside the data set";
        }
    };
    testcat::RunKilledAnywhere(runs, 12);
    if (HasFailure())
        return;
    RecordProperty("kept", kept);
    RecordProperty("replaced", replaced);
    EXPECT_TRUE(ui->boxes().empty());
}

} // namespace
} // namespace zr::testdm
