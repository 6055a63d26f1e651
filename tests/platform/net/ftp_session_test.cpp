// The FTP session against the loopback FTP fake (pyftpdlib): transfers, the commands on the wire, the
// folder as given, and each fault the fake can play told apart by step and cause.
#include "common/net_test_env.h"

#include "platform/net/ftp_session.h"

#include "common/test_support.h"

#include <QJsonArray>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <algorithm>
#include <cstring>
#include <random>
#include <thread>

using namespace zr::net;
// Not `testenv`: compiled in one object with the database tests, which bring in zr::fb's namespace of that name.
namespace netenv = zr::net::testenv;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

constexpr const char* kPassword = "relay:Pass=1";

// Each case has a user of its own (tests run side by side against one fake); the fake logs every
// command under its user.
class FtpFake : public ::testing::Test {
protected:
    void SetUp() override
    {
        ZR_REQUIRE_NETFAKES();
        newUser({});
    }

    void TearDown() override
    {
        if (netenv::fake("ZR_NET_FTP_STATE").empty())
            return;
        netenv::updateState(netenv::fake("ZR_NET_FTP_STATE"), [&](QJsonObject& state) {
            QJsonObject all = state.value("users").toObject();
            for (const std::string& user : users_)
                all.remove(QString::fromStdString(user));
            state["users"] = all;
        });
        std::error_code ec;
        for (const std::string& user : users_)
            fs::remove_all(netenv::fake("ZR_NET_FTP_HOMES") + "/" + user, ec);
    }

    // A fresh user with the relay's and the analysis service's passwords and the given faults.
    void newUser(const QStringList& faults)
    {
        user_ = "W" + netenv::uniqueToken();
        users_.push_back(user_);
        home_ = netenv::fake("ZR_NET_FTP_HOMES") + "/" + user_;
        const QJsonObject entry{{"passwords", QJsonArray{"other-service", kPassword}},
                                {"faults", QJsonArray::fromStringList(faults)}};
        netenv::updateState(netenv::fake("ZR_NET_FTP_STATE"), [&](QJsonObject& state) {
            QJsonObject all = state.value("users").toObject();
            all[QString::fromStdString(user_)] = entry;
            state["users"] = all;
        });
    }

    FtpLogin login(const char* password = kPassword) const
    {
        return {{"127.0.0.1", netenv::fakePort("ZR_NET_FTP_PORT")}, user_, password};
    }

    // Every command the fake received from the current user, as "CMD arg".
    std::vector<std::string> commands() const
    {
        std::vector<std::string> out;
        for (const QJsonObject& r : netenv::readLog(netenv::fake("ZR_NET_FTP_LOG"))) {
            if (r.value("user").toString().toStdString() != user_)
                continue;
            std::string line = r.value("command").toString().toStdString();
            const std::string arg = r.value("arg").toString().toStdString();
            if (!arg.empty())
                line += " " + arg;
            out.push_back(line);
        }
        return out;
    }

    static bool sent(const std::vector<std::string>& log, const std::string& command)
    {
        return std::find(log.begin(), log.end(), command) != log.end();
    }

    static void writeFile(const std::string& path, const std::string& bytes)
    {
        std::ofstream(path, std::ios::binary) << bytes;
    }

    static std::string readFile(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::string user_;
    std::string home_;
    std::vector<std::string> users_;
    zr::test::TempFolder local_;
};

std::string describe(const FtpResult& r)
{
    return "failure " + std::to_string(static_cast<int>(r.failure)) + " (" + causeName(r.cause) + "): " + r.detail;
}

} // namespace

TEST_F(FtpFake, FiftyMegabytesOfEveryByteValueGoUpAndComeBackIdentical)
{
    // Every byte value in every position class, then pseudo-random bytes.
    std::string data(50 * 1000 * 1000, '\0');
    for (std::size_t i = 0; i < 65536; ++i)
        data[i] = static_cast<char>(i & 0xFF);
    std::mt19937_64 random(20261212);
    for (std::size_t i = 65536; i + 8 <= data.size(); i += 8) {
        const std::uint64_t v = random();
        std::memcpy(&data[i], &v, 8);
    }
    const std::string source = local_ / "vqacc.wen";
    const std::string back = local_ / "back.wen";
    writeFile(source, data);

    // The product's read time-out: a loaded machine may take long to store 50 MB before it answers.
    auto session = makeFtpSession(netenv::fakeOptions(60s));
    ASSERT_TRUE(session->connect(login()).ok());
    ASSERT_TRUE(session->changeFolder("./03").ok());
    const FtpResult put = session->put(source, "vqacc.wen");
    ASSERT_TRUE(put.ok()) << describe(put);
    std::int64_t size = 0;
    ASSERT_TRUE(session->size("vqacc.wen", size).ok());
    EXPECT_EQ(size, static_cast<std::int64_t>(data.size()));
    const FtpResult got = session->get("vqacc.wen", back);
    ASSERT_TRUE(got.ok()) << describe(got);
    EXPECT_TRUE(readFile(back) == data);
    EXPECT_TRUE(readFile(home_ + "/03/vqacc.wen") == data);

    const FtpResult renamed = session->rename("vqacc.wen", "vqacc.wenbak");
    ASSERT_TRUE(renamed.ok()) << describe(renamed);
    EXPECT_FALSE(fs::exists(home_ + "/03/vqacc.wen"));
    EXPECT_EQ(fs::file_size(home_ + "/03/vqacc.wenbak"), data.size());
    const FtpResult removed = session->remove("vqacc.wenbak");
    ASSERT_TRUE(removed.ok()) << describe(removed);
    EXPECT_FALSE(fs::exists(home_ + "/03/vqacc.wenbak"));
    ASSERT_TRUE(session->quit().ok());

    const auto log = commands();
    const std::vector<std::string> expectedCommands = {"USER " + user_, "PASS ****", "TYPE I", "CWD ./03",
                                                       "STOR vqacc.wen", "SIZE vqacc.wen", "RETR vqacc.wen",
                                                       "RNFR vqacc.wen", "RNTO vqacc.wenbak", "DELE vqacc.wenbak",
                                                       "QUIT"};
    for (const std::string& expected : expectedCommands) {
        SCOPED_TRACE(expected);
        EXPECT_TRUE(sent(log, expected));
    }
    EXPECT_TRUE(sent(log, "EPSV") || sent(log, "PASV"));
    EXPECT_FALSE(sent(log, "PORT") || sent(log, "EPRT"));
    for (const std::string& c : log)
        EXPECT_NE(c.rfind("APPE", 0), 0u) << c;
    // One log-in: the session keeps its connection.
    EXPECT_EQ(std::count(log.begin(), log.end(), "USER " + user_), 1);
}

// A session left idle between two steps for longer than the read time-out (the caller checking a
// download, say) still sends its next commands and waits the read time-out for each reply. libcurl's
// own clock runs on: the idle time is real.
TEST_F(FtpFake, StepsAfterAnIdleLongerThanTheReadTimeOutAreSent)
{
    const std::string source = local_ / "vqacc.wen";
    writeFile(source, "idle");
    auto session = makeFtpSession(netenv::fakeOptions(4s));
    ASSERT_TRUE(session->connect(login()).ok());
    ASSERT_TRUE(session->changeFolder("./03").ok());
    ASSERT_TRUE(session->put(source, "vqacc.wen").ok());
    struct Step {
        const char* what;
        std::function<FtpResult()> run;
    } steps[] = {
        {"rename", [&] { return session->rename("vqacc.wen", "vqacc.wenbak"); }},
        {"size", [&] {
             std::int64_t size = 0;
             FtpResult r = session->size("vqacc.wenbak", size);
             if (r.ok() && size != 4)
                 r = {FtpFailure::Size, Cause::Other, "size " + std::to_string(size)};
             return r;
         }},
    };
    for (const Step& step : steps) {
        std::this_thread::sleep_for(6s);
        const FtpResult r = step.run();
        EXPECT_TRUE(r.ok()) << step.what << ": " << describe(r);
    }
    EXPECT_TRUE(fs::exists(home_ + "/03/vqacc.wenbak"));
    const auto log = commands();
    for (const char* expected : {"RNFR vqacc.wen", "RNTO vqacc.wenbak", "SIZE vqacc.wenbak"})
        EXPECT_TRUE(sent(log, expected)) << expected;
}

TEST_F(FtpFake, TheFolderReachesTheServerExactlyAsGiven)
{
    // Before a relative folder the session first returns to its start folder (the fake's PWD answers
    // "/"), so that the folder is always taken from there.
    struct Case {
        const char* folder;
        const char* area;
        std::vector<std::string> cwds;
    };
    const Case cases[] = {
        {"./03", "03", {"CWD /", "CWD ./03"}},
        {"/07", "07", {"CWD /07"}},
        {"10", "10", {"CWD /", "CWD 10"}},
    };
    const std::string source = local_ / "vqacc.zip";
    writeFile(source, "archive bytes");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        newUser({});
        auto session = makeFtpSession(netenv::fakeOptions());
        ASSERT_TRUE(session->connect(login()).ok());
        ASSERT_TRUE(session->changeFolder(c.folder).ok());
        ASSERT_TRUE(session->put(source, "vqacc.zip").ok());
        ASSERT_TRUE(session->quit().ok());
        EXPECT_EQ(readFile(home_ + "/" + c.area + "/vqacc.zip"), "archive bytes");
        const auto log = commands();
        std::vector<std::string> cwds;
        std::copy_if(log.begin(), log.end(), std::back_inserter(cwds), [](const std::string& s) {
            return s.rfind("CWD", 0) == 0;
        });
        EXPECT_EQ(cwds, c.cwds);
    }
}

TEST_F(FtpFake, PutReplacesALongerFileInsteadOfAppending)
{
    fs::create_directories(home_ + "/05");
    writeFile(home_ + "/05/vqacc.wen", std::string(5000, 'o'));
    const std::string source = local_ / "vqacc.wen";
    writeFile(source, "new");
    auto session = makeFtpSession(netenv::fakeOptions());
    ASSERT_TRUE(session->connect(login()).ok());
    ASSERT_TRUE(session->changeFolder("/05").ok());
    std::int64_t size = 0;
    ASSERT_TRUE(session->size("vqacc.wen", size).ok());
    EXPECT_EQ(size, 5000);
    ASSERT_TRUE(session->put(source, "vqacc.wen").ok());
    ASSERT_TRUE(session->size("vqacc.wen", size).ok());
    EXPECT_EQ(size, 3);
    EXPECT_EQ(readFile(home_ + "/05/vqacc.wen"), "new");
}

TEST_F(FtpFake, AMissingRemoteFileHasNoSizeAndCannotBeFetched)
{
    const std::string target = local_ / "vqacc.wen";
    auto session = makeFtpSession(netenv::fakeOptions());
    ASSERT_TRUE(session->connect(login()).ok());
    ASSERT_TRUE(session->changeFolder("./02").ok());
    std::int64_t size = 0;
    const FtpResult looked = session->size("vqacc.wen", size);
    EXPECT_TRUE(looked.ok()) << describe(looked);
    EXPECT_EQ(size, -1);
    const FtpResult got = session->get("vqacc.wen", target);
    EXPECT_EQ(got.failure, FtpFailure::Get);
    EXPECT_EQ(got.cause, Cause::Refused);
    EXPECT_FALSE(fs::exists(target));
    // A local file that is not there fails the put before anything is sent.
    const FtpResult put = session->put(local_ / "absent.wen", "vqacc.wen");
    EXPECT_EQ(put.failure, FtpFailure::Put);
    EXPECT_EQ(put.cause, Cause::Local) << describe(put);
    // The session goes on after a refused step.
    EXPECT_TRUE(session->quit().ok());
}

TEST_F(FtpFake, EachFaultGivesItsOwnFailure)
{
    struct Case {
        const char* fault;        // the fake's switch ("" none, "wrong password" a bad password)
        FtpFailure failure;       // the first step that fails
        Cause cause;
        std::chrono::seconds readTimeout;
    };
    // The silent server is given a read time-out of 1 s; the others a longer one, so that a slow
    // machine cannot turn their refusal into a time-out.
    const Case cases[] = {
        {"login", FtpFailure::Connect, Cause::Refused, 10s},
        {"wrong password", FtpFailure::Connect, Cause::Refused, 10s},
        {"silent", FtpFailure::Connect, Cause::TimedOut, 1s},
        {"cwd", FtpFailure::ChangeFolder, Cause::Refused, 10s},
        {"stor", FtpFailure::Put, Cause::Refused, 10s},
    };
    const std::string source = local_ / "vqacc.wen";
    writeFile(source, std::string(1000, 'x'));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        const std::string fault = c.fault;
        newUser(fault == "wrong password" ? QStringList{} : QStringList{QString::fromUtf8(c.fault)});
        // The connect time-out far beyond the read time-out: a wait that only it ends runs past half of
        // it, however loaded the machine; one that the read time-out ends does not.
        NetOptions options = netenv::fakeOptions(c.readTimeout);
        options.connectTimeout = 120s;
        auto session = makeFtpSession(options);
        const auto started = std::chrono::steady_clock::now();
        FtpResult r = session->connect(login(fault == "wrong password" ? "relay:Pass=2" : kPassword));
        if (r.ok())
            r = session->changeFolder("./04");
        if (r.ok())
            r = session->put(source, "vqacc.wen");
        const auto took = std::chrono::steady_clock::now() - started;
        EXPECT_EQ(r.failure, c.failure) << describe(r);
        EXPECT_EQ(r.cause, c.cause) << describe(r);
        EXPECT_LT(took, options.connectTimeout / 2);
        // No detail ever carries the password.
        EXPECT_EQ(r.detail.find("relay:Pass"), std::string::npos) << r.detail;
    }
}

TEST_F(FtpFake, AFileKeptShortAfterStoringShowsAnotherSizeAndNoSizeCommandGivesMinusOne)
{
    const std::string source = local_ / "vqacc.wen";
    writeFile(source, std::string(1000, 'x'));
    struct Case {
        const char* fault;
        std::int64_t size;
    };
    const Case cases[] = {{"", 1000}, {"truncate", 500}, {"no_size", -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        newUser(*c.fault ? QStringList{QString::fromUtf8(c.fault)} : QStringList{});
        auto session = makeFtpSession(netenv::fakeOptions());
        ASSERT_TRUE(session->connect(login()).ok());
        ASSERT_TRUE(session->changeFolder("./06").ok());
        ASSERT_TRUE(session->put(source, "vqacc.wen").ok());
        std::int64_t size = 0;
        const FtpResult r = session->size("vqacc.wen", size);
        EXPECT_TRUE(r.ok()) << describe(r);
        EXPECT_EQ(size, c.size);
        EXPECT_TRUE(session->quit().ok());
    }
}

TEST_F(FtpFake, NoServerOnThePortIsAConnectFailure)
{
    auto session = makeFtpSession(netenv::fakeOptions());
    const FtpResult r = session->connect({{"127.0.0.1", netenv::closedPort()}, user_, kPassword});
    EXPECT_EQ(r.failure, FtpFailure::Connect);
    EXPECT_EQ(r.cause, Cause::Unreachable) << describe(r);
}

TEST_F(FtpFake, StepsWithoutAConnectionFailAsTheirOwnStep)
{
    const std::string source = local_ / "x";
    writeFile(source, "x");
    auto session = makeFtpSession(netenv::fakeOptions());
    std::int64_t size = 0;
    EXPECT_EQ(session->changeFolder("./01").failure, FtpFailure::ChangeFolder);
    EXPECT_EQ(session->size("x", size).failure, FtpFailure::Size);
    EXPECT_EQ(session->put(source, "x").failure, FtpFailure::Put);
    EXPECT_EQ(session->get("x", local_ / "y").failure, FtpFailure::Get);
    EXPECT_EQ(session->quit().failure, FtpFailure::Quit);
    // After quit the session is closed as well.
    ASSERT_TRUE(session->connect(login()).ok());
    ASSERT_TRUE(session->quit().ok());
    EXPECT_EQ(session->changeFolder("./01").failure, FtpFailure::ChangeFolder);
}
