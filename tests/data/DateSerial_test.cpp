/*
 * Tests the day-serial routines: whole days counted from 1899-12-30, with the time of day as a
 * fraction added on. They cover conversion from year, month and day to a serial and back over
 * years 1 to 9999, weekdays, month arithmetic, formatting with date words, parsing of a fixed set
 * of text forms, and placement of two-digit years. Only the ParsesOnlyTheFixedFormats test changes
 * process-wide state, and it restores the locale before returning.
 */
#include "data/DateSerial.h"

#include <gtest/gtest.h>

#include <string>

#include <clocale>
#include <cstdlib>
#include <stdexcept>

using namespace zr;

// The weekday runs 1 for Sunday to 7 for Saturday. Serial 61 for 1900-03-01 shows 1900 counted as
// a common year: 1900-01-01 is 2, 1900-02-01 is 33, plus 28 days gives 61.
TEST(DateSerial, EncodesAndDecodesKnownSerials) {
    struct Case { int y, m, d; TDate serial; int dow; };
    const Case cases[] = {
        {1899, 12, 30, 0, 7},        // the origin, a Saturday
        {1899, 12, 31, 1, 1},
        {1900, 1, 1, 2, 2},
        {1900, 3, 1, 61, 5},
        {1970, 1, 1, 25569, 5},
        {2000, 2, 29, 36585, 3},
        {2019, 5, 1, 43586, 4},
        {2024, 2, 29, 45351, 5},
        {1868, 9, 8, -11435, 3},
        {1, 1, 1, -693593, 2},
        {9999, 12, 31, 2958465, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.serial);
        EXPECT_EQ(date::encode(c.y, c.m, c.d), c.serial);
        EXPECT_EQ(date::decode(c.serial), (date::YMD{c.y, c.m, c.d}));
        EXPECT_EQ(date::dayOfWeek(c.serial), c.dow);
    }
}

TEST(DateSerial, RefusesDaysThatDoNotExist) {
    struct Case { int y, m, d; };
    const Case cases[] = {{2023, 2, 29}, {2100, 2, 29}, {2024, 4, 31}, {2024, 13, 1}, {2024, 0, 1},
                          {2024, 1, 0}, {0, 1, 1}, {10000, 1, 1}};
    for (const auto& c : cases) {
        // Preset so the check below proves that a refused date leaves the output untouched.
        TDate out = 12345;
        EXPECT_FALSE(date::tryEncode(c.y, c.m, c.d, out));
        EXPECT_EQ(out, 12345);
        EXPECT_THROW(date::encode(c.y, c.m, c.d), std::invalid_argument);
    }
    // One day past 9999-12-31 (2958465) and one day before 0001-01-01 (-693593).
    EXPECT_THROW(date::decode(2958466), std::out_of_range);
    EXPECT_THROW(date::decode(-693594), std::out_of_range);
}

TEST(DateSerial, LeapYearsAndMonthLengths) {
    EXPECT_TRUE(date::isLeapYear(2000));
    EXPECT_TRUE(date::isLeapYear(2024));
    EXPECT_FALSE(date::isLeapYear(1900));
    EXPECT_FALSE(date::isLeapYear(2023));
    EXPECT_EQ(date::daysInMonth(2024, 2), 29);
    EXPECT_EQ(date::daysInMonth(2023, 2), 28);
    EXPECT_EQ(date::daysInMonth(2023, 4), 30);
    EXPECT_EQ(date::daysInMonth(2023, 13), 0);
}

// A day beyond the target month's length is cut to its last day. Example: 2023-01-31 plus one
// month gives 2023-02-28, but 2024-02-29 in a leap year. Negative steps cross years: 2023-01-15
// minus 13 months gives 2021-12-15.
TEST(DateSerial, MonthStepsClampToTheMonthEnd) {
    struct Case { int y, m, d, months; int ry, rm, rd; };
    const Case cases[] = {
        {2023, 1, 31, 1, 2023, 2, 28}, {2024, 1, 31, 1, 2024, 2, 29}, {2023, 12, 31, -2, 2023, 10, 31},
        {2023, 3, 31, -1, 2023, 2, 28}, {2024, 2, 29, 12, 2025, 2, 28}, {2023, 1, 15, -13, 2021, 12, 15},
        {2023, 5, 31, 1, 2023, 6, 30},
    };
    for (const auto& c : cases)
        EXPECT_EQ(date::incMonth(date::encode(c.y, c.m, c.d), c.months), date::encode(c.ry, c.rm, c.rd));
}

TEST(DateSerial, FormatsWithTheDateFormatWords) {
    // The fourth argument is milliseconds, shown as "030" under "zzz".
    const TDateTime t = date::encode(2005, 3, 4) + date::encodeTime(9, 7, 5, 30);
    struct Case { const char* fmt; const char* text; };
    const Case cases[] = {
        {"yyyy/mm/dd", "2005/03/04"},
        {"yy/mm/dd", "05/03/04"},
        {"y/m/d", "05/3/4"},
        {"yyyy年MM月dd日", "2005年03月04日"},
        {"yyyy/mm/dd hh:nn", "2005/03/04 09:07"},
        {"hh:mm:ss", "09:07:05"},
        {"h:n:s.zzz", "9:7:5.030"},
        {"ddd dddd", "金 金曜日"},
        {"ddddd", "2005/03/04"},
        {"\"yy\"yy'mm'", "yy05mm"},
        {"tt", "09:07:05"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(date::format(c.fmt, t), c.text) << c.fmt;
}

TEST(DateSerial, ParsesOnlyTheFixedFormatsWhateverTheLocale) {
    // A locale with another date order must not change anything.
    // Put the process locale back afterwards: later tests in this process open databases under
    // non-ASCII paths, which the engine converts through the character type of the locale.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    // This sets a month-first locale, so accepting "04/01/2024" here would mean the locale leaked
    // into parsing.
    setenv("LC_TIME", "en_US.UTF-8", 1);
    std::setlocale(LC_ALL, "");
    struct Case { const char* text; bool ok; TDateTime value; };
    const Case cases[] = {
        {"2024/04/01", true, static_cast<TDateTime>(date::encode(2024, 4, 1))},
        {" 2024/4/1 ", true, static_cast<TDateTime>(date::encode(2024, 4, 1))},
        {"2024/04/01 12:30", true, date::encode(2024, 4, 1) + date::encodeTime(12, 30, 0)},
        {"2024/04/01 12:30:15", true, date::encode(2024, 4, 1) + date::encodeTime(12, 30, 15)},
        {"12:30", true, date::encodeTime(12, 30, 0)},
        {"2024-04-01", false, 0},
        {"04/01/2024", false, 0},
        {"2024/02/30", false, 0},
        {"2024/04/01 25:00", false, 0},
        {"2024/04", false, 0},
        {"", false, 0},
        {"abc", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TDateTime out = -1;
        EXPECT_EQ(date::tryParse(c.text, out), c.ok);
        if (c.ok) {
            EXPECT_DOUBLE_EQ(out, c.value);
        }
    }
    unsetenv("LC_TIME");
    // Restored even though only LC_TIME was set, because the LC_ALL call above switched every
    // category.
    std::setlocale(LC_ALL, saved.c_str());
}

// "05/03/04" is read year first, and the two-digit year is placed in the century window from 50
// years before the current year up to 50 years after it.
TEST(DateSerial, ShortYearsLieWithinFiftyYearsOfToday) {
    TDateTime out = 0;
    ASSERT_TRUE(date::tryParse("05/03/04", out));
    const int current = date::yearOf(date::today());
    const int y = date::yearOf(date::dateOf(out));
    EXPECT_EQ(y % 100, 5);
    EXPECT_GE(y, current - 50);
    EXPECT_LT(y, current + 50);
}
