#pragma once
// The receive of a data set from a relay-server area or a cloud-share area as a run without a window:
// the transfer file downloaded whole, decrypted and extracted in the work folder, the backup restored
// over the data set in use, its combined-data settings kept, the service told. The form asks its
// questions before the run, shows the box of a failure (`ReceiveFailureBox`) and lends the run what
// only it can do (`IReceiveHost`): keep the data set in use, the restore with its comparison, the
// values on its own connection.
//
// A failed receive leaves the data set as it was: nothing is restored before the file is here whole,
// decrypted and extracted, and a failure after the restore puts the kept data set back. A cloud-share
// receive releases its area only when its own start request took it.
#include "comm/TusinRequestClient.h"
#include "comm/z5DataTusinReceiveRules.h"
#include "comm/z5DataTusinRules.h"
#include "comm/z5DataTusinSendFile.h"
#include "comm/z5DataTusinSteps.h"
#include "platform/net/ftp_session.h"
#include "platform/uiservice.h"

#include <string>

namespace zr::net { class Transports; }

namespace zr::tusin {

enum class TReceiveFailure {
    None,
    InUse,             // another process receives, restores or saves the data set
    KeepFailed,        // the data set in use could not be kept aside
    WorkFolder,        // "ComR" could not be made
    StartShort,        // 1833 answered a line 5 too short to hold its time (no message)
    StartRefused,      // 1833 refused or failed
    OldTransfer,       // an old downloaded file stays
    Connect,           // the relay server refused the log-in
    NotFound,          // no transfer file in the area, or an empty one
    Download,          // the download broke off or came in short
    TransferMissing,   // the downloaded file is gone
    OldArchive,        // an old archive stays
    Decrypt,           // the file does not decrypt under the pass phrase
    NotWhole,          // the server's file ends before its data does (a send that was cut off)
    ArchiveMissing,    // the decrypted archive is gone
    OldBackup,         // an old backup stays
    Extract,           // the archive does not hold the backup
    BackupMissing,     // the extracted backup is gone
    Restore,           // the restore refused or failed (it showed its own messages)
    CombinedSettings,  // the received data set does not hold the combined-data settings written (no message)
    Complete,          // 1830 refused or failed
    CloudTime,         // the received data set did not take the area's time
};

using zr::TFailureBox;
// The box of a receive's failure; `reply` is the request's for StartRefused and Complete.
TFailureBox ReceiveFailureBox(TReceiveFailure failure, const TRequestReply& reply = {});

// How the form's restore of a received backup ended before it began to restore.
enum class TRestoreFailure {
    None,
    NoCatalogue,      // the group has no catalogue row (no message)
    InUse,            // another client is on the data set
    NoCurrentRow,     // the relay list has no current row (no message)
    NoReceivedFile,   // the received backup is not in "ComR"
    CopyFailed,       // the received backup could not be copied into the restore work folder
    RestoreFailed,    // the restore failed (after the thread's own warning)
};
// The box of a restore's failure; `backupName` names the received backup.
TFailureBox RestoreFailureBox(TRestoreFailure failure, const std::string& backupName);

// The combined-data kind and count of a data set ("基本設定"), empty where nothing was read.
struct TCombinedValues {
    std::string Kind, Count;
};

// What the form lends the receive.
class IReceiveHost {
public:
    virtual ~IReceiveHost() = default;
    // Takes the data set's owner lock; false while another process holds it.
    virtual bool OwnDataSet() = 0;
    // Keeps the data set in use aside before anything of the receive attaches to it.
    virtual bool KeepDataSet() = 0;
    // The combined-data values of the data set in use before the restore (read in stand-alone mode).
    virtual TCombinedValues SavedCombined() = 0;
    // The received data set's combined-data kind.
    virtual std::string ReceivedCombinedKind() = 0;
    // Writes the values and reads back what the data set holds afterwards.
    virtual TCombinedValues WriteCombined(const TCombinedValues& values) = 0;
    // The restore and its comparison with their own messages; false when refused or failed.
    virtual bool Restore() = 0;
    // The restore is over: the form comes forward, its progress dialog goes.
    virtual void RestoreEnded() = 0;
    virtual bool UpdateCloudTime(TDateTime time) = 0;
    // The area's receive time in the area table changed.
    virtual void ReceiveTimeChanged(int area) = 0;
    // Shows a failure's box (closing the progress dialog first).
    virtual void Failed(const TFailureBox& box) = 0;
    // A relay-server receive went through: the form says so.
    virtual void Completed() = 0;
    // The end: the kept data set put back after a failure, dropped after a success.
    virtual void Settle(bool failed) = 0;
};

struct TReceiveJob {
    int Kind = 0;                // the operation kind (2, 21, 22; 4, 6, 10 the cash-book receive)
    int Area = 0;                // 1 to 10; the cash-book row + 1
    TTransferNames Names;
    std::string WorkFolder;      // "ComR"
    std::string Password;        // the communication password
    net::FtpLogin Login;         // the relay server and its log-in
    net::NetOptions Options;
    bool StandAlone = true;
    bool WarekiDisp = false;
};

class TReceiveRun {
public:
    TReceiveRun(TReceiveJob job, TTusinRequestClient& client, net::Transports& transports, TStepClock& clock,
                TProgressSink& progress, IReceiveHost& host, TRunStep run, TRunStep runArchiver);

    // The receive to its end; the failure, TReceiveFailure::None after a completed receive. An exception
    // of a step passes on after the clean-up.
    TReceiveFailure Run();

    // The pause after a log-out that failed.
    static constexpr int QuitPauseMs = 100;

private:
    bool cloud() const { return Job.Kind >= skCloudFirst; }
    // The cash-book receive restores into the data root's "temp" for its import: the data set in use
    // is neither kept nor replaced by the run, and the service hears of it by the deletion afterwards.
    bool cashBook() const { return Job.Kind == 4 || Job.Kind == 6 || Job.Kind == 10; }
    TReceiveFailure steps();
    TReceiveFailure download();
    TReceiveFailure unpack();
    TReceiveFailure keepCombined(const TCombinedValues& saved);
    TReceiveFailure complete();
    void cleanUp(bool failed);
    void pause();

    TReceiveJob Job;
    TTusinRequestClient& client_;
    net::Transports& transports_;
    TStepClock& clock_;
    TProgressSink& progress_;
    IReceiveHost& host_;
    TRunStep run_;
    TRunStep runArchiver_;
    bool started_ = false;   // this receive's 1833 took the area
    TRequestReply reply_;    // the reply of a refused request
    std::string transferFile_, archiveFile_, backupFile_;
};

} // namespace zr::tusin
