#pragma once
// One FTP session with the relay and upload servers: passive mode, binary transfers, no TLS (the
// servers offer none). The session keeps one connection for all its steps. Each step reports its own
// failure kind, so that callers tell a refused login from a missing folder, a refused upload or a failed
// log-out.
#include "platform/net/net_options.h"

#include <cstdint>
#include <memory>
#include <string>

namespace zr::net {

enum class FtpFailure { None = 0, Connect, ChangeFolder, Size, Rename, Delete, Put, Get, Quit };

struct FtpResult {
    FtpFailure failure = FtpFailure::None;
    Cause cause = Cause::None;
    std::string detail;   // for logs; never holds the password
    bool ok() const { return failure == FtpFailure::None; }
};

struct FtpLogin {
    Endpoint server;
    std::string user;
    std::string password;
};

class FtpSession {
public:
    virtual ~FtpSession() = default;
    // Connects and logs in.
    virtual FtpResult connect(const FtpLogin& login) = 0;
    // Changes to the folder exactly as given ("./03" below the start folder, "/03" from the root). A
    // relative folder is taken from the start folder, not from a folder changed to before.
    virtual FtpResult changeFolder(const std::string& folder) = 0;
    // The remote file's size in bytes; -1 when the server gives none (no such file, no SIZE command).
    virtual FtpResult size(const std::string& remoteName, std::int64_t& bytes) = 0;
    virtual FtpResult rename(const std::string& from, const std::string& to) = 0;
    virtual FtpResult remove(const std::string& remoteName) = 0;
    // Stores the local file under the remote name, replacing a file of that name (never appending).
    virtual FtpResult put(const std::string& localPath, const std::string& remoteName) = 0;
    // Fetches the remote file into the local path from its start; a failed fetch leaves no local file.
    virtual FtpResult get(const std::string& remoteName, const std::string& localPath) = 0;
    // Logs out and ends the connection.
    virtual FtpResult quit() = 0;
};

// The libcurl session with the options' time-outs.
std::unique_ptr<FtpSession> makeFtpSession(const NetOptions& options);

} // namespace zr::net
