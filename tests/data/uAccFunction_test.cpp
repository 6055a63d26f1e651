/*
 * These tests cover the accounting helpers one at a time: yen rounding of four-decimal Currency,
 * date text, blank trimming that knows full-width spaces, byte-exact CP932 fixed-width cuts,
 * lenient text-to-currency and text-to-date parsing, delimited splitting, Shift-JIS byte
 * classification, the PC name and CP932 log appending. The tests that set ConnectMode and SysDef
 * save those globals first and restore them at the end. The message-box tests run inside a
 * ScopedScriptedUi that is primed to answer mrOk, and each checks that exactly one box with the
 * expected type, text and OK button appeared.
 */
#include "data/uAccFunction.h"

#include "common/one_box.h"
#include "data/uAccRecord.h"
#include "platform/cp932.h"
#include "platform/uiservice_double.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <fstream>
#include <iterator>
#include <system_error>

using namespace zr;
using namespace zr::uAccFunction;

namespace {
// Turns yen into Currency with four implied decimals, rounding half away from zero: 123.4567 gives
// 1234567 and -123.5 gives -1235000.
constexpr Currency YenOf(double v) { return static_cast<Currency>(v * 10000 + (v >= 0 ? 0.5 : -0.5)); }

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
} // namespace

// Mode 0 cuts toward zero (-123.5 gives -123), mode 2 rounds away from zero (-0.0001 gives -1),
// and mode 1 rounds halves away from zero (123.5 gives 124, 123.4999 gives 123). The unknown mode
// 7 acts like mode 1 for 123.5. Results stay in Currency, hence yen times 10000.
TEST(AccFunction, HasuuSyoriRoundsToWholeYen) {
    struct Case { Currency amount; int mode; Currency yen; };
    const Case cases[] = {
        {YenOf(123.4567), 0, 123},  {YenOf(123.4567), 2, 124},  {YenOf(123.4567), 1, 123},
        {YenOf(-123.5), 0, -123},   {YenOf(-123.5), 2, -124},   {YenOf(-123.5), 1, -124},
        {YenOf(123.0), 2, 123},     {YenOf(123.0), 0, 123},     {YenOf(123.0), 1, 123},
        {YenOf(123.5), 1, 124},     {YenOf(123.4999), 1, 123},  {YenOf(-123.4999), 1, -123},
        {YenOf(0.0001), 2, 1},      {YenOf(-0.0001), 2, -1},    {YenOf(-0.0001), 0, 0},
        {YenOf(123.5), 7, 124},     {0, 2, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HasuuSyori(c.mode, c.amount), c.yen * 10000) << c.amount << " mode " << c.mode;
}

// Kind 2 gives a two-digit year and kind 4 a four-digit year, while kinds 0 and 3 add hours and
// minutes. A zero date gives empty text for every kind tried, including the unused 9.
TEST(AccFunction, DateToText) {
    const TDateTime t = date::encode(2024, 4, 1) + date::encodeTime(13, 5, 0);
    EXPECT_EQ(DateToText(2, t), "24/04/01");
    EXPECT_EQ(DateToText(4, t), "2024/04/01");
    EXPECT_EQ(DateToText(0, t), "2024/04/01 13:05");
    EXPECT_EQ(DateToText(3, t), "2024/04/01 13:05");
    for (int kind : {0, 2, 4, 9})
        EXPECT_EQ(DateToText(kind, 0), "");
}

// TrimZenkaku strips ASCII whitespace (space, tab, CR, LF) and full-width spaces from both ends
// only, while DeleteAllSpace drops both kinds of space everywhere. SpaceStr returns n blanks for n
// from 1 to 510, and empty text for 511, 0 or a negative n.
TEST(AccFunction, BlankHandling) {
    EXPECT_EQ(TrimZenkaku("　 ＡＢ　 　"), "ＡＢ");
    EXPECT_EQ(TrimZenkaku("\t a　b \r\n"), "a　b");
    EXPECT_EQ(TrimZenkaku("　　"), "");
    EXPECT_EQ(TrimZenkaku(""), "");
    EXPECT_EQ(DeleteAllSpace(" a　b c　"), "abc");
    EXPECT_EQ(DeleteAllSpace("漢字 かな"), "漢字かな");
    EXPECT_EQ(SpaceStr(3), "   ");
    EXPECT_EQ(SpaceStr(510), std::string(510, ' '));
    EXPECT_EQ(SpaceStr(511), "");
    EXPECT_EQ(SpaceStr(0), "");
    EXPECT_EQ(SpaceStr(-1), "");
}

// LeftFixStr keeps the left end and pads on the right, and RightFixStr the reverse. A full-width
// character is two bytes, so "ＡＢ" cut to 3 bytes keeps Ａ and turns the split Ｂ into one blank.
TEST(AccFunction, FixedWidthCutsNeverLeaveHalfACharacter) {
    struct Case { const char* text; int n; const char* left; const char* right; };
    const Case cases[] = {
        {"ＡＢ", 3, "Ａ ", " Ｂ"},      // the cut character becomes a blank on either side
        {"ＡＢ", 6, "ＡＢ  ", "  ＡＢ"},
        {"ＡＢ", 4, "ＡＢ", "ＡＢ"},
        {"ＡＢ", 1, " ", " "},
        {"abc", 5, "abc  ", "  abc"},
        {"abc", 2, "ab", "bc"},
        {"aＢc", 2, "a ", " c"},
        {"ｱｲｳ", 2, "ｱｲ", "ｲｳ"},        // half-width katakana take one byte
        {"abc", 0, "", ""},
        {"", 3, "   ", "   "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + std::to_string(c.n));
        EXPECT_EQ(LeftFixStr(c.text, c.n), c.left);
        EXPECT_EQ(RightFixStr(c.text, c.n), c.right);
        // Both results are whole CP932 text of exactly n bytes.
        EXPECT_EQ(cp932::byteLength(LeftFixStr(c.text, c.n)), static_cast<std::size_t>(c.n));
        EXPECT_EQ(cp932::byteLength(RightFixStr(c.text, c.n)), static_cast<std::size_t>(c.n));
    }
    // Filling stops at the 510-byte blank limit.
    EXPECT_EQ(LeftFixStr("ab", 511), "ab");
    EXPECT_EQ(RightFixStr("ab", 511), "ab");
    EXPECT_EQ(LeftFixStr("ab", 510).size(), 510u);
}

// SafeStrToCurr accepts blanks around the number, a sign, an exponent and a trailing dot, and
// rounds at the fifth decimal (0.00005 gives 1, 0.00004 gives 0). Separators, trailing letters, a
// doubled sign or any value above the int64 maximum give 0.
TEST(AccFunction, SafeConversions) {
    struct CurrCase { const char* text; Currency value; };
    const CurrCase currCases[] = {
        {"123", 1230000},      {"-123.4567", -1234567}, {" 1.5 ", 15000},   {"0.00005", 1},
        {"0.00004", 0},        {"1e3", 10000000},       {"+2.", 20000},     {"abc", 0},
        {"", 0},               {"1,000", 0},            {"12a", 0},         {"--1", 0},
        {"922337203685477.5807", 9223372036854775807LL}, {"922337203685478", 0},
    };
    for (const auto& c : currCases)
        EXPECT_EQ(SafeStrToCurr(c.text), c.value) << c.text;

    // Only a valid slash-separated calendar date converts; hyphens, an impossible day, a time
    // alone or empty text all give 0.
    EXPECT_EQ(SafeStrToDate("2024/04/01"), date::encode(2024, 4, 1));
    EXPECT_EQ(SafeStrToDate("2024-04-01"), 0);
    EXPECT_EQ(SafeStrToDate("2024/02/30"), 0);
    EXPECT_EQ(SafeStrToDate("12:00"), 0);
    EXPECT_EQ(SafeStrToDate(""), 0);
    EXPECT_EQ(BoolToInt(true), 1);
    EXPECT_EQ(BoolToInt(false), 0);
    EXPECT_TRUE(IntToBool(-5));
    EXPECT_FALSE(IntToBool(0));
}

// SplitText returns the index of the last item it wrote, and text from "//" onward is ignored.
// Empty or comment-only text returns 0 and leaves even item 0 untouched. Leading and trailing
// delimiters give empty items, and an empty delimiter keeps the whole text as item 0.
TEST(AccFunction, SplitText) {
    struct Case { const char* text; const char* delim; int last; std::vector<std::string> items; };
    const Case cases[] = {
        {"a,,b//x", ",", 2, {"a", "", "b", "keep"}},
        {"//x", ",", 0, {"keep0", "keep", "keep", "keep"}},
        {"", ",", 0, {"keep0", "keep", "keep", "keep"}},
        {",a,", ",", 2, {"", "a", "", "keep"}},
        {"a::b", "::", 1, {"a", "b", "keep", "keep"}},
        {"abc", "", 0, {"abc", "keep", "keep", "keep"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<std::string> items = {"keep0", "keep", "keep", "keep"};
        EXPECT_EQ(SplitText(c.text, c.delim, items), c.last);
        EXPECT_EQ(items, c.items);
    }
    // More items than the container holds: it grows instead of being written past its end.
    std::vector<std::string> small(2);
    std::string many;
    for (int i = 0; i < 300; ++i)
        many += (i ? "," : "") + std::to_string(i);
    EXPECT_EQ(SplitText(many, ",", small), 299);
    ASSERT_EQ(small.size(), 300u);
    EXPECT_EQ(small[299], "299");
}

// At the points tested, 0x81 and 0xFC are lead bytes and 0xA0 is not; 0x40 and 0x80 are trail
// bytes, while 0x7F and 0xFD are not.
TEST(AccFunction, ShiftJisByteRules) {
    EXPECT_TRUE(IsSJISLeadByte(0x81));
    EXPECT_TRUE(IsSJISLeadByte(0xFC));
    EXPECT_FALSE(IsSJISLeadByte(0xA0));
    EXPECT_TRUE(IsSJISTrailByte(0x40));
    EXPECT_FALSE(IsSJISTrailByte(0x7F));
    EXPECT_TRUE(IsSJISTrailByte(0x80));
    EXPECT_FALSE(IsSJISTrailByte(0xFD));

    // CorrectSJISStr turns each lead byte that lacks a valid trail byte into one blank, so the
    // length never changes. In "\x82\x20z" only the 0x82 is replaced, and the 0x20 stays as the
    // second blank.
    struct Case { std::string in; std::string out; };
    const Case cases[] = {
        {"\x82\x60\x82\x61", "\x82\x60\x82\x61"},   // ＡＢ stays
        {"a\x82", "a "},                             // lead byte at the end
        {"\x82\x20z", "  z"},                        // lead byte followed by no trail byte
        {"\x82\x60\x82", "\x82\x60 "},
        {"abc", "abc"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CorrectSJISStr(c.in), c.out);

    // Positions count from 1, and pairs are tracked from the start, so 0x82 at position 3 is a
    // trail byte. Any position outside the text, including 0, reports the state of the last byte.
    const std::string bytes = "a\x82\x82\x82\x60";   // a, 0x82 0x82 (a character), 0x82 0x60
    EXPECT_FALSE(IsSJISLeadByteAt(bytes, 1));
    EXPECT_TRUE(IsSJISLeadByteAt(bytes, 2));
    EXPECT_FALSE(IsSJISLeadByteAt(bytes, 3));   // second byte of a pair, although in the lead range
    EXPECT_TRUE(IsSJISLeadByteAt(bytes, 4));
    EXPECT_FALSE(IsSJISLeadByteAt(bytes, 5));
    EXPECT_FALSE(IsSJISLeadByteAt(bytes, 99));  // outside: the last byte's state
    EXPECT_FALSE(IsSJISLeadByteAt("", 1));
    EXPECT_TRUE(IsSJISLeadByteAt("a\x82", 0));
}

// In connect mode 2 the PC name is the Windows user name, or ANONYMOUS when that is empty; in mode
// 0 it is the host name.
TEST(AccFunction, PcName) {
    const auto savedMode = ConnectMode;
    const auto savedUser = SysDef.WinUserName;
    ConnectMode = 2;
    SysDef.WinUserName = "tanaka";
    EXPECT_EQ(GetPCName(), "tanaka");
    SysDef.WinUserName.clear();
    EXPECT_EQ(GetPCName(), "ANONYMOUS");
    ConnectMode = 0;
    char host[256] = {};
    // The buffer is zero-filled and one byte is held back, so the name is always terminated.
    gethostname(host, sizeof host - 1);
    EXPECT_EQ(GetPCName(), host);
    ConnectMode = savedMode;
    SysDef.WinUserName = savedUser;
}

// Each line is written in CP932 and followed by CRLF, and a second call appends rather than
// overwrites. A missing folder is not created: the call throws std::system_error.
TEST(AccFunction, AppendLinesToFileWritesCp932WithCrLf) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = dir.filePath("ErrFbAccess.log").toStdString();
    AppendLinesToFile(path, {"行1", "abc"});
    AppendLinesToFile(path, {"😀x"});   // outside CP932: replaced, the line still written
    EXPECT_EQ(readAll(path), cp932::fromUtf8("行1") + "\r\nabc\r\n?x\r\n");

    const std::string missing = dir.filePath("no/such/folder/x.log").toStdString();
    EXPECT_THROW(AppendLinesToFile(missing, {"x"}), std::system_error);
}

// With no message the box text starts with the detail block, "\r\r[詳細情報]\r" followed by the
// detail. With no detail the box shows the message alone, and with neither no box is shown.
TEST(AccFunction, ShowErrorDetail) {
    struct Case { const char* message; const char* detail; MsgDlgType type; const char* shown; };
    const Case cases[] = {
        {"", "x", MsgDlgType::Error, "\r\r[詳細情報]\rx"},
        {"読み込みに失敗しました。", "", MsgDlgType::Warning, "読み込みに失敗しました。"},
        {"失敗", "IBXエラーコード:1\r詳細", MsgDlgType::Information, "失敗\r\r[詳細情報]\rIBXエラーコード:1\r詳細"},
    };
    for (const auto& c : cases) {
        // A fresh scripted UI for each case, so IsOneBox sees only that case's box.
        ScopedScriptedUi boxes;
        boxes->answer(mrOk);
        ShowErrorDetail(c.message, c.detail, c.type);
        ASSERT_TRUE(IsOneBox(*boxes, {.kind = BoxKind::MessageBox,
                                      .type = c.type,
                                      .text = c.shown,
                                      .buttons = std::vector<int>{mrOk}}));
    }
    ScopedScriptedUi none;
    ShowErrorDetail("", "");   // nothing to say: no box
    EXPECT_TRUE(none->boxes().empty());
}

TEST(AccFunction, ShowMessageLines) {
    struct Case { std::string text; std::string shown; };
    // Builds 60 items, "0,1,...,59", along with their expected one-per-line text.
    std::string many, manyShown;
    for (int i = 0; i < 60; ++i) {
        many += (i ? "," : "") + std::to_string(i);
        manyShown += std::to_string(i) + "\r";
    }
    // Each comma-separated item becomes one line ending in CR, so empty text still shows one empty
    // line and an empty item shows an empty line.
    const Case cases[] = {
        {"a,b,c", "a\rb\rc\r"},
        {"", "\r"},
        {"ab//c,d", "ab\r"},          // everything from the double slash is dropped
        {"a,,b", "a\r\rb\r"},
        {many, manyShown},             // more than 51 items: every item is shown
    };
    for (const auto& c : cases) {
        ScopedScriptedUi boxes;
        boxes->answer(mrOk);
        ShowMessageLines(c.text, MsgDlgType::Warning);
        ASSERT_TRUE(IsOneBox(*boxes, {.type = MsgDlgType::Warning,
                                      .text = c.shown,
                                      .buttons = std::vector<int>{mrOk}}));
    }
}
