// The line client's lines that have come in already (readReadyLine) against the loopback HTTPS fake:
// taken between the waiting reads, they give the same lines in the same order and the same failure at
// the end as waiting reads alone, and a reply sent in one piece comes whole with its first line.
#include "common/net_test_env.h"

#include "platform/net/tls_line_client.h"

#include <QJsonArray>

#include <chrono>
#include <string>
#include <vector>

using namespace zr::net;
// Not `testenv`: compiled in one object with the database tests, which bring in zr::fb's namespace of that name.
namespace netenv = zr::net::testenv;
using namespace std::chrono_literals;

namespace {

// What a reader got: every line, how many of them came without waiting, and the failure that ended it.
struct Reading {
    std::vector<std::string> lines;
    int ready = 0;
    LineResult end;
};

// Reads until the exchange fails; with `ready`, each line is first asked for without waiting.
Reading readThrough(TlsLineClient& client, bool ready)
{
    Reading r;
    // More lines than any case sends: a reader that never ends fails here instead of hanging.
    for (int i = 0; i < 20000; ++i) {
        std::string line;
        if (ready && client.readReadyLine(line)) {
            r.lines.push_back(line);
            ++r.ready;
            continue;
        }
        r.end = client.readLine(line);
        if (!r.end.ok())
            return r;
        r.lines.push_back(line);
    }
    ADD_FAILURE() << "the reply did not end";
    return r;
}

std::string manyLines(int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += "line " + std::to_string(i) + (i % 3 == 0 ? "\r\n" : "\n");
    return text;
}

class ReadyLines : public ::testing::Test {
protected:
    void SetUp() override
    {
        ZR_REQUIRE_NETFAKES();
        token_ = netenv::uniqueToken();
    }

    void TearDown() override
    {
        if (!netenv::fake("ZR_NET_HTTPS_STATE").empty())
            setReply({});
    }

    // This case's one route of /request.php, answered with `reply` (the fake's raw reply fields).
    void setReply(const QJsonObject& reply) const
    {
        QJsonArray routes;
        if (!reply.isEmpty())
            routes.append(QJsonObject{{"path", "/request.php"},
                                      {"query", QJsonObject{{"tok", QString::fromStdString(token_)}}},
                                      {"reply", reply}});
        netenv::setTokenRoutes(token_, routes);
    }

    // A connected client with this case's request written.
    std::unique_ptr<TlsLineClient> requested() const
    {
        // The read time-out bounds a case that goes wrong; none that works comes near it.
        auto client = makeTlsLineClient(netenv::fakeOptions(5s));
        const LineResult connected = client->connect({"127.0.0.1", netenv::fakePort("ZR_NET_HTTPS_PORT")});
        EXPECT_TRUE(connected.ok()) << connected.detail;
        EXPECT_TRUE(client->write("GET /request.php?tok=" + token_ + " HTTP/1.0\r\n\r\n\r\n").ok());
        return client;
    }

    std::string token_;
};

} // namespace

TEST_F(ReadyLines, TakenBetweenWaitingReadsTheyGiveTheSameLinesAndTheSameEnd)
{
    struct Case {
        const char* name;
        std::string raw;
        std::size_t filler;
        const char* tail;
        bool hold;
        Cause end;
    };
    const Case cases[] = {
        {"lines, CRs, an unfinished last one", "HTTP/1.0 200 OK\r\n\r\n\r\nfirst\r\nsecond\n\rthird\r\r\nlast", 0, "",
         false, Cause::Closed},
        {"many lines over several records", "HTTP/1.0 200 OK\r\n" + manyLines(6000), 0, "", false, Cause::Closed},
        {"a line at the limit", "HTTP/1.0 200 OK\r\n", MaxLineBytes, "\nnext\n", false, Cause::Closed},
        {"a line one byte over the limit", "HTTP/1.0 200 OK\r\nbefore\n", MaxLineBytes + 1, "\nnext\n", false,
         Cause::Other},
        {"no line feed, never closed", "HTTP/1.0 200 OK\r\n", 16 * MaxLineBytes, "", true, Cause::Other},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setReply(QJsonObject{{"raw", QString::fromLatin1(c.raw.data(), static_cast<qsizetype>(c.raw.size()))},
                             {"filler", static_cast<qint64>(c.filler)},
                             {"tail", c.tail},
                             {"hold", c.hold}});
        const Reading waiting = readThrough(*requested(), false);
        const Reading ready = readThrough(*requested(), true);
        EXPECT_EQ(waiting.end.failure, LineFailure::Exchange);
        EXPECT_EQ(waiting.end.cause, c.end) << waiting.end.detail;
        EXPECT_EQ(ready.end.failure, waiting.end.failure);
        EXPECT_EQ(ready.end.cause, waiting.end.cause) << ready.end.detail;
        EXPECT_EQ(ready.lines, waiting.lines);
        EXPECT_EQ(waiting.ready, 0);
    }
}

TEST_F(ReadyLines, AReplySentInOnePieceComesWholeWithItsFirstLine)
{
    // One write of the fake, one TLS record: once its first line is read, the others are all there.
    const std::string reply = "HTTP/1.0 200 OK\r\n\r\n" + manyLines(100);
    setReply(QJsonObject{{"raw", QString::fromLatin1(reply.data(), static_cast<qsizetype>(reply.size()))}});
    auto client = requested();
    std::string line;
    EXPECT_FALSE(makeTlsLineClient(netenv::fakeOptions())->readReadyLine(line));   // not connected
    ASSERT_TRUE(client->readLine(line).ok());
    EXPECT_EQ(line, "HTTP/1.0 200 OK");
    ASSERT_TRUE(client->readReadyLine(line));
    EXPECT_EQ(line, "");
    for (int i = 0; i < 100; ++i) {
        ASSERT_TRUE(client->readReadyLine(line)) << i;
        EXPECT_EQ(line, "line " + std::to_string(i));
    }
    // Nothing further ever comes: the next thing is the end of the connection, for readLine to report.
    EXPECT_FALSE(client->readReadyLine(line));
    EXPECT_EQ(line, "");
    EXPECT_FALSE(client->readReadyLine(line));
    const LineResult end = client->readLine(line);
    EXPECT_EQ(end.failure, LineFailure::Exchange);
    EXPECT_EQ(end.cause, Cause::Closed) << end.detail;
}
