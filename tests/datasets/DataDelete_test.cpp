// The delete of a data set (F5) on the builder's catalogue with its combined data set: the refusals,
// the agreement box, the removal that leaves no trace, the members of a combined entry, and a
// catalogue deletion that fails after the data set went.
#include "worker_fixture.h"
#include "workers_seam.h"

#include "common/kill_runs.h"
#include "common/race_child.h"
#include "common/test_database.h"
#include "data/uDataSetWrite.h"
#include "datasets/DataSentakuBox.h"
#include "platform/ini_file.h"
#include "platform/service.h"
#include "ui/PerfectGrid.h"

#include <QCoreApplication>
#include <QProcessEnvironment>

#include <filesystem>
#include <cstdio>
#include <functional>

namespace zr::testcat {
namespace {

namespace fs = std::filesystem;

// The workers with a catalogue deletion that can be made to fail.
class DeleteSeamWorkers : public SeamWorkers {
public:
    bool failCatalogue = false;

protected:
    bool DeleteCatalogueRows(TDataSentakuBox& Box, const TDataListRec& Row) override {
        return failCatalogue ? false : TDataSentakuActions::DeleteCatalogueRows(Box, Row);
    }
};

class DataDeleteTest : public WorkerTest<DeleteSeamWorkers> {
protected:
    void SetUp() override {
        WorkerTest::SetUp();
        if (HasFatalFailure())
            return;
        SysDef.DataDir.clear();
    }
    // The dialog with the row of Folder current.
    void open(const std::string& folder) {
        box = openSelectionAt([&](const TDataListRec& rec) { return rec.PASNAME == folder; });
        ASSERT_TRUE(box) << "no row for " << folder;
    }
    std::int32_t remove(std::int32_t Report = 1) { return workers->DataDelete(*box, Report); }
    // The agreement box answered.
    void agree(int result) { ui->answer(result); }
    // Work names a removal may leave beside or below the data path.
    std::vector<std::string> leftovers() {
        std::vector<std::string> found;
        for (const auto& e : fs::recursive_directory_iterator(sysDir))
            if (e.path().filename().string().find(".del-") != std::string::npos)
                found.push_back(e.path().string());
        return found;
    }
    // A copy of corp11 in an extra catalogue row Rec; answers its folder.
    std::string copyAsExtraRow(int Rec) {
        const std::string folder = sysDir + "/" + std::to_string(1000 + Rec).substr(1);
        fs::copy(corp11, folder, fs::copy_options::recursive);
        exec("INSERT INTO DATALIST (REC, GROUPID, PASNAME, ENTTEXT, SHOUGOU, NENDO, KISHU, KIMATU, VER_MAJOR, "
             "VER_TEXT, DATACODE) SELECT " + std::to_string(Rec) + ", GROUPID, '" + folder +
             "', ENTTEXT, SHOUGOU, NENDO, KISHU, KIMATU, VER_MAJOR, VER_TEXT, DATACODE FROM DATALIST WHERE PASNAME='" +
             corp11 + "'");
        return folder;
    }
    std::string memberCount(const std::string& folder) {
        return test::QueryOnDatabase(folder + "/rarev.uvu",
                                     "SELECT ATEXT FROM ACCREG WHERE AGROUP='基本設定' AND ACODE='合算データ数'");
    }

    std::unique_ptr<ScopedService<Maker<IDataSentakuActions>>> workersMaker;
};

// Every refusal before the agreement box: its lines, result 1, and nothing removed.
TEST_F(DataDeleteTest, EachRefusalLeavesTheDataSetAndItsRowsWhole) {
    struct Case {
        const char* label;
        std::function<std::string()> prepare;   // answers the folder of the row to delete
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"a combined entry with a damaged member",
         [&] {
             exec("UPDATE CHILD_DATALIST SET DATA_STATUS=1 WHERE REC=" + combinedRec + " AND ROWNO=2");
             return combined;
         },
         {"合算・分散データに破損したデータが存在するため、データの削除を中止します。",
          "データのバックアップを行っている場合は、適正な方法で破損前の状態へ戻して下さい。",
          "ご不明な点がございましたら、お問い合わせ先をご確認の上ご連絡下さい。"}},
        {"cloud-share data",
         [&] {
             exec("UPDATE DATALIST SET CLOUD=1 WHERE PASNAME='" + corp11 + "'");
             return corp11;
         },
         {"クラウドシェアデータのため削除処理は行えません。"}},
        {"the data set chosen last",
         [&] {
             SysDef.DataDir = corp11 + "/";
             return corp11;
         },
         {"このデータは前回起動データのため削除は行えません。"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ui->clear();
        const std::string folder = c.prepare();
        const std::string rows = value("SELECT COUNT(*) FROM DATALIST WHERE COALESCE(ENTTEXT, '')<>''");
        open(folder);
        ui->answer(mrOk);
        box->CopyPending = 1;
        EXPECT_EQ(remove(), 1);
        ASSERT_EQ(ui->boxes().size(), 1u);
        const TMessage2InfoRec& m = ui->boxes()[0].message2;
        for (std::size_t i = 0; i < c.lines.size(); ++i)
            EXPECT_EQ(m.Lines[i].Text, c.lines[i]);
        EXPECT_EQ(box->CopyPending, c.lines.size() == 3 ? 0 : 1);
        EXPECT_TRUE(fs::exists(folder + "/rarev.uvu"));
        EXPECT_EQ(memberRows(), "2");
        EXPECT_EQ(value("SELECT COUNT(*) FROM DATALIST WHERE COALESCE(ENTTEXT, '')<>''"), rows);
        box.reset();
        exec("UPDATE CHILD_DATALIST SET DATA_STATUS=0");
        exec("UPDATE DATALIST SET CLOUD=0");
        SysDef.DataDir.clear();
    }
    // In SyoriType 2 the data set chosen last is the one chosen now.
    ui->clear();
    SysDef.DataDir = corp11;
    open(corp11);
    box->SyoriType = 2;
    ui->answer(mrOk);
    EXPECT_EQ(remove(), 1);
    ASSERT_EQ(ui->boxes().size(), 1u);
    EXPECT_EQ(ui->boxes()[0].message2.Lines[0].Text, "このデータは現在選択中のデータのため削除は行えません。");
    EXPECT_TRUE(fs::exists(corp11 + "/rarev.uvu"));
}

// F5 on corp11: the agreement box as the operator sees it; cancelled nothing goes, agreed the folder goes
// for good and the slot is an empty row.
TEST_F(DataDeleteTest, AgreedTheDataSetGoesForGoodAndItsSlotIsEmpty) {
    open(corp11);
    const int row = box->PerfectGrid1->CurRow();
    const std::string name = box->PerfectGrid1->CellText(row, sentakucol::Name);
    const std::string period = box->PerfectGrid1->CellText(row, sentakucol::Kikan);
    ASSERT_FALSE(name.empty());
    agree(mrCancel);
    EXPECT_EQ(remove(), 1);
    ASSERT_EQ(ui->boxes().size(), 1u);
    const TMessageInfoRec& ask = ui->boxes()[0].messageInfo;
    EXPECT_EQ(ask.Kind, 2);
    EXPECT_EQ(ask.Caption, "データの削除");
    EXPECT_EQ(ask.Message, "選択したデータを削除します。");
    EXPECT_EQ(ask.Color, clRed);
    EXPECT_EQ(ask.AgreeText, "データの削除に同意します");
    EXPECT_EQ(ask.Details, (std::vector<std::string>{"【データ名】", "　" + name, "", "【会計期間】", "　" + period, "",
                                                     "【データフォルダ】", "　~/data/0002"}));
    EXPECT_TRUE(fs::exists(corp11 + "/rarev.uvu"));
    EXPECT_FALSE(value("SELECT ENTTEXT FROM DATALIST WHERE PASNAME='" + corp11 + "'").empty());

    ui->clear();
    agree(mrOk);
    EXPECT_EQ(remove(), 1);
    EXPECT_EQ(ui->boxes().size(), 1u);
    EXPECT_FALSE(fs::exists(corp11));
    EXPECT_EQ(leftovers(), std::vector<std::string>{});
    EXPECT_EQ(value("SELECT COALESCE(ENTTEXT, '') FROM DATALIST WHERE PASNAME='" + corp11 + "'"), "");
    EXPECT_EQ(value("SELECT COUNT(*) FROM DATALIST WHERE PASNAME='" + corp11 + "'"), "1");
    EXPECT_TRUE(box->PerfectGrid1->CellText(row, sentakucol::Name).empty());
}

// An extra row (above the fixed slots) goes from the catalogue with its data set.
TEST_F(DataDeleteTest, AnExtraRowIsDeletedFromTheCatalogue) {
    const std::string extra = copyAsExtraRow(121);
    open(extra);
    agree(mrOk);
    EXPECT_EQ(remove(), 1);
    EXPECT_FALSE(fs::exists(extra));
    EXPECT_EQ(value("SELECT COUNT(*) FROM DATALIST WHERE REC=121"), "0");
    EXPECT_EQ(leftovers(), std::vector<std::string>{});
}

// A row marked damaged is deleted even as cloud-share data or as the data set chosen last: no check
// stands in its way.
TEST_F(DataDeleteTest, ADamagedRowIsDeletedWhateverItIsMarked) {
    struct Case {
        const char* label;
        int rec;
        bool cloud;
        bool chosenLast;
    };
    for (const Case& c : {Case{"cloud-share", 130, true, false}, Case{"chosen last", 131, false, true}}) {
        SCOPED_TRACE(c.label);
        ui->clear();
        const std::string folder = copyAsExtraRow(c.rec);
        exec("UPDATE DATALIST SET DATA_STATUS=1, CLOUD=" + std::to_string(c.cloud ? 1 : 0) + " WHERE REC=" +
             std::to_string(c.rec));
        SysDef.DataDir = c.chosenLast ? folder : std::string();
        open(folder);
        agree(mrOk);
        EXPECT_EQ(remove(), 1);
        ASSERT_EQ(ui->boxes().size(), 1u);
        EXPECT_EQ(ui->boxes()[0].kind, BoxKind::MessageDialog);
        EXPECT_FALSE(fs::exists(folder));
        EXPECT_EQ(value("SELECT COUNT(*) FROM DATALIST WHERE REC=" + std::to_string(c.rec)), "0");
        box.reset();
    }
    EXPECT_EQ(leftovers(), std::vector<std::string>{});
}

// A row of an edited or foreign catalogue naming a folder no delete may touch (the data root, the home
// folder, the system data folder, a folder holding a copy of the system database) is refused after the
// agreement with the guarded delete's message, even marked damaged; the folder and the row stay.
TEST_F(DataDeleteTest, ARowNamingAProtectedFolderIsRefusedAndEverythingStays) {
    const std::string home = root + "/home-decoy";   // the home folder, a decoy of the test's own
    fs::create_directories(home);
    const std::string holding = sysDir + "/0099";   // a data set with a copy of the system database inside
    fs::copy(corp11, holding, fs::copy_options::recursive);
    fs::create_directories(holding + "/inner");
    fs::copy_file(sysDir + "/vqaccdef.fdb", holding + "/inner/vqaccdef.fdb");
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("HOME", QByteArray::fromStdString(home));
    struct Case {
        const char* label;
        int rec;
        std::string folder;
    } cases[] = {
        {"the data root", 140, root},
        {"the home folder", 141, home},
        {"the system data folder", 142, sysDir},
        {"a folder holding the system database", 143, holding},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ui->clear();
        exec("INSERT INTO DATALIST (REC, GROUPID, PASNAME, ENTTEXT, DATA_STATUS) SELECT " + std::to_string(c.rec) +
             ", GROUPID, '" + c.folder + "', 'protected', 1 FROM DATALIST WHERE PASNAME='" + corp11 + "'");
        open(c.folder);
        agree(mrOk);
        ui->answer(mrOk);   // the refusal
        EXPECT_EQ(remove(), 1);
        ASSERT_EQ(ui->boxes().size(), 2u) << ui->boxes().front().text;
        EXPECT_EQ(ui->boxes()[1].text, "ルート・システムディレクトリは、削除できません。<" + c.folder + "> \r");
        EXPECT_TRUE(fs::is_directory(c.folder));
        EXPECT_EQ(value("SELECT COUNT(*) FROM DATALIST WHERE REC=" + std::to_string(c.rec)), "1");
        box.reset();
    }
    qputenv("HOME", oldHome);
    EXPECT_TRUE(fs::exists(sysDir + "/vqaccdef.fdb"));
    EXPECT_TRUE(fs::exists(holding + "/inner/vqaccdef.fdb"));
    EXPECT_TRUE(fs::exists(corp11 + "/rarev.uvu"));
}

// Member 002 goes with its row and the entry counts one member; the entry takes its members along.
TEST_F(DataDeleteTest, AMemberGoesAloneAndACombinedEntryTakesItsMembersAlong) {
    const std::string member = combined + "/002";
    open(member);
    agree(mrOk);
    EXPECT_EQ(remove(), 1);
    EXPECT_TRUE(ui->boxes().size() == 1u);
    EXPECT_FALSE(fs::exists(member));
    EXPECT_TRUE(fs::exists(combined + "/001/rarev.uvu"));
    EXPECT_EQ(memberRows(), "1");
    EXPECT_EQ(value("SELECT COUNT(*) FROM CHILD_DATALIST WHERE PASNAME='" + member + "'"), "0");
    EXPECT_EQ(memberCount(combined), "1");
    EXPECT_EQ(leftovers(), std::vector<std::string>{});
    box.reset();

    ui->clear();
    open(combined);
    agree(mrOk);
    EXPECT_EQ(remove(), 1);
    EXPECT_FALSE(fs::exists(combined));
    EXPECT_EQ(memberRows(), "0");
    EXPECT_EQ(value("SELECT COALESCE(ENTTEXT, '') FROM DATALIST WHERE REC=" + combinedRec), "");
    EXPECT_EQ(leftovers(), std::vector<std::string>{});
}

// Run only as the child of the tests of a data set in another process's hands: holds the owner lock
// of ZR_HOLD_DATA_SET_DB, as another program's save, restore or receive does, until its input closes.
TEST(DataSetOwnerChild, HoldsTheDataSet) {
    const char* db = std::getenv("ZR_HOLD_DATA_SET_DB");
    if (!db)
        GTEST_SKIP() << "runs only as the child of a test of a data set in another process's hands";
    const auto owner = TDataSetWrite::Take(cmStandAlone, db);
    std::printf("%s\n", owner ? "HOLDING" : "RESULT 0");
    std::fflush(stdout);
    while (std::getchar() != EOF) {
    }
    std::printf("RESULT 1\n");
    std::fflush(stdout);
}

// A data set another process owns (its save, restore or receive runs) is not deleted: agreed, the delete
// is refused with the in-use text and leaves the data set and its row. Once the other has let go it goes.
TEST_F(DataDeleteTest, ADataSetAnotherProcessOwnsIsRefusedAndStaysWhole) {
    test::RaceChild holder;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert("ZR_HOLD_DATA_SET_DB", QString::fromStdString(corp11 + "/rarev.uvu"));
    ASSERT_TRUE(holder.start(env, "DataSetOwnerChild.HoldsTheDataSet", "HOLDING")) << holder.out.toStdString();
    open(corp11);
    agree(mrOk);
    ui->answer(mrOk);   // the refusal
    EXPECT_EQ(remove(), 1);
    ASSERT_EQ(ui->boxes().size(), 2u);
    EXPECT_EQ(ui->boxes()[1].kind, BoxKind::MessageBox2);
    EXPECT_EQ(ui->boxes()[1].message2.Lines[0].Text, "このデータは他のオペレータが使用中のため削除は行えません。");
    EXPECT_EQ(ui->boxes()[1].message2.Lines[1].Text, "");
    EXPECT_TRUE(fs::exists(corp11 + "/rarev.uvu"));
    EXPECT_FALSE(value("SELECT COALESCE(ENTTEXT, '') FROM DATALIST WHERE PASNAME='" + corp11 + "'").empty());
    EXPECT_EQ(leftovers(), std::vector<std::string>{});

    holder.process.closeWriteChannel();
    EXPECT_EQ(holder.finish(), "1") << holder.out.toStdString();
    box.reset();
    ui->clear();
    open(corp11);
    agree(mrOk);
    EXPECT_EQ(remove(), 1);
    EXPECT_EQ(ui->boxes().size(), 1u);
    EXPECT_FALSE(fs::exists(corp11));
}

// A catalogue deletion that fails is said after the data set went, and only when asked to report.
TEST_F(DataDeleteTest, AFailedCatalogueDeletionIsSaidAfterTheDataSetWent) {
    for (const std::int32_t report : {1, 0}) {
        SCOPED_TRACE(report);
        ui->clear();
        const std::string folder = copyAsExtraRow(140 + report);
        open(folder);
        workers->failCatalogue = true;
        agree(mrOk);
        if (report == 1)
            ui->answer(mrYes);
        EXPECT_EQ(remove(report), 0);
        ASSERT_EQ(ui->boxes().size(), report == 1 ? 2u : 1u);
        if (report == 1) {
            EXPECT_EQ(ui->boxes()[1].type, MsgDlgType::Error);
            EXPECT_EQ(ui->boxes()[1].text, "データの削除に失敗しました。\r");
        }
        EXPECT_FALSE(fs::exists(folder));
        box.reset();
    }
}

// ---- client/server ----------------------------------------------------------------------------------

// The data-set information of a moment after the status check: the data set reads as free, whoever
// attaches to it afterwards.
class FreeAtTheCheckInfo : public TDataSentakuInfoAdapter {
public:
    bool ReadDataInfo(const std::string& Folder, TDataInfomationRec& Rec) override {
        const bool read = TDataSentakuInfoAdapter::ReadDataInfo(Folder, Rec);
        Rec.STATUS = 1;
        return read;
    }
};

// A client of the test server: the data root lies in the server's data area.
class DataDeleteServerTest : public DataDeleteTest {
protected:
    void SetUp() override {
        server = std::make_unique<ServerAreaPlaces>("delete");
        ASSERT_FALSE(server->rootParent.empty());
        rootParent = server->rootParent;
        mode = 1;
        DataDeleteTest::SetUp();
        SysDef.BackupWorkFolder = server->workFolder;
    }
    void TearDown() override {
        DataDeleteTest::TearDown();
        server.reset();
    }
    // Whether the data set's database can be attached to on the server.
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

// Agreed, the database is dropped on the server, then its folder goes and the extra row with it.
TEST_F(DataDeleteServerTest, TheDatabaseIsDroppedOnTheServerAndItsFolderAndRowGo) {
    const std::string extra = copyAsExtraRow(121);
    ASSERT_TRUE(attaches(extra));
    open(extra);
    agree(mrOk);
    EXPECT_EQ(remove(), 1);
    EXPECT_EQ(ui->boxes().size(), 1u);
    EXPECT_FALSE(attaches(extra));
    EXPECT_FALSE(fs::exists(extra));
    EXPECT_EQ(value("SELECT COUNT(*) FROM DATALIST WHERE REC=121"), "0");
    EXPECT_TRUE(attaches(corp11));
}

// A data set another operator has open: refused by the status check, or, when the other operator came
// after it, by the engine; either way the data set stays whole.
TEST_F(DataDeleteServerTest, ADataSetInAnotherOperatorsUseStaysWhole) {
    fb::Database other;
    test::SetTestDatabase(other, SysDef.HostName + ":" + corp11 + "/rarev.uvu");
    ASSERT_NO_THROW(other.connect());
    struct Case {
        const char* label;
        bool freeAtTheCheck;
        std::vector<int> answers;
        BoxKind kind;
        std::string text;
    };
    const Case cases[] = {
        {"the status check", false, {mrOk}, BoxKind::MessageBox2, "このデータは他のオペレータが使用中のため削除は行えません。"},
        {"the engine", true, {mrOk, mrOk}, BoxKind::MessageBox, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ui->clear();
        std::unique_ptr<ScopedService<Maker<IDataSentakuInfo>>> info;
        if (c.freeAtTheCheck)
            info = std::make_unique<ScopedService<Maker<IDataSentakuInfo>>>(
                makerOf<IDataSentakuInfo, FreeAtTheCheckInfo>());
        open(corp11);
        for (int a : c.answers)
            ui->answer(a);
        const std::int32_t result = remove();
        ASSERT_FALSE(ui->boxes().empty());
        const RecordedBox& said = ui->boxes().back();
        EXPECT_EQ(said.kind, c.kind);
        if (c.freeAtTheCheck) {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(ui->boxes().size(), 2u);
            EXPECT_NE(said.text.find("ユーザーデータベースの削除処理に失敗しました。\r接続パスを確認して下さい。"),
                      std::string::npos)
                << said.text;
        } else {
            EXPECT_EQ(result, 1);
            EXPECT_EQ(said.text, c.text);
        }
        EXPECT_TRUE(fs::exists(corp11 + "/rarev.uvu"));
        EXPECT_TRUE(attaches(corp11));
        EXPECT_FALSE(value("SELECT COALESCE(ENTTEXT, '') FROM DATALIST WHERE PASNAME='" + corp11 + "'").empty());
        box.reset();
    }
    other.disconnect();
}

// F4 in client/server work: the proposal, the trimmed name in the current place, and each refusal.
TEST_F(DataDeleteServerTest, AnAreaRowIsAddedInTheCurrentPlaceUnlessItIsThereAlready) {
    open(corp11);
    const std::string place = box->DataPlacePath;
    ASSERT_FALSE(place.empty());
    fs::create_directories(place + "/0300");
    char proposal[16];
    std::snprintf(proposal, sizeof proposal, "%.4d", std::stoi(value("SELECT MAX(REC) FROM DATALIST")) + 1);
    struct Case {
        const char* label;
        std::string typed;    // empty: cancelled
        std::string refusal;  // empty: the row is added
    };
    const Case cases[] = {
        {"cancelled", "", ""},
        {"in the catalogue", "0002", "\"" + place + "/0002\"は既にデータリスト上に作成されています。\r"},
        {"a folder on the server", "0300", "\"" + place + "/0300\"に会計データが作成されています。\r"},
        {"a path pasted in", "a/b", "フォルダ名に次の文字は使えません。\r\" * , / : ; < > ? \\ |"},
        {"a hidden name", ".0400", "データフォルダパスが不正です。\r処理を中止します。"},
        {"blanks around it", "  0200\xe3\x80\x80", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ui->clear();
        const std::string rows = value("SELECT COUNT(*) FROM DATALIST");
        if (c.typed.empty())
            ui->cancel();
        else
            ui->answerInput(c.typed);
        if (!c.refusal.empty())
            ui->answer(mrYes);
        box->Actions->DataAreaAdd(*box);
        ASSERT_FALSE(ui->boxes().empty());
        const InputDlgRequest& asked = ui->boxes()[0].inputDialog;
        EXPECT_EQ(asked.CaptionText, "データの領域追加");
        EXPECT_EQ(asked.MessageText, "新しく作成するフォルダ名を入力して下さい。");
        EXPECT_EQ(asked.MessageColor, clWindowText);
        EXPECT_EQ(asked.ValueText, proposal);
        EXPECT_EQ(asked.MaxLen, 8);
        EXPECT_EQ(asked.KeyFilter, 40);
        EXPECT_EQ(asked.InputImeMode, imDisable);
        EXPECT_EQ(asked.HintText, "新しく作成するフォルダ名を入力します。");
        const bool added = !c.typed.empty() && c.refusal.empty();
        if (!c.refusal.empty()) {
            ASSERT_EQ(ui->boxes().size(), 2u) << ui->boxes().front().text;
            EXPECT_EQ(ui->boxes()[1].type, MsgDlgType::Warning);
            EXPECT_EQ(ui->boxes()[1].text, c.refusal);
        } else {
            EXPECT_EQ(ui->boxes().size(), 1u);
        }
        EXPECT_EQ(std::stoi(value("SELECT COUNT(*) FROM DATALIST")), std::stoi(rows) + (added ? 1 : 0));
        if (added) {
            const std::string path = place + "/0200";
            EXPECT_EQ(value("SELECT COUNT(*) FROM DATALIST WHERE PASNAME='" + path + "' AND COALESCE(ENTTEXT, '')=''"),
                      "1");
            EXPECT_FALSE(fs::exists(path));
            const TDataListRec* current = box->RowRecord(box->PerfectGrid1->CurRow());
            ASSERT_TRUE(current);
            EXPECT_EQ(current->PASNAME, path);
        }
    }
}

// The 2000th entry is the last one the list takes.
TEST_F(DataDeleteServerTest, TheAreaLimitIsTwoThousandEntries) {
    open(corp11);
    for (const std::size_t entries : {std::size_t{1999}, std::size_t{2000}}) {
        SCOPED_TRACE(entries);
        ui->clear();
        box->DataList.resize(entries);
        ui->cancel();
        box->Actions->DataAreaAdd(*box);
        ASSERT_EQ(ui->boxes().size(), 1u);
        if (entries < 2000) {
            EXPECT_EQ(ui->boxes()[0].kind, BoxKind::InputDialog);
        } else {
            EXPECT_EQ(ui->boxes()[0].type, MsgDlgType::Warning);
            EXPECT_EQ(ui->boxes()[0].text, "これ以上の領域追加は行えません。(最大2000件)");
        }
    }
}

// ---- killed at any moment ----------------------------------------------------------------------------

// The delete of corp11 and of member 002, each run in a child process on a data root this test made and
// killed at points spread over the whole run. After each kill and the next start-up the row shows the
// data set whole or an empty row, and no hidden work folder is left.
class DataDeleteKillTest : public DataDeleteTest {
protected:
    void SetUp() override {
        if (const char* given = std::getenv("ZR_DELETE_CHILD_ROOT"))
            givenRoot = given;
        DataDeleteTest::SetUp();
    }
    // Lets go of every database the test holds, as a program that has ended would.
    void release() {
        box.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        DM->IBDatabaseDAT.disconnect();
        DM->IBDatabaseDEF.disconnect();
        DM->IBFileMan.disconnect();
    }
    std::string company(const std::string& folder) {
        const std::string db = folder + "/rarev.uvu";
        return test::QueryOnDatabase(mode == 0 ? db : SysDef.HostName + ":" + db,
                                     "SELECT SHOUGOU FROM ACCDEF1 WHERE REC=1");
    }
    std::string status(const std::string& folder) {
        return IniFile(folder + "/vqacc.ini").readString("DATASTS", "STATUS", "");
    }
    struct Subject {
        const char* label;
        const char* key;         // of the recorded counts
        std::string folder;      // what is deleted
        std::string entry;       // the row that shows it after the refresh
    };
    // Deletes each subject in a child run of ChildTest, killed at Usual points (ZR_KILL_RUNS sets another
    // number) spread over the whole run, and checks what the next start finds.
    void killAnywhere(const std::vector<Subject>& Subjects, const char* ChildTest, int Usual = 6) {
        release();
        const std::string pristine = tmp.path().toStdString() + "/pristine";
        fs::copy(root, pristine, fs::copy_options::recursive);
        QTemporaryDir locks;
        int started = 0;
        for (const Subject& s : Subjects) {
            SCOPED_TRACE(s.label);
            int whole = 0, gone = 0;
            KillRuns runs;
            runs.reset = [&] {
                fs::remove_all(root);
                fs::copy(pristine, root, fs::copy_options::recursive);
            };
            runs.start = [&](test::RaceChild& child) {
                auto env =
                    test::killableChildEnvironment(locks.path().toStdString() + "/child-" + std::to_string(++started));
                env.insert("ZR_DELETE_CHILD_ROOT", QString::fromStdString(root));
                env.insert("ZR_DELETE_CHILD_TARGET", QString::fromStdString(s.folder));
                return child.start(env, ChildTest, "DELETING");
            };
            runs.afterWhole = [&] {
                EXPECT_FALSE(fs::exists(s.folder)) << "the uninterrupted delete left the data set";
            };
            runs.afterKill = [&] {
                // The next start of the program.
                ASSERT_TRUE(connect(mode));
                DM->RecoverRestores();
                EXPECT_EQ(leftovers(), std::vector<std::string>{});
                const bool stays = fs::exists(s.folder + "/rarev.uvu");
                (stays ? whole : gone)++;
                if (stays) {
                    std::string held;
                    ASSERT_NO_THROW(held = company(s.folder)) << "the data set does not open";
                    EXPECT_FALSE(held.empty());
                    if (mode == 0) {
                        EXPECT_EQ(status(s.folder), "1");
                    }
                } else if (mode == 0) {
                    EXPECT_FALSE(fs::exists(s.folder));
                }
                // The list as the operator sees it once the row is refreshed.
                open(s.entry);
                const int row = box->PerfectGrid1->CurRow();
                box->DataListRefresh(row);
                if (s.folder == s.entry) {
                    EXPECT_EQ(box->PerfectGrid1->CellText(row, sentakucol::Name).empty(), !stays);
                    EXPECT_EQ(
                        value("SELECT COALESCE(ENTTEXT, '') FROM DATALIST WHERE PASNAME='" + s.folder + "'").empty(),
                        !stays);
                } else {
                    EXPECT_EQ(memberRows(), stays ? "2" : "1");
                }
                release();
            };
            RunKilledAnywhere(runs, Usual);
            RecordProperty(std::string(s.key) + "_whole", whole);
            RecordProperty(std::string(s.key) + "_gone", gone);
        }
    }
    // What the child runs: the delete of the row named by the parent, agreed.
    void childDelete() {
        const char* target = std::getenv("ZR_DELETE_CHILD_TARGET");
        if (!target || givenRoot.empty())
            GTEST_SKIP() << "runs only as the child of the delete kill test";
        open(target);
        agree(mrOk);
        std::fputs("DELETING\n", stdout);
        std::fflush(stdout);
        const int result = remove();
        std::printf("RESULT %d\n", result == 1 ? 1 : 0);
        std::fflush(stdout);
    }
};

// Run only as the child of the test below.
TEST_F(DataDeleteKillTest, ChildDelete) { childDelete(); }

TEST_F(DataDeleteKillTest, ADeleteKilledAnywhereLeavesTheDataSetWholeOrAnEmptyRow) {
    killAnywhere({{"corp11", "corp11", corp11, corp11}, {"member 002", "member", combined + "/002", combined}},
                 "DataDeleteKillTest.ChildDelete");
}

// The same in client/server work: the database dropped, its folder and its row go, in that order.
class DataDeleteServerKillTest : public DataDeleteKillTest {
protected:
    void SetUp() override {
        if (!std::getenv("ZR_DELETE_CHILD_ROOT")) {
            server = std::make_unique<ServerAreaPlaces>("delete-kill");
            ASSERT_FALSE(server->rootParent.empty());
            rootParent = server->rootParent;
        }
        mode = 1;
        DataDeleteKillTest::SetUp();
    }
    void TearDown() override {
        DataDeleteKillTest::TearDown();
        server.reset();
    }
    std::unique_ptr<ServerAreaPlaces> server;
};

// Run only as the child of the test below.
TEST_F(DataDeleteServerKillTest, ChildDelete) { childDelete(); }

TEST_F(DataDeleteServerKillTest, ADeleteKilledAnywhereLeavesTheDataSetWholeOrAnEmptyRow) {
    killAnywhere({{"client/server corp11", "server", corp11, corp11}}, "DataDeleteServerKillTest.ChildDelete", 4);
}

} // namespace
} // namespace zr::testcat
