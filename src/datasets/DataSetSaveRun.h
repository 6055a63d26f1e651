#pragma once
// The save of a data set as a run without a window: the backup "vqacc.fbk" of the data set written into
// a target folder with its information trailer, the data set "保存中" while the backup runs. The dialog
// asks its questions before the run (the state, the place, an older backup there) and lends the run the
// row's information and the box of a failure (`IDataSetSaveHost`, `DataSetSaveFailureBox`). The backup
// itself runs in TBackupRestoreThread, off the window thread.
//
// Every way out of the run sets the data set free again (state 1) and closes the progress window, after
// the box of a failure: while it is up the data set still says "保存中". An older backup in the target
// keeps its name until the new one is complete.
#include "data/uAccRecord.h"
#include "data/uDataInfomationIntf.h"
#include "platform/progress_sink.h"
#include "platform/uiservice.h"

#include <functional>
#include <string>

namespace zr {

class TBackupRestoreThread;
class IDataSentakuInfo;

enum class TDataSetSaveFailure {
    None,
    MakeDir,   // the target folder could not be made
    InUse,     // another process writes the data set (nothing read or written)
    Backup,    // the backup run failed (the thread's error says why)
};

// The box the dialog shows for a save's failure; `error` is the backup thread's for Backup. An
// information box is the framework box of kind 2.
TFailureBox DataSetSaveFailureBox(TDataSetSaveFailure failure, const TErrInfomation& error = {});

// What one save works on.
struct TDataSetSaveRow {
    std::string Folder;         // the data set's working folder
    std::string Target;         // the folder that takes "vqacc.fbk"; never the data root's "temp"
    std::string Host;           // the data server
    bool ClientServer = false;  // the backup carried from the server (connection modes 1 and 2)
};

// Runs a backup or restore thread that is set up but not started, to its end. The dialog's runner
// lets a test act on the data set first.
using TBackupRunner = std::function<void(TBackupRestoreThread&)>;
// Starts the thread and waits for it as the selection dialog does (a look every 300 ms).
void RunBackupThread(TBackupRestoreThread& Thread);

// What the dialog lends the save.
class IDataSetSaveHost {
public:
    virtual ~IDataSetSaveHost() = default;
    // The row refreshed as the data set now is; the backup's trailer takes its information. Asked only
    // while the save holds the data set's write scope, so that the row is read as it stands then.
    virtual TDataInfomationRec RowInfo() = 0;
    // Shows a failure's box, at the moment the run fails: before the data set is free again and the
    // progress window closes.
    virtual void Failed(const TFailureBox& Box) = 0;
};

// Progress steps of the save: 0 the backup ("保存中").
class TDataSetSaveRun {
public:
    TDataSetSaveRun(TDataSetSaveRow row, IDataSentakuInfo& info, IDataSetSaveHost& host, TProgressSink& progress,
                    TBackupRunner runBackup = RunBackupThread);

    // The save to its end; an exception passes on after the data set is free again.
    TDataSetSaveFailure Run();
    // The backup thread's error after a Backup failure.
    const TErrInfomation& Error() const { return error_; }

private:
    TDataSetSaveRow Row;
    IDataSentakuInfo& info_;
    IDataSetSaveHost& host_;
    TProgressSink& progress_;
    TBackupRunner runBackup_;
    TErrInfomation error_;
};

} // namespace zr
