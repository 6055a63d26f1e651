#pragma once
// What the libcurl clients share (not for callers): one global initialisation, the TLS and time-out
// settings every handle gets, a watchdog that ends a transfer when the peer stays silent for the read
// time-out (libcurl itself only bounds the whole transfer), and the sorting of libcurl's results into
// causes.
#include "platform/net/net_options.h"

#include <curl/curl.h>

#include <chrono>
#include <string>

namespace zr::net::detail {

// Initialises libcurl once per process (thread-safe).
void initCurl();

// Ends the transfer when neither bytes nor progress were seen for the read time-out; until the TCP
// connection stands the connect time-out is added. libcurl itself bounds only the whole connection
// phase (TLS handshake included) and the whole transfer, so a peer that accepts and then stays silent
// would otherwise hold the caller for the connect time-out.
class Watchdog {
public:
    explicit Watchdog(const NetOptions& options) : options_(options) {}
    void install(CURL* handle);
    void start();   // before each transfer
    bool fired() const { return fired_; }
    // The TCP connection of the transfer stands (or stood when it ended).
    bool connected() const;

private:
    static int onProgress(void* self, curl_off_t dltotal, curl_off_t dlnow, curl_off_t ultotal, curl_off_t ulnow);
    static curl_socket_t onOpen(void* self, curlsocktype purpose, curl_sockaddr* address);
    static int onClose(void* self, curl_socket_t socket);
    int check(curl_off_t dlnow, curl_off_t ulnow);

    NetOptions options_;
    CURL* handle_ = nullptr;
    std::chrono::steady_clock::time_point last_{};
    curl_off_t down_ = -1;
    curl_off_t up_ = -1;
    curl_socket_t socket_ = CURL_SOCKET_BAD;   // the last socket opened for the handle
    bool socketConnected_ = false;
    bool connectedSeen_ = false;
    bool fired_ = false;
};

// The settings every handle gets: time-outs, TLS 1.2 at least, chain and host-name checks against the
// options' CA file (only that file) or the system store, no signals, the error buffer.
void applyCommon(CURL* handle, const NetOptions& options, char* errorBuffer);

// The cause of a failed transfer. `connected`: the TCP connection had been made.
Cause causeOf(CURLcode code, bool watchdogFired, bool connected);

// The error text for logs: libcurl's buffer when it says something, else its text for the code.
std::string errorText(CURLcode code, const char* errorBuffer);

} // namespace zr::net::detail
