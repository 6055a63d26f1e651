/*
 * Tests the rule functions behind a date edit: CheckInput turns typed part texts into a value or
 * an error, ShowValueOf turns a value back into part texts, and ClampToRange, WarekiOf,
 * FilterEras, FillEraItems, ExAssignedValue and ExShownParts are checked on their own. Each test
 * runs a case array in a loop, and SCOPED_TRACE or a streamed value names the failing case.
 * CheckInput cases start from dateInput(), which sets up a year-month-day edit with era entry, the
 * platform era table and a fixed today. A lambda per case then changes only what that case needs.
 */
#include "ui/CorvelExDateEditRules.h"
#include "ui/date_cases.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace zr;

namespace {

// A date as the edit's values hold it.
using test::dt;

// The era table as the system database holds it, newest first.
const TGengoArray& table() { return ExPlatformEras(); }

// A year-month-day edit with era entry and the loaded table, today in mid-2026.
TExDateInput dateInput() {
    // The base input that every CheckInput case starts from and then edits.
    TExDateInput in;
    in.Style = desYearMonthDay;
    in.EditGengo = true;
    in.Gengo = rsWareki;
    in.Yeardigit = yddigit4;
    // Both limits unset, so no case is clamped unless it sets MinDate or MaxDate itself.
    in.MinDate = in.MaxDate = ExUnsetDate();
    in.UseWarekiTable = true;
    // Shown starts as the whole table; the FilterEras test shows how limits would narrow it.
    in.Shown = table();
    // A fixed today makes the results repeatable: the two-digit year 24 resolves to 2024, and a 午後
    // 11:30 lands on 2026-06-15.
    in.Today = dt(2026, 6, 15);
    return in;
}

// Keeps every setting of dateInput but switches the style to hour-minute; ampm decides whether an
// AM/PM box must be filled.
TExDateInput timeInput(bool ampm) {
    TExDateInput in = dateInput();
    in.Style = desHourMinute;
    in.EditAmpm = ampm;
    return in;
}

} // namespace

TEST(CorvelExDateRules, CheckInputTurnsTheTypedPartsIntoAValueOrAnError) {
    struct Case {
        const char* name;
        // Applied to a fresh dateInput() copy, so one case's changes never reach the next.
        std::function<void(TExDateInput&)> set;
        // A bit set: when several parts are empty, the expected codes are ORed, as in
        // exErrEmptyYear | exErrEmptyDay.
        std::uint16_t code;
        const char* message;   // nullptr: no error
        // The part that should take the focus; with the era box and the day both empty, EraBox
        // wins over Day.
        TExPart focus;
        TDateTime value;       // when no error
    } cases[] = {
        {"heisei 31/4/30",
         [](TExDateInput& in) { in.EraText = "平成"; in.YearText = "31"; in.MonthText = "4"; in.DayText = "30"; },
         0, nullptr, TExPart::None, dt(2019, 4, 30)},
        {"reiwa 1/5/1, blanks trimmed",
         [](TExDateInput& in) { in.EraText = "令和"; in.YearText = " 1"; in.MonthText = "5 "; in.DayText = "1"; },
         0, nullptr, TExPart::None, dt(2019, 5, 1)},
        {"nothing chosen with rsWareki: the newest era",
         [](TExDateInput& in) { in.YearText = "6"; in.MonthText = "4"; in.DayText = "1"; },
         0, nullptr, TExPart::None, dt(2024, 4, 1)},
        {"nothing chosen with rsBoth: a Western year",
         [](TExDateInput& in) { in.Gengo = rsBoth; in.YearText = "2024"; in.MonthText = "4"; in.DayText = "1"; },
         0, nullptr, TExPart::None, dt(2024, 4, 1)},
        {"rsSeireki with two digits in 2026",
         [](TExDateInput& in) {
             // With era entry off and rsSeireki, two digits are read as a Western year; "24" in
             // 2026 gives 2024.
             in.EditGengo = false; in.Gengo = rsSeireki; in.Yeardigit = yddigit2;
             in.YearText = "24"; in.MonthText = "3"; in.DayText = "5";
         },
         0, nullptr, TExPart::None, dt(2024, 3, 5)},
        {"rsBoth 西暦 2999",
         [](TExDateInput& in) { in.Gengo = rsBoth; in.EraText = "西暦"; in.YearText = "2999"; in.MonthText = "1"; in.DayText = "1"; },
         exErrEraLimit, ExMsgEraLimit, TExPart::Year, 0},
        {"rsSeireki 2999 is a year like any other",
         [](TExDateInput& in) { in.EditGengo = false; in.Gengo = rsSeireki; in.YearText = "2999"; in.MonthText = "1"; in.DayText = "1"; },
         0, nullptr, TExPart::None, dt(2999, 1, 1)},
        {"year 1872",
         [](TExDateInput& in) { in.Gengo = rsBoth; in.EraText = "西暦"; in.YearText = "1872"; in.MonthText = "12"; in.DayText = "31"; },
         exErrTooEarly, ExMsgTooEarly, TExPart::Year, 0},
        {"month 13",
         [](TExDateInput& in) { in.EraText = "令和"; in.YearText = "6"; in.MonthText = "13"; in.DayText = "1"; },
         exErrDate, ExMsgDateBad, TExPart::Year, 0},
        {"month 13 in 1872: the impossible date comes first",
         [](TExDateInput& in) { in.Gengo = rsBoth; in.EraText = "西暦"; in.YearText = "1872"; in.MonthText = "13"; in.DayText = "1"; },
         exErrDate, ExMsgDateBad, TExPart::Year, 0},
        {"30 February",
         [](TExDateInput& in) { in.EraText = "令和"; in.YearText = "6"; in.MonthText = "2"; in.DayText = "30"; },
         exErrDate, ExMsgDateBad, TExPart::Year, 0},
        {"only the day empty",
         [](TExDateInput& in) { in.EraText = "令和"; in.YearText = "6"; in.MonthText = "4"; },
         exErrEmptyDay, ExMsgSomeEmpty, TExPart::Day, 0},
        {"day and era box empty: both codes, the box first",
         [](TExDateInput& in) { in.YearText = "6"; in.MonthText = "4"; },
         exErrEmptyYear | exErrEmptyDay, ExMsgSomeEmpty, TExPart::EraBox, 0},
        {"month and day empty",
         [](TExDateInput& in) { in.EraText = "令和"; in.YearText = "6"; },
         exErrEmptyMonth | exErrEmptyDay, ExMsgSomeEmpty, TExPart::Month, 0},
        {"all empty, CanEmpty off",
         [](TExDateInput& in) { in.CanEmpty = false; in.EraText = "令和"; },
         exErrAllEmpty, ExMsgAllEmpty, TExPart::None, 0},
        {"all empty, CanEmpty on",
         [](TExDateInput& in) { in.CanEmpty = true; },
         0, nullptr, TExPart::None, ExUnsetDate()},
        {"MinDate raises a typed date silently",
         [](TExDateInput& in) {
             // Reiwa 1/5/15 is 2019-05-15, which is below the 2020-01-01 limit, so the value
             // becomes the limit and no error is given.
             in.MinDate = dt(2020, 1, 1);
             in.EraText = "令和"; in.YearText = "1"; in.MonthText = "5"; in.DayText = "15";
         },
         0, nullptr, TExPart::None, dt(2020, 1, 1)},
        {"MaxDate lowers it",
         [](TExDateInput& in) {
             // Reiwa 7/1/1 is 2025-01-01, which is past 2024-03-31, so the value is lowered to
             // MaxDate.
             in.MaxDate = dt(2024, 3, 31);
             in.EraText = "令和"; in.YearText = "7"; in.MonthText = "1"; in.DayText = "1";
         },
         0, nullptr, TExPart::None, dt(2024, 3, 31)},
        {"午後 hour 12",
         [](TExDateInput& in) { in = timeInput(true); in.AmPmIndex = 1; in.HourText = "12"; in.MinuteText = "0"; },
         exErrTime, ExMsgTime12, TExPart::Hour, 0},
        {"午後 hour 11: 23 o'clock today",
         [](TExDateInput& in) { in = timeInput(true); in.AmPmIndex = 1; in.HourText = "11"; in.MinuteText = "30"; },
         0, nullptr, TExPart::None, dt(2026, 6, 15) + date::encodeTime(23, 30, 0)},
        {"AM/PM box empty",
         [](TExDateInput& in) { in = timeInput(true); in.HourText = "11"; in.MinuteText = "30"; },
         exErrEmptyAmPm, ExMsgSomeEmpty, TExPart::AmPm, 0},
        {"hour 24 without AM/PM",
         [](TExDateInput& in) { in = timeInput(false); in.HourText = "24"; in.MinuteText = "0"; },
         exErrTime, ExMsgTime24, TExPart::Hour, 0},
        {"minute 60",
         [](TExDateInput& in) { in = timeInput(false); in.HourText = "10"; in.MinuteText = "60"; },
         exErrTime, ExMsgTime24, TExPart::Minute, 0},
        {"second 60: the focus on the second",
         [](TExDateInput& in) {
             in = timeInput(false); in.Style = desHourMinuteSecond;
             // Only the second is out of range, so the focus moves to the Second part, not to the
             // hour.
             in.HourText = "10"; in.MinuteText = "0"; in.SecondText = "60";
         },
         exErrTime, ExMsgTime24, TExPart::Second, 0},
        {"a time alone takes the day of MaxDate",
         [](TExDateInput& in) {
             in = timeInput(false); in.MaxDate = dt(2025, 3, 31) + 0.99;
             // The date is taken from MaxDate, not from Today, and its 0.99 day fraction is
             // dropped: 2025-03-31 plus 8:15.
             in.HourText = "8"; in.MinuteText = "15";
         },
         0, nullptr, TExPart::None, dt(2025, 3, 31) + date::encodeTime(8, 15, 0)},
        {"date and time",
         [](TExDateInput& in) {
             // Date and time parts are added together: 2024-04-01 plus 9:05:07.
             in.Style = desYearMonthDayHMS; in.EraText = "令和"; in.YearText = "6"; in.MonthText = "4"; in.DayText = "1";
             in.HourText = "9"; in.MinuteText = "5"; in.SecondText = "7";
         },
         0, nullptr, TExPart::None, dt(2024, 4, 1) + date::encodeTime(9, 5, 7)},
        {"year-month: the hidden day is the first",
         [](TExDateInput& in) { in.Style = desYearMonth; in.EraText = "令和"; in.YearText = "6"; in.MonthText = "4"; },
         0, nullptr, TExPart::None, dt(2024, 4, 1)},
        {"without the table the built-in eras count",
         [](TExDateInput& in) {
             // With the table off and Shown emptied, the built-in eras still resolve Showa 64/1/7
             // to 1989-01-07.
             in.UseWarekiTable = false; in.Shown.clear();
             in.EraText = "昭和"; in.YearText = "64"; in.MonthText = "1"; in.DayText = "7";
         },
         0, nullptr, TExPart::None, dt(1989, 1, 7)},
    };
    // Every case runs the same checks on code, message and focus.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh input per case, so the lambda's changes start from the same base each time.
        TExDateInput in = dateInput();
        c.set(in);
        const TExCheckResult r = CheckInput(in);
        EXPECT_EQ(r.Code, c.code);
        // An expected null message stands for no error, and is compared as an empty string.
        EXPECT_EQ(r.Message, c.message ? c.message : "");
        EXPECT_EQ(r.Focus, c.focus);
        // Error cases list 0 as the value, which is never checked.
        if (!c.message) {
            EXPECT_DOUBLE_EQ(r.Value, c.value);
        }
    }
}

// Each case maps a stored value to era index and year, month and day texts for one reckoning and
// year-digit setting.
TEST(CorvelExDateRules, ShowValueOfGivesTheTextsOfEachReckoning) {
    // The second argument turns on the era part and the third the AM/PM part, as the last test
    // shows.
    const TExShownParts date = ExShownParts(desYearMonthDay, true, false);
    struct Case {
        const char* name;
        TDateTime value;
        TExShownParts parts;
        TCorvelExRekiSet gengo;
        TCorvelExYeardigitSet digits;
        int eraIndex;
        const char* year;
        const char* month;
        const char* day;
    } cases[] = {
        {"reiwa 1", dt(2019, 5, 1), date, rsWareki, yddigit4, 0, "1", "5", "1"},
        {"heisei 31", dt(2019, 4, 30), date, rsWareki, yddigit4, 1, "31", "4", "30"},
        {"rsBoth: one further", dt(2019, 5, 1), date, rsBoth, yddigit4, 1, "1", "5", "1"},
        {"rsSeireki four digits", dt(2024, 3, 5), date, rsSeireki, yddigit4, 0, "2024", "3", "5"},
        {"rsSeireki two digits", dt(2024, 3, 5), date, rsSeireki, yddigit2, 0, "24", "3", "5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The eraIndex follows the box items: with rsBoth, 西暦 takes index 0, so Reiwa moves from 0
        // to 1.
        const TExShownValue v = ShowValueOf(c.value, c.parts, c.gengo, c.digits, true, table());
        EXPECT_TRUE(v.dateShown);
        EXPECT_EQ(v.eraIndex, c.eraIndex);
        EXPECT_EQ(v.Year, c.year);
        EXPECT_EQ(v.Month, c.month);
        EXPECT_EQ(v.Day, c.day);
        EXPECT_FALSE(v.timeShown);
    }
    // Before the earliest date the date part is left alone; a midnight leaves the time alone.
    EXPECT_FALSE(ShowValueOf(dt(1872, 12, 31), date, rsWareki, yddigit4, true, table()).dateShown);
    // A time style with AM/PM shown, to check how the time texts are split.
    const TExShownParts time = ExShownParts(desHourMinuteSecond, true, true);
    // A value at exactly midnight counts as having no time, so timeShown stays false.
    EXPECT_FALSE(ShowValueOf(dt(2024, 1, 1), time, rsWareki, yddigit4, true, table()).timeShown);
    // 13:05:09 becomes 午後 (index 1) and hour 1; no text is padded with a zero.
    const TExShownValue pm = ShowValueOf(dt(2024, 1, 1) + date::encodeTime(13, 5, 9), time, rsWareki, yddigit4, true, table());
    EXPECT_TRUE(pm.timeShown);
    EXPECT_EQ(pm.ampmIndex, 1);
    EXPECT_EQ(pm.Hour, "1");
    EXPECT_EQ(pm.Minute, "5");
    EXPECT_EQ(pm.Second, "9");
}

// A bound limits the value only when it is set, and an unset value is never moved, even when both
// bounds are set.
TEST(CorvelExDateRules, ClampToRangeLimitsOnlyBySetLimits) {
    const TDateTime unset = ExUnsetDate();
    struct Case {
        TDateTime value, min, max, expected;
    } cases[] = {
        {unset, dt(2020, 1, 1), dt(2021, 1, 1), unset},
        {dt(2019, 5, 15), dt(2020, 1, 1), unset, dt(2020, 1, 1)},
        {dt(2022, 5, 15), unset, dt(2021, 12, 31), dt(2021, 12, 31)},
        {dt(2020, 6, 1), dt(2020, 1, 1), dt(2021, 1, 1), dt(2020, 6, 1)},
        {dt(1900, 1, 1), unset, unset, dt(1900, 1, 1)},
    };
    // The value is streamed so a failure shows which row failed.
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(ClampToRange(c.value, c.min, c.max), c.expected) << c.value;
}

// Era boundaries are checked on both sides: 2019-04-30 is Heisei 31 and 2019-05-01 is Reiwa 1,
// with the loaded table or with the built-in eras.
TEST(CorvelExDateRules, WarekiOfWalksTheTableFromTheNewestEra) {
    struct Case {
        TDateTime date;
        bool useTable;
        const char* name;
        int year;
    } cases[] = {
        {dt(2019, 4, 30), true, "平成", 31},
        {dt(2019, 5, 1), true, "令和", 1},
        {dt(1989, 1, 7), true, "昭和", 64},
        {dt(1989, 1, 8), false, "平成", 1},
        {dt(1873, 1, 1), false, "明治", 6},
    };
    for (const Case& c : cases) {
        // WarekiOf takes a TDate, so the case value is cast before the call.
        const TExWareki w = WarekiOf(static_cast<TDate>(c.date), c.useTable, table());
        EXPECT_EQ(w.Name, c.name) << c.date;
        EXPECT_EQ(w.Year, c.year) << c.date;
    }
    // A loaded table that has no era for the date: the Western year.
    const TGengoArray reiwaOnly(table().begin(), table().begin() + 1);
    EXPECT_EQ(WarekiOf(date::encode(2024, 4, 1), true, reiwaOnly).Year, 6);
    EXPECT_EQ(WarekiOf(date::encode(2024, 4, 1), true, TGengoArray{{"", "", 0, 0}}).Year, 2024);
}

// FilterEras keeps each era whose span meets the MinDate to MaxDate range, and FillEraItems builds
// the era box texts from the result.
TEST(CorvelExDateRules, FilterErasAndTheBoxItemsFollowMinDateAndMaxDate) {
    const TDateTime unset = ExUnsetDate();
    // Reduces a table to its names so whole lists compare in one check.
    auto names = [](const TGengoArray& t) {
        std::vector<std::string> n;
        for (const auto& e : t)
            n.push_back(e.Name);
        return n;
    };
    using V = std::vector<std::string>;
    struct Case {
        const char* name;
        TDateTime min, max;
        V eras;
    } cases[] = {
        {"no limits", unset, unset, V{"令和", "平成", "昭和", "大正", "明治"}},
        {"min in heisei, max in reiwa", dt(2000, 1, 1), dt(2024, 1, 1), V{"令和", "平成"}},
        {"min on the first day of reiwa", dt(2019, 5, 1), unset, V{"令和"}},
        {"max in showa", unset, dt(1950, 1, 1), V{"昭和", "大正", "明治"}},
        {"crossed limits: the whole table", dt(2024, 1, 1), dt(1950, 1, 1), V{"令和", "平成", "昭和", "大正", "明治"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A min on 2019-05-01 drops Heisei, since Heisei ends the day before; crossed limits
        // filter nothing.
        EXPECT_EQ(names(FilterEras(table(), c.min, c.max)), c.eras);
    }
    const TGengoArray shown = FilterEras(table(), dt(2000, 1, 1), dt(2024, 1, 1));
    // rsWareki lists only the filtered eras.
    EXPECT_EQ(FillEraItems(rsWareki, true, shown), (V{"令和", "平成"}));
    // rsBoth puts 西暦 in front, which is why ShowValueOf's era indexes move up by one.
    EXPECT_EQ(FillEraItems(rsBoth, true, shown), (V{"西暦", "令和", "平成"}));
    // With the second argument false the filtered list is not used: all five built-in eras follow
    // 西暦.
    EXPECT_EQ(FillEraItems(rsSeireki, false, shown), (V{"西暦", "令和", "平成", "昭和", "大正", "明治"}));
    // An empty name ends the list.
    EXPECT_EQ(FillEraItems(rsWareki, true, TGengoArray{table()[0], {"", "", 0, 0}, table()[1]}), (V{"令和"}));
}

// ExAssignedValue keeps only the parts the style shows, and returns false for values it cannot
// take.
TEST(CorvelExDateRules, AnAssignedValueKeepsThePartsTheStyleShows) {
    const TDateTime v = dt(2024, 4, 1) + date::encodeTime(9, 30, 0);
    TDateTime kept = -1;
    // A style showing both date and time keeps the whole value.
    ASSERT_TRUE(ExAssignedValue(v, ExShownParts(desYearMonthDayHM, true, false), kept));
    EXPECT_DOUBLE_EQ(kept, v);
    ASSERT_TRUE(ExAssignedValue(v, ExShownParts(desYearMonthDay, true, false), kept));
    // A date-only style drops the 9:30.
    EXPECT_DOUBLE_EQ(kept, dt(2024, 4, 1));
    ASSERT_TRUE(ExAssignedValue(v, ExShownParts(desHourMinute, true, false), kept));
    // A time-only style keeps just the day fraction, and the floating-point result is compared
    // with a tolerance.
    EXPECT_NEAR(kept, date::encodeTime(9, 30, 0), 1e-9);
    // A NaN value is refused, and so is a day past 9999-12-31.
    EXPECT_FALSE(ExAssignedValue(std::numeric_limits<double>::quiet_NaN(), ExShownParts(desYearMonthDay, true, false), kept));
    EXPECT_FALSE(ExAssignedValue(dt(9999, 12, 31) + 1, ExShownParts(desYearMonthDay, true, false), kept));
}

// Builds an eight-letter mask per style, one letter for each part shown and '-' for each part
// hidden.
TEST(CorvelExDateRules, EachStyleShowsItsParts) {
    struct Case {
        TCorvelExDateEditStyle style;
        bool ampm;
        const char* parts; // era year month day ampm hour minute second
    } cases[] = {
        {desYearMonthDayHMS, true, "EYMDAhms"},
        {desYearMonthDayHM, false, "EYMD-hm-"},
        {desYearMonthDayH, true, "EYMDAh--"},
        {desYearMonthDay, true, "EYMD----"},
        {desYearMonth, false, "EYM-----"},
        {desYear, false, "EY------"},
        {desHourMinuteSecond, true, "----Ahms"},
        {desHourMinute, false, "-----hm-"},
        {desHour, true, "----Ah--"},
    };
    for (const Case& c : cases) {
        // Era entry is on throughout, so only the ampm flag and the style change the mask.
        const TExShownParts p = ExShownParts(c.style, true, c.ampm);
        const bool shown[] = {p.era, p.year, p.month, p.day, p.ampm, p.hour, p.minute, p.second};
        std::string s;
        // The letter at position i of "EYMDAhms" goes with the i-th flag in shown.
        for (int i = 0; i < 8; ++i)
            s += shown[i] ? "EYMDAhms"[i] : '-';
        EXPECT_EQ(s, c.parts) << int(c.style);
    }
    // With era entry off, even a date style shows no era part.
    EXPECT_FALSE(ExShownParts(desYearMonthDay, false, false).era);
}
