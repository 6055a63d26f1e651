/*
 * Checks a date edit and the free functions that carry its rules. Style, two-digit mode and era
 * mode together choose the edit mask, where the year, month and day parts sit in the text, the
 * text's length and the text shown. The checks also cover which styles SetStyle accepts and which
 * start part each style falls back to. In era mode the period is capped at one year.
 * SetupCorvelDateEdit builds the edit from a context of variant, dates, focus setting, era flag
 * and era table.
 */
#include "ui/CorvelDateEdit.h"
#include "ui/date_cases.h"

#include "ui/CorvelExDateEditRules.h"

#include <gtest/gtest.h>

using namespace zr;

namespace {
using test::d;
} // namespace

// Part ends are exclusive: in 2024/03/05 the year spans 0 to 4, the month 5 to 7 and the day 8 to
// 10. A -1 marks the year part, which month-day style does not show. In era mode the year is the
// era year, 06 for 2024, and two digits are forced.
TEST(CorvelDateEdit, MasksPartsAndTextsByStyle) {
    using A = std::array<int, 3>;
    struct Case {
        std::uint8_t style;
        bool eraMode;
        bool twoDigits;
        const char* mask;
        A starts;
        A ends;
        int length;
        const char* text; // of 2024-03-05
    } cases[] = {
        {dsYearMonthDay, false, false, "0000/99/99;1; ", {0, 5, 8}, {4, 7, 10}, 10, "2024/03/05"},
        {dsYearMonthDay, false, true, "00/99/99;1; ", {0, 3, 6}, {2, 5, 8}, 8, "24/03/05"},
        {dsYearMonthDay, true, false, "00/99/99;1; ", {0, 3, 6}, {2, 5, 8}, 8, "06/03/05"},
        {dsMonthDay, false, false, "99/99;1; ", {-1, 0, 3}, {-1, 2, 5}, 5, "03/05"},
        {dsMonthDay, true, false, "99/99;1; ", {-1, 0, 3}, {-1, 2, 5}, 5, "03/05"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mask) + (c.eraMode ? " era" : ""));
        TCorvelDateEdit edit;
        edit.LoadEraTable(ExPlatformEras());
        // A refused style would make every later check of the case meaningless, so the case stops
        // there.
        ASSERT_TRUE(edit.SetStyle(c.style));
        edit.SetTwoDigits(c.twoDigits);
        edit.SetEraMode(c.eraMode);
        edit.SetValue(d(2024, 3, 5));
        EXPECT_EQ(edit.EditMask(), c.mask);
        EXPECT_EQ(edit.PartStarts(), c.starts);
        EXPECT_EQ(edit.PartEnds(), c.ends);
        EXPECT_EQ(edit.TextLength(), c.length);
        EXPECT_EQ(edit.text().toStdString(), c.text);
        EXPECT_EQ(edit.TwoDigits(), c.twoDigits || c.eraMode);
    }
    // The styles the edit does not take still have their masks and texts.
    struct Other {
        std::uint8_t style;
        bool two;
        const char* mask;
        const char* text;
    } others[] = {
        {dsYearMonth, false, "0000/99;1; ", "2024/03"}, {dsYearMonth, true, "00/99;1; ", "24/03"},
        {dsYear, false, "0000;1; ", "2024"},            {dsYear, true, "00;1; ", "24"},
        {dsMonth, false, "99;1; ", "03"},               {dsDay, false, "99;1; ", "05"},
    };
    for (const Other& o : others) {
        EXPECT_EQ(DateEditMaskOf(o.style, o.two).Mask, o.mask);
        EXPECT_EQ(DateEditTextOf(o.style, false, o.two, d(2024, 3, 5), false, {}), o.text);
    }
    // In era mode the year of 2019-04-30 shows as its era year 31, not as 19.
    EXPECT_EQ(DateEditTextOf(dsYearMonth, true, true, d(2019, 4, 30), false, {}), "31/04");
}

TEST(CorvelDateEdit, StyleStartPartAndThePeriodLimit) {
    TCorvelDateEdit edit;
    // A refused style leaves the default full-date style in place. In month-day style a start part
    // of year moves to month, and YearFirst is false because no year is shown.
    EXPECT_FALSE(edit.SetStyle(dsYearMonth));
    EXPECT_EQ(edit.Style(), dsYearMonthDay);
    ASSERT_TRUE(edit.SetStyle(dsMonthDay));
    edit.SetStartPart(dpYear);
    EXPECT_EQ(edit.StartPart(), dpMonth);
    EXPECT_FALSE(edit.YearFirst());

    // Month-day in era mode: the period is at most a year.
    edit.SetStartDate(d(2024, 4, 1));
    edit.SetEndDate(d(2025, 6, 30));
    EXPECT_EQ(edit.EndDate(), d(2025, 6, 30)); // not in era mode yet
    // Turning era mode on caps the end at one year from the start, so 2024-04-01 gives 2025-03-31.
    edit.SetEraMode(true);
    EXPECT_EQ(edit.EndDate(), d(2025, 3, 31));
    // UpdateEra succeeds and works out both eras: 2024 is year 6 and 2025 is year 7. The value was
    // never set and reads the start date.
    EXPECT_TRUE(edit.UpdateEra());
    EXPECT_EQ(edit.StartEra().Name, "令和");
    EXPECT_EQ(edit.StartEra().Year, 6);
    EXPECT_EQ(edit.EndEra().Year, 7);
    EXPECT_EQ(edit.Value(), d(2024, 4, 1));
    EXPECT_EQ(edit.PreviousValue(), d(2024, 4, 1));

    // A part the style lacks falls back to the style's first part. Day in year-month becomes year,
    // and year in month-day becomes month.
    struct Case {
        std::uint8_t style, part, expected;
    } parts[] = {
        {dsYearMonthDay, dpDay, dpDay}, {dsYearMonth, dpDay, dpYear}, {dsYear, dpMonth, dpYear},
        {dsMonthDay, dpYear, dpMonth},  {dsMonth, dpDay, dpMonth},    {dsDay, dpYear, dpDay},
    };
    for (const Case& c : parts)
        EXPECT_EQ(DateEditStartPart(c.style, c.part), c.expected) << int(c.style) << "/" << int(c.part);
    // A full date keeps an end more than a year away even in era mode.
    EXPECT_EQ(DateEditLimitEnd(dsYearMonthDay, true, d(2024, 4, 1), d(2025, 6, 30)), d(2025, 6, 30));
    EXPECT_EQ(DateEditLimitEnd(dsDay, true, d(2024, 4, 1), d(2025, 3, 31)), d(2025, 3, 31));
}

// The context's fourth field is the focus setting: 1 gives month, 2 gives day, 0 gives year, and
// the out-of-range 7 gives year with no dates. Both distributor variants get month-day style and
// window style 2, and normal setups get full dates and 0. The era table is used exactly when era
// mode is on, and the kept option set before setup survives it.
TEST(CorvelDateEdit, TheDialogSetUp) {
    struct Case {
        const char* name;
        TDateEditSetupContext context;
        std::uint8_t style, startPart, windowStyle;
        bool eraMode;
        TDate start, end;
        const char* text;
    } cases[] = {
        {"distributor variant, era display", {1, d(2024, 4, 1), d(2025, 3, 31), 1, true, ExPlatformEras()},
         dsMonthDay, dpMonth, 2, true, d(2024, 4, 1), d(2025, 3, 31), "04/01"},
        {"distributor variant, Western", {2, d(2024, 4, 1), d(2025, 3, 31), 2, false, {}},
         dsMonthDay, dpDay, 2, false, d(2024, 4, 1), d(2025, 3, 31), "04/01"},
        {"normal, era display", {0, d(2024, 4, 1), d(2025, 3, 31), 0, true, ExPlatformEras()},
         dsYearMonthDay, dpYear, 0, true, d(2024, 4, 1), d(2025, 3, 31), "06/04/01"},
        {"normal, Western, focus setting out of range", {0, d(2024, 4, 1), d(2025, 3, 31), 7, false, {}},
         dsYearMonthDay, dpYear, 0, false, 0, 0, "//"}, // no date: the mask's separators only
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TCorvelDateEdit edit;
        edit.SetKeptOption(true);
        SetupCorvelDateEdit(edit, c.context);
        EXPECT_EQ(edit.Style(), c.style);
        EXPECT_EQ(edit.StartPart(), c.startPart);
        EXPECT_EQ(edit.WindowStyle(), c.windowStyle);
        EXPECT_EQ(edit.EraMode(), c.eraMode);
        EXPECT_EQ(edit.StartDate(), c.start);
        EXPECT_EQ(edit.EndDate(), c.end);
        EXPECT_TRUE(edit.KeptOption());
        EXPECT_EQ(edit.UseEraTable(), c.eraMode);
        EXPECT_EQ(edit.text().trimmed().toStdString(), c.text);
    }
}
