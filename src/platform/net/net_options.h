#pragma once
// What every network client of the program shares: where a peer is (host and port, from a setting that
// reads "host" or "host:port"), the TLS trust and the time-outs, and the shape of a failure. The peers
// are reached through settings so that tests and manual tries point them at loopback fakes; TLS 1.2 or
// later with certificate and host-name checks is set by each client itself, never left to the system's
// OpenSSL configuration.
#include <chrono>
#include <string>
#include <string_view>

namespace zr::net {

struct Endpoint {
    std::string host;
    int port = 0;
};

// "host" gives the default port; "host:port" its own; "[v6-address]" or "[v6-address]:port" a bracketed
// IPv6 address. A port that is not a number from 1 to 65535 leaves the text as the host name, so the
// connection fails at the name rather than at a guessed port.
Endpoint parseEndpoint(std::string_view hostOrHostPort, int defaultPort);

struct NetOptions {
    std::string caFile;                          // PEM file of trusted CAs; empty = the system store
    std::chrono::seconds connectTimeout{15};     // TCP connection and TLS handshake
    std::chrono::seconds readTimeout{60};        // longest wait for the peer's next bytes
};

// How a step failed, besides which step it was. Tests and logs tell the causes apart; callers map the
// step to their message.
enum class Cause {
    None = 0,
    Unreachable,   // no connection: name unknown, connection refused, connect time-out
    Tls,           // handshake refused, certificate chain or host name not accepted
    TimedOut,      // the peer did not answer within the read time-out
    Refused,       // the peer answered with a refusal (FTP 4xx/5xx, HTTP status)
    Closed,        // the peer closed or broke the connection
    Local,         // a local file could not be read or written
    Other,
};

const char* causeName(Cause cause);

} // namespace zr::net
