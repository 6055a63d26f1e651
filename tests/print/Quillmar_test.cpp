/*
 * Tests TQuillmar, which writes a report's data file as CP932 lines ending in CR LF: a 26-line
 * settings header followed by semicolon-separated records. It then passes a settings block to the
 * installed preview or print runs. The fixture reads a written file back, checks the CR LF endings
 * and converts each line to UTF-8. Cases cover setter ranges, header and record formats, work-file
 * naming, the block the runs receive, what a run returns and removes, and how writer failures
 * report the path and leave the component closed.
 */
#include "print/Quillmar.h"

#include "platform/cp932.h"
#include "common/print/print_test_support.h"
#include "ui/xPlButton.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace zr;
using namespace zr::test;

namespace {

// Adds readers for written files on top of PrintFixture; the tests write their files into its
// folder_.
class QuillmarTest : public PrintFixture {
protected:
    // The lines the writer put into the file, each converted back to UTF-8.
    std::vector<std::string> writtenLines(const std::string& path) {
        const auto lines = crlfLines(readBytes(path));
        // crlfLines yields no value when any line lacks CR LF. value_or then hands back an empty
        // list, so later size checks fail instead of reading garbage.
        EXPECT_TRUE(lines) << "every line ends with CR LF";
        std::vector<std::string> out;
        for (const auto& l : lines.value_or(std::vector<std::string>{}))
            out.push_back(cp932::toUtf8(l));
        return out;
    }
    // The records after the 26 header lines.
    std::vector<std::string> records(const std::string& path) {
        auto lines = writtenLines(path);
        // A file shorter than the header yields no records, so callers fail on their size
        // assertions rather than on a bad iterator.
        if (lines.size() < 26)
            return {};
        return {lines.begin() + 26, lines.end()};
    }
};

} // namespace

// Construction defaults. Ratios start at 1000, both net colours at 0xC0C0C0, and the page-number
// format at "(%d/%d)" with a marker count of 0. The OCR font falls back to "ＭＳ ゴシック" when no OCR
// family is found. The global block keeps its own defaults, which differ from the component's:
// BinNum 7, PrintQuality -4, Duplex 1.
TEST_F(QuillmarTest, Defaults) {
    TQuillmar q;
    EXPECT_EQ(q.Copie(), 1);
    EXPECT_EQ(q.Zoom(), 10);
    EXPECT_EQ(q.Scale(), 100);
    EXPECT_EQ(q.PaperSize, 9);
    EXPECT_EQ(q.PaperName, "A4");
    EXPECT_EQ(q.PaperLength, 2970);
    EXPECT_EQ(q.PaperWidth, 2100);
    EXPECT_EQ(q.VRATIO(), 1000);
    EXPECT_EQ(q.HRATIO(), 1000);
    EXPECT_EQ(q.NetColor1, 0xC0C0C0u);
    EXPECT_EQ(q.NetColor2, 0xC0C0C0u);
    EXPECT_EQ(q.OcrPink, 0x7F02F0u);
    EXPECT_EQ(q.OcrBrown, 0x23234Du);
    EXPECT_EQ(q.PageBangoFormat(), "(%d/%d)");
    EXPECT_EQ(q.PageBangoMarkerCount(), 0);
    EXPECT_EQ(q.PageBangoAlignmentCode(), 2);
    EXPECT_EQ(q.PageBangoAlignment(), taRightJustify);
    EXPECT_EQ(q.OcrFontName(), "ＭＳ ゴシック") << "no OCR font is installed here";
    EXPECT_EQ(q.PrinterNum, -1);
    EXPECT_EQ(q.PageNo, 1);
    EXPECT_EQ(q.PrintQuality(), 0);
    EXPECT_EQ(q.Duplex(), 0);
    EXPECT_EQ(q.PreviewCloseNum(), 0);
    EXPECT_TRUE(q.DelFile);
    EXPECT_TRUE(q.Permit);
    EXPECT_FALSE(q.PageBango);

    const TQuillmarDEF& block = QuillmarDef();
    EXPECT_EQ(block.PrinterNum, -1);
    EXPECT_EQ(block.BinNum, 7);
    EXPECT_EQ(block.PrintQuality, -4);
    EXPECT_EQ(block.Duplex, 1);
    EXPECT_TRUE(block.ModeSw);
    EXPECT_EQ(block.PageBango.FontName, "ＭＳ 明朝");
    EXPECT_EQ(block.PageBango.Alignment, 2);
}

TEST_F(QuillmarTest, ConstructorTakesThePrintersIndex) {
    // FakePrinter takes the names, the current index and the copy count. With two names and index
    // 1 the new component takes PrinterNum 1.
    ScopedService<IPrinter> two(std::make_unique<FakePrinter>(std::vector<std::string>{"A", "B"}, 1, 1));
    EXPECT_EQ(TQuillmar().PrinterNum, 1);
    // With an empty name list the index 3 is not taken, and PrinterNum stays -1.
    ScopedService<IPrinter> none(std::make_unique<FakePrinter>(std::vector<std::string>{}, 3, 1));
    EXPECT_EQ(TQuillmar().PrinterNum, -1) << "an empty list keeps -1";
}

// Most setters keep the earlier value when given one out of range, so each case stores a different
// value first to tell "ignored" from "reset". VRATIO and HRATIO treat -50..50 as an offset from
// 1000 (20 gives 1020) and store 950..1050 as given. Any other value resets them to 1000: 51 gives
// 1000 even after 990. ColorMode 3 resets to 0 instead of keeping 2. An unknown alignment leaves
// code 2.
TEST_F(QuillmarTest, AssignmentRules) {
    struct Case {
        const char* name;
        std::function<void(TQuillmar&)> assign;
        std::function<int(const TQuillmar&)> read;
        int expected;
    };
    auto copie = [](const TQuillmar& q) { return q.Copie(); };
    auto vratio = [](const TQuillmar& q) { return q.VRATIO(); };
    auto hratio = [](const TQuillmar& q) { return q.HRATIO(); };
    auto zoom = [](const TQuillmar& q) { return q.Zoom(); };
    auto scale = [](const TQuillmar& q) { return q.Scale(); };
    auto quality = [](const TQuillmar& q) { return q.PrintQuality(); };
    auto colorMode = [](const TQuillmar& q) { return q.ColorMode(); };
    auto duplex = [](const TQuillmar& q) { return q.Duplex(); };
    auto collate = [](const TQuillmar& q) { return q.Collate(); };
    auto alignment = [](const TQuillmar& q) { return q.PageBangoAlignmentCode(); };
    const Case cases[] = {
        {"Copie 0 ignored", [](TQuillmar& q) { q.SetCopie(5); q.SetCopie(0); }, copie, 5},
        {"Copie 100 ignored", [](TQuillmar& q) { q.SetCopie(5); q.SetCopie(100); }, copie, 5},
        {"Copie 99 stored", [](TQuillmar& q) { q.SetCopie(99); }, copie, 99},
        {"VRATIO 20", [](TQuillmar& q) { q.SetVRATIO(20); }, vratio, 1020},
        {"VRATIO 990", [](TQuillmar& q) { q.SetVRATIO(990); }, vratio, 990},
        {"VRATIO 2000", [](TQuillmar& q) { q.SetVRATIO(990); q.SetVRATIO(2000); }, vratio, 1000},
        {"VRATIO -50", [](TQuillmar& q) { q.SetVRATIO(-50); }, vratio, 950},
        {"VRATIO 51", [](TQuillmar& q) { q.SetVRATIO(990); q.SetVRATIO(51); }, vratio, 1000},
        {"HRATIO 1050", [](TQuillmar& q) { q.SetHRATIO(1050); }, hratio, 1050},
        {"HRATIO -51", [](TQuillmar& q) { q.SetHRATIO(990); q.SetHRATIO(-51); }, hratio, 1000},
        {"Zoom 4 ignored", [](TQuillmar& q) { q.SetZoom(4); }, zoom, 10},
        {"Zoom 21 ignored", [](TQuillmar& q) { q.SetZoom(21); }, zoom, 10},
        {"Zoom 20 stored", [](TQuillmar& q) { q.SetZoom(20); }, zoom, 20},
        {"Scale 49 ignored", [](TQuillmar& q) { q.SetScale(49); }, scale, 100},
        {"Scale 151 ignored", [](TQuillmar& q) { q.SetScale(151); }, scale, 100},
        {"Scale 50 stored", [](TQuillmar& q) { q.SetScale(50); }, scale, 50},
        {"PrintQuality 0 ignored", [](TQuillmar& q) { q.SetPrintQuality(-2); q.SetPrintQuality(0); }, quality, -2},
        {"PrintQuality -3 stored", [](TQuillmar& q) { q.SetPrintQuality(-3); }, quality, -3},
        {"PrintQuality -5 ignored", [](TQuillmar& q) { q.SetPrintQuality(-5); }, quality, 0},
        {"ColorMode 3", [](TQuillmar& q) { q.SetColorMode(2); q.SetColorMode(3); }, colorMode, 0},
        {"ColorMode 2", [](TQuillmar& q) { q.SetColorMode(2); }, colorMode, 2},
        {"Duplex 0 ignored", [](TQuillmar& q) { q.SetDuplex(2); q.SetDuplex(0); }, duplex, 2},
        {"Duplex 4 ignored", [](TQuillmar& q) { q.SetDuplex(3); q.SetDuplex(4); }, duplex, 3},
        {"Collate 2 ignored", [](TQuillmar& q) { q.SetCollate(1); q.SetCollate(2); }, collate, 1},
        {"centre", [](TQuillmar& q) { q.SetPageBangoAlignment(taCenter); }, alignment, 1},
        {"left", [](TQuillmar& q) { q.SetPageBangoAlignment(taLeftJustify); }, alignment, 0},
        {"no alignment", [](TQuillmar& q) { q.SetPageBangoAlignment(static_cast<TAlignment>(7)); }, alignment, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TQuillmar q;
        c.assign(q);
        EXPECT_EQ(c.read(q), c.expected);
    }
}

// The format is accepted only when it formats page numbers successfully. Otherwise it returns to
// "(%d/%d)" and PageBango is switched off. The marker count is still taken from the rejected
// value: "%d%s" counts 1 and "%d%d%d" counts 3. "abc" has no marker and is rejected. "%D" counts
// as a marker, and "%%" is allowed.
TEST_F(QuillmarTest, PageNumberFormatAssignment) {
    struct Case {
        const char* value;
        const char* format;
        int count;
        bool pageBangoStays;
    };
    const Case cases[] = {
        {"P%d/%d", "P%d/%d", 2, true},   {"%D頁", "%D頁", 1, true},    {"abc", "(%d/%d)", 0, false},
        {"%d%s", "(%d/%d)", 1, false},   {"%s%n%p", "(%d/%d)", 0, false}, {"%d%d%d", "(%d/%d)", 3, false},
        // Only a bare "%d" counts as a marker: with a width the count misses a conversion the trial meets.
        {"%5.2d-%d", "(%d/%d)", 1, false}, {"%5d", "(%d/%d)", 0, false}, {"第%d頁/%d%%", "第%d頁/%d%%", 2, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        TQuillmar q;
        q.PageBango = true;
        q.SetPageBangoFormat(c.value);
        EXPECT_EQ(q.PageBangoFormat(), c.format);
        EXPECT_EQ(q.PageBangoMarkerCount(), c.count);
        EXPECT_EQ(q.PageBango, c.pageBangoStays);
    }
}

// Only installed families are taken, and the name is compared without regard to case. An unknown
// name or an empty one falls back to "ＭＳ ゴシック", while "ipagothic" is stored with the spelling
// given.
TEST_F(QuillmarTest, OcrFontNameTakesOnlyInstalledFamilies) {
    TQuillmar q;
    q.SetOcrFontName("NoSuchFont");
    EXPECT_EQ(q.OcrFontName(), "ＭＳ ゴシック");
    q.SetOcrFontName("ＭＳ 明朝");
    EXPECT_EQ(q.OcrFontName(), "ＭＳ 明朝");
    q.SetOcrFontName("ipagothic");
    EXPECT_EQ(q.OcrFontName(), "ipagothic") << "compared without regard to case";
    q.SetOcrFontName("");
    EXPECT_EQ(q.OcrFontName(), "ＭＳ ゴシック");
}

// OpenDataFile already writes the header, so the explicit WriteHeader must not add a second block.
// *PATH is the data file's folder, and colours are written as "$" with at least six hex digits.
TEST_F(QuillmarTest, HeaderBlockIsTheGoldenOne) {
    TQuillmar q;
    q.DataFile = folder_ / "list.dat";
    q.OpenDataFile(false);
    q.WriteHeader();
    q.CloseDataFile();
    const std::vector<std::string> expected = {
        "*QUILLMAR*" + std::string(60, '*'),
        "*[SETTING]",
        "*PATH=" + folder_.path(),
        "*VERSION=1.00",
        "*DATE=2026/03/07",
        "*TITLE=",
        "*FORMFILE=",
        "*PAPERSIZE=9",
        "*OUTPUTPAPER=0",
        "*ORIENTATION=0",
        "*TOPMARGIN=0",
        "*LEFTMARGIN=0",
        "*FORMTOPMARGIN=0",
        "*FORMLEFTMARGIN=0",
        "*NETC1=$C0C0C0",
        "*NETC2=$C0C0C0",
        "*USERC1=$000000",
        "*USERC2=$000000",
        "*FORMPRINT=TRUE",
        "*COPIES=1",
        "*PAGENOSWITCH=FALSE",
        "*PAGENOLEFT=0",
        "*PAGENOTOP=0",
        "*PAGENOALIGNMENT=2",
        "*PAGENOFORMAT=(%d/%d)",
        std::string(61, '*') + "QUILLMAR*",
    };
    EXPECT_EQ(writtenLines(q.DataFile), expected) << "one header block although WriteHeader ran twice";
    // Both marker lines are 70 characters: "*QUILLMAR*" (10) + 60 stars, and 61 stars +
    // "QUILLMAR*" (9).
    EXPECT_EQ(expected.front().size(), 70u);
    EXPECT_EQ(expected.back().size(), 70u);
}

TEST_F(QuillmarTest, HeaderCarriesTheProperties) {
    TQuillmar q;
    q.DataFile = folder_ / "帳票.dat";
    q.Title = "決算書";
    q.FormFile = "/forms/a.qlf";
    // A value wider than six hex digits is written in full: "$FF00000F".
    q.NetColor1 = 0xFF00000F;
    q.UserColor2 = 0xABCDEF;
    q.PaperSize = 8;
    q.Orientation = 1;
    q.LeftMargin = -15;
    q.PrintFom = false;
    q.SetCopie(3);
    q.PageBango = true;
    q.SetPageBangoAlignment(taCenter);
    q.SetPageBangoFormat("%d頁");
    // No explicit WriteHeader call here: the header written by OpenDataFile must already carry the
    // properties set before it.
    q.OpenDataFile(false);
    q.CloseDataFile();
    const auto lines = writtenLines(q.DataFile);
    ASSERT_EQ(lines.size(), 26u);
    // Indexes are 0-based positions within the 26 header lines. taCenter appears as code 1 at
    // index 23.
    const std::vector<std::pair<int, std::string>> checks = {
        {2, "*PATH=" + folder_.path()}, {5, "*TITLE=決算書"},       {6, "*FORMFILE=/forms/a.qlf"},
        {7, "*PAPERSIZE=8"},            {9, "*ORIENTATION=1"},     {11, "*LEFTMARGIN=-15"},
        {14, "*NETC1=$FF00000F"},       {17, "*USERC2=$ABCDEF"},   {18, "*FORMPRINT=FALSE"},
        {19, "*COPIES=3"},              {20, "*PAGENOSWITCH=TRUE"}, {23, "*PAGENOALIGNMENT=1"},
        {24, "*PAGENOFORMAT=%d頁"},
    };
    for (const auto& [index, line] : checks) {
        SCOPED_TRACE(line);
        EXPECT_EQ(lines[index], line);
    }
}

TEST_F(QuillmarTest, NewNameMakesAWorkFileBesideTheDataFile) {
    TQuillmar q;
    q.DataFile = folder_ / "list.dat";
    // OpenDataFile(true) replaces DataFile with a new work file in the same folder. Its name is
    // "~", one to four uppercase hex digits and ".TMP"; it is readable and writable by the owner
    // only and already holds the header. The name given is never created, and a second open picks
    // a different name.
    q.OpenDataFile(true);
    q.CloseDataFile();
    const std::string first = q.DataFile;
    q.OpenDataFile(true);
    q.CloseDataFile();
    const std::string second = q.DataFile;
    const std::regex workName("~[0-9A-F]{1,4}\\.TMP");
    for (const std::string& name : {first, second}) {
        SCOPED_TRACE(name);
        const std::filesystem::path p(name);
        EXPECT_EQ(p.parent_path().string(), folder_.path());
        EXPECT_TRUE(std::regex_match(p.filename().string(), workName));
        EXPECT_EQ(std::filesystem::status(p).permissions() & std::filesystem::perms::all,
                  std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
        const auto lines = crlfLines(readBytes(name));
        ASSERT_TRUE(lines);
        EXPECT_EQ(lines->size(), 26u);
    }
    EXPECT_NE(first, second);
    EXPECT_FALSE(std::filesystem::exists(folder_ / "list.dat"));
}

// Widths are counted in CP932 bytes. "abあ" is 4 bytes, so at width 3 a left cut drops the whole
// "あ" and gives "ab" without padding. A right cut of "aあい" at width 3 would start inside "あ", so
// that half becomes a space: " い". Widths 0 and 127 leave text unchanged, while 126 still pads.
// CENTER is never fitted. Alignment is written in uppercase, and ";" becomes ":" because it
// separates fields.
TEST_F(QuillmarTest, TextFitting) {
    struct Case {
        const char* text;
        const char* alignment;
        int width;
        const char* field;
        const char* alignmentField;
    };
    const Case cases[] = {
        {"ab", "LEFT", 5, "ab   ", "LEFT"},
        {"ab", "RIGHT", 5, "   ab", "RIGHT"},
        {"abcdef", "RIGHT", 3, "def", "RIGHT"},
        {"abcdef", "LEFT", 3, "abc", "LEFT"},
        {"abc", "LEFT", 3, "abc", "LEFT"},
        {"abあ", "LEFT", 3, "ab", "LEFT"},
        {"abあ", "LEFT", 4, "abあ", "LEFT"},
        {"あいう", "LEFT", 3, "あ", "LEFT"},
        {"aあい", "RIGHT", 3, " い", "RIGHT"},
        {"aあい", "RIGHT", 4, "あい", "RIGHT"},
        {"abc", "center", 2, "abc", "CENTER"},
        {"ab", "right", 4, "  ab", "RIGHT"},
        {"ab", "LEFT", 0, "ab", "LEFT"},
        {"ab", "LEFT", 127, "ab", "LEFT"},
        {"ab", "LEFT", 126, "ab", "LEFT"}, // padded: checked by length below
        {"a;b", "LEFT", 0, "a:b", "LEFT"},
        {"全;角", "", 0, "全:角", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " " + c.alignment + " " + std::to_string(c.width));
        TQuillmar q;
        q.DataFile = folder_ / "fit.dat";
        q.OpenDataFile(false);
        q.PrintText(1, 2, c.text, "F", 9, "", "黒", "OFF", c.alignment, c.width);
        q.CloseDataFile();
        const auto recs = records(q.DataFile);
        ASSERT_EQ(recs.size(), 1u);
        const auto fields = quillmar::splitRecord(recs[0]);
        ASSERT_EQ(fields.size(), 12u);
        // The 126-wide field is checked here because its 124 padding spaces are not spelled out in
        // the table.
        if (c.width == 126)
            EXPECT_EQ(fields[3], "ab" + std::string(124, ' '));
        else
            EXPECT_EQ(fields[3], c.field);
        EXPECT_EQ(fields[9], c.alignmentField);
    }
}

TEST_F(QuillmarTest, TextBackgroundsAndTheWholeLine) {
    struct Case {
        const char* background;
        const char* field;
    };
    // Only an exact "OFF" is rewritten, to "1". Lowercase "off", "ON", a colour name and an empty
    // string are written as given.
    for (const Case c : {Case{"OFF", "1"}, Case{"off", "off"}, Case{"ON", "ON"}, Case{"赤", "赤"}, Case{"", ""}}) {
        SCOPED_TRACE(c.background);
        TQuillmar q;
        q.DataFile = folder_ / "bg.dat";
        q.OpenDataFile(false);
        q.PrintText(1, 2, "x", "F", 9, "", "黒", c.background, "LEFT", 0);
        q.CloseDataFile();
        const auto recs = records(q.DataFile);
        ASSERT_EQ(recs.size(), 1u);
        EXPECT_EQ(quillmar::splitRecord(recs[0]).at(8), c.field);
    }
    TQuillmar q;
    q.DataFile = folder_ / "line.dat";
    q.OpenDataFile(false);
    q.PrintText(100, 200, "ab", "ＭＳ 明朝", 10, "", "黒", "OFF", "LEFT", 5);
    q.PrintText(1, 2, "😀", "F", 9, "", "黒", "OFF", "LEFT", 0);
    q.CloseDataFile();
    const auto recs = records(q.DataFile);
    ASSERT_EQ(recs.size(), 2u);
    // Field layout: kind, x, y, fitted text, font, size, an empty field, colour, background,
    // alignment, then two zero fields.
    EXPECT_EQ(recs[0], "TEXT;100;200;ab   ;ＭＳ 明朝;10;;黒;1;LEFT;0;0;");
    EXPECT_EQ(recs[1], "TEXT;1;2;?;F;9;;黒;1;LEFT;0;0;") << "a character CP932 lacks is written as ?";
}

TEST_F(QuillmarTest, LinesBoxesAndPageEnds) {
    TQuillmar q;
    q.DataFile = folder_ / "shapes.dat";
    q.OpenDataFile(false);
    // The last argument picks ELINE over LINE.
    q.PrintLine(150, 300, 2000, 300, 4, 0, "0", false);
    q.PrintLine(1, 2, 3, 4, 5, 2, "8421504", true);
    q.PrintBox(10, 20, 30, 40, 2, 1, "黒", "薄網掛", 0);
    q.NewPage();
    // With BlankPage 1, NewPage first writes a white 1x1 box at 100,100 before the page end.
    // PageNo counts up once per NewPage, from 1 to 3.
    q.BlankPage = 1;
    q.NewPage();
    q.CloseDataFile();
    const std::vector<std::string> expected = {
        "LINE;150;300;2000;300;4;0;0;",
        "ELINE;1;2;3;4;5;2;8421504;",
        "BOX;10;20;30;40;2;1;黒;薄網掛;0;",
        "E;",
        "BOX;100;100;101;101;0;0;黒;白;1;",
        "E;",
    };
    EXPECT_EQ(records(q.DataFile), expected);
    EXPECT_EQ(q.PageNo, 3);
}

// Preview copies the component's values into the global block and hands that block to the runs.
// Title and DocTitle are cut to at most 63 CP932 bytes, and never inside a character: 40
// double-byte characters make 80 bytes, cut to 62. Paths are not cut. EvenLeftShift is
// EvenLeftMargin minus LeftMargin (150 - 100 = 50), but 0 when no even margin is set. BinNum keeps
// the block's 7.
TEST_F(QuillmarTest, RunsFillTheBlock) {
    RecordingRuns runs;
    ScopedService<IPrintRuns> installed(runs);
    struct Case {
        const char* name;
        std::function<void(TQuillmar&)> set;
        std::function<void(const TQuillmarDEF&)> check;
    };
    const Case cases[] = {
        {"empty DocTitle takes Title", [](TQuillmar& q) { q.Title = "月次"; },
         [](const TQuillmarDEF& b) { EXPECT_EQ(b.DocTitle, "月次"); }},
        {"both empty", [](TQuillmar&) {}, [](const TQuillmarDEF& b) { EXPECT_EQ(b.DocTitle, "QUILLMAR-1.00"); }},
        {"DocTitle wins", [](TQuillmar& q) { q.Title = "t"; q.SetDocTitle("job"); },
         [](const TQuillmarDEF& b) { EXPECT_EQ(b.DocTitle, "job"); EXPECT_EQ(b.Title, "t"); }},
        {"long Title", [](TQuillmar& q) { q.Title = std::string(100, 'T'); },
         [](const TQuillmarDEF& b) {
             EXPECT_EQ(b.Title, std::string(63, 'T'));
             EXPECT_EQ(b.DocTitle, std::string(63, 'T'));
         }},
        {"long double-byte Title",
         [](TQuillmar& q) {
             for (int i = 0; i < 40; ++i)
                 q.Title += "漢";
         },
         [](const TQuillmarDEF& b) { EXPECT_EQ(cp932::byteLength(b.Title), 62u) << "never inside a character"; }},
        {"paths stay whole", [](TQuillmar& q) { q.FormFile = "/" + std::string(200, 'f'); },
         [](const TQuillmarDEF& b) { EXPECT_EQ(b.FormFile.size(), 201u); }},
        {"even shift", [](TQuillmar& q) { q.EvenLeftMargin = 150; q.LeftMargin = 100; },
         [](const TQuillmarDEF& b) { EXPECT_EQ(b.EvenLeftShift, 50); }},
        {"no even margin", [](TQuillmar& q) { q.LeftMargin = 100; },
         [](const TQuillmarDEF& b) { EXPECT_EQ(b.EvenLeftShift, 0); }},
        {"BinNum not copied", [](TQuillmar& q) { q.BinNum = 3; },
         [](const TQuillmarDEF& b) { EXPECT_EQ(b.BinNum, 7); }},
        {"values copied", [](TQuillmar& q) {
             // SetVRATIO(10) is an offset, so the block must show 1010.
             q.SetCopie(4); q.SetZoom(15); q.SetVRATIO(10); q.PageBango = true; q.SetPageBangoFormat("%d");
             q.SetPageBangoAlignment(taLeftJustify); q.OcrPink = 1; q.GrayScale = true; q.Permit = false;
             q.SetNextPaperButton(true);
         },
         [](const TQuillmarDEF& b) {
             EXPECT_EQ(b.Copies, 4);
             EXPECT_EQ(b.Zoom, 15);
             EXPECT_EQ(b.VRATIO, 1010);
             EXPECT_TRUE(b.PageBango.Switch);
             EXPECT_EQ(b.PageBango.Format, "%d");
             EXPECT_EQ(b.PageBango.MarkerCount, 1);
             EXPECT_EQ(b.PageBango.Alignment, 0);
             EXPECT_EQ(b.OcrPink, 1u);
             EXPECT_TRUE(b.GrayScale);
             EXPECT_FALSE(b.Permit);
             EXPECT_TRUE(b.NextPaperButton);
             EXPECT_FALSE(b.PrevPaperButton);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Preview writes into the global block, so each case starts from a reset block.
        ResetQuillmarDef();
        runs.previewBlocks.clear();
        TQuillmar q;
        c.set(q);
        q.Preview();
        ASSERT_EQ(runs.previewBlocks.size(), 1u);
        c.check(runs.previewBlocks[0]);
    }
}

// The answer is true for any non-zero run result. A preview stores its result (-1, 0 or 1) as
// PreviewCloseNum, while a print of -1 stores 1. Every run switches PageBango off afterwards.
TEST_F(QuillmarTest, PreviewAndPrintResults) {
    RecordingRuns runs;
    ScopedService<IPrintRuns> installed(runs);
    struct Case {
        bool print;
        int result;
        int closeNum;
        bool answer;
    };
    const Case cases[] = {
        {false, -1, -1, true}, {false, 0, 0, false}, {false, 1, 1, true},
        {true, -1, 1, true},   {true, 0, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.print ? "print " : "preview ") + std::to_string(c.result));
        runs.previewResult = runs.printResult = c.result;
        TQuillmar q;
        q.PageBango = true;
        EXPECT_EQ(c.print ? q.Print() : q.Preview(), c.answer);
        EXPECT_EQ(q.PreviewCloseNum(), c.closeNum);
        EXPECT_FALSE(q.PageBango);
    }
}

// Print builds a block of its own: the global Title stays "global" and the device values start at
// 0. Preview instead writes into the global block, replacing Title and keeping BinNum 5.
TEST_F(QuillmarTest, PrintUsesAFreshBlock) {
    RecordingRuns runs;
    ScopedService<IPrintRuns> installed(runs);
    QuillmarDef().Title = "global";
    QuillmarDef().BinNum = 5;
    TQuillmar q;
    q.Title = "mine";
    q.Print();
    ASSERT_EQ(runs.printBlocks.size(), 1u);
    EXPECT_FALSE(runs.printGotGlobal[0]);
    EXPECT_EQ(runs.printBlocks[0].Title, "mine");
    EXPECT_EQ(runs.printBlocks[0].BinNum, 0) << "the device values start empty";
    EXPECT_EQ(QuillmarDef().Title, "global");
    q.Preview();
    EXPECT_EQ(QuillmarDef().Title, "mine");
    EXPECT_EQ(runs.previewBlocks.at(0).BinNum, 5) << "the preview keeps the global device values";
}

// With no runs installed, both calls answer false and leave PreviewCloseNum at 0.
TEST_F(QuillmarTest, WithoutInstalledRunsBothAnswerZero) {
    TQuillmar q;
    EXPECT_FALSE(q.Preview());
    EXPECT_EQ(q.PreviewCloseNum(), 0);
    EXPECT_FALSE(q.Print());
    EXPECT_EQ(q.PreviewCloseNum(), 0);
}

// The run must see the data file in place. Afterwards, DelFile decides whether the data file and
// the CHART.WMF beside it are removed; other.WMF always stays. The copy count and printer index
// are read back from the printer into both the component and the global block, with 150 stored
// past the 1..99 rule of SetCopie.
TEST_F(QuillmarTest, AfterARunFilesGoAndThePrinterIsTakenBack) {
    RecordingRuns runs;
    ScopedService<IPrintRuns> installed(runs);
    ScopedService<IPrinter> device(std::make_unique<FakePrinter>(std::vector<std::string>{"A", "B", "C"}, 2, 150));
    struct Case {
        bool print;
        bool delFile;
    };
    for (const Case c : {Case{false, true}, Case{true, true}, Case{false, false}, Case{true, false}}) {
        SCOPED_TRACE(std::string(c.print ? "print" : "preview") + (c.delFile ? " deleting" : " keeping"));
        runs.dataFileSeen.clear();
        TQuillmar q;
        q.DelFile = c.delFile;
        q.DataFile = folder_ / "run.dat";
        q.OpenDataFile(false);
        q.CloseDataFile();
        writeFile(folder_ / "CHART.WMF");
        writeFile(folder_ / "other.WMF");
        c.print ? q.Print() : q.Preview();
        EXPECT_EQ(runs.dataFileSeen, std::vector<bool>{true});
        EXPECT_EQ(std::filesystem::exists(q.DataFile), !c.delFile);
        EXPECT_EQ(std::filesystem::exists(folder_ / "CHART.WMF"), !c.delFile);
        EXPECT_TRUE(std::filesystem::exists(folder_ / "other.WMF"));
        EXPECT_EQ(q.Copie(), 150) << "taken from the printer without the 1..99 rule";
        EXPECT_EQ(q.PrinterNum, 2);
        EXPECT_EQ(QuillmarDef().Copies, 150);
        EXPECT_EQ(QuillmarDef().PrinterNum, 2);
    }
}

TEST_F(QuillmarTest, WriterFailuresNameThePathAndLeaveItClosed) {
    // Every failure must throw PrintDataFileError with the path in its message and leave the
    // component closed.
    auto expectFailure = [](TQuillmar& q, const std::function<void()>& step, const std::string& path) {
        try {
            step();
            ADD_FAILURE() << "no exception";
        } catch (const PrintDataFileError& e) {
            EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
        }
        EXPECT_FALSE(q.IsOpen());
    };
    TQuillmar q;
    q.DataFile = folder_ / "no-such-folder/list.dat";
    expectFailure(q, [&] { q.OpenDataFile(false); }, q.DataFile);
    // With a new name, the error names the folder rather than the file.
    expectFailure(q, [&] { q.OpenDataFile(true); }, folder_ / "no-such-folder");
    q.DataFile = "/dev/full";
    expectFailure(q, [&] { q.OpenDataFile(false); }, "/dev/full");
    // After the failed open, PrintLine must still fail naming /dev/full rather than write
    // anywhere.
    expectFailure(q, [&] { q.PrintLine(1, 2, 3, 4, 0, 0, "0", false); }, "/dev/full");

    // The same component still writes normally after these failures.
    q.DataFile = folder_ / "good.dat";
    q.OpenDataFile(false);
    q.PrintLine(1, 2, 3, 4, 0, 0, "0", false);
    q.CloseDataFile();
    EXPECT_EQ(records(q.DataFile), std::vector<std::string>{"LINE;1;2;3;4;0;0;0;"});
}

// The component is built before the fork, so the child uses its own copy. The parent folder gets
// 0755 so the unprivileged child can reach the locked folder. Privileges are dropped in the child
// because setuid cannot be undone within a process.
TEST_F(QuillmarTest, AFolderWithoutWritePermissionFailsAtTheOpen) {
    // Run as an unprivileged user in a child process: the super-user may write anywhere.
    const std::string locked = folder_ / "locked";
    std::filesystem::create_directory(locked);
    ::chmod(folder_.path().c_str(), 0755);
    ::chmod(locked.c_str(), 0555);
    TQuillmar q;
    q.DataFile = locked + "/list.dat";
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(3);
        int code = 1;
        // Both open modes must fail: plain and work-file. Any success sets code 2, and a message
        // missing the folder or a component left open sets code 4.
        for (bool newName : {false, true}) {
            try {
                q.OpenDataFile(newName);
                code = 2;
            } catch (const PrintDataFileError& e) {
                if (std::string(e.what()).find(locked) == std::string::npos || q.IsOpen())
                    code = 4;
            }
        }
        ::_exit(code == 1 ? 0 : code);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "2: opened, 3: could not drop privileges, 4: wrong message or left open";
    // The denied open must not have created the file, checked from the parent after the child
    // exits.
    EXPECT_FALSE(std::filesystem::exists(locked + "/list.dat"));
}

// Destruction without CloseDataFile must still leave every record on disk, the page end included.
TEST_F(QuillmarTest, AComponentDestroyedOpenKeepsItsRecords) {
    const std::string path = folder_ / "left-open.dat";
    {
        TQuillmar q;
        q.DataFile = path;
        q.OpenDataFile(false);
        q.PrintLine(1, 2, 3, 4, 0, 0, "0", false);
        q.NewPage();
    }
    EXPECT_EQ(records(path), (std::vector<std::string>{"LINE;1;2;3;4;0;0;0;", "E;"}));
}

// A report and its dialogs see both alignments: the report's centre (code 1 in the settings block, 2 as
// the enumeration's value) and the panel button's centre are two names, each with one meaning.
TEST_F(QuillmarTest, TheReportsCentreAndTheButtonsCentreAreEachTheirOwn) {
    // The static_asserts pin both enumerations, so a renumbering fails at compile time. The
    // report's centre is value 2 but is written as code 1; the button's centre is 0.
    static_assert(static_cast<int>(taCenter) == 2);
    static_assert(static_cast<int>(TxPlBtnAlignment::taCenter) == 0);
    TQuillmar q;
    q.SetPageBangoAlignment(taCenter);
    EXPECT_EQ(q.PageBangoAlignment(), taCenter);
    EXPECT_EQ(q.PageBangoAlignmentCode(), 1);
    TxPlButton button;
    // A new button's caption alignment defaults to the button's own centre, which is unrelated to
    // the report's.
    EXPECT_EQ(button.CaptionA.Alignment(), TxPlBtnAlignment::taCenter);
}
