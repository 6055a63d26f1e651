// The selection dialog's helpers that carry settings over to a data set after a paste or restore, on
// real catalogues, data folders and data-set databases: the shared-data lock of an entry and its
// members, the combined-data settings written into a data set, and getting shared data in before a save.
//
// The shared-data selection dialog is not part of this program yet: a double records which network
// folders it was asked to mark. The data-set information object is the real one (status files).
#include "catalog_fixture.h"
#include "common/test_database.h"

#include "common/one_box.h"
#include "data/uAccDataInfomation.h"
#include "data/uAccFunctionReg.h"
#include "data/uAccModes.h"
#include "datasets/DataSentakuBox.h"
#include "datasets/DataSentakuListCtlService.h"
#include "datasets/DataSentakuCompanions.h"
#include "ui/PerfectGrid.h"
#include "platform/fb/database.h"
#include "platform/fb/statement.h"
#include "platform/ini_file.h"

#include <QApplication>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace zr::testcat {
namespace {

namespace fs = std::filesystem;
namespace col = sentakucol;

using ShareLog = std::vector<std::pair<std::string, std::int32_t>>;

// The shared-data selection dialog as far as these helpers reach it.
class RecordingServerBox : public IServerSentakuBox {
public:
    explicit RecordingServerBox(std::shared_ptr<ShareLog> log) : log_(std::move(log)) {}
    void Setup(std::int32_t) override {}
    std::int32_t Execute() override {
        ADD_FAILURE() << "the shared-data selection was opened";
        return mrCancel;
    }
    bool ChangeShareStatus(const std::string& Folder, std::int32_t Status) override {
        log_->emplace_back(Folder, Status);
        return true;
    }
    void WriteBackRow(const TDataListRec&) override {}

private:
    std::shared_ptr<ShareLog> log_;
};

// The dialog with its two shared-data transfers answering as a test says, recording the calls.
class TransferBox : public TDataSentakuBox {
public:
    std::int32_t KyoyuDataDownExec(std::int32_t Silent) override {
        calls.push_back("get:" + std::to_string(Silent));
        return down;
    }
    std::int32_t KyoyuDataUpExec(std::int32_t Silent) override {
        calls.push_back("store:" + std::to_string(Silent));
        return up;
    }
    std::int32_t down = 1, up = 1;
    std::vector<std::string> calls;
};

std::string bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::string statusKey(const std::string& Folder, const std::string& Section, const std::string& Key) {
    return IniFile(Folder + "/vqacc.ini").readString(Section, Key, "-");
}

class SentakuKyoyuHelpersTest : public SharedDriveTest {
protected:
    void SetUp() override {
        SharedDriveTest::SetUp();
        if (HasFatalFailure())
            return;
        RunMode = 0;
        auto log = shareLog;
        serverBox_ = std::make_unique<ScopedService<Maker<IServerSentakuBox>>>(
            makerFn<IServerSentakuBox>([log] { return new RecordingServerBox(log); }));
        // As the program installs them: the disconnect of a data set writes its status file and row.
        infoMaker_ = std::make_unique<ScopedService<Maker<IDataInfomation>>>(
            makerOf<IDataInfomation, TDataInfomation>());
        listMaker_ = std::make_unique<ScopedService<Maker<IDataSentakuListCtl>>>(
            makerOf<IDataSentakuListCtl, TDataSentakuListCtlService>());
        SysDef.DataHasonCheckKbn = 0;
        shared = shareRoot + "/sv0001";
        local = sysDir + "/0012";
    }
    void TearDown() override {
        box.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        listMaker_.reset();
        infoMaker_.reset();
        serverBox_.reset();
        CatalogTest::TearDown();
    }

    std::string folder(int rec) const {
        char buf[8];
        std::snprintf(buf, sizeof buf, "%04d", rec);
        return sysDir + "/" + buf;
    }
    // A copy of the built data set of catalogue row From in Folder.
    void dataSet(const std::string& Folder, int From) {
        fs::create_directories(Folder);
        for (const char* f : {"rarev.uvu", "vqacc.ini"})
            fs::copy_file(folder(From) + "/" + f, Folder + "/" + f, fs::copy_options::overwrite_existing);
    }
    void member(int rec, int rowNo, const std::string& path, const std::string& name, int netDrive, int lock) {
        exec("INSERT INTO CHILD_DATALIST (REC, ROWNO, GROUPID, ENTTEXT, PASNAME, NETDRIVE, KYOYULOCK, GASSAN, "
             "VER_MAJOR, VER_TEXT) VALUES (" + std::to_string(rec) + ", " + std::to_string(rowNo) + ", 10000, '" + name +
             "', '" + path + "', " + std::to_string(netDrive) + ", " + std::to_string(lock) +
             ", 10, 12, '12.0.0')");
    }

    template <class Box = TDataSentakuBox>
    Box& open(int syoriType) {
        auto b = std::make_unique<Box>();
        Box& ref = *b;
        box = std::move(b);
        EXPECT_TRUE(box->CreationComplete());
        box->SetParams({"SyoriType=" + std::to_string(syoriType)});
        box->PrepareSyoriType(true);
        box->show();
        box->activateWindow();
        box->PerfectGrid1->setFocus();
        QCoreApplication::processEvents();
        return ref;
    }
    TPerfectGrid& grid() { return *box->PerfectGrid1; }
    // The entry row of a catalogue row, or its member row number `child` (from 0).
    int rowOf(int rec, int child = -1) {
        for (int r = 0; r < grid().Rows(); ++r)
            if (static_cast<int>(grid().CellValue(r, -1)) == rec &&
                (child < 0 ? grid().CellValue(r, col::Gassan) != 10
                           : grid().CellValue(r, col::Gassan) == 10 && grid().CellValue(r, col::ChildIndex) == child))
                return r;
        ADD_FAILURE() << "no row for REC " << rec << " member " << child;
        return 0;
    }
    TDataSentakuRec& entryOf(int rec) {
        for (TDataSentakuRec& e : box->DataList)
            if (e.REC == rec)
                return e;
        ADD_FAILURE() << "no entry for REC " << rec;
        return box->DataList.front();
    }

    // The combined-data settings stored in a data set, as "kind|count".
    std::string gassanOf(const std::string& Folder) {
        EXPECT_TRUE(DM->fnAccDatConnected(SysDef.HostName, Folder, 0)) << Folder;
        TAccValue kind, count;
        uAccFunction::GetAccReg("基本設定", "合算データ区分", "整数", kind, "0");
        uAccFunction::GetAccReg("基本設定", "合算データ数", "整数", count, "0");
        DM->AccDatDisconnect(Folder, 0, 0);
        return std::to_string(kind.asInteger()) + "|" + std::to_string(count.asInteger());
    }
    void putGassan(const std::string& Folder, int kind, int count) {
        ASSERT_TRUE(DM->fnAccDatConnected(SysDef.HostName, Folder, 0)) << Folder;
        uAccFunction::PutAccReg("基本設定", "合算データ区分", "整数", TAccValue::Int(kind));
        uAccFunction::PutAccReg("基本設定", "合算データ数", "整数", TAccValue::Int(count));
        DM->AccDatDisconnect(Folder, 0, 0);
    }
    // Between cases of different connection modes.
    void disconnectAll() {
        box.reset();
        DM->IBDatabaseDAT.disconnect();
        DM->IBDatabaseDEF.disconnect();
    }
    // Statements on a data set's own database, embedded.
    void execData(const std::string& Folder, const std::string& sql) {
        test::ExecOnDatabase(Folder + "/rarev.uvu", sql);
    }

    std::shared_ptr<ShareLog> shareLog = std::make_shared<ShareLog>();
    std::unique_ptr<TDataSentakuBox> box;
    std::string shared, local;

private:
    std::unique_ptr<ScopedService<Maker<IServerSentakuBox>>> serverBox_;
    std::unique_ptr<ScopedService<Maker<IDataInfomation>>> infoMaker_;
    std::unique_ptr<ScopedService<Maker<IDataSentakuListCtl>>> listMaker_;
};

// ---- the shared-data lock -----------------------------------------------------------------------------

TEST_F(SentakuKyoyuHelpersTest, SharedLockMarksTheEntryItsMembersAndBothFoldersOfEach) {
    struct Case {
        const char* name;
        int gassan;
        int value;
    };
    const Case cases[] = {
        {"ordinary entry held", 0, 1},
        {"ordinary entry given back", 0, 0},
        {"combined entry held", 1, 1},
        {"combined entry given back", 1, 0},
        {"combined branch entry held", 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = 1 - c.value;
        const std::string share = std::to_string(c.value == 1 ? 2 : 1);
        exec("DELETE FROM CHILD_DATALIST");
        exec("UPDATE DATALIST SET ENTTEXT='共有商事', SHOUGOU='共有商事', NETDRIVE=1, PASNAME='" +
             shared + "', GASSAN=" + std::to_string(c.gassan) + ", KYOYULOCK=" + std::to_string(before) +
             ", VER_MAJOR=12 WHERE REC=12");
        fs::remove_all(local);
        dataSet(local, 1);
        std::vector<std::string> locals{local}, network{shared};
        if (c.gassan != 0) {
            dataSet(local + "/001", 2);
            dataSet(local + "/002", 3);
            member(12, 1, shared + "/001", "本店", 1, before);
            member(12, 2, shared + "/002", "支店", 1, before);
            locals.insert(locals.end(), {local + "/001", local + "/002"});
            network.insert(network.end(), {shared + "/001", shared + "/002"});
        }
        // The opposite mark before the change.
        for (const std::string& f : locals)
            TDataInfomation().WriteShareStatus(f, static_cast<byte>(before == 1 ? 2 : 1));
        shareLog->clear();
        ASSERT_TRUE(connect(0));
        open(3);
        TDataSentakuRec& entry = entryOf(12);
        ASSERT_EQ(entry.CHILDLIST.size(), c.gassan != 0 ? 2u : 0u);

        box->SetKyoyuLock(c.value, entry);

        EXPECT_TRUE(ui->boxes().empty());
        EXPECT_EQ(entry.KYOYULOCK, c.value);
        for (const TDataListRec& m : entry.CHILDLIST)
            EXPECT_EQ(m.KYOYULOCK, c.value);
        // The entry's own row keeps its name and kind: the members went to their own rows.
        EXPECT_EQ(value("SELECT KYOYULOCK || '|' || ENTTEXT || '|' || GASSAN || '|' || PASNAME FROM DATALIST "
                        "WHERE REC=12"),
                  std::to_string(c.value) + "|共有商事|" + std::to_string(c.gassan) + "|" + shared);
        std::vector<std::string> members;
        if (c.gassan != 0)
            members = {"1|" + shared + "/001|本店|" + std::to_string(c.value) + "|10",
                       "2|" + shared + "/002|支店|" + std::to_string(c.value) + "|10"};
        EXPECT_EQ(rows("SELECT ROWNO, PASNAME, ENTTEXT, KYOYULOCK, GASSAN FROM CHILD_DATALIST WHERE REC=12 "
                       "ORDER BY ROWNO"),
                  members);
        for (const std::string& f : locals) {
            EXPECT_EQ(statusKey(f, "DATASTS", "SHARE_STATUS"), share) << f;
            EXPECT_EQ(statusKey(f, "DATASTS", "SHARE_OPCODE"), c.value == 1 ? "100000010" : "-") << f;
        }
        ShareLog expected;
        for (const std::string& f : network)
            expected.emplace_back(f, c.value == 1 ? 2 : 1);
        EXPECT_EQ(*shareLog, expected);
        box.reset();
    }
}

TEST_F(SentakuKyoyuHelpersTest, SharedLockOfAnEntryWithoutFolderIsRefusedBeforeAnyMark) {
    dataSet(local, 1);
    ASSERT_TRUE(connect(0));
    open(3);
    const std::string rowBefore = value("SELECT KYOYULOCK || '|' || PASNAME FROM DATALIST WHERE REC=12");
    const std::string statusBefore = bytes(local + "/vqacc.ini");
    TDataSentakuRec entry;
    entry.REC = 12;
    entry.NETDRIVE = 1;
    entry.PASNAME = " 　";
    try {
        box->SetKyoyuLock(1, entry);
        ADD_FAILURE() << "no error";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "データフォルダパスが不正です。\r処理を中止します。");
    }
    EXPECT_EQ(value("SELECT KYOYULOCK || '|' || PASNAME FROM DATALIST WHERE REC=12"), rowBefore);
    EXPECT_EQ(bytes(local + "/vqacc.ini"), statusBefore);
    EXPECT_TRUE(shareLog->empty());
}

// ---- combined-data settings after a paste or restore --------------------------------------------------

// Row 1 (corp12) is the target entry, with two members when it is combined; row 3 is a combined entry
// whose member 001 (a copy of the individual data set) is the target member row.
TEST_F(SentakuKyoyuHelpersTest, CombinedSettingsFollowTheKindsOfSourceAndTarget) {
    struct Case {
        byte mode;
        int source, target;
        const char* written;   // "kind|count" in the data set, nullptr when nothing is written
    };
    const Case cases[] = {
        {0, 1, 1, "1|2"},   {0, 2, 2, "2|2"},   {0, 1, 2, "2|2"},   {0, 2, 1, "1|2"},
        {0, 1, 10, "10|0"}, {0, 2, 10, "10|0"}, {0, 10, 0, "0|0"},  {0, 10, 1, "0|0"},
        {0, 10, 2, "0|0"},  {0, 0, 10, "10|0"}, {0, 0, 0, nullptr}, {0, 0, 1, nullptr},
        {0, 1, 0, nullptr}, {0, 10, 10, nullptr},
        {1, 1, 1, "0|0"},   {1, 10, 0, "0|0"},  {1, 0, 0, "0|0"},   {2, 2, 2, "0|0"},
    };
    const std::string memberFolder = folder(3) + "/001";
    dataSet(memberFolder, 4);
    exec("UPDATE DATALIST SET GASSAN=1 WHERE REC=3");
    member(3, 1, memberFolder, "分散一", 0, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + ": " + std::to_string(c.source) + " -> " + std::to_string(c.target));
        if (c.mode != 0 && serverHost().empty()) {
            ADD_FAILURE() << "no Firebird test server: run the tests through tools/test.sh";
            continue;
        }
        exec("DELETE FROM CHILD_DATALIST WHERE REC=1");
        exec("UPDATE DATALIST SET GASSAN=" + std::to_string(c.target == 10 ? 0 : c.target) + " WHERE REC=1");
        if (c.target == 1 || c.target == 2) {
            member(1, 1, folder(1) + "/001", "店一", 0, 0);
            member(1, 2, folder(1) + "/002", "店二", 0, 0);
        }
        ASSERT_TRUE(connect(c.mode));
        const std::string target = c.target == 10 ? memberFolder : folder(1);
        putGassan(target, 5, 77);
        const std::string statusBefore = bytes(target + "/vqacc.ini");
        open(3);
        box->CopySourceRec.GASSAN = static_cast<byte>(c.source);
        const int row = c.target == 10 ? rowOf(3, 0) : rowOf(1);
        ASSERT_EQ(grid().CellValue(row, col::Gassan), c.target);

        box->SetGassanSetting(row);

        EXPECT_TRUE(ui->boxes().empty());
        EXPECT_FALSE(DM->IBDatabaseDAT.connected()) << "the data set is disconnected again";
        EXPECT_EQ(gassanOf(target), c.written ? c.written : "5|77");
        if (!c.written) {
            EXPECT_EQ(bytes(target + "/vqacc.ini"), statusBefore);
        } else if (c.mode == 0) {
            // Disconnected with write-back: the status file says free and carries the new kind.
            EXPECT_EQ(statusKey(target, "DATASTS", "STATUS"), "1");
            const std::string written = c.written;
            EXPECT_EQ(statusKey(target, "DATAINFO", "GASSANKBN"), written.substr(0, written.find('|')));
        }
        disconnectAll();
    }
}

TEST_F(SentakuKyoyuHelpersTest, CombinedSettingsOfASharedRowGoToItsLocalWorkingFolder) {
    exec("UPDATE DATALIST SET ENTTEXT='共有商事', NETDRIVE=1, KYOYULOCK=1, GASSAN=0, VER_MAJOR=12, PASNAME='" + shared +
         "' WHERE REC=12");
    dataSet(local, 1);
    dataSet(shared, 2);
    ASSERT_TRUE(connect(0));
    putGassan(local, 5, 77);
    putGassan(shared, 5, 77);
    open(3);
    box->CopySourceRec.GASSAN = 10;
    box->SetGassanSetting(rowOf(12));
    EXPECT_TRUE(ui->boxes().empty());
    EXPECT_EQ(gassanOf(local), "0|0");
    EXPECT_EQ(gassanOf(shared), "5|77") << "the network copy is stored back by the caller";
}

TEST_F(SentakuKyoyuHelpersTest, OrdinaryAndMemberKindsAlwaysStoreNoMembers) {
    struct Case {
        byte kind;
        std::int32_t count;
        const char* written;
    };
    const Case cases[] = {{0, 5, "0|0"}, {10, 5, "10|0"}, {1, 3, "1|3"}, {2, 4, "2|4"}};
    ASSERT_TRUE(connect(0));
    open(3);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind));
        putGassan(folder(1), 5, 77);
        box->WriteGassanSetting(rowOf(1), c.kind, c.count);
        EXPECT_EQ(gassanOf(folder(1)), c.written);
    }
    EXPECT_TRUE(ui->boxes().empty());
}

// A row that shows no data set has no folder: the settings never land in the data set the program has
// selected.
TEST_F(SentakuKyoyuHelpersTest, CombinedSettingsOfARowWithoutDataSetGoNowhere) {
    ASSERT_TRUE(connect(0));
    putGassan(folder(2), 5, 77);
    SysDef.DataDir = folder(2);
    open(3);
    box->CopySourceRec.GASSAN = 10;
    for (int row : {-1, grid().Rows(), grid().Rows() + 10}) {
        SCOPED_TRACE(row);
        box->SetGassanSetting(row);
        box->WriteGassanSetting(row, 1, 3);
    }
    EXPECT_TRUE(ui->boxes().empty());
    EXPECT_EQ(gassanOf(folder(2)), "5|77");
}

// A data set that cannot be opened keeps its status file, its catalogue row and its member rows: nothing
// is written back from a database that was never read.
TEST_F(SentakuKyoyuHelpersTest, CombinedSettingsOfADataSetThatCannotBeOpenedChangeNothing) {
    struct Case {
        const char* name;
        int rec;
        std::function<void(const std::string&)> spoil;
    };
    const Case cases[] = {
        {"database missing", 1, [](const std::string& f) { fs::remove(f + "/rarev.uvu"); }},
        {"not a database", 2,
         [](const std::string& f) { std::ofstream(f + "/rarev.uvu", std::ios::trunc) << "broken"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string rec = std::to_string(c.rec);
        exec("UPDATE DATALIST SET GASSAN=1 WHERE REC=" + rec);
        member(c.rec, 1, folder(c.rec) + "/001", "店一", 0, 0);
        ASSERT_TRUE(connect(0));
        open(3);
        c.spoil(folder(c.rec));
        const std::string statusBefore = bytes(folder(c.rec) + "/vqacc.ini");
        const std::string rowSql = "SELECT ENTTEXT, SHOUGOU, KISHU, KIMATU, GASSAN, DATACODE FROM DATALIST WHERE REC=" + rec;
        const std::vector<std::string> rowBefore = rows(rowSql);
        box->CopySourceRec.GASSAN = 1;
        ui->clear();
        ui->answer(mrOk);   // the data module's connection error
        EXPECT_NO_THROW(box->SetGassanSetting(rowOf(c.rec)));
        ASSERT_TRUE(IsOneBox(*ui, {.type = MsgDlgType::Error,
                                   .textContains = "ユーザーデータベースの接続処理に失敗しました。"}));
        EXPECT_FALSE(DM->IBDatabaseDAT.connected());
        EXPECT_EQ(bytes(folder(c.rec) + "/vqacc.ini"), statusBefore);
        EXPECT_EQ(rows(rowSql), rowBefore);
        EXPECT_EQ(value("SELECT COUNT(*) FROM CHILD_DATALIST WHERE REC=" + rec), "1");
        box.reset();
    }
}

// The database refuses the second setting: the error reaches the caller, the first setting is not left
// behind alone, and the data set is disconnected with its status written back.
TEST_F(SentakuKyoyuHelpersTest, CombinedSettingsRefusedByTheDatabaseAreNotHalfWritten) {
    exec("UPDATE DATALIST SET GASSAN=1 WHERE REC=1");
    member(1, 1, folder(1) + "/001", "店一", 0, 0);
    ASSERT_TRUE(connect(0));
    putGassan(folder(1), 5, 77);
    execData(folder(1), "CREATE EXCEPTION E_TEST_REFUSED 'refused'");
    execData(folder(1), "CREATE TRIGGER T_TEST_REFUSED FOR ACCREG BEFORE INSERT OR UPDATE AS BEGIN "
                        "IF (NEW.ACODE = '合算データ数') THEN EXCEPTION E_TEST_REFUSED; END");
    open(3);
    box->CopySourceRec.GASSAN = 2;
    IniFile(folder(1) + "/vqacc.ini").writeInteger("DATASTS", "STATUS", 7);
    EXPECT_ANY_THROW(box->SetGassanSetting(rowOf(1)));
    EXPECT_FALSE(DM->IBDatabaseDAT.connected());
    EXPECT_EQ(statusKey(folder(1), "DATASTS", "STATUS"), "1");
    EXPECT_EQ(gassanOf(folder(1)), "5|77");
}

// ---- shared data before a save ------------------------------------------------------------------------

TEST_F(SentakuKyoyuHelpersTest, SharedDataIsGotAndStoredBeforeASaveOnlyWhenNotHeldHere) {
    struct Case {
        const char* name;
        byte mode;
        int rec;        // the current row's catalogue row; 0 no current row
        int child;      // its member row, -1 the entry row
        std::int32_t down, up;
        bool result;
        std::vector<std::string> calls;
    };
    const std::vector<std::string> none, both{"get:1", "store:1"}, getOnly{"get:1"};
    const Case cases[] = {
        {"not shared", 0, 1, -1, 1, 1, true, none},
        {"shared, held here", 0, 13, -1, 1, 1, true, none},
        {"member of shared data held here", 0, 14, 0, 1, 1, true, none},
        {"no current row", 0, 0, -1, 1, 1, true, none},
        {"shared, got and stored", 0, 12, -1, 1, 1, true, both},
        {"member of shared data, got and stored", 0, 15, 0, 1, 1, true, both},
        {"get declined", 0, 12, -1, 0, 1, false, getOnly},
        {"get refused", 0, 12, -1, -1, 1, false, getOnly},
        {"store refused", 0, 12, -1, 1, -1, false, both},
        {"store stopped", 0, 12, -1, 1, 0, false, both},
        {"client/server", 1, 12, -1, 1, 1, true, none},
        {"terminal server", 2, 12, -1, 1, 1, true, none},
    };
    exec("UPDATE DATALIST SET ENTTEXT='共有一', NETDRIVE=1, KYOYULOCK=0, VER_MAJOR=12, PASNAME='" + shared +
         "' WHERE REC=12");
    exec("UPDATE DATALIST SET ENTTEXT='共有二', NETDRIVE=1, KYOYULOCK=1, VER_MAJOR=12, PASNAME='" + shareRoot +
         "/sv0002' WHERE REC=13");
    exec("UPDATE DATALIST SET ENTTEXT='共有三', NETDRIVE=1, KYOYULOCK=1, GASSAN=1, VER_MAJOR=12, PASNAME='" +
         shareRoot + "/sv0003' WHERE REC=14");
    member(14, 1, shareRoot + "/sv0003/001", "共有三店", 1, 1);
    exec("UPDATE DATALIST SET ENTTEXT='共有四', NETDRIVE=1, KYOYULOCK=0, GASSAN=1, VER_MAJOR=12, PASNAME='" +
         shareRoot + "/sv0004' WHERE REC=15");
    member(15, 1, shareRoot + "/sv0004/001", "共有四店", 1, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.mode != 0 && serverHost().empty()) {
            ADD_FAILURE() << "no Firebird test server: run the tests through tools/test.sh";
            continue;
        }
        ASSERT_TRUE(connect(c.mode));
        TransferBox& b = open<TransferBox>(3);
        b.down = c.down;
        b.up = c.up;
        if (c.rec == 0)
            grid().setCurrentCell(-1, -1);
        else
            grid().SetCurCell(rowOf(c.rec, c.child), 0);
        QCoreApplication::processEvents();
        ASSERT_EQ(grid().CurRow() == TPerfectGrid::NoCurrentRow, c.rec == 0);
        EXPECT_EQ(b.PrepareKyoyuData(), c.result);
        EXPECT_EQ(b.calls, c.calls);
        EXPECT_TRUE(ui->boxes().empty());
        disconnectAll();
    }
}

// A shared row not held here is fetched into its working folder and stored back before a save, with no
// box: the real transfers on real folders.
TEST_F(SentakuKyoyuHelpersTest, SharedDataBeforeASaveIsFetchedAndStoredBackSilently) {
    dataSet(shared, 1);
    IniFile(shared + "/vqacc.ini").writeString("DATAINFO", "DATALISTNAME", "共有一");
    exec("UPDATE DATALIST SET ENTTEXT='共有一', NETDRIVE=1, KYOYULOCK=0, VER_MAJOR=12, PASNAME='" + shared +
         "' WHERE REC=12");
    ASSERT_TRUE(connect(0));
    open(3);
    grid().SetCurCell(rowOf(12), 0);
    EXPECT_TRUE(box->PrepareKyoyuData());
    EXPECT_TRUE(ui->boxes().empty());
    ASSERT_TRUE(fs::exists(local + "/rarev.uvu"));
    EXPECT_EQ(bytes(local + "/rarev.uvu"), bytes(shared + "/rarev.uvu"));
    EXPECT_EQ(statusKey(shared, "DATASTS", "SHARE_STATUS"), "1");
    EXPECT_EQ(value("SELECT NETDRIVE || '|' || KYOYULOCK FROM DATALIST WHERE REC=12"), "1|0");
}

// A restore into a row of shared data goes into its working folder on this computer; shared data held
// here is then stored back to its network place at once, without a question, and stays held (its
// network folder marked taken out again); data not held here and ordinary data are not stored.
TEST_F(SentakuKyoyuHelpersTest, ARestoreIntoSharedDataHeldHereIsStoredBackAtOnce) {
    const std::string place = tmp.path().toStdString() + "/place";
    fs::create_directories(place);
    SysDef.TempFolder = root + "/temp";
    fs::create_directories(SysDef.TempFolder);
    ASSERT_TRUE(DM->BackupFDB(ProtocolLocal, "", folder(1) + "/rarev.uvu", place + "/vqacc.fbk", false));
    const std::string held = shareRoot + "/sv0002";
    exec("UPDATE DATALIST SET ENTTEXT='共有二', NETDRIVE=1, KYOYULOCK=1, VER_MAJOR=12, PASNAME='" + held +
         "' WHERE REC=13");
    exec("UPDATE DATALIST SET ENTTEXT='共有一', NETDRIVE=1, KYOYULOCK=0, VER_MAJOR=12, PASNAME='" + shared +
         "' WHERE REC=12");
    struct Case {
        const char* name;
        int rec;
        std::int32_t up;                  // what the store-back answers
        std::vector<std::string> calls;   // the transfers asked for
        ShareLog marked;                  // network folders marked taken out afterwards
    };
    const Case cases[] = {
        {"held here, stored back", 13, 1, {"store:1"}, {{held, 2}}},
        {"held here, the store-back fails", 13, 0, {"store:1"}, {}},
        {"shared, not held here", 12, 1, {}, {}},
        {"ordinary data", 2, 1, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui->clear();
        shareLog->clear();
        ASSERT_TRUE(connect(0));
        TransferBox& b = open<TransferBox>(3);
        b.up = c.up;
        grid().SetCurCell(rowOf(c.rec), 0);
        const std::string target = b.GetRowDataPath(grid().CurRow());
        // An empty target: no collation, the restore alone.
        fs::remove_all(target);
        EXPECT_EQ(b.DataFukugen(place), 1);
        EXPECT_TRUE(ui->boxes().empty());
        EXPECT_TRUE(fs::exists(target + "/rarev.uvu"));
        EXPECT_EQ(b.calls, c.calls);
        EXPECT_EQ(*shareLog, c.marked);
        EXPECT_EQ(value("SELECT KYOYULOCK FROM DATALIST WHERE REC=" + std::to_string(c.rec)),
                  c.rec == 13 ? "1" : "0");
        disconnectAll();
    }
}

} // namespace
} // namespace zr::testcat
