#pragma once
// The update of a database as a run without a window: the data set's owner lock for the whole run, the
// undoing of a run that was cut off, the backup with its marker, the pending steps one after another,
// the restore after a failed step. The dialog asks and refuses before the run, lends it what only it
// can do (`IDbUpdateHost`: the progress window of the backup, the marks of its list), shows the box of
// its failure (`DbUpdateFailureBox`) and connects the database again afterwards.
#include "data/uAccRecord.h"
#include "dbupdate/DbUpdateList.h"
#include "platform/progress_sink.h"
#include "platform/uiservice.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zr {

enum class TDbUpdateFailure {
    None,            // every pending step done: the database holds the last step's version
    NothingPending,  // no step was pending: nothing ran
    InUse,           // another process holds the data set (a receive, a restore, a save, another update)
    Recovered,       // a run cut off earlier was undone from its backup first, and this run stopped there
    RecoveryFailed,  // the backup of a run cut off earlier could not be put back (it stays, marked)
    Backup,          // the backup or its marker could not be made: no step ran
    Step,            // a step failed: the database is as before (restored, or as the step left it when
                     // no pending step asked for a backup)
    Restore,         // a step failed and its backup could not be put back (it stays, marked)
};

// What the run updates.
struct TDbUpdateTarget {
    std::uint8_t Mode = 0;                // 0 the system database, 1 a data set
    std::string HostName;                 // the data server; empty for a database of this machine
    std::string DatabaseFile;             // "vqaccdef.fdb" of the system folder, "rarev.uvu" of the data set
    std::string StartVersion;             // "major.minor1.minor2" the database holds before the run
    TArrayDbUpdateListRec Steps;          // the pending steps, in order
    bool Backup = false;                  // a pending step asks for the backup
    std::string AsideFolder;              // a copy an earlier program version kept, removed after the backup
};

// What the dialog lends the run; called on the run's thread.
class IDbUpdateHost {
public:
    virtual ~IDbUpdateHost() = default;
    // The backup (Restore false) or the restore begins: its progress window shows.
    virtual void BackupShown(bool Restore) = 0;
    // It has ended, also when it raised: the window goes and the dialog comes forward.
    virtual void BackupClosed() = 0;
    // Pending step Index (0 for the first) ended with StepResult (1 done, 18 a script file missing).
    virtual void StepEnded(std::int32_t Index, std::int32_t StepResult) = 0;
};

class TDbUpdateRun {
public:
    // Progress: progress(done, total) over the steps from (0, total) on, step(i, Running) before each
    // step and step(i, Done) after each that succeeded, close() once the steps are over.
    TDbUpdateRun(TDbUpdateTarget Target, IDbUpdateHost& Host, TProgressSink& Progress);

    // The run to its end; an exception of the backup's own work passes on.
    TDbUpdateFailure Run();
    // Why the run failed, for the failure message: the error information of the backup or the
    // restore, a step's exception or unusable script file, the recovery's own words.
    const TErrInfomation& ErrInfo() const { return err_; }

    // The pause that leaves the last step's mark in view before the progress goes.
    static constexpr int StepsEndPauseMs = 300;

private:
    TDbUpdateFailure owned();
    // Backup (Restore false) or restore through the worker thread; false with err_ set when it failed.
    bool backupThread(bool Restore);
    std::int32_t steps();

    TDbUpdateTarget target_;
    IDbUpdateHost& host_;
    TProgressSink& progress_;
    std::string backupFile_;
    TErrInfomation err_;
};

// The box the dialog shows for a failure: the refusal of a data set in use (information, Yes) or the
// failure message of a run that did not complete (error, with ErrInfo's message and detail); an empty
// text for None.
TFailureBox DbUpdateFailureBox(TDbUpdateFailure Failure, std::uint8_t Mode, const TErrInfomation& ErrInfo);
// The failure message of a run that did not complete, line by line, as the framework box shows it.
TMessage2InfoRec DbUpdateFailureMessage(std::uint8_t Mode, const TErrInfomation& ErrInfo);

} // namespace zr
