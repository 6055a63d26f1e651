// The send run without a window, over scripted network clients: the backup the recording host writes
// is packed and encrypted for real, put into a scripted relay area and registered with a scripted
// service. Every failure of the run is reached once: its box, that the area holds what it held
// before, that the work files are gone and that a cloud-share area taken by the send is freed.
#include "comm/z5DataTusinSendRun.h"
#include "comm/TusinRequestRules.h"
#include "comm/scripted_transports.h"
#include "data/DateSerial.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

namespace zr::tusin {
namespace {

namespace fs = std::filesystem;
using test::ResultLine;
using test::TimeLine;

// Turns each step change into its index plus "+" while Running or "-" otherwise, and each close
// into "close", so a test can compare the whole order at once; a full cloud send ends with two
// "close" entries.
class RecordingSendSink : public TProgressSink {
public:
    void step(int index, TStepState state) override {
        Steps.push_back(std::to_string(index) + (state == TStepState::Running ? "+" : "-"));
    }
    void close() override { Steps.push_back("close"); }
    std::vector<std::string> Steps;
};

// Stands in for the host: every hook answers from a flag the case sets, and each outcome is
// recorded for the asserts.
class RecordingSendHost : public ISendHost {
public:
    void FillContext() override {}
    // The first call counts as 1, so a CloudTimeFailsAt of 1 fails the start-time update and 2
    // fails the later send-time update; the default 0 is never reached, so both calls succeed.
    bool UpdateCloudTime(TDateTime) override { return ++CloudTimes != CloudTimeFailsAt; }
    // Writing the file and reporting success are separate flags, so with WriteBackup false and
    // BackupOk true the backup reports success but leaves no file, which the Archive case needs.
    bool Backup() override {
        if (WriteBackup)
            std::ofstream(BackupPath, std::ios::binary) << "the backup of the data set in use";
        return BackupOk;
    }
    bool GetServerInfo() override { return ServerInfoOk; }
    void RowSent(int area, const std::string& sendText) override { Row = std::to_string(area) + " " + sendText; }
    bool UploadAnalysis() override { return AnalysisOk; }
    void Failed(const TFailureBox& box) override { Boxes.push_back(box); }
    void Completed() override { Done = true; }
    void ReleaseArea(int area) override { Released.push_back(area); }

    bool BackupOk = true, WriteBackup = true, ServerInfoOk = true, AnalysisOk = true, Done = false;
    int CloudTimes = 0, CloudTimeFailsAt = 0;
    std::string BackupPath, Row;
    std::vector<TFailureBox> Boxes;
    std::vector<int> Released;
};

class SendRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        base = tmp.path().toStdString();
        comS = base + "/ComS";
        reset();
    }
    // Builds the host, the sink and the scripted network again, so no case sees the state of an
    // earlier one. Both relay names start as "previous", which lets a test tell an untouched area
    // from a replaced one. Replies 1833, 1823 and 1820 each answer a time line and result "000".
    void reset() {
        host = RecordingSendHost{};
        sink = RecordingSendSink{};
        net = test::ScriptedTransports{};
        net.ftp.folders["/03"]["vuzaz.wen"] = "previous";
        net.ftp.folders["/03"]["vqacc.wen"] = "previous";
        net.service.replies["1833"] = {TimeLine("2024/06/10 09:15:30"), ResultLine("000")};
        net.service.replies["1823"] = {TimeLine("20240610091530"), ResultLine("000")};
        net.service.replies["1820"] = {TimeLine("20240610091530"), ResultLine("000")};
    }

    // A cloud send uses the "vuzaz" names and a relay send uses "vqacc". BackupPath is set to the
    // job's backup name so the host's backup lands where the run looks for it. Both run-step
    // callbacks call their step at once, so Run finishes before it returns.
    TSendResult send(bool cloud, bool analysis = false) {
        TSendJob job;
        job.Cloud = cloud;
        job.Analysis = analysis;
        job.Area = 3;
        job.WorkFolder = comS;
        job.Names = SendFileNamesOf(comS, cloud ? "vuzaz.fbk" : "vqacc.fbk");
        job.Password = "abc123";
        job.User = "ID";
        host.BackupPath = job.Names.Backup;
        TTusinRequestClient client(TServerSettings{}, net);
        client.Context.WebHolder = "ID";
        client.Context.EntText = "ザルミ商事";
        client.Context.Nendo = 5;
        client.Context.Kishu = date::encode(2024, 4, 1);
        client.Context.Kimatu = date::encode(2025, 3, 31);
        const TRunStep inline_ = [](const std::function<void()>& step) { step(); };
        TSendRun run(job, client, net, clock, sink, host, inline_, inline_);
        const TSendResult result = run.Run();
        // Row 2 of the area table belongs to area 3, the area the relay send fills.
        sendTime = client.FAreaTable[2][acSendTime];
        return result;
    }
    // Checks both name sets for every send, so stray files of either kind count.
    bool workFilesGone() const {
        for (const char* name : {"vuzaz.fbk", "vuzaz.lzh", "vuzaz.wen", "vqacc.fbk", "vqacc.lzh", "vqacc.wen"})
            if (fs::is_regular_file(comS + "/" + name))
                return false;
        return true;
    }
    // Uses operator[], so the folder entry is created if it is missing.
    const std::map<std::string, std::string>& area() { return net.ftp.folders["/03"]; }

    QTemporaryDir tmp;
    std::string base, comS, sendTime;
    test::ScriptedTransports net;
    TRecordingStepClock clock;
    RecordingSendSink sink;
    RecordingSendHost host;
};

// Only 1833 and 1823 are sent. After the registration the kept copy is dropped, so no "wenbak"
// remains. ReleaseArea is never called, so the area stays taken.
TEST_F(SendRunTest, ACloudSendPutsTheFileRegistersItAndKeepsTheAreaTaken) {
    EXPECT_EQ(send(true).Failure, TSendFailure::None);
    EXPECT_EQ(net.service.codes, (std::vector<std::string>{"1833", "1823"}));
    EXPECT_NE(area().at("vuzaz.wen"), "previous");
    EXPECT_EQ(area().count("vuzaz.wenbak"), 0u);
    EXPECT_EQ(sink.Steps,
              (std::vector<std::string>{"0+", "0-", "1+", "1-", "2+", "2-", "3+", "3-", "close", "close"}));
    EXPECT_TRUE(host.Done);
    EXPECT_TRUE(host.Boxes.empty());
    EXPECT_TRUE(host.Released.empty());
    EXPECT_TRUE(workFilesGone());
}

// The 1820 reply "20240610091530" becomes the minute-precision "2024/06/10 09:15" in the row. Step
// 4 is the analysis upload, which only appears here.
TEST_F(SendRunTest, ARelaySendFillsItsRowAndRunsTheAnalysisUpload) {
    EXPECT_EQ(send(false, true).Failure, TSendFailure::None);
    EXPECT_EQ(net.service.codes, std::vector<std::string>{"1820"});
    EXPECT_EQ(sendTime, "2024/06/10 09:15");
    EXPECT_EQ(host.Row.substr(0, 2), "3 ");
    EXPECT_EQ(sink.Steps, (std::vector<std::string>{"0+", "0-", "1+", "1-", "2+", "2-", "3+", "3-", "4+", "4-",
                                                    "close", "close"}));
}

// Every failure once: how it is brought about, its box, and whether the send had taken the area.
TEST_F(SendRunTest, EveryFailureShowsItsBoxAndLeavesTheAreaAsItWas) {
    using F = TSendFailure;
    struct Case {
        F failure;
        bool cloud;
        std::function<void()> arrange;
        MsgDlgType type;
        std::string text;
        MsgDlgButtons buttons;
        // Decides whether ReleaseArea must have been called once with area 3.
        bool taken;   // the send's 1833 had taken the area
    };
    const std::string fw = "　\r\n", end = "\r\n ";
    const std::vector<Case> cases = {
        {F::StartRefused, true, [&] { net.service.replies["1833"][1] = ResultLine("101"); }, MsgDlgType::Error,
         RequestFailureText(TRequestUse::SendStart, TRequestFailure::Code, "101"), mbOK, false},
        {F::StartTime, true, [&] { host.CloudTimeFailsAt = 1; }, MsgDlgType::Error,
         "ローカルデータの最終更新日付更新エラー", mbOK, true},
        {F::WorkFolder, true, [&] { std::ofstream(base + "/file") << "x"; comS = base + "/file/ComS"; },
         MsgDlgType::Error, "送信用フォルダの作成に失敗しました。", mbYes, true},
        {F::OldBackup, true, [&] { fs::create_directories(comS + "/vuzaz.fbk/x"); }, MsgDlgType::Error,
         "旧バックアップファイルが削除出来ません。", mbYes, true},
        {F::Backup, true, [&] { host.BackupOk = false; }, MsgDlgType::Error, "", mbYes, true},
        {F::Archive, true, [&] { host.WriteBackup = false; }, MsgDlgType::Error,
         SendFileFailureText(TSendFileStep::BackupMissing), mbYes, true},
        {F::Encrypt, true, [&] { fs::create_directories(comS + "/vuzaz.wen/x"); }, MsgDlgType::Error,
         SendFileFailureText(TSendFileStep::OldEncryptedUndeletable), mbYes, true},
        {F::ServerInfo, true, [&] { host.ServerInfoOk = false; }, MsgDlgType::Error, "", mbOK, true},
        {F::Upload, true, [&] { net.ftp.refused.insert(net::FtpFailure::Connect); }, MsgDlgType::Error,
         RelayStepFailureText(TRelayStep::ConnectFailed), mbOK, true},
        {F::Complete, true, [&] { net.service.replies["1823"][1] = ResultLine("101"); }, MsgDlgType::Error,
         RequestFailureText(TRequestUse::SendComplete, TRequestFailure::Code, "101"), mbOK, true},
        {F::SendTime, true, [&] { host.CloudTimeFailsAt = 2; }, MsgDlgType::Error,
         "ローカルデータの送信時間更新エラー", mbOK, true},
        {F::Analysis, false, [&] { host.AnalysisOk = false; }, MsgDlgType::Error, "", mbOK, false},
    };
    // Each case gets a fresh setup before its arrange step runs.
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.failure));
        reset();
        // The WorkFolder case points comS at a path beneath a regular file, so comS is restored
        // here. The old ComS is then removed so an earlier case's files cannot satisfy
        // workFilesGone.
        comS = base + "/ComS";
        fs::remove_all(comS);
        c.arrange();
        // Relay cases run with the analysis upload on, which is how the Analysis failure is
        // reached.
        TSendResult result = send(c.cloud, !c.cloud);
        EXPECT_EQ(result.Failure, c.failure);
        // Exactly one box per failure. SendFailureBox on the result must give the same text the
        // host was shown.
        ASSERT_EQ(host.Boxes.size(), 1u);
        EXPECT_EQ(host.Boxes[0].Text, c.text);
        EXPECT_EQ(host.Boxes[0].Type, c.type);
        EXPECT_EQ(host.Boxes[0].Buttons, c.buttons);
        EXPECT_EQ(SendFailureBox(result).Text, c.text);
        EXPECT_EQ(host.Released, c.taken ? std::vector<int>{3} : std::vector<int>{});
        EXPECT_FALSE(host.Done);
        // A registered send keeps its file (a failed time or analysis upload comes after the
        // registration); every other end leaves the area as it was.
        if (c.failure != F::Analysis && c.failure != F::SendTime) {
            // Only failures that happen before the registration are checked for an untouched relay
            // name. A failed send time or analysis comes after it, so the new file may already be
            // in place.
            EXPECT_EQ(area().at(c.cloud ? "vuzaz.wen" : "vqacc.wen"), "previous");
        }
        // No failure may leave a kept copy of either name behind.
        EXPECT_EQ(area().count("vuzaz.wenbak") + area().count("vqacc.wenbak"), 0u);
        EXPECT_TRUE(workFilesGone());
        // Removes the blocking file the WorkFolder case made, so later cases can create ComS
        // again.
        fs::remove(base + "/file");
    }
}

} // namespace
} // namespace zr::tusin
