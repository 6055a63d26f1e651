// Two writes of one data set at once: while another process writes a data set (it holds the data set's
// write scope, as its save, restore, delete, paste, receive or update does from start to end), the runs
// of this process that would write it are refused with their own in-use text and leave the data set,
// its status file and its catalogue row as the other process has them.
#include "combined_fixture.h"
#include "run_fixture.h"

#include "common/file_digest.h"
#include "common/race_child.h"
#include "common/test_database.h"
#include "data/uAccModes.h"
#include "data/uBackupRestoreThread.h"
#include "data/uDataSetWrite.h"
#include "datasets/DataSentakuCompanions.h"
#include "datasets/DataSetDeleteRun.h"
#include "datasets/DataSetPasteRun.h"
#include "datasets/DataSetRestoreRun.h"
#include "datasets/DataSetSaveRun.h"
#include "dbupdate/DbUpdateRun.h"
#include "platform/ini_file.h"
#include "platform/worker.h"

#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace zr::testcat {
namespace {

namespace fs = std::filesystem;

// How the second run ended: its failure value, the box the dialog shows for it, the boxes the run
// showed itself.
struct PairOutcome {
    int failure = 0;
    TFailureBox box;
    std::vector<std::string> ownBoxes;
};

class PairDeleteHost : public IDeleteHost {
public:
    bool DeleteCatalogueRows(const TDataListRec&) override {
        asked = true;
        return false;
    }
    bool asked = false;
};

class PairUpdateHost : public IDbUpdateHost {
public:
    void BackupShown(bool) override {}
    void BackupClosed() override {}
    void StepEnded(std::int32_t, std::int32_t) override {}
};

class DataSetWritePairsTest : public CombinedRunTest {
protected:
    void SetUp() override {
        CombinedRunTest::SetUp();
        if (HasFatalFailure())
            return;
        places = tmp.path().toStdString() + "/places";
        fs::create_directories(places);
    }
    // Every file below Folder with its digest; the other process's lock file is its own. The database
    // changes its header with every attachment, even one that only reads: it counts by the file it
    // is (a database put in its place is another file) and by what it holds.
    static std::map<std::string, std::string> pairSnapshot(const std::string& folder) {
        std::map<std::string, std::string> files;
        std::error_code ec;
        for (const auto& e : fs::recursive_directory_iterator(folder, ec)) {
            if (!e.is_regular_file() || e.path().extension() == ".lck")
                continue;
            const std::string name = fs::relative(e.path(), folder).string();
            if (e.path().filename() != "rarev.uvu") {
                files[name] = test::fileSha256(e.path().string());
                continue;
            }
            struct stat st {};
            ::stat(e.path().c_str(), &st);
            files[name] = "file " + std::to_string(st.st_ino) + ": " +
                          test::QueryOnDatabase(e.path().string(),
                                                "SELECT SHOUGOU || '|' || COALESCE(ENTTEXT, '') || '|' || KISHU "
                                                "FROM ACCDEF1 WHERE REC=1");
        }
        return files;
    }
    std::string catalogueRow(const std::string& folder) {
        return value("SELECT REC || '|' || COALESCE(ENTTEXT, '') || '|' || COALESCE(DATACODE, '') || '|' || "
                     "COALESCE(DATA_STATUS, 0) || '|' || COALESCE(GASSAN, 0) FROM DATALIST WHERE PASNAME='" +
                     folder + "'");
    }
    std::vector<std::string> ownBoxes() {
        std::vector<std::string> texts;
        for (const auto& b : ui->boxes())
            texts.push_back(b.text);
        return texts;
    }

    std::string places;
};

// Each pair: the operation the other process runs on a data set (its status as that operation writes
// it), the operation started here on the same data set, and the refusal it ends with.
TEST_F(DataSetWritePairsTest, ASecondWriteOfADataSetBeingWrittenIsRefusedAndLeavesItAsItIs) {
    // A backup of the data set to restore from, made before anyone holds it.
    const std::string saved = places + "/saved";
    {
        TDataSentakuInfoAdapter info;
        RowInfoSaveHost host(info, corp12);
        NullRunSink sink;
        ASSERT_EQ(TDataSetSaveRun({corp12, saved, "", false}, info, host, sink).Run(), TDataSetSaveFailure::None);
    }
    const std::string saveInUse = "このデータは他のオペレータが使用中です。";
    const std::string restoreInUse = "このデータは、他のオペレータが使用中のため復元処理を行うことが出来ません。";
    const std::string saveFailed = "データベースの保存に失敗しました。\rデータベースの保存処理を中止しました。";
    const std::string restoreFailed = "データベースの復元に失敗しました。\rデータベースの復元処理を中止しました。";
    // The report the engine's side gives first, its in-use text in the detail.
    const std::string saveReport = "データベースのバックアップに失敗しました。\r\r[詳細情報]\r" + saveInUse;
    const std::string restoreReport = "データベースのリストアに失敗しました。\r\r[詳細情報]\r" + restoreInUse;
    const std::string pasteInUse = "このデータは他のオペレータが使用中のため貼り付けは行えません。";
    const std::string deleteInUse = "このデータは他のオペレータが使用中のため削除は行えません。";
    const std::string updateInUse = "現在、他のオペレータが会計データを利用中です。\r"
                                    "データベースの更新を行うには、会計データの利用を停止するようにご連絡して下さい。";

    auto save = [&](const std::string& folder) {
        TDataSentakuInfoAdapter info;
        RowInfoSaveHost host(info, folder);
        NullRunSink sink;
        TDataSetSaveRun run({folder, places + "/second-save", "", false}, info, host, sink);
        ui->answer(mrOk);   // the backup's own report
        const auto failure = run.Run();
        return PairOutcome{static_cast<int>(failure), DataSetSaveFailureBox(failure, run.Error()), ownBoxes()};
    };
    auto restore = [&](const std::string& folder) {
        TDataSentakuInfoAdapter info;
        // Every question agreed, so that only the data set's owner can stop it.
        RecordingRestoreHost host;
        NullRunSink sink;
        TDataSetRestoreRow row;
        row.Folder = folder;
        row.Source = saved;
        TDataSetRestoreRun run(row, info, host, sink);
        ui->answer(mrOk);   // the restore's own report
        const auto failure = run.Run();
        EXPECT_FALSE(host.restored());
        EXPECT_FALSE(host.membersGone());
        return PairOutcome{static_cast<int>(failure), DataSetRestoreFailureBox(failure, run.Error()), ownBoxes()};
    };
    auto paste = [&](const std::string& folder) {
        TDataSentakuInfoAdapter info;
        RecordedPasteHost host;
        NullRunSink sink;
        TPasteRef ref;
        ref.Source = corp11;
        ref.Folder = folder;
        ref.TargetStatus = 1;
        ref.Values.Name = "写しの名前";
        ref.RowIntent.Folder = folder;
        const auto failure = TPasteRun(ref, info, host, sink).Run();
        EXPECT_EQ(host.failed.size(), 1u);
        auto boxes = ownBoxes();
        for (const auto& b : host.failed)
            boxes.push_back(b.Text);
        return PairOutcome{static_cast<int>(failure), PasteFailureBox(failure), boxes};
    };
    auto remove = [&](const std::string& folder) {
        TDeleteRow row;
        row.Row.REC = std::stoi(value("SELECT REC FROM DATALIST WHERE PASNAME='" + folder + "'"));
        row.Row.PASNAME = folder;
        row.Folder = folder;
        row.Location = cmStandAlone;
        PairDeleteHost host;
        NullRunSink sink;
        const auto failure =
            TDataSetDeleteRun(row, host, sink, [](const std::function<void()>& step) { RunOnWorker(step); }).Run();
        EXPECT_FALSE(host.asked);
        return PairOutcome{static_cast<int>(failure), DeleteFailureBox(failure, folder), ownBoxes()};
    };
    auto update = [&](const std::string& folder) {
        TDbUpdateTarget target;
        target.Mode = 1;
        target.DatabaseFile = folder + "/rarev.uvu";
        target.StartVersion = "12.0.0";
        bool stepRan = false;
        TDbUpdateListRec step;
        step.Major = 12;
        step.Minor1 = 0;
        step.Minor2 = 1;
        step.Title = "a step";
        step.Proc = [&] {
            stepRan = true;
            return 1;
        };
        target.Steps.push_back(step);
        PairUpdateHost host;
        NullRunSink sink;
        TDbUpdateRun run(target, host, sink);
        const auto failure = run.Run();
        EXPECT_FALSE(stepRan);
        return PairOutcome{static_cast<int>(failure), DbUpdateFailureBox(failure, 1, run.ErrInfo()), ownBoxes()};
    };

    struct Case {
        const char* first;    // what the other process runs on the data set
        const char* status;   // the status it gave the data set ("" none)
        const char* second;   // what is started here
        std::function<PairOutcome(const std::string&)> run;
        int failure;
        TFailureBox box;
        std::vector<std::string> ownBoxes;   // the boxes the run showed itself, in order
    };
    const std::vector<Case> cases{
        {"restore", "5", "save", save, static_cast<int>(TDataSetSaveFailure::Backup),
         {MsgDlgType::Warning, saveFailed, mbYes}, {saveReport}},
        {"save", "4", "restore", restore, static_cast<int>(TDataSetRestoreFailure::Restore),
         {MsgDlgType::Warning, restoreFailed, mbYes}, {restoreReport}},
        {"delete", "", "restore", restore, static_cast<int>(TDataSetRestoreFailure::Restore),
         {MsgDlgType::Warning, restoreFailed, mbYes}, {restoreReport}},
        {"delete", "", "paste", paste, static_cast<int>(TPasteFailure::InUse),
         {MsgDlgType::Information, pasteInUse, mbOK}, {pasteInUse}},
        {"restore", "5", "paste", paste, static_cast<int>(TPasteFailure::InUse),
         {MsgDlgType::Information, pasteInUse, mbOK}, {pasteInUse}},
        {"paste", "7", "delete", remove, static_cast<int>(TDeleteFailure::InUse),
         {MsgDlgType::Information, deleteInUse, mbOK}, {}},
        {"save", "4", "delete", remove, static_cast<int>(TDeleteFailure::InUse),
         {MsgDlgType::Information, deleteInUse, mbOK}, {}},
        {"receive", "", "update", update, static_cast<int>(TDbUpdateFailure::InUse),
         {MsgDlgType::Information, updateInUse, mbYes}, {}},
        {"restore", "5", "update", update, static_cast<int>(TDbUpdateFailure::InUse),
         {MsgDlgType::Information, updateInUse, mbYes}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.second) + " while another process runs a " + c.first);
        ui->clear();
        DM->AccDatDisconnect(corp12, 0, 0);
        TDataSentakuInfoAdapter info;
        info.WriteDataStatus(corp12, 1);
        OtherWriter other;
        ASSERT_TRUE(other.hold(corp12 + "/rarev.uvu")) << other.child.out.toStdString();
        if (*c.status)
            info.WriteDataStatus(corp12, std::stoi(c.status));
        const auto files = pairSnapshot(corp12);
        const std::string row = catalogueRow(corp12);
        ASSERT_FALSE(files.empty());

        const PairOutcome outcome = c.run(corp12);
        EXPECT_EQ(outcome.failure, c.failure);
        EXPECT_EQ(outcome.box.Type, c.box.Type);
        EXPECT_EQ(outcome.box.Text, c.box.Text);
        EXPECT_EQ(outcome.box.Buttons, c.box.Buttons);
        EXPECT_EQ(outcome.ownBoxes, c.ownBoxes);
        // The data set as the other process has it: every file, its status, its row.
        EXPECT_EQ(pairSnapshot(corp12), files);
        EXPECT_EQ(IniFile(corp12 + "/vqacc.ini").readString("DATASTS", "STATUS", ""), *c.status ? c.status : "1");
        EXPECT_EQ(catalogueRow(corp12), row);
        EXPECT_TRUE(fs::exists(corp12 + "/rarev.uvu"));

        other.child.process.closeWriteChannel();
        EXPECT_EQ(other.child.finish(), "1") << other.child.out.toStdString();
    }
}

} // namespace
} // namespace zr::testcat
