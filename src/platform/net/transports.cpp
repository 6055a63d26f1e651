// The real network clients behind the transports interface.
#include "platform/net/transports.h"

namespace zr::net {

namespace {

// Each override hands back a new client from the matching factory with the options passed through;
// nothing is kept between calls.
class RealTransports final : public Transports {
public:
    std::unique_ptr<TlsLineClient> lineClient(const NetOptions& options) override { return makeTlsLineClient(options); }
    std::unique_ptr<HttpsClient> httpsClient(const NetOptions& options) override { return makeHttpsClient(options); }
    std::unique_ptr<FtpSession> ftpSession(const NetOptions& options) override { return makeFtpSession(options); }
};

} // namespace

Transports& realTransports()
{
    // A function-local static, built on the first call; every caller then shares this one
    // stateless object.
    static RealTransports transports;
    return transports;
}

} // namespace zr::net
