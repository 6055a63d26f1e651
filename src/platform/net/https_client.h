#pragma once
// One HTTPS GET, for the cloud analysis service's requests, whose answers travel in reply headers. The
// result holds the status and the header lines of the final response (an interim 1xx response's lines
// are dropped); redirects are not followed. A status outside 200-299 is a failure but its headers are
// still returned.
#include "platform/net/net_options.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zr::net {

enum class HttpsFailure { None = 0, Connection, Tls, TimedOut, Status, Other };

struct HttpsResponse {
    HttpsFailure failure = HttpsFailure::None;
    std::string detail;                    // for logs; never holds the URL (its query may carry a password)
    int status = 0;                        // 0 when no response arrived
    std::vector<std::string> headerLines;  // "Name: value" as received, without CR LF or the status line
    bool ok() const { return failure == HttpsFailure::None; }
    // The value of the first header of that name (letter case ignored), trimmed, whole when it holds
    // ":"; empty when there is none.
    std::string header(std::string_view name) const;
};

class HttpsClient {
public:
    virtual ~HttpsClient() = default;
    // `url` is sent as given ("https://host[:port]/path?query", values not escaped).
    virtual HttpsResponse get(const std::string& url, const std::string& userAgent) = 0;
};

// The libcurl client with the options' CA file, time-outs and TLS 1.2 at least.
std::unique_ptr<HttpsClient> makeHttpsClient(const NetOptions& options);

} // namespace zr::net
