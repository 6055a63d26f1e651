// The data-set selection dialog on real catalogues and data folders: choosing a row with F12, Enter or
// a double click and every refusal on the way, the function keys, sorting, the incremental search, the
// row and list refresh with the update button, and the lock column in client/server mode.
//
// The data-set information object (status files) belongs to another part of the program: a small
// in-memory double stands in for it, keeping one information record per folder.
#include "catalog_fixture.h"
#include "common/build_dirs.h"

#include "common/one_box.h"
#include "common/press_key.h"
#include "data/uAccFunction2Folder.h"
#include "data/uAccRecord.h"
#include "datasets/DataSentakuListCtlText.h"
#include "datasets/DataSentakuBox.h"
#include "datasets/DataSentakuBoxActions.h"
#include "datasets/DataSentakuCompanions.h"
#include "ui/PerfectGrid.h"
#include "ui/xEdit.h"
#include "ui/xAnimeProgressDialog.h"
#include "ui/xPlButton.h"
#include "ui/z5HtmlHelp.h"
#include "common/forms_test_support.h"
#include "common/ui/navigator_double.h"

#include <QApplication>
#include <QDialog>
#include <QHeaderView>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

namespace zr::testcat {
namespace {

namespace fs = std::filesystem;
namespace col = sentakucol;

// ---- doubles of the neighbours ----------------------------------------------------------------------

struct InfoStore {
    // Keyed by folder path. Reads use operator[], so a folder never stored gets a default record
    // inserted and is read as empty information instead of failing.
    std::map<std::string, TDataInfomationRec> recs;   // by folder
    // ReadIniFile appends to this in call order, so the refresh checks compare it against the
    // exact sequence of folders a pass visited.
    std::vector<std::string> iniReads;                  // folders whose information was re-read
    // Each WriteDataStatus call is kept in order as (folder, status). The copy check expects a
    // single (folder(1), 1) once Esc frees the source.
    std::vector<std::pair<std::string, int>> statusWrites;
    // Runs after every re-read, inside the dialog's refresh loop. A check can therefore look at
    // the progress dialog or press cancel while a chosen folder is in hand.
    std::function<void(const std::string& Folder)> onIniRead;
    // When set, ReadDataInfo throws instead of answering. The in-use check uses this to reach the
    // damage check on the chosen folder.
    bool failStatusRead = false;                        // a status file that cannot be read
};

// Keeps each folder's information in memory; a status write records the operator as the real one does.
class FakeInfo : public IDataSentakuInfo {
public:
    // The store is held by shared_ptr, so every instance the maker creates reads and writes the
    // same records the fixture seeded.
    explicit FakeInfo(std::shared_ptr<InfoStore> s) : s_(std::move(s)) {}
    void SetDataPlaceKbn(byte) override {}
    // Throws while failStatusRead is set. Otherwise it copies the folder's record, which is a
    // default one if none was stored, and returns true.
    bool ReadDataInfo(const std::string& Folder, TDataInfomationRec& Rec) override {
        if (s_->failStatusRead)
            throw std::runtime_error("status file unreadable");
        Rec = s_->recs[Folder];
        return true;
    }
    // Logs the folder first, then copies its record, and only then calls the hook. The hook
    // therefore sees this read already counted, and a cancel it presses lands after this row.
    void ReadIniFile(const std::string&, const std::string& Folder, TDataInfomationRec& Rec) override {
        s_->iniReads.push_back(Folder);
        Rec = s_->recs[Folder];
        if (s_->onIniRead)
            s_->onIniRead(Folder);
    }
    void UpdateIniFile(const std::string&, const std::string&) override {}
    // Returns 1 only when a record exists and the folder still holds rarev.uvu. Deleting that file
    // is how the checks make a data set disappear from disk.
    std::int32_t GetDataInfoRecByPath(const std::string& Folder, TDataInfomationRec& Rec) override {
        if (!s_->recs.count(Folder) || !fs::exists(Folder + "/rarev.uvu"))
            return 0;
        Rec = s_->recs[Folder];
        return 1;
    }
    void ClearDataInfoRec(TDataInfomationRec& Rec) override { Rec = TDataInfomationRec{}; }
    // Status 1 clears the holder. Any other status stamps the current operator's code and name
    // from SysDef, so a later read names who holds the data set.
    void WriteDataStatus(const std::string& Folder, std::int32_t Status) override {
        s_->statusWrites.emplace_back(Folder, Status);
        TDataInfomationRec& r = s_->recs[Folder];
        r.STATUS = static_cast<byte>(Status);
        r.OPCODE = Status == 1 ? 0 : SysDef.OpCode;
        r.OPERATOR = Status == 1 ? "" : SysDef.OpName;
    }
    void WriteShareStatus(const std::string&, std::int32_t) override {}
    // Replaces the stored record wholesale, so the next read returns exactly what the dialog
    // wrote.
    void WriteIniFile(const std::string& Folder, const std::string&, const TDataInfomationRec& Rec) override {
        s_->recs[Folder] = Rec;
    }
    void WriteIniValue(const std::string&, const std::string&, std::int32_t, const std::string&,
                       const std::string&) override {}
    void WriteServerIniFile(const std::string&, const std::string&, const TDataInfomationRec&,
                            const std::vector<IniFile::KeyChange>&) override {}
    // This and the two checks below always grant, so no choice here stops at a password,
    // permission or update step.
    bool UpdateDataInfomation(const std::string&, const std::string&, const TDataInfomationRec&) override {
        return true;
    }
    bool IsDataPasswordAuth(const std::string&) override { return true; }
    bool IsDataSiyouKengen(const std::string&) override { return true; }

private:
    std::shared_ptr<InfoStore> s_;
};

// The workers of F2 to F8 only say that they were called.
class FakeWorkers : public IDataSentakuActions {
public:
    // The call log is shared with the fixture, which clears it and compares it between key
    // presses.
    explicit FakeWorkers(std::shared_ptr<std::vector<std::string>> calls) : calls_(std::move(calls)) {}
    void DataCopyPaste(TDataSentakuBox&) override { calls_->push_back("DataCopyPaste"); }
    void DataCreate(TDataSentakuBox&) override { calls_->push_back("DataCreate"); }
    void BunsanDataAdd(TDataSentakuBox&) override { calls_->push_back("BunsanDataAdd"); }
    void DataTakeOut(TDataSentakuBox&) override { calls_->push_back("DataTakeOut"); }
    void KyoyuDataUnassign(TDataSentakuBox&) override { calls_->push_back("KyoyuDataUnassign"); }
    void DataAreaAdd(TDataSentakuBox&) override { calls_->push_back("DataAreaAdd"); }
    void DataDelete(TDataSentakuBox&) override { calls_->push_back("DataDelete"); }
    // The target folder follows the colon. F6 pressed without a backup path therefore logs just
    // "DataHozon:".
    std::int32_t DataHozon(TDataSentakuBox&, const std::string& F) override {
        calls_->push_back("DataHozon:" + F);
        return 1;
    }
    std::int32_t DataFukugen(TDataSentakuBox&, const std::string& F) override {
        calls_->push_back("DataFukugen:" + F);
        return 1;
    }
    void DataListPrint(TDataSentakuBox&) override { calls_->push_back("DataListPrint"); }

private:
    std::shared_ptr<std::vector<std::string>> calls_;
};

// Every data set needs an update (the update dialog's verdict).
class UpdateNeededCheck : public IDbUpdateCheck {
public:
    // CheckDbUpdate does nothing and UpdateNeeded returns 1 for every data set, so the
    // update-forbidden rule applies to whichever row is chosen.
    void CheckDbUpdate(std::int32_t, const std::string&) override {}
    std::int32_t UpdateNeeded() const override { return 1; }
};

// Builds a minimal information record in which only code, company name and period vary between
// callers. Year, data kind, code kind and major version are fixed.
TDataInfomationRec infoOf(const std::string& code, const std::string& shougou, const std::string& kishu,
                          const std::string& kimatu) {
    TDataInfomationRec r;
    r.CODE = code;
    r.SHOUGOU = shougou;
    // The list name copies the company name. The refresh check expects a row without a registered
    // name to take its company name.
    r.DATALISTNAME = shougou;
    r.NENDO = 1;
    r.KISHU = kishu;
    r.KIMATU = kimatu;
    r.DATAKBN = 1;
    r.CODEKBN = 1;
    r.VerMajor = 12;
    return r;
}

// Before each check, installs the information, worker and navigator doubles and seeds records for
// folders 1 to 4. It also gives helpers to open the dialog and find rows.
class SentakuBoxTest : public CatalogTest {
protected:
    void SetUp() override {
        CatalogTest::SetUp();
        if (HasFatalFailure())
            return;
        // The shared_ptr is copied into the lambda, so every FakeInfo the maker builds keeps the
        // same store alive.
        auto store = info;
        infoMaker = std::make_unique<ScopedService<Maker<IDataSentakuInfo>>>(
            makerFn<IDataSentakuInfo>([store] { return new FakeInfo(store); }));
        auto calls = workerCalls;
        workersMaker = std::make_unique<ScopedService<Maker<IDataSentakuActions>>>(
            makerFn<IDataSentakuActions>([calls] { return new FakeWorkers(calls); }));
        // Folders 1 to 4 get codes D001 to D004 and names 会社1 to 会社4. Folder 5 and up have no
        // record, which the checks below treat as empty slots.
        for (int rec = 1; rec <= 4; ++rec)
            info->recs[folder(rec)] = infoOf(std::string("D00") + char('0' + rec), "会社" + std::to_string(rec),
                                             "2024/04/01", "2025/03/31");
        // Every page the dialog opens is recorded into pages, which the F1 check compares.
        browser = std::make_unique<ScopedService<IHyperlinkNavigator>>(
            std::make_unique<test::RecordingNavigator>(pages));
    }
    // The dialog goes first, while the doubles it may still call are installed. Then the services
    // and the damage-check hook are removed.
    void TearDown() override {
        box.reset();
        browser.reset();
        workersMaker.reset();
        infoMaker.reset();
        OnDataHasonCheck = nullptr;
        CatalogTest::TearDown();
    }

    // Zero-pads the record number to four digits under sysDir, e.g. 2 gives sysDir + "/0002".
    std::string folder(int rec) const {
        char buf[8];
        std::snprintf(buf, sizeof buf, "%04d", rec);
        return sysDir + "/" + buf;
    }

    // The dialog as a modal run shows it, the grid focused.
    TDataSentakuBox& open(int syoriType, std::vector<std::string> params = {}) {
        // Each call replaces the previous dialog and destroys it, so a check can reopen with
        // another processing type midway.
        box = std::make_unique<TDataSentakuBox>();
        EXPECT_TRUE(box->CreationComplete());
        // The processing type is appended after the caller's parameters, so it always comes last.
        params.push_back("SyoriType=" + std::to_string(syoriType));
        box->SetParams(params);
        box->PrepareSyoriType(true);
        // Shown as modal without exec, so the check keeps control. processEvents lets show,
        // activation and focus settle before any key is sent.
        box->setWindowModality(Qt::ApplicationModal);
        box->show();
        box->activateWindow();
        box->PerfectGrid1->setFocus();
        QCoreApplication::processEvents();
        return *box;
    }
    TPerfectGrid& grid() { return *box->PerfectGrid1; }
    // Finds a record's entry row. Member rows repeat the REC in column -1 and carry 10 in the
    // Gassan cell, so they are skipped. If nothing matches, a failure is recorded and 0 returned
    // so the check goes on.
    int rowOf(int rec) {
        for (int r = 0; r < grid().Rows(); ++r)
            if (static_cast<int>(grid().CellValue(r, -1)) == rec && grid().CellValue(r, col::Gassan) != 10)
                return r;
        ADD_FAILURE() << "no row for REC " << rec;
        return 0;
    }
    void select(int rec) {
        grid().SetCurCell(rowOf(rec), 0);
        QCoreApplication::processEvents();
    }
    // Press and release go to the grid, not the dialog, the way the operator's keys arrive.
    void key(int k) { QTest::keyClick(box->PerfectGrid1, static_cast<Qt::Key>(k)); }
    // Rows with an empty code are skipped, so empty slots drop out and the sort checks see only
    // the four filled entries.
    std::vector<std::string> codesShown() {
        std::vector<std::string> out;
        for (int r = 0; r < grid().Rows(); ++r)
            if (!grid().CellText(r, col::Code).empty())
                out.push_back(grid().CellText(r, col::Code));
        return out;
    }

    // Created fresh for each fixture instance and passed to the doubles through the makers'
    // captures.
    std::shared_ptr<InfoStore> info = std::make_shared<InfoStore>();
    std::shared_ptr<std::vector<std::string>> workerCalls = std::make_shared<std::vector<std::string>>();
    std::vector<std::string> pages;
    std::unique_ptr<ScopedService<Maker<IDataSentakuInfo>>> infoMaker;
    std::unique_ptr<ScopedService<Maker<IDataSentakuActions>>> workersMaker;
    std::unique_ptr<ScopedService<IHyperlinkNavigator>> browser;
    std::unique_ptr<TDataSentakuBox> box;
};

// ---- choosing -------------------------------------------------------------------------------------------

TEST_F(SentakuBoxTest, AFreeDataSetIsChosenByF12EnterOrDoubleClick) {
    // Mode 0 here. The client/server checks at the end pass 1.
    ASSERT_TRUE(connect(0));
    // The four ways an operator chooses a row. Each pass opens a fresh dialog so the previous
    // result does not carry over.
    enum Trigger { F12Key, Enter, DoubleClick, F12Button };
    for (Trigger how : {F12Key, Enter, DoubleClick, F12Button}) {
        SCOPED_TRACE(how);
        // Cleared first, so the expectations below can only pass if this pass's choice set both
        // paths.
        SysDef.DataDir.clear();
        SysDef.SharedDataPath.clear();
        open(3);
        select(2);
        switch (how) {
        case F12Key: key(Qt::Key_F12); break;
        case Enter: key(Qt::Key_Return); break;
        case DoubleClick: grid().OnDblClick(); break;
        case F12Button: box->F12->Click(); break;
        }
        // Success closes with OK, sets both the data directory and the shared path to the row's
        // folder, and shows no box.
        EXPECT_FALSE(box->isVisible());
        EXPECT_EQ(box->result(), mrOk);
        EXPECT_EQ(SysDef.DataDir, folder(2));
        EXPECT_EQ(SysDef.SharedDataPath, folder(2));
        EXPECT_TRUE(ui->boxes().empty());
    }
}

// The keyboard alone: Tab stops only where the focus shows, the upper buttons among them, and a button
// with the focus answers Space and Enter as its click does.
TEST_F(SentakuBoxTest, TabReachesTheUpperButtonsAndEveryStopAnswersItsKeys) {
    ASSERT_TRUE(connect(0));
    open(0);
    select(2);
    std::vector<QWidget*> stops;
    // Records where the focus lands after each of fourteen Tab presses. The checks below look only
    // at those landing widgets.
    for (int i = 0; i < 14; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        stops.push_back(QApplication::focusWidget());
    }
    auto reached = [&](const char* name) {
        return std::any_of(stops.begin(), stops.end(), [name](QWidget* w) { return w && w->objectName() == name; });
    };
    for (QWidget* w : stops) {
        ASSERT_NE(w, nullptr);
        // Only TxPlButton stops are checked for showing their focus. Any other widget passes this
        // check.
        auto* key = qobject_cast<TxPlButton*>(w);
        EXPECT_TRUE(!key || key->HasFocus()) << "a stop that shows no focus: " << w->objectName().toStdString();
    }
    for (const char* name : {"PerfectGrid1", "btnDataInfo", "btnListUpdate", "btnSearch"})
        EXPECT_TRUE(reached(name)) << name;

    // The update confirmation; seeing it proves the key reached the button as a click.
    const char* const ask = "データリストの更新を行います。\rよろしいですか？";
    for (Qt::Key k : {Qt::Key_Space, Qt::Key_Return}) {
        SCOPED_TRACE(k);
        box->btnListUpdate->setFocus(Qt::TabFocusReason);
        ui->clear();
        // Answered No so that no update pass starts.
        ui->answer(mrNo);
        QTest::keyClick(box->btnListUpdate, k);
        EXPECT_TRUE(IsOneBox(*ui, {.type = MsgDlgType::Confirmation, .text = ask}));
    }
}

// Enter chooses as F12 does, also once the details dialog has been open and closed again.
TEST_F(SentakuBoxTest, EnterStillChoosesAfterTheDetailsDialogClosed) {
    ASSERT_TRUE(connect(0));
    SysDef.DataDir.clear();
    open(3);
    select(2);
    // Arms a handler for the next modal window that presses Escape in its focused widget. The
    // details dialog opened by btnDataInfo then closes without blocking the check.
    test::onNextModal([](QWidget* w) { QTest::keyClick(w->focusWidget() ? w->focusWidget() : w, Qt::Key_Escape); });
    box->btnDataInfo->click();
    ASSERT_TRUE(box->isVisible());
    // Return goes to the dialog itself after the details dialog's modal loop has ended.
    test::pressKey(*box, "Return");
    EXPECT_FALSE(box->isVisible());
    EXPECT_EQ(box->result(), mrOk);
    EXPECT_EQ(SysDef.DataDir, folder(2));
}

TEST_F(SentakuBoxTest, AnEmptyRowWarnsAndTheDialogStays) {
    ASSERT_TRUE(connect(0));
    for (int k : {int(Qt::Key_F12), int(Qt::Key_Return)}) {
        open(3);
        // Folder 5 has no information record, so its row holds no data set.
        select(5);
        ui->clear();
        // The warning has a single Yes button; after it the dialog must stay open with no result
        // and no path.
        ui->answer(mrYes);
        key(k);
        ASSERT_TRUE(IsOneBox(*ui, {.type = MsgDlgType::Warning,
                                   .text = "このフォルダには財務データがありません。\r",
                                   .buttons = std::vector<int>{mrYes}}));
        EXPECT_TRUE(box->isVisible());
        EXPECT_EQ(box->ModalResult, mrNone);
        EXPECT_TRUE(box->ResultPath.empty());
        EXPECT_TRUE(SysDef.DataDir.empty());
        // Hidden so the loop's next open starts from a closed dialog.
        box->hide();
    }
}

TEST_F(SentakuBoxTest, ADataSetInUseOrDamagedIsRefused) {
    ASSERT_TRUE(connect(0));
    // In use: the state box with the holder.
    TDataInfomationRec& used = info->recs[folder(1)];
    // used is a reference into the store, so this change reaches what the dialog reads. Status 2
    // marks the data set as held.
    used.STATUS = 2;
    // The state box is expected to show this code as 11 under the operator heading.
    used.OPCODE = 100000011;
    used.OPERATOR = "デモ担当者";
    open(3);
    select(1);
    ui->answer(mrOk);
    key(Qt::Key_F12);
    ASSERT_TRUE(IsOneBox(*ui, {.kind = BoxKind::MessageDialog, .caption = "選択データの状態"}));
    const RecordedBox& b = ui->boxes()[0];
    // This refusal uses message kind 1 and red text.
    EXPECT_EQ(b.messageInfo.Kind, 1);
    EXPECT_EQ(b.messageInfo.Color, clRed);
    EXPECT_EQ(b.text, "このデータは使用中のため処理が行えません。\r前回、異常終了した場合は情報ボタンを押してデータの状態を回復して下さい。");
    EXPECT_EQ(b.messageInfo.Details, (std::vector<std::string>{"【データフォルダ】", "　" + folder(1), "", "【オペレータ】",
                                                               "　11", "", "【オペレータ名】", "　デモ担当者"}));
    // No agreement text: the box only informs.
    EXPECT_TRUE(b.messageInfo.AgreeText.empty());
    EXPECT_TRUE(box->isVisible());
    EXPECT_TRUE(SysDef.DataDir.empty());

    // Marked damaged (status 10): refused without the state box.
    ui->clear();
    used.STATUS = 10;
    key(Qt::Key_F12);
    EXPECT_TRUE(ui->boxes().empty());
    EXPECT_TRUE(box->isVisible());
    EXPECT_TRUE(box->ResultPath.empty());

    // The status cannot be read and the damage check finds the database damaged: the row turns red.
    used.STATUS = 1;
    // Reading the status now throws. With DataHasonCheckKbn 1, the dialog is expected to run the
    // damage check on the chosen folder.
    info->failStatusRead = true;
    SysDef.DataHasonCheckKbn = 1;
    std::vector<std::string> checked;
    // The hook records which folder was checked and sets DataHasonState to 1, which the row then
    // shows as damaged.
    OnDataHasonCheck = [&](const std::string&, const std::string& f, bool) -> std::uint32_t {
        checked.push_back(f);
        SysDef.DataHasonState = 1;
        return 0;
    };
    key(Qt::Key_F12);
    EXPECT_EQ(checked, std::vector<std::string>{folder(1)});
    const int row = rowOf(1);
    // Damage shows in four places: the status cell, a red back colour, the version text, and the
    // row's record.
    EXPECT_EQ(grid().CellValue(row, col::DataStatus), 1);
    EXPECT_EQ(grid().RowBackColor(row), 0x0000FFu);
    EXPECT_EQ(grid().CellText(row, col::Version), "破損");
    EXPECT_EQ(box->GetRowDataListRec(row).DATA_STATUS, 1);
    EXPECT_TRUE(box->isVisible());
    // A damaged row's F12 is disabled: the key does nothing.
    info->failStatusRead = false;
    // Moving away and back makes the dialog recompute the key captions for the damaged row,
    // leaving F12 without a command text.
    select(2);
    select(1);
    EXPECT_EQ(box->F12->CaptionA.Caption(), "F12:");
    checked.clear();
    key(Qt::Key_F12);
    // No damage check ran, so F12 did nothing at all.
    EXPECT_TRUE(checked.empty());
    EXPECT_TRUE(box->isVisible());
}

TEST_F(SentakuBoxTest, UpdateForbiddenRowIsRefusedOnlyWhereTheDataSetIsOpened) {
    // Set before connecting, so the loaded list carries the lock on REC 1.
    exec("UPDATE DATALIST SET UPDATE_LOCK=1 WHERE REC=1");
    ASSERT_TRUE(connect(0));
    // Scoped to this check: every data set reports that it needs an update.
    ScopedService<Maker<IDbUpdateCheck>> updateCheck(makerOf<IDbUpdateCheck, UpdateNeededCheck>());
    // Type 0 opens the data set, and there an update-forbidden row is refused.
    open(0);
    select(1);
    ui->answer(mrOk);
    key(Qt::Key_F12);
    ASSERT_TRUE(IsOneBox(*ui, {.kind = BoxKind::MessageBox2,
                               .text = "このデータは「データの更新」処理を行うことが禁止されています。\r"
                                       "データを選択したい場合は、「データ選択」画面の[情報]ボタンを押し「データの詳細情報」画面を開き\r"
                                       "[データの更新: 禁止する]項目のチェックを外してください。\r"
                                       "または、過去バージョンのプログラムを起動し選択してください。"}));
    EXPECT_TRUE(box->isVisible());
    EXPECT_TRUE(SysDef.DataDir.empty());

    // Type 3 chooses without the update rule, and the same row goes through.
    open(3);
    select(1);
    key(Qt::Key_F12);
    EXPECT_EQ(box->result(), mrOk);
    EXPECT_EQ(SysDef.DataDir, folder(1));
}

TEST_F(SentakuBoxTest, ChoosingADestination) {
    ASSERT_TRUE(connect(0));
    struct Case {
        int syoriType, rec;
        const char* message;   // nullptr: chosen
    } cases[] = {
        {2, 1, "このデータは現在選択中のデータです。\r他の場所を選んで下さい。"},
        {2, 2, "選択したパスには既にデータが存在します。\r他の場所を選んで下さい。"},
        {4, 3, "選択したパスには既にデータが存在します。\r他の場所を選んで下さい。"},
        {2, 6, nullptr},
        {4, 7, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rec);
        // Folder 1 is the current data set in every case. Choosing it is refused as the current
        // one, choosing 2 or 3 hits existing data, and 6 and 7 are free.
        SysDef.DataDir = folder(1);
        SysDef.SharedDataPath = folder(1);
        SysDef.SelectResultText.clear();
        ui->clear();
        open(c.syoriType);
        select(c.rec);
        if (c.message)
            ui->answer(mrOk);
        key(Qt::Key_F12);
        if (c.message) {
            ASSERT_TRUE(IsOneBox(*ui, {.text = c.message}));
            EXPECT_TRUE(box->isVisible());
            EXPECT_TRUE(SysDef.SelectResultText.empty());
            box->hide();
        } else {
            EXPECT_TRUE(ui->boxes().empty());
            EXPECT_EQ(box->result(), mrOk);
            // The result text names the chosen folder twice, as PATH1 and PATH2 joined by a
            // carriage return.
            EXPECT_EQ(SysDef.SelectResultText, "PATH1=" + folder(c.rec) + "\rPATH2=" + folder(c.rec));
        }
        EXPECT_EQ(SysDef.DataDir, folder(1)) << "the current data set stays selected";
    }
}

TEST_F(SentakuBoxTest, BringBackAndTakeOutHandTheRowToSaveOrRestore) {
    ASSERT_TRUE(connect(0));
    struct Case {
        const char* mode;
        int rec;
        const char* worker;    // nullptr: refused
    } cases[] = {
        {"Backup", 1, "DataHozon:/media/usb/transfer"},
        {"Backup", 5, nullptr},
        {"Restore", 5, "DataFukugen:/media/usb/transfer"},
        {"Restore", 1, "DataFukugen:/media/usb/transfer"},
    };
    // A backup from empty folder 5 is refused. A restore goes to the worker both into empty folder
    // 5 and onto folder 1's existing data.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + std::to_string(c.rec));
        SysDef.DataDir.clear();
        workerCalls->clear();
        ui->clear();
        // Type 5 takes the mode and the transfer path as parameters. The path reaches the worker
        // and appears after its colon.
        open(5, {"OnlySA_Syori=" + std::string(c.mode), "OnlySA_BackupPath=/media/usb/transfer"});
        select(c.rec);
        if (!c.worker)
            ui->answer(mrOk);
        key(Qt::Key_F12);
        if (c.worker) {
            EXPECT_EQ(*workerCalls, std::vector<std::string>{c.worker});
            EXPECT_EQ(box->result(), mrOk);
            // Even a restore into an empty slot leaves that slot's folder as the data directory.
            EXPECT_EQ(SysDef.DataDir, folder(c.rec));
            EXPECT_TRUE(ui->boxes().empty());
        } else {
            ASSERT_TRUE(IsOneBox(*ui, {.text = "この場所にはデータがありません。他の場所を選んで下さい。"}));
            EXPECT_TRUE(workerCalls->empty());
            EXPECT_TRUE(box->isVisible());
            EXPECT_TRUE(box->ResultPath.empty());
            box->hide();
        }
    }
}

// ---- keys -------------------------------------------------------------------------------------------

TEST_F(SentakuBoxTest, FunctionKeysReachTheirWorkersUnlessTheirKeyIsOff) {
    ASSERT_TRUE(connect(0));
    open(0);
    select(1);
    // F1 opens the manual page file01.html through the recording navigator.
    key(Qt::Key_F1);
    EXPECT_EQ(pages, std::vector<std::string>{ManualPagePath("file01.html")});
    // F3 is pressed last on a data row and must call nothing. F5 to F8 each call one worker, in
    // key order.
    for (int k : {int(Qt::Key_F5), int(Qt::Key_F6), int(Qt::Key_F7), int(Qt::Key_F8), int(Qt::Key_F3)})
        key(k);
    EXPECT_EQ(*workerCalls, (std::vector<std::string>{"DataDelete", "DataHozon:", "DataFukugen:", "DataListPrint"}))
        << "F3 is off on a data row";
    workerCalls->clear();

    // F2 starts a copy; Esc ends it and frees the source again.
    box->CopySourcePath = folder(1);
    // With a source set, F2 calls the copy worker. The dialog itself marks the copy pending and
    // relabels F2 as paste.
    key(Qt::Key_F2);
    EXPECT_EQ(box->CopyPending, 1);
    EXPECT_EQ(box->FKey(2)->CaptionA.Caption(), "F2:貼り付け");
    // With a copy pending, Esc cancels the copy instead of closing. The source path is cleared and
    // its folder's status written back to 1.
    key(Qt::Key_Escape);
    EXPECT_EQ(box->CopyPending, 0);
    EXPECT_TRUE(box->CopySourcePath.empty());
    EXPECT_EQ(info->statusWrites, (std::vector<std::pair<std::string, int>>{{folder(1), 1}}));
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(*workerCalls, std::vector<std::string>{"DataCopyPaste"});
    workerCalls->clear();

    // An empty row: delete, save and copy are off, F3 creates.
    select(5);
    // On an empty row F5, F6 and F2 call nothing and leave no copy pending; only F3 reaches a
    // worker.
    for (int k : {int(Qt::Key_F5), int(Qt::Key_F6), int(Qt::Key_F2), int(Qt::Key_F3)})
        key(k);
    EXPECT_EQ(*workerCalls, std::vector<std::string>{"DataCreate"});
    EXPECT_EQ(box->CopyPending, 0);

    // Esc without a copy closes with cancel.
    key(Qt::Key_Escape);
    // With nothing pending, Esc closes with cancel. NoCloseConfirm is expected to be 1, and no box
    // is shown.
    EXPECT_FALSE(box->isVisible());
    EXPECT_EQ(box->result(), mrCancel);
    EXPECT_EQ(box->NoCloseConfirm, 1);
    EXPECT_TRUE(ui->boxes().empty());
}

namespace {

// Workers that each open a box of their own, in which the operator presses a key before closing it.
class BoxOpeningWorkers : public FakeWorkers {
public:
    using FakeWorkers::FakeWorkers;
    // Each override runs its own modal box first, so the log entry appears only after that box has
    // closed.
    void DataCopyPaste(TDataSentakuBox& b) override {
        box(b);
        FakeWorkers::DataCopyPaste(b);
    }
    void DataCreate(TDataSentakuBox& b) override {
        box(b);
        FakeWorkers::DataCreate(b);
    }
    void DataDelete(TDataSentakuBox& b) override {
        box(b);
        FakeWorkers::DataDelete(b);
    }
    std::int32_t DataHozon(TDataSentakuBox& b, const std::string& F) override {
        box(b);
        return FakeWorkers::DataHozon(b, F);
    }
    std::int32_t DataFukugen(TDataSentakuBox& b, const std::string& F) override {
        box(b);
        return FakeWorkers::DataFukugen(b, F);
    }
    void DataListPrint(TDataSentakuBox& b) override {
        box(b);
        FakeWorkers::DataListPrint(b);
    }

private:
    // The box is parented to the dialog. The zero-delay timer fires inside exec, types Tab into
    // the box and rejects it.
    static void box(TDataSentakuBox& owner) {
        QDialog dlg(&owner);
        QTimer::singleShot(0, &dlg, [&dlg] {
            QTest::keyClick(&dlg, Qt::Key_Tab);
            dlg.reject();
        });
        // A box that the key could not reach still ends.
        QTimer::singleShot(10000, &dlg, [&dlg] { dlg.done(-99); });
        EXPECT_EQ(dlg.exec(), QDialog::Rejected);
    }
};

} // namespace

// A key's command that opens a box runs once: the keys typed in the box do not let the key-up, still on
// its way from the grid to the dialog, reach the dialog a second time.
TEST_F(SentakuBoxTest, AFunctionKeyWhoseCommandOpensABoxRunsItOnce) {
    ASSERT_TRUE(connect(0));
    auto calls = workerCalls;
    // Replaces the fixture's worker maker for this check's scope only.
    ScopedService<Maker<IDataSentakuActions>> boxes(makerFn<IDataSentakuActions>([calls] { return new BoxOpeningWorkers(calls); }));
    open(0);
    struct Case {
        Qt::Key key;
        int rec;
        const char* worker;
    };
    // F3 runs on empty folder 5, where it creates; the other keys run on data row 1.
    const Case cases[] = {
        {Qt::Key_F5, 1, "DataDelete"},      {Qt::Key_F6, 1, "DataHozon:"}, {Qt::Key_F7, 1, "DataFukugen:"},
        {Qt::Key_F8, 1, "DataListPrint"},   {Qt::Key_F2, 1, "DataCopyPaste"}, {Qt::Key_F3, 5, "DataCreate"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.worker);
        select(c.rec);
        workerCalls->clear();
        key(c.key);
        // Exactly one call is expected: a second would mean the key-up ran the command again after
        // the box closed.
        EXPECT_EQ(*workerCalls, std::vector<std::string>{c.worker});
        EXPECT_TRUE(box->isVisible());
        // Clears the copy left pending by F2 and rebuilds the captions, so the next key meets the
        // normal key set.
        box->CopyPending = 0;
        box->SetFKeyCaptions();
    }
    // Every box that opened was the workers' own dialog; the dialog raised none of its message
    // boxes.
    EXPECT_TRUE(ui->boxes().empty());
}

// ---- sorting and searching ------------------------------------------------------------------------

TEST_F(SentakuBoxTest, HeaderClicksSortAndReverse) {
    // REC 3 gets an older major version, so it sorts last when the version column descends.
    exec("UPDATE DATALIST SET VER_MAJOR=11 WHERE REC=3");
    ASSERT_TRUE(connect(0));
    open(0);
    // Emits the header signal directly. Sections are offset by one because column -1 occupies
    // section 0.
    auto click = [&](int c) { emit grid().horizontalHeader()->sectionClicked(c + 1); };
    click(col::Code);
    EXPECT_EQ(codesShown(), (std::vector<std::string>{"D001", "D002", "D003", "D004"}));
    // The first click sorts ascending, marks the header with ▲ and moves the current row to the
    // top.
    EXPECT_EQ(grid().HeaderText(col::Code), "コード▲");
    EXPECT_EQ(grid().CurRow(), 0);
    // Clicking the same column again reverses the order.
    click(col::Code);
    EXPECT_EQ(codesShown(), (std::vector<std::string>{"D004", "D003", "D002", "D001"}));
    EXPECT_EQ(grid().HeaderText(col::Code), "コード▼");
    // Two clicks on Version give ascending, then descending, which is kept in SortCol and
    // SortDesc.
    click(col::Version);
    click(col::Version);
    EXPECT_EQ(box->SortCol, col::Version);
    EXPECT_EQ(box->SortDesc, 1);
    const std::vector<std::string> byVersion = codesShown();
    ASSERT_EQ(byVersion.size(), 4u);
    EXPECT_EQ(byVersion.back(), "D003") << "the oldest version last when descending";
    // A newly clicked column starts ascending again.
    click(col::Code);
    EXPECT_EQ(box->SortDesc, 0);
    EXPECT_EQ(codesShown(), (std::vector<std::string>{"D001", "D002", "D003", "D004"}));
    click(col::Cloud);
    EXPECT_EQ(box->SortCol, col::Code) << "the cloud column does not sort";
}

TEST_F(SentakuBoxTest, IncrementalSearchFindsTheNextCodeAfterTheCurrentRow) {
    // A1 is a prefix of A100, of a150 when case is ignored, and of A1 itself, while B200 never
    // matches.
    exec("UPDATE DATALIST SET DATACODE='A100' WHERE REC=1");
    exec("UPDATE DATALIST SET DATACODE='B200' WHERE REC=2");
    exec("UPDATE DATALIST SET DATACODE='a150' WHERE REC=3");
    exec("UPDATE DATALIST SET DATACODE='A1' WHERE REC=4");
    ASSERT_TRUE(connect(0));
    open(0);
    select(1);
    // The timer interval grows with the text: 500 after one character, 1000 after two.
    key(Qt::Key_A);
    EXPECT_EQ(box->IncSerchTimer->interval(), 500);
    key(Qt::Key_1);
    EXPECT_EQ(box->IncSerchTimer->interval(), 1000);
    EXPECT_TRUE(box->IncSerchTimer->isActive());
    EXPECT_TRUE(box->txtIncSerch->isVisible());
    EXPECT_EQ(box->txtIncSerch->text().toStdString(), "A1");
    EXPECT_EQ(grid().CurRow(), rowOf(1)) << "nothing moves before the timer";
    // Runs the timer's handler at once instead of waiting for the timeout.
    box->IncSerchTimerTimer();
    EXPECT_EQ(grid().CurRow(), rowOf(3)) << "the first match after the current row, case ignored";
    EXPECT_FALSE(box->txtIncSerch->isVisible());
    EXPECT_TRUE(box->IncSerchText.empty());
    EXPECT_EQ(box->IncSerchTimer->interval(), 0);
    EXPECT_FALSE(box->IncSerchTimer->isActive());

    for (int expected : {4, 1}) {   // on to REC 4, then round to the top
        key(Qt::Key_A);
        key(Qt::Key_1);
        // Matching starts after the current row. From REC 3 the next A1 prefix is REC 4's A1, and
        // after REC 4 only REC 1's A100 is left, above it.
        box->IncSerchTimerTimer();
        EXPECT_EQ(grid().CurRow(), rowOf(expected));
    }

    // A ninth character counts but is not shown.
    for (int k : {Qt::Key_A, Qt::Key_1, Qt::Key_0, Qt::Key_0, Qt::Key_Minus, Qt::Key_Slash, Qt::Key_X, Qt::Key_Y})
        key(k);
    // The edit shows at most eight characters.
    EXPECT_EQ(box->txtIncSerch->text().toStdString(), "A100-/XY");
    // The ninth character still enters IncSerchText, and the search uses all nine.
    key(Qt::Key_Z);
    EXPECT_EQ(box->IncSerchText, "A100-/XYZ");
    EXPECT_EQ(box->txtIncSerch->text().toStdString(), "A100-/XY");
    EXPECT_EQ(box->IncSerchTimer->interval(), 1000);
    box->IncSerchTimerTimer();
    EXPECT_EQ(grid().CurRow(), rowOf(1)) << "no code matches: the row stays";
}

// ---- refresh ----------------------------------------------------------------------------------------

TEST_F(SentakuBoxTest, RefreshEmptiesARowWhoseDataSetIsGoneAndRereadsOthers) {
    // REC 3 loses its registered name, so the refresh has to take one from the data set.
    exec("UPDATE DATALIST SET ENTTEXT='' WHERE REC=3");
    ASSERT_TRUE(connect(0));
    open(0);
    select(4);
    // Without rarev.uvu, GetDataInfoRecByPath reports no data set for folder 2.
    fs::remove(folder(2) + "/rarev.uvu");
    ASSERT_TRUE(fs::exists(folder(2) + "/vqacc.ini"));
    // Refreshing a row whose data set is gone returns false.
    EXPECT_FALSE(box->DataListRefresh(rowOf(2)));
    EXPECT_TRUE(grid().CellText(rowOf(2), col::Name).empty());
    EXPECT_TRUE(grid().CellText(rowOf(2), col::Code).empty());
    // Name, company and code are cleared in the catalogue, while PASNAME keeps the folder so the
    // slot stays.
    EXPECT_EQ(value("SELECT COALESCE(ENTTEXT,'') || '|' || COALESCE(SHOUGOU,'') || '|' || COALESCE(DATACODE,'') || '|' || "
                    "PASNAME FROM DATALIST WHERE REC=2"),
              "||" + std::string("|") + folder(2));
    EXPECT_FALSE(fs::exists(folder(2) + "/vqacc.ini"));
    EXPECT_TRUE(fs::exists(folder(2))) << "only the status file goes";

    // A row without a registered name takes the company name of its data set.
    box->DataListRefresh(rowOf(3));
    EXPECT_EQ(grid().CellText(rowOf(3), col::Name), "会社3");
    EXPECT_EQ(value("SELECT ENTTEXT || '|' || DATACODE FROM DATALIST WHERE REC=3"), "会社3|D003");
    EXPECT_EQ(grid().CurRow(), rowOf(4)) << "the current row stays";

    // A damaged row is only shown red again; nothing is read.
    exec("UPDATE DATALIST SET DATA_STATUS=1 WHERE REC=1");
    // Reopened so the list loads with DATA_STATUS 1 on REC 1.
    open(0);
    info->iniReads.clear();
    // Painted white first, so any red afterwards comes from the refresh.
    grid().SetRowBackColor(rowOf(1), 0xFFFFFF);
    box->DataListRefresh(rowOf(1));
    EXPECT_TRUE(info->iniReads.empty());
    EXPECT_EQ(grid().RowBackColor(rowOf(1)), 0x0000FFu);
    EXPECT_EQ(grid().CellValue(rowOf(1), col::DataStatus), 1);
}

TEST_F(SentakuBoxTest, RefreshRebuildsTheMembersOfACombinedDataSet) {
    // REC 1 becomes combined with three subfolders. 001 has a data set and a record, 003 has only
    // rarev.uvu, and 002 is empty.
    exec("UPDATE DATALIST SET GASSAN=1 WHERE REC=1");
    for (const char* name : {"001", "002", "003"})
        fs::create_directories(folder(1) + "/" + name);
    fs::copy(folder(2) + "/rarev.uvu", folder(1) + "/001/rarev.uvu");
    fs::copy(folder(2) + "/rarev.uvu", folder(1) + "/003/rarev.uvu");
    info->recs[folder(1)].GASSANKBN = 1;
    info->recs[folder(1) + "/001"] = infoOf("D101", "支店一", "2024/04/01", "2025/03/31");
    ASSERT_TRUE(connect(0));
    open(0);
    box->DataListRefresh(rowOf(1));

    // Positions follow the listing of the folder; one without a data set still takes its position.
    std::vector<std::string> order;
    // The expected positions come from GetSubFolderList's order rather than from any assumed order
    // of the folder listing.
    uAccFunction2::GetSubFolderList(folder(1), 1, order);
    std::vector<std::string> expected;
    // Position i + 1 counts every listed subfolder, empty 002 included. 003 has no record and is
    // expected stored as 破損データ with status 1.
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (order[i] == "001")
            expected.push_back(std::to_string(i + 1) + "|" + folder(1) + "/001|支店一|0");
        else if (order[i] == "003")
            expected.push_back(std::to_string(i + 1) + "|" + folder(1) + "/003|破損データ|1");
    }
    // Sorted as strings to match ORDER BY ROWNO; with three subfolders the positions are single
    // digits.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(rows("SELECT ROWNO, PASNAME, ENTTEXT, DATA_STATUS FROM CHILD_DATALIST WHERE REC=1 ORDER BY ROWNO"), expected);
    const int entry = rowOf(1);
    // The entry, its two members and the next entry must all be in the grid.
    ASSERT_GE(grid().Rows(), entry + 3);
    // The member rows follow the entry, numbered in list order.
    std::vector<std::string> names, expectedNames;
    // Member names carry a two-digit number in list order, 01 then 02, whatever their folder
    // positions.
    for (const std::string& n : order)
        if (n == "001" || n == "003")
            expectedNames.push_back((expectedNames.empty() ? "01 " : "02 ") +
                                    std::string(n == "001" ? "支店一" : "破損データ"));
    for (int r = entry + 1; r <= entry + 2; ++r) {
        EXPECT_EQ(grid().CellValue(r, col::Gassan), 10);
        names.push_back(grid().CellText(r, col::Name));
    }
    EXPECT_EQ(names, expectedNames);
    EXPECT_EQ(grid().CellValue(entry + 3, -1), 2) << "the next entry follows the members";

    // Pasted onto another combined entry, the members follow under the new folder.
    box->CopySourceIndex = static_cast<int>(grid().CellValue(entry, col::EntryIndex));
    // The next entry, REC 2, is made combined in memory only, as the paste target.
    box->RowRecord(entry + 3)->GASSAN = 1;
    box->CopyChildRows(entry + 3);
    std::vector<std::string> copied;
    // Each member keeps its ROWNO and subfolder name, with the parent folder replaced by
    // folder(2).
    for (const std::string& line : expected) {
        const std::string rowNo = line.substr(0, line.find('|'));
        const std::string name = line.find("/001|") != std::string::npos ? "001" : "003";
        copied.push_back(rowNo + "|" + folder(2) + "/" + name);
    }
    EXPECT_EQ(rows("SELECT ROWNO, PASNAME FROM CHILD_DATALIST WHERE REC=2 ORDER BY ROWNO"), copied);
    EXPECT_EQ(box->GetRowDataListRec(entry).PASNAME, folder(1)) << "the source keeps its own";

    // A full reset drops the members from the catalogue and their folders from the disk, nothing else.
    box->ResetChildRows(entry, 1);
    EXPECT_EQ(value("SELECT COUNT(*) FROM CHILD_DATALIST WHERE REC=1"), "0");
    for (const char* name : {"001", "002", "003"})
        EXPECT_FALSE(fs::exists(folder(1) + "/" + name)) << name;
    // The entry's own data file and the paste target's stay.
    EXPECT_TRUE(fs::exists(folder(1) + "/rarev.uvu"));
    EXPECT_TRUE(fs::exists(folder(2) + "/rarev.uvu"));
}

TEST_F(SentakuBoxTest, RepositioningFindsTheRowWhateverTheCaseOrTheDataRootForm) {
    ASSERT_TRUE(connect(0));
    open(0);
    // The loaded record of REC 3 is the one to find again.
    TDataListRec rec = box->GetRowDataListRec(rowOf(3));
    // Upper-casing the folder's ASCII letters must still find the same row.
    rec.PASNAME = catalogue::upperAscii(rec.PASNAME);
    box->SelectDataListRow(1, rec);
    EXPECT_EQ(grid().CurRow(), rowOf(3));
    rec.PASNAME = folder(4);   // another folder under the same number: no match, the top row
    box->SelectDataListRow(1, rec);
    EXPECT_EQ(grid().CurRow(), 1);
    rec.PASNAME.clear();       // without a folder the number alone decides
    box->SelectDataListRow(70000, rec);
    EXPECT_EQ(grid().CurRow(), rowOf(3));
}

TEST_F(SentakuBoxTest, UpdateButtonAsksShowsProgressAndCanBeCancelled) {
    ASSERT_TRUE(connect(0));
    open(0);
    // No: nothing is read.
    ui->answer(mrNo);
    box->btnListUpdate->click();
    ASSERT_TRUE(IsOneBox(*ui, {.type = MsgDlgType::Confirmation,
                               .text = "データリストの更新を行います。\rよろしいですか？",
                               .buttons = std::vector<int>{mrYes, mrNo}}));
    EXPECT_TRUE(info->iniReads.empty());

    // Yes: each row in turn with its progress line; cancel stops after the row being refreshed.
    std::vector<std::string> lines;
    TxAnimeProgressDialog& progress = *box->xAnimeProgressDialog1;
    // After each folder is read, the hook records the progress line and checks the caption. It
    // presses cancel while folder 3 is in hand.
    info->onIniRead = [&](const std::string& f) {
        lines.push_back(progress.InfoLabel().toStdString());
        EXPECT_TRUE(progress.Showing());
        EXPECT_EQ(progress.Caption().toStdString(), "更新中");
        if (f == folder(3))
            progress.cancelButton()->click();
    };
    ui->answer(mrYes);
    box->btnListUpdate->click();
    finishProgress(progress);
    // Cancel during folder 3 still lets that row complete, and folder 4 is never read.
    EXPECT_EQ(info->iniReads, (std::vector<std::string>{folder(1), folder(2), folder(3)}));
    // The progress line numbers rows from 1.
    EXPECT_EQ(lines, (std::vector<std::string>{"データリスト（1行目）の更新中…", "データリスト（2行目）の更新中…",
                                               "データリスト（3行目）の更新中…"}));
    EXPECT_FALSE(progress.Showing());
    EXPECT_TRUE(box->isEnabled());
    EXPECT_TRUE(box->isVisible());

    // Cancel pressed as the loop turns between rows, the way the user's click arrives, stops the
    // pass after the row in hand; the list stays usable.
    info->iniReads.clear();
    // A queued click is delivered only when the loop next processes events, which happens after
    // folder 2's read has returned.
    info->onIniRead = [&](const std::string& f) {
        if (f == folder(2))
            QMetaObject::invokeMethod(progress.cancelButton(), &QPushButton::click, Qt::QueuedConnection);
    };
    ui->answer(mrYes);
    box->btnListUpdate->click();
    EXPECT_TRUE(progress.Showing()) << "the pass ran to its end inside the click";
    finishProgress(progress);
    // The pass stops after folder 2, and the dialog stays enabled.
    EXPECT_EQ(info->iniReads, (std::vector<std::string>{folder(1), folder(2)}));
    EXPECT_TRUE(box->isEnabled());

    // A whole pass without cancel re-reads every data set.
    info->iniReads.clear();
    info->onIniRead = nullptr;
    ui->answer(mrYes);
    box->btnListUpdate->click();
    finishProgress(progress);
    EXPECT_EQ(info->iniReads, (std::vector<std::string>{folder(1), folder(2), folder(3), folder(4)}));

    // A disabled list refuses.
    ui->clear();
    // With the grid disabled, the update handler refuses with a one-line box.
    grid().setEnabled(false);
    ui->answer(mrOk);
    box->btnListUpdateClick();
    ASSERT_TRUE(IsOneBox(*ui, {.text = "データリストが応答状態ではないので処理は行えません。"}));
}

// ---- client/server ----------------------------------------------------------------------------------

// A data folder inside the server's data area (the only place its file operations may touch).
class ServerFolder {
public:
    // Reads the server's data directory from the ZR_FB_SERVER_DATA line of fbserver.env;
    // substr(18) drops the 18-character key and its equals sign. Without it path stays empty.
    explicit ServerFolder(const std::string& from) {
        std::ifstream in(ZR_BINARY_DIR + "/fbserver.env");
        std::string line, data;
        while (std::getline(in, line))
            if (line.rfind("ZR_FB_SERVER_DATA=", 0) == 0)
                data = line.substr(18);
        if (data.empty())
            return;
        // The process id and this object's address keep the base directory apart for each run and
        // each object.
        base = data + "/sentaku-" + std::to_string(::getpid()) + "-" +
               std::to_string(reinterpret_cast<std::uintptr_t>(this));
        path = base + "/0001";
        fs::create_directories(path);
        // Only rarev.uvu is copied, the file GetDataInfoRecByPath requires.
        fs::copy(from + "/rarev.uvu", path + "/rarev.uvu");
    }
    // Removes the whole base and ignores errors, so cleanup never fails the check.
    ~ServerFolder() {
        std::error_code ec;
        if (!base.empty())
            fs::remove_all(base, ec);
    }
    std::string base, path;
};

TEST_F(SentakuBoxTest, ClientServerRefreshAsksTheServerForTheDataSet) {
    ServerFolder server(folder(1));
    ASSERT_FALSE(server.path.empty()) << "no Firebird test server: run the tests through tools/test.sh";
    // 0002 exists on the server but holds no data set.
    const std::string gone = server.base + "/0002";
    fs::create_directories(gone);
    // Every slot inside the server's data area; only the first holds a data set there.
    exec("UPDATE DATALIST SET PASNAME=REPLACE(PASNAME, '" + sysDir + "', '" + server.base + "')");
    // REC 1 loses its name, so it must be filled from the server's record.
    exec("UPDATE DATALIST SET ENTTEXT='' WHERE REC=1");
    info->recs[server.path] = infoOf("S001", "サーバー会社", "2024/04/01", "2025/03/31");
    ASSERT_TRUE(connect(1));
    open(0);
    select(3);
    ui->answer(mrYes);
    box->btnListUpdate->click();
    finishProgress(*box->xAnimeProgressDialog1);
    EXPECT_EQ(value("SELECT ENTTEXT || '|' || DATACODE FROM DATALIST WHERE REC=1"), "サーバー会社|S001");
    EXPECT_EQ(grid().CellText(rowOf(1), col::Name), "サーバー会社");
    EXPECT_EQ(value("SELECT COALESCE(ENTTEXT,'') || '|' || COALESCE(SHOUGOU,'') || '|' || PASNAME FROM DATALIST WHERE REC=2"),
              "||" + gone);
    EXPECT_TRUE(grid().CellText(rowOf(2), col::Name).empty());
    // Only the one folder that has a data set is re-read, and exactly once.
    EXPECT_EQ(std::count(info->iniReads.begin(), info->iniReads.end(), server.path), 1);
    EXPECT_EQ(info->iniReads.size(), 1u) << "only the data set the server reports is read";
    EXPECT_EQ(grid().CurRow(), rowOf(3)) << "the current entry is chosen again after the reload";
    // The single box is the update confirmation.
    EXPECT_EQ(ui->boxes().size(), 1u);
}

TEST_F(SentakuBoxTest, ClientServerLockColumnLocksReleasesAndNamesAnotherHolder) {
    ServerFolder server(folder(1));
    ASSERT_FALSE(server.path.empty()) << "no Firebird test server: run the tests through tools/test.sh";
    // Only REC 1 moves onto the server folder, carrying folder 1's record with it.
    exec("UPDATE DATALIST SET PASNAME='" + server.path + "' WHERE REC=1");
    info->recs[server.path] = info->recs[folder(1)];
    ASSERT_TRUE(connect(1));
    open(0);
    const int row = rowOf(1);
    select(1);
    // Clicks REC 1's lock cell through the grid's cell-click handler.
    auto lockClick = [&] { grid().OnCellClick(row, col::LockMark); };

    // The first click locks: DATALOCK 10 in both catalogue and grid, the ImageList1[1] picture,
    // and status 3 written.
    lockClick();
    EXPECT_EQ(value("SELECT DATALOCK FROM DATALIST WHERE REC=1"), "10");
    EXPECT_EQ(grid().CellValue(row, col::DataLock), 10);
    EXPECT_EQ(grid().CellPicture(row, col::LockMark).toImage(), box->ImageList1[1].toImage());
    EXPECT_EQ(info->recs[server.path].STATUS, 3);

    // The second click releases: DATALOCK 0, the ImageList1[0] picture and status 1, with no box.
    lockClick();
    EXPECT_EQ(value("SELECT DATALOCK FROM DATALIST WHERE REC=1"), "0");
    EXPECT_EQ(grid().CellPicture(row, col::LockMark).toImage(), box->ImageList1[0].toImage());
    EXPECT_EQ(info->recs[server.path].STATUS, 1);
    EXPECT_TRUE(ui->boxes().empty());

    // Locked by someone else: the holder is named and the lock stays.
    lockClick();
    // Locked again, then the record's holder is changed to another operator's code and name, so
    // the release is refused.
    info->recs[server.path].OPCODE = 100000011;
    info->recs[server.path].OPERATOR = "デモ担当者";
    ui->answer(mrOk);
    lockClick();
    ASSERT_TRUE(IsOneBox(*ui, {.caption = "ロックデータの状態",
                               .text = "このデータは違うオペレータによりロックされているため解除は行えません。"}));
    EXPECT_EQ(ui->boxes()[0].messageInfo.Details,
              (std::vector<std::string>{"【データフォルダ】", "　" + server.path, "", "【オペレータ】", "　11", "",
                                        "【オペレータ名】", "　デモ担当者"}));
    EXPECT_EQ(value("SELECT DATALOCK FROM DATALIST WHERE REC=1"), "10");
    EXPECT_EQ(info->recs[server.path].STATUS, 3);

    // Being saved: the state box, nothing changes.
    ui->clear();
    info->recs[server.path].STATUS = 4;
    ui->answer(mrOk);
    lockClick();
    ASSERT_TRUE(IsOneBox(*ui, {.caption = "選択データの状態", .text = "このデータは保存中のため処理が行えません。"}));
    // While the data set is being saved, the lock stays at 10.
    EXPECT_EQ(value("SELECT DATALOCK FROM DATALIST WHERE REC=1"), "10");

    // In use counts as usable in client/server mode: F12 chooses it.
    info->recs[server.path].STATUS = 2;
    // Opened fresh with type 3 while the record says status 2; in client/server mode F12 chooses
    // it.
    open(3);
    select(1);
    key(Qt::Key_F12);
    EXPECT_EQ(box->result(), mrOk);
    EXPECT_EQ(SysDef.DataDir, server.path);
}

} // namespace
} // namespace zr::testcat
