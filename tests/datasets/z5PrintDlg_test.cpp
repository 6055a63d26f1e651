// The print options dialog, the report colour dialog and the data list print dialog on a system
// database made by the data-root builder: the report's STYLECOLOR row read and written, the option
// lines, the operator's colours and palette, database errors, and the controls each dialog shows.
#include "catalog_fixture.h"

#include "common/one_box.h"
#include "datasets/z5DataSentakuPrintDlg.h"
#include "print/z5PrintDlg.h"
#include "print/z5PrnColorSet.h"
#include "common/forms_test_support.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

#include <fstream>
#include <sstream>

namespace zr::testcat {
namespace {

// Every option of the base dialog shown, for one report.
class AllOptionsDlg : public TPrintDlgBox {
public:
    // Turns on all five option flags before the base Setup runs, because the base Setup lays out
    // the groups by these flags (see FormHeightsByTheGroupsShown); set after the call, they would
    // change nothing on screen.
    void Setup(std::int32_t Ready) override {
        ShowColor = ShowStartPage = ShowBothSides = ShowPreview = ShowCopy = true;
        TPrintDlgBox::Setup(Ready);
    }
};

// Each test starts connected to database 0 with the system definitions loaded, holds the
// operator's colours in defaults, and has a freshly initialised record for the report
// DataSentakuList, whose STYLECOLOR row the tests find under STYLENAME '020-DATASENTAKULIST'.
class PrintDlgTest : public CatalogTest {
protected:
    void SetUp() override {
        CatalogTest::SetUp();
        // A fatal failure in the catalogue setup ends SetUp here, so no connection is tried on a
        // half-built catalogue.
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(connect(0));
        ASSERT_TRUE(dm->fnGetSysDef());
        // Read after fnGetSysDef, so these are the loaded operator's colours, the ones a stored -1
        // falls back to.
        defaults = printdlg::OperatorColours();
        ASSERT_NE(defaults.LineColor1, 0u) << "the demo operator has colours of its own";
        TPrintDlgBox::InitDefaultPrintRec(rec);
        rec.ReportName = "DataSentakuList";
    }
    void TearDown() override {
        // Widgets queued with deleteLater are destroyed here, before the catalogue goes away
        // underneath them.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        CatalogTest::TearDown();
    }

    // The report's row: SSTR then the seven colours, "|"-separated; empty when there is none.
    std::string row(const std::string& style = "020-DATASENTAKULIST") {
        // Only the first matching row is returned, so with several rows under one style the others
        // go unseen.
        const auto r = rows("SELECT SSTR, LINECOLOR1, LINECOLOR2, LINECOLOR3, LINECOLOR4, LINECOLOR5, NETCOLOR1, NETCOLOR2 "
                            "FROM STYLECOLOR WHERE OPCODE=100000010 AND STYLENAME='" + style + "'");
        return r.empty() ? std::string() : r.front();
    }
    // Deletes and then inserts, so the style has exactly one row afterwards. LINECOLOR2 to
    // LINECOLOR5 and NETCOLOR2 are left to the table's defaults, and the default of -1 for line1
    // and net1 means "keep the operator's colour".
    void store(const std::string& sstr, int line1 = -1, int net1 = -1) {
        exec("DELETE FROM STYLECOLOR WHERE OPCODE=100000010 AND STYLENAME='020-DATASENTAKULIST'");
        exec("INSERT INTO STYLECOLOR (OPCODE, STYLENAME, LINECOLOR1, NETCOLOR1, SSTR) VALUES (100000010, "
             "'020-DATASENTAKULIST', " + std::to_string(line1) + ", " + std::to_string(net1) + ", '" + sstr + "')");
    }
    std::string log() {
        // Binary mode keeps the CR LF pairs as written. A missing log file reads as an empty
        // string.
        std::ifstream in(SysDef.LogFolder + "/ErrFbAccess.log", std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    printdlg::ReportColours defaults;
    TDefaultPrintRec rec;
};

// Splits the SQL literal at each newline so that it holds CR LF. For example, "A\nB" becomes A' ||
// ASCII_CHAR(13) || ASCII_CHAR(10) || 'B, which store's surrounding quotes turn into 'A' || ... ||
// 'B'.
std::string sstrWithCrLf(const std::string& text) {
    std::string out;
    for (char c : text)
        out += c == '\n' ? std::string("' || ASCII_CHAR(13) || ASCII_CHAR(10) || '") : std::string(1, c);
    return out;
}

// ---- the data list print dialog ---------------------------------------------------------------------

TEST_F(PrintDlgTest, TheOrientationIsKeptInTheReportsRow) {
    // A first print finds no row: portrait.
    {
        // With no row for the report, Setup checks portrait and does not write a row yet.
        TDataSentakuPrintDlg dlg;
        dlg.PrintRec = &rec;
        dlg.Setup(1);
        EXPECT_TRUE(dlg.btnYousiTate()->isChecked());
        EXPECT_EQ(row(), "");
        // execWith runs the dialog modally, calls the lambda while it is open, and returns the
        // modal result.
        const int result = test::execWith<TDataSentakuPrintDlg>(dlg, [](TDataSentakuPrintDlg& d) {
            d.btnYousiYoko()->click();
            d.btnOK()->click();
        });
        EXPECT_EQ(result, mrOk);
        EXPECT_EQ(dlg.Action, TPrintDlgBox::actPrint);
        EXPECT_EQ(dlg.Orientation, 1);
        // Landscape is the only option line. The row gets the options followed by seven colours of
        // -1, since none of the record's colours left the operator's.
        EXPECT_EQ(rec.Options, "P010=1\r\n");
        EXPECT_EQ(row(), "P010=1\r\n|-1|-1|-1|-1|-1|-1|-1");
    }
    // The next dialog preselects landscape; the preview button answers 2.
    {
        // A new record, so the landscape preselection can only come from the row the first dialog
        // stored.
        TDefaultPrintRec next;
        TPrintDlgBox::InitDefaultPrintRec(next);
        next.ReportName = "DataSentakuList";
        TDataSentakuPrintDlg dlg;
        dlg.PrintRec = &next;
        dlg.ShowPreview = true;
        dlg.Setup(1);
        EXPECT_TRUE(dlg.btnYousiYoko()->isChecked());
        EXPECT_EQ(dlg.Orientation, 1);
        // Clicking preview closes the dialog with actPreview, and the orientation read at Setup is
        // kept.
        test::execWith<TDataSentakuPrintDlg>(dlg, [](TDataSentakuPrintDlg& d) { d.btnPreview()->click(); });
        EXPECT_EQ(dlg.Action, TPrintDlgBox::actPreview);
        EXPECT_EQ(dlg.Orientation, 1);
    }
    // A value other than 1 shows portrait; Cancel writes the options as restored.
    for (const char* stored : {"P010=2\nX010=5\n", "P010=abc\n"}) {
        SCOPED_TRACE(stored);
        store(sstrWithCrLf(stored));
        TDefaultPrintRec other;
        TPrintDlgBox::InitDefaultPrintRec(other);
        other.ReportName = "DataSentakuList";
        TDataSentakuPrintDlg dlg;
        dlg.PrintRec = &other;
        dlg.Setup(1);
        EXPECT_TRUE(dlg.btnYousiTate()->isChecked());
        EXPECT_FALSE(dlg.btnYousiYoko()->isChecked());
        const int result = test::execWith<TDataSentakuPrintDlg>(dlg, [](TDataSentakuPrintDlg& d) {
            d.btnYousiYoko()->click();
            d.btnCancel()->click();
        });
        EXPECT_EQ(result, mrCancel);
        EXPECT_EQ(dlg.Action, TPrintDlgBox::actNone);
        std::string expected = stored;
        // Stepping by 2 skips the inserted "\r\n". Stepping by 1 would find the same '\n' again
        // and loop forever.
        for (std::size_t at = 0; (at = expected.find('\n', at)) != std::string::npos; at += 2)
            expected.replace(at, 1, "\r\n");
        EXPECT_EQ(row(), expected + "|-1|-1|-1|-1|-1|-1|-1");
    }
    // A first print cancelled still leaves the row.
    exec("DELETE FROM STYLECOLOR");
    TDefaultPrintRec fresh;
    TPrintDlgBox::InitDefaultPrintRec(fresh);
    fresh.ReportName = "DataSentakuList";
    TDataSentakuPrintDlg dlg;
    dlg.PrintRec = &fresh;
    dlg.Setup(1);
    // Closing the window ends the dialog without a print, yet a row with empty options and seven
    // -1 colours is still written.
    test::execWith<TDataSentakuPrintDlg>(dlg, [](TDataSentakuPrintDlg& d) { d.close(); });
    EXPECT_EQ(row(), "|-1|-1|-1|-1|-1|-1|-1");
    EXPECT_TRUE(ui->boxes().empty());
}

TEST_F(PrintDlgTest, TheDataListDialogShowsOnlyTheOrientation) {
    TDataSentakuPrintDlg dlg;
    dlg.PrintRec = &rec;
    // Set before Setup only to show that the data list dialog switches them off, as the hidden
    // controls below prove.
    dlg.ShowColor = dlg.ShowStartPage = dlg.ShowBothSides = true; // the dialog turns them off
    dlg.ShowPreview = true;
    dlg.CaptionText = "データリストの印刷";
    dlg.MessageText = "データリストを印刷します。";
    dlg.Setup(1);
    test::execWith<TDataSentakuPrintDlg>(dlg, [](TDataSentakuPrintDlg& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("データリストの印刷"));
        EXPECT_EQ(d.lblMain()->text(), QStringLiteral("データリストを印刷します。"));
        // Label2 is the orientation caption, the one option group this dialog keeps.
        EXPECT_TRUE(d.findChild<QLabel*>("Label2")->isVisible());
        EXPECT_EQ(d.findChild<QLabel*>("Label2")->text(), QStringLiteral("用紙向き:"));
        EXPECT_TRUE(d.btnYousiTate()->isVisible());
        EXPECT_EQ(d.btnYousiYoko()->text(), QStringLiteral("横"));
        for (QWidget* w : {static_cast<QWidget*>(d.grpColor()), static_cast<QWidget*>(d.btnColorSelect()),
                           static_cast<QWidget*>(d.txtStartPage()), static_cast<QWidget*>(d.chkBoth()),
                           static_cast<QWidget*>(d.btnCopy())})
            EXPECT_FALSE(w->isVisible()) << w->objectName().toStdString();
        EXPECT_TRUE(d.btnPreview()->isVisible());
        // 219 is the base dialog's height with no colour, start page or both-sides group (the
        // first case of FormHeightsByTheGroupsShown).
        EXPECT_EQ(d.height(), 219);
        // The window is activated and events are processed so that focus settles; the OK button
        // must hold it.
        d.activateWindow();
        QApplication::processEvents();
        EXPECT_EQ(d.focusWidget(), d.btnOK());
        // A hint is "short|long". The orientation's long part adds that code information is
        // printed only in landscape. OK's short part is empty here, while the base dialog gives it
        // one.
        EXPECT_EQ(TBSDI::Hint(d.btnYousiYoko()),
                  "印刷帳票の用紙の向きを選択します。|印刷帳票の用紙の向きを選択します。\r\n"
                  "[横]を選択したときに限り、帳票上にコード情報を出力します。");
        EXPECT_EQ(TBSDI::Hint(d.btnOK()), "|[ﾌﾟﾚﾋﾞｭｰ]ﾎﾞﾀﾝを押すと画面上に印刷ｲﾒｰｼﾞを出力します。");
        // F12 is OK.
        QTest::keyClick(&d, Qt::Key_F12);
    });
    // The F12 key closes the dialog as OK does, leaving actPrint.
    EXPECT_EQ(dlg.Action, TPrintDlgBox::actPrint);
}

// ---- the base dialog ----------------------------------------------------------------------------------

TEST_F(PrintDlgTest, EveryOptionReadBackAndStored) {
    // Stored options tick colour and both sides; a stored colour replaces the operator's, -1 keeps it.
    store(sstrWithCrLf("C010=1\nC020=1\n"), 0x0000FF, -1);
    AllOptionsDlg dlg;
    dlg.PrintRec = &rec;
    // Without UseStyleColor, Setup would not read the row at all (see
    // WithoutStyleColourOrReportNameNoStatementRuns).
    dlg.UseStyleColor = true;
    dlg.Setup(1);
    EXPECT_TRUE(dlg.btnColor()->isChecked());
    EXPECT_TRUE(dlg.chkBoth()->isChecked());
    EXPECT_EQ(rec.ColorMode, 1);
    EXPECT_TRUE(rec.BothSides);
    // A stored colour replaces the operator's. The -1 in NETCOLOR1 and the columns store leaves
    // unset both come back as the operator's colours.
    EXPECT_EQ(rec.LineColor1, 0x0000FFu);
    EXPECT_EQ(rec.NetColor1, defaults.NetColor1);
    EXPECT_EQ(rec.LineColor2, defaults.LineColor2);
    struct Case { const char* typed; int page; };
    // "0" and "x" both become page 1, while a negative number is kept as typed. The same dialog is
    // reopened for each case and closed by Copy, which answers actCopy.
    for (const Case& c : {Case{"0", 1}, Case{"x", 1}, Case{"-3", -3}, Case{"7", 7}}) {
        SCOPED_TRACE(c.typed);
        test::execWith<AllOptionsDlg>(dlg, [&](AllOptionsDlg& d) {
            d.txtStartPage()->setText(QString::fromUtf8(c.typed));
            d.btnCopy()->click();
        });
        EXPECT_EQ(rec.StartPage, c.page);
        EXPECT_EQ(dlg.Action, TPrintDlgBox::actCopy);
    }
    // Closing by Copy left the options as read from the row.
    EXPECT_EQ(rec.Options, "C010=1\r\nC020=1\r\n");
    // The frame colour back at the operator's is stored as -1; another colour as itself.
    rec.LineColor1 = defaults.LineColor1;
    rec.NetColor2 = 0x00FF00;
    test::execWith<AllOptionsDlg>(dlg, [](AllOptionsDlg& d) {
        d.btnMono()->click();
        d.chkBoth()->setChecked(false);
        d.btnOK()->click();
    });
    EXPECT_EQ(rec.Options, "");
    EXPECT_EQ(row(), "|-1|-1|-1|-1|-1|-1|" + std::to_string(0x00FF00));
    EXPECT_TRUE(ui->boxes().empty());
}

// The heights come out as 219 with no group, 250 with colour alone, and 300 whenever the start
// page or both sides is shown, with or without colour.
TEST_F(PrintDlgTest, FormHeightsByTheGroupsShown) {
    struct Case { bool color, start, both; int height; };
    const Case cases[] = {{false, false, false, 219}, {true, false, false, 250}, {true, true, false, 300},
                          {false, false, true, 300}, {false, true, false, 300}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.color) + std::to_string(c.start) + std::to_string(c.both));
        TPrintDlgBox dlg;
        dlg.PrintRec = &rec;
        dlg.ShowColor = c.color;
        dlg.ShowStartPage = c.start;
        dlg.ShowBothSides = c.both;
        dlg.Setup(1);
        EXPECT_EQ(dlg.height(), c.height);
        EXPECT_EQ(dlg.grpColor()->isVisibleTo(&dlg), c.color);
        EXPECT_EQ(dlg.txtStartPage()->isVisibleTo(&dlg), c.start);
        EXPECT_EQ(dlg.chkBoth()->isVisibleTo(&dlg), c.both);
        // The hint area must fit inside the height, and OK must sit below the both-sides box when
        // that box is shown.
        EXPECT_LE(dlg.HintArea()->geometry().bottom(), c.height);
        EXPECT_GT(dlg.btnOK()->y(), c.both ? dlg.chkBoth()->geometry().bottom() : 0);
    }
}

// Hints are looked up by object name; ASSERT_NE stops the test at the first name with no widget.
TEST_F(PrintDlgTest, TheNineHints) {
    AllOptionsDlg dlg;
    dlg.PrintRec = &rec;
    dlg.Setup(1);
    const std::pair<const char*, const char*> hints[] = {
        {"btnMono", "白黒で印刷する場合に選択します。|白黒で印刷する場合に選択します。"},
        {"btnColor", "色付きで印刷する場合に選択します。|色付きで印刷する場合に選択します。\r\n「色選択」ﾎﾞﾀﾝを押すと好みの色に変更できます。"},
        {"btnColorSelect", "「色選択」画面を開きます。|「色選択」画面を開きます。\r\n「ｶﾗｰ印刷」を行う場合の色を指定します。"},
        {"txtStartPage", "1ﾍﾟｰｼﾞ目のﾍﾟｰｼﾞ番号を指定します。|1ﾍﾟｰｼﾞ目のﾍﾟｰｼﾞ番号を指定します。"},
        {"chkBoth", "偶数ﾍﾟｰｼﾞの余白を右側に取る場合にﾁｪｯｸします。|偶数ﾍﾟｰｼﾞの余白を右側に取る場合にﾁｪｯｸします。\r\n"
                    "両面への印刷は「印刷」ﾎﾞﾀﾝ押下後に表示する「印刷」画面で「ﾌﾟﾛﾊﾟﾃｨ」ﾎﾞﾀﾝを押して設定します。"},
        {"btnPreview", "帳票の印刷ｲﾒｰｼﾞを画面に表示します。|帳票の印刷ｲﾒｰｼﾞを画面に表示します。"},
        {"btnCopy", "帳票の情報をｸﾘｯﾌﾟﾎﾞｰﾄﾞにｺﾋﾟｰします。|帳票の情報をｸﾘｯﾌﾟﾎﾞｰﾄﾞにｺﾋﾟｰします。\r\n"
                    "ｺﾋﾟｰした情報はﾜｰﾌﾟﾛｿﾌﾄ、表計算ｿﾌﾄで貼り付けられます。"},
        {"btnOK", "帳票を印刷します。|帳票を印刷します。"},
        {"btnCancel", "印刷を取り止めます。|印刷を取り止めます。"},
    };
    for (const auto& [name, hint] : hints) {
        QWidget* w = dlg.findChild<QWidget*>(name);
        ASSERT_NE(w, nullptr) << name;
        EXPECT_EQ(TBSDI::Hint(w), hint) << name;
    }
}

// With the table dropped, any statement would fail and show a box. No box means neither case runs
// a statement: UseStyleColor off, or an empty report name.
TEST_F(PrintDlgTest, WithoutStyleColourOrReportNameNoStatementRuns) {
    exec("DROP TABLE STYLECOLOR");
    struct Case { bool use; const char* report; };
    for (const Case& c : {Case{false, "DataSentakuList"}, Case{true, ""}}) {
        SCOPED_TRACE(c.report);
        rec.ReportName = c.report;
        AllOptionsDlg dlg;
        dlg.PrintRec = &rec;
        dlg.UseStyleColor = c.use;
        dlg.Setup(1);
        test::execWith<AllOptionsDlg>(dlg, [](AllOptionsDlg& d) { d.btnOK()->click(); });
        EXPECT_TRUE(ui->boxes().empty());
    }
}

// With STYLECOLOR dropped, both the read at Setup and the write at OK fail. Each failure shows a
// box and logs its method, yet the record keeps its values and the dialog still ends as a print.
TEST_F(PrintDlgTest, DatabaseErrorsAreReportedAndTheRecordKeepsItsValues) {
    exec("DROP TABLE STYLECOLOR");
    rec.LineColor1 = 0x112233;
    rec.Options = "C010=1\r\n";
    AllOptionsDlg dlg;
    dlg.PrintRec = &rec;
    dlg.UseStyleColor = true;
    // The answer is queued before Setup, because the read failure's box is shown during Setup.
    ui->answer(mrOk);
    dlg.Setup(1);
    ASSERT_TRUE(IsOneBox(*ui, {.textContains = "ユーザー別帳票色情報の取得に失敗しました。"}));
    EXPECT_NE(log().find("TPrintDlgBox.GetStyleColorRec"), std::string::npos);
    EXPECT_EQ(rec.LineColor1, 0x112233u);
    EXPECT_EQ(rec.Options, "C010=1\r\n");
    // With the row unreadable, the options are taken from the record: C010=1 ticks colour.
    EXPECT_TRUE(dlg.btnColor()->isChecked()) << "the options restored from the record";
    ui->clear();
    ui->answer(mrOk);
    const int result = test::execWith<AllOptionsDlg>(dlg, [](AllOptionsDlg& d) { d.btnOK()->click(); });
    EXPECT_EQ(result, mrOk);
    ASSERT_TRUE(IsOneBox(*ui, {.textContains = "ユーザー別帳票色情報の更新に失敗しました。"}));
    EXPECT_NE(log().find("TPrintDlgBox.PutStyleColorRec"), std::string::npos);
    EXPECT_EQ(dlg.Action, TPrintDlgBox::actPrint);
    EXPECT_EQ(rec.ColorMode, 1);
    // The failed write leaves no open transaction on IBTransactionDEF.
    EXPECT_FALSE(dm->IBTransactionDEF.active());
}

// ---- the report colour dialog -------------------------------------------------------------------------

TEST_F(PrintDlgTest, ANewOperatorGetsAWhitePaletteOnEveryClose) {
    // Cancel and OK are checked alike, each starting with no STYLECOLOR row and so with no stored
    // palette.
    for (const bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        exec("DELETE FROM STYLECOLOR");
        TPrnColorSetBox box;
        box.ReportMode = true;
        box.Setup(1);
        EXPECT_EQ(box.PaletteText, prncolor::WhitePaletteText());
        ui->clear();
        // The colour dialog that ChangeButton opens is answered with cancel.
        ui->cancel();
        test::execWith<TPrnColorSetBox>(box, [&](TPrnColorSetBox& b) {
            b.ChangeButton(1)->click();
            (ok ? b.btnOK() : b.btnCancel())->click();
        });
        ASSERT_EQ(ui->boxes().size(), 1u);
        EXPECT_EQ(ui->boxes()[0].kind, BoxKind::ColorDialog);
        // Swatch 1 starts from the operator's LineColor2. With no palette stored, all of its
        // custom colours are white.
        EXPECT_EQ(ui->boxes()[0].colorDialog.color, defaults.LineColor2);
        for (TColor c : ui->boxes()[0].colorDialog.customColors)
            EXPECT_EQ(c, 0xFFFFFFu);
        // The white palette is written under Pallet_CustomColor even when both dialogs are
        // cancelled.
        EXPECT_EQ(value("SELECT SSTR FROM STYLECOLOR WHERE OPCODE=100000010 AND STYLENAME='Pallet_CustomColor'"),
                  prncolor::WhitePaletteText());
    }
}

TEST_F(PrintDlgTest, ChangedSwatchesThenCancelLeaveTheCallersColoursAndKeepThePalette) {
    TPrnColorSetBox box;
    box.ReportMode = true;
    box.SetLineColor1(0x010203);
    box.SetNetColor2(0x040506);
    box.Setup(1);
    prncolor::Palette palette;
    palette.fill(0xFFFFFF);
    palette[2] = 0x0000FF;
    // The colour dialog answers green and returns a palette that is white except for blue at index
    // 2.
    ui->answerColor(0x00FF00, palette);
    const int result = test::execWith<TPrnColorSetBox>(box, [](TPrnColorSetBox& b) {
        b.ChangeButton(0)->click();
        // The swatch shows the choice at once, but Cancel below discards it.
        EXPECT_EQ(b.SwatchColour(0), 0x00FF00u);
        b.btnCancel()->click();
    });
    EXPECT_EQ(result, mrCancel);
    EXPECT_EQ(box.LineColor1(), 0x010203u);
    EXPECT_EQ(box.NetColor2(), 0x040506u);
    // Swatch 0 opened the colour dialog at the caller's LineColor1.
    EXPECT_EQ(ui->boxes()[0].colorDialog.color, 0x010203u);
    // The palette from the colour dialog is stored even though the box was cancelled.
    EXPECT_EQ(value("SELECT SSTR FROM STYLECOLOR WHERE OPCODE=100000010 AND STYLENAME='Pallet_CustomColor'"),
              prncolor::PaletteText(palette));
    // The next dialog offers the palette kept.
    TPrnColorSetBox again;
    again.Setup(1);
    ui->clear();
    ui->cancel();
    // A box outside report mode reads the same stored palette.
    again.ChangeButton(3)->click();
    EXPECT_EQ(ui->boxes()[0].colorDialog.customColors, palette);
    EXPECT_EQ(SysDef.PLineColor1, static_cast<std::int32_t>(defaults.LineColor1)) << "Cancel stores nothing else";
}

TEST_F(PrintDlgTest, BackToTheOperatorsColoursAsksFirst) {
    // The label asks for confirmation before the colours return to the operator's. Yes resets
    // LineColor1 and NetColor1, and No keeps the caller's values.
    for (const int answer : {mrNo, mrYes}) {
        SCOPED_TRACE(answer);
        TPrnColorSetBox box;
        box.ReportMode = true;
        box.SetLineColor1(0x010203);
        box.SetNetColor1(0x040506);
        box.Setup(1);
        ui->clear();
        ui->answer(answer);
        test::execWith<TPrnColorSetBox>(box, [](TPrnColorSetBox& b) {
            EXPECT_TRUE(b.lblKankyoColor()->isVisible());
            QTest::mouseClick(b.lblKankyoColor(), Qt::LeftButton);
            b.btnOK()->click();
        });
        ASSERT_TRUE(IsOneBox(*ui, {.type = MsgDlgType::Confirmation,
                                   .text = "帳票の色を環境設定の色に戻します。\r\nよろしいですか？",
                                   .buttons = std::vector<int>{mrYes, mrNo}}));
        EXPECT_EQ(box.LineColor1(), answer == mrYes ? defaults.LineColor1 : 0x010203u);
        EXPECT_EQ(box.NetColor1(), answer == mrYes ? defaults.NetColor1 : 0x040506u);
    }
    TPrnColorSetBox outside;
    outside.Setup(1);
    // The label that resets to the operator's colours is hidden outside report mode.
    EXPECT_FALSE(outside.lblKankyoColor()->isVisibleTo(&outside)) << "only for a report";
}

// Outside report mode, OK writes the operator's colours: swatch 2 is NetColor1, saved both in
// SysDef and in the SYSDEF table. PLineColor1 stays as it was.
TEST_F(PrintDlgTest, OkOutsideReportModeStoresTheOperatorsColours) {
    TPrnColorSetBox box;
    box.Setup(1);
    ui->answerColor(0x123456);
    test::execWith<TPrnColorSetBox>(box, [](TPrnColorSetBox& b) {
        b.ChangeButton(2)->click();
        b.btnOK()->click();
    });
    EXPECT_EQ(box.NetColor1(), 0x123456u);
    EXPECT_EQ(SysDef.NetColor1, 0x123456);
    EXPECT_EQ(value("SELECT NetColor1 FROM SYSDEF WHERE OPCODE=100000010"), std::to_string(0x123456));
    EXPECT_EQ(value("SELECT PLineColor1 FROM SYSDEF WHERE OPCODE=100000010"), std::to_string(defaults.LineColor1));
}

// The colour select button opens the colour box in report mode. Its OK writes the report's row
// before the print dialog closes, as the row read while the dialog is still open shows. Cancelling
// the print dialog afterwards keeps the colour in the record and writes nothing to SysDef.
TEST_F(PrintDlgTest, OkInReportModeWritesTheReportsRowAtOnce) {
    AllOptionsDlg dlg;
    dlg.PrintRec = &rec;
    dlg.UseStyleColor = true;
    dlg.Setup(1);
    ui->answerColor(0x0000FF);
    std::string rowWhileOpen;
    test::execWith<AllOptionsDlg>(dlg, [&](AllOptionsDlg& d) {
        test::onNextModal([&](QWidget* w) {
            auto* colours = qobject_cast<TPrnColorSetBox*>(w);
            ASSERT_NE(colours, nullptr);
            EXPECT_TRUE(colours->ReportMode);
            colours->ChangeButton(0)->click();
            colours->btnOK()->click();
        });
        d.btnColorSelect()->click();
        rowWhileOpen = row();
        d.btnCancel()->click();
    });
    EXPECT_EQ(rec.LineColor1, 0x0000FFu);
    // SSTR is still empty, and LINECOLOR1 holds blue, 0x0000FF, which is 255.
    EXPECT_EQ(rowWhileOpen, "|255|-1|-1|-1|-1|-1|-1");
    EXPECT_EQ(SysDef.PLineColor1, static_cast<std::int32_t>(defaults.LineColor1)) << "a report's colours only";
}

} // namespace
} // namespace zr::testcat
