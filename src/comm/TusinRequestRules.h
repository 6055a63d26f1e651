#pragma once
// The rules of the membership service's request API that need no connection: which server-information
// request an operation sends, how each request line is written, how a reply's lines are taken apart by
// position (server information, reply times), and the messages of every failure. The request client
// (TusinRequestClient.h) does the exchange and keeps the state; the transfer steps show the same texts
// through `RequestFailureText`.
//
// Values are percent-encoded in the request line (all but A-Z a-z 0-9 - . _ ~), so that an ID or a
// password cannot add parameters or header lines; the Base64 name `fSg` keeps the service's own escape
// (`EscapeParam`), which the service decodes.
#include "data/DateSerial.h"

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zr::tusin {

// Request codes of the service.
enum TRequestCode : int {
    rcServerInfo = 1720,         // relay-server and cash-book lists
    rcServerInfoCloud = 1723,    // cloud-share list
    rcServerInfoAuto = 1724,     // cloud-share list for an automatic call
    rcCloudShareFlag = 1730,
    rcDeleteRelay = 1750,
    rcDeleteCloud = 1753,
    rcSendCashBook = 1810,
    rcSendRelay = 1820,
    rcSendCloud = 1823,
    rcReceiveRelay = 1830,
    rcCloudStart = 1833,
};

// The line (counted from the first non-empty line, the header block counting as lines 2 to 4) that
// carries the result code: 6 for the registrations and the start request, whose line 5 is a time.
int ResultLineOf(int code);

// Columns of a row of the area table.
enum TAreaColumn : int {
    acDataName = 2,
    acTermNo = 3,
    acPeriodStart = 4,
    acPeriodStartText = 5,
    acPeriodEnd = 6,
    acPeriodEndText = 7,
    acSendTime = 8,
    acSendTimeText = 9,
    acReceiveTime = 10,
    acReceiveTimeText = 11,
    acSendPassword = 12,
    acDataVersion = 13,
    acShareState = 14,
};
constexpr int AreaRowCount = 10;
constexpr int AreaColumnCount = 15;
using TAreaRow = std::array<std::string, AreaColumnCount>;
using TAreaTable = std::array<TAreaRow, AreaRowCount>;

// Operation kinds of the data communication form that name the cloud-share list (20 and above).
constexpr int FirstCloudKind = 20;
bool IsCloudKind(int syoriType);

// What the form supplies to the requests: the operation, the installation and the data set's values.
struct TRequestContext {
    int SyoriType = 0;        // operation kind of the form
    bool AutoCall = false;    // the cloud-share operation was started as an automatic call
    int OemKind = 0;          // distributor variant of the installation
    bool WarekiDisp = false;  // era display of the system settings
    // ACCDEF1 of the data set
    std::string WebHolder;    // WEB_HOLDER, the communication ID
    std::string Pasword;      // PASWORD, the communication password
    std::string EntText;      // ENTTEXT
    std::string Shougou;      // SHOUGOU
    int Nendo = 0;            // NENDO, the fiscal term
    TDate Kishu = 0;          // KISHU, period start
    TDate Kimatu = 0;         // KIMATU, period end
    int VersionMajor = 0;
    int VersionMinor = 0;
    int CloudLine = 0;        // CLOUD_LINE, the cloud-share area (0 none)
    // TUSIN_ID row 1: the cash-book communication ID and password
    std::string TusinHolder;
    std::string TusinPasword;
};

// ---- The request line ------------------------------------------------------------------------------

// "+" → "%2b", "=" → "%3d"; everything else copied.
std::string EscapeParam(std::string_view text);
// Every byte but A-Z a-z 0-9 - . _ ~ as %XX.
std::string PercentEncode(std::string_view text);
// "01" to "10": "0" prefixed, the last two characters kept.
std::string AreaParam(int area);
// YYYYMMDD + "0000"; throws std::invalid_argument for a serial that is no date.
std::string PeriodParam(TDate date);
// "%2.2d%2.2d" of major and minor.
std::string VersionParam(int major, int minor);
// The name as Base64 of its CP932 bytes (broken double-byte characters blanked), escaped.
std::string NameParam(std::string_view name);

// The server-information request of an operation: its code and the text after "&sSno=<id>".
struct TServerInfoChoice {
    int code = rcServerInfo;
    std::string holder;   // sFName
    std::string trKubn;   // sTRKubn, empty for none
};
TServerInfoChoice ChooseServerInfoRequest(const TRequestContext& ctx);

// "GET /request.php?Scode=<code>&sSno=<installId>" + params (each "&name=value", values already in
// their final form) + " HTTP/1.0".
using TParams = std::vector<std::pair<std::string, std::string>>;
std::string RequestLine(int code, std::string_view installId, const TParams& params);
// The request line and the three header lines, each with CR LF, and CR LF as a line of its own,
// itself followed by CR LF.
std::string RequestText(std::string_view requestLine, std::string_view host);

// ---- The reply -----------------------------------------------------------------------------------

// A reply that does not have the layout of its request (too short, a result line without a
// three-digit code, a time or a name that cannot be read).
class TReplyError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The result code of a result line (characters 11 to 13); throws TReplyError for a line shorter than
// 13 characters or a code that is not three digits.
std::string ResultCodeOf(std::string_view line);

// The server time a reply carries on line 5, from character 8.
struct TReplyTime {
    std::string text;   // YYYY/MM/DD hh:mm:ss
    TDateTime value = 0;
};
// "YYYY/MM/DD hh:mm:ss" (the start request). Throws TReplyError for no such time.
TReplyTime SlashTimeOf(std::string_view line5);
// Compact "YYYYMMDDhhmmss" (registrations and the relay receive); without seconds they are 0.
TReplyTime CompactTimeOf(std::string_view line5);

// The values a server-information reply gives: relay host and password, the rows, and for a
// cloud-share kind the send times with seconds.
struct TServerInfo {
    std::string RelayHost;
    std::string RelayPassword;
    TAreaTable Table;
    std::array<std::string, AreaRowCount> SendTimeFull;
};

// Fills `info` (which starts as the current state, so that rows without a name keep their columns)
// from the lines after the result line: line 6 on. Throws TReplyError when a line is missing or a
// date cannot be read; `info` is then a half-filled copy the caller drops.
void ParseServerInfo(const std::vector<std::string>& linesFrom6, int syoriType, bool warekiDisp,
                     TServerInfo& info);

// The display of a "YYYY/MM/DD hh:mm" column: with era display the era date "yy/mm/dd" (sign form),
// a blank and hh:mm; otherwise the text itself. `withTime` false gives the era date alone.
std::string DisplayTime(std::string_view yyyymmddhhmm, bool warekiDisp, bool withTime);

// ---- Messages ------------------------------------------------------------------------------------

// Where a request was sent from, as the failure table tells the messages apart.
enum class TRequestUse {
    ServerInfo,        // 1720/1723/1724
    CloudShareFlag,    // 1730
    CloudStartCheck,   // 1833 of CheckCloudStart
    SendStart,         // 1833 at the start of a cloud-share send
    ReceiveStart,      // 1833 at the start of a cloud-share receive
    SendComplete,      // 1810, 1820, 1823
    ReceiveComplete,   // 1830
    Delete,            // 1750/1753
};

// How a request failed.
enum class TRequestFailure {
    None,
    Connection,   // no connection, TLS refused, or no answer within the time-out
    Code,         // the service answered a result other than "000"
    Other,        // the reply broke off or had not the layout of its request
};

// The message of a failure; "" where the table shows none (a 1730 connection failure reaches the
// caller).
std::string RequestFailureText(TRequestUse use, TRequestFailure failure, std::string_view code);

// "　\r\n" + text + "\r\n ".
std::string Framed(std::string_view text);

} // namespace zr::tusin
