// F8 of the selection dialog prints the list as shown: the information on an empty list, the data list
// print dialog, the file handed to the printing run or the preview; and the same list printed to the
// PDF printer, directly and from the preview, read back with the PDF tools.
#include "catalog_fixture.h"

#include "common/one_box.h"
#include "datasets/DataSentakuBox.h"
#include "datasets/PrDataList.h"
#include "datasets/z5DataSentakuPrintDlg.h"
#include "platform/cp932.h"
#include "print/QuillmarPreview.h"
#include "common/print/render_test_support.h"
#include "ui/PerfectGrid.h"
#include "common/forms_test_support.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>

#include <filesystem>

namespace zr::testcat {
namespace {

namespace fs = std::filesystem;

// Runs `act` on the first modal window of type T that becomes active, looking every 10 ms; after 10 s
// without one the test fails and stops looking.
template <class T>
void onModalOf(std::function<void(T*)> act) {
    // The timer has no parent and deletes itself on either exit; the deadline is shared so that
    // the lambda's copy keeps it alive. The call returns at once and the action runs later from
    // the event loop, so it must be set up before the key or call that opens the window.
    auto* poll = new QTimer;
    auto deadline = std::make_shared<QElapsedTimer>();
    deadline->start();
    QObject::connect(poll, &QTimer::timeout, [poll, deadline, act] {
        // Polling stops before `act` runs, so a window that `act` opens, or a nested loop inside
        // it, does not fire this action a second time.
        if (auto* w = qobject_cast<T*>(QApplication::activeModalWidget()); w && w->isVisible()) {
            poll->stop();
            poll->deleteLater();
            test::guardAgainstHanging(w);
            act(w);
        } else if (deadline->elapsed() > 10000) {
            poll->stop();
            poll->deleteLater();
            ADD_FAILURE() << "no " << T::staticMetaObject.className() << " came up";
        }
    });
    poll->start(10);
}

// Keeps the text of each print-data file a run receives.
class KeepingRuns : public IPrintRuns {
public:
    std::vector<std::string> previews, prints;
    int RunPreview(TQuillmarDEF& b) override {
        previews.push_back(cp932::toUtf8(test::readBytes(b.DataFile)));
        return 1;
    }
    int PrintDataFile(TQuillmarDEF& b) override {
        prints.push_back(cp932::toUtf8(test::readBytes(b.DataFile)));
        return -1;
    }
};

// Fixture that holds the selection dialog with the recording runs installed for its whole life.
// The box is declared last, so it is destroyed before the runs it may call.
class DataListPrintTest : public CatalogTest {
protected:
    void SetUp() override {
        CatalogTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(connect(0));
        SysDef.TempFolder = root + "/temp";
        fs::create_directories(SysDef.TempFolder);
    }
    void TearDown() override {
        box.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        CatalogTest::TearDown();
    }
    // SyoriType is passed as a parameter. The box is made application-modal and shown, and the
    // grid gets focus so that F8 reaches it; processEvents lets the show and activation take
    // effect.
    TDataSentakuBox& open(int syoriType) {
        box = std::make_unique<TDataSentakuBox>();
        box->SetParams({"SyoriType=" + std::to_string(syoriType)});
        box->PrepareSyoriType(true);
        box->setWindowModality(Qt::ApplicationModal);
        box->show();
        box->activateWindow();
        box->PerfectGrid1->setFocus();
        QCoreApplication::processEvents();
        return *box;
    }
    void f8() { QTest::keyClick(box->PerfectGrid1, Qt::Key_F8); }

    KeepingRuns runs;
    ScopedService<IPrintRuns> runsInstalled{runs};
    std::unique_ptr<TDataSentakuBox> box;
};

TEST_F(DataListPrintTest, AnEmptyListOnlyInforms) {
    // A search condition in use (JYOKENUSE 1) whose name matches no data set, so the grid opens
    // empty.
    exec("INSERT INTO KENSAKUJYOKEN (OPCODE, LISTTYPE, JYOKENUSE, DATATYPE, CODETYPE, DATACODE, DATANAME, TANTO, "
         "DATAVER, SEIHINNAME, SORTCOL, SORTTYPE) VALUES (100000010, 0, 1, 0, 0, '', 'どれにも合わない名前', 0, '', '', 0, 0)");
    open(0);
    ASSERT_EQ(box->PerfectGrid1->Rows(), 0) << "the search hides every row";
    // The answer for the information box, whose only button is Yes.
    ui->answer(mrYes);
    f8();
    ASSERT_TRUE(IsOneBox(*ui, {.kind = BoxKind::MessageBox, .type = MsgDlgType::Information,
                               .text = "データリストが絞り込みにより表示されていません。\r",
                               .buttons = std::vector<int>{mrYes}}));
    EXPECT_TRUE(runs.prints.empty());
    EXPECT_TRUE(box->isVisible());
}

TEST_F(DataListPrintTest, TheDialogThenThePrintOfTheListAsShown) {
    open(0);
    ASSERT_GT(box->PerfectGrid1->Rows(), 4);
    // The counts add up across cases: cancel adds nothing, OK adds one print, and preview adds one
    // preview while prints stay at 1.
    struct Case { const char* name; const char* button; bool landscape; std::size_t prints, previews; };
    const Case cases[] = {{"cancel", "btnCancel", false, 0, 0},
                          {"OK prints", "btnOK", false, 1, 0},
                          {"preview, landscape", "btnPreview", true, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool seen = false;
        // Set before F8, since the watcher only polls once the dialog's event loop runs.
        onModalOf<TDataSentakuPrintDlg>([&](TDataSentakuPrintDlg* dlg) {
            seen = true;
            EXPECT_EQ(dlg->windowTitle(), QStringLiteral("データリストの印刷"));
            EXPECT_EQ(dlg->lblMain()->text(), QStringLiteral("データリストを印刷します。"));
            EXPECT_TRUE(dlg->findChild<QLabel*>("Label2")->isVisible());
            EXPECT_TRUE(dlg->btnYousiTate()->isVisible());
            EXPECT_TRUE(dlg->btnYousiYoko()->isVisible());
            for (const char* hidden : {"grpColor", "btnColorSelect", "txtStartPage", "chkBoth", "btnCopy"})
                EXPECT_FALSE(dlg->findChild<QWidget*>(hidden)->isVisible()) << hidden;
            if (c.landscape)
                dlg->btnYousiYoko()->click();
            dlg->findChild<QPushButton*>(c.button)->click();
        });
        f8();
        EXPECT_TRUE(seen);
        EXPECT_EQ(runs.prints.size(), c.prints);
        EXPECT_EQ(runs.previews.size(), c.previews);
    }
    EXPECT_TRUE(ui->boxes().empty());
    // The text of the OK case, printed in portrait.
    const std::string& printed = runs.prints.at(0);
    EXPECT_NE(printed.find("TEXT;1000;150;データリスト;ＭＳ 明朝;16;"), std::string::npos);
    // The grid's rows in its order, with their folders as the grid shows them.
    std::size_t at = 0;
    for (int row = 0; row < 4; ++row) {
        const std::string name = box->DataList[box->DispList[row]].DISPNAME;
        const std::string folder = box->FolderDisplayText(box->DataList[box->DispList[row]].PASNAME);
        SCOPED_TRACE(name);
        EXPECT_EQ(folder.substr(0, 7), "~/data/");
        // Each row's y is (row + 1) × 44 + 361, so row 0 prints at 405 and row 1 at 449.
        const std::string y = std::to_string((row + 1) * 44 + 361);
        // The search starts from the previous row's position, so the rows must appear in the
        // grid's display order.
        const std::size_t nameAt = printed.find("TEXT;250;" + y + ";" + name + ";", at);
        ASSERT_NE(nameAt, std::string::npos);
        EXPECT_NE(printed.find("TEXT;1600;" + y + ";" + folder + ";", nameAt), std::string::npos);
        at = nameAt;
    }
    // The landscape preview carries *ORIENTATION=1, and its column header sits at y 325.
    EXPECT_NE(runs.previews.at(0).find("*ORIENTATION=1"), std::string::npos);
    EXPECT_NE(runs.previews.at(0).find("TEXT;250;325;コード;"), std::string::npos);
    // The dialog's setting for the operator's list style, left by the last run, which chose
    // landscape.
    EXPECT_EQ(value("SELECT SSTR FROM STYLECOLOR WHERE OPCODE=100000010 AND STYLENAME='020-DATASENTAKULIST'"),
              "P010=1\r\n");
    EXPECT_TRUE(fs::is_empty(SysDef.TempFolder)) << "the print-data files are gone after the runs";
}

// SyoriType 3: F8 shows no box and prints nothing, and the selection dialog stays the active modal
// window.
TEST_F(DataListPrintTest, F8IsBareInTheWizardsSelection) {
    open(3);
    f8();
    EXPECT_TRUE(ui->boxes().empty());
    EXPECT_TRUE(runs.prints.empty());
    EXPECT_EQ(QApplication::activeModalWidget(), box.get());
}

// ---- the PDF printer -------------------------------------------------------------------------------------

struct Word {
    // Pages count from 1, because the page counter rises on each page tag before that page's
    // words.
    int page;
    double yMin;
    std::string text;
};

// Parses pdftotext's -bbox output with one pattern that matches either a page tag or a word with
// its box. A page tag advances the counter, and a word keeps its yMin in points and its text.
std::vector<Word> pdfWords(const std::string& path) {
    const QString html = QString::fromStdString(test::runTool("pdftotext", {"-bbox", QString::fromStdString(path), "-"}));
    std::vector<Word> words;
    int page = 0;
    static const QRegularExpression token(
        R"re(<page |<word xMin="[0-9.]+" yMin="([0-9.]+)" xMax="[0-9.]+" yMax="[0-9.]+">([^<]*)</word>)re");
    for (auto it = token.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        if (m.captured(0).startsWith(QStringLiteral("<page"))) {
            ++page;
            continue;
        }
        words.push_back({page, m.captured(1).toDouble(), m.captured(2).toStdString()});
    }
    return words;
}

class DataListPdfTest : public test::PdfRunFixture {
protected:
    DataListPdfTest() {
        SysDef.TempFolder = folder_ / "temp";
        fs::create_directories(SysDef.TempFolder);
        // 56 rows, named 名前1 to 名前56. Each index is pushed to the front, so disp_ ends as 55..0
        // and the print begins with 名前56.
        for (int i = 1; i <= 56; ++i) {
            TDataSentakuRec r;
            r.REC = i;
            r.ENTTEXT = r.DISPNAME = "名前" + std::to_string(i);
            r.NENDO = 2;
            r.KIKAN = "R6/04/01-R7/03/31";
            r.PASNAME = "/srv/data/" + std::to_string(i);
            rows_.push_back(r);
            // Shown in reverse order: the print follows the display.
            disp_.insert(disp_.begin(), i - 1);
        }
    }

    // Prints through the dialog with the button named; `then` runs on the window that follows, if any.
    void printWith(const char* button, const std::function<void(TImageDispForm*)>& then = {}) {
        // The request points at the fixture's arrays, which outlive RunListPrint.
        ListPrintRequest r = DataListPrintRequest();
        r.Rows = &rows_;
        r.DispRows = &disp_;
        onModalOf<TDataSentakuPrintDlg>([&](TDataSentakuPrintDlg* dlg) {
            // The preview watcher is set only once the print dialog is up, so it starts looking
            // after the dialog's button is clicked.
            if (then)
                onModalOf<TImageDispForm>(then);
            dlg->findChild<QPushButton*>(button)->click();
        });
        RunListPrint(r);
    }

    void checkPdf(const std::string& path) {
        const std::string info = test::runTool("pdfinfo", {QString::fromStdString(path)});
        const QString text = QString::fromStdString(info);
        // Two pages: 55 rows fill the first page and the 56th goes to the second.
        EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("\\nPages:\\s+2\\n")))) << info;
        // Portrait A4: the narrow side across.
        EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Page size:\\s+595(\\.\\d+)? x 84[12](\\.\\d+)? pts \\(A4\\)"))))
            << info;
        EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Page rot:\\s+0\\n")))) << info;
        const std::vector<std::string> pages = test::pdfPages(path);
        ASSERT_EQ(pages.size(), 2u);
        for (const char* t : {"データリスト", "PAGE", "No", "データリスト名", "会計年度", "会計期間", "データフォルダ"})
            EXPECT_TRUE(test::holds(pages[0], t)) << t;
        const std::vector<Word> words = pdfWords(path);
        std::vector<std::pair<int, std::string>> names;
        std::vector<double> tops;
        for (const Word& w : words)
            if (w.text.rfind("名前", 0) == 0) {
                names.emplace_back(w.page, w.text);
                if (w.page == 1)
                    tops.push_back(w.yMin);
            }
        ASSERT_EQ(names.size(), 56u);
        for (std::size_t k = 0; k < 56; ++k) {
            // The names run from 名前56 down to 名前1: entries 0..54 are on page 1 and entry 55 is on
            // page 2.
            EXPECT_EQ(names[k].first, k < 55 ? 1 : 2) << k;
            EXPECT_EQ(names[k].second, "名前" + std::to_string(56 - k)) << k;
        }
        // pdftotext reports positions in points, converted here at 25.4/72 mm per point.
        constexpr double mmPerPoint = 25.4 / 72.0;
        // Each row's top lies at 40.5 mm plus 4.4 mm per row, within 1 mm; row 10, for example,
        // sits at 84.5 mm.
        for (std::size_t k = 0; k < tops.size(); ++k)
            EXPECT_NEAR(tops[k] * mmPerPoint, 40.5 + 4.4 * static_cast<double>(k), 1.0) << k;
    }

    test::SavedGlobals globals_;
    TDataSentakuRecArray rows_;
    TDataSentakuRecDispArray disp_;
};

TEST_F(DataListPdfTest, OkPrintsTwoPortraitPages) {
    PrintDialogAnswer a;
    // The print dialog is answered with the PDF printer's index, so the output becomes a document
    // that documents() returns.
    a.printerIndex = pdfIndex_;
    ui_->answerPrint(a);
    printWith("btnOK");
    ASSERT_EQ(documents().size(), 1u);
    checkPdf(documents()[0]);
}

TEST_F(DataListPdfTest, PrintFromThePreview) {
    PrintDialogAnswer a;
    a.printerIndex = pdfIndex_;
    ui_->answerPrint(a);
    bool previewed = false;
    printWith("btnPreview", [&](TImageDispForm* form) {
        previewed = true;
        EXPECT_EQ(form->windowTitle(), QStringLiteral("印刷プレビュー"));
        // The preview's print button goes through the same answered print dialog, and closing the
        // preview ends the run.
        form->PrintButtonClick();
        form->CloseButtonClick();
    });
    EXPECT_TRUE(previewed);
    ASSERT_EQ(documents().size(), 1u);
    checkPdf(documents()[0]);
}

} // namespace
} // namespace zr::testcat
