#pragma once
// The send of the data set in use into a relay-server area or its cloud-share area as a run without a
// window: the backup, packed and encrypted into the transfer file, put into the area and registered
// with the membership service, then (relay send with the analysis setting) the cloud analysis upload.
// The form asks its question before the run, shows the box of a failure (`SendFailureBox`) and lends the
// run what only it can do (`ISendHost`): the backup, the server information, its own connection's
// values, the list row.
//
// The server keeps its previous copy (as "<name>bak") until the new file has been checked and
// registered: every failure from the upload up to the registration's answer deletes the new file and
// gives the previous copy its name again. A cloud-share area taken by this send is freed at every end
// that is not a success.
#include "comm/TusinRequestClient.h"
#include "comm/z5DataTusinReceiveRun.h"
#include "comm/z5DataTusinSendFile.h"
#include "comm/z5DataTusinSendRelay.h"
#include "comm/z5DataTusinSteps.h"

#include <memory>
#include <string>

namespace zr::net { class Transports; }

namespace zr::tusin {

enum class TSendFailure {
    None,
    StartRefused,   // 1833 refused or failed
    StartTime,      // the data set did not take the area's time at the start
    WorkFolder,     // "ComS" could not be made
    OldBackup,      // an old backup stays
    Backup,         // the backup failed (it showed its own messages)
    Archive,        // the archive step failed (`TSendResult::FileStep`)
    Encrypt,        // the encryption step failed (`TSendResult::FileStep`)
    ServerInfo,     // the relay values could not be read again (their own messages)
    Upload,         // the upload failed (`TSendResult::RelayStep`)
    Complete,       // the registration refused or failed
    SendTime,       // the data set did not take the registration's time
    Analysis,       // the cloud analysis upload failed (its own messages)
};

struct TSendResult {
    TSendFailure Failure = TSendFailure::None;
    TSendFileStep FileStep = TSendFileStep::Ok;
    TRelayStep RelayStep = TRelayStep::Ok;
    TRequestReply Reply;
};
// The box of a send's failure.
TFailureBox SendFailureBox(const TSendResult& result);

// What the form lends the send.
class ISendHost {
public:
    virtual ~ISendHost() = default;
    // The request values of the data set being sent.
    virtual void FillContext() = 0;
    virtual bool UpdateCloudTime(TDateTime time) = 0;
    // The backup into the send work folder, with its own messages.
    virtual bool Backup() = 0;
    // The relay values read again (cloud-share send), with their own messages.
    virtual bool GetServerInfo() = 0;
    // A relay-server send went through: the area's row shows what it now holds.
    virtual void RowSent(int area, const std::string& sendText) = 0;
    // The cloud analysis upload, with its own messages; true when it went through.
    virtual bool UploadAnalysis() = 0;
    // Shows a failure's box (closing the progress dialog first).
    virtual void Failed(const TFailureBox& box) = 0;
    // The send went through: the form takes input again and says so.
    virtual void Completed() = 0;
    // Frees the cloud-share area this send took.
    virtual void ReleaseArea(int area) = 0;
};

struct TSendJob {
    bool Cloud = false;
    bool CashBook = false;     // into a cash-book folder, registered by 1810 under the cash-book ID
    bool Analysis = false;     // a relay send followed by the cloud analysis upload
    int Area = 0;              // 1 to 10
    TSendFileNames Names;
    std::string WorkFolder;    // "ComS"
    std::string Password;      // the communication password
    std::string User;          // the relay server's user (the communication ID)
    int FtpPort = 0;
    net::NetOptions Options;
    bool WarekiDisp = false;
};

class TSendRun {
public:
    TSendRun(TSendJob job, TTusinRequestClient& client, net::Transports& transports, TStepClock& clock,
             TProgressSink& progress, ISendHost& host, TRunStep run, TRunStep runArchiver);
    ~TSendRun();

    // The send to its end. An exception of a step passes on after the clean-up.
    TSendResult Run();

private:
    bool steps();
    bool start();
    bool prepare();
    bool pack();
    bool upload(std::int64_t size);
    bool registration();
    void cleanUp(bool failed);
    void pause();
    bool failWith(TSendFailure failure);

    TSendJob Job;
    TTusinRequestClient& client_;
    net::Transports& transports_;
    TStepClock& clock_;
    TProgressSink& progress_;
    ISendHost& host_;
    TRunStep run_;
    TRunStep runArchiver_;
    TSendResult result_;
    bool started_ = false;   // this send's 1833 took the area
    std::unique_ptr<TRelayUpload> upload_;
};

} // namespace zr::tusin
