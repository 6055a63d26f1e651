// The restore run without the selection dialog, on the builder's catalogue: each way it ends, with the
// data set it leaves in the target folder, the work folder it leaves clean, what it asked of the
// dialog, and the box the dialog shows for it.
#include "catalog_fixture.h"
#include "run_fixture.h"

#include "common/file_digest.h"
#include "common/recording_progress_sink.h"
#include "common/test_database.h"
#include "data/uAccDM.h"
#include "data/uBackupRestoreThread.h"
#include "datasets/DataSentakuCompanions.h"
#include "datasets/DataSetRestoreRun.h"
#include "datasets/DataSetSaveRun.h"
#include "platform/ini_file.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace zr::testcat {
namespace {

namespace fs = std::filesystem;

using RecordingRestoreSink = test::RecordingProgressSink;

class DataSetRestoreRunTest : public CatalogTest {
protected:
    void SetUp() override {
        CatalogTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(connect(0));
        RunMode = 0;
        SysDef.TempFolder = root + "/temp";
        fs::create_directories(SysDef.TempFolder);
        corp12 = sysDir + "/0001";
        corp11 = sysDir + "/0002";
        places = tmp.path().toStdString() + "/places";
        fs::create_directories(places);
    }
    // Folder's backup with its trailer, written by the save run into Place.
    void save(const std::string& folder, const std::string& place) {
        TDataSentakuInfoAdapter info;
        RowInfoSaveHost host(info, folder);
        NullRunSink sink;
        ASSERT_EQ(TDataSetSaveRun({folder, place, "", false}, info, host, sink).Run(), TDataSetSaveFailure::None);
    }
    std::string company(const std::string& folder) {
        if (!fs::exists(folder + "/rarev.uvu"))
            return "";
        return test::QueryOnDatabase(folder + "/rarev.uvu", "SELECT SHOUGOU FROM ACCDEF1 WHERE REC=1");
    }
    std::string status(const std::string& folder) {
        return IniFile(folder + "/vqacc.ini").readString("DATASTS", "STATUS", "");
    }

    std::string corp12, corp11, places;
};

// Each end of the run over a real backup: into a row without a data set, onto a data set in place with
// and without the comparison's consent, a damaged data set's question, a place without backup, a work
// folder that cannot take the copy, a backup without trailer that does not restore on trial, and a
// backup whose body is broken.
TEST_F(DataSetRestoreRunTest, EachEndLeavesTheTargetAndTheWorkFolderAsItSays) {
    const std::string good = places + "/good";
    save(corp12, good);
    const std::string empty = places + "/empty";
    fs::create_directories(empty);
    const std::string junk = places + "/junk";
    fs::create_directories(junk);
    std::ofstream(junk + "/vqacc.fbk", std::ios::binary) << std::string(70000, 'x');
    // The real backup with its trailer whole and its first block broken.
    const std::string broken = places + "/broken";
    fs::create_directories(broken);
    fs::copy_file(good + "/vqacc.fbk", broken + "/vqacc.fbk");
    {
        std::fstream f(broken + "/vqacc.fbk", std::ios::binary | std::ios::in | std::ios::out);
        f.write(std::string(4096, 'x').data(), 4096);
    }
    const std::string theirs = company(corp12);
    const std::string ours = company(corp11);
    ASSERT_NE(theirs, ours);
    const std::string fresh = sysDir + "/fresh";
    const std::string goodDigest = test::fileSha256(good + "/vqacc.fbk");
    const std::string pristine = places + "/corp11.uvu";
    fs::copy_file(corp11 + "/rarev.uvu", pristine);

    struct Case {
        const char* label;
        std::string target;
        std::string source;
        bool damaged;
        bool accept;                  // the comparison's or the question's answer
        std::function<void()> arrange;
        int engineReports;            // the engine's own error boxes the threads show
        TDataSetRestoreFailure failure;
        MsgDlgType boxType;
        std::string boxText;          // "*": the thread's error, "" none
        std::vector<std::string> host;
        std::vector<std::string> progress;
        std::string company;          // the target's data set afterwards
    };
    const std::string noBackup = "この場所には、バックアップファイル(vqacc.fbk)がありませんでした。";
    const std::string noCopy = "ワーク領域にファイルをコピー出来なかったため、復元処理は失敗しました。";
    const std::vector<Case> cases{
        {"into a row without data", fresh, good, false, true, {}, 0, TDataSetRestoreFailure::None,
         MsgDlgType::Information, "", {"hold", "reset", "restored new " + theirs, "release", "ended"},
         {"s0", "s2", "d2", "c"}, theirs},
        {"onto a data set, agreed", corp11, good, false, true, {}, 0, TDataSetRestoreFailure::None,
         MsgDlgType::Information, "", {"hold", "reset", "collate", "restored held " + theirs, "release", "ended"},
         {"s0", "s1", "s2", "d2", "c"}, theirs},
        {"onto a data set, not agreed", corp11, good, false, false, {}, 0, TDataSetRestoreFailure::Refused,
         MsgDlgType::Information, "", {"hold", "reset", "collate", "release", "ended"}, {"s0", "s1", "c"}, ours},
        {"a damaged data set, refused", corp11, good, true, false, {}, 0, TDataSetRestoreFailure::Refused,
         MsgDlgType::Information, "", {"hold", "damaged?", "release", "ended"}, {"s0", "c", "c"}, ours},
        {"no backup in the place", corp11, empty, false, true, {}, 0, TDataSetRestoreFailure::NoBackup,
         MsgDlgType::Information, noBackup, {"failed"}, {}, ours},
        {"the work folder cannot take the copy", corp11, good, false, true,
         [] { fs::create_directories(fukugen::LocalWorkFolder() + "/vqacc.fbk/x"); }, 0,
         TDataSetRestoreFailure::CopyFailed, MsgDlgType::Information, noCopy, {"hold", "failed", "release", "ended"},
         {"s0", "c"}, ours},
        {"no trailer and no database", corp11, junk, false, true, {}, 1, TDataSetRestoreFailure::Trial,
         MsgDlgType::Warning, "*", {"hold", "reset", "failed", "release", "ended"}, {"s0", "s1", "c"}, ours},
        {"a broken backup", corp11, broken, false, true, {}, 1, TDataSetRestoreFailure::Restore,
         MsgDlgType::Warning, "*", {"hold", "reset", "collate", "failed", "release", "ended"},
         {"s0", "s1", "s2", "c"}, ours},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ui->clear();
        if (c.arrange)
            c.arrange();
        for (int i = 0; i < c.engineReports; ++i)
            ui->answer(mrOk);
        TDataSentakuInfoAdapter info;
        RecordingRestoreHost host;
        host.accept = c.accept;
        RecordingRestoreSink sink;
        TDataSetRestoreRow row;
        row.Folder = c.target;
        row.Source = c.source;
        row.Damaged = c.damaged;
        TDataSetRestoreRun run(row, info, host, sink);
        const TDataSetRestoreFailure failure = run.Run();
        EXPECT_EQ(failure, c.failure);
        const TFailureBox box = DataSetRestoreFailureBox(failure, run.Error());
        if (c.boxText == "*") {
            EXPECT_FALSE(run.Error().Message.empty());
            EXPECT_EQ(box.Text, run.Error().Message + "\r" + run.Error().Detail);
            EXPECT_EQ(box.Buttons, mbYes);
        } else {
            EXPECT_EQ(box.Text, c.boxText);
            EXPECT_EQ(box.Buttons, mbOK);
        }
        EXPECT_EQ(box.Type, c.boxType);
        // The failure's box, shown by the run before it lets go of the row ("failed" in the calls).
        EXPECT_EQ(host.failed, box.Text.empty() ? std::vector<std::string>{} : std::vector<std::string>{box.Text});
        EXPECT_EQ(host.calls, c.host);
        EXPECT_EQ(sink.calls, c.progress);
        EXPECT_EQ(ui->pendingAnswers(), 0u);
        EXPECT_EQ(company(c.target), c.company);
        if (c.failure != TDataSetRestoreFailure::NoBackup) {
            EXPECT_EQ(status(c.target), "1");
        }
        // The user's backup is as it was, and the work folder holds nothing of the restore.
        EXPECT_EQ(test::fileSha256(good + "/vqacc.fbk"), goodDigest);
        if (c.arrange)   // the folder standing in the copy's way
            fs::remove_all(fukugen::LocalWorkFolder() + "/vqacc.fbk");
        for (const char* name : {"vqacc.fbk", "rarev.uvu", "vqacc.ini"})
            EXPECT_FALSE(fs::exists(fukugen::LocalWorkFolder() + "/" + name)) << name;
        // The next case starts from corp11 as the builder made it.
        fs::copy_file(pristine, corp11 + "/rarev.uvu", fs::copy_options::overwrite_existing);
    }
}

} // namespace
} // namespace zr::testcat
