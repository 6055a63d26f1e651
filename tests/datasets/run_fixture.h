#pragma once
// What the data-set run tests lend a run in the dialog's place: the row's information read from the
// data set itself, a sink that shows nothing, the restore's and the paste's dialog part recorded, and
// another process that holds a data set's write scope while a run here meets it; and the combined set
// the runs work on without a dialog.
#include "combined_fixture.h"
#include "common/race_child.h"
#include "data/uAccRecord.h"
#include "data/uBackupRestoreThread.h"
#include "datasets/DataSentakuCompanions.h"
#include "datasets/DataSetPasteRun.h"
#include "datasets/DataSetRestoreRun.h"
#include "datasets/DataSetSaveRun.h"
#include "platform/progress_sink.h"
#include "platform/worker.h"

#include <QTemporaryDir>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace zr::testcat {

// The save's row: its information read from the data set itself, as the dialog's refresh reads it.
class RowInfoSaveHost : public IDataSetSaveHost {
public:
    RowInfoSaveHost(IDataSentakuInfo& Info, std::string Folder) : info_(Info), folder_(std::move(Folder)) {}
    TDataInfomationRec RowInfo() override {
        TDataInfomationRec rec;
        info_.ClearDataInfoRec(rec);
        info_.GetDataInfoRecByPath(folder_, rec);
        return rec;
    }
    void Failed(const TFailureBox& Box) override { failed.push_back(Box); }
    std::vector<TFailureBox> failed;   // the boxes of the run's failures, in order

private:
    IDataSentakuInfo& info_;
    std::string folder_;
};

// A run's progress told to no window.
class NullRunSink : public TProgressSink {
public:
    void step(int, TStepState) override {}
    void close() override {}
};

// The restore's dialog part, recorded; the comparison and the damaged data set's question answer as told.
class RecordingRestoreHost : public IDataSetRestoreHost {
public:
    bool accept = true;
    std::vector<std::string> calls;
    std::string collated;   // the company name the comparison was given

    void Hold() override { calls.push_back("hold"); }
    void Release() override { calls.push_back("release"); }
    bool ConfirmDamaged() override {
        calls.push_back("damaged?");
        return accept;
    }
    void ResetSource() override { calls.push_back("reset"); }
    bool Collate(const TDataInfomationRec& Source, const TDataInfomationRec* Target) override {
        calls.push_back(Target ? "collate with the target's" : "collate");
        collated = Source.SHOUGOU;
        return accept;
    }
    byte SourceKind() override { return 0; }
    void MembersGone() override { calls.push_back("members"); }
    void Restored(const TDataInfomationRec& Restored, bool TargetHeld) override {
        calls.push_back(std::string("restored ") + (TargetHeld ? "held " : "new ") + Restored.SHOUGOU);
    }
    void Failed(const TFailureBox& Box) override {
        calls.push_back("failed");
        failed.push_back(Box.Text);
    }
    std::vector<std::string> failed;   // the texts of the failure boxes, in order
    void Ended() override { calls.push_back("ended"); }

    // Whether the run told the dialog that the data set was restored, or that its members went.
    bool restored() const {
        return std::any_of(calls.begin(), calls.end(), [](const std::string& c) { return c.rfind("restored ", 0) == 0; });
    }
    bool membersGone() const { return std::find(calls.begin(), calls.end(), "members") != calls.end(); }
};

// The paste's dialog part: the row writes and boxes recorded, the long part on a worker.
struct RecordedPasteHost : IPasteHost {
    std::vector<std::int32_t> holds;
    std::vector<std::string> taken;   // the copy's list name at each TakeCopy, "(unread)" without one
    std::vector<TFailureBox> failed;
    int longSteps = 0;
    void HoldTargetRow(std::int32_t Code) override { holds.push_back(Code); }
    void RunCopyThread(TBackupRestoreThread& Thread, std::int32_t PollMs) override {
        Thread.Resume();
        WaitBackupRestore(Thread, PollMs);
    }
    void RunLong(const std::function<void()>& Step) override {
        ++longSteps;
        RunOnWorker(Step);
    }
    void TakeCopy(const TDataInfomationRec* Info) override { taken.push_back(Info ? Info->DATALISTNAME : "(unread)"); }
    void DropOldMemberRows(const TDataListArray&) override {}
    void Failed(const TFailureBox& Box) override { failed.push_back(Box); }
};

// Another process holding the write scope of a database, as another program's save, restore, paste or
// delete does, until its input closes ("RESULT 1" then) or it is killed (when this goes at the latest).
struct OtherWriter {
    QTemporaryDir locks;
    test::RaceChild child;
    bool hold(const std::string& database);
    ~OtherWriter() { child.kill(); }
};

// The builder's combined set, connected stand-alone, with the settings the runs read: no damage check,
// no automatic fetch of shared data, the data root's "temp" folder; 0001 and 0002 its two companies.
class CombinedRunTest : public CombinedSetTest {
protected:
    void SetUp() override {
        CombinedSetTest::SetUp();
        if (HasFatalFailure())
            return;
        RunMode = 0;
        SysDef.DataHasonCheckKbn = 0;
        SysDef.KyoyuDataAuto = 0;
        SysDef.TempFolder = root + "/temp";
        std::filesystem::create_directories(SysDef.TempFolder);
        corp12 = sysDir + "/0001";
        corp11 = sysDir + "/0002";
    }

    std::string corp12, corp11;
};

} // namespace zr::testcat
