#pragma once
// The one error type of the Firebird layer: every failure the client library reports, and the few the
// layer finds itself (unknown parameter or field, a value that cannot be read as asked), arrive as FbError.
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace zr::fb {

// Status codes that callers test for by number.
namespace code {
inline constexpr int arithExcept = 335544321;          // arithmetic overflow or string truncation
inline constexpr int badDbHandle = 335544324;          // no valid connection
inline constexpr int badDpbContent = 335544325;        // bad connection or create parameters
inline constexpr int bugCheck = 335544333;             // internal consistency check
inline constexpr int dbCorrupt = 335544335;            // database file appears corrupt
inline constexpr int deadlock = 335544336;
inline constexpr int ioError = 335544344;              // the database file cannot be opened
inline constexpr int lockConflict = 335544345;         // lock conflict on a no-wait transaction
inline constexpr int noDup = 335544349;                // duplicate value in a unique index
inline constexpr int noPriv = 335544352;               // no permission
inline constexpr int unavailable = 335544375;
inline constexpr int updateConflict = 335544451;
inline constexpr int foreignKey = 335544466;
inline constexpr int loginFailed = 335544472;
inline constexpr int lockTimeout = 335544510;
inline constexpr int transliterationFailed = 335544565;
inline constexpr int dsqlError = 335544569;
inline constexpr int uniqueKeyViolation = 335544665;   // PRIMARY KEY or UNIQUE constraint
inline constexpr int networkError = 335544721;         // connection to the server lost or refused
inline constexpr int netReadError = 335544726;         // a live connection broke while reading
inline constexpr int netWriteError = 335544727;        // a live connection broke while writing
inline constexpr int lostDbConnection = 335544741;     // the connection to the database is gone
inline constexpr int notOwnerOrSysdba = 335544788;
inline constexpr int gbakDbExists = 336330766;
inline constexpr int validationErrors = 335740952;   // validation found damage ("Summary of validation errors")
} // namespace code

class FbError : public std::runtime_error {
public:
    // The client library's status word; spelled out so that this widely included header does not
    // pull in the library's interface (error.cpp checks that they are the same type).
    using Status = std::intptr_t;

    // From a status vector of the client library (copied, strings included).
    FbError(const Status* vector, std::string message);
    // A failure found by this layer itself: status code 0, SQL code 0, no vector.
    static FbError client(std::string message);
    // A failure reported under an engine status code by this layer (e.g. text CP932 cannot hold).
    static FbError withCode(int statusCode, std::string detail);

    // First code of the vector (0 for client errors); an update conflict of a no-wait transaction
    // reads as lockConflict, as older engines reported it.
    int statusCode() const { return statusCode_; }
    int sqlCode() const { return sqlCode_; }
    const std::string& message() const { return message_; }   // UTF-8, may hold line breaks
    const Status* vector() const;                     // raw status vector, ends with isc_arg_end
    std::vector<int> codes() const;                   // every status code of the vector, in order
    bool has(int statusCode) const;                   // the code occurs anywhere in the vector
    int osError() const;                              // the system's errno under it (a file it could not write), or 0

    struct Data;   // the copied vector and its strings

private:
    FbError(std::shared_ptr<const Data> data, int statusCode, int sqlCode, std::string message);
    std::shared_ptr<const Data> data_;
    int statusCode_ = 0;
    int sqlCode_ = 0;
    std::string message_;
};

// The engine's own message text for a status code (its parameters left empty), in UTF-8.
std::string engineMessage(int statusCode);

} // namespace zr::fb
