// A save killed at any moment: a child process saves a data set over an existing "vqacc.fbk" through the
// backup thread, as the selection dialog's save does (trailer on), and is killed at points spread over
// the whole run and past it. Afterwards "vqacc.fbk" is the earlier file byte for byte or a new backup
// whose trailer reads whole, and after the next start no work file of the save is left, neither beside
// the backup nor beside the data set.
#include "uAccDM_fixture.h"

#include "common/slow_suites.h"
#include "data/uBackupRestoreThread.h"
#include "platform/child_process.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <iterator>
#include <random>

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
    std::fputs("SAVED\n", stdout);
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
    auto startChild = [&](QProcess& child) {
        auto env = killableChildEnvironment(locks.path().toStdString() + "/child-" + std::to_string(++started));
        env.insert("ZR_SAVE_CHILD_DB", QString::fromStdString(db));
        env.insert("ZR_SAVE_CHILD_FBK", QString::fromStdString(fbk));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.setChildProcessModifier([] { KeepOpenFilesFromChild(); });
        child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=SaveKillChild.ChildSave"});
        if (!child.waitForStarted(30000))
            return false;
        QByteArray out;
        while (!out.contains("SAVING") && child.state() == QProcess::Running && child.waitForReadyRead(60000))
            out += child.readAll();
        return out.contains("SAVING");
    };
    const std::string whole = "\r\nUSEMYNUMBER=0\r\n";
    // A new backup: its trailer names the company and ends the file.
    auto newAndWhole = [&](const std::string& bytes) {
        TBackupRestoreThread reader;
        return bytes.size() > whole.size() && bytes.compare(bytes.size() - whole.size(), whole.size(), whole) == 0 &&
               reader.ReadBackupInfo(fbk, false) && reader.SHOUGOU == kShougou && reader.DATAVARSION == "12.0.0";
    };

    // One whole run gives the length over which the kill points are spread.
    QProcess first;
    QElapsedTimer clock;
    ASSERT_TRUE(startChild(first));
    clock.start();
    ASSERT_TRUE(first.waitForFinished(120000));
    const qint64 length = std::max<qint64>(clock.elapsed(), 50);
    ASSERT_TRUE(first.readAll().contains("SAVED"));
    ASSERT_TRUE(newAndWhole(fileBytes(fbk))) << "the uninterrupted save did not put a whole backup in place";

    // One kill in each of a dozen slices of the run and past it; ZR_KILL_RUNS=100 for a long hunt.
    const int runs = test::CaseCount("ZR_KILL_RUNS", 12);
    std::mt19937 pick(20261214);
    std::uniform_real_distribution<double> within(0.0, 1.0);
    int killed = 0, kept = 0, replaced = 0;
    for (int run = 0; run < runs; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        // Each run starts from an earlier backup of another content, so that a replacement shows.
        std::ofstream(fbk, std::ios::binary | std::ios::trunc) << "the backup of run " << run;
        const std::string before = fileBytes(fbk);
        QProcess child;
        ASSERT_TRUE(startChild(child)) << "the child did not start its save";
        const auto at = static_cast<int>(length * 1.5 * (run + within(pick)) / runs);
        if (!child.waitForFinished(at)) {
            child.kill();
            child.waitForFinished(30000);
            ++killed;
        }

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
        if (HasFailure())
            return;
    }
    RecordProperty("killed", killed);
    RecordProperty("kept", kept);
    RecordProperty("replaced", replaced);
    EXPECT_TRUE(ui->boxes().empty());
}

} // namespace
} // namespace zr::testdm
