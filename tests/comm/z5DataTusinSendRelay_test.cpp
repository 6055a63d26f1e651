// The relay-server upload over a scripted FTP server: the first send to an area, which has no current
// copy to keep, goes through without a word in the log; a current copy is kept and dropped. Against the
// loopback FTP fake: an upload cut off, cut short or refused leaves the relay name with the whole copy
// it held, and what an upload that could not be undone left is settled by the next one.
#include "comm/z5DataTusinSendRelay.h"
#include "comm/scripted_transports.h"
#include "common/net_test_env.h"

#include "platform/net/transports.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace zr::tusin {
namespace {

std::vector<std::string> logged;

void keepWarnings(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type >= QtWarningMsg && context.category && std::string(context.category) == "zr.comm")
        logged.push_back(text.toStdString());
}

class RelayUploadTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        local = tmp.path().toStdString() + "/vuzaz.wen";
        std::ofstream(local, std::ios::binary) << "transfer file";
        net.ftp.folders["/03"];
        logged.clear();
        previous = qInstallMessageHandler(keepWarnings);
    }
    void TearDown() override { qInstallMessageHandler(previous); }

    TRelayStep upload(TRelayUpload& u) {
        u.Folder = "/03";
        u.RemoteName = "vuzaz.wen";
        return u.Upload(local, 13);
    }

    QTemporaryDir tmp;
    std::string local;
    test::ScriptedTransports net;
    QtMessageHandler previous = nullptr;
    const TRunStep inline_ = [](const std::function<void()>& step) { step(); };
};

TEST_F(RelayUploadTest, TheFirstSendToAnAreaLogsNothing) {
    TRelayUpload u(net, {}, inline_, [](int) {});
    EXPECT_EQ(upload(u), TRelayStep::Ok);
    EXPECT_FALSE(u.KeptCopy());
    u.DropKeptCopy();
    EXPECT_EQ(net.ftp.folders["/03"].at("vuzaz.wen"), "transfer file");
    EXPECT_TRUE(logged.empty()) << logged.front();
}

TEST_F(RelayUploadTest, ACurrentCopyIsKeptUntilTheSendIsRegistered) {
    net.ftp.folders["/03"]["vuzaz.wen"] = "previous";
    TRelayUpload u(net, {}, inline_, [](int) {});
    EXPECT_EQ(upload(u), TRelayStep::Ok);
    EXPECT_TRUE(u.KeptCopy());
    EXPECT_EQ(net.ftp.folders["/03"].at("vuzaz.wenbak"), "previous");
    u.DropKeptCopy();
    EXPECT_EQ(net.ftp.folders["/03"].count("vuzaz.wenbak"), 0u);
    EXPECT_TRUE(logged.empty()) << logged.front();
}

// The relay server as the loopback FTP fake plays it: a user of this case's own with the given faults,
// whose area folders are folders of the fake's home.
class RelayServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ZR_REQUIRE_NETFAKES();
        ASSERT_TRUE(tmp.isValid());
        user = "R" + net::testenv::uniqueToken();
        area = net::testenv::fake("ZR_NET_FTP_HOMES") + "/" + user + "/03";
        // Large enough that a cut comes in the middle of the upload.
        std::mt19937 random(81);
        newCopy.resize(1 << 20);
        for (char& c : newCopy)
            c = static_cast<char>(random());
        local = tmp.path().toStdString() + "/vuzaz.wen";
        std::ofstream(local, std::ios::binary) << newCopy;
        setFaults({});
    }
    void TearDown() override {
        if (net::testenv::fake("ZR_NET_FTP_STATE").empty())
            return;
        net::testenv::updateState(net::testenv::fake("ZR_NET_FTP_STATE"), [&](QJsonObject& state) {
            QJsonObject all = state.value("users").toObject();
            all.remove(QString::fromStdString(user));
            state["users"] = all;
        });
        std::error_code ec;
        std::filesystem::remove_all(std::filesystem::path(area).parent_path(), ec);
    }

    void setFaults(const QStringList& faults) {
        const QJsonObject entry{{"passwords", QJsonArray{"relay-pw"}}, {"faults", QJsonArray::fromStringList(faults)}};
        net::testenv::updateState(net::testenv::fake("ZR_NET_FTP_STATE"), [&](QJsonObject& state) {
            QJsonObject all = state.value("users").toObject();
            all[QString::fromStdString(user)] = entry;
            state["users"] = all;
        });
    }
    // The area folder exists once the user has logged in; a case that lays out files first logs in.
    void put(const std::string& name, const std::string& bytes) {
        std::filesystem::create_directories(area);
        std::ofstream(area + "/" + name, std::ios::binary) << bytes;
    }
    std::string read(const std::string& name) const {
        std::ifstream in(area + "/" + name, std::ios::binary);
        return in ? std::string(std::istreambuf_iterator<char>(in), {}) : std::string("(none)");
    }
    TRelayStep upload(TRelayUpload& u) {
        u.Login = {{"127.0.0.1", net::testenv::fakePort("ZR_NET_FTP_PORT")}, user, "relay-pw"};
        u.Folder = "/03";
        u.RemoteName = "vuzaz.wen";
        return u.Upload(local, static_cast<std::int64_t>(newCopy.size()));
    }

    QTemporaryDir tmp;
    std::string user, area, local, newCopy;
    const TRunStep inline_ = [](const std::function<void()>& step) { step(); };
    const std::string earlier = "the copy of an earlier send, whole";
};

// Whatever stops the upload, the relay name holds the earlier copy, and nothing else of the upload
// stays on the server: no part-written file, no kept copy.
TEST_F(RelayServerTest, AnUploadThatFailsLeavesTheRelayNameWithTheCopyItHeld) {
    struct Case {
        const char* name;
        QStringList faults;
        TRelayStep step;
    } cases[] = {
        {"cut off in the middle", {"stor_cut"}, TRelayStep::PutFailed},
        {"stored short", {"truncate"}, TRelayStep::SizeMismatch},
        {"refused", {"stor"}, TRelayStep::PutFailed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        put("vuzaz.wen", earlier);
        setFaults(c.faults);
        TRelayUpload u(net::realTransports(), net::testenv::fakeOptions(), inline_, [](int) {});
        EXPECT_EQ(upload(u), c.step);
        EXPECT_FALSE(u.KeptCopy());
        EXPECT_TRUE(read("vuzaz.wen") == earlier) << read("vuzaz.wen").size();
        EXPECT_TRUE(read("vuzaz.wen.part") == "(none)") << read("vuzaz.wen.part").size();
        EXPECT_TRUE(read("vuzaz.wenbak") == "(none)") << read("vuzaz.wenbak").size();
    }
    // Once the server takes the file, the new copy has the name and the earlier one is kept.
    setFaults({});
    TRelayUpload u(net::realTransports(), net::testenv::fakeOptions(), inline_, [](int) {});
    ASSERT_EQ(upload(u), TRelayStep::Ok);
    EXPECT_TRUE(read("vuzaz.wen") == newCopy) << read("vuzaz.wen").size();
    EXPECT_EQ(read("vuzaz.wenbak"), earlier);
    u.DropKeptCopy();
    EXPECT_EQ(read("vuzaz.wenbak"), "(none)");
    EXPECT_EQ(read("vuzaz.wen.part"), "(none)");
}

// What an upload left when it could not be undone (the server gone before the undo): the next upload
// settles it first, whether it then goes through or not.
TEST_F(RelayServerTest, TheNextUploadSettlesWhatACutOffOneLeft) {
    const std::string torn = newCopy.substr(0, 4096);
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> left;   // files on the server before
        QStringList faults;                                       // of the next upload
        std::string relayAfter, keptAfter;
    } cases[] = {
        {"a part-written file", {{"vuzaz.wen", earlier}, {"vuzaz.wen.part", torn}}, {"stor"}, earlier, "(none)"},
        {"the copy kept aside, the new file not yet in place",
         {{"vuzaz.wenbak", earlier}, {"vuzaz.wen.part", newCopy}}, {"stor"}, earlier, "(none)"},
        {"the same, then an upload that goes through",
         {{"vuzaz.wenbak", earlier}, {"vuzaz.wen.part", torn}}, {}, newCopy, earlier},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ec;
        std::filesystem::remove_all(area, ec);
        for (const auto& [name, bytes] : c.left)
            put(name, bytes);
        setFaults(c.faults);
        TRelayUpload u(net::realTransports(), net::testenv::fakeOptions(), inline_, [](int) {});
        upload(u);
        EXPECT_TRUE(read("vuzaz.wen") == c.relayAfter) << read("vuzaz.wen").size();
        EXPECT_TRUE(read("vuzaz.wenbak") == c.keptAfter) << read("vuzaz.wenbak").size();
        EXPECT_TRUE(read("vuzaz.wen.part") == "(none)") << read("vuzaz.wen.part").size();
    }
}

} // namespace
} // namespace zr::tusin
