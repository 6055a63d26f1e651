/*
 * Checks the accounting date helpers against tables of expected values: month to panel index,
 * month arithmetic clamped to the month end, closing-day dates and month counts, period cell
 * indices, and conversion of dates to Japanese era years. Most tests loop over a case table and
 * stream the failing inputs into each expectation. The era tests depend on the global GengoArray.
 * The EraTable fixture fills it with the built-in eras before each test and clears it afterwards,
 * and tests without the fixture that edit it clear it themselves so later tests start from an
 * empty table.
 */
#include "data/uAccDateCmp.h"

#include <gtest/gtest.h>

using namespace zr;
using namespace zr::uAccDateCmp;

namespace {
// Short builder so the case tables stay readable; every date in this file goes through
// date::encode.
TDate D(int y, int m, int d) { return date::encode(y, m, d); }

// Fills the era table with the built-in eras for one test and empties it afterwards.
class EraTable : public ::testing::Test {
protected:
    void SetUp() override { SetDefaultGengo(); }
    // Clearing here keeps a table edited by one test, such as the resize to two eras, from
    // reaching the next test.
    void TearDown() override { GengoArray.clear(); }
};
} // namespace

TEST(AccDateCmp, MonthToPanelIndex) {
    // Pairs of month and expected index: months 1 to 12 map to 2*(m-1), e.g. 7 -> 8 and 12 -> 14,
    // and anything outside 1..12 (13, 0, -1) maps to 0.
    const int cases[][2] = {{1, 0}, {3, 2}, {4, 4}, {6, 6}, {7, 8}, {9, 10}, {10, 12}, {12, 14}, {13, 0}, {0, 0}, {-1, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(MonthToPanelIndex(c[0]), c[1]) << c[0];
}

TEST(AccDateCmp, IncMonthExClampsToTheMonthEnd) {
    struct Case { int months; TDate from; TDate to; };
    // A day past the target month's length is cut to its last day: 31 Jan + 1 month gives 28 Feb
    // in 2023 and 29 Feb in 2024, and 29 Feb 2024 + 12 gives 28 Feb 2025. A day that fits is kept,
    // and negative counts cross year boundaries backwards (10 Jan 2023 - 1 -> 10 Dec 2022).
    const Case cases[] = {
        {1, D(2023, 1, 31), D(2023, 2, 28)},   {1, D(2024, 1, 31), D(2024, 2, 29)},
        {-2, D(2023, 12, 31), D(2023, 10, 31)}, {11, D(2023, 1, 15), D(2023, 12, 15)},
        {12, D(2024, 2, 29), D(2025, 2, 28)},  {-1, D(2024, 3, 31), D(2024, 2, 29)},
        {-1, D(2023, 3, 31), D(2023, 2, 28)},  {1, D(2023, 5, 31), D(2023, 6, 30)},
        {0, D(2023, 5, 31), D(2023, 5, 31)},   {-12, D(2023, 1, 1), D(2022, 1, 1)},
        {-1, D(2023, 1, 10), D(2022, 12, 10)}, {48, D(2020, 2, 29), D(2024, 2, 29)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IncMonthEx(c.months, c.from), c.to) << c.months << " from " << c.from;
    // IncDate adds days, not months: three days after 28 Feb 2024 cross the leap day to 2 March.
    EXPECT_EQ(IncDate(3, D(2024, 2, 28)), D(2024, 3, 2));
    EXPECT_EQ(DayOfDate(D(2024, 2, 29)), 29);
    EXPECT_TRUE(CheckLeapYear(2024));
    // 1900 is divisible by 100 but not by 400, so it is not a leap year, while 2024 is.
    EXPECT_FALSE(CheckLeapYear(1900));
}

TEST(AccDateCmp, GetSimeDate) {
    struct Case { int offset; int sime; TDate date; TDate result; };
    // With closing day 20, a date after the 20th moves to the next month's 20th, and one on or
    // before it stays in its month. The offset then shifts by whole months, so 21 Dec 2023 closes
    // on 20 Jan 2024 and offset 1 gives 20 Feb. Closing day 99 gives month ends and 28 gives a
    // day-28 close, while 0, 29 and 100 leave the date unchanged.
    const Case cases[] = {
        {0, 20, D(2023, 3, 25), D(2023, 4, 20)},  // after the closing day: next month's closing
        {0, 20, D(2023, 3, 20), D(2023, 3, 20)},
        {0, 20, D(2023, 3, 1), D(2023, 3, 20)},
        {1, 20, D(2023, 12, 21), D(2024, 2, 20)},
        {-1, 20, D(2023, 3, 10), D(2023, 2, 20)},
        {0, 99, D(2024, 2, 10), D(2024, 2, 29)},
        {0, 99, D(2023, 2, 1), D(2023, 2, 28)},
        {0, 99, D(2023, 1, 31), D(2023, 1, 31)},
        {1, 99, D(2023, 1, 31), D(2023, 2, 28)},
        {0, 0, D(2023, 3, 25), D(2023, 3, 25)},   // closing day out of range: unchanged
        {0, 29, D(2023, 3, 25), D(2023, 3, 25)},
        {3, 100, D(2023, 3, 25), D(2023, 3, 25)},
        {0, 28, D(2024, 2, 29), D(2024, 3, 28)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetSimeDate(c.offset, c.sime, c.date), c.result)
            << c.offset << "/" << c.sime << "/" << date::format("yyyy/mm/dd", c.date);
}

TEST(AccDateCmp, GetMonthCount) {
    struct Case { int sime; TDate from; TDate to; int months; };
    // The expected counts are signed differences between the dates' closing months. With day 20,
    // 21 Mar and 20 Apr both close on 20 Apr and give 0, while 20 Mar and 21 Mar close in
    // different months and give 1. Reversed dates give a negative count.
    const Case cases[] = {
        {99, D(2023, 4, 1), D(2024, 3, 31), 11},
        {99, D(2023, 4, 1), D(2023, 4, 30), 0},
        {99, D(2024, 3, 31), D(2023, 4, 1), -11},
        {20, D(2023, 3, 21), D(2023, 4, 20), 0},   // both close on 20 April
        {20, D(2023, 3, 20), D(2023, 3, 21), 1},
        {20, D(2023, 12, 21), D(2024, 1, 5), 0},
        {99, D(2020, 2, 29), D(2024, 2, 1), 48},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetMonthCount(c.sime, c.from, c.to), c.months);
}

TEST(AccDateCmp, GetKikanIndex) {
    const TDate start = D(2023, 4, 1), end = D(2024, 3, 31);
    struct Case { int sime; int kessan; TDate date; int cell; };
    // With kessan 0 the twelve months fill cells 1-3, 5-7, 9-11 and 13-15, leaving 4, 8, 12 and 16
    // between quarters. With kessan 1, a date in a quarter's third month goes to the cell after it
    // (30 Jun -> 4, 1 Sep -> 8, 30 Mar -> 16). Dates past the end fall in cell 15, dates before
    // the start give -1, and with closing day 20, 20 Apr still counts as the first month.
    const Case cases[] = {
        {99, 0, D(2023, 4, 1), 1},     {99, 0, D(2023, 5, 15), 2},    {99, 0, D(2023, 6, 30), 3},
        {99, 0, D(2023, 7, 1), 5},     {99, 0, D(2023, 10, 1), 9},    {99, 0, D(2024, 1, 1), 13},
        {99, 0, D(2024, 3, 31), 15},   {99, 0, D(2024, 6, 1), 15},    // after the end: last month
        {99, 1, D(2024, 3, 31), 16},   // settlement on the period end
        {99, 1, D(2023, 5, 15), 2},    // no settlement cell in the second month
        {99, 1, D(2023, 6, 30), 4},    {99, 1, D(2023, 9, 1), 8},     {99, 1, D(2023, 12, 31), 12},
        {99, 1, D(2024, 3, 30), 16},   {99, 2, D(2023, 6, 30), 3},    // only 1 is a settlement
        {99, 0, D(2023, 3, 31), -1},   {99, 1, D(2023, 3, 31), -1},   // before the period
        {20, 0, D(2023, 4, 21), 2},    {20, 0, D(2023, 4, 20), 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetKikanIndex(c.sime, c.kessan, start, end, c.date), c.cell)
            << c.sime << "/" << c.kessan << "/" << date::format("yyyy/mm/dd", c.date);
}

TEST_F(EraTable, DefaultEraTable) {
    // Newest era first: index 0 starts on 1 May 2019 and index 4 is the oldest, with sign M.
    ASSERT_EQ(GengoArray.size(), 5u);
    EXPECT_EQ(GengoArray[0].Name, "令和");
    EXPECT_EQ(GengoArray[0].StartDate, D(2019, 5, 1));
    EXPECT_EQ(GengoArray[0].StartYear, 2019);
    EXPECT_EQ(GengoArray[4].Sign, "M");
    EXPECT_EQ(GengoArray[4].StartDate, D(1868, 9, 8));
}

TEST_F(EraTable, DateToWareki) {
    struct Case { TDate date; const char* name; const char* sign; int year; int month; int day; };
    // The era year is 1 in an era's first year and runs on across the Gregorian new year until the
    // next era's start date, so 30 Apr 2019 is year 31 of the previous era. A zero date (shown as
    // 1899/12/30) and any date on or before the oldest start give an empty name and the Gregorian
    // year.
    const Case cases[] = {
        {D(2019, 5, 1), "令和", "R", 1, 5, 1},   {D(2019, 4, 30), "平成", "H", 31, 4, 30},
        {D(1989, 1, 7), "昭和", "S", 64, 1, 7},  {D(1989, 1, 8), "平成", "H", 1, 1, 8},
        {D(2024, 12, 31), "令和", "R", 6, 12, 31}, {D(1926, 12, 25), "昭和", "S", 1, 12, 25},
        {D(1912, 7, 29), "明治", "M", 45, 7, 29}, {D(1899, 12, 31), "明治", "M", 32, 12, 31},
        {0, "", "", 1899, 12, 30},               // no date: no era, Gregorian year
        {D(1868, 1, 1), "", "", 1868, 1, 1},     // at or before the origin: no era
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(date::format("yyyy/mm/dd", c.date));
        const TWarekiRec w = DateToWareki(c.date);
        EXPECT_EQ(w.Name, c.name);
        EXPECT_EQ(w.Sign, c.sign);
        EXPECT_EQ(w.Year, c.year);
        EXPECT_EQ(w.Month, c.month);
        EXPECT_EQ(w.Day, c.day);
    }
}

TEST_F(EraTable, DatesBeforeTheOldestEraKeepItWithALowYear) {
    GengoArray.resize(2);   // 令和 and 平成 only
    // 1988 is one year before the kept era began in 1989, so the year computes as 0 and the era
    // keeps its name instead of going empty.
    const TWarekiRec w = DateToWareki(D(1988, 6, 1));
    EXPECT_EQ(w.Name, "平成");
    EXPECT_EQ(w.Year, 0);
    const TWarekiRec v = DateToWareki(D(1987, 6, 1));
    EXPECT_EQ(v.Year, 0xFFFF);   // -1 kept in 16 bits
}

TEST(AccDateCmp, EmptyEraTableGivesGregorianYears) {
    // This test has no fixture, so it clears the table itself; with no entries every date keeps
    // its Gregorian year and an empty name.
    GengoArray.clear();
    for (TDate d : {D(2019, 5, 1), D(1989, 1, 7), D(2024, 2, 29)}) {
        const TWarekiRec w = DateToWareki(d);
        EXPECT_EQ(w.Name, "");
        EXPECT_EQ(w.Year, date::yearOf(d));
    }
    GengoArray = {TGengoRec{"", "X", D(2000, 1, 1), 2000}, TGengoRec{"平成", "H", D(1989, 1, 8), 1989}};
    EXPECT_EQ(DateToWareki(D(2019, 5, 1)).Year, 2019);   // an empty first entry ends the walk
    EXPECT_EQ(DateToWareki(D(2019, 5, 1)).Name, "");
    // Cleared again so the custom entries do not leak into tests that run later.
    GengoArray.clear();
}
