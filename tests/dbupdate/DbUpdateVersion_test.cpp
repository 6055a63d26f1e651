// The version read from real databases: the history table of the system database and the version row
// of a data set, both of the demo data root, through the data module's connections.
#include "common/built_data_root.h"
#include "common/build_dirs.h"
#include "common/data/ending_double.h"
#include "common/data/saved_globals.h"
#include "common/test_database.h"
#include "data/uAccDM.h"
#include "data/uAccIBError.h"
#include "data/uAccRecord.h"
#include "data/z5AppInfo.h"
#include "dbupdate/DbUpdateBox.h"
#include "platform/fb/database.h"
#include "platform/fb/environment.h"
#include "platform/fb/statement.h"
#include "platform/service.h"
#include "platform/uiservice_double.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTreeWidget>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace zr::version_test {
namespace {

namespace fs = std::filesystem;

// Each test works on its own copy of the built demo data root in a temporary folder, with a fresh
// data module whose system connection is already open and a new update box; TearDown drops the box
// first, then the global pointer, then the module.
class DbUpdateVersionTest : public ::testing::Test {
protected:
    void SetUp() override {
        // An existing FIREBIRD setting is kept; only without one is the bundled client environment
        // under the build folder set up.
        if (!std::getenv("FIREBIRD"))
            fb::configureEnvironment(ZR_BINARY_DIR + "/firebird");
        ASSERT_TRUE(tmp.isValid());
        std::string cached;
        // The cached root is copied, not used in place, so tests can drop tables or rewrite rows
        // without changing what later tests start from.
        ASSERT_NO_THROW(cached = test::BuiltDataRoot(""));
        root = tmp.path().toStdString() + "/root";
        fs::copy(cached, root, fs::copy_options::recursive);
        sysDb = root + "/data/vqaccdef.fdb";
        corp11Db = root + "/data/0002/rarev.uvu";
        // LogLines reads ErrFbAccess.log from this folder, so it must exist before any failure is
        // logged.
        SysDef.LogFolder = root + "/log";
        fs::create_directories(SysDef.LogFolder);
        IBErrorEnding = 0;
        z5AppInfo::AppInfo.ZaimuAppTitle = "コルベル財務";
        OemKind = 0;
        dm = std::make_unique<TDM>();
        // The global DM points at the owned module; TearDown clears it before the module is
        // destroyed, so the pointer never outlives what it names.
        DM = dm.get();
        test::SetTestDatabase(DM->IBDatabaseDEF, sysDb);
        DM->IBDatabaseDEF.connect();
        box = std::make_unique<TDbUpdateBox>();
    }
    void TearDown() override {
        box.reset();
        DM = nullptr;
        dm.reset();
        IBErrorEnding = 0;
        // savedTitle_ was taken at construction, before SetUp overwrote the title.
        z5AppInfo::AppInfo.ZaimuAppTitle = savedTitle_;
    }

    // The data-set connection is separate from the system one opened in SetUp; tests that read a
    // data set call this before CheckDbUpdate.
    void ConnectDataSet(const std::string& Path) {
        test::SetTestDatabase(DM->IBDatabaseDAT, Path);
        DM->IBDatabaseDAT.connect();
    }

    // A statement of its own on the system database, through the data module's connection.
    void ExecSys(const std::string& Sql) {
        // Each statement runs in its own committed transaction, so the rows are in place before
        // the box reads the version.
        fb::Transaction T(DM->IBDatabaseDEF);
        T.start();
        fb::Statement Q(DM->IBDatabaseDEF, T);
        Q.setSql(Sql);
        Q.execute();
        T.commit();
    }

    std::vector<std::string> LogLines() const {
        std::ifstream In(SysDef.LogFolder + "/ErrFbAccess.log", std::ios::binary);
        std::vector<std::string> Lines;
        std::string Line;
        while (std::getline(In, Line)) {
            // The log is written with CR LF; stripping the CR lets lines be compared by prefix.
            if (!Line.empty() && Line.back() == '\r')
                Line.pop_back();
            Lines.push_back(Line);
        }
        return Lines;
    }

    test::SavedGlobals globals_;
    std::string savedTitle_ = z5AppInfo::AppInfo.ZaimuAppTitle;
    QTemporaryDir tmp;
    std::string root, sysDb, corp11Db;
    ScopedScriptedUi ui;
    // A lost connection would end the program: recorded instead.
    ScopedService<uAccFunction::IIBErrorEnding> ending{std::make_unique<test::RecordingEnding>()};
    std::unique_ptr<TDM> dm;
    std::unique_ptr<TDbUpdateBox> box;
};

// The version is the highest row compared by major, then minor1, then minor2, whatever the
// insertion order: in the third case 11.1.0 beats the later-inserted 11.0.9. With no row the
// version is 0.0.0 and every slot is listed, 18 rows with 10 backups.
TEST_F(DbUpdateVersionTest, SystemDatabaseVersionIsItsHighestHistoryRow) {
    struct Case {
        std::string Name;
        std::vector<std::string> Rows; // inserted in this order
        bool UpdateNeeded;
        std::int32_t FirstIndex;
        int ListRows;
        std::int32_t BackupCount;
        std::vector<std::int32_t> Version;
    };
    const std::vector<Case> Cases = {
        {"newest in the middle", {"9,0,4", "12,0,0", "11,0,1"}, false, -1, 0, 0, {12, 0, 0}},
        {"highest 11.0.1", {"9,0,4", "11,0,1", "10,0,4"}, true, 17, 1, 1, {11, 0, 1}},
        {"minor decides", {"11,0,1", "11,1,0", "11,0,9"}, true, 17, 1, 1, {11, 1, 0}},
        {"no row", {}, true, 0, 18, 10, {0, 0, 0}},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        ExecSys("DELETE FROM VERSION");
        for (const std::string& Row : C.Rows)
            ExecSys("INSERT INTO VERSION (MAJOR, MINOR1, MINOR2) VALUES (" + Row + ")");
        // Cleared so that each case's row count holds only its own rows.
        box->ListView1()->clear();
        box->CheckDbUpdate(0, "");
        EXPECT_EQ(box->UpdateNeeded, C.UpdateNeeded);
        EXPECT_EQ(box->FirstIndex, C.FirstIndex);
        EXPECT_EQ(box->BackupCount, C.BackupCount);
        EXPECT_EQ(box->ListView1()->topLevelItemCount(), C.ListRows);
        EXPECT_EQ((std::vector<std::int32_t>{box->DbMajor, box->DbMinor1, box->DbMinor2}), C.Version);
        ASSERT_NE(box->IBTransactionDEF(), nullptr);
        // The check must leave its read transaction closed.
        EXPECT_FALSE(box->IBTransactionDEF()->active());
    }
    // No case may show a message box.
    EXPECT_TRUE(ui->boxes().empty());
}

TEST_F(DbUpdateVersionTest, DataSetVersionIsReadFromItsVersionRow) {
    ConnectDataSet(corp11Db);
    // For a data set at 11.1.0 only slot 57 is left, so first and last index match and one backup
    // is counted.
    box->CheckDbUpdate(1, "");
    EXPECT_EQ((std::vector<std::int32_t>{box->DbMajor, box->DbMinor1, box->DbMinor2}),
              (std::vector<std::int32_t>{11, 1, 0}));
    EXPECT_TRUE(box->UpdateNeeded);
    EXPECT_EQ(box->FirstIndex, 57);
    EXPECT_EQ(box->LastIndex, 57);
    EXPECT_EQ(box->BackupCount, 1);
    EXPECT_EQ(box->ListView1()->topLevelItemCount(), 1);
    ASSERT_NE(box->IBTransactionDAT(), nullptr);
    EXPECT_FALSE(box->IBTransactionDAT()->active());
    EXPECT_TRUE(ui->boxes().empty());
}

// The version that cannot be read counts as 0.0.0, which a data set holding later steps' objects
// cannot be: its version information is damaged and no step is offered.
TEST_F(DbUpdateVersionTest, FailedReadIsReportedAndOffersNoStepOnALaterDataSet) {
    // Without the version table the read fails, which the box must report rather than treat as a
    // current version.
    test::ExecOnDatabase(corp11Db, "DROP TABLE ACCVERSION");
    ConnectDataSet(corp11Db);
    // One answer is queued for the error box the failed read shows.
    ui->answer(mrOk);
    box->CheckDbUpdate(1, "");
    ASSERT_EQ(ui->boxes().size(), 1u);
    EXPECT_EQ(ui->boxes()[0].type, MsgDlgType::Error);
    EXPECT_EQ(ui->boxes()[0].text.rfind("データベースバージョンの取得に失敗しました。", 0), 0u) << ui->boxes()[0].text;
    const std::vector<std::string> Log = LogLines();
    ASSERT_GE(Log.size(), 2u);
    // The first log line is skipped; the second must name SetDbVersion as the failing method.
    EXPECT_EQ(Log[1].rfind("Error=TDbUpdateBox.SetDbVersion [", 0), 0u) << Log[1];
    EXPECT_EQ((std::vector<std::int32_t>{box->DbMajor, box->DbMinor1, box->DbMinor2}),
              (std::vector<std::int32_t>{0, 0, 0}));
    EXPECT_FALSE(box->UpdateNeeded);
    EXPECT_TRUE(box->VersionDamaged);
    EXPECT_EQ(box->FirstIndex, -1);
    EXPECT_EQ(box->ListView1()->topLevelItemCount(), 0);
    ASSERT_NE(box->IBTransactionDAT(), nullptr);
    EXPECT_FALSE(box->IBTransactionDAT()->active());
}

} // namespace
} // namespace zr::version_test

namespace zr::dbupdate::version_test {
namespace {

// Which slots a database of a version still needs, on a small list whose backup flags differ.
TEST(PendingStepsTest, FirstSlotAboveTheVersionToTheLast) {
    // Slot versions are 0.2.0, 0.10.0, 2.0.4 and 10.0.1; the fourth argument is the flag the
    // expected backup counts follow (0, 1, 1, 0).
    TArrayDbUpdateListRec List(4);
    SetDbUpdateListRec(List[0], 0, 2, 0, 0, "a", "");
    SetDbUpdateListRec(List[1], 0, 10, 0, 1, "b", "");
    SetDbUpdateListRec(List[2], 2, 0, 4, 1, "c", "");
    SetDbUpdateListRec(List[3], 10, 0, 1, 0, "d", "");
    struct Case {
        std::int32_t Major, Minor1, Minor2;
        std::int32_t First, Last, Backups;
    };
    // A slot equal to the version is done and parts compare as numbers: 0.9.99 is below 0.10.0, so
    // it starts at slot 1 with backups from slots 1 and 2. At 0.10.0 it starts at slot 2 with one
    // backup; at 10.0.1 or above nothing is pending and both indexes are -1.
    const std::vector<Case> Cases = {
        {0, 1, 5, 0, 3, 2},   {0, 2, 0, 1, 3, 2},  {0, 9, 99, 1, 3, 2}, {0, 10, 0, 2, 3, 1},
        {2, 0, 3, 2, 3, 1},   {2, 0, 4, 3, 3, 0},  {9, 9, 9, 3, 3, 0},  {10, 0, 1, -1, -1, 0},
        {11, 0, 0, -1, -1, 0}, {-1, 0, 0, 0, 3, 2},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(std::to_string(C.Major) + "." + std::to_string(C.Minor1) + "." + std::to_string(C.Minor2));
        const TPendingSteps P = PendingSteps(List, C.Major, C.Minor1, C.Minor2);
        EXPECT_EQ(P.FirstIndex, C.First);
        EXPECT_EQ(P.LastIndex, C.Last);
        EXPECT_EQ(P.BackupCount, C.Backups);
        EXPECT_EQ(P.Needed(), C.First >= 0);
    }
    // An empty list never needs an update, even at 0.0.0.
    EXPECT_FALSE(PendingSteps({}, 0, 0, 0).Needed());
}

} // namespace
} // namespace zr::dbupdate::version_test
