#pragma once
// The database error reporter: one log record and one box per failure of a database routine, and the
// orderly end of the program when the connection to the server is gone.
#include <cstdint>
#include <functional>
#include <exception>
#include <string>

namespace zr::fb {
class FbError;
}

namespace zr::uAccFunction {

// Japanese explanation of a Firebird status code (and, for two codes, of the SQL code), written between
// full-width parentheses; one blank " " for a code that has none.
std::string GetIBErrorText(int32_t statusCode, int32_t sqlCode);

// Status codes with a meaning of their own to the reporter.
inline constexpr int32_t kIBNetworkError = 335544721;      // connection to the server lost
inline constexpr int32_t kIBConsistencyError = 335544333;  // internal consistency check of the server
inline constexpr int32_t kIBIoError = 335544344;           // database file cannot be opened
// True for every code under which the client reports a connection that is gone: a server stopped
// under a live attachment gives a read or write error, not the network error itself.
bool IsLostConnectionCode(int32_t statusCode);

// What line 1 of an error-log record shows, besides the time.
struct IBErrorLogHeader {
    std::string time;          // "YYYY/MM/DD hh:nn:ss"
    std::string pcName;
    int32_t opCode = 0;
    std::string appVersion;
    std::string hostName;
    std::string databaseName;  // the data-set connection's database name
    std::string dataVersion;
};

// The two lines of one record, in UTF-8 and without line ends.
std::string IBErrorLogLine1(const IBErrorLogHeader& h);
std::string IBErrorLogLine2(const std::string& tag, int32_t statusCode, int32_t sqlCode,
                            const std::string& explanation, const std::string& driverMessage);

// Appends the two lines to <folder>/<base>.log and replaces <folder>/<base>.txt with them, in CP932 with
// CR LF. Best effort: returns false (and says why in *why) when either file could not be written.
bool WriteIBErrorLog(const std::string& folder, const std::string& base, const std::string& line1,
                     const std::string& line2, std::string* why = nullptr);

// The ending rule. The first lost connection or consistency error sets the ending flag for the rest of
// the process and asks the application to end once the current event has been handled; while the flag
// is set, no further report is logged or shown.
// The flag itself is IBErrorEnding of the shared state.
// What "ask the application to end" does: the service in force (platform/service.h; tests record the
// request instead), else TLeaveEventLoopsEnding.
class IIBErrorEnding {
public:
    virtual ~IIBErrorEnding() = default;
    virtual void RequestEnding() = 0;
};
// Leaves the event loops once the current event is handled, so that the caller's own failure path
// still runs.
class TLeaveEventLoopsEnding : public IIBErrorEnding {
public:
    void RequestEnding() override;
};
// Asks the application to end through the ending in force.
void RequestIBErrorEnding();

// Reports a database error: appends its record to <LogFolder>/ErrFbAccess.log, replaces
// ErrFbAccess.txt with it, ends the program for a lost connection or a consistency error, and shows the
// caller's Message with the error's details. Logging is best effort: a log that cannot be written never
// stops the box or the ending. Nothing is thrown. Reconnect is accepted for the callers' sake only.
void ShowIBError(const fb::FbError& E, const std::string& Tag, const std::string& Message, bool Reconnect);
// The same from the error's three values.
void ShowIBError(std::int32_t StatusCode, std::int32_t SqlCode, const std::string& DriverMessage,
                 const std::string& Tag, const std::string& Message, bool Reconnect);

// The calling convention of every database routine in one place: a database error goes to ShowIBError,
// any other error to ShowErrorDetail with its text as detail.
void ReportError(const std::exception& E, const std::string& Tag, const std::string& Message, bool Reconnect);

} // namespace zr::uAccFunction
