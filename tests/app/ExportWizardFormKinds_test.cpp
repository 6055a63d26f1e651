// The wizard's branches for the other data kinds, on the builder's data sets: the pages each kind keeps
// and its set-up, the calculation page from the chosen data set, its checks on Next and after a mouse
// selection, the shareholders' equity page of a medical corporation, the summary and the export fields,
// and the linkage settings that move between the facility master, the settings store and the file in
// the process's private folder.
#include "app/wizard_data_fixture.h"

#include "app/WizardServices.h"
#include "common/one_box.h"
#include "data/uAccDM.h"
#include "data/uAccFunctionReg.h"
#include "export/hj19.h"
#include "platform/cp932.h"
#include "platform/paths.h"
#include "ui/xKikanPanel.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace zr {
namespace {

using test::selection;
using test::WizardDataTest;
using test::readBytes;
using test::summaryLines;
using test::WizardEnvTest;

// The program's own export object with the kind of another linkage, and its prefix when one is given.
class KindExportFactory : public IExportFactory {
public:
    // The kind is always set on the made object; the prefix is stored too, but an empty prefix is
    // read as "none given".
    KindExportFactory(std::string Kind, std::string Prefix) : kind_(std::move(Kind)), prefix_(std::move(Prefix)) {}
    // Builds the program's own export object through TExportFactory, then overwrites its DataKind,
    // so the wizard sees another linkage kind while the rest of the object's set-up comes from the
    // real factory.
    std::unique_ptr<THojinZeiGenkaDataExport> Make(const TExportEnvironment& Env, const std::string& ExportFile,
                                                   int FunctionParam, bool StandAlone) override {
        auto ex = TExportFactory().Make(Env, ExportFile, FunctionParam, StandAlone);
        ex->DataKind = kind_;
        // With an empty prefix, GyoumuPrefix keeps whatever TExportFactory gave it; the SY13 and
        // SY31 tests pass a prefix to reach their own period rules.
        if (!prefix_.empty())
            ex->GyoumuPrefix = prefix_;
        return ex;
    }

private:
    std::string kind_, prefix_;
};

// Copies the wizard's page names in their order, so comparing with an expected vector checks both
// which pages a kind keeps and their sequence.
std::vector<std::string> pagesOf(TForm1& f) {
    std::vector<std::string> out;
    for (const QString& p : f.Wizard1->Pages())
        out.push_back(p.toStdString());
    return out;
}

// Looks a child up by object name and type; the result is null when no such child exists, which
// the page test uses to assert that a control was or was not created.
template <class T>
T* control(TForm1& f, const char* name) {
    return f.findChild<T*>(QString::fromLatin1(name));
}

class KindPagesTest : public WizardEnvTest {};

// For each kind, a form is built with the kind's factory in place and no data set, and its pages
// and the set-up of the calculation page are checked. For example, "SY" keeps page3 but drops
// page9, and the "_G" kinds other than "UG_G" go from page2 straight to page4.
TEST_F(KindPagesTest, EachKindKeepsItsPagesAndSetsThemUp) {
    using P = std::vector<std::string>;
    struct Case {
        const char* kind;
        P pages;
    } cases[] = {
        {"HJ", {"page1", "page2", "page3", "page9", "page4", "page5"}},
        {"RC", {"page1", "page2", "page3", "page9", "page4", "page5"}},
        {"SY", {"page1", "page2", "page3", "page4", "page5"}},
        {"ST", {"page1", "page2", "page3", "page4", "page5"}},
        {"ST_G", {"page1", "page2", "page4", "page5"}},
        {"HJ_G", {"page1", "page2", "page4", "page5"}},
        {"RC_G", {"page1", "page2", "page4", "page5"}},
        {"UG_G", {"page1", "page2", "page3", "page10", "page4", "page5"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // Declared before the form, so the factory is installed when the form is constructed and
        // is destroyed only after the form, at the end of each iteration.
        ScopedService<IExportFactory> factory(std::make_unique<KindExportFactory>(c.kind, ""));
        TForm1 f({}, exeFile());
        EXPECT_EQ(pagesOf(f), c.pages);
        const std::string kind = c.kind;
        auto* panel = control<TxKikanPanel16>(f, "xKikanPanel3a");
        auto* check9 = control<QCheckBox>(f, "SakuseiCheck9");
        // The period panel exists for exactly the kinds whose page list holds page3.
        EXPECT_EQ(panel != nullptr, kind == "HJ" || kind == "RC" || kind == "SY" || kind == "ST" || kind == "UG_G");
        // The statement check exists only for the kinds that keep page9.
        EXPECT_EQ(check9 != nullptr, kind == "HJ" || kind == "RC");
        // label10a belongs to page10, which only "UG_G" keeps.
        EXPECT_EQ(control<QLabel>(f, "label10a") != nullptr, kind == "UG_G");
        // These three controls are absent for every kind.
        for (const char* removed : {"PaintBox6a", "PaintBox7a", "JiyuuList8"})
            EXPECT_EQ(f.findChild<QWidget*>(removed), nullptr);
        // For "HJ" and "RC" the period cannot be moved, the statement check starts on, the period
        // comment is hidden, and the statement's labels and lists are enabled.
        if (kind == "HJ" || kind == "RC") {
            EXPECT_FALSE(panel->KikanMove());
            EXPECT_TRUE(check9->isChecked());
            EXPECT_TRUE(control<QLabel>(f, "lblKikanComment")->isHidden());
            for (const char* on : {"Label1", "Label2", "Label3", "Memo1", "KamokuList9a", "KamokuList9b"})
                EXPECT_TRUE(control<QWidget>(f, on)->isEnabled()) << on;
        }
        // "SY" lets the period be moved and hides GroupBox3b.
        if (kind == "SY") {
            EXPECT_TRUE(panel->KikanMove());
            EXPECT_TRUE(control<QGroupBox>(f, "GroupBox3b")->isHidden());
        }
        if (kind == "ST") {
            EXPECT_FALSE(control<QGroupBox>(f, "GroupSyotokuRendo")->isHidden());
            EXPECT_FALSE(control<QCheckBox>(f, "checkSinkokuUtiwake")->isChecked());
        }
        if (kind == "UG_G" || kind == "ST") {
            EXPECT_TRUE(panel->KikanMove());
        }
        // Every kind with a panel except "SY" shows GroupBox3b.
        if (panel && kind != "SY") {
            EXPECT_FALSE(control<QGroupBox>(f, "GroupBox3b")->isHidden());
        }
    }
}

// An exact match against one whole summary line, not a substring search.
bool contains(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Catalogue rows of the copied root: 1 corp12 (entry from month 1), 2 corp07 (entry from month 4),
// 3 the medical corporation, 4 the individual.
class KindDataTest : public WizardDataTest {
protected:
    // The order of the built sets fixes the catalogue rows that folder() and dataDb() take: row 1
    // is corp12, row 4 the individual.
    KindDataTest() { builtSets = "corp12,corp07,medical,individual"; }
    void SetUp() override {
        WizardDataTest::SetUp();
        std::filesystem::create_directories(tmp / "tmp");
    }
    std::string dataDb(int rec) const { return folder(rec) + "/rarev.uvu"; }

    // The wizard of Kind started, with the data set of catalogue row Rec chosen, on the page after the
    // data page.
    void choose(const std::string& Kind, int Rec, const std::string& Prefix = "") {
        // Kept as a member so the factory is still installed for the whole life of the form that
        // start() creates.
        factory = std::make_unique<ScopedService<IExportFactory>>(std::make_unique<KindExportFactory>(Kind, Prefix));
        start();
        // The first Next goes from page1 to the data page, page2.
        next();
        // The selection dialog is scripted to answer OK with the folder of row Rec, and the click
        // handler then connects that data set.
        selection().answers = {{mrOk, folder(Rec)}};
        form->btnDataSentakuClick();
        ASSERT_TRUE(form->DataConnected);
        // The second Next leaves page2 for the kind's next page: page3 for "HJ", "RC", "SY", "ST"
        // and "UG_G", page4 for "ST_G".
        next();
    }
    TxKikanPanel16* panel() { return control<TxKikanPanel16>(*form, "xKikanPanel3a"); }
    // A selection as the mouse leaves it, then the form's handler of the panel's mouse-up.
    void select(int Stno, int Edno) {
        // Only the panel's start and end are set; no form check runs until mouseUp() or Next.
        panel()->setStno(Stno);
        panel()->setEdno(Edno);
    }
    // The signal is emitted directly, so the form's handler runs as if the left button had been
    // released at 0,0 over the panel.
    void mouseUp() { emit panel()->mouseUp(Qt::LeftButton, Qt::NoModifier, 0, 0); }
    std::string storedSettings() {
        TAccValue v = TAccValue::Text("<none>");
        uAccFunction::GetAccRegBlob("ザルミ連動", "設定情報", "文字", v);
        return v.asText();
    }
    // The settings text in the facility master's row of the whole company.
    void setFacilitySettings(const std::string& Text) {
        // Text is spliced into the SQL literal, so the texts passed in contain no single quote;
        // SCODE ' ' is the whole company's row.
        exec(dataDb(1), "UPDATE SISETUMST SET XSTR7='" + Text + "' WHERE SCODE=' '");
        // Reading the column back confirms that the update reached the row.
        ASSERT_EQ(query(dataDb(1), "SELECT XSTR7 FROM SISETUMST WHERE SCODE=' '"), Text);
    }
    // From the calculation page of "HJ" through the file page to the written file; the data set is
    // connected again afterwards (the wizard gave it back when it closed).
    void runExport() {
        // From page3, "HJ" goes to page9 first and then to the file page.
        next();
        ASSERT_EQ(page(), "page9");
        next();
        const std::string file = tmp / "hj.xml";
        form->Edit4a->setText(QString::fromStdString(file));
        next();
        ASSERT_EQ(page(), "page5");
        // The answer is queued before Next, because the Next on page5 asks a question that takes
        // it from the queue.
        ui->answer(mrOk);
        next();
        ASSERT_TRUE(IsOneBox(*ui, {.type = MsgDlgType::Information, .text = "中間ファイルが作成されました。\r" + file}));
        // Reconnecting lets storedSettings() and the queries that follow read the data set after
        // the wizard has released it.
        ASSERT_TRUE(DM->fnAccDatConnected(SysDef.HostName, folder(1), 0));
    }
    std::string rendoFile() const { return paths::joinPath(paths::privateWorkDir(), "ZmRendo.ini"); }

    std::unique_ptr<ScopedService<IExportFactory>> factory;
};

// TAXDEFUH 0 checks the tax-included radio, 1 checks the tax-excluded one, and 2 checks neither.
struct TaxCase {
    int taxDefUH;
    bool included, excluded;
};
class PeriodPageTest : public KindDataTest, public ::testing::WithParamInterface<TaxCase> {};

TEST_P(PeriodPageTest, TakesTheDataSetsPeriodAndTaxTreatment) {
    const TaxCase& c = GetParam();
    // The update has no WHERE clause, so every ACCDEF1 row takes the tax default.
    exec(dataDb(1), "UPDATE ACCDEF1 SET TAXDEFUH=" + std::to_string(c.taxDefUH));
    choose("SY", 1);
    ASSERT_EQ(page(), "page3");
    // The panel opens on the data set's own period, from the entry cell to the year-end cell.
    EXPECT_EQ(panel()->Stno(), AccInf.KaisiCell);
    EXPECT_EQ(panel()->Edno(), AccInf.KimatuCell);
    // The panel has last number 15; cell 0 is captioned month 4 and cell 14 month 3, matching the
    // data set's April-to-March year.
    EXPECT_EQ(panel()->LastNo(), 15);
    EXPECT_EQ(panel()->Cell(0)->Caption(), "4");
    EXPECT_EQ(panel()->Cell(14)->Caption(), "3");
    EXPECT_EQ(control<QRadioButton>(*form, "RadioButton3a")->isChecked(), c.included);
    EXPECT_EQ(control<QRadioButton>(*form, "RadioButton3b")->isChecked(), c.excluded);
}

INSTANTIATE_TEST_SUITE_P(TaxDefault, PeriodPageTest,
                         ::testing::Values(TaxCase{0, true, false}, TaxCase{1, false, true}, TaxCase{2, false, false}));

// rec is the catalogue row, stno and edno the selection made before Next, wantStno and wantEdno
// the result after the correction, and box whether an information box is shown.
struct HalfYearCase {
    const char* name;
    int rec, stno, edno;
    int wantStno, wantEdno;
    bool box;
};
class CorporationPeriodTest : public KindDataTest, public ::testing::WithParamInterface<HalfYearCase> {};

// Each case is run twice, after a mouse selection and on Next. The two boxes differ only in their
// wording. For corp12 (entry cell 0) an end of 6 becomes 0 to 7 and an end of 8 becomes 0 to 15,
// both without a box. For corp07 (entry cell 4) a mid-year selection such as 4 to 7 becomes 4 to
// 15 and shows the box.
TEST_P(CorporationPeriodTest, IsTheFirstHalfOrTheFullYear) {
    const std::string onNext = "期中開始のため、計算対象期間は通期に設定します。\r";
    const std::string onMouse = "期中開始のため、計算対象期間は「通期」を設定します。\r";
    const HalfYearCase& c = GetParam();
    choose("HJ", c.rec);
    ASSERT_EQ(page(), "page3");
    EXPECT_FALSE(control<QLabel>(*form, "lblKikanComment")->isHidden());
    ASSERT_EQ(panel()->Stno(), AccInf.KaisiCell);

    // After a mouse selection (the panel takes one cell: the start comes back to the entry cell).
    select(c.edno, c.edno);
    // A full-year selection from the entry cell is made as the whole range, so the mouse path sees
    // exactly 4 to 15 as well.
    if (c.stno == AccInf.KaisiCell && c.edno == 15)
        select(c.stno, c.edno);
    // The OK is queued before the event that shows the box, since the box is answered from the
    // queue.
    if (c.box)
        ui->answer(mrOk);
    mouseUp();
    EXPECT_EQ(panel()->Stno(), c.wantStno);
    EXPECT_EQ(panel()->Edno(), c.wantEdno);
    if (c.box)
        EXPECT_TRUE(IsOneBox(*ui, {.type = MsgDlgType::Information, .text = onMouse, .buttons = {{mrOk}}}));
    else
        EXPECT_TRUE(ui->boxes().empty());
    // Cleared so that the boxes counted after Next come from Next alone.
    ui->clear();

    // On Next.
    select(c.stno, c.edno);
    if (c.box)
        ui->answer(mrOk);
    next();
    // Next still moves on to page9 after the correction; the box only informs.
    EXPECT_EQ(page(), "page9");
    EXPECT_EQ(panel()->Stno(), c.wantStno);
    EXPECT_EQ(panel()->Edno(), c.wantEdno);
    if (c.box)
        EXPECT_TRUE(IsOneBox(*ui, {.type = MsgDlgType::Information, .text = onNext, .buttons = {{mrOk}}}));
    else
        EXPECT_TRUE(ui->boxes().empty());
}

INSTANTIATE_TEST_SUITE_P(
    HalfOrYear, CorporationPeriodTest,
    ::testing::Values(HalfYearCase{"corp12EndingInMonth6", 1, 0, 6, 0, 7, false},
                      HalfYearCase{"corp12EndingInMonth7", 1, 0, 8, 0, 15, false},
                      HalfYearCase{"corp12LaterStartEndingInMonth2", 1, 1, 1, 0, 7, false},
                      HalfYearCase{"corp07OneMonth", 2, 5, 5, 4, 15, true},
                      HalfYearCase{"corp07FirstHalf", 2, 4, 7, 4, 15, true},
                      HalfYearCase{"corp07AlreadyTheFullYear", 2, 4, 15, 4, 15, false},
                      HalfYearCase{"corp07LaterStartToTheYearEnd", 2, 6, 15, 4, 15, false}),
    [](const auto& info) { return std::string(info.param.name); });

// With prefix SY13, a mouse selection starting at 3 moves its start to 2, and a Next from 7 to 12
// moves it to 6, without any box; "SY" then goes straight to page4.
TEST_F(KindDataTest, ConsumptionTaxStartsOffQuarterCells) {
    choose("SY", 1, "SY13");
    ASSERT_EQ(page(), "page3");
    select(3, 9);
    mouseUp();
    EXPECT_EQ(panel()->Stno(), 2);
    select(7, 12);
    next();
    EXPECT_EQ(page(), "page4");
    EXPECT_EQ(panel()->Stno(), 6);
    EXPECT_TRUE(ui->boxes().empty());
}

// kishu and kimatu are the data set's period start and end; refused says whether Next on page3
// must be turned down.
struct Sy31Case {
    const char* name;
    const char* kishu;
    const char* kimatu;
    bool refused;
};
class Sy31PeriodTest : public KindDataTest, public ::testing::WithParamInterface<Sy31Case> {};

TEST_P(Sy31PeriodTest, EndingBeforeOctober2019IsRefused) {
    const Sy31Case& c = GetParam();
    // KAISI is set to the period start, so the entry date and the start of the period agree.
    exec(dataDb(1), std::string("UPDATE ACCDEF1 SET KISHU='") + c.kishu + "', KIMATU='" + c.kimatu + "', KAISI='" +
                        c.kishu + "'");
    choose("SY", 1, "SY31");
    ASSERT_EQ(page(), "page3");
    if (c.refused)
        ui->answer(mrOk);
    next();
    if (!c.refused) {
        EXPECT_EQ(page(), "page4");
        EXPECT_TRUE(ui->boxes().empty());
        return;
    }
    // A refused period keeps the wizard on page3.
    EXPECT_EQ(page(), "page3");
    ASSERT_TRUE(IsOneBox(*ui, {.kind = BoxKind::MessageBox2,
                               .text = "指定した集計期間は本連動コンポーネントの対象外の期間です。\r"
                                       "※本連動コンポーネントは令和元年度以降の申告書に対応しています"}));
    // The box's second line, the note on the supported years, is red; the first line is not.
    const TMessage2InfoRec& box = ui->boxes()[0].message2;
    EXPECT_EQ(box.DlgType, MsgDlgType::Information);
    EXPECT_EQ(box.Lines[1].Color, clRed);
    EXPECT_NE(box.Lines[0].Color, clRed);
}

INSTANTIATE_TEST_SUITE_P(Periods, Sy31PeriodTest,
                         ::testing::Values(Sy31Case{"EndingSeptember2019", "2018-10-01", "2019-09-30", true},
                                           Sy31Case{"EndingOctober2019", "2018-11-01", "2019-10-31", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// "UG_G" moves a mouse-selected end up to the next value in its steps: 14 to 15, 2 to 3, 10 to 11,
// while 9 stays. Next then goes through page10 before the file page.
TEST_F(KindDataTest, BusinessSummaryEndsOnQuarters) {
    choose("UG_G", 1);
    ASSERT_EQ(page(), "page3");
    struct Case {
        int edno, want;
    } cases[] = {{14, 15}, {2, 3}, {9, 9}, {10, 11}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edno);
        select(0, c.edno);
        mouseUp();
        EXPECT_EQ(panel()->Edno(), c.want);
    }
    next();
    EXPECT_EQ(page(), "page10");
    EXPECT_EQ(control<QRadioButton>(*form, "rbtn10b")->text().toStdString(), "法人事業概況説明書　【新様式】");
    next();
    EXPECT_EQ(page(), "page4");
}

// codeType is written to the individual's ACCDEF1; syotoku is the SyotokuSyurui it must give;
// caption and summary are the expected check text and summary line.
struct IncomeCase {
    int codeType;
    int syotoku;
    const char* caption;
    const char* summary;
};
class IncomeKindTest : public KindDataTest, public ::testing::WithParamInterface<IncomeCase> {};

TEST_P(IncomeKindTest, LaysOutThePeriodPage) {
    const IncomeCase& c = GetParam();
    {
        exec(dataDb(4), "UPDATE ACCDEF1 SET CODETYPE=" + std::to_string(c.codeType));
        choose("ST", 4);
        ASSERT_EQ(page(), "page3");
        // The export object takes the income kind from CODETYPE: 1 gives 1, 2 gives 3, 4 gives 4.
        ASSERT_EQ(form->Export->SyotokuSyurui, c.syotoku);
        auto* g3a = control<QGroupBox>(*form, "GroupBox3a");
        auto* g3b = control<QGroupBox>(*form, "GroupBox3b");
        auto* g3c = control<QGroupBox>(*form, "GroupBox3c");
        auto* rendo = control<QGroupBox>(*form, "GroupSyotokuRendo");
        EXPECT_EQ(control<QLabel>(*form, "Label3a")->text().toStdString(), "連動情報を指定してください。");
        EXPECT_EQ(control<QLabel>(*form, "Label3b")->text().toStdString(),
                  "正しく指定されているか確認し、[次へ]をｸﾘｯｸしてください。");
        // For "ST", GroupBox3a is hidden, the tax-treatment group and its two radios are disabled,
        // and RadioButton3c is checked.
        EXPECT_TRUE(g3a->isHidden());
        EXPECT_FALSE(g3b->isEnabled());
        EXPECT_FALSE(control<QRadioButton>(*form, "RadioButton3a")->isEnabled());
        EXPECT_FALSE(control<QRadioButton>(*form, "RadioButton3b")->isEnabled());
        EXPECT_TRUE(control<QRadioButton>(*form, "RadioButton3c")->isChecked());
        EXPECT_EQ(control<QCheckBox>(*form, "checkSinkokuUtiwake")->text().toStdString(), c.caption);
        // Kinds 1 and 2 show GroupBox3c in GroupBox3a's place; the other kinds hide it, move
        // GroupBox3b up into that place, and put the linkage group at y 152.
        if (c.syotoku <= 2) {
            EXPECT_FALSE(g3c->isHidden());
            EXPECT_EQ(g3c->pos(), g3a->pos());
        } else {
            EXPECT_TRUE(g3c->isHidden());
            EXPECT_EQ(g3b->pos(), g3a->pos());
            EXPECT_EQ(rendo->y(), 152);
        }
        // With the detail box checked, the export object carries UtiwakeFlag 1 by the time the
        // summary page is shown.
        control<QCheckBox>(*form, "checkSinkokuUtiwake")->setChecked(true);
        next();
        ASSERT_EQ(page(), "page4");
        form->Edit4a->setText(QString::fromStdString(tmp / "st.xml"));
        next();
        ASSERT_EQ(page(), "page5");
        EXPECT_TRUE(contains(summaryLines(*form), c.summary));
        EXPECT_EQ(form->Export->UtiwakeFlag, 1);
    }
}

INSTANTIATE_TEST_SUITE_P(
    IncomeKinds, IncomeKindTest,
    ::testing::Values(IncomeCase{1, 1, "「給料賃金の内訳」を始めとした情報を含める", " 所得種類      : 営業所得用"},
                      IncomeCase{2, 3, "「給料賃金の内訳」を始めとした情報を含める", " 所得種類      : 不動産所得用"},
                      IncomeCase{4, 4, "「収入金額の内訳」を始めとした情報を含める", " 所得種類      : 農業所得用"}));

// With TAXDEFUH 1, a selection of 0 to 6 is corrected to 0 to 7 on Next, as in the corp12 case
// above, so the export fields read StartIndex 0, EndIndex 7, LastIndex 15 and TaxExcluded 1, and
// the summary shows "税抜き" and the period through "9月".
TEST_F(KindDataTest, SummaryOfACorporationKindSetsTheExportFields) {
    exec(dataDb(1), "UPDATE ACCDEF1 SET TAXDEFUH=1");
    choose("HJ", 1);
    select(0, 6);
    next();
    ASSERT_EQ(page(), "page9");
    next();
    ASSERT_EQ(page(), "page4");
    const std::string file = tmp / "hj.xml";
    form->Edit4a->setText(QString::fromStdString(file));
    next();
    ASSERT_EQ(page(), "page5");
    EXPECT_EQ(summaryLines(*form),
              (std::vector<std::string>{"【連動元情報】", " 会社名        : デモ株式会社", " 会計年度      : 1 期",
                                        " 会計期間      : 2024年 4月 1日 ～ 2025年 3月31日", "", "【計算条件】",
                                        " 計算対象期間  : 2024年 4月 ～ 24年 9月", " 消費税計算区分: 税抜き", "",
                                        "【中間ﾌｧｲﾙ】", " " + file, "", "【制限事項】",
                                        " １）法人決算書＞個別注記表タブ＞テンプレートで「ザルミ連動」選択時に限り、",
                                        " 　　個別注記表の連動を行います。"}));
    EXPECT_EQ(form->Export->StartIndex, 0);
    EXPECT_EQ(form->Export->EndIndex, 7);
    EXPECT_EQ(form->Export->LastIndex, 15);
    EXPECT_EQ(form->Export->TaxExcluded, 1);
}

// "ST_G" goes straight to the file page, and SDAI_HASUU1 2 becomes HasuuMode 2.
TEST_F(KindDataTest, RoundingKindTakesTheDataSetsRounding) {
    exec(dataDb(4), "UPDATE ACCDEF1 SET SDAI_HASUU1=2");
    choose("ST_G", 4);
    EXPECT_EQ(page(), "page4");
    EXPECT_EQ(form->Export->HasuuMode, 2);
}

// The medical corporation on row 3 gets the note panel over the whole of page9, with the statement
// check disabled and off and the statement's parts disabled.
TEST_F(KindDataTest, MedicalCorporationShowsTheNotePanelInsteadOfTheStatement) {
    choose("HJ", 3);
    next();
    ASSERT_EQ(page(), "page9");
    auto* check = control<QCheckBox>(*form, "SakuseiCheck9");
    auto* notes = control<QFrame>(*form, "pnlHojinIryou");
    EXPECT_FALSE(check->isEnabled());
    EXPECT_FALSE(check->isChecked());
    EXPECT_FALSE(notes->isHidden());
    QCoreApplication::processEvents();
    EXPECT_EQ(notes->geometry(), notes->parentWidget()->rect());
    EXPECT_EQ(control<QLabel>(*form, "Label6")->text().toStdString(), "※ 注意 ※");
    EXPECT_EQ(control<QLabel>(*form, "Label9")->text().toStdString(),
              "データ連動後に、「法人税のザルミ」より残高を入力する必要があります。");
    const char* const parts[] = {"Label1", "Label2", "Label3", "Memo1", "KamokuList9a", "KamokuList9b"};
    for (const char* p : parts)
        EXPECT_FALSE(control<QWidget>(*form, p)->isEnabled()) << p;
    // The sequence on, off, on checks both directions and re-enabling; a programmatic change of
    // the disabled check still switches the parts.
    for (bool on : {true, false, true}) {
        SCOPED_TRACE(on);
        check->setChecked(on);
        for (const char* p : parts)
            EXPECT_EQ(control<QWidget>(*form, p)->isEnabled(), on) << p;
        // The first list's text is black only while the check is on.
        EXPECT_EQ(control<QListWidget>(*form, "KamokuList9a")->palette().color(QPalette::Text) == QColor(Qt::black), on);
    }
}

// The equity settings are copied into the settings store, cleared from the facility master, and
// written as CP932 to the file in the private folder, whose permissions leave rights to the owner
// alone.
TEST_F(KindDataTest, CorporationSettingsMoveFromTheFacilityMasterToTheStoreAndTheFile) {
    const std::string text = "[HJ_株主資本等変動計算書]\r\n利益剰余金=3300\r\n";
    setFacilitySettings(text);
    choose("HJ", 1);
    ASSERT_EQ(page(), "page3");
    EXPECT_EQ(storedSettings(), text);
    EXPECT_EQ(query(dataDb(1), "SELECT XSTR7 FROM SISETUMST WHERE SCODE=' '"), "");
    EXPECT_EQ(readBytes(rendoFile()), cp932::fromUtf8(text));
    EXPECT_EQ(std::filesystem::status(paths::privateWorkDir()).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);

    // What the export object of the kind adds to the file is stored after the run.
    std::ofstream(rendoFile(), std::ios::binary | std::ios::app) << cp932::fromUtf8("追加=1\r\n");
    runExport();
    EXPECT_EQ(storedSettings(), text + "追加=1\r\n");
}

// When the file is missing at the end of the run, the stored settings stay as they were copied in.
TEST_F(KindDataTest, WithoutTheFileTheStoredSettingsStay) {
    const std::string text = "[HJ_株主資本等変動計算書]\r\nA=1\r\n";
    setFacilitySettings(text);
    choose("HJ", 1);
    ASSERT_EQ(page(), "page3");
    ASSERT_TRUE(std::filesystem::remove(rendoFile()));
    runExport();
    EXPECT_EQ(storedSettings(), text);
}

// Text without the equity section is left in the facility master: nothing is stored, and the file
// reads as empty.
TEST_F(KindDataTest, SettingsWithoutTheEquitySectionStayInTheFacilityMaster) {
    setFacilitySettings("[OTHER]\r\nA=1");
    choose("HJ", 1);
    EXPECT_EQ(query(dataDb(1), "SELECT XSTR7 FROM SISETUMST WHERE SCODE=' '"), "[OTHER]\r\nA=1");
    EXPECT_EQ(storedSettings(), "<none>");
    EXPECT_EQ(readBytes(rendoFile()), "");
}

// The trigger makes every insert or update of the store's blob table fail; the facility master
// then keeps its text, and nothing is stored.
TEST_F(KindDataTest, AFailedStoreKeepsTheSettingsInTheFacilityMaster) {
    const std::string text = "[HJ_株主資本等変動計算書]\r\nA=1";
    setFacilitySettings(text);
    exec(dataDb(1), "CREATE EXCEPTION E_NO_STORE 'the store is refused'");
    exec(dataDb(1), "CREATE TRIGGER T_NO_STORE FOR ACCREG_BLOB_BINARY BEFORE INSERT OR UPDATE AS "
                    "BEGIN EXCEPTION E_NO_STORE; END");
    choose("HJ", 1);
    ASSERT_EQ(page(), "page3");
    EXPECT_EQ(query(dataDb(1), "SELECT XSTR7 FROM SISETUMST WHERE SCODE=' '"), text);
    EXPECT_EQ(storedSettings(), "<none>");
}

// With no factory installed, the program's own kind runs: page2 leads straight to page4, the
// summary has neither calculation nor restriction section, and the export fields come from AccInf.
TEST_F(KindDataTest, TheProgramsOwnKindTouchesNoLinkageSettings) {
    setFacilitySettings("[HJ_株主資本等変動計算書]");
    // A set of names in the private folder; comparing it before and after shows that no file was
    // added or removed there.
    auto entries = [] {
        std::set<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(paths::privateWorkDir()))
            names.insert(e.path().filename().string());
        return names;
    };
    const auto before = entries();
    start();
    next();
    selection().answers = {{mrOk, folder(1)}};
    form->btnDataSentakuClick();
    next();
    ASSERT_EQ(page(), "page4");
    const std::string file = tmp / "rc.xml";
    form->Edit4a->setText(QString::fromStdString(file));
    next();
    const auto summary = summaryLines(*form);
    EXPECT_FALSE(contains(summary, "【計算条件】"));
    EXPECT_FALSE(contains(summary, "【制限事項】"));
    ui->answer(mrOk);
    next();
    ASSERT_TRUE(IsOneBox(*ui, {.type = MsgDlgType::Information, .text = "中間ファイルが作成されました。\r" + file}));
    EXPECT_EQ(form->Export->StartIndex, AccInf.KaisiCell);
    EXPECT_EQ(form->Export->EndIndex, AccInf.KimatuCell);
    EXPECT_EQ(form->Export->TaxExcluded, AccInf.TAXDEFUH);
    // The private folder holds the same entries as before the run, and the facility master's text
    // is untouched.
    EXPECT_EQ(entries(), before);
    EXPECT_EQ(query(dataDb(1), "SELECT XSTR7 FROM SISETUMST WHERE SCODE=' '"), "[HJ_株主資本等変動計算書]");
}

} // namespace
} // namespace zr
