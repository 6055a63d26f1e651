// The TLS line client on OpenSSL over a non-blocking socket, so that every wait is bounded: the TCP
// connection by the connect time-out, each wait of the handshake, of a write and of a read by the read
// time-out.
#include "platform/net/tls_line_client.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <utility>

namespace zr::net {

namespace {

using Clock = std::chrono::steady_clock;

// A peer that closed its end makes a write raise SIGPIPE, which would end the program: the signal is
// held back on this thread while OpenSSL writes and a pending one is taken away again.
class SigpipeHeld {
public:
    SigpipeHeld()
    {
        sigemptyset(&pipe_);
        sigaddset(&pipe_, SIGPIPE);
        sigset_t pending;
        sigpending(&pending);
        pendingBefore_ = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &pipe_, &old_);
    }
    ~SigpipeHeld()
    {
        if (!pendingBefore_) {
            sigset_t pending;
            sigpending(&pending);
            if (sigismember(&pending, SIGPIPE) == 1) {
                const timespec none{0, 0};
                sigtimedwait(&pipe_, nullptr, &none);
            }
        }
        pthread_sigmask(SIG_SETMASK, &old_, nullptr);
    }
    SigpipeHeld(const SigpipeHeld&) = delete;
    SigpipeHeld& operator=(const SigpipeHeld&) = delete;

private:
    sigset_t pipe_;
    sigset_t old_;
    bool pendingBefore_ = false;
};

// Waits until the socket is ready for `events`; false on time-out.
bool waitFor(int fd, short events, std::chrono::milliseconds timeout)
{
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd p{fd, events, 0};
        const int r = ::poll(&p, 1, left.count() > 0 ? static_cast<int>(left.count()) : 0);
        if (r > 0)
            return true;
        if (r == 0)
            return false;
        if (errno != EINTR)
            return true;   // let the next call report the error
    }
}

std::string openSslErrors()
{
    std::string text;
    while (const unsigned long e = ERR_get_error()) {
        char buffer[256];
        ERR_error_string_n(e, buffer, sizeof buffer);
        if (!text.empty())
            text += "; ";
        text += buffer;
    }
    return text;
}

bool isIpAddress(const std::string& host)
{
    unsigned char buffer[sizeof(in6_addr)];
    return inet_pton(AF_INET, host.c_str(), buffer) == 1 || inet_pton(AF_INET6, host.c_str(), buffer) == 1;
}

class OpenSslLineClient final : public TlsLineClient {
public:
    explicit OpenSslLineClient(const NetOptions& options) : options_(options) {}
    ~OpenSslLineClient() override { close(); }

    LineResult connect(const Endpoint& peer) override
    {
        close();
        LineResult r = connectSocket(peer);
        if (r.ok())
            r = handshake(peer.host);
        if (!r.ok())
            close();
        return r;
    }

    LineResult write(std::string_view bytes) override
    {
        if (!ssl_)
            return {LineFailure::Exchange, Cause::Other, "not connected"};
        while (!bytes.empty()) {
            ERR_clear_error();
            int written = 0;
            {
                SigpipeHeld held;
                errno = 0;
                written = SSL_write(ssl_, bytes.data(), static_cast<int>(bytes.size()));
            }
            if (written > 0) {
                bytes.remove_prefix(static_cast<std::size_t>(written));
                continue;
            }
            if (LineResult r = waitAfter(written, LineFailure::Exchange); !r.ok())
                return r;
        }
        return {};
    }

    LineResult readLine(std::string& line) override
    {
        line.clear();
        if (!ssl_)
            return {LineFailure::Exchange, Cause::Other, "not connected"};
        for (;;) {
            if (takeLine(line))
                return {};
            if (overLong()) {
                close();   // the rest of such a reply is not worth reading
                return {LineFailure::Exchange, Cause::Other,
                        "a line longer than " + std::to_string(MaxLineBytes) + " bytes"};
            }
            // A failure that readReadyLine met is this read's, as it would have been.
            if (!held_.ok())
                return std::exchange(held_, LineResult{});
            const int got = readChunk();
            if (got > 0)
                continue;
            if (LineResult r = waitAfter(got, LineFailure::Exchange); !r.ok())
                return r;
        }
    }

    bool readReadyLine(std::string& line) override
    {
        line.clear();
        if (!ssl_)
            return false;
        for (;;) {
            if (takeLine(line))
                return true;
            if (overLong() || !held_.ok())
                return false;
            if (SSL_pending(ssl_) == 0 && !waitFor(fd_, POLLIN, std::chrono::milliseconds(0)))
                return false;
            const int got = readChunk();
            if (got > 0)
                continue;
            const int savedErrno = errno;
            const int error = SSL_get_error(ssl_, got);
            if (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE)
                held_ = failureAfter(got, error, savedErrno, LineFailure::Exchange);
            return false;
        }
    }

    void close() override
    {
        if (ssl_) {
            if (established_) {
                SigpipeHeld held;
                SSL_shutdown(ssl_);   // one close_notify, no waiting for the peer's
            }
            SSL_free(ssl_);
            ssl_ = nullptr;
        }
        if (ctx_) {
            SSL_CTX_free(ctx_);
            ctx_ = nullptr;
        }
        if (fd_ >= 0) {
            ::close(fd_);
            fd_ = -1;
        }
        buffer_.clear();
        held_ = {};
        established_ = false;
        ERR_clear_error();
    }

private:
    std::chrono::milliseconds readTimeout() const { return options_.readTimeout; }

    LineResult connectSocket(const Endpoint& peer)
    {
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        const std::string service = std::to_string(peer.port);
        if (const int e = getaddrinfo(peer.host.c_str(), service.c_str(), &hints, &found); e != 0)
            return {LineFailure::Connection, Cause::Unreachable, std::string("host not found: ") + gai_strerror(e)};
        const auto deadline = Clock::now() + options_.connectTimeout;
        std::string detail = "no address to connect to";
        bool timedOut = false;
        for (addrinfo* a = found; a && fd_ < 0; a = a->ai_next) {
            const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
            if (fd < 0) {
                detail = std::strerror(errno);
                continue;
            }
            // The request follows the handshake's last message at once: held back until that one is
            // acknowledged, it waited out the peer's delayed acknowledgement (40 ms here) on every request.
            const int noDelay = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
            int error = ::connect(fd, a->ai_addr, a->ai_addrlen) == 0 ? 0 : errno;
            if (error == EINPROGRESS) {
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
                if (left.count() > 0 && waitFor(fd, POLLOUT, left)) {
                    socklen_t size = sizeof error;
                    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0)
                        error = errno;
                } else {
                    error = ETIMEDOUT;
                    timedOut = true;
                }
            }
            if (error == 0) {
                fd_ = fd;
            } else {
                detail = std::strerror(error);
                ::close(fd);
            }
        }
        freeaddrinfo(found);
        if (fd_ < 0)
            return {LineFailure::Connection, Cause::Unreachable,
                    timedOut ? "no connection within the connect time-out" : "cannot connect: " + detail};
        return {};
    }

    LineResult handshake(const std::string& host)
    {
        ERR_clear_error();
        ctx_ = SSL_CTX_new(TLS_client_method());
        if (!ctx_)
            return {LineFailure::Connection, Cause::Tls, "no TLS context: " + openSslErrors()};
        // Our own floor, whatever the system's OpenSSL configuration allows.
        SSL_CTX_set_min_proto_version(ctx_, TLS1_2_VERSION);
        const bool trusted = options_.caFile.empty()
                                 ? SSL_CTX_set_default_verify_paths(ctx_) == 1
                                 : SSL_CTX_load_verify_locations(ctx_, options_.caFile.c_str(), nullptr) == 1;
        if (!trusted)
            return {LineFailure::Connection, Cause::Tls, "the trusted certificates cannot be read: " + openSslErrors()};
        SSL_CTX_set_verify(ctx_, SSL_VERIFY_PEER, nullptr);
        ssl_ = SSL_new(ctx_);
        if (!ssl_ || SSL_set_fd(ssl_, fd_) != 1)
            return {LineFailure::Connection, Cause::Tls, "no TLS connection: " + openSslErrors()};
        X509_VERIFY_PARAM* param = SSL_get0_param(ssl_);
        X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
        if (isIpAddress(host)) {
            X509_VERIFY_PARAM_set1_ip_asc(param, host.c_str());
        } else {
            SSL_set_tlsext_host_name(ssl_, host.c_str());
            SSL_set1_host(ssl_, host.c_str());
        }
        for (;;) {
            ERR_clear_error();
            int r = 0;
            {
                SigpipeHeld held;
                errno = 0;
                r = SSL_connect(ssl_);
            }
            if (r == 1) {
                established_ = true;
                return {};
            }
            if (LineResult w = waitAfter(r, LineFailure::Connection); !w.ok())
                return w;
        }
    }

    // Moves a whole line of at most MaxLineBytes from the buffer into `line`.
    bool takeLine(std::string& line)
    {
        const auto lf = buffer_.find('\n');
        if (lf == std::string::npos || lf > MaxLineBytes)
            return false;
        line.assign(buffer_, 0, lf);
        buffer_.erase(0, lf + 1);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        return true;
    }

    // The buffer starts with more than a line may hold.
    bool overLong() const
    {
        const auto lf = buffer_.find('\n');
        return lf != std::string::npos ? lf > MaxLineBytes : buffer_.size() > MaxLineBytes;
    }

    // One SSL_read into the buffer; its result as OpenSSL gave it, errno kept for the caller.
    int readChunk()
    {
        char chunk[16384];
        ERR_clear_error();
        int got = 0;
        {
            SigpipeHeld held;
            errno = 0;
            got = SSL_read(ssl_, chunk, sizeof chunk);
        }
        if (got > 0)
            buffer_.append(chunk, static_cast<std::size_t>(got));
        return got;
    }

    // After an OpenSSL call that did not complete: waits when it only needs the socket, else reports.
    LineResult waitAfter(int callResult, LineFailure kind)
    {
        const int savedErrno = errno;
        const int error = SSL_get_error(ssl_, callResult);
        if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) {
            if (!waitFor(fd_, error == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT, readTimeout()))
                return {kind, Cause::TimedOut, "no answer within the read time-out"};
            return {};
        }
        return failureAfter(callResult, error, savedErrno, kind);
    }

    // The failure of an OpenSSL call that ended otherwise than by waiting for the socket.
    LineResult failureAfter(int callResult, int error, int savedErrno, LineFailure kind)
    {
        if (kind == LineFailure::Connection) {
            const long verify = SSL_get_verify_result(ssl_);
            if (verify != X509_V_OK)
                return {kind, Cause::Tls, std::string("certificate not accepted: ") +
                                              X509_verify_cert_error_string(verify)};
        }
        if (error == SSL_ERROR_ZERO_RETURN || (error == SSL_ERROR_SYSCALL && ERR_peek_error() == 0))
            return {kind, Cause::Closed,
                    savedErrno != 0 && callResult < 0 ? std::string("connection broken: ") + std::strerror(savedErrno)
                                                      : std::string("the peer closed the connection")};
        const std::string errors = openSslErrors();
        if (kind == LineFailure::Connection)
            return {kind, Cause::Tls, "TLS handshake refused: " + errors};
        // A peer that ends without close_notify shows as an unexpected EOF.
        return {kind, Cause::Closed, "the connection ended: " + errors};
    }

    NetOptions options_;
    int fd_ = -1;
    SSL_CTX* ctx_ = nullptr;
    SSL* ssl_ = nullptr;
    std::string buffer_;
    LineResult held_;   // a failure met by readReadyLine, for the next readLine
    bool established_ = false;
};

} // namespace

std::unique_ptr<TlsLineClient> makeTlsLineClient(const NetOptions& options)
{
    return std::make_unique<OpenSslLineClient>(options);
}

} // namespace zr::net
