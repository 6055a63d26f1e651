// The request client: the exchange of one request, the calls per request code and the three
// operations with their messages.
#include "comm/TusinRequestClient.h"

#include "data/z5AppInfo.h"
#include "platform/uiservice.h"

#include <memory>
#include <utility>

namespace zr::tusin {

namespace {

// An exchange that broke off, with the failure kind the messages tell apart.
struct ExchangeFailed {
    // failure picks which kind of message is shown; detail carries the transport's text or a fixed
    // reason.
    TRequestFailure failure;
    std::string detail;
};

// Bounds on what a peer may send before the values, so a broken one cannot keep the request going.
constexpr int MaxLeadingEmptyLines = 100;
constexpr int MaxHeaderLines = 100;

// Every request starts with these two parameters: the percent-encoded holder and the area or
// folder number.
TParams withHolder(const std::string& holder, int area)
{
    return {{"sFName", PercentEncode(holder)}, {"fSname", AreaParam(area)}};
}

} // namespace

// Timeouts are copied only when positive; zero or negative settings leave the option's own
// defaults.
TServerSettings ServerSettingsOf(const z5AppInfo::TAppInfoRec& info)
{
    TServerSettings s;
    s.endpoint = net::parseEndpoint(info.TusinServer, ServicePort);
    s.options.caFile = info.TlsCAFile;
    if (info.NetConnectTimeout > 0)
        s.options.connectTimeout = std::chrono::seconds(info.NetConnectTimeout);
    if (info.NetReadTimeout > 0)
        s.options.readTimeout = std::chrono::seconds(info.NetReadTimeout);
    return s;
}

// One request on its own connection: connect, write, read up to the values; the connection ends
// with the object.
struct TTusinRequestClient::Exchange {
    std::unique_ptr<net::TlsLineClient> client;

    // After construction the status line and the headers have been consumed, so the next call to
    // next() returns the first body line. Leading empty lines are skipped, and the first non-empty
    // line is the status line, which is discarded. Header lines are then read up to the empty line
    // that ends them. Each loop throws on the 101st line it would otherwise accept.
    Exchange(net::Transports& transports, const TServerSettings& server, const std::string& text)
        : client(transports.lineClient(server.options))
    {
        if (net::LineResult r = client->connect(server.endpoint); !r.ok())
            throw ExchangeFailed{TRequestFailure::Connection, r.detail};
        if (net::LineResult r = client->write(text); !r.ok())
            throw ExchangeFailed{TRequestFailure::Connection, r.detail};
        std::string line;
        for (int empty = 0; (line = next()).empty(); ++empty)
            if (empty == MaxLeadingEmptyLines)
                throw ExchangeFailed{TRequestFailure::Other, "no status line"};
        for (int headers = 0; !(line = next()).empty(); ++headers)
            if (headers == MaxHeaderLines)
                throw ExchangeFailed{TRequestFailure::Other, "no end of the header lines"};
    }
    ~Exchange() { client->close(); }
    Exchange(const Exchange&) = delete;
    Exchange& operator=(const Exchange&) = delete;

    // A read timeout counts as a connection failure and any other read failure as Other; either
    // one ends the exchange by throwing.
    std::string next()
    {
        std::string line;
        if (net::LineResult r = client->readLine(line); !r.ok())
            throw ExchangeFailed{r.cause == net::Cause::TimedOut ? TRequestFailure::Connection : TRequestFailure::Other,
                                 r.detail};
        return line;
    }
};

TTusinRequestClient::TTusinRequestClient(TServerSettings server, net::Transports& transports)
    : server_(std::move(server)), transports_(transports)
{
}

void TTusinRequestClient::showError(const std::string& text) const
{
    // The progress display is closed before the error box appears.
    if (Hooks.CloseProgress)
        Hooks.CloseProgress();
    ui().messageBox(MsgDlgType::Error, text, mbOK);
}

// Reports every outcome through the reply instead of throwing. Transport failures and standard
// exceptions become failure and detail, and a result code other than "000" becomes
// TRequestFailure::Code with the code kept.
TRequestReply TTusinRequestClient::simpleRequest(int code, const TParams& params)
{
    TRequestReply reply;
    try {
        const std::string text = RequestText(RequestLine(code, FInstallId, params), server_.endpoint.host);
        Exchange exchange(transports_, server_, text);
        if (ResultLineOf(code) == 6)
            reply.line5 = exchange.next();
        const std::string resultLine = exchange.next();
        // The time is taken before the result is looked at.
        if (code == rcCloudStart) {
            // For rcCloudStart the area-use time is stored on the client even when the result code
            // then reports a failure.
            reply.time = SlashTimeOf(reply.line5);
            FAreaUseTimeText = reply.time.text;
            FAreaUseTime = reply.time.value;
        } else if (code == rcSendRelay || code == rcSendCloud || code == rcReceiveRelay) {
            reply.time = CompactTimeOf(reply.line5);
        }
        reply.code = ResultCodeOf(resultLine);
        if (reply.code != "000")
            reply.failure = TRequestFailure::Code;
    } catch (const ExchangeFailed& e) {
        reply.failure = e.failure;
        reply.detail = e.detail;
    } catch (const std::exception& e) {
        reply.failure = TRequestFailure::Other;
        reply.detail = e.what();
    }
    return reply;
}

TRequestReply TTusinRequestClient::sendRegistration(int code, int area, const std::string& holder,
                                                    const std::string& name, const std::string& password)
{
    TParams params;
    try {
        // Building the parameters can throw before any connection is made, and that ends the
        // request as an Other failure.
        params = withHolder(holder, area);
        params.emplace_back("fSg", NameParam(name));
        params.emplace_back("fNe", PercentEncode(std::to_string(Context.Nendo)));
        params.emplace_back("fKis", PeriodParam(Context.Kishu));
        params.emplace_back("fKie", PeriodParam(Context.Kimatu));
        params.emplace_back("fPa", PercentEncode(password));
        const std::string version = VersionParam(Context.VersionMajor, Context.VersionMinor);
        params.emplace_back("fYobi", PercentEncode(version));
        // fYobi keeps the version text that was sent, whatever the outcome of the request.
        fYobi = version;
    } catch (const std::exception& e) {
        TRequestReply reply;
        reply.failure = TRequestFailure::Other;
        reply.detail = e.what();
        return reply;
    }
    return simpleRequest(code, params);
}

TRequestReply TTusinRequestClient::Request1730(int area, int share)
{
    TParams params = withHolder(Context.WebHolder, area);
    params.emplace_back("fShare", PercentEncode(std::to_string(share)));
    return simpleRequest(rcCloudShareFlag, params);
}

TRequestReply TTusinRequestClient::Request1750(const std::string& holder, int folder)
{
    return simpleRequest(rcDeleteRelay, withHolder(holder, folder));
}

TRequestReply TTusinRequestClient::Request1753(int area)
{
    return simpleRequest(rcDeleteCloud, withHolder(Context.WebHolder, area));
}

TRequestReply TTusinRequestClient::Request1810(int folder)
{
    // The cash-book send uses the communication holder with its own name and password; the relay
    // and cloud sends below use the web holder's.
    return sendRegistration(rcSendCashBook, folder, Context.TusinHolder, Context.Shougou, Context.TusinPasword);
}

TRequestReply TTusinRequestClient::Request1820(int area)
{
    return sendRegistration(rcSendRelay, area, Context.WebHolder, Context.EntText, Context.Pasword);
}

TRequestReply TTusinRequestClient::Request1823(int area)
{
    return sendRegistration(rcSendCloud, area, Context.WebHolder, Context.EntText, Context.Pasword);
}

TRequestReply TTusinRequestClient::Request1830(int area)
{
    return simpleRequest(rcReceiveRelay, withHolder(Context.WebHolder, area));
}

TRequestReply TTusinRequestClient::Request1833(int area)
{
    return simpleRequest(rcCloudStart, withHolder(Context.WebHolder, area));
}

bool TTusinRequestClient::GetServerInfo()
{
    const TServerInfoChoice choice = ChooseServerInfoRequest(Context);
    // ChooseServerInfoRequest picks the code and holder from Context, and sTRKubn is sent only
    // when it picked one.
    TParams params{{"sFName", PercentEncode(choice.holder)}};
    if (!choice.trKubn.empty())
        params.emplace_back("sTRKubn", PercentEncode(choice.trKubn));
    std::string code;
    try {
        const std::string text = RequestText(RequestLine(choice.code, FInstallId, params), server_.endpoint.host);
        Exchange exchange(transports_, server_, text);
        code = ResultCodeOf(exchange.next());
        if (code == "000") {
            // The reply is a fixed block: three lines, then one block per area row, ten lines each
            // for cloud kinds and nine otherwise. With nine-line blocks and, for instance, two
            // rows, it reads 3 + 18 = 21 lines.
            const std::size_t block = IsCloudKind(Context.SyoriType) ? 10 : 9;
            std::vector<std::string> lines;
            for (std::size_t i = 0; i < 3 + AreaRowCount * block; ++i)
                lines.push_back(exchange.next());
            // Parsed into a copy: the form's values change only when the whole reply was read.
            TServerInfo info{FRelayHost, FRelayPassword, FAreaTable, FSendTimeFull};
            ParseServerInfo(lines, Context.SyoriType, Context.WarekiDisp, info);
            FRelayHost = std::move(info.RelayHost);
            FRelayPassword = std::move(info.RelayPassword);
            FAreaTable = std::move(info.Table);
            FSendTimeFull = std::move(info.SendTimeFull);
            return true;
        }
    } catch (const std::exception&) {
        // Any thrown failure leaves code empty, as does an empty result code, and both are
        // reported below as a connection failure.
        code.clear();
    } catch (const ExchangeFailed&) {
        code.clear();
    }
    // Only the connection case disables the function keys; a refused code shows that code and
    // leaves the keys as they are.
    if (code.empty()) {
        showError(RequestFailureText(TRequestUse::ServerInfo, TRequestFailure::Connection, ""));
        if (Hooks.DisableFKeys)
            Hooks.DisableFKeys();
        return false;
    }
    showError(RequestFailureText(TRequestUse::ServerInfo, TRequestFailure::Code, code));
    return false;
}

bool TTusinRequestClient::SetCloudShareFlag(int area, int share)
{
    const TRequestReply reply = Request1730(area, share);
    // A refused code is answered here with a message and false; transport and other failures are
    // thrown as TRequestError for the caller to handle.
    if (reply.failure == TRequestFailure::Code) {
        showError(RequestFailureText(TRequestUse::CloudShareFlag, reply.failure, reply.code));
        return false;
    }
    if (!reply.ok())
        throw TRequestError(reply.failure, reply.detail);
    return true;
}

bool TTusinRequestClient::CheckCloudStart()
{
    // The cloud start request also sets FAreaUseTime from its reply, and that value is what gets
    // written locally below.
    const TRequestReply reply = Request1833(Context.CloudLine);
    if (!reply.ok()) {
        showError(RequestFailureText(TRequestUse::CloudStartCheck, reply.failure, reply.code));
        return false;
    }
    bool written = false;
    try {
        // A missing hook, a false return or a standard exception all count as not written. Each
        // shows an error box, yet the check still returns true, since the request itself
        // succeeded.
        written = Hooks.UpdateCloudTime && Hooks.UpdateCloudTime(FAreaUseTime);
    } catch (const std::exception&) {
        written = false;
    }
    if (!written)
        showError("ローカルデータの最終更新日付更新エラー");
    return true;
}

} // namespace zr::tusin
