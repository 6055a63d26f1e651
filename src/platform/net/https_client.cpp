// The HTTPS GET client on libcurl.
#include "platform/net/https_client.h"

#include "platform/net/curl_common.h"

#include <cctype>

namespace zr::net {

namespace {

// Strings of different lengths differ at once; otherwise each byte pair is compared after
// std::tolower, so "content-type" matches "Content-Type".
bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::string_view trimmed(std::string_view text)
{
    // Every byte up to and including the space counts as blank (tab, CR, other control bytes); the
    // cast keeps bytes above 127 from reading as negative and being trimmed.
    auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

// Collects the header lines; a status line starts a new response, so only the last one's lines stay.
std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* user)
{
    // `user` is the response's headerLines vector, handed over through CURLOPT_HEADERDATA in get.
    auto& lines = *static_cast<std::vector<std::string>*>(user);
    std::string_view line(data, size * count);
    // The blank line that ends a header block becomes empty here and is not stored.
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.remove_suffix(1);
    // An interim "HTTP/1.1 100 Continue" and its lines are cleared when "HTTP/1.1 200 OK" arrives,
    // so only the final response's lines stay; returning size * count tells libcurl every byte was
    // taken.
    if (line.rfind("HTTP/", 0) == 0)
        lines.clear();
    else if (!line.empty())
        lines.emplace_back(line);
    return size * count;
}

// The body is read and dropped, since the answers travel in the headers.
std::size_t discardBody(char*, std::size_t size, std::size_t count, void*)
{
    return size * count;
}

class CurlHttpsClient final : public HttpsClient {
public:
    explicit CurlHttpsClient(const NetOptions& options) : options_(options) { detail::initCurl(); }

    HttpsResponse get(const std::string& url, const std::string& userAgent) override
    {
        HttpsResponse response;
        // A fresh handle for each request, cleaned up before returning, so no connection outlives
        // a call.
        CURL* handle = curl_easy_init();
        if (!handle) {
            response.failure = HttpsFailure::Other;
            response.detail = "libcurl could not make a handle";
            return response;
        }
        char errorBuffer[CURL_ERROR_SIZE];
        detail::Watchdog watchdog(options_);
        detail::applyCommon(handle, options_, errorBuffer);
        watchdog.install(handle);
        curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
        curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "https");
        // A 3xx reply is therefore not followed; it ends as a Status failure with its own headers.
        curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(handle, CURLOPT_USERAGENT, userAgent.c_str());
        curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, &onHeader);
        curl_easy_setopt(handle, CURLOPT_HEADERDATA, &response.headerLines);
        curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &discardBody);
        watchdog.start();
        const CURLcode code = curl_easy_perform(handle);
        // The status stays 0 when no response arrived, for instance after a refused connection.
        long status = 0;
        curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
        response.status = static_cast<int>(status);
        if (code != CURLE_OK) {
            const Cause cause = detail::causeOf(code, watchdog.fired(), watchdog.connected());
            // Refused, Closed, Local and any other cause all become HttpsFailure::Other.
            switch (cause) {
            case Cause::Unreachable: response.failure = HttpsFailure::Connection; break;
            case Cause::Tls: response.failure = HttpsFailure::Tls; break;
            case Cause::TimedOut: response.failure = HttpsFailure::TimedOut; break;
            default: response.failure = HttpsFailure::Other; break;
            }
            response.detail = watchdog.fired() ? "no answer within the read time-out"
                                               : detail::errorText(code, errorBuffer);
        } else if (status < 200 || status > 299) {
            response.failure = HttpsFailure::Status;
            response.detail = "HTTP status " + std::to_string(status);
        }
        curl_easy_cleanup(handle);
        return response;
    }

private:
    NetOptions options_;
};

} // namespace

std::string HttpsResponse::header(std::string_view name) const
{
    // Lines without a colon are skipped; the value is everything after the first colon, so "X:
    // a:b" gives "a:b".
    for (const std::string& line : headerLines) {
        const auto colon = line.find(':');
        if (colon != std::string::npos && equalsIgnoringCase(trimmed(std::string_view(line).substr(0, colon)), name))
            return std::string(trimmed(std::string_view(line).substr(colon + 1)));
    }
    return {};
}

std::unique_ptr<HttpsClient> makeHttpsClient(const NetOptions& options)
{
    return std::make_unique<CurlHttpsClient>(options);
}

} // namespace zr::net
