// The receive run without a window, over scripted network clients: a real transfer file (LHA archive
// under the file cipher) in a scripted relay area, the form's part played by a recording host. Every
// failure of the run is reached once: its box, that the kept data set is put back, that the work files
// are gone and that a cloud-share area is released only when this receive took it.
#include "comm/z5DataTusinReceiveRun.h"
#include "comm/TusinRequestRules.h"
#include "comm/scripted_transports.h"
#include "platform/file_cipher/file_cipher.h"
#include "platform/lha/lha_archive.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

namespace zr::tusin {
namespace {

namespace fs = std::filesystem;
using test::ResultLine;
using test::TimeLine;

// Runs TReceiveRun to its end over scripted transports, with a recording sink taking the wait
// window's steps and a recording host answering the form's calls. SetUp puts an LHA archive of a
// short backup text, encrypted under the transfer pass phrase, into the scripted FTP folder /03
// and scripts the replies to service codes 1833, 1830 and 1730. receive() builds a job for area 3
// from a kind and runs it with step runners that call each step at once. The tests then check the
// returned failure, the host's boxes and settling, the codes sent to the service and the files
// left behind. The failure table rebuilds this state before each case and breaks one thing in it.
const std::string Password = "abc123";

// Reads the whole file as bytes; a path that cannot be opened gives an empty string.
std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class RecordingSink : public TProgressSink {
public:
    // Records the index with + when the step starts running and - otherwise, then calls OnStep so
    // that a test can act at that moment, as removeAt does when it takes away a file the step
    // needs.
    void step(int index, TStepState state) override {
        Steps.push_back(std::to_string(index) + (state == TStepState::Running ? "+" : "-"));
        if (OnStep)
            OnStep(index, state);
    }
    void close() override { Steps.push_back("close"); }
    std::vector<std::string> Steps;
    std::function<void(int, TStepState)> OnStep;
};

// Answers the run's questions from public flags that default to success, so each failure case
// flips one flag. It also records what the run hands back: the written combined values, the
// restored backup's text, the area whose time changed, the boxes, completion and how the data set
// was settled.
class RecordingHost : public IReceiveHost {
public:
    bool OwnDataSet() override { return Own; }
    bool KeepDataSet() override { return Keep; }
    TCombinedValues SavedCombined() override { return Saved; }
    std::string ReceivedCombinedKind() override { return Saved.Kind; }
    // Records the values asked for but answers 0 and 0 when WriteTaken is false. With saved values
    // 1 and 3, the CombinedSettings case relies on this answer to reach its failure.
    TCombinedValues WriteCombined(const TCombinedValues& values) override {
        Written = values;
        return WriteTaken ? values : TCombinedValues{"0", "0"};
    }
    // Reads the backup the run extracted at BackupPath, so a test can compare it with the text the
    // transfer file was made from.
    bool Restore() override {
        RestoredBackup = readAll(BackupPath);
        return RestoreOk;
    }
    void RestoreEnded() override {}
    bool UpdateCloudTime(TDateTime) override { return CloudTimeOk; }
    void ReceiveTimeChanged(int area) override { TimeArea = area; }
    void Failed(const TFailureBox& box) override { Boxes.push_back(box); }
    void Completed() override { Done = true; }
    // A failed run settles as put back and a successful one as dropped; the tests check both.
    void Settle(bool failed) override { Settled = failed ? "put back" : "dropped"; }

    bool Own = true, Keep = true, RestoreOk = true, CloudTimeOk = true, WriteTaken = true, Done = false;
    TCombinedValues Saved, Written;
    std::string BackupPath, RestoredBackup, Settled;
    int TimeArea = 0;
    std::vector<TFailureBox> Boxes;
};

class ReceiveRunTest : public ::testing::Test {
protected:
    // Service replies by code: 1833 starts the receive and answers with the server time, 1830
    // completes it with a time to the minute, and 1730 releases the area. Each reply carries
    // result 000.
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        base = tmp.path().toStdString();
        comR = base + "/ComR";
        host.BackupPath = comR + "/vuzaz.fbk";
        putTransferFile("vuzaz.fbk", Password);
        net.service.replies["1833"] = {TimeLine("2024/06/10 09:15:30"), ResultLine("000")};
        net.service.replies["1830"] = {TimeLine("202406100915"), ResultLine("000")};
        net.service.replies["1730"] = {ResultLine("000")};
    }

    // The area's transfer file: an archive holding `member`, encrypted under `password`.
    void putTransferFile(const std::string& member, const std::string& password) {
        const std::string work = base + "/make";
        fs::remove_all(work);
        fs::create_directories(work);
        std::ofstream(work + "/" + member, std::ios::binary) << "the backup of the sent data set";
        ASSERT_EQ(lha::createArchive(work + "/a.lzh", work + "/" + member), lha::Result::Ok);
        // The key is kTransferPassPrefix followed by the password, so a file made under another
        // password, as in the Decrypt case, cannot be read with the job's password.
        file_cipher::EncryptFile(work + "/a.lzh", work + "/a.wen", std::string(kTransferPassPrefix) + password, 1000);
        // The same file is stored under both stems, so both the relay kind (vqacc names) and the
        // cloud kinds (vuzaz names) find it in area 3's folder.
        net.ftp.folders["/03"]["vuzaz.wen"] = readAll(work + "/a.wen");
        net.ftp.folders["/03"]["vqacc.wen"] = readAll(work + "/a.wen");
    }

    // Builds a stand-alone job for area 3 in comR, with its names taken from the kind, so kind 2
    // fetches vqacc.wen and 21 fetches vuzaz.wen. It then runs the job and keeps the area's
    // receive time for the relay test.
    TReceiveFailure receive(int kind) {
        TReceiveJob job;
        job.Kind = kind;
        job.Area = 3;
        job.Names = TransferNamesOf(kind, "vuzaz.fbk");
        job.WorkFolder = comR;
        job.Password = Password;
        job.StandAlone = true;
        TTusinRequestClient client(TServerSettings{}, net);
        client.Context.WebHolder = "ID";
        // Calls each step at once on the calling thread, so Run returns only after the whole
        // receive and the recorders hold every call it made.
        const TRunStep inline_ = [](const std::function<void()>& step) { step(); };
        TReceiveRun run(job, client, net, clock, sink, host, inline_, inline_);
        const TReceiveFailure failure = run.Run();
        // Row 2 of the area table holds area 3's receive time, which is what the relay test reads.
        areaTime = client.FAreaTable[2][acReceiveTime];
        return failure;
    }
    // Looks for the transfer, archive and backup files by name. A folder left in a file's place by
    // blockWith is not a regular file, so it does not count as left behind.
    bool workFilesGone() const {
        for (const char* name : {"vuzaz.wen", "vuzaz.lzh", "vuzaz.fbk", "vqacc.wen", "vqacc.lzh"})
            if (fs::is_regular_file(comR + "/" + name))
                return false;
        return true;
    }

    QTemporaryDir tmp;
    std::string base, comR, areaTime;
    test::ScriptedTransports net;
    TRecordingStepClock clock;
    RecordingSink sink;
    RecordingHost host;
};

TEST_F(ReceiveRunTest, ACloudReceiveStepsItsBoxesRestoresTheSentBackupAndLeavesNothing) {
    // The cloud kind sends only 1833 to the service, steps boxes 0 to 3, settles the data set as
    // dropped and, unlike the relay kind, never calls Completed.
    EXPECT_EQ(receive(skCloudReceive), TReceiveFailure::None);
    EXPECT_EQ(host.RestoredBackup, "the backup of the sent data set");
    EXPECT_EQ(sink.Steps, (std::vector<std::string>{"0+", "0-", "1+", "1-", "2+", "2-", "3+", "3-", "close", "close"}));
    EXPECT_EQ(clock.Pauses, (std::vector<int>{480, 480, 480, 480, 480}));
    EXPECT_EQ(net.service.codes, std::vector<std::string>{"1833"});
    EXPECT_TRUE(host.Boxes.empty());
    EXPECT_EQ(host.Settled, "dropped");
    EXPECT_FALSE(host.Done);
    EXPECT_TRUE(workFilesGone());
}

TEST_F(ReceiveRunTest, ARelayReceiveTellsTheServiceAndTakesItsTime) {
    // The relay kind sends 1830 instead. Its reply time 202406100915 becomes 2024/06/10 09:15 in
    // the area row, area 3 is reported as changed and Completed is called.
    EXPECT_EQ(receive(skDataReceive), TReceiveFailure::None);
    EXPECT_EQ(net.service.codes, std::vector<std::string>{"1830"});
    EXPECT_EQ(areaTime, "2024/06/10 09:15");
    EXPECT_EQ(host.TimeArea, 3);
    EXPECT_TRUE(host.Done);
}

TEST_F(ReceiveRunTest, TheSavedCombinedSettingsAreWrittenBack) {
    // Saved values 1 and 3 come back through WriteCombined unchanged, as the stand-alone rule does
    // for a saved kind of 1.
    host.Saved = {"1", "3"};
    EXPECT_EQ(receive(skCloudReceive), TReceiveFailure::None);
    EXPECT_EQ(host.Written.Kind, "1");
    EXPECT_EQ(host.Written.Count, "3");
}

// Every failure once: how it is brought about, its box, and whether the area is released (1730).
TEST_F(ReceiveRunTest, EveryFailureShowsItsBoxPutsTheDataSetBackAndLeavesNothing) {
    using F = TReceiveFailure;
    const auto blockWith = [](const std::string& path) {
        fs::create_directories(path + "/x");   // a folder in the file's place cannot be deleted
    };
    // Deletes the file when step index starts running, after the step before has made it, so the
    // step finds its input gone; removing vuzaz.wen at step 1 gives TransferMissing.
    const auto removeAt = [this](int index, const std::string& name) {
        sink.OnStep = [this, index, name](int i, TStepState s) {
            if (i == index && s == TStepState::Running)
                fs::remove(comR + "/" + name);
        };
    };
    struct Case {
        F failure;
        int kind;
        std::function<void()> arrange;
        MsgDlgType type;
        std::string text;
        MsgDlgButtons buttons;
        bool released;
    };
    // The frame around most box texts: a full-width space and CRLF before the text, CRLF and a
    // space after it.
    const std::string fw = "　\r\n", end = "\r\n ";
    // Cases follow the run's order. released is true from OldTransfer onward, once 1833 has taken
    // the area, except for Complete, whose relay kind sends 1830 and never 1833.
    const std::vector<Case> cases = {
        {F::InUse, 21, [&] { host.Own = false; }, MsgDlgType::Warning, "このデータは他のオペレータが使用中です。 ", mbOK,
         false},
        {F::KeepFailed, 21, [&] { host.Keep = false; }, MsgDlgType::Error,
         "ワーク領域にファイルをコピー出来なかったため、復元処理は失敗しました。", mbYes, false},
        {F::WorkFolder, 21, [&] { std::ofstream(base + "/file") << "x"; comR = base + "/file/ComR"; },
         MsgDlgType::Error, fw + "受信用フォルダの作成に失敗しました。" + end, mbYes, false},
        {F::StartShort, 21, [&] { net.service.replies["1833"] = {"short", ResultLine("000")}; },
         MsgDlgType::Error, "", mbOK, false},
        {F::StartRefused, 21, [&] { net.service.replies["1833"][1] = ResultLine("101"); }, MsgDlgType::Error,
         RequestFailureText(TRequestUse::ReceiveStart, TRequestFailure::Code, "101"), mbOK, false},
        {F::OldTransfer, 21, [&] { blockWith(comR + "/vuzaz.wen"); }, MsgDlgType::Error,
         "旧ワークファイルが削除出来ません。", mbYes, true},
        {F::Connect, 21, [&] { net.ftp.refused.insert(net::FtpFailure::Connect); }, MsgDlgType::Error,
         fw + "サーバーの接続に失敗しました。" + end, mbOK, true},
        {F::NotFound, 21, [&] { net.ftp.folders["/03"].clear(); }, MsgDlgType::Warning,
         fw + "ダウンロードファイルが見つかりません。" + end, mbOK, true},
        {F::Download, 21, [&] { net.ftp.shortGet = true; }, MsgDlgType::Error,
         fw + "データの受信に失敗しました。" + end, mbOK, true},
        {F::TransferMissing, 21, [&] { removeAt(1, "vuzaz.wen"); }, MsgDlgType::Error,
         fw + "受信ファイルが見つかりません。" + end, mbYes, true},
        {F::OldArchive, 21, [&] { blockWith(comR + "/vuzaz.lzh"); }, MsgDlgType::Error,
         "旧圧縮ファイルが削除出来ません。", mbYes, true},
        {F::Decrypt, 21, [&] { putTransferFile("vuzaz.fbk", "other1"); }, MsgDlgType::Error,
         fw + "暗号解読失敗" + end, mbYes, true},
        {F::NotWhole, 21,
         [&] {
             std::string& copy = net.ftp.folders["/03"]["vuzaz.wen"];
             copy.resize(copy.size() - 20);   // a send cut off at its end
         },
         MsgDlgType::Error, fw + "受信したデータが完全ではありません。送信元で送信をやり直してください。" + end, mbYes, true},
        {F::ArchiveMissing, 21, [&] { removeAt(2, "vuzaz.lzh"); }, MsgDlgType::Error,
         fw + "解読ファイルが見つかりません。" + end, mbYes, true},
        {F::OldBackup, 21, [&] { blockWith(comR + "/vuzaz.fbk"); }, MsgDlgType::Error,
         "旧復元ファイルが削除出来ません。", mbYes, true},
        {F::Extract, 21, [&] { putTransferFile("other.fbk", Password); }, MsgDlgType::Error,
         fw + "解凍失敗" + end, mbYes, true},
        {F::BackupMissing, 21, [&] { removeAt(3, "vuzaz.fbk"); }, MsgDlgType::Error,
         fw + "解凍ファイルが見つかりません。" + end, mbYes, true},
        {F::Restore, 21, [&] { host.RestoreOk = false; }, MsgDlgType::Error, "", mbYes, true},
        {F::CombinedSettings, 21, [&] { host.Saved = {"1", "3"}; host.WriteTaken = false; }, MsgDlgType::Error,
         "", mbYes, true},
        {F::Complete, 2, [&] { net.service.replies["1830"][1] = ResultLine("101"); }, MsgDlgType::Error,
         RequestFailureText(TRequestUse::ReceiveComplete, TRequestFailure::Code, "101"), mbOK, false},
        {F::CloudTime, 21, [&] { host.CloudTimeOk = false; }, MsgDlgType::Error,
         "ローカルデータの最終更新日付更新エラー", mbOK, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.failure));
        // SetUp rewrites the replies and the transfer file but leaves the recorders alone, so they
        // are reset on the next lines.
        SetUp();
        host = RecordingHost{};
        host.BackupPath = comR + "/vuzaz.fbk";
        sink = RecordingSink{};
        net.service.codes.clear();
        // Resetting the scripted server also drops the previous case's faults and folders, which
        // is why the transfer file is put in place again afterwards.
        net.ftp = test::ScriptedFtpServer{};
        putTransferFile("vuzaz.fbk", Password);
        c.arrange();
        EXPECT_EQ(receive(c.kind), c.failure);
        ASSERT_EQ(host.Boxes.size(), 1u);
        const TFailureBox& box = host.Boxes[0];
        EXPECT_EQ(box.Text, c.text);
        EXPECT_EQ(box.Type, c.type);
        EXPECT_EQ(box.Buttons, c.buttons);
        // The failure table alone must give the same text; the detail code 101 matches the refused
        // cases.
        const TFailureBox table = ReceiveFailureBox(c.failure, {TRequestFailure::Code, "101", {}, {}, {}});
        EXPECT_EQ(table.Text, c.text);
        EXPECT_EQ(host.Settled, "put back");
        EXPECT_EQ(std::count(net.service.codes.begin(), net.service.codes.end(), "1730"), c.released ? 1 : 0);
        EXPECT_FALSE(host.Done);
        EXPECT_TRUE(workFilesGone());
        // Undoes the WorkFolder case's path and removes the work folder and the blocking file, so
        // the next case starts with neither.
        comR = base + "/ComR";
        fs::remove_all(comR);
        fs::remove(base + "/file");
    }
}

// A step that throws (a catalogue that cannot be read in the restore) reaches the caller, after the
// kept data set was put back and the area released.
TEST_F(ReceiveRunTest, AnErrorOfAStepPassesOnAfterTheCleanUp) {
    class ThrowingHost : public RecordingHost {
    public:
        bool Restore() override { throw std::runtime_error("catalogue"); }
    } throwing;
    throwing.BackupPath = host.BackupPath;
    TReceiveJob job;
    job.Kind = skCloudReceive;
    job.Area = 3;
    job.Names = TransferNamesOf(job.Kind, "vuzaz.fbk");
    job.WorkFolder = comR;
    job.Password = Password;
    TTusinRequestClient client(TServerSettings{}, net);
    const TRunStep inline_ = [](const std::function<void()>& step) { step(); };
    TReceiveRun run(job, client, net, clock, sink, throwing, inline_, inline_);
    // A thrown error shows no box; the codes sent show that 1833 took the area before 1730
    // released it.
    EXPECT_THROW(run.Run(), std::runtime_error);
    EXPECT_EQ(throwing.Settled, "put back");
    EXPECT_EQ(net.service.codes, (std::vector<std::string>{"1833", "1730"}));
    EXPECT_TRUE(throwing.Boxes.empty());
    EXPECT_TRUE(workFilesGone());
}

// The restore's failures and their boxes, once each; the cases that reach them run in the restore's
// own tests on real data sets.
TEST(RestoreFailureBoxes, EachFailureHasItsBox) {
    using F = TRestoreFailure;
    struct Row {
        F failure;
        MsgDlgType type;
        std::string text;
    };
    const std::vector<Row> rows = {
        {F::None, MsgDlgType::Error, ""},
        {F::NoCatalogue, MsgDlgType::Error, ""},
        {F::InUse, MsgDlgType::Warning, "このデータは他のオペレータが使用中です。 "},
        {F::NoCurrentRow, MsgDlgType::Error, ""},
        {F::NoReceivedFile, MsgDlgType::Information, "この場所には、バックアップファイル(vuzaz.fbk)がありませんでした。\r"},
        {F::CopyFailed, MsgDlgType::Information, "ワーク領域にファイルをコピー出来なかったため、復元処理は失敗しました。"},
        {F::RestoreFailed, MsgDlgType::Error, "データの復元に失敗しました。\r復元処理を中止しました。"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(static_cast<int>(r.failure));
        // Only NoReceivedFile's text contains the file name. None, NoCatalogue and NoCurrentRow
        // give empty text, so their type is not checked.
        const TFailureBox box = RestoreFailureBox(r.failure, "vuzaz.fbk");
        EXPECT_EQ(box.Text, r.text);
        if (!r.text.empty()) {
            EXPECT_EQ(box.Type, r.type);
        }
    }
    // The buttons are checked with an empty file name: InUse offers OK and NoReceivedFile offers
    // Yes.
    EXPECT_EQ(RestoreFailureBox(F::InUse, "").Buttons, mbOK);
    EXPECT_EQ(RestoreFailureBox(F::NoReceivedFile, "").Buttons, mbYes);
}

} // namespace
} // namespace zr::tusin
