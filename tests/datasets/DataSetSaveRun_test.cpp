// The save run without the selection dialog, on the builder's catalogue: each way it ends, with what it
// leaves in the target folder and in the data set's state, and the box the dialog shows for it.
#include "catalog_fixture.h"
#include "run_fixture.h"
#include "common/recording_progress_sink.h"

#include "data/uBackupRestoreThread.h"
#include "datasets/DataSentakuCompanions.h"
#include "datasets/DataSetSaveRun.h"
#include "platform/cp932.h"
#include "platform/ini_file.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace zr::testcat {
namespace {

namespace fs = std::filesystem;

using RecordingSaveSink = test::RecordingProgressSink;

std::string saveRunBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class DataSetSaveRunTest : public CatalogTest {
protected:
    void SetUp() override {
        CatalogTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(connect(0));
        corp12 = sysDir + "/0001";
        places = tmp.path().toStdString() + "/places";
        fs::create_directories(places);
    }
    std::string status() { return IniFile(corp12 + "/vqacc.ini").readString("DATASTS", "STATUS", ""); }

    std::string corp12, places;
};

// Each end of the run: a new folder made with its parents and the backup with its trailer; a target
// that cannot be a folder; a backup that fails, leaving the older backup there as it was.
TEST_F(DataSetSaveRunTest, EachEndLeavesTheTargetAndTheStateAsItSays) {
    struct Case {
        const char* label;
        std::string target;
        std::function<void()> arrange;                      // before the run
        std::function<void(TBackupRestoreThread&)> before;  // just before the backup thread runs
        TDataSetSaveFailure failure;
        TFailureBox box;
        std::vector<std::string> progress;
        const char* during;   // the data set's state while the backup ran ("" when none ran)
        const char* backup;   // what "vqacc.fbk" in the target holds: "new", "old" or "none"
    };
    const std::string blocked = places + "/plain-file";
    const std::string older = places + "/older";
    const std::vector<Case> cases{
        {"a new folder", places + "/a/b/new", {}, {}, TDataSetSaveFailure::None,
         {MsgDlgType::Information, "", mbOK}, {"s0", "d0", "c"}, "4", "new"},
        {"a file where the folder goes", blocked + "/sub",
         [&] { std::ofstream(blocked, std::ios::binary) << "a file"; }, {}, TDataSetSaveFailure::MakeDir,
         {MsgDlgType::Information, "バックアップフォルダの作成に失敗しました。", mbOK}, {}, "", "none"},
        {"a damaged database", older,
         [&] {
             fs::create_directories(older);
             std::ofstream(older + "/vqacc.fbk", std::ios::binary) << "an older backup";
         },
         [&](TBackupRestoreThread&) {
             std::ofstream(corp12 + "/rarev.uvu", std::ios::binary | std::ios::trunc) << std::string(8192, 'x');
         },
         TDataSetSaveFailure::Backup,
         {MsgDlgType::Warning, "データベースの保存に失敗しました。\rデータベースの保存処理を中止しました。", mbYes},
         {"s0", "c"}, "4", "old"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ui->clear();
        if (c.arrange)
            c.arrange();
        const std::string before = status();
        TDataSentakuInfoAdapter info;
        RowInfoSaveHost host(info, corp12);
        RecordingSaveSink sink;
        std::string during;
        TDataSetSaveRun run({corp12, c.target, "", false}, info, host, sink, [&](TBackupRestoreThread& t) {
            during = status();
            if (c.before)
                c.before(t);
            RunBackupThread(t);
        });
        if (c.failure == TDataSetSaveFailure::Backup)
            ui->answer(mrOk);   // the backup's own report of the engine's error
        const TDataSetSaveFailure failure = run.Run();
        EXPECT_EQ(failure, c.failure);
        const TFailureBox box = DataSetSaveFailureBox(failure, run.Error());
        EXPECT_EQ(box.Type, c.box.Type);
        EXPECT_EQ(box.Text, c.box.Text);
        EXPECT_EQ(box.Buttons, c.box.Buttons);
        EXPECT_EQ(sink.calls, c.progress);
        EXPECT_EQ(during, c.during);
        EXPECT_EQ(status(), std::string(c.during).empty() ? before : "1");
        const std::string fbk = c.target + "/vqacc.fbk";
        const std::string expected = c.backup;
        if (expected == "none") {
            EXPECT_FALSE(fs::exists(fbk));
        } else if (expected == "old") {
            EXPECT_EQ(saveRunBytes(fbk), "an older backup");
        } else {
            const std::string bytes = saveRunBytes(fbk);
            const auto at = bytes.rfind("## TorveliZone");
            ASSERT_NE(at, std::string::npos);
            EXPECT_EQ(cp932::toUtf8(bytes.substr(at)),
                      "## TorveliZone\r\nSHOUGOU=デモ株式会社\r\nKISHU=2024/04/01\r\nKIMATU=2025/03/31\r\n"
                      "SIWAKE=0\r\nTOTALSIWAKE=0\r\nDATAVARSION=12.0.0\r\nGASSAN=0\r\nUSEMYNUMBER=0\r\n");
            std::vector<std::string> names;
            for (const auto& e : fs::directory_iterator(c.target))
                names.push_back(e.path().filename().string());
            EXPECT_EQ(names, std::vector<std::string>{"vqacc.fbk"});
        }
    }
}

} // namespace
} // namespace zr::testcat
