// The printer settings helper, the paper sizes and the error log.
#include "print/QuillmarPrinter.h"

#include "print/QuillmarRender.h"
#include "common/print/render_test_support.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace zr;
using namespace zr::test;

namespace {

// Shares the render fixture, which gives these tests `folder_`, `logText()` and `printer()`. The
// first test below shows that the fixture's own printer has no queues.
class PrinterSettingsTest : public RenderFixture {};

// A printer with a paper list, a resolution and a printable area of the test's choosing.
class PaperListPrinter : public FakePrinter {
public:
    // One queue name is enough for `NoPrinter()` to answer false once this printer is installed.
    PaperListPrinter() : FakePrinter({"queue"}, 0, 1) {}
    // The test fills this list before installing the printer, and `papers()` returns it as it
    // stands.
    std::vector<PrinterPaper> list;
    std::vector<PrinterPaper> papers() const override { return list; }
    // 254 dpi is 10 device pixels per millimetre, so the 2000 x 2800 printable area is 200 x 280
    // mm.
    int resolutionX() const override { return 254; }
    int resolutionY() const override { return 254; }
    QRect printableArea() const override { return QRect(0, 0, 2000, 2800); }
};

} // namespace

// With no printer, the settings object only logs and answers defaults. Paper, user size and device
// block never reach the device.
TEST_F(PrinterSettingsTest, WithoutPrintersNothingChangesAndReadersAnswerDefaults) {
    // The fixture's printer has no queues.
    TVDBPrint vdb;
    EXPECT_TRUE(vdb.NoPrinter());
    // The anchors require exactly one log line: a two-digit date and time (17 characters), two
    // spaces, the `Vdb.Create` message and CRLF.
    EXPECT_TRUE(QString::fromStdString(logText())
                    .contains(QRegularExpression(QStringLiteral(
                        "^\\d\\d/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d  Vdb\\.Create:デフォルト プリンタが存在しません\\r\\n$"))))
        << logText();
    EXPECT_EQ(vdb.GetPaper(), 9);
    vdb.SetPaper(8);
    vdb.SetUserPaperSize(1000, 2000);
    TQuillmarDEF block;
    block.Copies = 5;
    vdb.SetDevMode(block);
    // The device still shows paper 9, one copy and no paper length, so all three setters above
    // were dropped.
    EXPECT_EQ(printer().paper(), 9);
    EXPECT_EQ(printer().copies(), 1);
    EXPECT_EQ(printer().deviceValues().paperLength, 0);
    // Even with a matching name and size and a default of 9, the answer is 0 when there is no
    // printer.
    EXPECT_EQ(vdb.GetPaperNumber("A4", 2970, 2100, 9), 0);
}

TEST_F(PrinterSettingsTest, PaperNumbersByNameThenBySize) {
    // The device is installed for the lifetime of `installed`, and `vdb` is built after it so that
    // it sees the paper list.
    auto device = std::make_unique<PaperListPrinter>();
    // "A4" and "A4 long" differ by 9 and 10 units in one side, so the cases below land on either
    // side of the size tolerance.
    device->list = {{70, "A4 long", 2100, 2980}, {9, "A4", 2099, 2971}, {13, "B5 (JIS)", 1820, 2570}};
    ScopedService<IPrinter> installed(std::move(device));
    TVDBPrint vdb;
    EXPECT_FALSE(vdb.NoPrinter());
    struct Case {
        const char* name;
        int length, width, expected;
    };
    // The arguments are name, length, width and default. A name match comes first, then a size
    // within 9 units on both sides; otherwise the default 5 is returned. For example, 2961 is 10
    // below 2971, so nothing matches, and a zero width matches nothing.
    const Case cases[] = {
        {"B5 (JIS)", 2970, 2100, 13}, // the name beats a matching size
        {"", 2970, 2100, 9},          // within 9 of 2971 x 2099, not of 2980 x 2100
        {"", 2989, 2100, 70},
        {"", 2962, 2100, 9},
        {"", 2961, 2100, 5},          // 10 off: nothing
        {"", 2990, 2100, 5},
        {"Letter", 0, 0, 5},
        {"", 2970, 0, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " " << c.length << "x" << c.width);
        EXPECT_EQ(vdb.GetPaperNumber(c.name, c.length, c.width, 5), c.expected);
    }
    // Paper 12 comes from the fixed table (250 x 354 mm) and is not marked as coming from the
    // printer.
    EXPECT_EQ(PaperSizeMM(12).width, 250);
    EXPECT_EQ(PaperSizeMM(12).height, 354);
    EXPECT_FALSE(PaperSizeMM(12).fromPrinter);
    // A paper outside the table is the printable area (200 x 280 mm here) plus 20 mm in height, and
    // only that paper is marked as taken from the printer.
    const PaperSize user = PaperSizeMM(256);
    EXPECT_EQ(user.width, 200);
    EXPECT_EQ(user.height, 300);
    EXPECT_TRUE(user.fromPrinter);
    EXPECT_FALSE(PaperSizeMM(9).fromPrinter);
    EXPECT_EQ(PaperSizeMM(1).height, 300);
}

TEST_F(PrinterSettingsTest, FolderPrinterGivesBackWhatWasSet) {
    // The printer built over the `pdf` folder lists at least one queue, and selecting the last one
    // gives `DeviceName` "PDF" below.
    ScopedService<IPrinter> installed(makeSystemPrinter(folder_ / "pdf"));
    const auto names = printer().printerNames();
    ASSERT_FALSE(names.empty());
    TVDBPrint vdb;
    EXPECT_FALSE(vdb.NoPrinter());
    printer().setPrinterIndex(static_cast<int>(names.size()) - 1);
    // Selecting a queue sets `ttOption` to 1 on the device values.
    EXPECT_EQ(printer().deviceValues().ttOption, 1);
    vdb.SetPaper(13);
    EXPECT_EQ(vdb.GetPaper(), 13);
    // The arguments are length then width: 2000 comes back as `PaperLength` and 1500 as
    // `PaperWidth`.
    vdb.SetUserPaperSize(2000, 1500);
    TQuillmarDEF set;
    set.Scale = 80;
    set.Copies = 3;
    set.Collate = 1;
    // A negative quality value is kept as given and read back unchanged.
    set.PrintQuality = -3;
    set.ColorMode = 1;
    set.Duplex = 2;
    vdb.SetDevMode(set);
    TQuillmarDEF got;
    vdb.GetDevMode(got);
    EXPECT_EQ(got.DeviceName, "PDF");
    EXPECT_EQ(got.FormName, "B5 (JIS)");
    EXPECT_EQ(got.PrinterNum, static_cast<int>(names.size()) - 1);
    EXPECT_EQ(got.Scale, 80);
    EXPECT_EQ(got.Copies, 3);
    EXPECT_EQ(got.Collate, 1);
    EXPECT_EQ(got.PrintQuality, -3);
    EXPECT_EQ(got.Duplex, 2);
    EXPECT_EQ(got.PaperLength, 2000);
    EXPECT_EQ(got.PaperWidth, 1500);
    // The resolution is read from the device (600), not from anything set here.
    EXPECT_EQ(got.YResolution, 600);
    EXPECT_NE(got.DevModeFields & PrinterDeviceValues::fieldCollate, 0u);
    EXPECT_EQ(printer().deviceValues().colorMode, 1);
    // Zero values leave quality, colour and duplex as they were.
    TQuillmarDEF zeros;
    zeros.PrintQuality = 0;
    zeros.ColorMode = 0;
    zeros.Duplex = 0;
    vdb.SetDevMode(zeros);
    vdb.GetDevMode(got);
    EXPECT_EQ(got.PrintQuality, -3);
    EXPECT_EQ(got.Duplex, 2);
    EXPECT_EQ(printer().deviceValues().colorMode, 1);
    // Clearing the user size zeroes the length and also drops its bit from `DevModeFields`.
    vdb.ResetUserPaperSize();
    vdb.GetDevMode(got);
    EXPECT_EQ(got.PaperLength, 0);
    EXPECT_EQ(got.DevModeFields & PrinterDeviceValues::fieldPaperLength, 0u);
}

TEST_F(PrinterSettingsTest, ErrorLogLinesAndPictureErrors) {
    // Each call appends one CRLF line to `docs/Quillmar_Error.log` under the fixture folder. The
    // bytes are in the legacy code page, hence `cp932::toUtf8` before comparing.
    quillmar::WriteErrorLog("PRINT.開始:失敗");
    quillmar::WriteErrorLog("PREVIEW.FormResize:second");
    const std::string bytes = readBytes(folder_ / "docs/Quillmar_Error.log");
    // The split into CRLF lines must succeed for the file to count as well formed.
    const auto lines = crlfLines(bytes);
    ASSERT_TRUE(lines);
    ASSERT_EQ(lines->size(), 2u);
    // `substr(17)` skips the `dd/dd/dd dd:dd:dd` stamp (8 + 1 + 8 characters), leaving the two
    // spaces and the message.
    EXPECT_EQ(cp932::toUtf8((*lines)[0]).substr(17), "  PRINT.開始:失敗");
    EXPECT_TRUE(QString::fromStdString(cp932::toUtf8((*lines)[1]))
                    .contains(QRegularExpression(QStringLiteral("^\\d\\d/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d  PREVIEW"))));

    // A picture that cannot be decoded, and the pictures and charts this system cannot draw.
    const std::string broken = folder_ / "broken.BMP";
    writeFile(broken, "BM not really");
    renderText("IMAGE;0;0;100;100;" + broken + ";0;\r\nIMAGE;0;0;100;100;chart.WMF;0;\r\nCHART;c;0;0;100;100;0;");
    const std::string log = logText();
    EXPECT_NE(log.find(broken + " ビットマップイメージの取得ができない　GETDIB()\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("chart.WMF [WMF/EMF]この環境では描画できません。\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("  DrawChartPanel:チャートパネルがありません。\r\n"), std::string::npos) << log;
}

TEST_F(PrinterSettingsTest, ErrorLogThatCannotBeWrittenIsIgnored) {
    // A plain file sits where the documents folder would have to be created, so creating the
    // folder fails. `WriteErrorLog` must return without throwing and leave nothing behind.
    writeFile(folder_ / "file");
    ScopedEnv documents("ZARUMI_DOCUMENTS", folder_ / "file/docs");
    quillmar::WriteErrorLog("X:y");
    EXPECT_FALSE(std::filesystem::exists(folder_ / "file/docs"));
    // A documents folder that is missing is made.
    ScopedEnv fresh("ZARUMI_DOCUMENTS", folder_ / "new/docs");
    quillmar::WriteErrorLog("X:y");
    EXPECT_TRUE(std::filesystem::exists(folder_ / "new/docs/Quillmar_Error.log"));
}
