// The printing run over the PDF folder printer: real PDF documents read back with the PDF tools.
#include "platform/uiservice_double.h"
#include "print/QuillmarPrint.h"

#include "common/print/render_test_support.h"

#include <QApplication>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

using namespace zr;
using namespace zr::test;

namespace {

// Holds what pdfinfo reports about one printed document, reduced to the two facts the tests
// compare: its page count and its page size.
struct PdfInfo {
    int pages = 0;
    std::string size; // "A4" or "A4 landscape" as pdfinfo names it, else the points
};

// Runs the pdfinfo tool on the path and reads its text output with two patterns. If either line is
// not found, that field keeps its default, 0 pages or an empty size, so a missing or broken
// document fails the test's comparison rather than this helper.
PdfInfo pdfInfo(const std::string& path) {
    const QString out = QString::fromStdString(runTool("pdfinfo", {QString::fromStdString(path)}));
    PdfInfo info;
    static const QRegularExpression pages(R"(Pages:\s+(\d+))");
    static const QRegularExpression size(R"(Page size:\s+([0-9.]+) x ([0-9.]+) pts)");
    if (const auto m = pages.match(out); m.hasMatch())
        info.pages = m.captured(1).toInt();
    if (const auto m = size.match(out); m.hasMatch()) {
        const double w = m.captured(1).toDouble(), h = m.captured(2).toDouble();
        // Compares the shorter side with 595.3 and the longer with 841.9 points, within 1 point,
        // so A4 matches in either orientation. For example "841.89 x 595.28 pts" passes, and since
        // w > h it is named "A4 landscape".
        const bool a4 = std::abs(std::min(w, h) - 595.3) < 1 && std::abs(std::max(w, h) - 841.9) < 1;
        // Any other size keeps the captured text joined by "x", so a Letter page reads "612x792".
        info.size = a4 ? (w < h ? "A4" : "A4 landscape") : m.captured(1).toStdString() + "x" + m.captured(2).toStdString();
    }
    return info;
}

class PrintRunTest : public PdfRunFixture {
protected:
    // A fresh block for the data file, on the PDF printer.
    TQuillmarDEF block(const std::string& dataPath) const {
        // A new block for each call, so no setting carries over from an earlier case. PrnDlg keeps
        // its default, which asks the print dialog, as the first test shows. DocTitle "list" gives
        // documents named list-1.pdf.
        TQuillmarDEF b;
        b.DataFile = dataPath;
        b.PrinterNum = pdfIndex_;
        b.DocTitle = "list";
        b.Title = "list";
        return b;
    }
};

TEST_F(PrintRunTest, AllPagesThroughThePrintDialog) {
    // The dialog is accepted with the values the run offered, so the request recorded below shows
    // those defaults.
    ui_->answerPrintAsOffered();
    TQuillmarDEF b = block(writePrintFile("ten.dat", dataFile(10)));
    // A finished run gives -1. Refusals in the next test give 0.
    EXPECT_EQ(runs_.PrintDataFile(b), -1);
    ASSERT_EQ(ui_->boxes().size(), 1u);
    // The offered range is the whole data file, 1 to 10, with the PDF printer preselected.
    const PrintDialogRequest& request = ui_->boxes()[0].printDialog;
    EXPECT_EQ(request.minPage, 1);
    EXPECT_EQ(request.maxPage, 10);
    EXPECT_EQ(request.fromPage, 1);
    EXPECT_EQ(request.toPage, 10);
    EXPECT_EQ(request.printerIndex, pdfIndex_);
    const std::vector<std::string> docs = documents();
    ASSERT_EQ(docs.size(), 1u);
    EXPECT_EQ(std::filesystem::path(docs[0]).filename(), "list-1.pdf");
    const PdfInfo info = pdfInfo(docs[0]);
    EXPECT_EQ(info.pages, 10);
    EXPECT_EQ(info.size, "A4");
    // dataFile writes the marker PAGE-n on page n, so the first and last page texts show that the
    // order was kept.
    const std::vector<std::string> pages = pdfPages(docs[0]);
    ASSERT_EQ(pages.size(), 10u);
    EXPECT_TRUE(holds(pages[0], "PAGE-1"));
    EXPECT_TRUE(holds(pages[9], "PAGE-10"));
}

// Each refusal must give 0, show exactly one box, and leave no PDF behind.
TEST_F(PrintRunTest, RefusalsGiveZeroAndNoDocument) {
    struct Case {
        const char* name;
        std::string content; // empty: no file
        bool prnDlg;
        std::string box;     // the error box expected; empty: the print dialog, cancelled
    };
    const std::string missing = folder_ / "missing.dat";
    const Case cases[] = {
        {"cancelled dialog", dataFile(3), true, ""},
        {"foreign file", "*OTHER*\r\nTEXT;200;500;x;\r\n", true, "<QUILLMAR>印刷データではありません。"},
        {"missing file", "", false, "<" + missing + "> が見つかりません。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, because the assertions count the boxes of that case alone.
        ui_->clear();
        // Empty content stands for the never-written missing.dat. The foreign file has the header
        // *OTHER* where *QUILLMAR* is expected, so it is refused as not print data.
        const std::string path = c.content.empty() ? missing : writePrintFile("refused.dat", c.content);
        TQuillmarDEF b = block(path);
        b.PrnDlg = c.prnDlg;
        // The cancelled case closes the print dialog. The others press OK on their error box.
        if (c.box.empty())
            ui_->cancel();
        else
            ui_->answer(mrOk);
        EXPECT_EQ(runs_.PrintDataFile(b), 0);
        ASSERT_EQ(ui_->boxes().size(), 1u);
        if (c.box.empty())
            EXPECT_EQ(ui_->boxes()[0].kind, BoxKind::PrintDialog);
        else
            EXPECT_EQ(ui_->boxes()[0].text, c.box);
        EXPECT_TRUE(documents().empty());
    }
}

// With PrnDlg false the run prints the whole file on PrinterNum and shows no box.
TEST_F(PrintRunTest, WithoutTheDialogNothingIsAsked) {
    TQuillmarDEF b = block(writePrintFile("three.dat", dataFile(3)));
    b.PrnDlg = false;
    EXPECT_EQ(runs_.PrintDataFile(b), -1);
    EXPECT_TRUE(ui_->boxes().empty());
    ASSERT_EQ(documents().size(), 1u);
    EXPECT_EQ(pdfInfo(documents()[0]).pages, 3);
}

// Pages 3 to 5 are printed. The page number uses the data page and the total, so the first page
// shows "(3/10)", not "(1/3)". The form has two pages, split by its "E;" record.
TEST_F(PrintRunTest, APageRangeIsNumberedFromItsFirstPage) {
    PrintDialogAnswer a;
    a.printerIndex = pdfIndex_;
    a.range = PrintRangeKind::PageNumbers;
    a.fromPage = 3;
    a.toPage = 5;
    ui_->answerPrint(a);
    const std::string form = writePrintFile("form.dat", "*QUILLMAR*\r\nTEXT;200;900;FORM-A;\r\nE;\r\nTEXT;200;900;FORM-B;\r\n");
    TQuillmarDEF b = block(writePrintFile("ten.dat", dataFile(10)));
    b.FormFile = form;
    b.PageBango.Switch = true;
    b.PageBango.Left = 1800;
    b.PageBango.Top = 100;
    b.PageBango.Format = "(%d/%d)";
    b.PageBango.MarkerCount = 2;
    EXPECT_EQ(runs_.PrintDataFile(b), -1);
    ASSERT_EQ(documents().size(), 1u);
    const std::vector<std::string> pages = pdfPages(documents()[0]);
    // Unlike a whole run, in the form test further down, no trailing form-only page is added after
    // the range.
    ASSERT_EQ(pages.size(), 3u) << "no form pages after the range";
    EXPECT_TRUE(holds(pages[0], "(3/10)"));
    EXPECT_TRUE(holds(pages[0], "PAGE-3"));
    EXPECT_TRUE(holds(pages[2], "PAGE-5"));
    EXPECT_TRUE(holds(pages[0], "FORM-A")) << "the form moves on cyclically with the first page";
    EXPECT_TRUE(holds(pages[1], "FORM-B"));
}

// Three collated copies come out as three separate 10-page documents. The printer's own copy count
// is back at 1 afterwards.
TEST_F(PrintRunTest, CollatedCopiesRepeatTheDocument) {
    PrintDialogAnswer a;
    a.printerIndex = pdfIndex_;
    a.fromPage = 1;
    a.toPage = 10;
    a.copies = 3;
    a.collate = true;
    ui_->answerPrint(a);
    TQuillmarDEF b = block(writePrintFile("ten.dat", dataFile(10)));
    EXPECT_EQ(runs_.PrintDataFile(b), -1);
    const std::vector<std::string> docs = documents();
    ASSERT_EQ(docs.size(), 3u);
    for (const std::string& d : docs)
        EXPECT_EQ(pdfInfo(d).pages, 10) << d;
    EXPECT_EQ(printer().copies(), 1);
}

// A record placed on page 2 splits the output. ORIENTATION;1; prints page 2 alone in landscape,
// then returns to portrait for pages 3 to 10, giving 1+1+8. MESSAGE ends the document after page
// 2, giving 2+8, and shows its text in a box, which is answered OK.
TEST_F(PrintRunTest, OrientationAndMessagesSplitTheDocuments) {
    struct Case {
        const char* name;
        std::string record;
        std::vector<std::pair<int, std::string>> expected; // pages and size of each document
        std::string message;
    };
    const Case cases[] = {
        {"orientation", "ORIENTATION;1;", {{1, "A4"}, {1, "A4 landscape"}, {8, "A4"}}, ""},
        {"message", "MESSAGE;用紙を替えてください;", {{2, "A4"}, {8, "A4"}}, "用紙を替えてください"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the output folder, so documents() lists only this case's PDFs.
        std::filesystem::remove_all(out_);
        ui_->clear();
        if (!c.message.empty())
            ui_->answer(mrOk);
        TQuillmarDEF b = block(writePrintFile("ten.dat", dataFile(10, {{2, c.record}})));
        b.PrnDlg = false;
        EXPECT_EQ(runs_.PrintDataFile(b), -1);
        std::vector<std::pair<int, std::string>> got;
        for (const std::string& d : documents()) {
            const PdfInfo info = pdfInfo(d);
            got.emplace_back(info.pages, info.size);
        }
        EXPECT_EQ(got, c.expected);
        if (!c.message.empty()) {
            ASSERT_EQ(ui_->boxes().size(), 1u);
            EXPECT_EQ(ui_->boxes()[0].text, c.message);
        }
    }
}

// Two form pages cycle under three data pages. FORM-A is under pages 1 and 3 and FORM-B under page
// 2. The cycle is then finished with a fourth page holding FORM-B and no data. With PrintFom
// false, only the three bare data pages come out.
TEST_F(PrintRunTest, AFormIsDrawnUnderTheDataPages) {
    const std::string form = writePrintFile("form.dat", "*QUILLMAR*\r\nTEXT;200;900;FORM-A;\r\nE;\r\nTEXT;200;900;FORM-B;\r\n");
    TQuillmarDEF b = block(writePrintFile("three.dat", dataFile(3)));
    b.FormFile = form;
    b.PrnDlg = false;
    EXPECT_EQ(runs_.PrintDataFile(b), -1);
    ASSERT_EQ(documents().size(), 1u);
    const std::vector<std::string> pages = pdfPages(documents()[0]);
    ASSERT_EQ(pages.size(), 4u) << "three data pages fill two form rounds: " << pages.size();
    EXPECT_TRUE(holds(pages[0], "FORM-A") && holds(pages[0], "PAGE-1"));
    EXPECT_TRUE(holds(pages[1], "FORM-B") && holds(pages[1], "PAGE-2"));
    EXPECT_TRUE(holds(pages[2], "FORM-A") && holds(pages[2], "PAGE-3"));
    EXPECT_TRUE(holds(pages[3], "FORM-B") && !holds(pages[3], "PAGE-"));

    // Emptied so that the second run's single document can be counted.
    std::filesystem::remove_all(out_);
    b.PrintFom = false;
    EXPECT_EQ(runs_.PrintDataFile(b), -1);
    ASSERT_EQ(documents().size(), 1u);
    const std::vector<std::string> bare = pdfPages(documents()[0]);
    ASSERT_EQ(bare.size(), 3u);
    EXPECT_FALSE(holds(bare[0], "FORM-A"));
}

TEST_F(PrintRunTest, CancelBeforeTheLoopDrawsOnePageAndLeavesNothing) {
    // Answers "Yes" to the cancel question the run asks after the button is pressed.
    ui_->answer(mrYes);
    // Pressed as soon as the progress window runs, before its timer starts the printing.
    QTimer::singleShot(0, [] {
        auto* dlg = qobject_cast<TNowPrintingdlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        dlg->CancelButton->click();
    });
    TNowPrintingdlg::SetTimerInterval(50);
    TQuillmarDEF b = block(writePrintFile("ten.dat", dataFile(10)));
    b.PrnDlg = false;
    EXPECT_EQ(runs_.PrintDataFile(b), 0);
    ASSERT_EQ(ui_->boxes().size(), 1u);
    EXPECT_EQ(ui_->boxes()[0].text, "印刷を中止しますか？");
    // The request is read only after a page, so one page is still drawn. The document is then
    // dropped, the run gives 0, and nothing is left in the output.
    EXPECT_EQ(PrintRunState().PagesDrawn, 1);
    EXPECT_TRUE(documents().empty()) << "no document and no temporary file";
}

// Names one printer and overrides nothing else of NoPrinter. The test below shows that this
// printer cannot begin a document.
class FailingPrinter : public NoPrinter {
public:
    std::vector<std::string> printerNames() const override { return {"broken"}; }
};

TEST_F(PrintRunTest, APrinterThatCannotBeginIsLoggedAndGivesZero) {
    FailingPrinter broken;
    ScopedService<IPrinter> installed(broken);
    ResetQuillmarState();
    TQuillmarDEF b = block(writePrintFile("three.dat", dataFile(3)));
    // Index 0 is the only name that the installed printer service lists.
    b.PrinterNum = 0;
    b.PrnDlg = false;
    EXPECT_EQ(runs_.PrintDataFile(b), 0);
    // The failure is written to the log under "PRINT.メイン:" instead of being shown in a box.
    EXPECT_TRUE(holds(logText(), "PRINT.メイン:")) << logText();
}

TEST_F(PrintRunTest, CurrentPageAloneWithoutDialog) {
    TQuillmarDEF& g = QuillmarDef();
    g = block(writePrintFile("ten.dat", dataFile(10)));
    // Prints page 4 alone without a dialog, as a one-page document.
    TQuillmarRuns::PrintCurrentPage(g, 4, 0);
    EXPECT_TRUE(ui_->boxes().empty());
    ASSERT_EQ(documents().size(), 1u);
    const std::vector<std::string> pages = pdfPages(documents()[0]);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_TRUE(holds(pages[0], "PAGE-4"));
}

TEST_F(PrintRunTest, CurrentPageKeepsItsOwnOrientation) {
    TQuillmarDEF& g = QuillmarDef();
    g = block(writePrintFile("three.dat", dataFile(3, {{2, "ORIENTATION;1;"}})));
    // Page 2 carries ORIENTATION;1;, and printed alone it still comes out in landscape. Afterwards
    // the printer is left in orientation 1 with a single copy.
    TQuillmarRuns::PrintCurrentPage(g, 2, 1);
    ASSERT_EQ(documents().size(), 1u);
    const PdfInfo info = pdfInfo(documents()[0]);
    EXPECT_EQ(info.pages, 1);
    EXPECT_EQ(info.size, "A4 landscape");
    EXPECT_TRUE(holds(pdfPages(documents()[0])[0], "PAGE-2"));
    EXPECT_EQ(printer().orientation(), 1);
    EXPECT_EQ(printer().copies(), 1);
}

// Output goes to the chosen file, not to the printer. Each document split by the orientation
// change gets its own file, with "-2" and "-3" added to the chosen name.
TEST_F(PrintRunTest, PrintToAFileChosenInTheDialog) {
    PrintDialogAnswer a;
    a.printerIndex = pdfIndex_;
    a.fromPage = 1;
    a.toPage = 3;
    a.outputFile = folder_ / "chosen.pdf";
    ui_->answerPrint(a);
    TQuillmarDEF b = block(writePrintFile("three.dat", dataFile(3, {{2, "ORIENTATION;1;"}})));
    EXPECT_EQ(runs_.PrintDataFile(b), -1);
    EXPECT_TRUE(documents().empty()) << "nothing went to the printer";
    EXPECT_EQ(pdfInfo(folder_ / "chosen.pdf").pages, 1);
    EXPECT_EQ(pdfInfo(folder_ / "chosen-2.pdf").size, "A4 landscape");
    EXPECT_EQ(pdfInfo(folder_ / "chosen-3.pdf").pages, 1);
}

// The component writes its data file first, in the order open, text, new page, text, close. Print
// then runs it through the same run, gives a two-page PDF, and deletes the data file.
TEST_F(PrintRunTest, TheComponentPrintsThroughTheRun) {
    TQuillmar q;
    q.DataFile = folder_ / "report.dat";
    q.PrinterNum = pdfIndex_;
    q.PrnDlg = false;
    q.SetDocTitle("report");
    q.OpenDataFile(false);
    q.PrintText(200, 500, "REPORT-1", "", 10, "", "", "", "", 0);
    q.NewPage();
    q.PrintText(200, 500, "REPORT-2", "", 10, "", "", "", "", 0);
    q.CloseDataFile();
    EXPECT_TRUE(q.Print());
    EXPECT_EQ(q.PreviewCloseNum(), 1);
    ASSERT_EQ(documents().size(), 1u);
    EXPECT_EQ(pdfInfo(documents()[0]).pages, 2);
    EXPECT_FALSE(std::filesystem::exists(folder_ / "report.dat")) << "the data file is deleted after the run";
}

} // namespace
