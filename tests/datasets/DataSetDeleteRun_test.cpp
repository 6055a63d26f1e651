// The delete run driven without the selection dialog, on the builder's catalogue with its combined data
// set: each way it can end, made to happen for real, with its box and what it leaves on disk and in the
// catalogue.
#include "immutable_folder.h"
#include "worker_fixture.h"

#include "common/race_child.h"
#include "common/test_database.h"
#include "datasets/DataSetDeleteRun.h"
#include "platform/fb/transaction.h"

#include <QProcessEnvironment>

#include <filesystem>
#include <functional>
#include <optional>

namespace zr::testcat {
namespace {

namespace fs = std::filesystem;

// The catalogue deletion of the real catalogue control, or one that fails.
class CatalogueHost : public IDeleteHost {
public:
    explicit CatalogueHost(TDataSentakuListCtl& Ctl) : ctl_(Ctl) {}
    bool fail = false;
    std::vector<std::int32_t> asked;   // the REC of each row it was asked to delete
    bool DeleteCatalogueRows(const TDataListRec& Row) override {
        asked.push_back(Row.REC);
        return !fail && ctl_.DeleteDataListRecord(Row, true);
    }

private:
    TDataSentakuListCtl& ctl_;
};

struct RecordedProgress : TProgressSink {
    std::vector<std::string> calls;
    void step(int index, TStepState state) override {
        calls.push_back("step " + std::to_string(index) + (state == TStepState::Running ? " running" : " done"));
    }
    void close() override { calls.push_back("close"); }
};

class DataSetDeleteRunTest : public WorkerTest<TDataSentakuActions> {
protected:
    // A copy of corp11 in folder Folder as an extra catalogue row Rec.
    void copyAsExtraRow(int Rec, const std::string& Folder) {
        fs::create_directories(fs::path(Folder).parent_path());
        fs::copy(corp11, Folder, fs::copy_options::recursive);
        exec("INSERT INTO DATALIST (REC, GROUPID, PASNAME, ENTTEXT, SHOUGOU, NENDO, KISHU, KIMATU, VER_MAJOR, "
             "VER_TEXT, DATACODE) SELECT " + std::to_string(Rec) + ", GROUPID, '" + Folder +
             "', ENTTEXT, SHOUGOU, NENDO, KISHU, KIMATU, VER_MAJOR, VER_TEXT, DATACODE FROM DATALIST WHERE PASNAME='" +
             corp11 + "'");
    }
    // The catalogue row of Folder as the list holds it.
    TDeleteRow rowOf(const std::string& Folder) {
        TDeleteRow r;
        r.Row.REC = std::stoi(value("SELECT REC FROM DATALIST WHERE PASNAME='" + Folder + "'"));
        r.Row.PASNAME = Folder;
        r.Folder = Folder;
        r.Location = mode;
        r.Host = SysDef.HostName;
        return r;
    }
    std::string memberCount() {
        return test::QueryOnDatabase(combined + "/rarev.uvu",
                                     "SELECT ATEXT FROM ACCREG WHERE AGROUP='基本設定' AND ACODE='合算データ数'");
    }
    // The catalogue rows of Folder: its main row, or a member's row.
    std::string rowsOf(const std::string& Folder, const char* Table = "DATALIST") {
        return value(std::string("SELECT COUNT(*) FROM ") + Table + " WHERE PASNAME='" + Folder + "'");
    }
};

// Every end of the run on this computer: its failure, its box, and the data set and its row as they are
// left (whole and listed after a refusal, gone after a removal whatever became of the row).
TEST_F(DataSetDeleteRunTest, EachEndLeavesTheDataSetWholeOrGoneAndSaysSo) {
    auto ctl = newCtl(0);
    ASSERT_TRUE(ctl);
    test::RaceChild holder;
    struct Case {
        const char* label;
        std::function<TDeleteRow()> prepare;
        TDeleteFailure failure;
        MsgDlgType type;
        std::string text;
        bool fail = false;           // the catalogue deletion fails
        bool gone = false;           // the folder went
        const char* rowsLeft = "1";  // its catalogue rows afterwards
    };
    std::optional<ImmutableFolder> frozen;
    const std::string extra = sysDir + "/0121", member = combined + "/002";
    const std::string nested = sysDir + "/nest/0122", held = sysDir + "/0123", kept = sysDir + "/0124";
    const Case cases[] = {
        {"deleted", [&] { copyAsExtraRow(121, extra); return rowOf(extra); }, TDeleteFailure::None,
         MsgDlgType::Error, "", false, true, "0"},
        {"a member: the entry counts one less",
         [&] {
             TDeleteRow r;
             r.Row.REC = std::stoi(combinedRec);
             r.Row.ROWNO = std::stoi(value("SELECT ROWNO FROM CHILD_DATALIST WHERE PASNAME='" + member + "'"));
             r.Row.PASNAME = member;
             r.Row.GASSAN = 10;
             r.Folder = member;
             r.EntryFolder = combined;
             r.EntryKind = 1;
             r.EntryCount = 2;
             return r;
         },
         TDeleteFailure::None, MsgDlgType::Error, "", false, true, "0"},
        {"the system data folder",
         [&] {
             exec("INSERT INTO DATALIST (REC, GROUPID, PASNAME, ENTTEXT) VALUES (125, 10000, '" + sysDir + "', 'x')");
             return rowOf(sysDir);
         },
         TDeleteFailure::Protected, MsgDlgType::Error, "ルート・システムディレクトリは、削除できません。<" + sysDir + "> \r"},
        {"in another process's hands",
         [&] {
             copyAsExtraRow(123, held);
             auto env = QProcessEnvironment::systemEnvironment();
             env.insert("ZR_HOLD_DATA_SET_DB", QString::fromStdString(held + "/rarev.uvu"));
             EXPECT_TRUE(holder.start(env, "DataSetOwnerChild.HoldsTheDataSet", "HOLDING")) << holder.out.toStdString();
             return rowOf(held);
         },
         TDeleteFailure::InUse, MsgDlgType::Information, "このデータは他のオペレータが使用中のため削除は行えません。"},
        {"a folder that cannot be renamed",
         [&] {
             copyAsExtraRow(122, nested);
             frozen.emplace(sysDir + "/nest");
             if (!frozen->set())
                 ADD_FAILURE() << "folders cannot be made immutable here";
             return rowOf(nested);
         },
         TDeleteFailure::NotRemoved, MsgDlgType::Error, "データの削除に失敗しました。\r"},
        {"catalogue rows that stay", [&] { copyAsExtraRow(124, kept); return rowOf(kept); },
         TDeleteFailure::CatalogueRows, MsgDlgType::Error, "データの削除に失敗しました。\r", true, true, "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const TDeleteRow row = c.prepare();
        CatalogueHost host(*ctl);
        host.fail = c.fail;
        RecordedProgress progress;
        int longSteps = 0;
        TDataSetDeleteRun run(row, host, progress, [&](const std::function<void()>& step) {
            ++longSteps;
            step();
        });
        EXPECT_EQ(run.Run(), c.failure);
        const TFailureBox box = DeleteFailureBox(c.failure, row.Folder);
        EXPECT_EQ(box.Type, c.type);
        EXPECT_EQ(box.Text, c.text);
        EXPECT_EQ(box.Buttons, c.text == "データの削除に失敗しました。\r" ? mbYes : mbOK);
        EXPECT_EQ(fs::exists(row.Folder), !c.gone);
        if (row.Folder != sysDir) {
            EXPECT_EQ(fs::exists(row.Folder + "/rarev.uvu"), !c.gone);
        }
        const bool refused = c.failure == TDeleteFailure::Protected || c.failure == TDeleteFailure::InUse;
        EXPECT_EQ(longSteps, refused ? 0 : 1);
        EXPECT_EQ(host.asked.size(), c.gone ? 1u : 0u);
        EXPECT_EQ(progress.calls.empty(), refused);
        EXPECT_TRUE(refused || progress.calls.back() == "close");
        EXPECT_EQ(rowsOf(row.Folder, row.EntryFolder.empty() ? "DATALIST" : "CHILD_DATALIST"), c.rowsLeft);
        frozen.reset();
    }
    EXPECT_EQ(memberCount(), "1");
    EXPECT_TRUE(fs::exists(sysDir + "/vqaccdef.fdb"));
    holder.process.closeWriteChannel();
    EXPECT_EQ(holder.finish(), "1") << holder.out.toStdString();
    // Once the other process has let go, the data set it held goes.
    CatalogueHost host(*ctl);
    RecordedProgress progress;
    TDataSetDeleteRun again(rowOf(held), host, progress, [](const std::function<void()>& step) { step(); });
    EXPECT_EQ(again.Run(), TDeleteFailure::None);
    EXPECT_FALSE(fs::exists(held));
    EXPECT_EQ(progress.calls, (std::vector<std::string>{"step 0 running", "step 0 done", "close"}));
}

// In client/server work the server's copy has one owner too, and the database is dropped on the server
// before its folder goes: a data set another workstation owns, or one someone else is attached to (the
// engine's own box said why), stays whole and keeps its row; a free one goes with it.
class DataSetDeleteRunServerTest : public DataSetDeleteRunTest {
protected:
    void SetUp() override {
        server = std::make_unique<ServerAreaPlaces>("delete-run");
        ASSERT_FALSE(server->rootParent.empty());
        rootParent = server->rootParent;
        mode = 1;
        DataSetDeleteRunTest::SetUp();
        SysDef.BackupWorkFolder = server->workFolder;
    }
    void TearDown() override {
        DataSetDeleteRunTest::TearDown();
        server.reset();
    }
    bool attaches(const std::string& folder) {
        try {
            test::QueryOnDatabase(SysDef.HostName + ":" + folder + "/rarev.uvu", "SELECT COUNT(*) FROM ACCDEF1");
            return true;
        } catch (const std::exception&) {
            return false;
        }
    }
    std::unique_ptr<ServerAreaPlaces> server;
};

TEST_F(DataSetDeleteRunServerTest, TheServersCopyIsOwnedAndDroppedFirst) {
    auto ctl = newCtl(1);
    ASSERT_TRUE(ctl);
    const std::string extra = sysDir + "/0121";
    copyAsExtraRow(121, extra);
    // Another workstation: one attachment that asks for the data set's owner lock, one that works in it.
    fb::Database owner, user;
    test::SetTestDatabase(owner, SysDef.HostName + ":" + sysDir + "/vqaccdef.fdb");
    test::SetTestDatabase(user, SysDef.HostName + ":" + extra + "/rarev.uvu");
    ASSERT_NO_THROW(owner.connect());
    ASSERT_NO_THROW(user.connect());
    const auto ownerLock = [&](const char* mode) {
        fb::Transaction tx(owner);
        fb::Statement st(owner, tx);
        return fb::inTransaction(tx, st, [&] {
            st.setSql("SELECT WBOOL FROM FILEOPERATION(:MODE,:FILEPATH1,'')");
            st.setString("MODE", mode);
            st.setString("FILEPATH1", extra + "/rarev.uvu");
            st.open();
            const int answer = st.field(0u).asInteger();
            st.close();
            return answer;
        });
    };
    ASSERT_EQ(ownerLock("FLOCK"), 1);
    struct Case {
        const char* label;
        std::function<void()> before;
        TDeleteFailure failure;
        std::string text;
        std::size_t boxes;   // the engine's own
    };
    const Case cases[] = {
        {"owned by another workstation", [] {}, TDeleteFailure::InUse,
         "このデータは他のオペレータが使用中のため削除は行えません。", 0},
        {"attached to by another workstation",
         [&] {
             ASSERT_EQ(ownerLock("FUNLOCK"), 1);
             ui->answer(mrOk);
         },
         TDeleteFailure::DropRefused, "", 1},
        {"free", [&] { user.disconnect(); }, TDeleteFailure::None, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ui->clear();
        c.before();
        CatalogueHost host(*ctl);
        RecordedProgress progress;
        TDataSetDeleteRun run(rowOf(extra), host, progress, [](const std::function<void()>& step) { step(); });
        const TDeleteFailure failure = run.Run();
        EXPECT_EQ(failure, c.failure);
        EXPECT_EQ(DeleteFailureBox(failure, extra).Text, c.text);
        EXPECT_EQ(ui->boxes().size(), c.boxes);
        const bool stays = c.failure != TDeleteFailure::None;
        EXPECT_EQ(attaches(extra), stays);
        EXPECT_EQ(fs::exists(extra), stays);
        EXPECT_EQ(rowsOf(extra), stays ? "1" : "0");
    }
    owner.disconnect();
}

} // namespace
} // namespace zr::testcat
