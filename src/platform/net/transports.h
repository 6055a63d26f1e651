#pragma once
// Where the data communication gets its network clients: one interface, so that tests put scripted
// clients in place of the real ones. Each call makes a new client with the given options.
#include "platform/net/ftp_session.h"
#include "platform/net/https_client.h"
#include "platform/net/tls_line_client.h"

#include <memory>

namespace zr::net {

class Transports {
public:
    virtual ~Transports() = default;
    virtual std::unique_ptr<TlsLineClient> lineClient(const NetOptions& options) = 0;
    virtual std::unique_ptr<HttpsClient> httpsClient(const NetOptions& options) = 0;
    virtual std::unique_ptr<FtpSession> ftpSession(const NetOptions& options) = 0;
};

// The real clients (OpenSSL, libcurl).
Transports& realTransports();

} // namespace zr::net
