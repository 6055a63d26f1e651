#pragma once
// The membership service's request client that the data communication form owns once: the area table
// and connection values it fills, one call per request code, and the three operations that show their
// own messages (server information, cloud-share flag, cloud-share start check).
//
// Every request is one fresh TLS connection (TLS 1.2 or later, certificate and host name checked,
// connect and read time-outs from the settings): the request line and three header lines go out, the
// reply is read line by line. The reply's status line is line 1; its header block, however many lines
// it has, ends at the first empty line and counts as lines 2 to 4, so the values start at line 5.
// A reply is taken over only when it was read whole: a failed server-information request leaves the
// table and the relay values as they were.
//
// What the form supplies comes in `Context`; what the form does in return (write the cloud time into
// the data set, disable its keys, close its progress window) comes in `Hooks`.
#include "comm/TusinRequestRules.h"
#include "platform/net/net_options.h"
#include "platform/net/transports.h"

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace zr::z5AppInfo { struct TAppInfoRec; }

namespace zr::tusin {

// Where the service is and how it is reached.
struct TServerSettings {
    net::Endpoint endpoint;    // the host name also goes into the Host line, without the port
    net::NetOptions options;
};
constexpr int ServicePort = 443;
// From the settings: TusinServer ("host" or "host:port"), TlsCAFile, NetConnectTimeout, NetReadTimeout
// (0 or less keeps the client's default).
TServerSettings ServerSettingsOf(const z5AppInfo::TAppInfoRec& info);

// What one request gave back.
struct TRequestReply {
    TRequestFailure failure = TRequestFailure::None;
    std::string code;    // the result code, when one was read
    std::string line5;   // line 5 as read, for the replies whose result is on line 6
    TReplyTime time;     // the time of line 5 (1820, 1823, 1830, 1833)
    std::string detail;  // why it failed, for logs
    bool ok() const { return failure == TRequestFailure::None; }
};

// A 1730 request whose exchange failed: the flag operation lets it reach its caller.
class TRequestError : public std::runtime_error {
public:
    TRequestError(TRequestFailure failure, const std::string& detail)
        : std::runtime_error(detail), failure_(failure) {}
    TRequestFailure failure() const { return failure_; }

private:
    TRequestFailure failure_;
};

// What the form does for the client.
struct TFormHooks {
    // Writes the server time into the data set's cloud time; false on a database error.
    std::function<bool(TDateTime)> UpdateCloudTime;
    // Disables the form's F5 and F12 keys after a failed server-information request.
    std::function<void()> DisableFKeys;
    // Closes the progress window, when one is open, before a message.
    std::function<void()> CloseProgress;
};

class TTusinRequestClient {
public:
    explicit TTusinRequestClient(TServerSettings server, net::Transports& transports = net::realTransports());

    TRequestContext Context;
    TFormHooks Hooks;

    // ---- State ----
    TAreaTable FAreaTable{};
    std::string FRelayHost;
    std::string FRelayPassword;
    std::string FInstallId;   // sent as sSno; empty when the form has none
    std::array<std::string, AreaRowCount> FSendTimeFull{};
    std::string FAreaUseTimeText;
    TDateTime FAreaUseTime = 0;
    std::string fYobi;        // the last data version sent

    // ---- Operations that show their own messages ----
    // 1720/1723/1724 for the context's operation; fills the relay values and the table. False after a
    // message.
    bool GetServerInfo();
    static std::string EscapeParam(std::string_view text) { return tusin::EscapeParam(text); }
    // 1730; true for "000", false after a message for another code. A failed exchange throws
    // TRequestError.
    bool SetCloudShareFlag(int area, int share);
    // 1833 on the context's cloud-share area, then the cloud time through the hook. False after a
    // message when the request failed; true when it succeeded, even when the time could not be written
    // (after its message).
    bool CheckCloudStart();

    // ---- One call per request; no message (RequestFailureText gives it) ----
    TRequestReply Request1730(int area, int share);
    // holder: the data set's ID for a relay folder, the cash-book ID for a cash-book folder.
    TRequestReply Request1750(const std::string& holder, int folder);
    TRequestReply Request1753(int area);
    TRequestReply Request1810(int folder);   // cash-book ID and password, trade name
    TRequestReply Request1820(int area);     // the data set's ID and password, its name
    TRequestReply Request1823(int area);
    TRequestReply Request1830(int area);
    // Also sets FAreaUseTimeText and FAreaUseTime from the reply's time.
    TRequestReply Request1833(int area);

private:
    TServerSettings server_;
    net::Transports& transports_;

    struct Exchange;
    TRequestReply sendRegistration(int code, int area, const std::string& holder, const std::string& name,
                                   const std::string& password);
    TRequestReply simpleRequest(int code, const TParams& params);
    void showError(const std::string& text) const;
};

} // namespace zr::tusin
