// Reading a peer's setting, and the names of the failure causes.
#include "platform/net/net_options.h"

#include <charconv>

namespace zr::net {

namespace {

// A port from 1 to 65535 written in digits only, or 0.
int portNumber(std::string_view text)
{
    // Texts over five characters are refused before parsing, which also keeps from_chars from
    // overflowing int.
    int port = 0;
    if (text.empty() || text.size() > 5)
        return 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
    // from_chars accepts a sign, so "-1" parses but fails the range check; "80x" fails because the
    // parse stops short of the end.
    if (error != std::errc() || end != text.data() + text.size() || port < 1 || port > 65535)
        return 0;
    return port;
}

} // namespace

Endpoint parseEndpoint(std::string_view text, int defaultPort)
{
    // "[::1]:2121" gives host "::1" and port 2121, "[::1]" the default port; a missing "]" or a
    // bad port keeps the whole text, brackets included, as the host.
    if (!text.empty() && text.front() == '[') {
        const auto close = text.find(']');
        if (close != std::string_view::npos) {
            const std::string_view rest = text.substr(close + 1);
            if (rest.empty())
                return {std::string(text.substr(1, close - 1)), defaultPort};
            if (rest.front() == ':')
                if (const int port = portNumber(rest.substr(1)))
                    return {std::string(text.substr(1, close - 1)), port};
        }
        return {std::string(text), defaultPort};
    }
    // Only a single colon splits: "relay:21" gives "relay" and 21, while a bare "::1" stays whole
    // with the default port.
    const auto colon = text.find(':');
    if (colon != std::string_view::npos && text.find(':', colon + 1) == std::string_view::npos)
        if (const int port = portNumber(text.substr(colon + 1)))
            return {std::string(text.substr(0, colon)), port};
    return {std::string(text), defaultPort};
}

const char* causeName(Cause cause)
{
    switch (cause) {
    case Cause::None: return "none";
    case Cause::Unreachable: return "unreachable";
    case Cause::Tls: return "tls";
    case Cause::TimedOut: return "timed out";
    case Cause::Refused: return "refused";
    case Cause::Closed: return "closed";
    case Cause::Local: return "local";
    case Cause::Other: return "other";
    }
    // Reached only for a value outside the enumerators, such as one cast from an integer.
    return "?";
}

} // namespace zr::net
