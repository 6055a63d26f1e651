// The relay-server upload over a scripted FTP server: the first send to an area, which has no current
// copy to keep, goes through without a word in the log; a current copy is kept and dropped.
#include "comm/z5DataTusinSendRelay.h"
#include "comm/scripted_transports.h"

#include <QTemporaryDir>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <fstream>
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

} // namespace
} // namespace zr::tusin
