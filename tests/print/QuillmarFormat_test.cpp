/*
 * Checks the pure helpers of the print data format against tables of field text and expected
 * results: colours and backgrounds, style letters, alignment, pen and brush codes, font names,
 * record splitting with integer fields, page number formats, and conversion to and from the data
 * file's bytes. Each table row runs under SCOPED_TRACE so that a failure names its input. The
 * colour tests share the context built by settings().
 */
#include "print/QuillmarFormat.h"

#include "platform/cp932.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace zr::quillmar {

namespace {

// Each net, user and OCR slot gets a different value, so a result such as 0xA2 for ocrblue shows
// which slot was read.
ColourContext settings() {
    ColourContext c;
    c.netColor1 = 0x111111;
    c.netColor2 = 0x222222;
    c.userColor1 = 0x123456;
    c.userColor2 = 0x654321;
    c.ocr = {0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7};
    return c;
}

} // namespace

TEST(QuillmarFormat, ColourFieldsResolveInTheirOrder) {
    struct Case {
        const char* field;
        Colour colour;
    };
    // Words and codes resolve alike: 9 and 赤 both give 0x0000FF. UCOLOR and OCR names match in any
    // letter case, and codes 40 to 43 pick the two net colours and then the two user colours.
    // Unnamed codes such as 36, 44 and 1000000 come back as the number itself, and unknown or
    // empty text gives 0x000000.
    const Case cases[] = {
        {"9", 0x0000FF},      {"赤", 0x0000FF},      {"黒", 0x000000},     {"暗青緑", 0x808000},
        {"黄", 0x00FFFF},     {"15", 0x00FFFF},      {"0", 0x000000},      {"ucolor1", 0x123456},
        {"UCOLOR2", 0x654321}, {"薄網掛", 0x111111}, {"濃網掛", 0x222222}, {"40", 0x111111},
        {"41", 0x222222},     {"42", 0x123456},      {"43", 0x654321},     {"ocrgreen", 0xA1},
        {"OCRBLUE", 0xA2},    {"OcrBrown", 0xA3},    {"ocrpink", 0xA4},    {"OCRORANGE", 0xA5},
        {"ocrviolet", 0xA6},  {"OCRPURPLE", 0xA7},   {"16", 0x808000},     {"20", 0xFFFFFF},
        {"23", 0x000000},     {"30", 0xC0C0C0},      {"35", 0xFFFFFF},     {"36", 36},
        {"44", 44},           {"1000000", 1000000},  {"xyz", 0x000000},    {"", 0x000000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        EXPECT_EQ(resolveColour(c.field, settings()), c.colour);
    }
}

TEST(QuillmarFormat, PaleFormAndGreyScale) {
    ColourContext pale = settings();
    pale.formLayer = true;
    pale.formPrint = false;
    ColourContext printedForm = pale;
    printedForm.formPrint = true;
    ColourContext dataPage = settings();
    dataPage.formPrint = false; // off only matters on the form layer
    ColourContext grey = settings();
    grey.grayScale = true;

    struct Case {
        const char* name;
        const ColourContext& context;
        const char* field;
        ColourUse use;
        Colour colour;
    };
    // On the pale form layer every colour becomes 0xE6E6E6, code 14 included, except the word 白
    // and a brush asked for with KeepOnPaleForm. A printed form and a data page keep 赤 as it is.
    // Grey scale gives 0x4C4C4C for 赤 and 0x969696 for 濃緑, leaves black and white unchanged, and
    // user colours are expected to match grayOf.
    const Case cases[] = {
        {"pale form black", pale, "黒", ColourUse::Normal, 0xE6E6E6},
        {"pale form red code", pale, "9", ColourUse::Normal, 0xE6E6E6},
        {"pale form white stays", pale, "白", ColourUse::Normal, 0xFFFFFF},
        {"pale form white code", pale, "14", ColourUse::Normal, 0xE6E6E6},
        {"pale form kept brush", pale, "赤", ColourUse::KeepOnPaleForm, 0x0000FF},
        {"printed form", printedForm, "赤", ColourUse::Normal, 0x0000FF},
        {"data page", dataPage, "赤", ColourUse::Normal, 0x0000FF},
        {"grey red", grey, "赤", ColourUse::Normal, 0x4C4C4C},
        {"grey green", grey, "濃緑", ColourUse::Normal, 0x969696},
        {"grey black", grey, "黒", ColourUse::Normal, 0x000000},
        {"grey white", grey, "白", ColourUse::Normal, 0xFFFFFF},
        {"grey user colour", grey, "UCOLOR1", ColourUse::Normal, grayOf(0x123456)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(resolveColour(c.field, c.context, c.use), c.colour);
    }
}

TEST(QuillmarFormat, TextBackgrounds) {
    ColourContext pale = settings();
    pale.formLayer = true;
    pale.formPrint = false;
    struct Case {
        const char* field;
        const ColourContext& context;
        std::optional<Colour> background;
    };
    const ColourContext plain = settings();
    ColourContext user15 = settings();
    user15.userColor1 = 15;
    user15.userColor2 = 16;
    // No background comes from 1, from OFF in either case, from 黒 or 0, or from UCOLOR1 set to 15.
    // UCOLOR2 set to 16 gives 16, and ON gives white. The pale form case expects 赤 as 0x0000FF, so
    // backgrounds are not paled.
    const Case cases[] = {
        {"UCOLOR1", user15, std::nullopt},  {"UCOLOR2", user15, 16},
        {"1", plain, std::nullopt},       {"OFF", plain, std::nullopt},   {"ON", plain, 0xFFFFFF},
        {"黒", plain, std::nullopt},      {"0", plain, std::nullopt},     {"灰", plain, 0x808080},
        {"7", plain, 0x808080},           {"15", plain, 0x00FFFF},        {"赤", pale, 0x0000FF},
        {"off", plain, std::nullopt},     {"16", plain, 0x808000},        {"12", plain, 0xFF00FF},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        EXPECT_EQ(resolveBackground(c.field, c.context), c.background);
    }
}

TEST(QuillmarFormat, StyleWords) {
    struct Case {
        const char* field;
        bool upperFirst;
        FontStyle style;
    };
    // The letters set the five flags in the order B, I, U, S, D, as BIU and DU show. Only the
    // listed combinations parse: IB, BIUS and empty text give the default style. Lower-case
    // letters match only when upperFirst is on.
    const Case cases[] = {
        {"bi", true, {true, true, false, false, false}},
        {"bi", false, {}},
        {"BI", false, {true, true, false, false, false}},
        {"B", true, {true, false, false, false, false}},
        {"S", true, {false, false, false, true, false}},
        {"BIU", true, {true, true, true, false, false}},
        {"BIS", true, {true, true, false, true, false}},
        {"IS", true, {false, true, false, true, false}},
        {"DU", true, {false, false, true, false, true}},
        {"du", true, {false, false, true, false, true}},
        {"IB", true, {}},
        {"BIUS", true, {}},
        {"", true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.field) + (c.upperFirst ? " upper" : " as written"));
        EXPECT_EQ(fontStyle(c.field, c.upperFirst), c.style);
    }
}

TEST(QuillmarFormat, AlignmentWordsPensAndBrushes) {
    struct Case {
        const char* field;
        TextAlignment alignment;
    };
    // Only the upper-case words and the codes 1 and 2 choose an alignment; lower-case words and
    // empty text fall back to Start.
    const Case cases[] = {
        {"CENTER", TextAlignment::Centre}, {"1", TextAlignment::Centre}, {"RIGHT", TextAlignment::End},
        {"2", TextAlignment::End},         {"BOTTOM", TextAlignment::End}, {"center", TextAlignment::Start},
        {"right", TextAlignment::Start},   {"LEFT", TextAlignment::Start}, {"", TextAlignment::Start},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        EXPECT_EQ(textAlignment(c.field), c.alignment);
    }
    EXPECT_EQ(penStyle(2), PenStyle::Dot);
    EXPECT_EQ(penStyle(5), PenStyle::None);
    EXPECT_EQ(penStyle(6), PenStyle::InsideFrame);
    EXPECT_EQ(penStyle(7), PenStyle::Solid);
    EXPECT_EQ(brushStyle(1), BrushStyle::Clear);
    EXPECT_EQ(brushStyle(7), BrushStyle::DiagonalCross);
    EXPECT_EQ(brushStyle(-1), BrushStyle::Solid);
}

TEST(QuillmarFormat, FontNames) {
    const std::vector<std::string> none = {"DejaVu Sans"};
    const std::vector<std::string> ocrb = {"DejaVu Sans", "ocrb"};
    const std::vector<std::string> both = {"OCR-B", "OCRB"};
    struct Case {
        const char* field;
        const std::vector<std::string>& installed;
        const char* logical;
    };
    // Empty text gives ＭＳ 明朝, and either OCR spelling falls back to ＭＳ ゴシック unless an OCR font is
    // installed. A lower-case ocrb in the list answers OCRB, so the lookup ignores case, and an
    // installed OCR-B answers OCR-B. Other names pass through unchanged.
    const Case cases[] = {
        {"", none, "ＭＳ 明朝"},          {"ＭＳ ゴシック", none, "ＭＳ ゴシック"}, {"OCR-B", none, "ＭＳ ゴシック"},
        {"OCR-B", ocrb, "OCRB"},          {"OCR-B", both, "OCR-B"},           {"OCRB", none, "ＭＳ ゴシック"},
        {"OCRB", ocrb, "OCRB"},           {"Arial", none, "Arial"},           {"JAN", none, "JAN"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        EXPECT_EQ(logicalFontName(c.field, c.installed), c.logical);
    }
    struct Family {
        const char* logical;
        const char* family;
    };
    // JAN draws with IPAGothic, and a name with no mapping, such as DejaVu Sans, comes back as it
    // is.
    const Family families[] = {
        {"ＭＳ 明朝", "IPAMincho"},   {"ＭＳ ゴシック", "IPAGothic"}, {"ＭＳ Ｐ明朝", "IPAPMincho"},
        {"ＭＳ Ｐゴシック", "IPAPGothic"}, {"JAN", "IPAGothic"},   {"DejaVu Sans", "DejaVu Sans"},
    };
    for (const auto& f : families) {
        SCOPED_TRACE(f.logical);
        EXPECT_EQ(drawingFamily(f.logical), f.family);
    }
}

TEST(QuillmarFormat, InstalledFamiliesNameTheMappedFonts) {
    // The IPA fonts are installed on every machine that builds this program.
    const std::vector<std::string> families = installedFontFamilies();
    // The list must hold the four Japanese logical names as well as the real IPAGothic family.
    for (const char* name : {"ＭＳ 明朝", "ＭＳ ゴシック", "ＭＳ Ｐ明朝", "ＭＳ Ｐゴシック", "IPAGothic"}) {
        SCOPED_TRACE(name);
        EXPECT_NE(std::find(families.begin(), families.end(), name), families.end());
    }
}

TEST(QuillmarFormat, RecordSplitting) {
    struct Case {
        const char* line;
        std::vector<std::string> fields;
    };
    // Quotes are dropped rather than grouping, so "a;b" still splits in two and a"b"c joins to
    // abc. One final semicolon is ignored: a lone ; gives one empty field, and a line ending ;;
    // keeps one empty last field. A double slash stays as text, and an empty line yields one empty
    // field.
    const Case cases[] = {
        {"TEXT;1;2;\"A\";ＭＳ 明朝;10", {"TEXT", "1", "2", "A", "ＭＳ 明朝", "10"}},
        {"TEXT;1;2;\"A\";ＭＳ 明朝;10;", {"TEXT", "1", "2", "A", "ＭＳ 明朝", "10"}},
        {"E;", {"E"}},
        {"E", {"E"}},
        {"", {""}},
        {"TEXT;1;2;A//B;;", {"TEXT", "1", "2", "A//B", ""}},
        {"a\"b\"c;;", {"abc", ""}},
        {"LINE;1;2", {"LINE", "1", "2"}},
        {";", {""}},
        {";;x", {"", "", "x"}},
        {"\"\"", {""}},
        {"\";\"", {""}},
        {"TEXT;\"a;b\";c\"", {"TEXT", "a", "b", "c"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(splitRecord(c.line), c.fields);
    }
    // At most 101 fields, with or without a final ";" and quotes.
    for (const std::string end : {"", ";", "\";"}) {
        // F;1;...;149, whatever its ending, keeps F and 1 to 100, 101 fields in all, and drops the
        // rest.
        std::string line = "F";
        for (int k = 1; k < 150; ++k)
            line += ";" + std::to_string(k);
        line += end;
        SCOPED_TRACE("ending " + end);
        const std::vector<std::string> fields = splitRecord(line);
        ASSERT_EQ(fields.size(), 101u);
        EXPECT_EQ(fields.front(), "F");
        EXPECT_EQ(fields.back(), "100");
    }
    const std::vector<std::string> f = {"LINE", "1", "", "x", "-4", "+5", " 6", "2147483648"};
    struct Int {
        std::size_t index;
        int fallback;
        int value;
    };
    // Only plain decimal text within int range parses, so -4 and +5 are read. Empty text, x, the
    // leading space of " 6", 2147483648 (one past the int maximum) and index 8 past the end all
    // give the fallback 9.
    for (const Int c : {Int{1, 9, 1}, Int{2, 9, 9}, Int{3, 9, 9}, Int{4, 9, -4}, Int{5, 9, 5}, Int{6, 9, 9},
                        Int{7, 9, 9}, Int{8, 9, 9}}) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(intField(f, c.index, c.fallback), c.value);
    }
}

TEST(QuillmarFormat, PageNumberFormatter) {
    struct Case {
        const char* format;
        std::vector<int> values;
        std::optional<std::string> text;
    };
    // Only %d or %D is accepted, with a - flag, a width and a precision; %% prints one percent
    // sign. For example, %6.3d of -7 pads to three digits and then to six columns. Extra values
    // are ignored, while too few values, another conversion, a lone %, the + flag or a * width
    // give no text.
    const Case cases[] = {
        {"(%d/%d)", {3, 10}, "(3/10)"},
        {"P%D", {7}, "P7"},
        {"%5d|", {42}, "   42|"},
        {"%-5d|", {42}, "42   |"},
        {"%.3d", {7}, "007"},
        {"%6.3d", {-7}, "  -007"},
        {"100%% %d", {1}, "100% 1"},
        {"%d", {1, 2}, "1"},
        {"%d%s", {1}, std::nullopt},
        {"%s%n%p", {1, 1}, std::nullopt},
        {"%d %d", {1}, std::nullopt},
        {"%x", {1}, std::nullopt},
        {"%", {1}, std::nullopt},
        {"%+d", {1}, std::nullopt},
        {"%*d", {1, 1}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(formatPageNumber(c.format, c.values), c.text);
    }
}

TEST(QuillmarFormat, FileTextConversionNeverRefuses) {
    struct Case {
        std::string utf8;
        std::string cp932;
    };
    // Each character the file encoding cannot hold becomes one ?, so the emoji, four bytes in
    // UTF-8, yields a single ?.
    const Case cases[] = {
        {"abc", "abc"},
        {"あ", "\x82\xA0"},
        {"a😀b", "a?b"},
        {"한", "?"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(toFileBytes(c.utf8), c.cp932);
    }
    // Reading back, a \x82 with nothing after it and a lone \xA0 each become U+FFFD (EF BF BD in
    // UTF-8), and the text around them is kept.
    EXPECT_EQ(fromFileBytes("\x82\xA0" "a"), "あa");
    EXPECT_EQ(fromFileBytes("a\x82"), "a\xEF\xBF\xBD");
    EXPECT_EQ(fromFileBytes("\xA0x"), "\xEF\xBF\xBDx");
}

} // namespace zr::quillmar
