// Two writes of one data set at once: while another process writes a data set (it holds the data set's
// write scope, as its save, restore, delete, paste, receive or update does from start to end), the runs
// of this process that would write it are refused with their own in-use text and leave the data set,
// its status file and its catalogue row as the other process has them.
#include "combined_fixture.h"
#include "run_fixture.h"
#include "worker_fixture.h"
#include "workers_seam.h"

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
#include "datasets/DataSetAddMemberRun.h"
#include "datasets/z5GassanSyori.h"
#include "dbupdate/DbUpdateRun.h"
#include "platform/cp932.h"
#include "platform/ini_file.h"
#include "platform/worker.h"

#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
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

// A paste of Source onto Target under the name every pair gives it, with the row's intent on Target.
TPasteRef pairPasteRef(const std::string& Source, const std::string& Target) {
    TPasteRef ref;
    ref.Source = Source;
    ref.Folder = Target;
    ref.Values.Name = "写しの名前";
    ref.RowIntent.Folder = Target;
    return ref;
}

// A stand-alone delete of Row run to its end; a refused one asks nothing.
TDeleteFailure runPairDelete(TDeleteRow Row) {
    Row.Location = cmStandAlone;
    PairDeleteHost host;
    NullRunSink sink;
    const auto failure =
        TDataSetDeleteRun(Row, host, sink, [](const std::function<void()>& step) { RunOnWorker(step); }).Run();
    EXPECT_FALSE(host.asked);
    return failure;
}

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
    const std::string restoreInUse = "このデータは他のオペレータが使用中のため復元処理は行えません。";
    const std::string pasteInUse = "このデータは他のオペレータが使用中のため貼り付けは行えません。";
    const std::string deleteInUse = "このデータは他のオペレータが使用中のため削除は行えません。";
    const std::string updateInUse = "現在、他のオペレータが会計データを利用中です。\r"
                                    "データベースの更新を行うには、会計データの利用を停止するようにご連絡して下さい。";

    auto save = [&](const std::string& folder) {
        TDataSentakuInfoAdapter info;
        RowInfoSaveHost host(info, folder);
        NullRunSink sink;
        TDataSetSaveRun run({folder, places + "/second-save", "", false}, info, host, sink);
        const auto failure = run.Run();
        auto boxes = ownBoxes();
        for (const auto& b : host.failed)
            boxes.push_back(b.Text);
        return PairOutcome{static_cast<int>(failure), DataSetSaveFailureBox(failure, run.Error()), boxes};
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
        const auto failure = run.Run();
        EXPECT_FALSE(host.restored());
        EXPECT_FALSE(host.membersGone());
        auto boxes = ownBoxes();
        for (const auto& b : host.failed)
            boxes.push_back(b);
        return PairOutcome{static_cast<int>(failure), DataSetRestoreFailureBox(failure, run.Error()), boxes};
    };
    auto paste = [&](const std::string& folder) {
        TDataSentakuInfoAdapter info;
        RecordedPasteHost host;
        NullRunSink sink;
        TPasteRef ref = pairPasteRef(corp11, folder);
        ref.TargetStatus = 1;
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
        const auto failure = runPairDelete(row);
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
        {"restore", "5", "save", save, static_cast<int>(TDataSetSaveFailure::InUse),
         {MsgDlgType::Information, saveInUse, mbOK}, {saveInUse}},
        {"save", "4", "restore", restore, static_cast<int>(TDataSetRestoreFailure::InUse),
         {MsgDlgType::Information, restoreInUse, mbOK}, {restoreInUse}},
        {"delete", "", "restore", restore, static_cast<int>(TDataSetRestoreFailure::InUse),
         {MsgDlgType::Information, restoreInUse, mbOK}, {restoreInUse}},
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

// ---- two instances, each a process of its own ----------------------------------------------------

// The real runs of two instances on one data root: the other instance (a child process of this binary)
// runs its write up to a gate and holds the data set there, while this one starts its own through the
// dialog or as the dialog runs it. The second is refused with its in-use text, and the catalogue row
// names what the first wrote, before and after the first ends.
class DataSetWriteRacesTest : public WorkerTest<SeamWorkers> {
protected:
    void SetUp() override {
        if (const char* given = std::getenv("ZR_RACE_CHILD_ROOT"))
            givenRoot = given;
        WorkerTest::SetUp();
        if (HasFatalFailure())
            return;
        SysDef.IniFolder = root + "/ini";
        SysDef.TempFolder = root + "/temp";
        fs::create_directories(SysDef.IniFolder);
        fs::create_directories(SysDef.TempFolder);
        places = tmp.path().toStdString() + "/places";
        fs::create_directories(places);
        gate = tmp.path().toStdString() + "/gate";
    }
    // Child on this data root, sharing this process's engine (it is never killed while it works).
    bool startOther(test::RaceChild& other, const char* child, const char* ready) {
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert("ZR_RACE_CHILD_ROOT", QString::fromStdString(root));
        env.insert("ZR_RACE_CHILD_GATE", QString::fromStdString(gate));
        return other.start(env, child, ready);
    }
    void openGate() { std::ofstream(gate) << "go"; }
    // In the child: says Word, then waits until the parent opens the gate.
    static void holdAtGate(const char* word) {
        std::printf("%s\n", word);
        std::fflush(stdout);
        const char* at = std::getenv("ZR_RACE_CHILD_GATE");
        for (int i = 0; at && !fs::exists(at) && i < 6000; ++i)
            QThread::msleep(20);
    }
    // The dialog with the row of Folder current.
    void openAt(const std::string& folder) {
        box = openSelectionAt([&](const TDataListRec& rec) { return rec.PASNAME == folder; });
        ASSERT_TRUE(box) << "no row for " << folder;
    }
    bool isChild() const { return !givenRoot.empty() && std::getenv("ZR_RACE_CHILD_GATE"); }
    // What the catalogue row of Folder names: its list name and company.
    std::string namingRow(const std::string& folder) {
        return value("SELECT COALESCE(ENTTEXT, '') || '|' || COALESCE(SHOUGOU, '') FROM DATALIST WHERE PASNAME='" +
                     folder + "'");
    }
    std::string status(const std::string& folder) {
        return IniFile(folder + "/vqacc.ini").readString("DATASTS", "STATUS", "");
    }
    std::vector<std::string> texts() {
        std::vector<std::string> out;
        for (const auto& b : ui->boxes())
            out.push_back(b.text);
        return out;
    }

    std::string places, gate;
};

// Run only as the other instance: corp11 pasted onto corp12, its row written as the dialog writes it,
// held at the gate before the paste lets go of the data set.
TEST_F(DataSetWriteRacesTest, ChildPaste) {
    if (!isChild())
        GTEST_SKIP() << "runs only as the other instance of a race test";
    struct Host : RecordedPasteHost {
        std::function<void(const TDataInfomationRec&)> take;
        void TakeCopy(const TDataInfomationRec* Info) override {
            if (Info)
                take(*Info);
        }
    } host;
    host.take = [&](const TDataInfomationRec& info) {
        exec("UPDATE DATALIST SET ENTTEXT='" + info.DATALISTNAME + "', SHOUGOU='" + info.SHOUGOU + "' WHERE PASNAME='" +
             corp12 + "'");
        holdAtGate("PASTED");
    };
    TDataSentakuInfoAdapter info;
    NullRunSink sink;
    TPasteRef ref = pairPasteRef(corp11, corp12);
    ref.RowIntent.Rec = std::stoi(value("SELECT REC FROM DATALIST WHERE PASNAME='" + corp12 + "'"));
    const TPasteFailure failure = TPasteRun(ref, info, host, sink).Run();
    std::printf("RESULT %d\n", failure == TPasteFailure::None ? 1 : 0);
    std::fflush(stdout);
}

// Run only as the other instance: corp12 saved, held at the gate while it says "保存中".
TEST_F(DataSetWriteRacesTest, ChildSave) {
    if (!isChild())
        GTEST_SKIP() << "runs only as the other instance of a race test";
    TDataSentakuInfoAdapter info;
    RowInfoSaveHost host(info, corp12);
    NullRunSink sink;
    TDataSetSaveRun run({corp12, tmp.path().toStdString() + "/other-save", "", false}, info, host, sink,
                        [](TBackupRestoreThread& t) {
                            holdAtGate("SAVING");
                            RunBackupThread(t);
                        });
    const TDataSetSaveFailure failure = run.Run();
    std::printf("RESULT %d\n", failure == TDataSetSaveFailure::None ? 1 : 0);
    std::fflush(stdout);
}

// Run only as the other instance: a member added to the combined data set, held at the gate while the
// new member is made.
TEST_F(DataSetWriteRacesTest, ChildAddMember) {
    if (!isChild())
        GTEST_SKIP() << "runs only as the other instance of a race test";
    struct GatedCtl : TGassanDataCtl {
        bool held = false;
        void ExecuteReset(fb::Statement& Query) override {
            if (!held) {
                held = true;
                holdAtGate("ADDING");
            }
            TGassanDataCtl::ExecuteReset(Query);
        }
    } ctl;
    TAddMemberRef ref;
    ref.Folder = combined;
    ref.Rec = std::stoi(combinedRec);
    ref.Kind = gkCombined;
    ref.MemberCount = std::stoi(memberRows());
    NullRunSink sink;
    TAddMemberRun run(ref, ctl, sink, [](const std::function<void()>& Step) { RunOnWorker(Step); });
    const TAddMemberFailure failure = run.Run();
    DM->AccDatDisconnect(combined, 0, 0);
    std::printf("RESULT %d\n", failure == TAddMemberFailure::None ? 1 : 0);
    std::fflush(stdout);
}

// F6 on corp12 while the other instance pastes onto it: its questions answered before the paste began
// (the location dialog was up then), the save is refused with its in-use text once it runs, and writes
// neither the row nor the status file; the row stays the one the paste wrote.
TEST_F(DataSetWriteRacesTest, ASaveOfADataSetBeingPastedIsRefusedAndLeavesThePastesRow) {
    const std::string before = namingRow(corp12);
    // The place the location dialog offers first.
    std::ofstream(SysDef.IniFolder + "/history.ini", std::ios::binary)
        << cp932::fromUtf8("[DataBackFolder]\r\nHIST1=" + places + "/during\r\n");
    openAt(corp12);
    test::RaceChild other;
    std::string pasted, pastedStatus;
    onLocationDialog([&](TFileOperationBox& d) {
        EXPECT_TRUE(startOther(other, "DataSetWriteRacesTest.ChildPaste", "PASTED")) << other.out.toStdString();
        pasted = namingRow(corp12);
        pastedStatus = status(corp12);
        pressOk(d);
    });
    ui->answer(mrOk);   // the refusal
    EXPECT_EQ(box->DataHozon(""), 0);
    ASSERT_FALSE(pasted.empty());
    EXPECT_NE(pasted, before);
    EXPECT_EQ(texts(), std::vector<std::string>{hozon::kInUseRefusal});
    EXPECT_FALSE(fs::exists(places + "/during/vqacc.fbk"));
    EXPECT_EQ(namingRow(corp12), pasted);
    EXPECT_EQ(status(corp12), pastedStatus);
    openGate();
    EXPECT_EQ(other.finish(), "1") << other.out.toStdString();
    EXPECT_EQ(namingRow(corp12), pasted);
}

// F6 on corp12 after the other instance's paste onto it has ended, the list read before the paste: the
// save reads the row as it stands once it holds the data set, and the row stays the paste's.
TEST_F(DataSetWriteRacesTest, ASaveAfterAPasteInAnotherInstanceKeepsThePastesRow) {
    const std::string before = namingRow(corp12);
    openAt(corp12);
    openGate();
    test::RaceChild other;
    ASSERT_TRUE(startOther(other, "DataSetWriteRacesTest.ChildPaste", "PASTED")) << other.out.toStdString();
    ASSERT_EQ(other.finish(), "1") << other.out.toStdString();
    const std::string pasted = namingRow(corp12);
    ASSERT_NE(pasted, before);
    EXPECT_EQ(box->DataHozon(places + "/after"), 1);
    EXPECT_TRUE(fs::exists(places + "/after/vqacc.fbk"));
    EXPECT_EQ(namingRow(corp12), pasted);
    EXPECT_EQ(status(corp12), "1");
}

// The paste onto corp12 while the other instance saves it, and the delete of the combined data set while
// the other instance adds a member to it: refused with their in-use texts, the data set, its state and
// its rows as the other instance has them, and the other's write ends whole.
TEST_F(DataSetWriteRacesTest, APasteOrADeleteWhileAnotherInstanceWritesIsRefused) {
    const std::string pasteInUse = "このデータは他のオペレータが使用中のため貼り付けは行えません。";
    const std::string deleteInUse = "このデータは他のオペレータが使用中のため削除は行えません。";
    struct Case {
        const char* name;
        const char* child;
        const char* ready;
        std::string folder;        // the data set both write
        const char* status;        // its state while the other holds it
        std::function<std::pair<int, TFailureBox>()> second;
        int failure;
        std::string text;
        std::string membersAfter;  // member rows of the combined data set once the other has ended
    };
    auto paste = [&]() {
        TDataSentakuInfoAdapter info;
        RecordedPasteHost host;
        NullRunSink sink;
        const TPasteRef ref = pairPasteRef(corp11, corp12);
        const TPasteFailure failure = TPasteRun(ref, info, host, sink).Run();
        return std::pair{static_cast<int>(failure), PasteFailureBox(failure)};
    };
    auto remove = [&]() {
        TDeleteRow row;
        row.Row.REC = std::stoi(combinedRec);
        row.Row.PASNAME = combined;
        row.Row.GASSAN = gkCombined;
        row.Folder = combined;
        const auto failure = runPairDelete(row);
        return std::pair{static_cast<int>(failure), DeleteFailureBox(failure, combined)};
    };
    const std::string members = memberRows();
    const std::vector<Case> cases{
        {"a paste while the other saves", "DataSetWriteRacesTest.ChildSave", "SAVING", corp12, "4", paste,
         static_cast<int>(TPasteFailure::InUse), pasteInUse, members},
        {"a delete while the other adds a member", "DataSetWriteRacesTest.ChildAddMember", "ADDING", combined, "",
         remove, static_cast<int>(TDeleteFailure::InUse), deleteInUse, std::to_string(std::stoi(members) + 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(gate);
        DM->AccDatDisconnect(c.folder, 0, 0);
        test::RaceChild other;
        ASSERT_TRUE(startOther(other, c.child, c.ready)) << other.out.toStdString();
        const std::string row = namingRow(c.folder);
        const std::string state = status(c.folder);
        if (*c.status) {
            EXPECT_EQ(state, c.status);
        }
        const std::string memberRowsBefore = memberRows();
        const auto [failure, shown] = c.second();
        EXPECT_EQ(failure, c.failure);
        EXPECT_EQ(shown.Text, c.text);
        EXPECT_TRUE(fs::exists(c.folder + "/rarev.uvu"));
        EXPECT_EQ(namingRow(c.folder), row);
        EXPECT_EQ(status(c.folder), state);
        EXPECT_EQ(memberRows(), memberRowsBefore);
        openGate();
        EXPECT_EQ(other.finish(), "1") << other.out.toStdString();
        EXPECT_EQ(namingRow(c.folder), row);
        EXPECT_EQ(memberRows(), c.membersAfter);
    }
}

} // namespace
} // namespace zr::testcat
