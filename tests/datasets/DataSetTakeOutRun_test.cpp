// The take-out and bring-back run driven without the selection dialog, against the test server's
// catalogue: each way it can end, with the dialog's part played by a scripted host that makes real
// files (the transfer folder's backup, the copy the nested restore puts in this computer's folder). What
// the run itself leaves is checked on disk: the server save's work file, the take-out and mark intents,
// the transfer folder, and the marks it set.
#include "catalog_fixture.h"

#include "data/uBackupRestoreThread.h"
#include "data/uCatalogueRowIntent.h"
#include "datasets/DataSentakuCompanions.h"
#include "datasets/DataSetTakeOutRun.h"
#include "platform/paths.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace zr::testcat {
namespace {

namespace fs = std::filesystem;

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// The dialog's part, scripted; every call is noted in order.
struct ScriptedTakeOutHost : ITakeOutHost {
    bool saves = true;
    bool mayUse = true;
    std::int32_t nested = 1;
    bool reconnects = true;
    bool restores = true;
    std::string copyInto;        // the folder of this computer the nested restore puts a new database in
    std::int32_t mark = 0;       // the server row's mark
    std::vector<std::string> calls;
    std::vector<std::string> marksDuringRestore;   // the mark intents standing while the restore runs
    std::function<std::vector<std::string>()> markIntents;

    bool Save(const std::string& Folder) override {
        calls.push_back("save");
        if (saves)
            writeFile(Folder + "/vqacc.fbk", "books");
        return saves;
    }
    void Announce(const std::string& Line1, const std::string& Line2) override {
        calls.push_back(Line1 + "/" + Line2);
    }
    std::int32_t OnThisComputer(bool Restore, const std::string& Folder, bool& Reconnected) override {
        calls.push_back(Restore ? "nested restore" : "nested save");
        if (!Restore && nested == 1)
            writeFile(Folder + "/vqacc.fbk", "books brought back");
        if (!copyInto.empty()) {
            TDataListRec local;
            local.REC = 7;
            takeout::NoteRestoreTarget(copyInto, local);
            // A restored database takes the place under a new file.
            writeFile(copyInto + "/restored", "copy");
            fs::rename(copyInto + "/restored", copyInto + "/" + DataDbFileName);
        }
        Reconnected = reconnects;
        return nested;
    }
    bool MayUse(const std::string&) override {
        calls.push_back("may use");
        return mayUse;
    }
    std::int32_t Mark() override { return mark; }
    std::int32_t RowRec() override { return 1; }
    void SetMark(bool TakenOut, std::int32_t Holder) override {
        calls.push_back("mark " + std::to_string(TakenOut ? 1 : 0) + " " + std::to_string(Holder));
        mark = TakenOut ? (Holder != 0 ? Holder : 10) : 0;
    }
    bool Restore(const std::string& Folder) override {
        calls.push_back(fs::exists(Folder + "/vqacc.fbk") ? "restore" : "restore without a backup");
        marksDuringRestore = markIntents();
        return restores;
    }
};

struct NoProgress : TProgressSink {
    std::vector<std::string> calls;
    void step(int index, TStepState state) override {
        calls.push_back(std::to_string(index) + (state == TStepState::Running ? "+" : "-"));
    }
    void close() override { calls.push_back("close"); }
};

class DataSetTakeOutRunTest : public CatalogTest {
protected:
    void SetUp() override {
        server = std::make_unique<ServerAreaPlaces>("takeout-run");
        ASSERT_FALSE(server->rootParent.empty());
        rootParent = server->rootParent;
        CatalogTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(connect(1));
        SysDef.BackupWorkFolder = server->workFolder;
        SysDef.DataRoot = tmp.path().toStdString() + "/local";
        fs::create_directories(SysDef.DataRoot + "/data/0005");
        writeFile(SysDef.DataRoot + "/data/0005/" + DataDbFileName, "an empty row's old file");
        corp12 = sysDir + "/0001";
    }
    void TearDown() override {
        CatalogTest::TearDown();
        server.reset();
    }
    // The intent files of take-outs (Prefix ".takeout-") or of marks (".takeout-mark-") standing now.
    std::vector<std::string> intents(const std::string& Prefix, const std::string& Not = "") {
        std::vector<std::string> found;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(rowintent::ServerIntentFolder(), ec)) {
            const std::string name = e.path().filename().string();
            if (name.rfind(Prefix, 0) == 0 && (Not.empty() || name.rfind(Not, 0) != 0))
                found.push_back(name);
        }
        return found;
    }
    std::vector<std::string> transferFolders() {
        std::vector<std::string> found;
        for (const auto& e : fs::directory_iterator(paths::privateWorkDir()))
            if (e.path().filename().string().rfind("takeout-", 0) == 0)
                found.push_back(e.path().string());
        return found;
    }

    std::unique_ptr<ServerAreaPlaces> server;
    std::string corp12;
};

TEST_F(DataSetTakeOutRunTest, EachEndLeavesTheServerRowMarkedOnlyWhenTheCopyStands) {
    const std::string local = SysDef.DataRoot + "/data/0005";
    const std::string out1 = std::string(takeout::kTakeOutLine1) + "/" + takeout::kTakeOutLine2;
    const std::string back1 = std::string(takeout::kBringBackLine1) + "/" + takeout::kBringBackLine2;
    struct Case {
        const char* label;
        TTakeOutWay way;
        std::function<void(ScriptedTakeOutHost&)> script;
        TTakeOutFailure failure;
        std::vector<std::string> calls;
        std::int32_t mark;           // the server row's mark afterwards
        bool intentStays = false;    // the take-out's intent stands for the next start to finish
    };
    const Case cases[] = {
        {"taken out", TTakeOutWay::TakeOut, [&](ScriptedTakeOutHost& h) { h.copyInto = local; },
         TTakeOutFailure::None, {"save", out1, "nested restore", "mark 1 0"}, 10},
        {"the nested dialog restored nothing", TTakeOutWay::TakeOut, [](ScriptedTakeOutHost& h) { h.nested = 0; },
         TTakeOutFailure::None, {"save", out1, "nested restore", "mark 0 0"}, 0},
        {"the save failed", TTakeOutWay::TakeOut, [](ScriptedTakeOutHost& h) { h.saves = false; },
         TTakeOutFailure::SaveFailed, {"save"}, 0},
        {"the copy stands, the server is not back", TTakeOutWay::TakeOut,
         [&](ScriptedTakeOutHost& h) {
             h.copyInto = local;
             h.reconnects = false;
         },
         TTakeOutFailure::NotReconnected, {"save", out1, "nested restore"}, 0, true},
        {"brought back", TTakeOutWay::BringBack, [](ScriptedTakeOutHost& h) { h.mark = 10; },
         TTakeOutFailure::None, {"may use", back1, "nested save", "mark 0 0", "restore"}, 0},
        {"the restore failed", TTakeOutWay::BringBack,
         [](ScriptedTakeOutHost& h) {
             h.mark = 10;
             h.restores = false;
         },
         TTakeOutFailure::None, {"may use", back1, "nested save", "mark 0 0", "restore", "mark 1 10"}, 10},
        {"no right to the server's data set", TTakeOutWay::BringBack,
         [](ScriptedTakeOutHost& h) {
             h.mark = 10;
             h.mayUse = false;
         },
         TTakeOutFailure::NoRight, {"may use"}, 10},
        {"nothing brought", TTakeOutWay::BringBack,
         [](ScriptedTakeOutHost& h) {
             h.mark = 10;
             h.nested = 0;
         },
         TTakeOutFailure::NothingBrought, {"may use", back1, "nested save"}, 10},
        {"brought, the server is not back", TTakeOutWay::BringBack,
         [](ScriptedTakeOutHost& h) {
             h.mark = 10;
             h.reconnects = false;
         },
         TTakeOutFailure::NotReconnected, {"may use", back1, "nested save"}, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The server save's work file, as a save into the transfer folder leaves it.
        const std::string work = TBackupRestoreThread::TransferWorkFile();
        writeFile(work, "a whole copy of the books");
        ScriptedTakeOutHost host;
        host.markIntents = [&] { return intents(rowintent::kMarkIntentPrefix); };
        c.script(host);
        NoProgress progress;
        TTakeOutRow row;
        row.ServerRow.REC = 1;
        row.Folder = corp12;
        row.TakenOut = host.mark != 0;
        TDataSetTakeOutRun run(row, host, progress);
        const TTakeOutFailure failure = run.Run(c.way);
        EXPECT_EQ(failure, c.failure);
        EXPECT_EQ(TakeOutFailureBox(failure).Text, "");
        EXPECT_EQ(host.calls, c.calls);
        EXPECT_EQ(host.mark, c.mark);
        EXPECT_EQ(progress.calls.back(), "close");
        // Whatever the end, the work file and the transfer folder go, and a mark intent never outlives
        // the restore it stood for.
        EXPECT_FALSE(fs::exists(work)) << work;
        EXPECT_EQ(transferFolders(), std::vector<std::string>{});
        EXPECT_EQ(intents(rowintent::kMarkIntentPrefix), std::vector<std::string>{});
        const bool restoreRan = std::find(c.calls.begin(), c.calls.end(), "restore") != c.calls.end();
        EXPECT_EQ(host.marksDuringRestore.size(), restoreRan ? 1u : 0u);
        const auto standing = intents(rowintent::kTakeOutIntentPrefix, rowintent::kMarkIntentPrefix);
        EXPECT_EQ(standing.size(), c.intentStays ? 1u : 0u);
        if (c.intentStays && !standing.empty()) {
            const auto intent = rowintent::ReadTakeOutIntent(standing[0]);
            ASSERT_TRUE(intent);
            EXPECT_EQ(intent->LocalFolder, local);
            EXPECT_EQ(intent->LocalRec, 7);
            rowintent::DropTakeOutIntent(standing[0]);
        }
    }
}

} // namespace
} // namespace zr::testcat
