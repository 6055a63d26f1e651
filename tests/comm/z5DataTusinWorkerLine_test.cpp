// The membership requests' line client on the worker (tusin::LineClientOnWorker) over the real TLS
// line client and the loopback HTTPS fake: every network step runs off the window thread, the lines and
// the failure at the end are those of the client read directly, and a reply sent in one piece takes one
// step on the worker whatever its length.
#include "comm/z5DataTusinCloudShare.h"

#include "common/net_test_env.h"
#include "platform/net/tls_line_client.h"
#include "platform/worker.h"

#include <QJsonArray>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

using namespace zr;
using namespace zr::net;
using namespace std::chrono_literals;

namespace {

struct Call {
    std::string name;
    bool onWindowThread;
};

// The real client, each call noted with the thread it ran on.
class Noted : public TlsLineClient {
public:
    Noted(std::unique_ptr<TlsLineClient> inner, std::vector<Call>& calls) : inner_(std::move(inner)), calls_(calls) {}
    LineResult connect(const Endpoint& peer) override
    {
        note("connect");
        return inner_->connect(peer);
    }
    LineResult write(std::string_view bytes) override
    {
        note("write");
        return inner_->write(bytes);
    }
    LineResult readLine(std::string& line) override
    {
        note("readLine");
        return inner_->readLine(line);
    }
    bool readReadyLine(std::string& line) override
    {
        note("readReadyLine");
        return inner_->readReadyLine(line);
    }
    void close() override { inner_->close(); }

private:
    void note(const char* name) { calls_.push_back({name, OnWindowThread()}); }
    std::unique_ptr<TlsLineClient> inner_;
    std::vector<Call>& calls_;
};

struct Reading {
    std::vector<std::string> lines;
    LineResult end;
};

// Reads line by line until the exchange fails, as the request client does.
Reading readThrough(TlsLineClient& client)
{
    Reading r;
    // More lines than any case sends: a reader that never ends fails here instead of hanging.
    for (int i = 0; i < 20000; ++i) {
        std::string line;
        r.end = client.readLine(line);
        if (!r.end.ok())
            return r;
        r.lines.push_back(line);
    }
    ADD_FAILURE() << "the reply did not end";
    return r;
}

int count(const std::vector<Call>& calls, const std::string& name)
{
    int n = 0;
    for (const Call& c : calls)
        n += c.name == name;
    return n;
}

std::string manyLines(int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += "area " + std::to_string(i) + (i % 2 ? "\r\n" : "\n");
    return text;
}

class WorkerLineClient : public ::testing::Test {
protected:
    void SetUp() override
    {
        ZR_REQUIRE_NETFAKES();
        ASSERT_TRUE(OnWindowThread());
        token_ = testenv::uniqueToken();
    }

    void TearDown() override
    {
        if (!testenv::fake("ZR_NET_HTTPS_STATE").empty())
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
        testenv::setTokenRoutes(token_, routes);
    }

    // Connects `client` and writes this case's request.
    void request(TlsLineClient& client) const
    {
        const LineResult connected = client.connect({"127.0.0.1", testenv::fakePort("ZR_NET_HTTPS_PORT")});
        ASSERT_TRUE(connected.ok()) << connected.detail;
        ASSERT_TRUE(client.write("GET /request.php?tok=" + token_ + " HTTP/1.0\r\n\r\n\r\n").ok());
    }

    std::string token_;
};

} // namespace

TEST_F(WorkerLineClient, ReadsOffTheWindowThreadWhatTheClientReadsDirectly)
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
        {"a server information reply", "HTTP/1.0 200 OK\r\nServer: fake\r\n\r\n\r\n000\r\n" + manyLines(103), 0, "",
         false, Cause::Closed},
        {"lines over several records, an unfinished last one", "HTTP/1.0 200 OK\r\n\r\n" + manyLines(8000) + "last", 0,
         "", false, Cause::Closed},
        {"a line one byte over the limit", "HTTP/1.0 200 OK\r\n\r\n", MaxLineBytes + 1, "\nnext\n", false, Cause::Other},
        {"no line feed, never closed", "HTTP/1.0 200 OK\r\n", 16 * MaxLineBytes, "", true, Cause::Other},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setReply(QJsonObject{{"raw", QString::fromLatin1(c.raw.data(), static_cast<qsizetype>(c.raw.size()))},
                             {"filler", static_cast<qint64>(c.filler)},
                             {"tail", c.tail},
                             {"hold", c.hold}});
        auto direct = makeTlsLineClient(testenv::fakeOptions(5s));
        request(*direct);
        const Reading expected = readThrough(*direct);
        EXPECT_EQ(expected.end.cause, c.end) << expected.end.detail;

        std::vector<Call> calls;
        auto client = tusin::LineClientOnWorker(std::make_unique<Noted>(makeTlsLineClient(testenv::fakeOptions(5s)), calls));
        request(*client);
        const Reading got = readThrough(*client);
        client->close();
        EXPECT_EQ(got.lines, expected.lines);
        EXPECT_EQ(got.end.failure, LineFailure::Exchange);
        EXPECT_EQ(got.end.cause, expected.end.cause) << got.end.detail;
        ASSERT_FALSE(calls.empty());
        for (const Call& call : calls)
            EXPECT_FALSE(call.onWindowThread) << call.name;
    }
}

TEST_F(WorkerLineClient, AReplyInOnePieceTakesOneStepOnTheWorker)
{
    const std::string reply = "HTTP/1.0 200 OK\r\n\r\n000\r\n" + manyLines(103);
    setReply(QJsonObject{{"raw", QString::fromLatin1(reply.data(), static_cast<qsizetype>(reply.size()))}});
    std::vector<Call> calls;
    auto client = tusin::LineClientOnWorker(std::make_unique<Noted>(makeTlsLineClient(testenv::fakeOptions(5s)), calls));
    std::string line;
    // Before anything was read it has nothing, and asks the connection nothing.
    EXPECT_FALSE(client->readReadyLine(line));
    EXPECT_TRUE(calls.empty());
    request(*client);
    const Reading got = readThrough(*client);
    ASSERT_EQ(got.lines.size(), 3u + 103u);
    EXPECT_EQ(got.lines[2], "000");
    EXPECT_EQ(got.lines.back(), "area 102");
    EXPECT_EQ(got.end.cause, Cause::Closed) << got.end.detail;
    // The first line and the end were waited for; each line between came with the first, in the same
    // step, which then found no further one.
    EXPECT_EQ(count(calls, "readLine"), 2);
    EXPECT_EQ(count(calls, "readReadyLine"), 3 + 103);
}
