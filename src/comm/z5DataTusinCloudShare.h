#pragma once
// The cloud-share operations of the data communication form around it: the receive's decision on the
// area's send time and state, the text of an error the operations catch, the request transport whose
// network steps run on the worker (so the authentication window keeps painting), and the IDataTusin
// implementation that the wizard and the selection dialogs reach through one factory.
//
// The operations themselves are members of TfmDataTusin (z5DataTusinCloudShare.cpp).
#include "data/DateSerial.h"
#include "data/uAccServices.h"
#include "platform/net/transports.h"

#include <QPointer>

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace zr {

class TfmDataTusin;

namespace tusin {

// ---- the receive's decision -------------------------------------------------------------------------

// An area's last send time as the service lists it ("yyyy/mm/dd hh:nn:ss"): nothing when the text is
// no time (shorter than 10 characters, a year "0000", or no such date).
std::optional<TDateTime> AreaSendTime(std::string_view Text);

// Two times in the same whole second (the service's time has seconds, the cloud time a fraction).
bool SameSecond(TDateTime A, TDateTime B);

struct TReceiveInput {
    std::string SendTimeText;     // the area's send time with seconds
    TDateTime CloudTime = 0;      // the data set's CLOUD_TIME
    bool InUse = false;           // the area's ShareState is "2"
    bool Quiet = false;
    bool InUseByOthers = false;   // another client is attached to the data set (client/server)
};

enum class TReceiveAction {
    StartCheck,    // the data set is current: mark the start of use (1833), then ResultWhenCurrent
    RefuseInUse,   // "現在使用中のため選択できません。 ", result 1
    Result,        // end with Result, nothing requested
    Download,      // receive the area's data, then ResultAfterDownload
};

struct TReceiveDecision {
    TReceiveAction Action = TReceiveAction::Download;
    std::int32_t Result = 1;                  // for TReceiveAction::Result
    std::optional<TDateTime> AreaUseTime;     // the send time, when it was a time
};

TReceiveDecision DecideReceive(const TReceiveInput& In);
// The result once the start check of a current data set succeeded.
std::int32_t ResultWhenCurrent(bool Quiet, bool InUse, bool InUseByOthers);
// The result after a completed download.
std::int32_t ResultAfterDownload(bool Quiet, bool InUse, bool InUseByOthers);

// The first four characters of an area's data name, trimmed, are empty: the area holds no data.
bool AreaHoldsNoData(std::string_view DataName);

// ---- errors the operations catch ----------------------------------------------------------------------

// What kind of step failed; each kind has one name in the operations' error text.
enum class TStepErrorKind { Connection, Exchange, Ftp, Archive, Cipher, Database };

// An error a transfer step raises with its kind (the FTP session and the archive report results, not
// exceptions; a step that turns one into an exception says its kind here).
class TStepError : public std::runtime_error {
public:
    TStepError(TStepErrorKind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}
    TStepErrorKind kind() const { return kind_; }

private:
    TStepErrorKind kind_;
};

// The fixed name of an error: "EConnectionError", "EExchangeError", "EFtpError", "EArchiveError",
// "ECipherError", "EDatabaseError", and "Exception" for any other.
std::string ErrorName(const std::exception& E);
// "<name> error , with message : <message>".
std::string ErrorText(const std::exception& E);
// The same for whatever was thrown ("Exception" with an empty message for what is no std::exception).
std::string ErrorText(const std::exception_ptr& E);

// ---- the request transport -------------------------------------------------------------------------

// The real transports, with every step of the membership requests' line client (connect, write, read a
// line) run on the worker facility: the windows keep painting, none takes input meanwhile.
net::Transports& WorkerTransports();
// That line client over another one: each network step of Inner on the worker; a read takes the lines
// already received with the one asked for in the same step and hands them out from there.
std::unique_ptr<net::TlsLineClient> LineClientOnWorker(std::unique_ptr<net::TlsLineClient> Inner);

} // namespace tusin

// ---- the interface of the other subsystems ---------------------------------------------------------

// IDataTusin on one data communication form, created hidden on the first operation with the window
// active then as its owner, never shown by these operations, and freed with this object. Nothing an
// operation throws leaves it.
class TDataTusinService : public IDataTusin {
public:
    TDataTusinService();
    ~TDataTusinService() override;
    TDataTusinService(const TDataTusinService&) = delete;
    TDataTusinService& operator=(const TDataTusinService&) = delete;

    std::int32_t CloudShareReceive(const std::string& Folder, std::int32_t Auto, std::int32_t Quiet) override;
    std::int32_t CloudShareSend(const std::string& Folder, const std::string& WaitCaption, std::int32_t Auto) override;
    std::int32_t CloudShareReceiveKyoyu(const std::string& Folder, std::int32_t Auto) override;
    std::int32_t CloudShareRelease(const std::string& Folder) override;
    std::string ReceiveFolder() const override;

    // The form, created on first use.
    TfmDataTusin& Form();
    // The form when it exists.
    TfmDataTusin* FormIfCreated() const;

private:
    template <class Operation>
    std::int32_t run(Operation&& operation);

    QPointer<TfmDataTusin> form_;
};

// Installs the factory of IDataTusin that the wizard and the selection dialogs use.
void InstallDataTusin();

} // namespace zr
