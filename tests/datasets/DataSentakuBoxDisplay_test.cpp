// The data-set selection dialog on catalogues made by the data-root builder: opened by its ID through
// the plug-in host with the wizard's lines, the parameter lines and their refusals, captions and
// column layouts per connection mode, the list filters, the drawing of rows, the close rules by kind,
// the key bar and hints, and the search buttons.
#include "catalog_fixture.h"

#include "common/one_box.h"
#include "datasets/DataListKensakuBox.h"
#include "datasets/DataSentakuBox.h"
#include "platform/system_colors.h"
#include "ui/PerfectGrid.h"
#include "ui/PluginFormHost.h"
#include "common/forms_test_support.h"
#include "ui/uAccInterface.h"
#include "ui/xComboBox.h"
#include "ui/xPlButton.h"

#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextCursor>
#include <QTest>
#include <QToolButton>

#include <map>
#include <stdexcept>

namespace zr::testcat {
namespace {

namespace col = sentakucol;

// The update dialog's version check is another part's: this one answers from a table of versions and
// notes what it was asked.
struct UpdateCheckLog {
    // Verdict per version text: a version missing from the map gets 0 from CheckDbUpdate, so only
    // the versions a test lists here count as needing an update.
    std::map<std::string, int> needed;   // version text -> verdict
    // One entry per CheckDbUpdate call, in call order, duplicates kept; RowsAsDrawn compares the
    // whole sequence, so both the number of calls and their order matter.
    std::vector<std::string> asked;      // "mode/version"
};
// The checker keeps its verdict between calls: UpdateNeeded reports whatever the most recent
// CheckDbUpdate found, so the dialog must call them in that order for each row.
class TableUpdateCheck : public IDbUpdateCheck {
public:
    // Holds a reference, not a copy: the fixture's `updates` log must outlive every checker, which
    // holds because TearDown drops the service before the fixture itself goes away.
    explicit TableUpdateCheck(UpdateCheckLog& log) : log_(log) {}
    // Logs the call first, then looks the version up; with needed["12.0.0"] = 1, checking "12.0.0"
    // gives 1 and checking "12.0.1" gives 0.
    void CheckDbUpdate(std::int32_t Mode, const std::string& Version) override {
        log_.asked.push_back(std::to_string(Mode) + "/" + Version);
        const auto it = log_.needed.find(Version);
        verdict_ = it == log_.needed.end() ? 0 : it->second;
    }
    // Before any check this is 0, the initial value of verdict_.
    std::int32_t UpdateNeeded() const override { return verdict_; }

private:
    UpdateCheckLog& log_;
    std::int32_t verdict_ = 0;
};

// Key=value lines separated by CR LF, as the host passes them. The tests show they give kind 3,
// conditions on, JyokenList.DATATYPE -13 and DATAVERKIND 1, the major-version match for 12.
const char* const kWizardLines = "SyoriType=3\r\nJyokenSet=1\r\nDataType=-13\r\nCodeType=0\r\nDataVerMajor=12";

// Joins the ESC caption, F1 to F8 and F12 with single spaces, skipping F9 to F11. Each caption
// carries its own "Fn:" prefix, so a key without a function still shows as "F2:" and the string
// keeps a fixed shape.
std::string keyBar(const TDataSentakuBox& b) {
    std::string out = b.ESC->CaptionA.Caption();
    for (int k = 1; k <= 8; ++k)
        out += " " + b.FKey(k)->CaptionA.Caption();
    return out + " " + b.F12->CaptionA.Caption();
}

// REC of the entry rows in grid order (member rows have an empty "No").
std::vector<int> entryRecs(const TDataSentakuBox& b) {
    // Walks the grid, not DispList, so it reports what is actually drawn; column -1 holds the
    // row's REC.
    std::vector<int> out;
    // An empty "No" cell marks a member row, which is left out, so a combined entry appears once.
    for (int r = 0; r < b.PerfectGrid1->Rows(); ++r)
        if (!b.PerfectGrid1->CellText(r, col::No).empty())
            out.push_back(static_cast<int>(b.PerfectGrid1->CellValue(r, -1)));
    return out;
}

// Only entry rows can match, so for a combined entry this gives the entry's own row; -1 when the
// REC is not drawn at all, which callers guard with ASSERT_GE.
int rowOf(const TDataSentakuBox& b, int rec) {
    for (int r = 0; r < b.PerfectGrid1->Rows(); ++r)
        if (!b.PerfectGrid1->CellText(r, col::No).empty() && b.PerfectGrid1->CellValue(r, -1) == rec)
            return r;
    return -1;
}

// Reads the filter's result from DispList, which indexes DataList, independently of the grid;
// comparing it with entryRecs checks that the list and the drawing agree.
std::vector<int> recsOf(const TDataSentakuBox& b) {
    std::vector<int> out;
    for (std::int32_t i : b.DispList)
        out.push_back(b.DataList[static_cast<std::size_t>(i)].REC);
    return out;
}

// Each test builds the catalogue through CatalogTest, connects in a chosen mode, then opens the
// dialog through the host with open() or directly with shown().
class SentakuBoxDisplayTest : public CatalogTest {
protected:
    // Each test starts in run mode 0 with OemKind 0, a table-driven update checker and a
    // registered dialog; tests change RunMode and OemKind themselves where a case needs it.
    void SetUp() override {
        CatalogTest::SetUp();
        // If the catalogue could not be built, the remaining setup would only add errors.
        if (HasFatalFailure())
            return;
        RunMode = 0;
        OemKind = 0;
        // This title appears in the end-of-application question that
        // CloseByKindWritesSettingsAndStoresTheSort expects for kind 1.
        SysDef.AppTitle = "コルベル財務";
        // The maker builds a fresh TableUpdateCheck on each request, all writing to the one
        // `updates` log, so verdicts a test puts in `needed` before opening the dialog are seen by
        // every check.
        updateCheck_ = std::make_unique<ScopedService<Maker<IDbUpdateCheck>>>(
            makerFn<IDbUpdateCheck>([this] { return std::make_unique<TableUpdateCheck>(updates); }));
        // Registering again is harmless, as RegisteredUnderItsIdAndOpenedByTheHost shows.
        RegisterDataSentakuBox();
    }
    void TearDown() override {
        // Dialogs that closed free themselves: let them go while the data module still exists.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The service goes before the base teardown, after the deferred deletes have let closed
        // dialogs go.
        updateCheck_.reset();
        CatalogTest::TearDown();
    }

    // Opens the dialog by its ID as the wizard does (modal); `act` runs on the shown dialog and ends it.
    int open(const std::string& lines, const std::function<void(TDataSentakuBox&)>& act) {
        // Set only when the modal hook fires, so a host that refuses to open is reported as a
        // failure.
        bool ran = false;
        // The hook runs inside the dialog's modal loop, while OpenPluginForm is still on the
        // stack, so `act` sees the dialog exactly as the wizard would leave it.
        test::onNextModal([&](QWidget* w) {
            auto* box = qobject_cast<TDataSentakuBox*>(w);
            ran = true;
            // Any other modal widget, a message box for instance, fails the test and `act` is
            // skipped.
            if (!box) {
                ADD_FAILURE() << "no selection dialog open";
                return;
            }
            act(*box);
        });
        // The tests see 2 after Esc or reject, 3 after closing kind 1, and -1 when the host
        // refuses to open.
        const int result = OpenPluginForm(kDataSentakuFormID, 1, lines);
        // The dialog frees itself on closing; flushing the deferred deletes here makes it gone
        // before the caller checks the message boxes or the database.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (!ran)
            ADD_FAILURE() << "the dialog never ran its modal loop";
        return result;
    }

    // A dialog prepared as a modal start prepares it, shown without a loop, to look at.
    std::unique_ptr<TDataSentakuBox> shown(const std::vector<std::string>& lines) {
        // Built directly, without the host or a modal loop: the caller owns the box and must drop
        // it before disconnecting, as the multi-mode tests do.
        auto box = std::make_unique<TDataSentakuBox>();
        // SetParams may throw on a bad kind, as KindOutOfRangeIsRefusedWithItsMessage shows; the
        // callers of shown() pass only kinds 0 to 5.
        box->SetParams(lines);
        // Loads the list and sets the captions and columns, as a modal start would.
        box->PrepareSyoriType(true);
        box->show();
        box->activateWindow();
        // Lets the layout, the focus and the key bar settle before the test looks at them.
        QApplication::processEvents();
        return box;
    }

    // Adds a member row to a combined entry. Its folder is sysDir, the REC padded to four digits,
    // then "00" and the row number: member(3, 2, …) gives sysDir/0003/002, which
    // RowsKnowTheirRecordsWhateverTheHiddenCellsSay reads back. Each member gets GASSAN 10 and
    // version 12.0.0.
    void member(int rec, int rowNo, const std::string& name) {
        exec("INSERT INTO CHILD_DATALIST (REC, ROWNO, GROUPID, ENTTEXT, PASNAME, GASSAN, VER_MAJOR, VER_TEXT) VALUES (" +
             std::to_string(rec) + ", " + std::to_string(rowNo) + ", 10000, '" + name + "', '" + sysDir + "/" +
             (rec < 10 ? "000" : "00") + std::to_string(rec) + "/00" + std::to_string(rowNo) + "', 10, 12, '12.0.0')");
    }

    // Tests fill `needed` before opening a dialog and read `asked` afterwards.
    UpdateCheckLog updates;

private:
    std::unique_ptr<ScopedService<Maker<IDbUpdateCheck>>> updateCheck_;
};

// ---- entry ------------------------------------------------------------------------------------------

TEST_F(SentakuBoxDisplayTest, RegisteredUnderItsIdAndOpenedByTheHost) {
    // Mode 0 is the stand-alone connection used by most tests here.
    ASSERT_TRUE(connect(0));
    RegisterDataSentakuBox();   // a second call changes nothing
    // The lower-case ID finds the class registered under "XqDataSenkaku", so the lookup ignores
    // case while PluginFormIDOf returns the mixed-case ID.
    const TPluginFormClass* cls = FindPluginFormClass("xqdatasenkaku");
    ASSERT_NE(cls, nullptr);
    EXPECT_EQ(*cls->Type, typeid(TDataSentakuBox));
    EXPECT_EQ(PluginFormIDOf(typeid(TDataSentakuBox)), "XqDataSenkaku");
    // The host hands over a new widget, owned here by the unique_ptr.
    std::unique_ptr<QWidget> made(CreatePluginForm("XqDataSenkaku"));
    EXPECT_NE(dynamic_cast<IPluginForm*>(made.get()), nullptr);
}

TEST_F(SentakuBoxDisplayTest, WizardLinesListOnlyCorporationsOfVersion12WithEscAndF12) {
    // REC 5 becomes kind 3 at 12.1.0 and REC 6 kind 2 at major 12: the first passes the wizard's
    // filter and the second does not.
    exec("UPDATE DATALIST SET ENTTEXT='医療十二の一', DATATYPE=3, CODETYPE=1, VER_MAJOR=12, VER_MINOR1=1, "
         "VER_TEXT='12.1.0' WHERE REC=5");
    exec("UPDATE DATALIST SET ENTTEXT='個人十二', DATATYPE=2, CODETYPE=1, VER_MAJOR=12 WHERE REC=6");
    ASSERT_TRUE(connect(0));
    const int result = open(kWizardLines, [&](TDataSentakuBox& b) {
        EXPECT_EQ(b.SyoriType, 3);
        // kWizardLines carry no FormStyle line, so this style comes from what the host adds.
        EXPECT_EQ(b.FormStyle, TFormStyle::fsNormal) << "the host's FormStyle=2";
        EXPECT_EQ(b.JyokenList.DATATYPE, -13);
        EXPECT_EQ(b.JyokenList.DATAVERKIND, 1);
        // Only RECs 1, 3 and 5 remain once the kind -13 and major-12 conditions of kWizardLines
        // are applied.
        EXPECT_EQ(entryRecs(b), (std::vector<int>{1, 3, 5})) << "corp 11.1 (2), individuals (4, 6), empty slots out";
        // In kind 3 F1 to F8 carry no function; only ESC and F12 are labelled.
        EXPECT_EQ(keyBar(b), "ESC:ｷｬﾝｾﾙ F1: F2: F3: F4: F5: F6: F7: F8: F12:選択");
        // With no stored sort for the operator, the header shows ascending on "No".
        EXPECT_EQ(b.PerfectGrid1->HeaderText(col::No), "No▲") << "the operator's first, empty sort";
        EXPECT_FALSE(b.btnSearch->isEnabled());
        EXPECT_FALSE(b.btnSearchCancel->isEnabled());
        EXPECT_FALSE(b.btnCloudShare->isVisibleTo(&b));
        EXPECT_EQ(b.focusWidget(), b.PerfectGrid1);
        // The key bar is rebuilt on every row: an empty list position keeps the same rule.
        b.PerfectGrid1->SetCurCell(1, 0);
        EXPECT_EQ(keyBar(b), "ESC:ｷｬﾝｾﾙ F1: F2: F3: F4: F5: F6: F7: F8: F12:選択");
        // Esc on the grid ends the dialog with 2.
        QTest::keyClick(b.PerfectGrid1, Qt::Key_Escape);
    });
    EXPECT_EQ(result, 2);
    // No message box was shown on the way out.
    EXPECT_TRUE(ui->boxes().empty());
}

TEST_F(SentakuBoxDisplayTest, ParameterLines) {
    ASSERT_TRUE(connect(0));
    // Expected values per case: kind, JYOKENUSE, DATATYPE, CODETYPE, DATAVER, DATAVERKIND,
    // ManualFree and the resulting form style.
    struct Case {
        std::vector<std::string> lines;
        int syoriType, use, dataType, codeType;
        const char* ver;
        int verKind;
        bool manualFree;
        TFormStyle style;
    };
    // Worked cases: "SyoriType=abc" falls back to 0; FormStyle 1 gives fsMDIForm, 2 fsNormal, 7
    // fsStayOnTop, and 0 or no line fsMDIChild. "DataVer=12.0" with "DataVerMajor=12" gives "12"
    // and kind 1, "DataVerMore=11.5" gives kind 2, plain "DataVer=11.1" kind 0. An empty
    // "JyokenSet=" still turns conditions on, and without a JyokenSet line ManualFree and DataVer
    // are ignored.
    const Case cases[] = {
        {{"SyoriType=abc"}, 0, 0, 0, 0, "", 0, false, TFormStyle::fsMDIChild},
        {{"SyoriType=5", "FormStyle=1"}, 5, 0, 0, 0, "", 0, false, TFormStyle::fsMDIForm},
        {{"DataType=-13", "FormStyle=0"}, 0, 0, 0, 0, "", 0, false, TFormStyle::fsMDIChild},
        {{"JyokenSet=1", "DataVer=12.0", "DataVerMajor=12", "FormStyle=2"}, 0, 1, 0, 0, "12", 1, false,
         TFormStyle::fsNormal},
        {{"JyokenSet=", "DataVerMore=11.5", "DataType=1", "CodeType=2", "ManualFree=1", "FormStyle=7"}, 0, 1, 1, 2,
         "11.5", 2, true, TFormStyle::fsStayOnTop},
        {{"ManualFree=1", "DataVer=12.0"}, 0, 0, 0, 0, "", 0, false, TFormStyle::fsMDIChild},
        {{"JyokenSet=1", "DataVer=11.1"}, 0, 1, 0, 0, "11.1", 0, false, TFormStyle::fsMDIChild},
    };
    // A new dialog per case, so nothing parsed in one case carries into the next.
    for (const Case& c : cases) {
        TDataSentakuBox b;
        b.SetParams(c.lines);
        // The case's first line labels any failure.
        const std::string what = c.lines.front() + "…";
        EXPECT_EQ(b.SyoriType, c.syoriType) << what;
        EXPECT_EQ(b.JyokenParam.JYOKENUSE, c.use) << what;
        // OPCODE always comes from SysDef.OpCode, whatever the lines say.
        EXPECT_EQ(b.JyokenParam.OPCODE, SysDef.OpCode) << what;
        EXPECT_EQ(b.JyokenParam.DATATYPE, c.dataType) << what;
        EXPECT_EQ(b.JyokenParam.CODETYPE, c.codeType) << what;
        EXPECT_EQ(b.JyokenParam.DATAVER, c.ver) << what;
        EXPECT_EQ(b.JyokenParam.DATAVERKIND, c.verKind) << what;
        EXPECT_EQ(b.ManualFree, c.manualFree) << what;
        EXPECT_EQ(b.FormStyle, c.style) << what;
    }

    // The take-out list's own lines; the kind stays as it was when a later text has none.
    TDataSentakuBox b;
    // Kind 5 with the exact word "Restore" sets take-out mode 1 and keeps the path.
    b.SetParams({"SyoriType=5", "OnlySA_Syori=Restore", "OnlySA_BackupPath=/media/usb/transfer"});
    EXPECT_EQ(b.OnlySAMode, 1);
    EXPECT_EQ(b.OnlySABackupPath, "/media/usb/transfer");
    // This call has no SyoriType line, so the kind stays at 5 from the previous call, while the
    // lower-case word gives mode 0.
    b.SetParams({"OnlySA_Syori=restore", "OnlySA_BackupPath=/x"});
    EXPECT_EQ(b.SyoriType, 5);
    EXPECT_EQ(b.OnlySAMode, 0) << "only the exact word takes out";
    // Under kind 2 the take-out lines give mode 0 and an empty path.
    b.SetParams({"SyoriType=2", "OnlySA_Syori=Restore", "OnlySA_BackupPath=/x"});
    EXPECT_EQ(b.OnlySAMode, 0);
    EXPECT_EQ(b.OnlySABackupPath, "") << "read for the take-out list only, emptied on every call";
}

TEST_F(SentakuBoxDisplayTest, KindOutOfRangeIsRefusedWithItsMessage) {
    ASSERT_TRUE(connect(0));
    TDataSentakuBox b;
    // SetParams reports the out-of-range kind as a std::runtime_error carrying the operator's
    // message.
    try {
        b.SetParams({"SyoriType=6"});
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "処理タイプに範囲外の値が設定されました。");
    }
    // The kind is not changed when the value is refused.
    EXPECT_EQ(b.SyoriType, 0);

    // Through the host: the operator reads the message and nothing opens.
    ui->answer(mrOk);
    // The host catches the refusal and returns -1 without opening a dialog.
    EXPECT_EQ(OpenPluginForm(kDataSentakuFormID, 1, "SyoriType=6"), -1);
    ASSERT_TRUE(IsOneBox(*ui, {.type = MsgDlgType::Error, .text = "処理タイプに範囲外の値が設定されました。"}));
    // No modal widget is left open.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(SentakuBoxDisplayTest, FailedCreationRefusesToStart) {
    ASSERT_TRUE(connect(0));
    // Building the place box throws, so the dialog's creation fails.
    ScopedService<Maker<IDataPlaceBox>> places(makerFn<IDataPlaceBox>([]() -> std::unique_ptr<IDataPlaceBox> {
        throw std::runtime_error("places unavailable");
    }));
    // Queues Yes, the one button the failure box offers.
    ui->answer(mrYes);
    EXPECT_EQ(OpenPluginForm(kDataSentakuFormID, 1, kWizardLines), -1);
    ASSERT_TRUE(IsOneBox(*ui, {.type = MsgDlgType::Error,
                               .text = "データ選択画面の初期化に失敗しました。\r処理を終了します。",
                               .buttons = std::vector<int>{mrYes}}));
    // The refused start leaves SysDef.DataDir empty.
    EXPECT_EQ(SysDef.DataDir, "");
}

TEST_F(SentakuBoxDisplayTest, OtherScreensOpenRefuseAModalStart) {
    ASSERT_TRUE(connect(0));
    // The callback is a global; it is put back right after the call, before any assertion that
    // could end the test early.
    const auto saved = OnMenuCallback;
    // Answers 1 only for menu code 10; for the host that means another screen is open.
    OnMenuCallback = [](std::int32_t Code, const std::string&) { return Code == 10 ? 1 : 0; };
    // Queues Yes for the warning box the host is expected to show.
    ui->answer(mrYes);
    const int result = OpenPluginForm(kDataSentakuFormID, 1, kWizardLines);
    OnMenuCallback = saved;
    // The host refuses to start the modal dialog and returns -1.
    EXPECT_EQ(result, -1);
    ASSERT_TRUE(IsOneBox(*ui, {.type = MsgDlgType::Warning,
                               .text = "メニュー以外の処理が開いています。\r全ての処理を閉じてから処理を実行してください。"}));
}

// A non-modal start: Execute(false) returns 1 and shows the dialog, but loads no catalogue rows.
TEST_F(SentakuBoxDisplayTest, NonModalStartShowsWithoutLoading) {
    ASSERT_TRUE(connect(0));
    TDataSentakuBox b;
    b.SetParams({"SyoriType=0"});
    EXPECT_EQ(b.Execute(false), 1);
    EXPECT_TRUE(b.isVisible());
    EXPECT_EQ(b.PerfectGrid1->Rows(), 0);
    EXPECT_TRUE(b.DataList.empty());
    // Hidden before the dialog is destroyed at the end of the scope.
    b.hide();
}

// ---- captions and columns by connection mode ----------------------------------------------------------

TEST_F(SentakuBoxDisplayTest, CaptionAndColumnsByConnectionMode) {
    // Per mode and OEM kind: the caption, the widths of the cloud, name, lock and share columns,
    // their headers, and which button groups show.
    struct Case {
        byte mode, oem;
        const char* caption;
        int cloud, name, lock, kyoyu;
        const char* lockHeader;
        const char* kyoyuHeader;
        bool sharedButtons, places;
    };
    // In every case the name column's width plus the cloud column's is 248: 208 + 40 with cloud
    // share, 248 + 0 without. Mode 0 shows the 32-wide share column; modes 1 and 2 swap it for the
    // lock column.
    const Case cases[] = {
        {0, 0, "データ選択", 40, 208, 0, 32, "", "共有", true, false},
        {0, 1, "データ選択", 0, 248, 0, 32, "", "共有", true, false},   // no cloud share for the variant
        {1, 0, "データ選択（サーバー）", 40, 208, 32, 0, "鍵", "", false, true},
        {2, 0, "データ選択", 0, 248, 32, 0, "鍵", "", false, true},   // no cloud share on a terminal server
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + "/" + std::to_string(c.oem));
        // Each case connects afresh; the end of the loop drops the dialog and disconnects.
        ASSERT_TRUE(connect(c.mode));
        // Set after connecting and before the dialog is built, so the OEM kind is in force when
        // the dialog is prepared.
        OemKind = c.oem;
        // REC 2 gets a lock so the lock picture can be checked; it is cleared at the end of the
        // loop so every case starts from the same catalogue.
        exec("UPDATE DATALIST SET DATALOCK=11 WHERE REC=2");
        auto b = shown({"SyoriType=0"});
        TPerfectGrid& g = *b->PerfectGrid1;
        EXPECT_EQ(b->windowTitle().toStdString(), c.caption);
        // Widths common to all modes; column -1, the REC, has width 0.
        const std::pair<int, int> fixed[] = {{-1, 0}, {0, 40}, {1, 70}, {4, 80}, {5, 180}, {6, 200}, {7, 90}};
        for (const auto& [column, width] : fixed)
            EXPECT_EQ(g.ColWidth(column), width) << column;
        // Columns 10 to 19 carry row data and are always zero-wide.
        for (int hidden = 10; hidden <= 19; ++hidden)
            EXPECT_EQ(g.ColWidth(hidden), 0) << hidden;
        EXPECT_EQ(g.ColWidth(col::Cloud), c.cloud);
        EXPECT_EQ(g.ColWidth(col::Name), c.name);
        EXPECT_EQ(g.ColWidth(col::LockMark), c.lock);
        EXPECT_EQ(g.ColWidth(col::KyoyuMark), c.kyoyu);
        EXPECT_EQ(g.HeaderText(col::LockMark), c.lockHeader);
        EXPECT_EQ(g.HeaderText(col::KyoyuMark), c.kyoyuHeader);
        EXPECT_EQ(g.HeaderText(col::Name), "データ名  ");
        EXPECT_EQ(g.HeaderText(col::ReadOnly), "参照専用ﾞ");
        EXPECT_EQ(g.ColAlign(col::No), TPerfectGrid::TAlign::Right);
        EXPECT_EQ(g.ColAlign(col::Nendo), TPerfectGrid::TAlign::Center);
        EXPECT_EQ(g.HeaderAlign(col::Code), TPerfectGrid::TAlign::Center);
        EXPECT_EQ(g.ColKind(col::LockMark), TPerfectGrid::TCellKind::Picture);
        EXPECT_EQ(b->btnKyoyuDataDown->isVisibleTo(b.get()), c.sharedButtons);
        EXPECT_EQ(b->btnKyoyuDataUp->isVisibleTo(b.get()), c.sharedButtons);
        EXPECT_EQ(b->cboxKyoyuDataAuto->isVisibleTo(b.get()), c.sharedButtons);
        EXPECT_EQ(b->pnlDataMan->isVisibleTo(b.get()), c.places);
        EXPECT_EQ(b->btnCloudShare->isVisibleTo(b.get()), c.cloud != 0);
        // The lock mark of a data lock is drawn in every mode; the column shows only where it means something.
        const int locked = rowOf(*b, 2);
        ASSERT_GE(locked, 0);
        EXPECT_EQ(g.CellValue(locked, col::DataLock), 11);
        // A locked row shows ImageList1[1] and an unlocked row ImageList1[0], whether or not the
        // lock column is visible.
        EXPECT_EQ(g.CellPicture(locked, col::LockMark).toImage(), b->ImageList1[1].toImage());
        EXPECT_EQ(g.CellPicture(rowOf(*b, 1), col::LockMark).toImage(), b->ImageList1[0].toImage());
        // Where the place panel shows, its list has exactly one entry and the first is chosen.
        if (c.places) {
            ASSERT_EQ(b->cmbDataMan->count(), 1);
            EXPECT_EQ(b->DataPlaceNo, 0);
        }
        // The dialog goes before the connection it read from.
        b.reset();
        dm->IBDatabaseDEF.disconnect();
        exec("UPDATE DATALIST SET DATALOCK=0 WHERE REC=2");
    }
}

// ---- filters ----------------------------------------------------------------------------------------

TEST_F(SentakuBoxDisplayTest, FiltersOfTheConditions) {
    // REC 2 gets a full-width katakana name and version 11.5.0, REC 4 a full-width Latin name and
    // person in charge 11, REC 5 kind 1 at 11.4.9 with code "x100".
    exec("UPDATE DATALIST SET ENTTEXT='カブシキ商会', VER_MINOR1=5 WHERE REC=2");   // 11.5.0, corporation
    exec("UPDATE DATALIST SET ENTTEXT='ＡＢＣ商事', TANTOU=11 WHERE REC=4");        // individual 12.0.0
    exec("UPDATE DATALIST SET ENTTEXT='旧版十一', DATATYPE=1, CODETYPE=1, VER_MAJOR=11, VER_MINOR1=4, "
         "VER_MINOR2=9, DATACODE='x100' WHERE REC=5");
    ASSERT_TRUE(connect(0));
    // No JyokenSet line, so the list starts unfiltered with 120 rows.
    auto b = shown({"SyoriType=0"});
    EXPECT_EQ(b->PerfectGrid1->Rows(), 120) << "no conditions: every row";
    struct Case {
        const char* what;
        int dataType, codeType;
        const char* name;
        const char* ver;
        int verKind;
        const char* code;
        int tanto;
        std::vector<int> recs;
    };
    // Worked cases: names match across width and case, so "ｶﾌﾞ" finds REC 2's full-width name and
    // "abc" finds "ＡＢＣ". Version kind 0 is exact, 1 matches the major, 2 at least, so "11.4" with
    // kind 1 finds 11.5.0 and 11.4.9. Codes match as a case-blind prefix after trimming: " d00 "
    // finds RECs 1 to 4, while "D0011" is longer than every code and finds nothing.
    const Case cases[] = {
        {"half-width kana", 0, 0, "ｶﾌﾞ", "", 0, "", 0, {2}},
        {"half-width letters", 0, 0, "abc", "", 0, "", 0, {4}},
        {"full-width small letters", 0, 0, "ａｂｃ", "", 0, "", 0, {4}},
        {"part of a name", 0, 0, "株式", "", 0, "", 0, {1}},
        {"not there", 0, 0, "ｶﾌﾞｼｷｶﾞｲｼｬ", "", 0, "", 0, {}},
        {"at least 11.5", 0, 0, "", "11.5", 2, "", 0, {1, 2, 3, 4}},
        {"major 12", 0, 0, "", "12", 1, "", 0, {1, 3, 4}},
        {"exactly 11.5", 0, 0, "", "11.5", 0, "", 0, {2}},
        {"major 11 with a minor", 0, 0, "", "11.4", 1, "", 0, {2, 5}},
        {"corporations and medical", -13, 0, "", "", 0, "", 0, {1, 2, 3, 5}},
        {"kind and code kind", 2, 1, "", "", 0, "", 0, {4}},
        {"kind only", 1, 0, "", "", 0, "", 0, {1, 2, 5}},
        {"code prefix in either case", 0, 0, "", "", 0, "X1", 0, {5}},
        {"code prefix", 0, 0, "", "", 0, " d00 ", 0, {1, 2, 3, 4}},
        {"code longer than the codes", 0, 0, "", "", 0, "D0011", 0, {}},
        {"person in charge", 0, 0, "", "", 0, "", 11, {4}},
        {"all together", -13, 0, "株", "12", 1, "D", 0, {1}},
    };
    // The conditions are reset to defaults for each case, so no condition leaks from one case into
    // the next.
    for (const Case& c : cases) {
        b->JyokenList = TDataKensakuRec{};
        b->JyokenList.DATATYPE = c.dataType;
        b->JyokenList.CODETYPE = c.codeType;
        b->JyokenList.DATANAME = c.name;
        b->JyokenList.DATAVER = c.ver;
        b->JyokenList.DATAVERKIND = c.verKind;
        b->JyokenList.DATACODE = c.code;
        b->JyokenList.TANTO = c.tanto;
        // LoadDataList counts catalogue rows before any filter, so it stays 120; FillGrid(-1) then
        // redraws the whole list through the conditions.
        EXPECT_EQ(b->LoadDataList(), 120) << c.what << ": the count before filtering";
        b->FillGrid(-1);
        // DispList and the drawn rows must give the same RECs in the same order.
        EXPECT_EQ(recsOf(*b), c.recs) << c.what;
        EXPECT_EQ(entryRecs(*b), c.recs) << c.what;
    }
}

TEST_F(SentakuBoxDisplayTest, DataVerMoreLineKeepsNewerVersionsOnly) {
    // REC 2 becomes 11.5.0, exactly on the limit, and REC 3 11.4.9, below it.
    exec("UPDATE DATALIST SET VER_MINOR1=5, VER_MINOR2=0 WHERE REC=2");   // 11.5.0
    exec("UPDATE DATALIST SET ENTTEXT='旧版十一', VER_MAJOR=11, VER_MINOR1=4, VER_MINOR2=9 WHERE REC=3");
    ASSERT_TRUE(connect(0));
    const int result = open("SyoriType=0\r\nJyokenSet=1\r\nDataVerMore=11.5", [](TDataSentakuBox& b) {
        // 11.5.0 passes DataVerMore=11.5 and 11.4.9 does not: the limit itself counts as newer.
        EXPECT_EQ(entryRecs(b), (std::vector<int>{1, 2, 4}));
        // Conditions given by the lines count as a search in force: the cancel button is enabled
        // and SearchTag is 1.
        EXPECT_TRUE(b.btnSearchCancel->isEnabled()) << "conditions in force";
        EXPECT_EQ(b.SearchTag, 1);
        b.reject();
    });
    EXPECT_EQ(result, 2);
}

// ---- drawing ----------------------------------------------------------------------------------------

// What a row shows is known beside the grid: the hidden index cells may say anything.
TEST_F(SentakuBoxDisplayTest, RowsKnowTheirRecordsWhateverTheHiddenCellsSay) {
    // REC 3 becomes a combined entry with two members, inserted in reverse row order.
    exec("UPDATE DATALIST SET GASSAN=1 WHERE REC=3");
    member(3, 2, "支店");
    member(3, 1, "本店");
    ASSERT_TRUE(connect(0));
    const int result = open("SyoriType=0", [&](TDataSentakuBox& b) {
        TPerfectGrid& g = *b.PerfectGrid1;
        // 120 entries plus the two member rows.
        ASSERT_EQ(g.Rows(), 122);
        ASSERT_EQ(b.RowRefs.size(), 122u);
        // Every hidden index cell is set to the same wrong values; the lookups below must still
        // give each row's true record.
        for (int r = 0; r < g.Rows(); ++r) {
            g.SetCellValue(r, col::EntryIndex, 0);
            g.SetCellValue(r, col::ChildIndex, 1);
        }
        const struct {
            int row;
            int rec;
            const char* folder;
            int parent;
        } rows[] = {{0, 1, "/0001", 0}, {2, 3, "/0003", 2}, {3, 3, "/0003/001", 2}, {4, 3, "/0003/002", 2},
                    {5, 4, "/0004", 5}};
        for (const auto& c : rows) {
            SCOPED_TRACE(c.row);
            EXPECT_EQ(b.GetRowDataListRec(c.row).REC, c.rec);
            EXPECT_EQ(b.GetRowDataPath(c.row), sysDir + c.folder);
            EXPECT_EQ(b.GetParentRow(c.row), c.parent);
        }
        b.reject();
    });
    EXPECT_EQ(result, 2);
}

TEST_F(SentakuBoxDisplayTest, RowsAsDrawn) {
    // REC 2 is marked damaged.
    exec("UPDATE DATALIST SET DATA_STATUS=1 WHERE REC=2");
    // A registered data set whose version could not be read (its database or status file gone).
    exec("UPDATE DATALIST SET ENTTEXT='消えた商事', NENDO=2, VER_MAJOR=0, VER_MINOR1=0, "
         "VER_MINOR2=0, VER_TEXT='' WHERE REC=8");
    // REC 3 becomes a combined entry with two members.
    exec("UPDATE DATALIST SET GASSAN=1 WHERE REC=3");
    member(3, 2, "支店");
    member(3, 1, "本店");
    // RECs 1 and 4 forbid updates; REC 4 is moved to 12.0.1 so that its check gives a different
    // verdict.
    exec("UPDATE DATALIST SET UPDATE_LOCK=1 WHERE REC IN (1, 4)");
    exec("UPDATE DATALIST SET VER_MINOR2=1 WHERE REC=4");
    // REC 7 becomes a shared free area on a network drive with NENDO 3, to show that its period
    // cells stay blank anyway.
    exec("UPDATE DATALIST SET ENTTEXT='空き領域', NETDRIVE=1, KYOYULOCK=0, NENDO=3, PASNAME='/mnt/z/kyoyu/sv0007' WHERE REC=7");
    updates.needed["12.0.0"] = 1;   // REC 1 needs an update that its prohibition blocks; 12.0.1 does not
    // Pointing DataDir at slot 0030 makes REC 30 the last selected data set.
    SysDef.DataDir = sysDir + "/0030";
    ASSERT_TRUE(connect(0));
    const int result = open("SyoriType=0", [&](TDataSentakuBox& b) {
        TPerfectGrid& g = *b.PerfectGrid1;
        // 120 entries plus REC 3's two members.
        ASSERT_EQ(g.Rows(), 122);
        // Members right under their entry, numbered, without "No".
        EXPECT_EQ(g.CellValue(2, -1), 3);
        for (int m = 0; m < 2; ++m) {
            const int r = 3 + m;
            EXPECT_EQ(g.CellValue(r, -1), 3) << r;
            EXPECT_EQ(g.CellText(r, col::No), "") << r;
            // 10 is the GASSAN value member() writes.
            EXPECT_EQ(g.CellValue(r, col::Gassan), 10) << r;
            EXPECT_EQ(g.CellValue(r, col::EntryIndex), g.CellValue(2, col::EntryIndex)) << r;
            EXPECT_EQ(g.CellValue(r, col::ChildIndex), m) << r;
            EXPECT_EQ(b.GetParentRow(r), 2) << r;
        }
        // Member names carry their two-digit row number in front.
        EXPECT_EQ(g.CellText(3, col::Name), "01 本店");
        EXPECT_EQ(g.CellText(4, col::Name), "02 支店");
        EXPECT_EQ(b.GetRowDataPath(4), sysDir + "/0003/002");
        EXPECT_EQ(g.CellValue(5, -1), 4);

        // Cells of an entry row.
        EXPECT_EQ(g.CellText(0, col::No), "1");
        EXPECT_EQ(g.CellText(0, col::Code), "D001");
        EXPECT_EQ(g.CellText(0, col::Name), "デモ株式会社");
        EXPECT_EQ(g.CellText(0, col::Nendo), "1 期");
        EXPECT_EQ(g.CellText(0, col::Kikan), "2024/04/01 ～ 2025/03/31");
        EXPECT_EQ(g.CellText(0, col::Folder), "~/data/0001");
        EXPECT_EQ(g.CellText(0, col::VersionNo), "12.0.0");
        // REC 50 is an empty slot, REC 7 the free area.
        const int empty = rowOf(b, 50), freeArea = rowOf(b, 7);
        EXPECT_EQ(g.CellText(empty, col::Nendo), "");
        EXPECT_EQ(g.CellText(empty, col::Kikan), "～");
        EXPECT_EQ(g.CellText(freeArea, col::Nendo), "");
        EXPECT_EQ(g.CellText(freeArea, col::Kikan), "～");
        // The free area shows ImageList1[2] in the share column while its Kyoyu cell stays 0.
        EXPECT_EQ(g.CellPicture(freeArea, col::KyoyuMark).toImage(), b.ImageList1[2].toImage());
        EXPECT_EQ(g.CellValue(freeArea, col::Kyoyu), 0);

        // A damaged data set is red and names its state where its version stands; the others alternate.
        EXPECT_EQ(g.RowBackColor(1), 0x0000FFu);
        EXPECT_EQ(g.CellValue(1, col::DataStatus), 1);
        EXPECT_EQ(g.CellText(1, col::Version), "破損");
        // REC 8 has version 0.0.0 and no version text: it gets the same colour as a damaged row
        // and its own label, yet its status cell stays 0.
        const int unknown = rowOf(b, 8);
        EXPECT_EQ(g.CellText(unknown, col::Name), "消えた商事");
        EXPECT_EQ(g.RowBackColor(unknown), 0x0000FFu);
        EXPECT_EQ(g.CellText(unknown, col::Version), "状態不明");
        EXPECT_EQ(g.CellValue(unknown, col::DataStatus), 0) << "only shown, nothing marked";
        // Rows 0 and 5, the empty slot and the free area carry neither label.
        for (const int sound : {0, 5, empty, freeArea}) {
            EXPECT_NE(g.CellText(sound, col::Version), "破損") << sound;
            EXPECT_NE(g.CellText(sound, col::Version), "状態不明") << sound;
        }
        EXPECT_EQ(g.CellText(0, col::Version), b.GetRowDataListRec(0).VER_TEXT);
        // Row 5 (REC 4) takes the grid's OddRowBackColor and row 6 its BackColor.
        EXPECT_EQ(g.RowBackColor(5), static_cast<std::uint32_t>(g. OddRowBackColor));
        EXPECT_EQ(g.RowBackColor(6), static_cast<std::uint32_t>(g.BackColor));

        // The update check decides the grey text of rows whose update is prohibited, and only theirs.
        EXPECT_EQ(updates.asked, (std::vector<std::string>{"1/12.0.0", "1/12.0.1"}));
        // REC 1's version is in the table with 1, so its row is grey; REC 4's is not, so it keeps
        // the grid's text colour.
        EXPECT_EQ(g.CellValue(0, col::DbUpdate), 1);
        EXPECT_EQ(g.CellValue(5, col::DbUpdate), 0);
        EXPECT_EQ(g.RowForeColor(5), static_cast<std::uint32_t>(g.ForeColor));
        EXPECT_EQ(g.RowForeColor(0), 0x808080u);

        // The last selected data set is current, with six rows above it in view.
        const int selected = rowOf(b, 30);
        EXPECT_EQ(g.CurRow(), selected);
        EXPECT_EQ(g.CurCol(), 0);
        EXPECT_EQ(g.TopRow(), selected - 6);
        b.reject();
    });
    EXPECT_EQ(result, 2);
}

TEST_F(SentakuBoxDisplayTest, CurrentRowColours) {
    exec("UPDATE DATALIST SET DATA_STATUS=1 WHERE REC=2");
    exec("UPDATE DATALIST SET UPDATE_LOCK=1 WHERE REC=3");
    updates.needed["12.0.0"] = 1;
    struct Case {
        byte mode, oem;
        std::uint32_t odd, focus;
    };
    // Per mode and OEM kind, the odd-row colour and the text colour of the current row.
    const Case cases[] = {{0, 0, 0xE1F0FF, 0x246BFF}, {0, 1, 0xF2FFEE, 0x008000}, {1, 0, 0xFFF0E1, 0x804000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + "/" + std::to_string(c.oem));
        ASSERT_TRUE(connect(c.mode));
        OemKind = c.oem;
        auto b = shown({"SyoriType=0"});
        TPerfectGrid& g = *b->PerfectGrid1;
        // Row 3 shows the odd-row colour of each case.
        EXPECT_EQ(static_cast<std::uint32_t>(g.OddRowBackColor), c.odd);
        EXPECT_EQ(g.RowBackColor(3), c.odd);
        const std::uint32_t text = g.ForeColor;
        // Row 0 (REC 1) is a sound row, so as the current row it takes the focus colour.
        g.SetCurCell(0, 0);
        EXPECT_EQ(g.RowForeColor(0), c.focus);
        // Leaving row 0 for the damaged row 1 gives both rows the grid's text colour.
        g.SetCurCell(1, 0);   // damaged: the grid's text colour
        EXPECT_EQ(g.RowForeColor(1), text);
        EXPECT_EQ(g.RowForeColor(0), text) << "back to normal when left";
        // Row 2 is REC 3, which forbids updates at 12.0.0 with verdict 1: grey whether current or
        // not.
        g.SetCurCell(2, 0);   // an update its prohibition blocks: grey, also while current
        EXPECT_EQ(g.RowForeColor(2), 0x808080u);
        g.SetCurCell(4, 0);
        EXPECT_EQ(g.RowForeColor(2), 0x808080u);
        // The dialog goes before the connection is dropped.
        b.reset();
        dm->IBDatabaseDEF.disconnect();
    }
}

TEST_F(SentakuBoxDisplayTest, RedrawingOneEntryReplacesItsMemberRows) {
    exec("UPDATE DATALIST SET GASSAN=1 WHERE REC=3");
    member(3, 1, "本店");
    member(3, 2, "支店");
    ASSERT_TRUE(connect(0));
    auto b = shown({"SyoriType=0"});
    TPerfectGrid& g = *b->PerfectGrid1;
    ASSERT_EQ(g.Rows(), 122);
    // The entry's index in DataList, read from the hidden cell before any test changes it.
    const auto idx = static_cast<std::size_t>(g.CellValue(2, col::EntryIndex));
    struct Case {
        std::vector<std::string> members;
        std::vector<std::string> names;   // column 3 from the entry's row down to the next entry
    };
    // One, three and no members: the list grows, grows further and then shrinks, so stale member
    // rows would show.
    const Case cases[] = {
        {{"本店"}, {"デモ病院", "01 本店"}},
        {{"本店", "支店", "出張所"}, {"デモ病院", "01 本店", "02 支店", "03 出張所"}},
        {{}, {"デモ病院"}},
    };
    // A renamed copy of the original entry; each case starts again from this copy.
    TDataSentakuRec entry = b->DataList[idx];
    entry.ENTTEXT = entry.DISPNAME = "デモ病院";
    // The first member serves as the pattern for every member built below.
    const TDataListRec model = entry.CHILDLIST.at(0);
    for (const Case& c : cases) {
        // DataList[idx] is reset from the copy each time so the cases do not build on each other.
        TDataSentakuRec& e = b->DataList[idx] = entry;
        e.CHILDLIST.clear();
        for (const std::string& name : c.members) {
            TDataListRec m = model;
            m.ENTTEXT = name;
            e.CHILDLIST.push_back(m);
        }
        // The member count is kept equal to the list just built.
        e.CHILDCNT = static_cast<std::int32_t>(e.CHILDLIST.size());
        // FillGrid(2) redraws only the entry whose row GridRow names.
        b->GridRow = 2;
        b->FillGrid(2);
        std::vector<std::string> names;
        // From the entry's row down, as long as "No" is empty, i.e. through its member rows up to
        // the next entry.
        for (int r = 2; r < g.Rows() && (r == 2 || g.CellText(r, col::No).empty()); ++r)
            names.push_back(g.CellText(r, col::Name));
        EXPECT_EQ(names, c.names);
        // Only this entry's member rows change the row count: 120 entries plus the new members.
        EXPECT_EQ(g.Rows(), 120 + static_cast<int>(c.members.size()));
        EXPECT_EQ(b->GridRow, 2 + static_cast<int>(c.members.size())) << "the last row written";
        EXPECT_EQ(g.CellValue(3 + static_cast<int>(c.members.size()), -1), 4) << "the next entry follows";
    }
}

// Screen probe: the list's empty area and the strip right of its last column take the palette's colour
// of the scheme's void-area system colour, never the near-black its bytes would give.
TEST_F(SentakuBoxDisplayTest, EmptyAreaOfTheListIsNotBlack) {
    ASSERT_TRUE(connect(0));
    auto b = shown({"SyoriType=0"});
    TPerfectGrid& g = *b->PerfectGrid1;
    const QColor expected = ColorToQColor(std::uint32_t(g.VoidAreaColor));
    // A light colour keeps the check able to tell the expected colour from near-black.
    ASSERT_GT(expected.lightness(), 100);
    // Three rows leave empty space below them in the viewport.
    g.SetRows(3);
    QCoreApplication::processEvents();
    const QImage img = g.viewport()->grab().toImage();
    // lastRight ends up at the right edge of the rightmost visible column with a width.
    int lastRight = 0;
    for (int c = 0; c < g.columnCount(); ++c)
        if (!g.isColumnHidden(c) && g.columnWidth(c) > 0)
            lastRight = std::max(lastRight, g.columnViewportPosition(c) + g.columnWidth(c));
    const int bottom = g.rowViewportPosition(2) + g.rowHeight(2);
    // There must be at least ten pixels below the last row for the probe six pixels down.
    ASSERT_LT(bottom + 10, img.height());
    EXPECT_EQ(img.pixelColor(img.width() / 2, bottom + 6), expected) << "under the last row";
    // The right strip is probed only when the columns leave more than six pixels free.
    if (lastRight + 6 < img.width()) {
        EXPECT_EQ(img.pixelColor(img.width() - 3, 5), expected) << "right of the last column";
    }
}

// The catalogue rows carry their version text: the version column is filled as the list opens, not
// only after "更新" has read each data set.
TEST_F(SentakuBoxDisplayTest, VersionColumnIsFilledFromTheCatalogueAtOnce) {
    // Rows without a name or with version 0.0.0 are skipped; every other row must show a version
    // name at once.
    ASSERT_TRUE(connect(0));
    auto b = shown({"SyoriType=0"});
    const TPerfectGrid& g = *b->PerfectGrid1;
    int withData = 0;
    for (int r = 0; r < g.Rows(); ++r) {
        if (g.CellText(r, col::Name).empty() || g.CellText(r, col::VersionNo) == "0.0.0")
            continue;
        SCOPED_TRACE(g.CellText(r, col::Name));
        ++withData;
        // The product version list's names: "N版" for a major version (N = major + 8), else major.minor.
        const QStringList parts = QString::fromStdString(g.CellText(r, col::VersionNo)).split('.');
        ASSERT_EQ(parts.size(), 3);
        const std::string expected = parts[1] == "0" ? std::to_string(parts[0].toInt() + 8) + "版"
                                                     : (parts[0] + "." + parts[1]).toStdString();
        EXPECT_EQ(g.CellText(r, col::Version), expected);
    }
    // At least one row must have been checked, or the loop proved nothing.
    EXPECT_GT(withData, 0);
}

TEST_F(SentakuBoxDisplayTest, MoreEntriesThanTheGridHoldsDrawsTheFirst) {
    ASSERT_TRUE(connect(0));
    auto b = shown({"SyoriType=0"});
    // With room for five rows only, FillGrid(-1) draws the first five entries and stops.
    b->PerfectGrid1->MaxRows = 5;
    b->FillGrid(-1);
    EXPECT_EQ(entryRecs(*b), (std::vector<int>{1, 2, 3, 4, 5}));
}

TEST_F(SentakuBoxDisplayTest, StoredSortIsShownInTheHeader) {
    // Stored sort for the operator: SORTCOL 4, SORTTYPE 1.
    exec("INSERT INTO KENSAKUJYOKEN (OPCODE, LISTTYPE, JYOKENUSE, DATATYPE, CODETYPE, DATACODE, DATANAME, TANTO, "
         "DATAVER, SEIHINNAME, SORTCOL, SORTTYPE) VALUES (100000010, 0, 0, 0, 0, '', '', 0, '', '', 4, 1)");
    ASSERT_TRUE(connect(0));
    // The wizard's own conditions take the operator's sort.
    const int result = open(kWizardLines, [](TDataSentakuBox& b) {
        // The stored column 4 shows as the dialog's SortCol 6, the folder column, and SORTTYPE 1
        // as descending with "▼" in its header.
        EXPECT_EQ(b.SortCol, 6);
        EXPECT_EQ(b.SortDesc, 1);
        EXPECT_EQ(b.PerfectGrid1->HeaderText(col::Folder), "データフォルダ▼");
        EXPECT_EQ(b.PerfectGrid1->HeaderText(col::Version), "バージョン");
        // Under the wizard's conditions only RECs 1 and 3 remain, here in descending folder order.
        EXPECT_EQ(entryRecs(b), (std::vector<int>{3, 1}));
        // After sorting, the first row is current.
        EXPECT_EQ(b.PerfectGrid1->CurRow(), 0);
        b.reject();
    });
    EXPECT_EQ(result, 2);
}

// ---- closing ----------------------------------------------------------------------------------------

TEST_F(SentakuBoxDisplayTest, CloseByKindWritesSettingsAndStoresTheSort) {
    struct Case {
        // Per kind: the dialog's result and whether the settings are written back.
        int syoriType;
        int result;
        bool written;   // the system settings go back to the system database
    };
    // Kind 1 ends with 3, every other kind with 2; kinds 2 and 5 leave the stored settings as they
    // were.
    const Case cases[] = {{0, 2, true}, {1, 3, true}, {2, 2, false}, {3, 2, true}, {4, 2, true}, {5, 2, false}};
    ASSERT_TRUE(connect(0));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.syoriType);
        // Each case seeds the settings table with the old font and stored conditions (use 1, name
        // "デモ", kind 1), so every write-back is visible.
        exec("DELETE FROM SYSDEF");
        exec("DELETE FROM KENSAKUJYOKEN");
        exec("INSERT INTO SYSDEF (OPCODE, FONTNAME) VALUES (100000010, 'old')");
        exec("INSERT INTO KENSAKUJYOKEN (OPCODE, LISTTYPE, JYOKENUSE, DATATYPE, CODETYPE, DATACODE, DATANAME, "
             "TANTO, DATAVER, SEIHINNAME, SORTCOL, SORTTYPE) VALUES (100000010, 0, 1, 1, 1, 'D', 'デモ', 0, '', '', "
             "0, 0)");
        // In-memory values that differ from the stored ones, so a write-back can be seen.
        SysDef.FontName = "IPAGothic";
        SysDef.DataDir.clear();
        SysDef.KyoyuDataAuto = 1;
        // A result left over from an earlier selection.
        SysDef.SelectResultText = "PATH1=/a\rPATH2=/a";
        ui->clear();
        if (c.syoriType == 1)
            ui->answer(mrOk);   // the end-of-application question of the window's close box
        // JyokenSet=1 with DataType=-13 leaves RECs 1 to 3.
        const int result = open("SyoriType=" + std::to_string(c.syoriType) + "\r\nJyokenSet=1\r\nDataType=-13",
                                [&](TDataSentakuBox& b) {
                                    EXPECT_EQ(entryRecs(b), (std::vector<int>{1, 2, 3}));
                                    if (c.syoriType == 2) {
                                        EXPECT_EQ(SysDef.KyoyuDataAuto, 0) << "off while a destination is chosen";
                                    }
                                    // The operator sorted by version, descending.
                                    b.SortCol = 7;
                                    b.SortDesc = 1;
                                    // Closes as the window's close box does.
                                    b.close();
                                });
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(value("SELECT FONTNAME FROM SYSDEF WHERE OPCODE=100000010"), c.written ? "IPAGothic" : "old");
        // Only the sort changes: the dialog's SortCol 7 descending is stored as "5/1", while the
        // seeded use, name and kind stay.
        EXPECT_EQ(value("SELECT SORTCOL || '/' || SORTTYPE || '/' || JYOKENUSE || '/' || DATANAME || '/' || DATATYPE "
                        "FROM KENSAKUJYOKEN WHERE OPCODE=100000010 AND LISTTYPE=0"),
                  "5/1/1/デモ/1")
            << "the sort only; the operator's conditions stay";
        // Kind 2 turns automation off while it is open, but closing restores 1.
        EXPECT_EQ(SysDef.KyoyuDataAuto, 1);
        EXPECT_EQ(SysDef.SelectResultText, c.syoriType == 2 || c.syoriType == 5 ? "" : "PATH1=/a\rPATH2=/a")
            << "a destination choice and the take-out list start without a result";
        if (c.syoriType == 1) {
            ASSERT_TRUE(IsOneBox(*ui, {.text = "コルベル財務を終了します。よろしいですか？"}));
        } else {
            EXPECT_TRUE(ui->boxes().empty());
        }
    }
}

TEST_F(SentakuBoxDisplayTest, EscInTheWizardsKindEndsWithTwoAndStoresTheSort) {
    exec("INSERT INTO SYSDEF (OPCODE, FONTNAME) VALUES (100000010, 'old')");
    SysDef.FontName = "IPAGothic";
    // A place other than stand-alone, to see it reset on closing.
    SysDef.DataPlace = 4;
    ASSERT_TRUE(connect(0));
    const int result = open(kWizardLines, [](TDataSentakuBox& b) {
        // A sort on the code column.
        b.SortCol = 1;   // sorted by code
        QTest::keyClick(b.PerfectGrid1, Qt::Key_Escape);
    });
    EXPECT_EQ(result, 2);
    // Esc in kind 3 resets the place and empties DataDir.
    EXPECT_EQ(SysDef.DataPlace, 0) << "stand-alone";
    EXPECT_EQ(SysDef.DataDir, "");
    EXPECT_EQ(value("SELECT FONTNAME FROM SYSDEF WHERE OPCODE=100000010"), "IPAGothic");
    // The code column is stored as SORTCOL 6, ascending, with conditions off because nothing was
    // stored before.
    EXPECT_EQ(value("SELECT SORTCOL || '/' || SORTTYPE || '/' || JYOKENUSE FROM KENSAKUJYOKEN "
                    "WHERE OPCODE=100000010 AND LISTTYPE=0"),
              "6/0/0");
    EXPECT_TRUE(ui->boxes().empty());
}

TEST_F(SentakuBoxDisplayTest, EndQuestionAnsweredNoKeepsTheDialogOpen) {
    ASSERT_TRUE(connect(0));
    const int result = open("SyoriType=1", [&](TDataSentakuBox& b) {
        // The end question is answered with Cancel.
        ui->cancel();
        b.close();
        // The dialog stays open.
        EXPECT_TRUE(b.isVisible());
        EXPECT_EQ(b.NoCloseConfirm, 0);
        // Exactly one end question was shown.
        ASSERT_TRUE(IsOneBox(*ui, {.kind = BoxKind::MessageBox2}));
        ui->answer(mrOk);
        // The second close is answered OK and ends the dialog with 3.
        b.close();
    });
    EXPECT_EQ(result, 3);
}

// ---- key bar and hints ------------------------------------------------------------------------------

TEST_F(SentakuBoxDisplayTest, KeyBarRules) {
    // Rows of every state in one catalogue.
    exec("UPDATE DATALIST SET GASSAN=1 WHERE REC=3");   // combined parent
    member(3, 1, "本店");
    exec("UPDATE DATALIST SET GASSAN=2 WHERE REC=4");   // combined branch parent
    member(4, 1, "支店");
    exec("UPDATE DATALIST SET DATA_STATUS=1 WHERE REC=2");   // damaged
    exec("UPDATE DATALIST SET ENTTEXT='共有商事', NETDRIVE=1, KYOYULOCK=0, VER_MAJOR=12, PASNAME='/mnt/z/kyoyu/sv0005' WHERE REC=5");
    exec("UPDATE DATALIST SET ENTTEXT='共有工業', NETDRIVE=1, KYOYULOCK=1, VER_MAJOR=12, PASNAME='/mnt/z/kyoyu/sv0006' WHERE REC=6");
    exec("UPDATE DATALIST SET ENTTEXT='空き領域', NETDRIVE=1, KYOYULOCK=1, PASNAME='/mnt/z/kyoyu/sv0007' WHERE REC=7");
    exec("UPDATE DATALIST SET CLOUD=1 WHERE REC=8");   // an empty slot marked for cloud share

    // Row states looked at; Paste and PasteOnShared are Empty and SharedOut with a copy pending,
    // and GridOff is Data with the grid disabled.
    enum Row { Empty, Data, Parent, BranchMember, Damaged, SharedOut, SharedHeld, FreeArea, CloudEmpty, Paste,
               PasteOnShared, GridOff };
    struct Case {
        byte mode;
        int syoriType;
        Row row;
        const char* keys;
        int down, up, cloud;   // the upper buttons: 1 enabled, 0 disabled, -1 not looked at
    };
    // Per mode, kind and row state, the key bar and the upper buttons. Mode 0 kind 0 shows most
    // functions; kinds 3 and 5 keep only F12 on a usable row; a damaged row or a shared row not
    // yet taken loses F12 in kind 0; modes 1 and 2 add "領域追加" on F4.
    const Case cases[] = {
        {0, 0, Empty, "ESC:ｷｬﾝｾﾙ F1:ヘルプ F2: F3:新規作成 F4: F5: F6: F7:復元 F8:印刷 F12:選択", 1, 0, 0},
        {0, 0, Data, "ESC:ｷｬﾝｾﾙ F1:ヘルプ F2:コピー F3: F4: F5:ﾃﾞｰﾀ削除 F6:保存 F7:復元 F8:印刷 F12:選択", 0, 0, 1},
        {0, 0, Parent, "ESC:ｷｬﾝｾﾙ F1:ヘルプ F2:コピー F3:分散追加 F4: F5:ﾃﾞｰﾀ削除 F6:保存 F7:復元 F8:印刷 F12:選択", 0, 0, 1},
        {0, 0, BranchMember, "ESC:ｷｬﾝｾﾙ F1:ヘルプ F2:コピー F3: F4: F5: F6:保存 F7:復元 F8:印刷 F12:選択", 0, 0, 1},
        {0, 0, Damaged, "ESC:ｷｬﾝｾﾙ F1:ヘルプ F2: F3: F4: F5:ﾃﾞｰﾀ削除 F6: F7:復元 F8:印刷 F12:", 0, 0, 0},
        {0, 0, SharedOut, "ESC:ｷｬﾝｾﾙ F1:ヘルプ F2: F3: F4:割当解除 F5: F6:保存 F7: F8:印刷 F12:", 1, 0, 1},
        {0, 0, SharedHeld, "ESC:ｷｬﾝｾﾙ F1:ヘルプ F2:コピー F3: F4: F5: F6:保存 F7:復元 F8:印刷 F12:選択", 0, 1, 1},
        {0, 0, FreeArea, "ESC:ｷｬﾝｾﾙ F1:ヘルプ F2:コピー F3:新規作成 F4:割当解除 F5: F6:保存 F7:復元 F8:印刷 F12:選択", 0, 0, 0},
        {0, 0, CloudEmpty, "ESC:ｷｬﾝｾﾙ F1:ヘルプ F2: F3: F4: F5: F6: F7:復元 F8:印刷 F12:選択", 1, 0, 0},
        {0, 0, Paste, "ESC:ｷｬﾝｾﾙ F1:ヘルプ F2:貼り付け F3:新規作成 F4: F5: F6: F7:復元 F8:印刷 F12:選択", 0, 0, 1},
        {0, 0, PasteOnShared, "ESC:ｷｬﾝｾﾙ F1:ヘルプ F2: F3: F4:割当解除 F5: F6:保存 F7: F8:印刷 F12:", 0, 0, 1},
        {0, 0, GridOff, "ESC:ｷｬﾝｾﾙ F1:ヘルプ F2: F3: F4: F5: F6: F7: F8: F12:", 0, 0, 0},
        {0, 2, Empty, "ESC:ｷｬﾝｾﾙ F1:ヘルプ F2: F3: F4: F5: F6: F7:復元 F8:印刷 F12:選択", -1, -1, -1},
        {0, 3, Data, "ESC:ｷｬﾝｾﾙ F1: F2: F3: F4: F5: F6: F7: F8: F12:選択", -1, -1, -1},
        {0, 3, Damaged, "ESC:ｷｬﾝｾﾙ F1: F2: F3: F4: F5: F6: F7: F8: F12:", -1, -1, -1},
        {0, 4, Data, "ESC:ｷｬﾝｾﾙ F1: F2: F3: F4: F5:ﾃﾞｰﾀ削除 F6: F7: F8: F12:選択", -1, -1, -1},
        {0, 5, Data, "ESC:ｷｬﾝｾﾙ F1: F2: F3: F4: F5: F6: F7: F8: F12:選択", -1, -1, -1},
        {1, 0, Data, "ESC:ｷｬﾝｾﾙ F1:ヘルプ F2:コピー F3:持ち出し F4:領域追加 F5:ﾃﾞｰﾀ削除 F6:保存 F7:復元 F8:印刷 F12:選択", -1, -1, 1},
        {1, 0, Empty, "ESC:ｷｬﾝｾﾙ F1:ヘルプ F2: F3:新規作成 F4:領域追加 F5: F6: F7:復元 F8:印刷 F12:選択", -1, -1, 0},
        {1, 0, Paste, "ESC:ｷｬﾝｾﾙ F1:ヘルプ F2:貼り付け F3:新規作成 F4:領域追加 F5: F6: F7:復元 F8:印刷 F12:選択", -1, -1, 1},
        {1, 2, Empty, "ESC:ｷｬﾝｾﾙ F1:ヘルプ F2: F3: F4:領域追加 F5: F6: F7:復元 F8:印刷 F12:選択", -1, -1, -1},
        {1, 3, Data, "ESC:ｷｬﾝｾﾙ F1: F2: F3: F4: F5: F6: F7: F8: F12:選択", -1, -1, -1},
        {2, 0, Data, "ESC:ｷｬﾝｾﾙ F1:ヘルプ F2:コピー F3: F4:領域追加 F5:ﾃﾞｰﾀ削除 F6:保存 F7:復元 F8:印刷 F12:選択", -1, -1, -1},
    };
    // 255 means no connection yet; the dialog is reused while the mode and kind stay the same.
    byte connected = 255;
    int openedType = -1;
    std::unique_ptr<TDataSentakuBox> b;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + "/" + std::to_string(c.syoriType) + "/" + std::to_string(c.row));
        if (c.mode != connected) {
            // The dialog goes before the connection it was built on.
            b.reset();
            if (connected != 255)
                dm->IBDatabaseDEF.disconnect();
            ASSERT_TRUE(connect(c.mode));
            connected = c.mode;
            // After reconnecting, the next case builds a new dialog even if its kind is the same.
            openedType = -1;
        }
        if (c.syoriType != openedType) {
            b = shown({"SyoriType=" + std::to_string(c.syoriType)});
            openedType = c.syoriType;
        }
        TPerfectGrid& g = *b->PerfectGrid1;
        // A previous GridOff case left the grid disabled.
        g.setEnabled(true);
        g.setFocus();
        // A copy is pending only for the paste states.
        b->CopyPending = (c.row == Paste || c.row == PasteOnShared) ? 1 : 0;
        // Empty and Paste use REC 60; BranchMember is the member row right under REC 4.
        const std::map<Row, int> rowOfState = {
            {Empty, rowOf(*b, 60)},      {Data, rowOf(*b, 1)},         {Parent, rowOf(*b, 3)},
            {BranchMember, rowOf(*b, 4) + 1}, {Damaged, rowOf(*b, 2)}, {SharedOut, rowOf(*b, 5)},
            {SharedHeld, rowOf(*b, 6)}, {FreeArea, rowOf(*b, 7)},     {CloudEmpty, rowOf(*b, 8)},
            {Paste, rowOf(*b, 60)},     {PasteOnShared, rowOf(*b, 5)}, {GridOff, rowOf(*b, 1)}};
        // Moving in from another cell makes the next SetCurCell a real change, so the row-enter
        // handling rebuilds the key bar.
        g.SetCurCell(0, 1);   // from elsewhere, so that the row's focus event runs
        g.SetCurCell(rowOfState.at(c.row), 0);
        // With the grid disabled and the captions rebuilt, only ESC keeps a label.
        if (c.row == GridOff) {
            g.setEnabled(false);
            b->SetFKeyCaptions();
        }
        EXPECT_EQ(keyBar(*b), c.keys);
        if (c.down >= 0) {
            EXPECT_EQ(b->btnKyoyuDataDown->isEnabled(), c.down == 1);
        }
        if (c.up >= 0) {
            EXPECT_EQ(b->btnKyoyuDataUp->isEnabled(), c.up == 1);
        }
        if (c.cloud >= 0) {
            EXPECT_EQ(b->btnCloudShare->isEnabled(), c.cloud == 1);
        }
        // Kind 3 never offers the search buttons.
        if (c.syoriType == 3) {
            EXPECT_FALSE(b->btnSearch->isEnabled());
            EXPECT_FALSE(b->btnSearchCancel->isEnabled());
        }
    }
    b.reset();
}

TEST_F(SentakuBoxDisplayTest, SharedRowWithAutomationKeepsF12AndTheButtons) {
    exec("UPDATE DATALIST SET ENTTEXT='共有商事', NETDRIVE=1, KYOYULOCK=0, VER_MAJOR=12, PASNAME='/mnt/z/kyoyu/sv0005' WHERE REC=5");
    // Automation on: the checkbox starts checked.
    SysDef.KyoyuDataAuto = 1;
    ASSERT_TRUE(connect(0));
    auto b = shown({"SyoriType=0"});
    EXPECT_TRUE(b->cboxKyoyuDataAuto->isChecked());
    // Buttons set by hand; moving onto a shared row must leave them as set.
    b->btnKyoyuDataDown->setEnabled(false);
    b->btnKyoyuDataUp->setEnabled(true);
    b->PerfectGrid1->SetCurCell(rowOf(*b, 5), 0);
    // Unlike SharedOut in KeyBarRules, F12 keeps "選択" while automation is on.
    EXPECT_EQ(keyBar(*b), "ESC:ｷｬﾝｾﾙ F1:ヘルプ F2: F3: F4:割当解除 F5: F6:保存 F7: F8:印刷 F12:選択");
    EXPECT_FALSE(b->btnKyoyuDataDown->isEnabled()) << "left as they were";
    EXPECT_TRUE(b->btnKyoyuDataUp->isEnabled());
}

TEST_F(SentakuBoxDisplayTest, RunModesOfTheOtherProducts) {
    exec("UPDATE DATALIST SET ENTTEXT='共有工業', NETDRIVE=1, KYOYULOCK=1, VER_MAJOR=12, PASNAME='/mnt/z/kyoyu/sv0006' WHERE REC=6");
    exec("UPDATE DATALIST SET GASSAN=1 WHERE REC=3");
    ASSERT_TRUE(connect(0));
    struct Case {
        byte runMode;
        int rec;
        const char* keys;
    };
    const Case cases[] = {
        {2, 1, "ESC:ｷｬﾝｾﾙ F1:ヘルプ F2:コピー F3: F4: F5:ﾃﾞｰﾀ削除 F6: F7: F8:印刷 F12:選択"},
        {2, 50, "ESC:ｷｬﾝｾﾙ F1:ヘルプ F2: F3:新規作成 F4: F5: F6: F7: F8:印刷 F12:選択"},
        {3, 3, "ESC:ｷｬﾝｾﾙ F1:ヘルプ F2:コピー F3: F4: F5:ﾃﾞｰﾀ削除 F6:保存 F7:復元 F8:印刷 F12:選択"},
        {3, 6, "ESC:ｷｬﾝｾﾙ F1:ヘルプ F2:コピー F3: F4: F5: F6:保存 F7:復元 F8:印刷 F12:選択"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.runMode) + "/" + std::to_string(c.rec));
        // Set before the dialog is built.
        RunMode = c.runMode;
        auto b = shown({"SyoriType=0"});
        b->PerfectGrid1->SetCurCell(rowOf(*b, c.rec), 0);
        EXPECT_EQ(keyBar(*b), c.keys);
        EXPECT_FALSE(b->btnKyoyuDataDown->isVisibleTo(b.get()));
        EXPECT_FALSE(b->btnKyoyuDataUp->isVisibleTo(b.get()));
        EXPECT_FALSE(b->cboxKyoyuDataAuto->isVisibleTo(b.get()));
        // The search buttons show only in run mode 2; the shared-data buttons are hidden in both
        // run modes.
        EXPECT_EQ(b->btnSearch->isVisibleTo(b.get()), c.runMode == 2);
        EXPECT_EQ(b->btnSearchCancel->isVisibleTo(b.get()), c.runMode == 2);
    }
}

TEST_F(SentakuBoxDisplayTest, GridHintByModeAndKind) {
    // Hint parts built as the expected texts are; each control's hint is "short|long".
    const std::string head = "［ENTER］又はﾀﾞﾌﾞﾙｸﾘｯｸ又は［F12］で選択します。";
    const std::string saTail = "\r\n選択ﾃﾞｰﾀを削除する場合は［F5］、ﾌﾗｯｼｭﾒﾓﾘなどのﾒﾃﾞｨｱに保存する場合は［F6］を押します。"
                               "\r\n共有ﾃﾞｰﾀを処理する場合は［共有取得］、取得した共有ﾃﾞｰﾀを他のｵﾍﾟﾚｰﾀが使えるようにする場合は"
                               "［共有保管］をｸﾘｯｸします。";
    const std::string tsTail = "\r\n選択ﾃﾞｰﾀを削除する場合は［F5］を、ﾌﾗｯｼｭﾒﾓﾘなどのﾒﾃﾞｨｱに保存する場合は［F6］を押します。";
    const std::string create = "\r\n空白行は選択できません。［F3］で新規にﾃﾞｰﾀを作成するか、又は［F7］で作成済みのﾃﾞｰﾀを復元してください。";
    const std::string restore = "\r\n［F7］で作成済みのﾃﾞｰﾀを復元してください。";
    const std::string empty = "［ENTER］又はﾀﾞﾌﾞﾙｸﾘｯｸ又は［F12］で空いている行を選択します。\r\n";
    const std::string runMode2 = head + "\r\n空白行は選択できません。［F3］で新規にﾃﾞｰﾀを作成してください。\r\n"
                                        "選択ﾃﾞｰﾀを削除する場合は［F5］を押します。";
    struct Case {
        byte mode, runMode;
        int syoriType;
        std::string hint;   // the whole "short|long"; empty: none
    };
    // Worked cases: mode 0 kind 0 is head | head + create + saTail. Kind 3 in mode 0 names no F
    // key and keeps only saTail's last sentence, the shared-data buttons. Kind 5 has no hint, and
    // run mode 2 uses its own long text.
    const std::vector<Case> cases = {
        {0, 0, 0, head + "|" + head + create + saTail},
        // For a calling program F1 to F8 are off: the hint names none of them.
        {0, 0, 3, head + "|" + head + "\r\n空白行は選択できません。" + saTail.substr(saTail.rfind("\r\n"))},
        {1, 0, 3, head + "|" + head + "\r\n空白行は選択できません。"},
        {2, 0, 3, head + "|" + head + "\r\n空白行は選択できません。"},
        {0, 0, 2, head + "|" + head + restore + saTail},
        {0, 0, 4, head + "|" + empty},
        {0, 0, 5, ""},
        {0, 2, 2, head + "|" + runMode2},
        {1, 0, 1, head + "|" + head + "\r\n空白行は選択できません。"},
        {1, 0, 2, head + "|" + head + "\r\n"},
        {1, 0, 4, head + "|" + empty},
        {2, 0, 1, head + "|" + head + create + tsTail},
        {2, 0, 2, head + "|" + head + restore + tsTail},
    };
    // Reconnects only when the mode changes; each case builds its own dialog.
    byte connected = 255;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + "/" + std::to_string(c.runMode) + "/" + std::to_string(c.syoriType));
        if (c.mode != connected) {
            if (connected != 255)
                dm->IBDatabaseDEF.disconnect();
            ASSERT_TRUE(connect(c.mode));
            connected = c.mode;
        }
        // Set before the dialog is built.
        RunMode = c.runMode;
        auto b = shown({"SyoriType=" + std::to_string(c.syoriType)});
        EXPECT_EQ(TBSDI::Hint(b->PerfectGrid1), c.hint);
        // Kind 5 has no hint, so the memo is not checked.
        if (c.syoriType != 5) {
            b->PerfectGrid1->SetCurCell(1, 0);
            // The memo shows the long part after '|', with CR LF as plain line breaks.
            EXPECT_EQ(b->HintArea->toPlainText().toStdString(),
                      QString::fromStdString(c.hint.substr(c.hint.find('|') + 1)).replace("\r\n", "\n").toStdString());
            // Shown whole: the memo's last line lies inside it, nothing to scroll to.
            QTextCursor end(b->HintArea->document());
            end.movePosition(QTextCursor::End);
            // The memo's last line lies within the viewport and there is nothing to scroll.
            EXPECT_LE(b->HintArea->cursorRect(end).bottom(), b->HintArea->viewport()->height());
            EXPECT_EQ(b->HintArea->verticalScrollBar()->maximum(), 0);
        }
    }
}

// Clicking the key bar leaves the focus, the key bar and the hint of the list as they were.
TEST_F(SentakuBoxDisplayTest, KeyBarClickKeepsTheListsHint) {
    ASSERT_TRUE(connect(0));
    // Kind 3, where F1 to F8 have no function.
    auto b = shown({"SyoriType=3"});
    // The window must be active for the focus checks below to mean anything.
    QApplication::setActiveWindow(b.get());
    b->PerfectGrid1->setFocus();
    b->PerfectGrid1->SetCurCell(1, 0);
    QCoreApplication::processEvents();
    // The hint of the list before any key is clicked; it must not be empty for the comparison to
    // prove anything.
    const QString hint = b->HintArea->toPlainText();
    const auto keys = keyBar(*b);
    ASSERT_FALSE(hint.isEmpty());
    for (TxPlButton* key : {b->FKey(1), b->FKey(5), b->FKey(8)}) {
        SCOPED_TRACE(key->objectName().toStdString());
        QTest::mouseClick(key, Qt::LeftButton);
        QCoreApplication::processEvents();
        EXPECT_TRUE(b->PerfectGrid1->hasFocus());
        EXPECT_EQ(b->HintArea->toPlainText(), hint);
        EXPECT_EQ(keyBar(*b), keys);
    }
}

TEST_F(SentakuBoxDisplayTest, PendingPasteReplacesTheGridHintAndOtherControlsKeepTheirs) {
    ASSERT_TRUE(connect(0));
    auto b = shown({"SyoriType=0"});
    // A pending copy turns the grid's hint into the paste instructions and KeyBarState into 2.
    b->CopyPending = 1;
    b->PerfectGrid1->SetCurCell(2, 0);
    EXPECT_EQ(TBSDI::Hint(b->PerfectGrid1), "貼り付け先を選択して［F2］を押します。|貼り付け先を選択して［F2］を押します。\r\n"
                                            "ｺﾋﾟｰ処理を中断する場合は［ESC］を押します。");
    EXPECT_EQ(b->KeyBarState, 2);
    b->CopyPending = 0;
    // With the copy cleared, moving to another row sets KeyBarState back to 1 and the list hint
    // back to the selection text.
    b->PerfectGrid1->SetCurCell(3, 0);
    EXPECT_EQ(b->KeyBarState, 1);
    // rfind(…, 0) == 0 means the hint starts with "［ENTER］".
    EXPECT_EQ(TBSDI::Hint(b->PerfectGrid1).rfind("［ENTER］", 0), 0u);
    // These controls have a short hint only; the part after '|' is empty.
    EXPECT_EQ(TBSDI::Hint(b->btnSearchCancel), "検索状態を解除します。|");
    EXPECT_EQ(TBSDI::Hint(b->btnSearch),
              "［検索条件の設定］画面を開きます。一定条件に該当するﾃﾞｰﾀを抽出表示する場合に使用します。|");
    EXPECT_EQ(TBSDI::Hint(b->btnKyoyuDataUp),
              "選択した共有ﾃﾞｰﾀを他のPCで使用可能にします。保管を行うと［共有］欄にｱｲｺﾝが付きます。|");
    EXPECT_EQ(TBSDI::Hint(b->btnDataMan), "データの場所を設定します。|データの場所を設定する画面が開きます。");
    // Only the short part of the list-update hint is compared.
    EXPECT_EQ(TBSDI::Hint(b->btnListUpdate).substr(0, TBSDI::Hint(b->btnListUpdate).find('|')),
              "ﾃﾞｰﾀﾘｽﾄを更新します。［F5：ﾃﾞｰﾀ削除］や［F7：復元］などの機能を使わずに移行したﾃﾞｰﾀを再表示します。");
}

// ---- search buttons ---------------------------------------------------------------------------------

TEST_F(SentakuBoxDisplayTest, SearchIsStoredForTheOperatorAndCancelListsEveryRow) {
    // Two names differing only in width, so one search text finds both.
    exec("UPDATE DATALIST SET ENTTEXT='カブシキ商会' WHERE REC=2");
    exec("UPDATE DATALIST SET ENTTEXT='ｶﾌﾞ屋' WHERE REC=4");
    ASSERT_TRUE(connect(0));
    const int result = open("SyoriType=0", [&](TDataSentakuBox& b) {
        EXPECT_EQ(b.PerfectGrid1->Rows(), 120);
        EXPECT_TRUE(b.btnSearch->isEnabled());
        EXPECT_FALSE(b.btnSearchCancel->isEnabled());
        // Registered before the click, because the click opens the search dialog modally and
        // returns only after it closes.
        test::onNextModal([](QWidget* w) {
            auto* k = qobject_cast<TDataListKensakuBox*>(w);
            ASSERT_NE(k, nullptr);
            EXPECT_EQ(k->windowTitle().toStdString(), "検索条件の設定");
            k->txtListName()->setText("ｶﾌﾞ");
            k->cboxYukou()->setChecked(true);
            k->btnOK()->click();
        });
        b.btnSearch->click();
        EXPECT_EQ(entryRecs(b), (std::vector<int>{2, 4}));
        EXPECT_TRUE(b.btnSearchCancel->isEnabled());
        EXPECT_EQ(b.SearchTag, 1);
        // The search is stored for the operator with conditions in use.
        EXPECT_EQ(value("SELECT DATANAME || '/' || JYOKENUSE FROM KENSAKUJYOKEN WHERE OPCODE=100000010 AND LISTTYPE=0"),
                  "ｶﾌﾞ/1");

        // A second search that is cancelled changes nothing.
        test::onNextModal([](QWidget* w) {
            auto* k = qobject_cast<TDataListKensakuBox*>(w);
            ASSERT_NE(k, nullptr);
            // The search dialog opens with the stored conditions filled in.
            EXPECT_EQ(k->txtListName()->text().toStdString(), "ｶﾌﾞ") << "the operator's conditions again";
            k->btnCancel()->click();
        });
        b.btnSearch->click();
        EXPECT_EQ(entryRecs(b), (std::vector<int>{2, 4}));

        // Cancel lists all 120 rows again and clears SearchTag, while the stored conditions stay
        // in JyokenUser and in the table.
        b.btnSearchCancel->click();
        EXPECT_EQ(b.PerfectGrid1->Rows(), 120);
        EXPECT_FALSE(b.btnSearchCancel->isEnabled());
        EXPECT_EQ(b.SearchTag, 0);
        EXPECT_EQ(b.JyokenUser.DATANAME, "ｶﾌﾞ") << "the stored conditions stay";
        b.reject();
    });
    EXPECT_EQ(result, 2);
    EXPECT_EQ(value("SELECT DATANAME || '/' || JYOKENUSE FROM KENSAKUJYOKEN WHERE OPCODE=100000010 AND LISTTYPE=0"),
              "ｶﾌﾞ/1");

    // Conditions kept for every time apply when the operator opens the list again; another operator's do not.
    open("SyoriType=0", [](TDataSentakuBox& b) {
        EXPECT_EQ(entryRecs(b), (std::vector<int>{2, 4}));
        EXPECT_TRUE(b.btnSearchCancel->isEnabled());
        b.reject();
    });
    // Another operator: these stored conditions are not theirs, so the list is complete.
    SysDef.OpCode = 100000011;
    SysDef.LoginCode = 11;
    open("SyoriType=0", [](TDataSentakuBox& b) {
        EXPECT_EQ(b.PerfectGrid1->Rows(), 120);
        EXPECT_FALSE(b.btnSearchCancel->isEnabled());
        b.reject();
    });
}

} // namespace
} // namespace zr::testcat
