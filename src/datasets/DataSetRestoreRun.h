#pragma once
// The restore of a backup "vqacc.fbk" over the data set of a row as a run without a window: the
// backup copied into this computer's work folder with its trailer cut off (or, from the data set's own
// place, used where it lies), compared with the data set in place, restored under a work name and put
// in the data set's place, the data set's status file and the row told. The dialog asks its questions
// before the run (the row's state, the place), lends the run what only it can do (`IDataSetRestoreHost`:
// the row's lock, the comparison and its boxes, the row afterwards, the box of a failure
// (`DataSetRestoreFailureBox`), shown while the data set still says "復元中" and the row is held). Trial
// and real restore run in TBackupRestoreThread, off the window thread.
//
// A failure leaves the data set in place as it was: the new database takes its place only once it is
// whole, and the members of a combined target go only after that.
#include "data/uAccRecord.h"
#include "data/uCatalogueRowIntent.h"
#include "datasets/DataSetSaveRun.h"
#include "platform/progress_sink.h"
#include "platform/uiservice.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zr {

class IDataSentakuInfo;

enum class TDataSetRestoreFailure {
    None,
    NoBackup,     // the place holds no "vqacc.fbk" (nothing was done)
    InUse,        // another process writes the data set (nothing was done to it)
    CopyFailed,   // the backup could not be copied into the work folder (nothing was done)
    Trial,        // the trial restore of a backup without trailer failed (the thread's error says why)
    Refused,      // the comparison or the damaged data set's question refused (their own boxes were shown)
    Restore,      // the restore run failed (the thread's error says why)
};

// The box the dialog shows for a restore's failure; `error` is the thread's for Trial and Restore. An
// information box is the framework box of kind 2.
TFailureBox DataSetRestoreFailureBox(TDataSetRestoreFailure failure, const TErrInfomation& error = {});

// What one restore works on.
struct TDataSetRestoreRow {
    std::string Folder;          // the target's working folder
    std::string Source;          // the folder holding "vqacc.fbk"
    byte Location = 0;           // 0 a place of this computer, else the connection mode (the data set's own folder)
    bool Damaged = false;        // no comparison, one question instead
    byte Mode = 0;               // the connection mode
    std::string Host;            // the data server
    // The catalogue entry of the row when it is one (not a distributed member).
    bool Entry = false;
    byte EntryKind = 0;          // its combined-data kind
    std::string EntryCompany;    // its company name
    std::int32_t EntryRec = 0;
    std::vector<std::string> Members;   // its members' folders
    std::int32_t MemberCount = 0;
    byte ShownKind = 0;          // the combined-data kind the row shows
    // The row's intent (uCatalogueRowIntent.h): from just before the restore until the row is written,
    // a cut-off run leaves the next start to write the row from the database that stands. An empty
    // Folder: no row to follow.
    rowintent::TRowIntent RowIntent;
};

// What the dialog lends the restore.
class IDataSetRestoreHost {
public:
    virtual ~IDataSetRestoreHost() = default;
    // The row becomes this operator's (client/server).
    virtual void Hold() = 0;
    // The row is free again.
    virtual void Release() = 0;
    // The damaged data set's question; false: refused.
    virtual bool ConfirmDamaged() = 0;
    // The remembered source record is reset before a comparison.
    virtual void ResetSource() = 0;
    // The combined-kind and collation checks of Source against the data set in place, with their boxes;
    // Target is that data set's information as the run read it before the row was held (client/server
    // work), null when it read none. False: refused.
    virtual bool Collate(const TDataInfomationRec& Source, const TDataInfomationRec* Target) = 0;
    // The combined-data kind of the remembered source record.
    virtual byte SourceKind() = 0;
    // The members of the combined target went with the restore: their rows and folders go.
    virtual void MembersGone() = 0;
    // The restored data set stands: the remembered record (when the row held none before), the row and
    // shared data held here take its values.
    virtual void Restored(const TDataInfomationRec& Restored, bool TargetHeld) = 0;
    // Shows a failure's box, at the moment the run fails: before the row is released, the progress
    // window closes and the data set is free.
    virtual void Failed(const TFailureBox& Box) = 0;
    // The end, after the progress window has closed and the data set is free.
    virtual void Ended() = 0;
};

// Progress steps of the restore: 0 the restore begins ("復元中"), 1 the comparison, 2 the restore
// itself (the window shown again if a check closed it).
class TDataSetRestoreRun {
public:
    TDataSetRestoreRun(TDataSetRestoreRow row, IDataSentakuInfo& info, IDataSetRestoreHost& host,
                       TProgressSink& progress, TBackupRunner runBackup = RunBackupThread);
    ~TDataSetRestoreRun();

    // The restore to its end; an exception passes on after the clean-up.
    TDataSetRestoreFailure Run();
    // The thread's error after a Trial or Restore failure.
    const TErrInfomation& Error() const { return error_; }

private:
    struct State;
    TDataSetRestoreFailure steps();
    TDataSetRestoreFailure failed(TDataSetRestoreFailure Failure);
    void readTarget();
    bool backup();
    TDataSetRestoreFailure checks();
    bool trial(TDataInfomationRec& Src);
    void prepareTarget();
    bool restore();
    void takeRestored();
    void removeServerWork();
    void writeRowIntent();
    void dropRowIntent();
    void end();

    TDataSetRestoreRow Row;
    IDataSentakuInfo& info_;
    IDataSetRestoreHost& host_;
    TProgressSink& progress_;
    TBackupRunner runBackup_;
    TErrInfomation error_;
    std::unique_ptr<State> s_;
};

} // namespace zr
