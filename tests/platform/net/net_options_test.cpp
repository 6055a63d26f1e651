// Reading a peer's "host" / "host:port" setting, and looking up reply headers.
#include "platform/net/https_client.h"
#include "platform/net/net_options.h"

#include <gtest/gtest.h>

using namespace zr::net;

TEST(NetEndpoint, HostAloneTakesTheDefaultPortAndAPortOfItsOwnWins)
{
    // Each case gives the setting text, the port to use when the text names none, and the host and
    // port expected back.
    struct Case {
        const char* text;
        int defaultPort;
        const char* host;
        int port;
    };
    // Brackets mark an IPv6 host, so "[::1]:8443" gives "::1" and 8443, while a bare "::1" stays
    // whole with the default port instead of being split at a colon.
    const Case cases[] = {
        {"member.quenda.example.jp", 443, "member.quenda.example.jp", 443},
        {"member.quenda.example.jp:8443", 443, "member.quenda.example.jp", 8443},
        {"127.0.0.1:2121", 21, "127.0.0.1", 2121},
        {"localhost", 21, "localhost", 21},
        {"host:65535", 443, "host", 65535},
        {"[::1]", 443, "::1", 443},
        {"[::1]:8443", 443, "::1", 8443},
        // Not a usable port: the text stays the host, so the connection fails on the name.
        {"host:0", 443, "host:0", 443},
        {"host:65536", 443, "host:65536", 443},
        {"host:44x", 443, "host:44x", 443},
        {"host:", 443, "host:", 443},
        {"host:-1", 443, "host:-1", 443},
        {"[::1]x", 443, "[::1]x", 443},
        {"::1", 443, "::1", 443},
        {"", 443, "", 443},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Endpoint e = parseEndpoint(c.text, c.defaultPort);
        EXPECT_EQ(e.host, c.host);
        EXPECT_EQ(e.port, c.port);
    }
}

TEST(NetEndpoint, OptionsDefaultToTheSystemStoreAndTheDocumentedTimeouts)
{
    // An empty caFile stands for the system store; the checks compare count() only, so they pin
    // the numbers 15 and 60 in the duration types' own units.
    const NetOptions options;
    EXPECT_EQ(options.caFile, "");
    EXPECT_EQ(options.connectTimeout.count(), 15);
    EXPECT_EQ(options.readTimeout.count(), 60);
}

TEST(HttpsHeaders, TheFirstHeaderOfTheNameGivesItsWholeTrimmedValue)
{
    HttpsResponse r;
    // Only the first line of a repeated name counts, so X-Status gives "000". The value is
    // everything after the first colon with spaces and tabs trimmed: "x-pas:  pa:ss:word \t" gives
    // "pa:ss:word".
    r.headerLines = {"Date: Sat, 12 Dec 2026 10:00:00 GMT", "X-Add: relay.example:2121", "x-pas:  pa:ss:word \t",
                     "X-Status: 000", "X-Status: 999", "X-Empty:", "NoColonLine"};
    struct Case {
        const char* name;
        const char* value;
    };
    const Case cases[] = {
        {"X-Add", "relay.example:2121"},
        {"X-Pas", "pa:ss:word"},
        {"X-PAS", "pa:ss:word"},
        {"X-Status", "000"},
        {"X-Empty", ""},
        {"X-Missing", ""},
        {"NoColonLine", ""},
        {"Date", "Sat, 12 Dec 2026 10:00:00 GMT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A missing name, an empty value and a line without a colon all give an empty string.
        EXPECT_EQ(r.header(c.name), c.value);
    }
}
