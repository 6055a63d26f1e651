// The TLS line client and the HTTPS client against the loopback HTTPS fake: the exchange itself, the
// refusals (another CA, another host name, TLS 1.1 only), the silent listener, a closed port, and what
// the HTTPS client makes of statuses and interim responses.
#include "common/net_test_env.h"

#include "platform/net/https_client.h"
#include "platform/net/tls_line_client.h"

#include "common/test_support.h"

#include <QJsonArray>
#include <QProcess>

#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>

using namespace zr::net;
// Not `testenv`: compiled in one object with the database tests, which bring in zr::fb's namespace of that name.
namespace netenv = zr::net::testenv;
using namespace std::chrono_literals;

namespace {

// Tests run side by side against one fake: each case's routes and requests carry a token of its own
// ("tok=…" in the query), and only requests with that token are looked at.
class HttpsFake : public ::testing::Test {
protected:
    void SetUp() override
    {
        ZR_REQUIRE_NETFAKES();
        token_ = netenv::uniqueToken();
    }

    void TearDown() override
    {
        if (!netenv::fake("ZR_NET_HTTPS_STATE").empty())
            setRoutes({});
    }

    // Replaces this case's routes.
    void setRoutes(const QJsonArray& routes) const { netenv::setTokenRoutes(token_, routes); }

    // A route of /request.php for one value of `key` (and this case's token), answered with exactly `raw`.
    QJsonObject rawRoute(const char* key, const char* value, const std::string& raw) const
    {
        return QJsonObject{{"path", "/request.php"},
                           {"query", QJsonObject{{key, value}, {"tok", QString::fromStdString(token_)}}},
                           {"reply", QJsonObject{{"raw", QString::fromLatin1(raw.data(), raw.size())}}}};
    }

    // "&tok=…" for this case's requests.
    std::string tok() const { return "&tok=" + token_; }

    // The raw requests of this case that the fake logged for a listener.
    std::vector<std::string> requests(const char* listener) const
    {
        std::vector<std::string> out;
        for (const QJsonObject& r : netenv::readLog(netenv::fake("ZR_NET_HTTPS_LOG"))) {
            const std::string request = r.value("request").toString().toLatin1().toStdString();
            if (r.value("listener").toString() == QLatin1String(listener) && request.find(tok()) != std::string::npos)
                out.push_back(request);
        }
        return out;
    }

    static std::string url(int port, const std::string& target, const char* host = "127.0.0.1")
    {
        return "https://" + std::string(host) + ":" + std::to_string(port) + target;
    }

    static int mainPort() { return netenv::fakePort("ZR_NET_HTTPS_PORT"); }

    std::string token_;
};

std::string describe(const LineResult& r)
{
    return "failure " + std::to_string(static_cast<int>(r.failure)) + " (" + causeName(r.cause) + "): " + r.detail;
}

std::string describe(const HttpsResponse& r)
{
    return "failure " + std::to_string(static_cast<int>(r.failure)) + " status " + std::to_string(r.status) + ": " +
           r.detail;
}

} // namespace

TEST_F(HttpsFake, TheLineClientWritesItsBytesAsTheyAreAndReadsLinesEndingAtLineFeed)
{
    const std::string reply = "HTTP/1.0 200 OK\r\nServer: fake\r\n\r\n\r\nfirst\r\nsecond\n\rthird\r\r\nlast";
    setRoutes({rawRoute("Scode", "1720", reply)});
    const std::vector<std::string> expected = {"HTTP/1.0 200 OK", "Server: fake", "", "", "first", "second",
                                               "\rthird\r"};
    for (const std::string host : {"127.0.0.1", "localhost"}) {
        SCOPED_TRACE(host);
        const std::string request = "GET /request.php?Scode=1720&sSno=&sFName=W01234567" + tok() + " HTTP/1.0\r\nHost: " +
                                    std::string(host) + "\r\nUser-Agent: Torveli\r\nConnection: Close\r\n\r\n\r\n";
        auto client = makeTlsLineClient(netenv::fakeOptions());
        const LineResult connected = client->connect({host, mainPort()});
        ASSERT_TRUE(connected.ok()) << describe(connected);
        ASSERT_TRUE(client->write(request).ok());
        std::vector<std::string> lines;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            std::string line;
            const LineResult r = client->readLine(line);
            ASSERT_TRUE(r.ok()) << describe(r);
            lines.push_back(line);
        }
        EXPECT_EQ(lines, expected);
        // "last" has no line feed: the peer closed before that line was complete.
        std::string line;
        const LineResult end = client->readLine(line);
        EXPECT_EQ(end.failure, LineFailure::Exchange);
        EXPECT_EQ(end.cause, Cause::Closed) << describe(end);
        const auto sent = requests("main");
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(sent.back(), request);
    }
}

// The line client's sockets to the peer, found among this process's open files by the peer's port, with
// whether each sends what it is given at once (no coalescing behind an unacknowledged segment).
static std::vector<bool> sendsAtOnce(int port)
{
    std::vector<bool> found;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        const int fd = std::atoi(entry.path().filename().c_str());
        sockaddr_storage peer{};
        socklen_t size = sizeof peer;
        if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &size) != 0 || peer.ss_family != AF_INET ||
            ntohs(reinterpret_cast<const sockaddr_in&>(peer).sin_port) != port)
            continue;
        int noDelay = 0;
        socklen_t length = sizeof noDelay;
        found.push_back(getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &noDelay, &length) == 0 && noDelay != 0);
    }
    return found;
}

// The request is written right after the handshake's last message; held back behind it, every request
// waited for the peer's delayed acknowledgement.
TEST_F(HttpsFake, TheLineClientSendsEachWriteAtOnce)
{
    auto client = makeTlsLineClient(netenv::fakeOptions());
    const LineResult connected = client->connect({"127.0.0.1", mainPort()});
    ASSERT_TRUE(connected.ok()) << describe(connected);
    EXPECT_EQ(sendsAtOnce(mainPort()), std::vector<bool>{true});
    client->close();
    EXPECT_TRUE(sendsAtOnce(mainPort()).empty());
}

// A line may be MaxLineBytes long; one byte more ends the exchange, also when the peer never sends a
// line feed and never closes (without the limit the buffer would grow until the read time-out).
TEST_F(HttpsFake, ALineLongerThanTheLimitEndsTheExchange)
{
    struct Case { const char* name; std::size_t filler; const char* tail; bool hold; bool read; };
    const Case cases[] = {
        {"at the limit", MaxLineBytes, "\nnext\n", false, true},
        {"at the limit with CR", MaxLineBytes - 1, "\r\nnext\n", false, true},
        {"one byte over", MaxLineBytes + 1, "\nnext\n", false, false},
        {"never ending", 16 * MaxLineBytes, "", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QJsonObject route = rawRoute("Scode", "1720", "HTTP/1.0 200 OK\r\n");
        QJsonObject reply = route.value("reply").toObject();
        reply["filler"] = static_cast<qint64>(c.filler);
        reply["tail"] = c.tail;
        reply["hold"] = c.hold;
        route["reply"] = reply;
        setRoutes({route});
        // The read time-out is the longest a case may wait; a limit that works never reaches it.
        auto client = makeTlsLineClient(netenv::fakeOptions(2s));
        ASSERT_TRUE(client->connect({"127.0.0.1", mainPort()}).ok());
        ASSERT_TRUE(client->write("GET /request.php?Scode=1720" + tok() + " HTTP/1.0\r\n\r\n").ok());
        std::string line;
        ASSERT_TRUE(client->readLine(line).ok());
        EXPECT_EQ(line, "HTTP/1.0 200 OK");
        const LineResult r = client->readLine(line);
        if (c.read) {
            ASSERT_TRUE(r.ok()) << describe(r);
            EXPECT_EQ(line, std::string(c.filler, 'x'));
            ASSERT_TRUE(client->readLine(line).ok());
            EXPECT_EQ(line, "next");
        } else {
            EXPECT_EQ(r.failure, LineFailure::Exchange);
            EXPECT_EQ(r.cause, Cause::Other) << describe(r);
            EXPECT_EQ(r.detail, "a line longer than " + std::to_string(MaxLineBytes) + " bytes");
            EXPECT_EQ(line, "");
            // The connection is ended: nothing more is read from such a peer.
            EXPECT_FALSE(client->readLine(line).ok());
        }
    }
}

TEST_F(HttpsFake, TheConfiguredCaFileIsTheOnlyTrust)
{
    struct Case {
        const char* caFileKey;   // "" the system store
        const char* listener;
        int port;
        bool accepted;
    };
    const Case cases[] = {
        {"ZR_NET_CA_FILE", "main", mainPort(), true},
        {"ZR_NET_OTHER_CA_FILE", "main", mainPort(), false},
        {"ZR_NET_OTHER_CA_FILE", "other-ca", netenv::fakePort("ZR_NET_HTTPS_OTHER_CA_PORT"), true},
        {"", "main", mainPort(), false},
    };
    setRoutes({rawRoute("q", "1", "HTTP/1.0 200 OK\r\n\r\n")});
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.caFileKey) + " -> " + c.listener);
        NetOptions options = netenv::fakeOptions();
        options.caFile = *c.caFileKey ? netenv::fake(c.caFileKey) : std::string();
        auto line = makeTlsLineClient(options);
        const LineResult connected = line->connect({"127.0.0.1", c.port});
        EXPECT_EQ(connected.ok(), c.accepted) << describe(connected);
        if (!c.accepted) {
            EXPECT_EQ(connected.cause, Cause::Tls) << describe(connected);
        }
        line->close();
        const HttpsResponse got = makeHttpsClient(options)->get(url(c.port, "/request.php?q=1" + tok()), "Torveli");
        EXPECT_EQ(got.ok(), c.accepted) << describe(got);
        if (!c.accepted) {
            EXPECT_EQ(got.failure, HttpsFailure::Tls) << describe(got);
        }
    }
}

// Options whose read time-out of 1 s is far from their connect time-out: a wait that only the connect
// time-out (or none) ends runs past half of it, however loaded the machine, and one that the read time-out
// ends does not.
NetOptions tlsReadTimeoutOptions()
{
    NetOptions options = netenv::fakeOptions(1s);
    options.connectTimeout = 120s;
    return options;
}

TEST_F(HttpsFake, ASilentPeerEndsInTheReadTimeOut)
{
    const int port = netenv::fakePort("ZR_NET_SILENT_PORT");
    const NetOptions options = tlsReadTimeoutOptions();
    {
        const auto started = std::chrono::steady_clock::now();
        const LineResult r = makeTlsLineClient(options)->connect({"127.0.0.1", port});
        const auto took = std::chrono::steady_clock::now() - started;
        EXPECT_EQ(r.failure, LineFailure::Connection);
        EXPECT_EQ(r.cause, Cause::TimedOut) << describe(r);
        EXPECT_GE(took, 900ms);
        EXPECT_LT(took, options.connectTimeout / 2);
    }
    {
        const auto started = std::chrono::steady_clock::now();
        const HttpsResponse r = makeHttpsClient(options)->get(url(port, "/request.php?pmd=1000"), "Torveli");
        const auto took = std::chrono::steady_clock::now() - started;
        EXPECT_EQ(r.failure, HttpsFailure::TimedOut) << describe(r);
        EXPECT_GE(took, 900ms);
        EXPECT_LT(took, options.connectTimeout / 2);
    }
}

TEST_F(HttpsFake, AReplyThatStopsHalfwayEndsTheExchangeInTheReadTimeOut)
{
    // The fake answers only after the request is complete: a request without its blank line waits.
    const NetOptions options = tlsReadTimeoutOptions();
    auto client = makeTlsLineClient(options);
    ASSERT_TRUE(client->connect({"127.0.0.1", mainPort()}).ok());
    ASSERT_TRUE(client->write("GET /request.php?Scode=1720" + tok() + " HTTP/1.0\r\n").ok());
    std::string line;
    const auto started = std::chrono::steady_clock::now();
    const LineResult r = client->readLine(line);
    EXPECT_EQ(r.failure, LineFailure::Exchange);
    EXPECT_EQ(r.cause, Cause::TimedOut) << describe(r);
    EXPECT_LT(std::chrono::steady_clock::now() - started, options.connectTimeout / 2);
}

TEST_F(HttpsFake, AClosedPortIsAConnectionFailure)
{
    const int port = netenv::closedPort();
    const LineResult line = makeTlsLineClient(netenv::fakeOptions())->connect({"127.0.0.1", port});
    EXPECT_EQ(line.failure, LineFailure::Connection);
    EXPECT_EQ(line.cause, Cause::Unreachable) << describe(line);
    const HttpsResponse https =
        makeHttpsClient(netenv::fakeOptions())->get(url(port, "/request.php?pmd=1100&fpa=Zizevu7150"), "Torveli");
    EXPECT_EQ(https.failure, HttpsFailure::Connection) << describe(https);
    EXPECT_EQ(https.detail.find("Zizevu7150"), std::string::npos) << https.detail;
    const LineResult unknown = makeTlsLineClient(netenv::fakeOptions())->connect({"no-such-host.invalid", 443});
    EXPECT_EQ(unknown.failure, LineFailure::Connection);
    EXPECT_EQ(unknown.cause, Cause::Unreachable) << describe(unknown);
}

TEST_F(HttpsFake, OnlyASuccessStatusSucceedsAndOnlyTheFinalResponsesHeadersAreReturned)
{
    const int port = mainPort();
    const std::string elsewhere = url(port, "/elsewhere?pmd=1000" + tok());
    struct Case {
        const char* pmd;
        std::string reply;
        HttpsFailure failure;
        int status;
        std::vector<std::string> headers;
    };
    const Case cases[] = {
        {"1000", "HTTP/1.0 200 OK\r\nX-Add: 127.0.0.1:2121\r\nX-Pas: pa:ss\r\nX-Status: 000\r\n\r\nbody", HttpsFailure::None,
         200, {"X-Add: 127.0.0.1:2121", "X-Pas: pa:ss", "X-Status: 000"}},
        {"1001", "HTTP/1.1 100 Continue\r\nX-Interim: yes\r\n\r\nHTTP/1.0 200 OK\r\nX-Status: 000\r\n\r\n",
         HttpsFailure::None, 200, {"X-Status: 000"}},
        {"1002", "HTTP/1.0 204 No Content\r\nX-Status: 912\r\n\r\n", HttpsFailure::None, 204, {"X-Status: 912"}},
        {"1003", "HTTP/1.0 500 Internal Server Error\r\nX-Status: 999\r\n\r\n", HttpsFailure::Status, 500,
         {"X-Status: 999"}},
        {"1004", "HTTP/1.0 302 Found\r\nLocation: " + elsewhere + "\r\n\r\n", HttpsFailure::Status, 302,
         {"Location: " + elsewhere}},
        {"1005", "HTTP/1.0 404 Not Found\r\n\r\n", HttpsFailure::Status, 404, {}},
    };
    QJsonArray routes;
    for (const Case& c : cases)
        routes.append(rawRoute("pmd", c.pmd, c.reply));
    setRoutes(routes);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pmd);
        const std::string target = std::string("/request.php?pmd=") + c.pmd + "&fnm=W01234567" + tok();
        const HttpsResponse r = makeHttpsClient(netenv::fakeOptions())->get(url(port, target), "Torveli");
        EXPECT_EQ(r.failure, c.failure) << describe(r);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.headerLines, c.headers);
        // One request, sent as given, and no redirect followed.
        const auto sent = requests("main");
        ASSERT_EQ(sent.size(), std::size_t(&c - cases + 1));
        EXPECT_EQ(sent.back().rfind("GET " + target + " HTTP/1.1\r\n", 0), 0u) << sent.back();
        EXPECT_NE(sent.back().find("\r\nUser-Agent: Torveli\r\n"), std::string::npos) << sent.back();
    }
}

namespace {

// A handshake with nothing but the process's OpenSSL configuration: no floor of our own, no checks.
bool plainHandshakeSucceeds(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return false;
    }
    SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
    SSL* ssl = SSL_new(ctx);
    SSL_set_fd(ssl, fd);
    const bool ok = SSL_connect(ssl) == 1;
    if (ok)
        SSL_shutdown(ssl);
    SSL_free(ssl);
    SSL_CTX_free(ctx);
    ::close(fd);
    return ok;
}

} // namespace

// With an OpenSSL configuration that allows TLS 1.0 at security level 0, only the clients' own floor
// and checks can refuse. OpenSSL reads its configuration once per process, so the cases run in a child
// process started with that configuration.
TEST_F(HttpsFake, RefusedPeersGetNoRequestByteEvenWhenOpenSslAllowsOldProtocols)
{
    if (!zr::test::helperMode("legacy-openssl")) {
        zr::test::TempFolder folder;
        const std::string conf = folder / "legacy.cnf";
        std::ofstream(conf) << "openssl_conf = init\n[init]\nssl_conf = ssl\n[ssl]\nsystem_default = legacy\n"
                               "[legacy]\nMinProtocol = TLSv1\nCipherString = DEFAULT@SECLEVEL=0\n";
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("OPENSSL_CONF", QString::fromStdString(conf));
        environment.insert("ZR_HELPER", "legacy-openssl");
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {"--gtest_filter=HttpsFake.RefusedPeersGetNoRequestByteEvenWhenOpenSslAllowsOldProtocols"});
        ASSERT_TRUE(child.waitForFinished(60000));
        const QByteArray output = child.readAll();
        EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
        EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
        return;
    }

    // The configuration is in force: a client without a floor of its own talks TLS 1.1.
    const int tls11 = netenv::fakePort("ZR_NET_HTTPS_TLS11_PORT");
    ASSERT_TRUE(plainHandshakeSucceeds(tls11));

    setRoutes({rawRoute("Scode", "1833", "HTTP/1.0 200 OK\r\n\r\n")});
    struct Case {
        const char* listener;
        int port;
        bool accepted;
    };
    const Case cases[] = {
        {"main", mainPort(), true},
        {"other-ca", netenv::fakePort("ZR_NET_HTTPS_OTHER_CA_PORT"), false},
        {"other-host", netenv::fakePort("ZR_NET_HTTPS_OTHER_HOST_PORT"), false},
        {"tls11", tls11, false},
    };
    const std::string target = "/request.php?Scode=1833" + tok();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.listener);
        auto line = makeTlsLineClient(netenv::fakeOptions());
        const LineResult connected = line->connect({"127.0.0.1", c.port});
        if (c.accepted) {
            ASSERT_TRUE(connected.ok()) << describe(connected);
            ASSERT_TRUE(line->write("GET " + target + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n\r\n").ok());
            std::string status;
            ASSERT_TRUE(line->readLine(status).ok());
            EXPECT_EQ(status, "HTTP/1.0 200 OK");
        } else {
            EXPECT_EQ(connected.failure, LineFailure::Connection);
            EXPECT_EQ(connected.cause, Cause::Tls) << describe(connected);
            EXPECT_FALSE(line->write("GET " + target + " HTTP/1.0\r\n\r\n").ok());
        }
        line->close();
        const HttpsResponse https = makeHttpsClient(netenv::fakeOptions())->get(url(c.port, target), "Torveli");
        if (c.accepted) {
            EXPECT_TRUE(https.ok()) << describe(https);
        } else {
            EXPECT_EQ(https.failure, HttpsFailure::Tls) << describe(https);
        }
        EXPECT_EQ(requests(c.listener).size(), c.accepted ? 2u : 0u);
    }
}
