/*
 * Tests the text, date, era and version helpers: comma grouping, split items, zero padding,
 * name=value lookup, fixed date parsing, period and date formatting in slash and kanji forms, and
 * version parsing and comparison. The era cases run under a fixture that loads the built-in eras
 * before each case. Afterwards it turns the era switch off and empties the era list.
 * SysDef.WarekiDisp and GengoArray are state the formatters read, so a case that leaves them set
 * would change what later tests see.
 */
#include "data/uAccFunction2.h"

#include "data/uAccDateCmp.h"

#include <gtest/gtest.h>

using namespace zr;
using namespace zr::uAccFunction2;

namespace {
// Builds expected TDate values from a calendar date, so the cases compare encoded day numbers
// instead of literal serials.
TDate Ymd(int y, int m, int d) { return date::encode(y, m, d); }

// The built-in eras and the operator's era switch for one test.
class EraSwitch : public ::testing::Test {
protected:
    void SetUp() override { uAccDateCmp::SetDefaultGengo(); }
    // Resets both pieces of state, so later tests, including those outside this fixture, start
    // with the switch off and no eras loaded.
    void TearDown() override {
        SysDef.WarekiDisp = 0;
        uAccDateCmp::GengoArray.clear();
    }
    // WarekiDisp is stored as 1 or 0; cases call this mid-test to see both outputs for the same
    // dates.
    void eraOn(bool on) { SysDef.WarekiDisp = on ? 1 : 0; }
};
} // namespace

TEST(AccFunction2, TextHelpers) {
    struct CommaCase { std::int64_t v; const char* text; };
    // INT64_MIN has no positive counterpart in int64, so this case checks that grouping survives
    // the most negative value.
    const CommaCase commas[] = {{0, "0"}, {-1234567, "-1,234,567"}, {999, "999"}, {1000, "1,000"},
                                {100000, "100,000"}, {-12, "-12"},
                                {INT64_MIN, "-9,223,372,036,854,775,808"}};
    for (const auto& c : commas)
        EXPECT_EQ(IntToCommaStr(c.v), c.text);

    struct SplitCase { const char* text; const char* delim; int n; const char* item; };
    // Items count from 1: for "a,b,,c", 2 gives "b", 3 gives the empty field between the two
    // commas, 4 gives "c", and 0, -1 and 5 give "". A line break also separates items ("a\r\nb"
    // item 2 is "b"), and an empty delimiter leaves the whole text as item 1.
    const SplitCase splits[] = {
        {"a,b,,c", ",", 2, "b"}, {"a,b,,c", ",", 3, ""},  {"a,b,,c", ",", 4, "c"}, {"a,b,,c", ",", 5, ""},
        {"a,b,,c", ",", 0, ""},  {"a,b,,c", ",", -1, ""}, {"a\r\nb", ",", 2, "b"},  {"a::b", "::", 2, "b"},
        {"a,b,", ",", 3, ""},    {"x", "", 1, "x"},
    };
    for (const auto& c : splits)
        EXPECT_EQ(GetSplitItem(c.text, c.delim, c.n), c.item) << c.text << " #" << c.n;

    EXPECT_EQ(ZeroPadStr("12", 5), "00012");
    // Padding keeps the rightmost digits when the text is too long: "123456" at width 3 becomes
    // "456".
    EXPECT_EQ(ZeroPadStr("123456", 3), "456");
    EXPECT_EQ(ZeroPadStr("", 2), "00");
    EXPECT_EQ(DeleteTabCrLf("a\tb\r\nc\n"), "abc");

    // Names match regardless of case and the first matching line wins ("NAME" finds "name=x", not
    // "NAME=y"). CRLF and LF both end a line, and a line with no "=" or an empty name finds
    // nothing.
    const char* lines = "Path=/data\r\nname=x\nNAME=y\r\nplain\nkey=";
    EXPECT_EQ(FindNameValueLine(lines, "NAME"), "name=x");
    EXPECT_EQ(FindNameValueLine(lines, "path"), "Path=/data");
    EXPECT_EQ(FindNameValueLine(lines, "key"), "key=");
    EXPECT_EQ(FindNameValueLine(lines, "plain"), "");
    EXPECT_EQ(FindNameValueLine(lines, ""), "");
    EXPECT_EQ(FindNameValueLine("", "a"), "");
}

TEST(AccFunction2, StrToDateFixed) {
    EXPECT_EQ(StrToDateFixed("2024/04/01"), Ymd(2024, 4, 1));
    EXPECT_EQ(StrToDateFixed("2024-04-01"), 0);
    EXPECT_EQ(StrToDateFixed("not a date"), 0);
    // The time part becomes the fraction of a day: 06:00 is 0.25.
    EXPECT_DOUBLE_EQ(StrToDateFixed("2024/04/01 06:00:00"), Ymd(2024, 4, 1) + 0.25);
}

TEST_F(EraSwitch, KikanToStr) {
    EXPECT_EQ(KikanToStr(Ymd(2013, 4, 1), Ymd(2014, 3, 31)), "2013/04/01 ～ 2014/03/31");
    eraOn(true);
    EXPECT_EQ(KikanToStr(Ymd(2013, 4, 1), Ymd(2014, 3, 31)), "H 25/04/01 ～ H 26/03/31");
    // A period that crosses the 2019 era change shows each end in its own era.
    EXPECT_EQ(KikanToStr(Ymd(2019, 4, 1), Ymd(2020, 3, 31)), "H 31/04/01 ～ R 02/03/31");
}

TEST_F(EraSwitch, FormatWarekiSlashWithTheEraSwitchOn) {
    eraOn(true);
    const TDate d = Ymd(2019, 5, 1);
    struct Case { const char* fmt; int kind; const char* text; };
    // kind picks the era prefix: 3 gives the letter with no space, 2 the letter and a space, 0
    // none, 1 and 9 the kanji name. Single m, d or y give space-padded fields, except with kind 3.
    // "yy2" forces two digits. A day-first format gives "".
    const Case cases[] = {
        {"yyyy/mm/dd", 3, "R01/05/01"}, {"yyyy/mm/dd", 2, "R 01/05/01"}, {"yyyy/mm/dd", 0, "01/05/01"},
        {"yy/mm/dd", 1, "令和 01/05/01"}, {"yyyy/mm/dd", 9, "令和 01/05/01"}, {"yyyy/mm", 2, "R 01/05"},
        {"yy", 2, "R 01"},              {"yyyy/m/d", 2, "R  1/ 5/ 1"},   {"y/m/d", 3, "R1/5/1"},
        {"yy/m", 2, "R  1/ 5"},         {"y", 2, "R  1"},                {"yy2/mm/dd", 2, "R01/05/01"},
        {"yyyy/m/d", 0, "1/ 5/ 1"},     {"dd/mm/yyyy", 2, ""},           {"", 1, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatWarekiSlash(c.fmt, c.kind, d), c.text) << c.fmt << " kind " << c.kind;
}

TEST_F(EraSwitch, FormatWarekiSlashWithTheEraSwitchOff) {
    const TDate d = Ymd(2005, 3, 4);
    struct Case { const char* fmt; const char* text; };
    // With the switch off, kind is ignored. yyyy gives the Gregorian year, while yy and y give a
    // space-padded two-digit year.
    const Case cases[] = {
        {"yy/m/d", " 5/ 3/ 4"},   {"y/m/d", " 5/ 3/ 4"},     {"yyyy/m/d", "2005/ 3/ 4"},
        {"yyyy/m", "2005/ 3"},    {"yy/m", " 5/ 3"},         {"y/m/", " 5/ 3"},
        {"y/m", "05/3"},          // not in the list: written as a date format
        {"yy2/mm/dd", "05/03/04"}, {"yyyy/mm/dd", "2005/03/04"}, {"yyyy.mm", "2005.03"},
    };
    for (int kind : {0, 1, 2, 3})
        for (const auto& c : cases)
            EXPECT_EQ(FormatWarekiSlash(c.fmt, kind, d), c.text) << c.fmt;
}

TEST_F(EraSwitch, FormatWarekiKanji) {
    eraOn(true);
    const TDate d = Ymd(2019, 5, 1);
    struct Case { const char* fmt; int kind; const char* text; };
    const Case on[] = {
        {"yyyy年m月d日", 1, "令和  1年 5月 1日"},     {"yyyy年m月d日", 2, "R  1年 5月 1日"},
        {"yyyy年m月d日", 3, "令和  1年 5月 1日"},     {"yyyy年m月d日", 0, "1年 5月 1日"},
        {"yyyy年mm月dd日", 1, "令和 01年05月01日"},   {"yy年mm月", 2, "R 01年05月"},
        {"yyyy年", 1, "令和 01年"},                   {"y年m月", 2, "R  1年 5月"},
        {"y", 2, "R  1年"},                           {"yyyy年 m月 d日", 1, "令和  1年 5月 1日"},
        {"y年 m月", 1, "令和  1年 5月"},              {"yyyy年 mm月 dd日", 2, "R 01年 05月 01日"},
        {"yy年 mm月", 2, "R 01年 05月"},              {"yyyy/mm/dd", 1, ""},
    };
    for (const auto& c : on)
        EXPECT_EQ(FormatWarekiKanji(c.fmt, c.kind, d), c.text) << c.fmt << " kind " << c.kind;

    eraOn(false);
    const TDate e = Ymd(2005, 3, 4);
    const Case off[] = {
        {"yyyy年m月d日", 1, "2005年 3月 4日"},  {"yy年m月d日", 1, " 5年 3月 4日"},  {"yyyy年m月", 1, "2005年 3月"},
        {"y年m月", 1, "05年 3月"},              {"yyyy年 m月 d日", 1, "2005年 3月 4日"},
        {"yyyy年 m月", 1, "2005年 3月"},        {"yy年 m月 d日", 1, "05年 3月 4日"},
        {"y年 m月", 1, "05年 3月"},             {"yyyy年mm月dd日", 1, "2005年03月04日"},
    };
    for (const auto& c : off)
        EXPECT_EQ(FormatWarekiKanji(c.fmt, c.kind, e), c.text) << c.fmt;
}

TEST_F(EraSwitch, FormattersFallBackInsteadOfRaising) {
    // Three million days lies past the year 9999. The formatters return "", and KikanToStr joins
    // two empty ends around its separator.
    const TDateTime outside = 3000000;   // beyond the year 9999
    EXPECT_EQ(FormatWarekiSlash("yyyy/mm/dd", 1, outside), "");
    EXPECT_EQ(FormatWarekiKanji("yyyy年m月d日", 1, outside), "");
    eraOn(true);
    EXPECT_EQ(FormatWarekiSlash("yyyy/mm/dd", 1, outside), "");
    EXPECT_EQ(KikanToStr(3000000, 3000001), " ～ ");
}

TEST(AccFunction2, Versions) {
    struct Case { const char* text; int major, minor, release, build; };
    // Dots split up to four numbers, and a part that is not a number counts 0. A leading space is
    // accepted but a trailing one is not ("3 .4" gives major 0). Build starts at 99, so the empty
    // case shows every field is overwritten.
    const Case parsed[] = {
        {"", 0, 0, 0, 0},          {"12.0.1", 12, 0, 1, 0},   {"12.0.0.5", 12, 0, 0, 5},
        {"1.2.3.4.5", 1, 2, 3, 4}, {"1.x.3", 1, 0, 3, 0},     {"7", 7, 0, 0, 0},
        {"-1.2", -1, 2, 0, 0},     {" 3.4", 3, 4, 0, 0},      {"3 .4", 0, 4, 0, 0},
    };
    for (const auto& c : parsed) {
        TVersionRec v;
        v.Build = 99;
        StrToVersionRec(c.text, v);
        EXPECT_EQ(v.Major, c.major) << c.text;
        EXPECT_EQ(v.Minor, c.minor) << c.text;
        EXPECT_EQ(v.Release, c.release) << c.text;
        EXPECT_EQ(v.Build, c.build) << c.text;
        EXPECT_EQ(v.Text, c.text);
    }

    struct Cmp { const char* a; const char* b; bool newer; bool sameOrNewer; };
    // Major, minor and release are packed 256 to a place, and build is dropped. For example,
    // 1.300.0 packs as 1*256+300 = 556 = 2*256+44, which is above 2.43's 555.
    const Cmp cmps[] = {
        {"12.0.1", "12.0.0", true, true},
        {"12.0.0.5", "12.0.0.1", false, true},   // the build number takes no part
        {"12.0.0", "12.0.0", false, true},
        {"11.0.9", "11.1.0", false, false},
        // A minor number above 255 spills into the major place: 1.300.0 packs above 2.43.0 and the
        // same as 2.44.0.
        {"1.300.0", "2.43.0", true, true},
        {"1.300.0", "2.44.0", false, true},
        {"1.0.256", "1.1.0", false, true},
        {"-1.0.0", "99.0.0", true, true},        // compared unsigned
        {"11.1.0", "11.1.0", false, true},
    };
    for (const auto& c : cmps) {
        EXPECT_EQ(IsNewerVersion(c.a, c.b), c.newer) << c.a << " vs " << c.b;
        EXPECT_EQ(IsSameOrNewerVersion(c.a, c.b), c.sameOrNewer) << c.a << " vs " << c.b;
    }
    // The record comparisons agree with the string ones: 2.0.0 is greater than 1.9.9 in both
    // directions of the test.
    TVersionRec a, b;
    StrToVersionRec("2.0.0", a);
    StrToVersionRec("1.9.9", b);
    EXPECT_TRUE(VersionRecGreater(a, b));
    EXPECT_FALSE(VersionRecLess(a, b));
    EXPECT_TRUE(VersionRecLess(b, a));
}
