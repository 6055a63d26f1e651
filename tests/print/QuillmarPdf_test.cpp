// The renderer and the PDF folder printer checked on real PDF files, read back with the PDF tools.
#include "platform/printer.h"
#include "print/QuillmarRender.h"

#include "common/print/render_test_support.h"

#include <QPageSize>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace zr;
using namespace zr::test;

namespace {

// One word from pdftotext's bounding-box output: the page it is on, counted from 1, its left and
// right edges in points, and its text.
struct Word {
    int page;
    double xMin, xMax;
    std::string text;
};

// The words of a PDF with their boxes (points), pages from 1.
std::vector<Word> pdfWords(const std::string& path) {
    // Each <page tag advances the page count, so every word gets the number of the page tag before
    // it. The vertical bounds are matched but not kept.
    const QString html = QString::fromStdString(runTool("pdftotext", {"-bbox", QString::fromStdString(path), "-"}));
    std::vector<Word> words;
    int page = 0;
    static const QRegularExpression token(
        R"re(<page |<word xMin="([0-9.]+)" yMin="[0-9.]+" xMax="([0-9.]+)" yMax="[0-9.]+">([^<]*)</word>)re");
    for (auto it = token.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        if (m.captured(0).startsWith(QStringLiteral("<page"))) {
            ++page;
            continue;
        }
        words.push_back({page, m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toStdString()});
    }
    return words;
}

class PdfTest : public RenderFixture {
protected:
    // Draws every page of a data file onto an A4 PDF at 600 dpi, numbering the pages as a run does.
    std::string renderPdf(const std::string& name, const std::string& data) {
        const std::string pdf = folder_ / (name + ".pdf");
        const std::string dataPath = writePrintFile(name + ".dat", data);
        QPdfWriter writer(QString::fromStdString(pdf));
        writer.setResolution(600);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        TQuillmarState& s = QuillmarState();
        const int pages = CountPages(dataPath, true);
        TPrintTextFile file;
        EXPECT_TRUE(file.Open(dataPath));
        QPainter painter(&writer);
        // Converts tenths of a millimetre into dots at 600 dpi. An inch is 254 tenths, so 1800
        // tenths becomes about 4252 dots.
        const double factor = 600 / 254.0;
        // The page count is known before drawing starts. Each page after the first begins with
        // newPage, and PrintPageNo is set before DrawPage so the numbering follows the loop.
        for (int page = 1; page <= pages; ++page) {
            s.PrintPageNo = page;
            if (page > 1)
                writer.newPage();
            DrawPage("DAT", file, TCanvas{&painter, true}, 0, 0, 0, page % 2 == 0, 10, factor, factor, 600);
        }
        painter.end();
        return pdf;
    }

    void numberPages(const std::string& format, int markers) {
        // With alignment 2 and Left 1800, the number's right edge is expected at 1800 tenths of a
        // millimetre. MarkerCount matches the number of %d in the format: 2 for (%d/%d) and 1 for
        // %d;x.
        TPAGEBANGO& b = QuillmarDef().PageBango;
        b.Switch = true;
        b.Left = 1800;
        b.Top = 100;
        b.Alignment = 2;
        b.Format = format;
        b.MarkerCount = markers;
    }
};

// 72 points per inch over 254 tenths of a millimetre per inch, about 0.283 points per tenth.
constexpr double pointsPerTenthMm = 72.0 / 254.0;

} // namespace

TEST_F(PdfTest, PageNumbersEndAtTheirPosition) {
    numberPages("(%d/%d)", 2);
    // The E; lines split this data into four pages, and the third holds only ORIENTATION;0. The
    // expected list numbers pages 1, 2 and 4 only and counts 3 in all, so that page is neither
    // numbered nor counted.
    const std::string pdf = renderPdf("numbers", "*QUILLMAR*\r\nTEXT;200;500;first;\r\nE;\r\nTEXT;200;500;second;\r\nE;\r\n"
                                                 "ORIENTATION;0;\r\nE;\r\nTEXT;200;500;fourth;\r\n");
    const std::vector<Word> words = pdfWords(pdf);
    std::vector<std::pair<int, std::string>> numbers;
    for (const Word& w : words) {
        if (w.text.front() != '(')
            continue;
        numbers.emplace_back(w.page, w.text);
        // Each number must end within 10 tenths of 1800, that is within about 2.8 points of 510.2
        // points.
        EXPECT_NEAR(w.xMax, 1800 * pointsPerTenthMm, 10 * pointsPerTenthMm) << w.text;
    }
    EXPECT_EQ(numbers, (std::vector<std::pair<int, std::string>>{{1, "(1/3)"}, {2, "(2/3)"}, {4, "(3/3)"}}));
}

TEST_F(PdfTest, FormatsHoldingSemicolonsStillDraw) {
    numberPages("%d;x", 1);
    const std::vector<Word> words = pdfWords(renderPdf("semicolon", "TEXT;200;500;body;\r\n"));
    bool found = false;
    for (const Word& w : words)
        found = found || w.text == "1;x";
    EXPECT_TRUE(found);
}

TEST_F(PdfTest, JapaneseFontsAreEmbeddedAndOcrFallsBackToGothic) {
    const std::string both = renderPdf("fonts", "TEXT;200;500;明朝の字;ＭＳ 明朝;12;\r\nTEXT;200;800;ゴシックの字;ＭＳ ゴシック;12;\r\n");
    const std::string fonts = runTool("pdffonts", {QString::fromStdString(both)});
    for (const char* family : {"IPAMincho", "IPAGothic"}) {
        SCOPED_TRACE(family);
        bool embedded = false;
        std::size_t at = 0;
        // pdffonts prints one line per font, and any line naming the family with a yes column
        // counts as embedded. If the last match has no newline after it, end is npos, and the next
        // search from there finds nothing and ends the loop.
        while ((at = fonts.find(family, at)) != std::string::npos) {
            const std::size_t end = fonts.find('\n', at);
            embedded = embedded || fonts.substr(at, end - at).find(" yes ") != std::string::npos;
            at = end;
        }
        EXPECT_TRUE(embedded) << fonts;
    }
    const std::string ocr = runTool("pdffonts", {QString::fromStdString(renderPdf("ocr", "TEXT;200;500;12345;OCR-B;12;\r\n"))});
    // The OCR text is expected to draw with IPAGothic, with neither an OCR nor a Mincho font in
    // the file.
    EXPECT_NE(ocr.find("IPAGothic"), std::string::npos) << ocr;
    EXPECT_EQ(ocr.find("OCR"), std::string::npos) << ocr;
    EXPECT_EQ(ocr.find("IPAMincho"), std::string::npos) << ocr;
}

TEST_F(PdfTest, FolderPrinterWritesNumberedFilesAndNothingWhenAborted) {
    const std::string out = folder_ / "printed";
    std::unique_ptr<IPrinter> device = makeSystemPrinter(out);
    // A printer made with a folder lists PDF last, and choosing that index sends the pages to
    // files in the folder.
    const std::vector<std::string> names = device->printerNames();
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names.back(), "PDF");
    device->setPrinterIndex(static_cast<int>(names.size()) - 1);
    device->setPaper(9);
    EXPECT_EQ(device->resolutionX(), 600);
    // The whole A4 sheet at 600 dpi, no unprintable border.
    const QRect area = device->printableArea();
    EXPECT_EQ(area.topLeft(), QPoint(0, 0));
    // A4 at 600 dpi is 210 / 25.4 × 600 ≈ 4961 dots by 297 / 25.4 × 600 ≈ 7016 dots; the tolerance
    // of 3 allows for rounding.
    EXPECT_NEAR(area.width(), 4961, 3);
    EXPECT_NEAR(area.height(), 7016, 3);

    auto printTwoPages = [&](bool abort) {
        ASSERT_TRUE(device->beginDocument("report"));
        QPainter* painter = device->painter();
        ASSERT_NE(painter, nullptr);
        painter->drawText(QPoint(600, 600), QStringLiteral("page one"));
        ASSERT_TRUE(device->newPage());
        painter->drawText(QPoint(600, 600), QStringLiteral("page two"));
        if (abort)
            device->abortDocument();
        else
            EXPECT_TRUE(device->endDocument());
    };
    // Each finished document takes the next number, report-1 and then report-2. The aborted third
    // run must leave no file at all, which the folder listing checks.
    printTwoPages(false);
    const std::string info = runTool("pdfinfo", {QString::fromStdString(out + "/report-1.pdf")});
    EXPECT_TRUE(QString::fromStdString(info).contains(QRegularExpression(QStringLiteral("Pages: +2\n")))) << info;
    EXPECT_NE(info.find("(A4)"), std::string::npos) << info;
    printTwoPages(false);
    EXPECT_TRUE(std::filesystem::exists(out + "/report-2.pdf"));
    printTwoPages(true);
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(out))
        files.push_back(entry.path().filename().string());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"report-1.pdf", "report-2.pdf"}));
}

TEST_F(PdfTest, HighlightingKeepsDarkContentOnPdf) {
    const std::string pdf = renderPdf("and", "LINE;100;200;900;200;10;0;黒;\r\nFRECT;200;100;800;300;黄;2;\r\nE;\r\n"
                                             "FRECT;200;100;800;300;黄;2;\r\n");
    const std::string prefix = folder_ / "and";
    runTool("pdftoppm", {"-r", "100", "-png", "-singlefile", QString::fromStdString(pdf), QString::fromStdString(prefix)});
    QImage page(QString::fromStdString(prefix + ".png"));
    ASSERT_FALSE(page.isNull());
    // 100 dpi: 1/10 mm is 100 / 254 pixels.
    auto at = [&](int x, int y) { return page.pixel(static_cast<int>(x * 100 / 254.0), static_cast<int>(y * 100 / 254.0)); };
    EXPECT_TRUE(near(at(500, 200), qRgb(0, 0, 0), 40)) << std::hex << at(500, 200);
    EXPECT_TRUE(near(at(500, 130), qRgb(255, 255, 0), 10));
    EXPECT_TRUE(near(at(150, 130), qRgb(255, 255, 255), 0));
    // Noted once in the log: the PDF has no AND, the fill went under the page.
    const std::string log = logText();
    const auto note = log.find("DrawPage:この出力先ではAND描画ができないため、ページの下に描画します。");
    EXPECT_NE(note, std::string::npos) << log;
    EXPECT_EQ(log.find("DrawPage:", note + 1), std::string::npos) << log;
}

TEST_F(PdfTest, LibraryStartsOnceWithFontListsAndPrinterSettings) {
    ScopedService<IPrinter> installed(makeSystemPrinter(folder_ / "pdf"));
    // After ResetQuillmarState, QuillmarState must be ready with a printer, list IPAMincho among
    // its first fonts and have set ttOption to 2. A second call must return the same object.
    ResetQuillmarState();
    TQuillmarState& s = QuillmarState();
    EXPECT_TRUE(s.Ready);
    ASSERT_TRUE(s.Vdb);
    EXPECT_FALSE(s.Vdb->NoPrinter());
    EXPECT_EQ(printer().deviceValues().ttOption, 2);
    EXPECT_FALSE(s.FontLists[0].empty());
    EXPECT_NE(std::find(s.FontLists[0].begin(), s.FontLists[0].end(), "IPAMincho"), s.FontLists[0].end());
    EXPECT_EQ(&QuillmarState(), &s);
    EXPECT_EQ(s.CurrentPage, 1);
}
