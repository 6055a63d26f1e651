// The shared-data selection dialog on a shared drive Z: of real folders (copies of built data sets with
// their status files) under a fixture mount table, with the real catalogue control and system
// database: which drives it offers, the list rebuilt from the folders or read from the shared
// catalogue copy, sorting, the choice and its refusals, the incremental search, the list update and
// the details in shared mode. The details dialog is a double that records what it was given.
#include "catalog_fixture.h"

#include "common/press_key.h"
#include "common/one_box.h"
#include "data/DateSerial.h"
#include "datasets/DataSentakuCompanions.h"
#include "datasets/z5ServerSentaku.h"
#include "datasets/z5ServerSentakuRules.h"
#include "platform/ini_file.h"
#include "ui/PerfectGrid.h"
#include "ui/xEdit.h"
#include "ui/xPlButton.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTest>
#include <QTimer>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QToolButton>

#include <filesystem>

namespace zr::testcat {
namespace {

namespace fs = std::filesystem;
namespace scol = servercol;

// The details dialog: answers as the test says and keeps what the shared-data dialog gave it.
struct SyosaiLog {
    // Execute fills these from what the dialog set on the double. -1 and true are left only if
    // Execute never ran.
    std::int32_t ShareMode = -1;
    bool NameEditable = true;
    std::string DataFolder;
    // clear and rebuilt are the answers the test sets in advance. Execute hands them back as
    // StatusClear and Rebuilt.
    bool clear = false, rebuilt = false;
    // shown counts Execute calls, so a test can tell that the details were opened exactly once.
    int shown = 0;
};
// This double stands behind IDataSyosaiInfoBox. Setup ignores its argument, and Execute always
// returns mrOk after swapping values with the log.
class RecordingSyosai : public IDataSyosaiInfoBox {
public:
    // The log is shared through shared_ptr, so each double the maker builds writes into the same
    // SyosaiLog the test reads.
    explicit RecordingSyosai(std::shared_ptr<SyosaiLog> log) : log_(std::move(log)) {}
    void Setup(std::int32_t) override {}
    std::int32_t Execute() override {
        ++log_->shown;
        log_->ShareMode = ShareMode;
        log_->NameEditable = NameEditable;
        log_->DataFolder = DataFolder;
        StatusClear = log_->clear;
        Rebuilt = log_->rebuilt;
        return mrOk;
    }

private:
    std::shared_ptr<SyosaiLog> log_;
};

class ServerSentakuTest : public SharedDriveTest {
protected:
    void SetUp() override {
        SharedDriveTest::SetUp();
        // Stops when the base set-up failed fatally, so no database or service set-up runs on a
        // half-built drive.
        if (HasFatalFailure())
            return;
        RunMode = 0;
        ShareFolderName = "zuvudizizav";
        // With automatic list update off, a later showing reads the catalogue copy instead of the
        // folders, and the loading test relies on this.
        SysDef.DataListUpdate = 0;
        SysDef.DataHasonCheckKbn = 0;
        // A copy of the shared_ptr goes into the maker's lambda, so every RecordingSyosai reports
        // to this test's syosai.
        auto log = syosai;
        syosaiMaker_ = std::make_unique<ScopedService<Maker<IDataSyosaiInfoBox>>>(
            makerFn<IDataSyosaiInfoBox>([log] { return new RecordingSyosai(log); }));
        ASSERT_TRUE(connect(0));
        // Both catalogue tables are emptied, so the first open() finds an empty catalogue and
        // rebuilds it from the folders.
        exec("DELETE FROM SERVERDATALIST");
        exec("DELETE FROM CHILD_SERVERDATALIST");
    }
    void TearDown() override {
        // Destroys the dialog and runs pending deferred deletions while the details maker is still
        // installed. Only then is the maker removed, before the base tear-down.
        box.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        syosaiMaker_.reset();
        SharedDriveTest::TearDown();
    }

    // This is the full folder path of a named area, the form the grid's folder column shows.
    std::string area(const std::string& name) const { return shareRoot + "/" + name; }
    // sv0001 a data set, sv0002 a combined one with two members, sv0003 empty, sv0004 damaged.
    void standardAreas() {
        dataArea(area("sv0001"), "共有商事", "S001", {{"DATAINFO", "NENDO", "1"}});
        // GASSANKBN 1 marks sv0002 as combined. Its members 001 and 002 carry GASSANKBN 10 and the
        // same code S002.
        dataArea(area("sv0002"), "合算工業", "S002", {{"DATAINFO", "GASSANKBN", "1"}, {"DATAINFO", "NENDO", "3"}});
        dataArea(area("sv0002/001"), "店一", "S002", {{"DATAINFO", "GASSANKBN", "10"}});
        dataArea(area("sv0002/002"), "店二", "S002", {{"DATAINFO", "GASSANKBN", "10"}});
        // sv0003 is a bare folder with no status file, and the list shows it as an empty area.
        fs::create_directories(area("sv0003"));
        // STATUS 10 in DATASTS marks sv0004 as damaged. The rebuilt catalogue then holds
        // DATA_STATUS 1 for it.
        dataArea(area("sv0004"), "破損商会", "S004", {{"DATASTS", "STATUS", "10"}, {"DATAINFO", "NENDO", "2"}});
    }

    TServerSentakuBox& open(const std::string& Drive = "Z") {
        // An existing box is reused, so a later open() shows the same dialog again. A new one is
        // made only after box.reset().
        if (!box)
            box = std::make_unique<TServerSentakuBox>();
        EXPECT_TRUE(box->InitOK);
        // The stored letter is set before Setup(1). Processing events afterwards lets the focus
        // and the key bar settle before the test looks.
        box->KyoyuDrive = Drive;
        box->Setup(1);
        box->show();
        box->activateWindow();
        grid().setFocus();
        QCoreApplication::processEvents();
        return *box;
    }
    template <class W>
    W& control(const char* Name) {
        return test::widget<W>(*box, Name);
    }
    TPerfectGrid& grid() { return control<TPerfectGrid>("PerfectGrid1"); }
    std::string cell(int r, int c) { return grid().CellText(r, c); }
    QComboBox& drives() { return control<QComboBox>("cmbDrive"); }
    std::string hint() { return control<QPlainTextEdit>("HintArea").toPlainText().toStdString(); }
    // 0 names the ESC button, and any other n names "F" followed by n.
    TxPlButton& keyButton(int n) { return control<TxPlButton>(n == 0 ? "ESC" : ("F" + std::to_string(n)).c_str()); }
    std::string key(int n) { return keyButton(n).CaptionA.Caption(); }
    // A click on the header of grid column Col (the grid's column -1 is the first section).
    void clickHeader(int Col) { test::clickSection(*grid().horizontalHeader(), Col + 1); }
    // Finds a row by its folder. On no match it records a failure and returns row 0, so the test
    // can go on.
    int rowOf(const std::string& Name) {
        for (int r = 0; r < grid().Rows(); ++r)
            if (cell(r, scol::Folder) == area(Name))
                return r;
        ADD_FAILURE() << "no row for " << Name;
        return 0;
    }
    // Gives each row's folder relative to the share root, for example "sv0002/001" for a member
    // row.
    std::vector<std::string> folderColumn() {
        std::vector<std::string> out;
        for (int r = 0; r < grid().Rows(); ++r)
            out.push_back(fs::path(cell(r, scol::Folder)).lexically_relative(shareRoot).string());
        return out;
    }
    // Reads a DATASTS key from the area's status file, with "-" standing for a missing key.
    std::string status(const std::string& Folder, const std::string& Key) {
        return IniFile(Folder + "/vqacc.ini").readString("DATASTS", Key, "-");
    }
    void choose(int Row) {
        box->show();
        grid().setFocus();
        grid().SetCurCell(Row, 0);
        // ModalResult is reset to mrNone before F12, so a result left from an earlier choice
        // cannot pass for this one.
        box->ModalResult = mrNone;
        test::pressKey(*box, "F12");
    }

    std::shared_ptr<SyosaiLog> syosai = std::make_shared<SyosaiLog>();
    std::unique_ptr<TServerSentakuBox> box;

private:
    std::unique_ptr<ScopedService<Maker<IDataSyosaiInfoBox>>> syosaiMaker_;
};

// ---- drives --------------------------------------------------------------------------------------------

TEST_F(ServerSentakuTest, OnlyAMountedShareIsOfferedAndAStoredLetterFallsBackToIt) {
    standardAreas();
    // Y has a share folder on disk but no mount entry. It is not offered, and the stored "Y" falls
    // back to Z.
    fs::create_directories(root + "/mnt/y/zuvudizizav/sv0001");   // Y is configured but not mounted
    open("Y");
    ASSERT_EQ(drives().count(), 1);
    EXPECT_EQ(drives().itemText(0).toStdString(), "Z: " + mount);
    // The dropped list shows the drive whole, however long its mount point.
    EXPECT_GT(drives().view()->minimumWidth(), drives().fontMetrics().horizontalAdvance(drives().itemText(0)));
    EXPECT_EQ(box->KyoyuDrive, "Z");
    ASSERT_GT(grid().Rows(), 0);
    // Row 0's folder lies directly in the share root, so the rows come from Z's share and not from
    // Y's folder.
    EXPECT_EQ(fs::path(cell(0, scol::Folder)).parent_path().string(), shareRoot) << "the list is the share's";
    EXPECT_TRUE(ui->boxes().empty());
}

TEST_F(ServerSentakuTest, WithoutAMountedShareTheListIsEmptyAndAsksForAMapping) {
    standardAreas();
    // With the share unmounted, the drive list holds only the not-found message and no letter is
    // chosen.
    writeMounts(false);
    open("Z");
    ASSERT_EQ(drives().count(), 1);
    EXPECT_EQ(drives().itemText(0).toStdString(), "[zuvudizizav]が見つかりません");
    EXPECT_EQ(box->KyoyuDrive, "");
    EXPECT_EQ(grid().Rows(), 0);
    EXPECT_EQ(key(4), "F4:") << "no shared root to add an area to";
    EXPECT_EQ(hint(), "[共有割当]ボタンよりネットワーク上の共有フォルダをドライブに割り当てて下さい。");
    // Nothing was read from or written to the unmounted share's catalogue copy.
    EXPECT_EQ(value("SELECT COUNT(*) FROM SERVERDATALIST"), "0");

    // The answer is queued before the click, so the mount button's failure message returns at
    // once.
    ui->answer(mrOk);
    control<QToolButton>("btnMount").click();
    EXPECT_TRUE(IsOneBox(*ui, {.type = MsgDlgType::Information,
                               .text = "ネットワークドライブの割り当てAPIの呼び出しに失敗しました。\r"
                                       "OSの機能からネットワークドライブの割り当てを行って下さい。",
                               .buttons = std::vector<int>{mrOk}}));
}

TEST_F(ServerSentakuTest, ARootWithoutAreasOffersToCreateOne) {
    // A mounted root with no areas still offers F4, with the hint asking for one to be created.
    open("Z");
    EXPECT_EQ(grid().Rows(), 0);
    EXPECT_EQ(key(4), "F4:領域追加");
    EXPECT_EQ(hint(), "［F4］でﾃﾞｰﾀ領域を作成してください。");
}

// ---- loading -------------------------------------------------------------------------------------------

TEST_F(ServerSentakuTest, AnEmptyCatalogueIsRebuiltFromTheFoldersAndLaterShowingsReadIt) {
    standardAreas();
    open("Z");
    // The first load sorts by the folder column ascending, which the ▲ in its header shows.
    EXPECT_EQ(grid().HeaderText(scol::Folder), "データフォルダ▲");
    EXPECT_EQ(folderColumn(),
              (std::vector<std::string>{"sv0001", "sv0002", "sv0002/001", "sv0002/002", "sv0003", "sv0004"}));
    const int corp = rowOf("sv0001"), combined = rowOf("sv0002"), empty = rowOf("sv0003"), broken = rowOf("sv0004");
    EXPECT_EQ(cell(corp, scol::No), "1");
    EXPECT_EQ(cell(corp, scol::Name), "共有商事");
    EXPECT_EQ(cell(corp, scol::Nendo), "1 期");
    EXPECT_EQ(cell(corp, scol::Kikan), "2024/04/01 ～ 2025/03/31");
    // Member rows show a two-digit number before the name and leave the entry-number column blank.
    EXPECT_EQ(cell(combined + 1, scol::Name), "01 店一");
    EXPECT_EQ(cell(combined + 2, scol::Name), "02 店二");
    EXPECT_EQ(cell(combined + 1, scol::No), "");
    EXPECT_EQ(cell(combined + 2, scol::No), "");
    // sv0003 has no status file, so it shows the placeholder name, a period made of the separator
    // alone and no fiscal year.
    EXPECT_EQ(cell(empty, scol::Name), "空き領域");
    EXPECT_EQ(cell(empty, scol::Kikan), "～");
    EXPECT_EQ(cell(empty, scol::Nendo), "");
    EXPECT_EQ(grid().RowBackColor(broken), kServerDamagedColor);
    EXPECT_EQ(grid().RowBackColor(corp), 0xFFFFFFu);
    EXPECT_EQ(grid().RowBackColor(combined), kServerOddRowColor);
    EXPECT_EQ(value("SELECT DATA_STATUS FROM SERVERDATALIST WHERE PASNAME='" + area("sv0004") + "'"), "1");
    // Four entries, sv0001 to sv0004, go into SERVERDATALIST under letter Z and group 10000. The
    // two members go into CHILD_SERVERDATALIST.
    EXPECT_EQ(value("SELECT COUNT(*) FROM SERVERDATALIST WHERE DRIVELETTER='Z' AND GROUPID=10000"), "4");
    EXPECT_EQ(value("SELECT COUNT(*) FROM SERVERDATALIST WHERE DRIVELETTER<>'Z'"), "0");
    EXPECT_EQ(value("SELECT COUNT(*) FROM CHILD_SERVERDATALIST WHERE DRIVELETTER='Z'"), "2");
    // The members follow their entry's row.
    EXPECT_EQ(cell(combined + 2, scol::Folder), area("sv0002/002"));
    EXPECT_EQ(fs::path(cell(combined + 2, scol::Folder)).parent_path().string(), cell(combined, scol::Folder));
    // The grid's four hint lines are all in view, the last one too.
    const QPlainTextEdit& hintArea = control<QPlainTextEdit>("HintArea");
    // Four lines make three newlines. A scrollbar maximum of 0 means all four lines fit without
    // scrolling.
    EXPECT_EQ(hintArea.toPlainText().count(QLatin1Char('\n')), 3);
    EXPECT_TRUE(hintArea.toPlainText().endsWith(QStringLiteral("［ﾃﾞｰﾀ選択］で行います。")));
    EXPECT_EQ(hintArea.verticalScrollBar()->maximum(), 0) << "a hint line is cut";

    // The second showing, automatic update off: the catalogue is read, no folder is touched.
    const auto stamp = fs::last_write_time(area("sv0001/vqacc.ini"));
    exec("UPDATE SERVERDATALIST SET ENTTEXT='カタログの名前' WHERE PASNAME='" + area("sv0001") + "'");
    const std::vector<std::string> before = rows("SELECT * FROM SERVERDATALIST ORDER BY REC");
    box->hide();
    open("Z");
    EXPECT_EQ(cell(rowOf("sv0001"), scol::Name), "カタログの名前");
    EXPECT_EQ(fs::last_write_time(area("sv0001/vqacc.ini")), stamp);
    // sv0003 still has no status file, so the second showing wrote to no folder.
    EXPECT_FALSE(fs::exists(area("sv0003/vqacc.ini")));
    EXPECT_EQ(rows("SELECT * FROM SERVERDATALIST ORDER BY REC"), before);
    EXPECT_TRUE(ui->boxes().empty());
}

TEST_F(ServerSentakuTest, TheFiscalYearHeaderSortsDescendingWithEmptyAreasLastAndTheSortIsStored) {
    standardAreas();
    open("Z");
    grid().SetCurCell(0, 0);
    clickHeader(scol::Nendo);
    // The second click on the same header turns the sort descending, shown by the ▼.
    clickHeader(scol::Nendo);
    EXPECT_EQ(grid().HeaderText(scol::Nendo), "会計年度▼");
    // The order is sv0002 (year 3) with its members, then sv0004 (2), then sv0001 (1), and last
    // sv0003 with no year.
    EXPECT_EQ(folderColumn(),
              (std::vector<std::string>{"sv0002", "sv0002/001", "sv0002/002", "sv0004", "sv0001", "sv0003"}));
    // The sort is checked in the conditions table after close().
    box->close();
    // The conditions table keeps the sort as its code (the fiscal year is 2), read back as column 4.
    EXPECT_EQ(value("SELECT SORTCOL || '|' || SORTTYPE FROM KENSAKUJYOKEN WHERE OPCODE=100000010 AND LISTTYPE=1"),
              "2|1");
    // A fresh box has to read the sort back from the conditions table to show ▼ again.
    box.reset();
    open("Z");
    EXPECT_EQ(grid().HeaderText(scol::Nendo), "会計年度▼");
    EXPECT_EQ(folderColumn().front(), "sv0002");
}

// ---- the choice ----------------------------------------------------------------------------------------

TEST_F(ServerSentakuTest, TheChoiceRefusesWhatCannotBeFetchedAndTakesTheRest) {
    standardAreas();
    // sv0002's second member is damaged here. sv0005 is added only to lose its folder later.
    IniFile(area("sv0002/002/vqacc.ini")).writeInteger("DATASTS", "STATUS", 10);
    dataArea(area("sv0005"), "消える商店", "S005");
    open("Z");
    // A damaged data set cannot be chosen: its key is bare.
    grid().SetCurCell(rowOf("sv0004"), 0);
    EXPECT_EQ(key(12), "F12:");

    // A member row does nothing.
    choose(rowOf("sv0002") + 1);
    EXPECT_EQ(box->ModalResult, mrNone);
    EXPECT_TRUE(ui->boxes().empty());
    EXPECT_FALSE(keyButton(12).isEnabled());

    // A combined data set with a damaged member.
    ui->answer(mrOk);
    choose(rowOf("sv0002"));
    ASSERT_TRUE(IsOneBox(*ui, {.kind = BoxKind::MessageDialog, .caption = "選択データの状態",
                               .text = serverrules::kDamagedMemberText}));
    // The details name the damaged member's folder under a heading, indented with a full-width
    // space.
    const std::vector<std::string> details = ui->boxes().front().messageInfo.Details;
    ASSERT_GE(details.size(), 2u);
    EXPECT_EQ(details[0], "【データフォルダ】");
    EXPECT_EQ(details[1], "　" + area("sv0002/002"));
    EXPECT_EQ(box->ModalResult, mrNone);
    ui->clear();

    // An empty area that another workstation is filling.
    IniFile(area("sv0003/vqacc.ini")).writeInteger("DATASTS", "SHARE_STATUS", 2);
    ui->answer(mrOk);
    choose(rowOf("sv0003"));
    EXPECT_TRUE(IsOneBox(*ui, {.type = MsgDlgType::Information,
                               .text = "この領域は、現在データが作成されている可能性があるため選択できません。"}));
    ui->clear();

    // A folder deleted by hand since the list was read.
    const int gone = rowOf("sv0005");
    fs::remove_all(area("sv0005"));
    ui->answer(mrOk);
    choose(gone);
    EXPECT_TRUE(IsOneBox(*ui, {.type = MsgDlgType::Information,
                               .text = "共有サーバーが起動していない、接続が切断されている または "
                                       "共有サーバー上のデータ領域が削除された可能性があります。\r"
                                       "共有サーバーが起動している場合は [更新]ボタンを押しデータリストの再作成を行って下さい。"}));
    ui->clear();

    // A sound data set closes with mrOk and fills the selected folder, name and drive.
    choose(rowOf("sv0001"));
    EXPECT_EQ(box->ModalResult, mrOk);
    EXPECT_EQ(box->SelectPasName, area("sv0001"));
    EXPECT_EQ(box->SelectEntText, "共有商事");
    EXPECT_EQ(box->KyoyuDrive, "Z");
    EXPECT_TRUE(ui->boxes().empty());
}

// ---- incremental search --------------------------------------------------------------------------------

TEST_F(ServerSentakuTest, TypedCodeFindsTheNextRowInEitherCaseAndWraps) {
    // Searching for "A1" matches A10 and a1 in either case, but not B1. Starting at row 0, the
    // first search lands on row 2, the next wraps to row 0, and the third goes back to row 2.
    dataArea(area("sv0001"), "一", "A10");
    dataArea(area("sv0002"), "二", "B1");
    dataArea(area("sv0003"), "三", "a1");
    open("Z");
    ASSERT_EQ(grid().Rows(), 3);
    grid().SetCurCell(0, 0);
    grid().setFocus();
    QCoreApplication::processEvents();
    ASSERT_TRUE(grid().hasFocus());
    const TxEdit& typed = control<TxEdit>("txtIncSerch");
    QTimer& timer = control<QTimer>("IncSerchTimer");
    for (int expected : {2, 0, 2}) {
        const int before = grid().CurRow();
        QTest::keyClick(&grid(), Qt::Key_A);
        // The search takes the key: the grid's own search does not move the row.
        EXPECT_EQ(grid().CurRow(), before);
        QTest::keyClick(&grid(), Qt::Key_1);
        EXPECT_EQ(typed.text().toStdString(), "A1");
        EXPECT_TRUE(typed.isVisibleTo(box.get()));
        EXPECT_EQ(timer.interval(), 1000);
        // Firing timeout directly stands for the pause after the last key, so the search runs
        // without waiting one second.
        QMetaObject::invokeMethod(&timer, "timeout");   // the pause after the last key has passed
        EXPECT_EQ(grid().CurRow(), expected);
        EXPECT_FALSE(typed.isVisibleTo(box.get()));
        // After the search the typed field is hidden and the timer's interval is back to 0.
        EXPECT_EQ(timer.interval(), 0);
    }
}

// ---- list update and details ---------------------------------------------------------------------------

TEST_F(ServerSentakuTest, TheListUpdateAsksCancelsTheSearchAndRebuilds) {
    standardAreas();
    // A stored condition in use, with code "S00", is applied at open. sv0003 has no code and is
    // filtered out.
    exec("INSERT INTO KENSAKUJYOKEN (OPCODE, LISTTYPE, JYOKENUSE, DATATYPE, CODETYPE, DATACODE, DATANAME, TANTO, "
         "DATAVER, SORTCOL, SORTTYPE) VALUES (100000010, 1, 1, 0, 0, 'S00', '', 0, '', 0, 0)");
    open("Z");
    EXPECT_TRUE(control<QToolButton>("btnSearchCancel").isEnabled());
    EXPECT_EQ(folderColumn(), (std::vector<std::string>{"sv0001", "sv0002", "sv0002/001", "sv0002/002", "sv0004"}));
    // Removing this file from sv0001 makes the rebuilt list show it as an empty area, which proves
    // the update rereads the folders.
    fs::remove(area("sv0001/rarev.uvu"));
    ui->answer(mrYes);
    control<QToolButton>("btnListUpdate").click();
    EXPECT_TRUE(IsOneBox(*ui, {.type = MsgDlgType::Confirmation,
                               .text = "データリストの更新を行います。検索実行中のため検索は解除されます。\rよろしいですか？"}));
    EXPECT_FALSE(control<QToolButton>("btnSearchCancel").isEnabled());
    // Six rows again show that the update dropped the search condition.
    EXPECT_EQ(folderColumn().size(), 6u) << "the search is no longer in use";
    EXPECT_EQ(cell(rowOf("sv0001"), scol::Name), "空き領域");
    EXPECT_EQ(cell(rowOf("sv0001"), scol::Kikan), "～");
    EXPECT_EQ(cell(rowOf("sv0003"), scol::Name), "空き領域");
}

TEST_F(ServerSentakuTest, DetailsClearAHangingStateAndARebuildClearsTheDamage) {
    standardAreas();
    IniFile ini(area("sv0001/vqacc.ini"));
    // STATUS 2 together with an OPCODE in the status file leaves sv0001 in the state the details
    // dialog is asked to clear.
    ini.writeInteger("DATASTS", "STATUS", 2);
    ini.writeInteger("DATASTS", "OPCODE", 100000010);
    open("Z");
    // With StatusClear answered true, the status file's STATUS becomes 1, and the grid's share
    // value and the catalogue's DATALOCK both go to 0.
    syosai->clear = true;
    grid().SetCurCell(rowOf("sv0001"), 0);
    control<QToolButton>("btnDataInfo").click();
    EXPECT_EQ(syosai->shown, 1);
    // In shared mode the details get ShareMode 1, a name that cannot be edited and the area's
    // folder.
    EXPECT_EQ(syosai->ShareMode, 1);
    EXPECT_FALSE(syosai->NameEditable);
    EXPECT_EQ(syosai->DataFolder, area("sv0001"));
    EXPECT_EQ(status(area("sv0001"), "STATUS"), "1");
    EXPECT_EQ(grid().CellValue(rowOf("sv0001"), scol::ShareValue), 0);
    EXPECT_EQ(value("SELECT DATALOCK FROM SERVERDATALIST WHERE PASNAME='" + area("sv0001") + "'"), "0");

    syosai->clear = false;
    // With Rebuilt answered true on damaged sv0004, STATUS is reset to 1 and DATA_STATUS to 0, and
    // the row loses the damaged colour.
    syosai->rebuilt = true;
    ASSERT_EQ(grid().RowBackColor(rowOf("sv0004")), kServerDamagedColor);
    grid().SetCurCell(rowOf("sv0004"), 0);
    control<QToolButton>("btnDataInfo").click();
    EXPECT_EQ(status(area("sv0004"), "STATUS"), "1");
    EXPECT_EQ(value("SELECT DATA_STATUS FROM SERVERDATALIST WHERE PASNAME='" + area("sv0004") + "'"), "0");
    EXPECT_NE(grid().RowBackColor(rowOf("sv0004")), kServerDamagedColor);
    EXPECT_TRUE(ui->boxes().empty());
}

// ---- the area keys ------------------------------------------------------------------------------------

TEST_F(ServerSentakuTest, ABareAreaKeyReachesNothing) {
    standardAreas();
    open("Z");
    // The first member row of sv0002 has F5 bare, so pressing it must show no message.
    grid().SetCurCell(rowOf("sv0002") + 1, 0);
    ASSERT_EQ(key(5), "F5:");
    test::pressKey(*box, "F5");
    EXPECT_TRUE(ui->boxes().empty());
}

// ---- written back for the selection dialog -------------------------------------------------------------

TEST_F(ServerSentakuTest, ARowWrittenBackReachesTheCatalogueCopyAndTheStatusFile) {
    standardAreas();
    open("Z");
    // The selection dialog's copy of the shared row, renamed and locked there.
    TDataListRec row;
    row.GROUPID = SysDef.GroupId;
    row.PASNAME = area("sv0001");
    row.NETDRIVE = 1;
    row.DATACODE = "S001";
    // SHOUGOU is taken from the catalogue itself, so only the name and the lock flags differ from
    // the stored row.
    row.SHOUGOU = value("SELECT SHOUGOU FROM SERVERDATALIST WHERE PASNAME='" + area("sv0001") + "'");
    row.NENDO = 1;
    row.KISHU = date::encode(2024, 4, 1);
    row.KIMATU = date::encode(2025, 3, 31);
    row.ENTTEXT = "新しい名前";
    row.UPDATE_LOCK = 1;
    row.READ_ONLY = 1;
    // WriteBackRow puts the new name and the lock flags into both the catalogue copy and the
    // area's status file.
    box->WriteBackRow(row);
    EXPECT_EQ(value("SELECT ENTTEXT || '|' || UPDATE_LOCK FROM SERVERDATALIST WHERE PASNAME='" + area("sv0001") + "'"),
              "新しい名前|1");
    IniFile ini(area("sv0001/vqacc.ini"));
    EXPECT_EQ(ini.readString("DATAINFO", "DATALISTNAME", ""), "新しい名前");
    EXPECT_EQ(ini.readString("DATASTS", "UPDATE_LOCK", ""), "1");
    EXPECT_EQ(ini.readString("DATASTS", "READ_ONLY", ""), "1");

    EXPECT_TRUE(box->ChangeShareStatus(area("sv0001"), 2));
    // A second change to the same value returns false. The stored SHARE_STATUS stays 2 until the
    // change back to 1 succeeds.
    EXPECT_FALSE(box->ChangeShareStatus(area("sv0001"), 2));
    EXPECT_EQ(status(area("sv0001"), "SHARE_STATUS"), "2");
    EXPECT_TRUE(box->ChangeShareStatus(area("sv0001"), 1));
    EXPECT_EQ(status(area("sv0001"), "SHARE_STATUS"), "1");
}

} // namespace
} // namespace zr::testcat
