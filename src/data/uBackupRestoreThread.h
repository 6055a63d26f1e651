#pragma once
// TBackupRestoreThread: the backup, restore, copy or rebuild of one database file with what belongs
// around it (personal-number questions and log, the backup information trailer, the carrying of the
// backup between the server and this workstation). The worker thread only hands each step to the main
// thread and then marks itself finished; the caller waits with WaitBackupRestore, which keeps the
// window alive, and reads ResultOK and ErrInfo afterwards.
#include "data/uAccRecord.h"

#include <QThread>

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

namespace zr {

class TBackupRestoreThread : public QThread {
public:
    explicit TBackupRestoreThread(bool CreateSuspended = true);
    ~TBackupRestoreThread() override;

    std::int32_t Mode = 0;         // 0 backup, 1 restore, 2 copy, 3 rebuild
    byte RemoteMode = 0;           // 1: client/server (file-manager transfer or gbak)
    byte MyNumberCheck = 1;
    std::string HostName;          // empty or "127.0.0.1": this computer
    std::string DatabaseFile;
    std::string TargetFile;        // restore target of a copy
    std::string BackupFile;
    byte ReplaceMode = 0;
    byte ResultOK = 0;
    TErrInfomation ErrInfo;
    byte AddBackupInfo = 0;
    byte AskInclude = 0;
    byte WithMyNumber = 0;
    byte ClearMyNumber = 0;
    std::int32_t Answer = 0;
    std::string ProcName;
    // Run on the main thread on the new database (its host, "" this computer's engine, and its file)
    // after a restore (mode 1) or copy (mode 2) has written it under its work name and before it takes
    // the target's place; an exception fails the run and leaves the old database.
    std::function<void(const std::string& Host, const std::string& DatabaseFile)> PrepareRestored;
    // Backup information (the trailer behind a backup file).
    std::string SHOUGOU;
    std::string KISHU;
    std::string KIMATU;
    std::int32_t SIWAKE = 0;
    std::int32_t TOTALSIWAKE = 0;
    std::string DATAVARSION;
    std::int32_t GASSAN = 0;
    std::int32_t USEMYNUMBER = 0;

    void Resume() { start(); }
    bool IsTerminated() const { return terminated_.load(); }
    // The thread body; called directly (on the main thread) it runs the steps in place.
    void Execute();

    void ClearBackupInfo();
    void WriteBackupInfo(const std::string& BackupFile);
    // Cut: the trailer is cut off so that a restore receives the bare backup; a restore run of this
    // object appends it again when it ends, so the user's backup file is left as it was.
    bool ReadBackupInfo(const std::string& BackupFile, bool Cut);
    void CheckMyNumber();
    void BackupDatabase();
    void RestoreDatabase();
    bool CopyDatabase();
    bool RebuildDatabase();

    // The file-manager transfer's key and server work file: per operator and workstation.
    static std::string TransferKey();
    static std::string TransferWorkFile();

protected:
    void run() override { Execute(); }

private:
    // Runs a step on the main thread and waits for it; an escaped error is shown and fails the run.
    void Synchronize(const std::function<void()>& Step);
    // The trailer's bytes behind a backup of Size bytes (zero bytes up to its boundary first); empty
    // without a company name.
    std::string trailerBlock(std::int64_t Size) const;
    // The trailer appended to File; flushed to disk when Sync is set.
    void appendBackupInfo(const std::string& File, bool Sync);
    // The command-line backup; its failure is shown and answers False.
    bool backupByTool(const std::string& Database, const std::string& Backup,
                      const std::function<bool(const std::string&)>& Complete = {});
    // Appends the trailer that ReadBackupInfo cut off the restore's backup file, when the file is still
    // as the cut left it.
    void putBackCutTrailer();
    std::string cutFile_;
    std::int64_t cutAt_ = -1;
    std::string cutTail_;
    std::atomic<bool> terminated_{false};
};

// The caller's wait until the thread has done its work: the window thread waits in the worker
// facility's loop (painting, timers and the steps the thread hands over run; other input is dropped)
// and returns when the thread ends. Given a clock of its own (NowMs, Pause), the wait counts passes of
// at most PollMs milliseconds of that clock in 1 ms pauses, called off the window thread while the
// window thread waits in the same loop, and returns within a pause of the thread's end.
struct TBackupRestoreWaitClock {
    std::function<std::int64_t()> NowMs;      // monotonic milliseconds
    std::function<void(std::int32_t)> Pause;  // sleeps the given milliseconds
};
void WaitBackupRestore(TBackupRestoreThread& Thread, std::int32_t PollMs = 300,
                       const TBackupRestoreWaitClock& Clock = {});

} // namespace zr
