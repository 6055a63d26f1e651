#pragma once
// A line exchange over one TLS connection: connect, write raw bytes, read reply lines. Used for the
// membership service's requests, which are written as raw text lines and whose replies are taken apart
// by line. A line ends at LF; a CR right before the LF is dropped. One object serves one connection;
// callers make a new one for the next request.
//
// Failures come back as values of two kinds, the two a caller tells apart: the connection could not be
// made (no connection, TLS refused, connect or handshake time-out) or the exchange broke off once
// connected (read time-out, the peer closed before the line asked for, a write that failed, a line
// longer than MaxLineBytes).
#include "platform/net/net_options.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace zr::net {

enum class LineFailure { None = 0, Connection, Exchange };

// The longest line read, in bytes before its LF. A peer that sends more without a line feed ends the
// exchange instead of growing the buffer for as long as it keeps sending.
constexpr std::size_t MaxLineBytes = 64 * 1024;

struct LineResult {
    LineFailure failure = LineFailure::None;
    Cause cause = Cause::None;
    std::string detail;   // for logs; never holds what was written
    bool ok() const { return failure == LineFailure::None; }
};

class TlsLineClient {
public:
    virtual ~TlsLineClient() = default;
    virtual LineResult connect(const Endpoint& peer) = 0;
    virtual LineResult write(std::string_view bytes) = 0;
    // The next line without its LF (and a CR before it). A longer line than MaxLineBytes is an
    // Exchange failure (Cause::Other) and ends the connection.
    virtual LineResult readLine(std::string& line) = 0;
    // The next line when it has come in whole already (what was received with the lines before it, or
    // is waiting on the socket now): no wait, no failure. False when it has not, or when the next thing
    // to read is a failure or a line longer than MaxLineBytes; readLine then waits for it or reports it
    // as it would have. A client without such a buffer answers false.
    virtual bool readReadyLine(std::string& line)
    {
        line.clear();
        return false;
    }
    // Ends the connection (also done by the destructor).
    virtual void close() = 0;
};

// The OpenSSL client over a socket, with the options' CA file, time-outs and TLS 1.2 at least.
std::unique_ptr<TlsLineClient> makeTlsLineClient(const NetOptions& options);

} // namespace zr::net
