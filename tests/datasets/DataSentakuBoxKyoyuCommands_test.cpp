// The selection dialog's shared-data commands "共有取得" and "共有保管" on a shared drive Z: of real
// folders under a fixture mount table, real catalogues and the real data-set information object. The
// shared-data selection dialog is the real one; only its modal run is replaced: it is shown, the row
// of the area the test names is made current and its choose key pressed (or it is cancelled).
#include "catalog_fixture.h"
#include "cloud_share_doubles.h"

#include "common/press_key.h"

#include "common/one_box.h"
#include "common/test_database.h"
#include "data/uAccDataInfomation.h"
#include "datasets/DataSentakuBox.h"
#include "datasets/DataSentakuListCtlService.h"
#include "datasets/DataSentakuCompanions.h"
#include "datasets/z5ServerSentaku.h"
#include "platform/ini_file.h"
#include "ui/PerfectGrid.h"

#include <QApplication>
#include <QToolButton>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace zr::testcat {
namespace {

namespace fs = std::filesystem;
namespace col = sentakucol;

// Drives the data-selection box's shared fetch, shared store, list update and cloud commands
// against fixture catalogues and folders on the shared drive. One ChooserScript is shared by the
// fixture and every ScriptedServerBox the registered maker creates, so a test sets the folder to
// pick and later reads how often the dialog opened and which drive it was given. SetUp registers
// makers for the server dialog, data information and list control, builds sv0001 from fixture data
// set 0001 plus an empty sv0003, and empties both server lists. Each test prepares the database
// and folders first and only then calls open(), because the grid is loaded when the box is
// prepared.
struct ChooserScript {
    std::string area;        // the folder to choose; empty: cancel
    // Counts every Execute call, cancelled ones included, so a test can prove the dialog was never
    // reached.
    int opened = 0;
    std::string givenDrive;  // KyoyuDrive when it was opened
};

// The real shared-data dialog whose modal run chooses what the script says.
class ScriptedServerBox : public TServerSentakuBox {
public:
    explicit ScriptedServerBox(std::shared_ptr<ChooserScript> s) : script_(std::move(s)) {}
    // Records KyoyuDrive before the base setup runs, so the test sees the value the calling
    // command handed over.
    void Setup(std::int32_t Ready) override {
        script_->givenDrive = KyoyuDrive;
        TServerSentakuBox::Setup(Ready);
    }
    std::int32_t Execute() override {
        ++script_->opened;
        // An empty area cancels without showing the dialog or touching its grid.
        if (script_->area.empty())
            return mrCancel;
        show();
        // Cleared so that only the result set by the choose key counts; if no row matches the
        // area, the current cell stays where the dialog put it.
        ModalResult = mrNone;
        auto& grid = test::widget<TPerfectGrid>(*this, "PerfectGrid1");
        grid.setFocus();
        // The Folder column holds the full path, so the area must be given as a full path; with
        // duplicate matches the last one becomes current.
        for (int r = 0; r < grid.Rows(); ++r)
            if (grid.CellText(r, servercol::Folder) == script_->area)
                grid.SetCurCell(r, 0);
        test::pressKey(*this, "F12");
        hide();
        // Any result other than mrOk is reported as a cancel.
        return ModalResult == mrOk ? mrOk : mrCancel;
    }

private:
    std::shared_ptr<ChooserScript> script_;
};

// Reads the whole file as raw bytes for exact comparison; a missing file gives an empty string.
std::string bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class KyoyuCommandsTest : public SharedDriveTest {
protected:
    void SetUp() override {
        SharedDriveTest::SetUp();
        // Skips the rest of the setup when the base fixture failed fatally.
        if (HasFatalFailure())
            return;
        RunMode = 0;
        ShareFolderName = "zuvudizizav";
        // List update, damage check and automatic sharing are off, so the commands run without
        // those side steps.
        SysDef.DataListUpdate = 0;
        SysDef.DataHasonCheckKbn = 0;
        SysDef.KyoyuDataAuto = 0;
        // The trailing space is intended: the first test expects the dialog to be given plain "Y".
        SysDef.ZenkaiDrive = "Y ";
        // Copying the shared pointer into the lambda makes every dialog the maker creates work on
        // this same script.
        auto s = script;
        serverBox_ = std::make_unique<ScopedService<Maker<IServerSentakuBox>>>(
            makerFn<IServerSentakuBox>([s] { return new ScriptedServerBox(s); }));
        infoMaker_ = std::make_unique<ScopedService<Maker<IDataInfomation>>>(makerOf<IDataInfomation, TDataInfomation>());
        listMaker_ = std::make_unique<ScopedService<Maker<IDataSentakuListCtl>>>(
            makerOf<IDataSentakuListCtl, TDataSentakuListCtlService>());
        // local is the working folder that a fetch into row 12 fills, as the fetch test checks.
        shared = shareRoot + "/sv0001";
        local = sysDir + "/0012";
        dataSet(shared, 1);
        // The fetch test expects this list name to appear as ENTTEXT of row 12.
        IniFile ini(shared + "/vqacc.ini");
        ini.writeString("DATAINFO", "DATALISTNAME", "共有商事");
        ini.writeString("DATAINFO", "CODE", "S001");
        // A second, empty area on the shared drive.
        fs::create_directories(shareRoot + "/sv0003");
        ASSERT_TRUE(connect(0));
        exec("DELETE FROM SERVERDATALIST");
        exec("DELETE FROM CHILD_SERVERDATALIST");
    }
    void TearDown() override {
        // The box goes first and deferred deletes are flushed, so no widget scheduled for deletion
        // outlives the makers removed below.
        box.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        listMaker_.reset();
        infoMaker_.reset();
        serverBox_.reset();
        SharedDriveTest::TearDown();
    }
    // Copies the catalogue and settings file of fixture set From, zero-padded to four digits (1
    // gives "0001"), into Folder, overwriting any copy already there.
    void dataSet(const std::string& Folder, int From) {
        fs::create_directories(Folder);
        char buf[8];
        std::snprintf(buf, sizeof buf, "%04d", From);
        for (const char* f : {"rarev.uvu", "vqacc.ini"})
            fs::copy_file(sysDir + "/" + buf + "/" + f, Folder + "/" + f, fs::copy_options::overwrite_existing);
    }
    void open() {
        box = std::make_unique<TDataSentakuBox>();
        ASSERT_TRUE(box->CreationComplete());
        box->SetParams({"SyoriType=0"});
        // Loads the grid for the SyoriType given just above, so the parameters must be set first.
        box->PrepareSyoriType(true);
        box->show();
        box->activateWindow();
        box->PerfectGrid1->setFocus();
        QCoreApplication::processEvents();
    }
    TPerfectGrid& grid() { return *box->PerfectGrid1; }
    // Column -1 holds the REC; rows whose Gassan column is 10 are skipped, so a combined entry's
    // member rows never stand in for the entry itself.
    int rowOf(int rec) {
        for (int r = 0; r < grid().Rows(); ++r)
            if (static_cast<int>(grid().CellValue(r, -1)) == rec && grid().CellValue(r, col::Gassan) != 10)
                return r;
        // Records a non-fatal failure and returns row 0, so the test keeps running.
        ADD_FAILURE() << "no row for REC " << rec;
        return 0;
    }
    // One string per row with every column's text followed by "|", for comparing the whole grid
    // before and after.
    std::vector<std::string> gridText() {
        std::vector<std::string> out;
        for (int r = 0; r < grid().Rows(); ++r) {
            std::string line;
            for (int c = 0; c < col::Count; ++c)
                line += grid().CellText(r, c) + "|";
            out.push_back(line);
        }
        return out;
    }
    std::string shareStatus(const std::string& Folder) {
        // Gives "-" when the settings file has no share status.
        return IniFile(Folder + "/vqacc.ini").readString("DATASTS", "SHARE_STATUS", "-");
    }
    // Row 12 as shared data of sv0001 fetched here (held) or not.
    void sharedRow(int Lock) {
        // Makes row 12 a network-drive entry for sv0001 with the same name as the shared settings
        // file; only Lock 1 also builds the working copy and marks both sides with status 2.
        exec("UPDATE DATALIST SET ENTTEXT='共有商事', SHOUGOU='共有商事', NETDRIVE=1, PASNAME='" + shared +
             "', KYOYULOCK=" + std::to_string(Lock) + ", VER_MAJOR=12, VER_TEXT='12.0.0' WHERE REC=12");
        if (Lock == 1) {
            dataSet(local, 1);
            TDataInfomation().WriteShareStatus(local, 2);
            TDataInfomation().WriteShareStatus(shared, 2);
        }
    }

    std::shared_ptr<ChooserScript> script = std::make_shared<ChooserScript>();
    std::unique_ptr<TDataSentakuBox> box;
    std::string shared, local;

private:
    // Each maker sits behind a unique_ptr so TearDown can remove them in a set order after the box
    // is gone.
    std::unique_ptr<ScopedService<Maker<IServerSentakuBox>>> serverBox_;
    std::unique_ptr<ScopedService<Maker<IDataInfomation>>> infoMaker_;
    std::unique_ptr<ScopedService<Maker<IDataSentakuListCtl>>> listMaker_;
};

TEST_F(KyoyuCommandsTest, ARowHoldingDataIsRefusedAndACancelledChoiceChangesNothing) {
    open();
    // The key bar disables the button on such a row; the command refuses it all the same.
    grid().SetCurCell(rowOf(1), 0);
    ui->answer(mrYes);
    box->btnKyoyuDataDownClick();
    EXPECT_TRUE(IsOneBox(*ui, {.type = MsgDlgType::Information, .text = "選択したフォルダには既にデータが登録されています。\r",
                               .buttons = std::vector<int>{mrYes}}));
    EXPECT_EQ(script->opened, 0);
    ui->clear();

    // The script still has an empty area, so this choice is cancelled and the grid, the dialogs
    // and NETDRIVE must stay as they were.
    grid().SetCurCell(rowOf(12), 0);
    const std::vector<std::string> before = gridText();
    box->btnKyoyuDataDown->click();
    EXPECT_EQ(script->opened, 1);
    EXPECT_EQ(script->givenDrive, "Y");
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(gridText(), before);
    EXPECT_TRUE(ui->boxes().empty());
    EXPECT_EQ(value("SELECT NETDRIVE FROM DATALIST WHERE REC=12"), "0");
}

TEST_F(KyoyuCommandsTest, AnEmptyRowGetsTheChosenAreaFetchedIntoItsWorkingFolder) {
    // The operator's settings row as the login leaves it.
    exec("DELETE FROM SYSDEF WHERE OPCODE=100000010");
    exec("INSERT INTO SYSDEF (OPCODE, ZENKAIDRIVE) VALUES (100000010, 'Y')");
    script->area = shared;
    open();
    grid().SetCurCell(rowOf(12), 0);
    box->btnKyoyuDataDown->click();
    EXPECT_EQ(script->opened, 1);
    EXPECT_TRUE(ui->boxes().empty());
    EXPECT_EQ(value("SELECT NETDRIVE || '|' || PASNAME || '|' || ENTTEXT || '|' || KYOYULOCK FROM DATALIST WHERE REC=12"),
              "1|" + shared + "|共有商事|1");
    ASSERT_TRUE(fs::exists(local + "/rarev.uvu"));
    EXPECT_EQ(bytes(local + "/rarev.uvu"), bytes(shared + "/rarev.uvu"));
    EXPECT_TRUE(fs::exists(local + "/vqacc.ini"));
    EXPECT_EQ(shareStatus(shared), "2");
    EXPECT_EQ(shareStatus(local), "2");
    // The drive letter of the chosen area is taken over both in memory and in the settings row.
    EXPECT_EQ(SysDef.ZenkaiDrive, "Z");
    EXPECT_EQ(value("SELECT ZENKAIDRIVE FROM SYSDEF WHERE OPCODE=100000010"), "Z");
    const int row = rowOf(12);
    EXPECT_EQ(grid().CellText(row, col::Name), "共有商事");
    // The fetched row stays current after the grid reloads.
    EXPECT_EQ(grid().CurRow(), row);
}

TEST_F(KyoyuCommandsTest, ASharedRowAsksBeforeItIsFetchedAndStoredBack) {
    sharedRow(0);
    open();
    grid().SetCurCell(rowOf(12), 0);
    // Answering No must leave the working folder empty and the shared status unchanged.
    ui->answer(mrNo);
    box->btnKyoyuDataDown->click();
    EXPECT_TRUE(IsOneBox(*ui, {.type = MsgDlgType::Confirmation, .text = "共有データの取得を行います。よろしいですか？"}));
    EXPECT_FALSE(fs::exists(local + "/rarev.uvu"));
    EXPECT_EQ(shareStatus(shared), "1");
    ui->clear();

    ui->answer(mrYes);
    box->btnKyoyuDataDown->click();
    EXPECT_EQ(value("SELECT KYOYULOCK FROM DATALIST WHERE REC=12"), "1");
    EXPECT_EQ(grid().CellValue(rowOf(12), col::Kyoyu), 1);
    ui->clear();

    ui->answer(mrYes);
    box->btnKyoyuDataUp->click();
    EXPECT_TRUE(IsOneBox(*ui, {.type = MsgDlgType::Confirmation, .text = "共有データの保管を行います。よろしいですか？"}));
    // Storing back releases the hold, and the mark column then shows image 2 of the box's image
    // list.
    EXPECT_EQ(value("SELECT KYOYULOCK FROM DATALIST WHERE REC=12"), "0");
    EXPECT_EQ(grid().CellValue(rowOf(12), col::Kyoyu), 0);
    EXPECT_EQ(grid().CellPicture(rowOf(12), col::KyoyuMark).toImage(), box->ImageList1[2].toImage());
    EXPECT_EQ(shareStatus(shared), "1");
}

TEST_F(KyoyuCommandsTest, ACombinedEntryWithADamagedMemberIsNotStored) {
    sharedRow(1);
    // Marks row 12 as a combined entry; the loop adds members 001 and 002 with GASSAN 10, and
    // member 2 has DATA_STATUS 1.
    exec("UPDATE DATALIST SET GASSAN=1 WHERE REC=12");
    for (int m : {1, 2}) {
        const std::string name = "00" + std::to_string(m);
        dataSet(shared + "/" + name, 1);
        dataSet(local + "/" + name, 1);
        exec("INSERT INTO CHILD_DATALIST (REC, ROWNO, GROUPID, ENTTEXT, PASNAME, NETDRIVE, KYOYULOCK, GASSAN, "
             "VER_MAJOR, VER_TEXT, DATA_STATUS) VALUES (12, " + std::to_string(m) + ", 10000, '店', '" + shared + "/" +
             name + "', 1, 1, 10, 12, '12.0.0', " + (m == 2 ? "1" : "0") + ")");
    }
    const std::string before = bytes(shared + "/rarev.uvu");
    open();
    grid().SetCurCell(rowOf(12), 0);
    ui->answer(mrOk);
    box->btnKyoyuDataUp->click();
    EXPECT_TRUE(IsOneBox(*ui, {.kind = BoxKind::MessageBox2,
                               .text = "合算・分散データに破損したデータが存在するため、共有データの保管を中止します。\r"
                                       "データのバックアップを行っている場合は、適正な方法で破損前の状態へ戻して下さい。\r"
                                       "ご不明な点がございましたら、お問い合わせ先をご確認の上ご連絡下さい。"}));
    // The refused store keeps the hold and the shared status of 2.
    EXPECT_EQ(value("SELECT KYOYULOCK FROM DATALIST WHERE REC=12"), "1");
    EXPECT_EQ(shareStatus(shared), "2");
    ui->clear();

    // Silently: no box and nothing stored.
    EXPECT_EQ(box->KyoyuDataUpExec(1), 0);
    EXPECT_TRUE(ui->boxes().empty());
    EXPECT_EQ(value("SELECT KYOYULOCK FROM DATALIST WHERE REC=12"), "1");
    EXPECT_EQ(bytes(shared + "/rarev.uvu"), before);
}

TEST_F(KyoyuCommandsTest, TheListUpdateWritesAHeldSharedRowToTheCatalogueCopy) {
    sharedRow(1);
    IniFile(local + "/vqacc.ini").writeString("DATAINFO", "DATALISTNAME", "共有商事");
    open();
    grid().SetCurCell(rowOf(12), 0);
    ui->answer(mrYes);
    box->btnListUpdate->click();
    // The list update runs behind the progress dialog; it is driven to its end before its result
    // is checked.
    finishProgress(*box->xAnimeProgressDialog1);
    ASSERT_TRUE(IsOneBox(*ui, {.type = MsgDlgType::Confirmation}));
    // The catalogue copy gains a row for the shared folder with drive letter Z and the list name
    // of the working copy.
    EXPECT_EQ(value("SELECT DRIVELETTER || '|' || ENTTEXT FROM SERVERDATALIST WHERE PASNAME='" + shared + "'"),
              "Z|共有商事");
}

// The cloud button on shared data held here: once the area is set and uploaded, the working copy is
// stored back into the network folder (which then knows its area) and held again.
TEST_F(KyoyuCommandsTest, TheCloudButtonStoresAHeldSharedRowBackAndHoldsItAgain) {
    SysDef.JobLevel = 9;
    OemKind = 0;
    sharedRow(1);
    // CLOUD_LINE is zeroed in both copies, so the 4 later found in the shared catalogue can only
    // come from storing the working copy back.
    test::ExecOnDatabase(shared + "/rarev.uvu", "UPDATE ACCDEF1 SET CLOUD_LINE=0 WHERE REC=1");
    test::ExecOnDatabase(local + "/rarev.uvu", "UPDATE ACCDEF1 SET CLOUD_LINE=0 WHERE REC=1");
    std::deque<test::TScriptedSettei::Answer> settei{{0, 4, true}};
    std::deque<std::int32_t> sends{0};
    // The doubles log their calls here in order, each with the folder it was given.
    std::vector<std::string> calls;
    const auto setteiMaker = test::ScriptedSettei(settei, calls);
    const auto tusinMaker = test::ScriptedTusin(sends, calls);
    open();
    grid().SetCurCell(rowOf(12), 0);
    box->btnCloudShare->click();
    // Setting and upload both act on the working copy, setting first.
    EXPECT_EQ(calls, (std::vector<std::string>{"settei " + local, "send " + local}));
    EXPECT_TRUE(ui->boxes().empty());
    // The entry is flagged as cloud and is held again after the store.
    EXPECT_EQ(value("SELECT CLOUD || '|' || KYOYULOCK FROM DATALIST WHERE REC=12"), "1|1");
    EXPECT_EQ(test::QueryOnDatabase(shared + "/rarev.uvu", "SELECT CLOUD_LINE FROM ACCDEF1 WHERE REC=1"), "4");
    EXPECT_EQ(shareStatus(shared), "2");
    EXPECT_EQ(grid().CellValue(rowOf(12), col::Kyoyu), 1);
}

} // namespace
} // namespace zr::testcat
