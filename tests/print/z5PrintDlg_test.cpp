// The print options dialog's rules and the report colour dialog's palette text, without a database:
// the STYLECOLOR key, the option text, the start page, stored colours, the monochrome colours of a
// print component.
#include "data/uAccFunction2Win.h"
#include "print/Quillmar.h"
#include "print/z5PrintDlg.h"
#include "print/z5PrnColorSet.h"

#include <gtest/gtest.h>

namespace zr {
namespace {

// The key is 020- and the name with its ASCII letters upper-cased, cut to 40 bytes and trimmed at
// the end. A 50-byte name keeps 36 letters because 4 + 36 = 40. The 35-letter name reaches 39
// bytes, so its first double-byte character would be split and is dropped. Leading blanks stay and
// trailing ones go.
TEST(PrintDlgRules, StyleNameIsTheUpperCasedKeyCutAt40Bytes) {
    struct Case { std::string report, style; };
    const Case cases[] = {
        {"DataSentakuList", "020-DATASENTAKULIST"},
        {"", "020-"},
        {"ａｂc帳票", "020-ａｂC帳票"}, // only ASCII letters change case
        {std::string(50, 'x'), "020-" + std::string(36, 'X')},
        // 40 bytes end in the middle of a double-byte character: it becomes a blank, which Trim drops.
        {std::string(35, 'a') + "漢字", "020-" + std::string(35, 'A')},
        {"  name  ", "020-  NAME"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.report);
        EXPECT_EQ(printdlg::StyleName(c.report), c.style);
    }
}

// OptionLines splits on CRLF or a bare LF and drops the empty piece after a final break, so empty
// text gives no lines. OptionText ends every line with CRLF, the last one included.
TEST(PrintDlgRules, OptionTextSplitsAtCrLfOrLfAndWritesCrLf) {
    EXPECT_EQ(printdlg::OptionLines("C010=1\r\nC020=1\r\n"), (std::vector<std::string>{"C010=1", "C020=1"}));
    EXPECT_EQ(printdlg::OptionLines("P010=1\nC010=1"), (std::vector<std::string>{"P010=1", "C010=1"}));
    EXPECT_TRUE(printdlg::OptionLines("").empty());
    EXPECT_EQ(printdlg::OptionText({"C010=1", "P010=0"}), "C010=1\r\nP010=0\r\n");
    EXPECT_EQ(printdlg::OptionText({}), "");
    // OptionValue finds a key whatever its case, so c010 answers C010. A key with nothing after
    // the equals sign and a key that is absent both give empty text.
    const std::vector<std::string> lines = {"c010=1", "P010=2", "X="};
    EXPECT_EQ(printdlg::OptionValue(lines, "C010"), "1");
    EXPECT_EQ(printdlg::OptionValue(lines, "P010"), "2");
    EXPECT_EQ(printdlg::OptionValue(lines, "X"), "");
    EXPECT_EQ(printdlg::OptionValue(lines, "C020"), "");
}

TEST(PrintDlgRules, StartPageAndStoredColours) {
    // Only text read whole as an integer is used, negatives included; 0, letters, empty text and
    // digits followed by letters all give page 1.
    const std::pair<const char*, int> pages[] = {{"1", 1}, {"0", 1}, {"x", 1}, {"", 1}, {"-3", -3}, {"12", 12}, {"3a", 1}};
    for (const auto& [text, page] : pages)
        EXPECT_EQ(printdlg::StartPageOf(text), page) << text;
    // A stored -1 means the default colour. Storing a colour equal to the default writes -1 again,
    // and any other colour is stored as it is.
    EXPECT_EQ(printdlg::ColourFromStore(-1, 0x00FF00), 0x00FF00u);
    EXPECT_EQ(printdlg::ColourFromStore(0x0000FF, 0x00FF00), 0x0000FFu);
    EXPECT_EQ(printdlg::ColourToStore(0x00FF00, 0x00FF00), -1);
    EXPECT_EQ(printdlg::ColourToStore(0x0000FF, 0x00FF00), 0x0000FF);
}

// Numbers 0 to 3 pick four fonts, and 4 and -1 fall back to the font of 0.
TEST(PrintDlgRules, FontTable) {
    const std::pair<int, const char*> fonts[] = {
        {0, "ＭＳ 明朝"}, {1, "ＭＳ ゴシック"}, {2, "ＭＳ Ｐ明朝"}, {3, "ＭＳ Ｐゴシック"}, {4, "ＭＳ 明朝"}, {-1, "ＭＳ 明朝"}};
    for (const auto& [no, name] : fonts)
        EXPECT_EQ(printdlg::PrintFontName(no), name) << no;
}

TEST(PrintDlgRules, MonochromeTurnsTheComponentBlackAndGrey) {
    TQuillmar print;
    print.UserColor1 = 0x123456;
    print.UserColor2 = 0x654321;
    print.NetColor1 = 0xD7FFD7; // light green: grey of the same brightness
    print.NetColor2 = 0xFFFFFF; // white stays white
    const TQuillmar& p = print;
    // Argument 1 is colour printing. OcrGreen is never set here and still reads 0x2CBE00
    // afterwards.
    SetMonochromeColors(1, print);
    EXPECT_EQ(p.UserColor1, 0x123456u) << "colour printing changes nothing";
    EXPECT_EQ(p.OcrGreen, 0x2CBE00u);
    EXPECT_EQ(p.NetColor1, 0xD7FFD7u);
    // Argument 0 makes the user and OCR colours black and turns the net colours into greys through
    // ColorToGray.
    SetMonochromeColors(0, print);
    for (quillmar::Colour c : {p.UserColor1, p.UserColor2, p.OcrGreen, p.OcrBlue, p.OcrBrown, p.OcrPink, p.OcrOrange,
                               p.OcrViolet, p.OcrPurple})
        EXPECT_EQ(c, 0u);
    EXPECT_EQ(p.NetColor1, uAccFunction2::ColorToGray(0xD7FFD7));
    EXPECT_EQ(p.NetColor1 & 0xFF, (p.NetColor1 >> 8) & 0xFF) << "a grey";
    EXPECT_NE(p.NetColor1, 0xD7FFD7u);
    EXPECT_EQ(p.NetColor2, 0xFFFFFFu);
}

TEST(PrnColorRules, PaletteTextInBlueGreenRedHex) {
    prncolor::Palette p;
    // Each line is ColorX=, then six hex digits of the value with the high byte first, then CRLF:
    // 7 + 6 + 2 = 15 bytes, times 16 lines from A to P, makes 240.
    p.fill(0xFFFFFF);
    p[0] = 0x0000FF; // red
    p[15] = 0x123456;
    const std::string text = prncolor::PaletteText(p);
    EXPECT_EQ(text.substr(0, 15), "ColorA=0000FF\r\n");
    EXPECT_EQ(text.substr(text.size() - 15), "ColorP=123456\r\n");
    EXPECT_EQ(text.size(), 16u * 15u);
    EXPECT_EQ(prncolor::PaletteOf(text), p);
    std::string white;
    for (char c = 'A'; c <= 'P'; ++c)
        white += std::string("Color") + c + "=FFFFFF\r\n";
    EXPECT_EQ(prncolor::WhitePaletteText(), white);
    // Entries missing or unreadable are white; LF alone also separates lines.
    const prncolor::Palette read = prncolor::PaletteOf("ColorC=00ff00\nColorD=zz\nColorQ=000000\nColorA=000000");
    EXPECT_EQ(read[0], 0x000000u);
    EXPECT_EQ(read[2], 0x00FF00u);
    EXPECT_EQ(read[3], 0xFFFFFFu);
    EXPECT_EQ(read[1], 0xFFFFFFu);
}

} // namespace
} // namespace zr
