// The libcurl settings and result sorting shared by the HTTPS client and the FTP session.
#include "platform/net/curl_common.h"

#include <sys/socket.h>
#include <unistd.h>

#include <mutex>

namespace zr::net::detail {

// call_once makes concurrent first callers wait until the one initialisation has run.
void initCurl()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The object's address is handed to libcurl as callback data, so it must outlive every transfer on
// the handle; progress callbacks run only with NOPROGRESS set to 0.
void Watchdog::install(CURL* handle)
{
    handle_ = handle;
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &Watchdog::onProgress);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(handle, CURLOPT_OPENSOCKETFUNCTION, &Watchdog::onOpen);
    curl_easy_setopt(handle, CURLOPT_OPENSOCKETDATA, this);
    curl_easy_setopt(handle, CURLOPT_CLOSESOCKETFUNCTION, &Watchdog::onClose);
    curl_easy_setopt(handle, CURLOPT_CLOSESOCKETDATA, this);
}

// Setting both counters to -1 makes the first progress call count as a change, since libcurl's
// byte counts are never negative.
void Watchdog::start()
{
    last_ = std::chrono::steady_clock::now();
    down_ = up_ = -1;
    connectedSeen_ = false;
    fired_ = false;
}

// The watchdog opens the socket itself, close-on-exec, and tracks it as the current socket, not
// yet connected; returning CURL_SOCKET_BAD on failure tells libcurl the open failed.
curl_socket_t Watchdog::onOpen(void* self, curlsocktype, curl_sockaddr* address)
{
    auto* watchdog = static_cast<Watchdog*>(self);
    const curl_socket_t s = ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
    if (s != CURL_SOCKET_BAD) {
        watchdog->socket_ = s;
        watchdog->socketConnected_ = false;
    }
    return s;
}

// The tracked socket is forgotten only when it is the one being closed; the close itself is done
// here, because libcurl hands closing to this callback.
int Watchdog::onClose(void* self, curl_socket_t socket)
{
    auto* watchdog = static_cast<Watchdog*>(self);
    if (socket == watchdog->socket_)
        watchdog->socket_ = CURL_SOCKET_BAD;
    return ::close(socket);
}

bool Watchdog::connected() const
{
    return connectedSeen_;
}

int Watchdog::onProgress(void* self, curl_off_t, curl_off_t dlnow, curl_off_t, curl_off_t ulnow)
{
    return static_cast<Watchdog*>(self)->check(dlnow, ulnow);
}

// Any change in either byte counter restarts the timer. With a read time-out of 30 s and a connect
// time-out of 10 s, 40 s may pass before the connection is first seen; that sighting restarts the
// timer, and then 30 s without progress end the transfer.
int Watchdog::check(curl_off_t dlnow, curl_off_t ulnow)
{
    const auto now = std::chrono::steady_clock::now();
    if (dlnow != down_ || ulnow != up_) {
        down_ = dlnow;
        up_ = ulnow;
        last_ = now;
    }
    // The last socket opened counts as connected once it has a peer; a transfer on a connection kept
    // from an earlier one finds that socket connected already.
    bool standing = socket_ != CURL_SOCKET_BAD && socketConnected_;
    if (socket_ != CURL_SOCKET_BAD && !standing) {
        sockaddr_storage peer{};
        socklen_t size = sizeof peer;
        standing = socketConnected_ = ::getpeername(socket_, reinterpret_cast<sockaddr*>(&peer), &size) == 0;
    }
    if (standing && !connectedSeen_) {
        connectedSeen_ = true;
        last_ = now;
    }
    auto allowed = std::chrono::duration_cast<std::chrono::steady_clock::duration>(options_.readTimeout);
    if (!connectedSeen_)
        allowed += options_.connectTimeout;
    // A non-zero return makes libcurl abort with CURLE_ABORTED_BY_CALLBACK, which causeOf reads
    // together with fired().
    if (now - last_ > allowed) {
        fired_ = true;
        return 1;
    }
    return 0;
}

void applyCommon(CURL* handle, const NetOptions& options, char* errorBuffer)
{
    // The buffer is cleared so that errorText never reports a message left from an earlier
    // transfer; libcurl writes up to CURL_ERROR_SIZE bytes into it.
    errorBuffer[0] = '\0';
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, errorBuffer);
    // libcurl raises no signals, which use from several threads requires.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_VERBOSE, 0L);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, static_cast<long>(options.connectTimeout.count()));
    curl_easy_setopt(handle, CURLOPT_SERVER_RESPONSE_TIMEOUT, static_cast<long>(options.readTimeout.count()));
    curl_easy_setopt(handle, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    // Setting 2 checks that the certificate names the host connected to.
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!options.caFile.empty()) {
        // Only the configured CAs: the system's folder of certificates stays out.
        curl_easy_setopt(handle, CURLOPT_CAINFO, options.caFile.c_str());
        curl_easy_setopt(handle, CURLOPT_CAPATH, nullptr);
    }
}

Cause causeOf(CURLcode code, bool watchdogFired, bool connected)
{
    switch (code) {
    case CURLE_OK:
        return Cause::None;
    case CURLE_ABORTED_BY_CALLBACK:
        // An abort by callback that the watchdog did not cause falls to Other; a watchdog abort is
        // a time-out only when the connection had stood.
        return watchdogFired ? (connected ? Cause::TimedOut : Cause::Unreachable) : Cause::Other;
    case CURLE_OPERATION_TIMEDOUT:
        return connected ? Cause::TimedOut : Cause::Unreachable;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
    case CURLE_URL_MALFORMAT:
        return Cause::Unreachable;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_USE_SSL_FAILED:
        return Cause::Tls;
    case CURLE_LOGIN_DENIED:
    case CURLE_REMOTE_ACCESS_DENIED:
    case CURLE_REMOTE_FILE_NOT_FOUND:
    case CURLE_UPLOAD_FAILED:
    case CURLE_QUOTE_ERROR:
    case CURLE_FTP_COULDNT_RETR_FILE:
    case CURLE_FTP_COULDNT_SET_TYPE:
    case CURLE_HTTP_RETURNED_ERROR:
        return Cause::Refused;
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE:
    case CURLE_WEIRD_SERVER_REPLY:
        return Cause::Closed;
    case CURLE_READ_ERROR:
    case CURLE_WRITE_ERROR:
        return Cause::Local;
    default:
        return Cause::Other;
    }
}

// Prefers libcurl's detailed message, which names the failing step, over the generic text for the
// code.
std::string errorText(CURLcode code, const char* errorBuffer)
{
    if (errorBuffer && errorBuffer[0])
        return errorBuffer;
    return curl_easy_strerror(code);
}

} // namespace zr::net::detail
