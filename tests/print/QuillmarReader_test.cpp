/*
 * Checks the print-data reader at three levels. `readRecord` turns one semicolon-separated line
 * into a `RecordKind` plus a typed variant of fields, with defaults filled in. `readPrintData`
 * splits a whole file into `Header` values and `Page`s following the page-end rule.
 * `readPrintDataFile` reads back a file written by `TQuillmar`. Pages are compared only by the
 * sequence of record kinds (`kinds`). The cases pin the defaults for empty or non-numeric fields,
 * the case rules for keywords and header values, and the handling of both line ends and of bytes
 * that fail conversion.
 */
#include "print/QuillmarReader.h"

#include "common/test_support.h"
#include "print/Quillmar.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

namespace zr::quillmar {

namespace {

// Page contents as the record kinds, for comparing whole pages at once.
std::vector<RecordKind> kinds(const Page& page) {
    // Only kinds are kept, so a page comparison ignores field values; the field tests cover those
    // separately.
    std::vector<RecordKind> out;
    for (const auto& r : page.records)
        out.push_back(r.kind);
    return out;
}

} // namespace

TEST(QuillmarReader, TextRecordsTakeTheirDefaults) {
    struct Case {
        const char* line;
        TextFields expected;
    };
    // The field order is x; y; text; font; size; style; colour; background; alignment; spacing
    // width; centring. An empty font becomes the Mincho default, and an empty or non-numeric size
    // becomes 10 ("abc" gives 10). The keyword is read in any case, surrounding quotes are
    // stripped, a non-numeric x such as "a" reads as 0, and "//" inside text is kept.
    const Case cases[] = {
        {"TEXT;1;2;\"A\";ＭＳ 明朝;10", {1, 2, "A", "ＭＳ 明朝", 10, "", "", "", "", 0, 0}},
        {"TEXT;1;2;\"A\";ＭＳ 明朝;10;", {1, 2, "A", "ＭＳ 明朝", 10, "", "", "", "", 0, 0}},
        {"text;1;2;x;;;", {1, 2, "x", "ＭＳ 明朝", 10, "", "", "", "", 0, 0}},
        {"TEXT;1;2;x;ＭＳ ゴシック;abc;B;赤;ON;RIGHT;300;1;", {1, 2, "x", "ＭＳ ゴシック", 10, "B", "赤", "ON", "RIGHT", 300, 1}},
        {"NTEXT;a;-5;A//B;;12;", {0, -5, "A//B", "ＭＳ 明朝", 12, "", "", "", "", 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const auto record = readRecord(c.line);
        ASSERT_TRUE(record);
        const auto* t = std::get_if<TextFields>(&record->fields);
        ASSERT_TRUE(t);
        const TextFields& e = c.expected;
        EXPECT_EQ(t->x, e.x);
        EXPECT_EQ(t->y, e.y);
        EXPECT_EQ(t->text, e.text);
        EXPECT_EQ(t->fontName, e.fontName);
        EXPECT_EQ(t->fontSize, e.fontSize);
        EXPECT_EQ(t->style, e.style);
        EXPECT_EQ(t->colour, e.colour);
        EXPECT_EQ(t->background, e.background);
        EXPECT_EQ(t->alignment, e.alignment);
        EXPECT_EQ(t->spacingWidth, e.spacingWidth);
        EXPECT_EQ(t->centring, e.centring);
    }
}

TEST(QuillmarReader, ShapeRecordsTakeTheirDefaults) {
    struct Case {
        const char* line;
        RecordKind kind;
        int penWidth;
    };
    // An empty or non-numeric pen width reads as 1 for LINE, ELINE and BOX but as 0 for CIRCLE.
    // ELINE needs no trailing semicolon.
    const Case cases[] = {
        {"LINE;1;2;3;4;x;0;0;", RecordKind::Line, 1},  {"LINE;1;2;3;4;;0;0;", RecordKind::Line, 1},
        {"LINE;1;2;3;4;7;0;0;", RecordKind::Line, 7},  {"eline;1;2;3;4;;0;0", RecordKind::ELine, 1},
        {"BOX;1;2;3;4;;0;黒;白;1;", RecordKind::Box, 1}, {"CIRCLE;1;2;3;4;;0;黒;白;1;", RecordKind::Circle, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const auto record = readRecord(c.line);
        ASSERT_TRUE(record);
        EXPECT_EQ(record->kind, c.kind);
        if (const auto* line = std::get_if<LineFields>(&record->fields))
            EXPECT_EQ(line->penWidth, c.penWidth);
        else if (const auto* shape = std::get_if<ShapeFields>(&record->fields))
            EXPECT_EQ(shape->penWidth, c.penWidth);
        else
            ADD_FAILURE() << "neither a line nor a shape";
    }
    const auto box = readRecord("BOX;100;100;101;101;0;0;黒;白;1;");
    ASSERT_TRUE(box);
    const auto& b = std::get<ShapeFields>(box->fields);
    // 100 + 100 + 101 + 101 = 402 shows that all four coordinates were read into their fields.
    EXPECT_EQ(b.x1 + b.y1 + b.x2 + b.y2, 402);
    EXPECT_EQ(b.penColour, "黒");
    EXPECT_EQ(b.brushColour, "白");
    EXPECT_EQ(b.brushStyle, 1);
    // Empty font and size fields of a circled character get the same defaults as text: Mincho and
    // 10.
    const auto marumoji = readRecord("MARUMOJI;1;2;30;済;;;B;赤");
    ASSERT_TRUE(marumoji);
    EXPECT_EQ(std::get<MarumojiFields>(marumoji->fields).fontSize, 10);
    EXPECT_EQ(std::get<MarumojiFields>(marumoji->fields).fontName, "ＭＳ 明朝");
    const auto orientation = readRecord("ORIENTATION;");
    ASSERT_TRUE(orientation);
    // An empty value reads as false; the comment records that the header's orientation is meant to
    // apply then.
    EXPECT_FALSE(std::get<OrientationFields>(orientation->fields).orientation) << "empty: the header's";
    // Lower-case "true" switches this flag on, unlike the header's FORMPRINT, which needs
    // capitals.
    EXPECT_EQ(std::get<FormFields>(readRecord("FORM;a.qlf;true;5;6")->fields).readVariables, true);
    // Header lines, blank lines, `//` comments and unknown keywords all give no record.
    for (const char* ignored : {"*TITLE=x", "", "// comment", "NOSUCH;1;2"}) {
        SCOPED_TRACE(ignored);
        EXPECT_FALSE(readRecord(ignored));
    }
}

TEST(QuillmarReader, PagesFollowTheCountingRule) {
    struct Case {
        const char* name;
        std::string file;
        std::vector<std::vector<RecordKind>> pages;
        std::vector<bool> ended;
    };
    using K = RecordKind;
    // "E;" in either case, with or without text after the semicolon, ends a page and opens a new
    // one. So a file ending with it has a last, empty page that is not `endedByE`. A bare "E"
    // without the semicolon drops the records after it until the next "E;". An empty file is still
    // one empty page.
    const Case cases[] = {
        {"no page end", "TEXT;1;1;a;\r\nLINE;1;1;2;2;\r\n", {{K::Text, K::Line}}, {false}},
        {"last page empty", "TEXT;1;1;a;\r\nE;\r\nBOX;1;1;2;2;\r\ne;\r\n", {{K::Text}, {K::Box}, {}}, {true, true, false}},
        {"bare E ends the drawing only", "TEXT;1;1;a;\r\nE\r\nLINE;1;1;2;2;\r\nE;\r\nBOX;1;1;2;2;\r\n",
         {{K::Text}, {K::Box}}, {true, false}},
        {"E; with more after it", "TEXT;1;1;a;\r\nE;junk\r\nTEXT;2;2;b;", {{K::Text}, {K::Text}}, {true, false}},
        {"bare LF", "TEXT;1;1;a;\nE;\nBOX;1;1;2;2;\n", {{K::Text}, {K::Box}}, {true, false}},
        {"no final line break", "TEXT;1;1;a;\r\nE;\r\nBOX;1;1;2;2;", {{K::Text}, {K::Box}}, {true, false}},
        {"header and unknown lines skipped", "*QUILLMAR*\r\n*TITLE=t\r\n\r\nWHAT;1\r\nTEXT;1;1;a;\r\n", {{K::Text}},
         {false}},
        {"empty file", "", {{}}, {false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PrintData data = readPrintData(c.file);
        ASSERT_EQ(data.pages.size(), c.pages.size());
        for (std::size_t i = 0; i < c.pages.size(); ++i) {
            SCOPED_TRACE("page " + std::to_string(i + 1));
            EXPECT_EQ(kinds(data.pages[i]), c.pages[i]);
            EXPECT_EQ(data.pages[i].endedByE, c.ended[i]);
        }
    }
}

TEST(QuillmarReader, LineEndsAndTextConversion) {
    // The text and font fields hold legacy code-page bytes. The reader must convert them to the
    // UTF-8 literals below, and the same must hold after the CR is removed for the LF-only copy.
    const std::string crlf = "TEXT;1;2;\x82\xA0;\x82\x6C\x82\x72 \x96\xBE\x92\xA9;10;\r\n";
    std::string lf = crlf;
    lf.erase(lf.find('\r'), 1);
    for (const std::string& file : {crlf, lf}) {
        const PrintData data = readPrintData(file);
        ASSERT_EQ(data.pages.size(), 1u);
        ASSERT_EQ(data.pages[0].records.size(), 1u);
        const auto& t = std::get<TextFields>(data.pages[0].records[0].fields);
        EXPECT_EQ(t.text, "あ");
        EXPECT_EQ(t.fontName, "ＭＳ 明朝");
        EXPECT_EQ(t.fontSize, 10);
    }
    // A lead byte with no trail byte becomes U+FFFD, whose UTF-8 form is `EF BF BD`.
    const PrintData invalid = readPrintData("TEXT;1;2;a\x82;\r\n");
    EXPECT_EQ(std::get<TextFields>(invalid.pages[0].records[0].fields).text, "a\xEF\xBF\xBD");
}

TEST(QuillmarReader, HeaderValuesAndReaderDefaults) {
    // The header lies between marker lines. Colours are read either as `$`-prefixed hexadecimal or
    // as decimal (255), and margins may be negative.
    const std::string full =
        "*QUILLMAR**********\r\n*[SETTING]\r\n*PATH=/tmp/x\r\n*VERSION=1.00\r\n*DATE=2026/03/07\r\n*TITLE=T\r\n"
        "*FORMFILE=/f.qlf\r\n*PAPERSIZE=8\r\n*OUTPUTPAPER=0\r\n*ORIENTATION=1\r\n*TOPMARGIN=15\r\n"
        "*LEFTMARGIN=-20\r\n*FORMTOPMARGIN=3\r\n*FORMLEFTMARGIN=4\r\n*NETC1=$C0C0C0\r\n*NETC2=$FF00000F\r\n"
        "*USERC1=$0000FF\r\n*USERC2=255\r\n*FORMPRINT=TRUE\r\n*COPIES=2\r\n*PAGENOSWITCH=TRUE\r\n"
        "*PAGENOLEFT=100\r\n*PAGENOTOP=200\r\n*PAGENOALIGNMENT=1\r\n*PAGENOFORMAT=P%d\r\n*****QUILLMAR*\r\n";
    const Header h = readPrintData(full).header;
    EXPECT_TRUE(h.marker);
    EXPECT_EQ(h.path, "/tmp/x");
    EXPECT_EQ(h.title, "T");
    EXPECT_EQ(h.date, "2026/03/07");
    EXPECT_EQ(h.formFile, "/f.qlf");
    EXPECT_EQ(h.paperSize, 8);
    EXPECT_EQ(h.outputPaper, 0);
    EXPECT_EQ(h.orientation, 1);
    EXPECT_EQ(h.topMargin, 15);
    EXPECT_EQ(h.leftMargin, -20);
    EXPECT_EQ(h.formTopMargin, 3);
    EXPECT_EQ(h.formLeftMargin, 4);
    EXPECT_EQ(h.netColor1, 0xC0C0C0u);
    EXPECT_EQ(h.netColor2, 0xFF00000Fu);
    EXPECT_EQ(h.userColor1, 0x0000FFu);
    EXPECT_EQ(h.userColor2, 255u);
    EXPECT_TRUE(h.formPrint);
    EXPECT_EQ(h.copies, 2);
    EXPECT_TRUE(h.pageNoSwitch);
    EXPECT_EQ(h.pageNoLeft, 100);
    EXPECT_EQ(h.pageNoTop, 200);
    EXPECT_EQ(h.pageNoAlignment, 1);
    EXPECT_EQ(h.pageNoFormat, "P%d");

    // No marker line, so `marker` is false. A non-numeric PAPERSIZE leaves the default 9, a bad
    // hexadecimal colour gives 0, and lower-case "true" leaves form printing off.
    const Header d = readPrintData("TEXT;1;1;a;\r\n*PAPERSIZE=x\r\n*FORMPRINT=true\r\n*NETC1=$zz\r\n").header;
    EXPECT_FALSE(d.marker);
    EXPECT_EQ(d.paperSize, 9);
    EXPECT_EQ(d.outputPaper, 9);
    EXPECT_EQ(d.orientation, 0);
    EXPECT_EQ(d.topMargin, 0);
    EXPECT_EQ(d.leftMargin, 0);
    EXPECT_EQ(d.netColor1, 0u);
    EXPECT_FALSE(d.formPrint) << "only TRUE in capitals is on";
    EXPECT_EQ(d.formFile, "");
}

TEST(QuillmarReader, ReadsWhatTheWriterWrote) {
    // The round trip the preview makes: written by the component, read by the model.
    zr::test::TempFolder folder;
    zr::TQuillmar q;
    q.DataFile = folder / "report.dat";
    q.Title = "決算書";
    // The data file goes in the temporary folder, and that folder comes back as the header's path.
    q.OpenDataFile(false);
    // The arguments are written as shown and come back with the font defaulted and the background
    // read as "1". The line's sixth argument is its pen style, 2.
    q.PrintText(100, 200, "A//B", "", 9, "", "黒", "OFF", "LEFT", 0);
    q.PrintLine(1, 2, 3, 4, 0, 2, "0", false);
    // `NewPage` puts a page end between the records, so the box lands on a second page.
    q.NewPage();
    q.PrintBox(1, 2, 3, 4, 5, 6, "黒", "白", 1);
    q.CloseDataFile();
    const PrintData data = readPrintDataFile(q.DataFile);
    EXPECT_TRUE(data.header.marker);
    EXPECT_EQ(data.header.title, "決算書");
    EXPECT_EQ(data.header.path, folder.path());
    EXPECT_EQ(data.header.outputPaper, 0);
    ASSERT_EQ(data.pages.size(), 2u);
    ASSERT_EQ(data.pages[0].records.size(), 2u);
    const auto& text = std::get<TextFields>(data.pages[0].records[0].fields);
    EXPECT_EQ(text.text, "A//B");
    EXPECT_EQ(text.fontName, "ＭＳ 明朝") << "the empty font field";
    EXPECT_EQ(text.background, "1");
    EXPECT_EQ(std::get<LineFields>(data.pages[0].records[1].fields).penStyle, 2);
    EXPECT_EQ(kinds(data.pages[1]), std::vector<RecordKind>{RecordKind::Box});
    // A file that cannot be opened raises `std::runtime_error` rather than giving empty data.
    EXPECT_THROW(readPrintDataFile(folder / "missing.dat"), std::runtime_error);
}

} // namespace zr::quillmar
