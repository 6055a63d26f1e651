/*
 * Checks the widget-free rules behind the period panels: closing-date arithmetic, the mapping from
 * dates to cells, the states SetKikan16, SetKikan12 and SetKikan4 build from a TPeriod, the pixel
 * layout and hit testing of cells, cell colours, and arrow-key movement of a selection. Each test
 * runs a table of cases under SCOPED_TRACE so that a failure names its case. The helpers turn
 * dates and states into short strings, so a whole strip is compared in one expectation.
 */
#include "ui/xKikanPanelRules.h"
#include "ui/date_cases.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace zr;
using namespace zr::kikan;

namespace {

using test::d;

// Writes year/month/day without zero padding, e.g. 2024/4/1, the form every expected string in
// these tables uses.
std::string ymd(TDate t) {
    const date::YMD v = date::decode(t);
    return std::to_string(v.year) + "/" + std::to_string(v.month) + "/" + std::to_string(v.day);
}

// The captions of a state, blank cells as "_".
std::string captions(const TKikanState& s) {
    // Captions are joined by single spaces, and the space is added only once out is non-empty, so
    // there is never a leading space. A blank first caption still yields "_".
    std::string out;
    for (const TCellState& c : s.Cells)
        out += (out.empty() ? "" : " ") + (c.Caption.empty() ? std::string("_") : c.Caption);
    return out;
}
// "1" for an enabled cell, "0" for a disabled one.
std::string enabled(const TKikanState& s) {
    // One character per cell with no separator, so a 16-cell state gives a 16-character string.
    std::string out;
    for (const TCellState& c : s.Cells)
        out += c.Enabled ? '1' : '0';
    return out;
}

// An April-to-March year with closing day 99 and entry on the start day. In the cases below,
// closing day 99 closes each month on its last day.
const TPeriod kAprilMarch{99, d(2024, 4, 1), d(2025, 3, 31), d(2024, 4, 1)};

} // namespace

// The cases expect ClosingDate to take the closing month holding date, move offset months on, and
// return that month's closing day. Worked: with closing day 28, 2024/12/29 is past the 28th, so
// its closing month is January 2025, and two more months give 2025/3/28. Closing days 31, 0 and 29
// return the date unchanged with one beep, and ClosingDayValid must agree with the beep count in
// every case.
TEST(KikanRules, ClosingDateMovesToTheClosingDayOfTheMonth) {
    struct Case {
        int offset, closing;
        TDate date;
        std::string want;
        int beeps;
    } cases[] = {
        {0, 99, d(2024, 4, 15), "2024/4/30", 0},
        {0, 20, d(2024, 4, 25), "2024/5/20", 0},   // past the closing day: next month's
        {0, 20, d(2024, 4, 20), "2024/4/20", 0},   // on the closing day: its own month
        {1, 99, d(2024, 1, 31), "2024/2/29", 0},   // leap year
        {1, 99, d(2023, 1, 31), "2023/2/28", 0},
        {11, 99, d(2024, 4, 1), "2025/3/31", 0},
        {2, 28, d(2024, 12, 29), "2025/3/28", 0},
        {0, 31, d(2024, 4, 25), "2024/4/25", 1},   // no such closing day: the date as it is, a beep
        {3, 0, d(2024, 4, 25), "2024/4/25", 1},
        {0, 29, d(2024, 4, 25), "2024/4/25", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.offset) + " " + std::to_string(c.closing) + " " + ymd(c.date));
        int beeps = 0;
        EXPECT_EQ(ymd(ClosingDate(c.offset, c.closing, c.date, &beeps)), c.want);
        EXPECT_EQ(beeps, c.beeps);
        EXPECT_EQ(ClosingDayValid(c.closing), c.beeps == 0);
    }
}

// AddMonths keeps the day within the target month. So 2024/1/31 + 1 gives 2024/2/29 in the leap
// year and 2023/2/28 otherwise, and 3/31 + 1 gives 4/30. Negative counts cross years too:
// 2024/1/15 − 1 gives 2023/12/15.
TEST(KikanRules, AddMonthsKeepsTheDayWithinTheNewMonth) {
    struct Case {
        TDate date;
        int months;
        std::string want;
    } cases[] = {
        {d(2024, 1, 31), 1, "2024/2/29"},  {d(2023, 1, 31), 1, "2023/2/28"}, {d(2024, 3, 31), 1, "2024/4/30"},
        {d(2024, 11, 15), 2, "2025/1/15"}, {d(2024, 12, 10), 0, "2024/12/10"}, {d(2024, 12, 31), 12, "2025/12/31"},
        {d(2024, 5, 31), -3, "2024/2/29"}, {d(2024, 1, 15), -1, "2023/12/15"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ymd(c.date) + " + " + std::to_string(c.months));
        EXPECT_EQ(ymd(AddMonths(c.date, c.months)), c.want);
    }
}

// The 16-cell strip has separators at cells 3, 7 and 11, so month n of the year sits at cell n +
// n/3, while the 12-cell strip uses n itself. Worked: 2024/10/31 is month 6, which is cell 6 + 2 =
// 8 in the 16-cell strip and cell 6 in the 12-cell one. Dates past the twelfth month, or before
// the start, land on the last cell, 15 or 11.
TEST(KikanRules, CellIndexSkipsTheQuarterMarksAndStopsAtTheLastCell) {
    struct Case {
        TDate to;
        int cell16, cell12;
    } cases[] = {
        {d(2024, 4, 30), 0, 0},   {d(2024, 6, 30), 2, 2},  {d(2024, 7, 1), 4, 3},   {d(2024, 10, 31), 8, 6},
        {d(2025, 1, 31), 12, 9},  {d(2025, 3, 31), 14, 11},
        {d(2025, 4, 30), 15, 11},  // thirteenth month: past the strip, at the settlement cell
        {d(2025, 6, 30), 15, 11},  // fifteenth month
        {d(2024, 3, 31), 15, 11},  // before the start
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ymd(c.to));
        EXPECT_EQ(CellIndexOf16(99, d(2024, 4, 1), c.to), c.cell16);
        EXPECT_EQ(CellIndexOf12(99, d(2024, 4, 1), c.to), c.cell12);
    }
    // A closing day 20 puts the 25th into the next closing month.
    EXPECT_EQ(CellIndexOf16(20, d(2024, 4, 1), d(2024, 4, 25)), 1);
    // The 20th itself still closes April, so it stays in cell 0.
    EXPECT_EQ(CellIndexOf16(20, d(2024, 4, 1), d(2024, 4, 20)), 0);
}

// In these cases, without the settlement LastSelectable drops to 6 while LastNo stays 7. Fifteen
// months give LastNo 16, one past the strip, with LastSelectable still 15. An entry after the
// start disables the cells before it and moves FirstSelectable and Stno to the entry's cell. With
// kikanMove false, Edno equals Stno.
TEST(KikanRules, SetKikan16BuildsTheYear) {
    struct Case {
        const char* name;
        TPeriod period;
        bool kikanMove, kessan;
        std::string captions, enabled;
        int first, last, stno, edno, lastNo, beeps;
    } cases[] = {
        {"calendar year", CalendarYear(2026), true, true, "1 2 3 ・ 4 5 6 ・ 7 8 9 ・ 10 11 12 決", "1111111111111111",
         0, 15, 0, 15, 15, 0},
        {"April to March", kAprilMarch, true, true, "4 5 6 ・ 7 8 9 ・ 10 11 12 ・ 1 2 3 決", "1111111111111111", 0,
         15, 0, 15, 15, 0},
        {"six months with the settlement", {99, d(2024, 4, 1), d(2024, 9, 30), d(2024, 4, 1)}, true, true,
         "4 5 6 ・ 7 8 9 決 _ _ _ _ _ _ _ _", "1111111100000000", 0, 7, 0, 7, 7, 0},
        {"six months without the settlement", {99, d(2024, 4, 1), d(2024, 9, 30), d(2024, 4, 1)}, true, false,
         "4 5 6 ・ 7 8 9 _ _ _ _ _ _ _ _ _", "1111111000000000", 0, 6, 0, 6, 7, 0},
        {"closing day 20 from the 21st", {20, d(2024, 4, 21), d(2025, 4, 20), d(2024, 4, 25)}, true, true,
         "5 6 7 ・ 8 9 10 ・ 11 12 1 ・ 2 3 4 決", "1111111111111111", 0, 15, 0, 15, 15, 0},
        {"entry from the third month", {99, d(2024, 4, 1), d(2025, 3, 31), d(2024, 6, 1)}, true, true,
         "4 5 6 ・ 7 8 9 ・ 10 11 12 ・ 1 2 3 決", "0011111111111111", 2, 15, 2, 15, 15, 0},
        {"one cell without range", {99, d(2024, 4, 1), d(2025, 3, 31), d(2024, 6, 1)}, false, true,
         "4 5 6 ・ 7 8 9 ・ 10 11 12 ・ 1 2 3 決", "0011111111111111", 2, 15, 2, 2, 15, 0},
        // Every closing date is the start itself: each month shows April; two looks for each of the
        // two cell indices and one per caption.
        {"closing day 31", {31, d(2024, 4, 1), d(2025, 3, 31), d(2024, 4, 1)}, true, true,
         "4 4 4 ・ 4 4 4 ・ 4 4 4 ・ 4 4 4 決", "1111111111111111", 0, 15, 0, 15, 15, 20},
        // Fifteen closing months: the strip ends at its settlement cell.
        {"fifteen months", {99, d(2024, 4, 1), d(2025, 6, 30), d(2024, 4, 1)}, true, true,
         "4 5 6 ・ 7 8 9 ・ 10 11 12 ・ 1 2 3 決", "1111111111111111", 0, 15, 0, 15, 16, 0},
        {"fifteen months without the settlement", {99, d(2024, 4, 1), d(2025, 6, 30), d(2024, 4, 1)}, true, false,
         "4 5 6 ・ 7 8 9 ・ 10 11 12 ・ 1 2 3 決", "1111111111111111", 0, 15, 0, 15, 16, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Captions follow the closing month's end. With closing day 20 from 2024/4/21, the first
        // month closes on 5/20, so the strip reads from "5" to "4".
        const TKikanState s = SetKikan16(c.period, c.kikanMove, c.kessan);
        // ASSERT rather than EXPECT, because the loop below indexes 16 cells.
        ASSERT_EQ(s.Cells.size(), 16u);
        EXPECT_EQ(captions(s), c.captions);
        EXPECT_EQ(enabled(s), c.enabled);
        EXPECT_EQ(s.FirstSelectable, c.first);
        EXPECT_EQ(s.LastSelectable, c.last);
        EXPECT_EQ(s.Stno, c.stno);
        EXPECT_EQ(s.Edno, c.edno);
        EXPECT_EQ(s.LastNo, c.lastNo);
        EXPECT_EQ(s.Beeps, c.beeps);
        for (int i = 0; i < 16; ++i) {
            const TCellState& cell = s.Cells[i];
            EXPECT_TRUE(cell.Visible);
            // Cells before the entry start and past the period are button face, the rest the selection's.
            const TColourPair want = cell.Enabled ? TColourPair{clNavy, clWhite} : TColourPair{};
            EXPECT_EQ((TColourPair{cell.Back, cell.Font}), want) << "cell " << i;
        }
    }
}

// Code is the cell's place in the standard sixteen-cell year, not its place in this strip. In a
// full year the two coincide. In six months the settlement stands at cell 7 but keeps code 15, and
// the cells past it hold −1.
TEST(KikanRules, SetKikan16CodesPlaceEachCellInTheStandardYear) {
    const TKikanState year = SetKikan16(kAprilMarch, true, true);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(year.Cells[i].Code, i) << i;
    // Six months: the settlement cell stands at 7 with code 15; the cells past it keep no code.
    const TKikanState half = SetKikan16({99, d(2024, 4, 1), d(2024, 9, 30), d(2024, 4, 1)}, true, true);
    EXPECT_EQ(half.Cells[6].Code, 6);
    EXPECT_EQ(half.Cells[7].Code, 15);
    for (int i = 8; i < 16; ++i)
        EXPECT_EQ(half.Cells[i].Code, -1) << i;
}

// The 12-cell strip has no separators or settlement, so FirstSelectable equals Stno and
// LastSelectable equals LastNo in every case. Its codes skip the separator codes 3, 7 and 11, so
// cell 3 carries code 4.
TEST(KikanRules, SetKikan12BuildsTheMonths) {
    struct Case {
        const char* name;
        TPeriod period;
        bool kikanMove;
        std::string captions, enabled;
        int stno, edno, lastNo;
    } cases[] = {
        {"calendar year", CalendarYear(2026), true, "1 2 3 4 5 6 7 8 9 10 11 12", "111111111111", 0, 11, 11},
        {"April to March", kAprilMarch, true, "4 5 6 7 8 9 10 11 12 1 2 3", "111111111111", 0, 11, 11},
        {"six months", {99, d(2024, 4, 1), d(2024, 9, 30), d(2024, 4, 1)}, true, "4 5 6 7 8 9 _ _ _ _ _ _",
         "111111000000", 0, 5, 5},
        {"entry from the third month", {99, d(2024, 4, 1), d(2025, 3, 31), d(2024, 6, 1)}, true,
         "4 5 6 7 8 9 10 11 12 1 2 3", "001111111111", 2, 11, 11},
        {"one cell", {99, d(2024, 4, 1), d(2025, 3, 31), d(2024, 6, 1)}, false, "4 5 6 7 8 9 10 11 12 1 2 3",
         "001111111111", 2, 2, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TKikanState s = SetKikan12(c.period, c.kikanMove);
        EXPECT_EQ(captions(s), c.captions);
        EXPECT_EQ(enabled(s), c.enabled);
        EXPECT_EQ(s.FirstSelectable, c.stno);
        EXPECT_EQ(s.LastSelectable, c.lastNo);
        EXPECT_EQ(s.Stno, c.stno);
        EXPECT_EQ(s.Edno, c.edno);
        EXPECT_EQ(s.LastNo, c.lastNo);
    }
    const TKikanState s = SetKikan12(kAprilMarch, true);
    const int codes[] = {0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(s.Cells[i].Code, codes[i]) << i;
}

// Each case uses a January-to-December period, and the entry picks the first enabled button: May
// falls in quarter 1, and July in half 1. LastSelectable stays at the last button even when later
// ones are disabled: in the half-year case buttons 2 and 3 are off, yet LastSelectable is 3.
TEST(KikanRules, SetKikan4SelectsTheQuartersOrHalvesOfTheEntry) {
    struct Case {
        const char* name;
        int buttons;
        TDate entry, end;
        bool kikanMove;
        std::string enabled;  // the first `buttons` cells
        int stno, edno;
        std::string selected; // cells in the selection's colours
    } cases[] = {
        {"quarters from May", 4, d(2024, 5, 1), d(2024, 12, 31), true, "0111", 1, 3, "0111"},
        {"quarters from May, one cell", 4, d(2024, 5, 1), d(2024, 12, 31), false, "0111", 1, 1, "0100"},
        {"quarters of half a year", 4, d(2024, 1, 1), d(2024, 6, 30), true, "1100", 0, 1, "1100"},
        {"halves from July", 2, d(2024, 7, 1), d(2024, 12, 31), true, "01", 1, 1, "01"},
        {"halves from January", 2, d(2024, 1, 1), d(2024, 12, 31), true, "11", 0, 1, "11"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TKikanState s =
            SetKikan4({99, d(2024, 1, 1), c.end, c.entry}, c.buttons, c.kikanMove, Buttons4(c.buttons));
        std::string on, sel;
        for (int i = 0; i < c.buttons; ++i) {
            on += s.Cells[i].Enabled ? '1' : '0';
            // Selected buttons are told apart by their navy background.
            sel += s.Cells[i].Back == clNavy ? '1' : '0';
            EXPECT_TRUE(s.Cells[i].Visible);
        }
        EXPECT_EQ(on, c.enabled);
        EXPECT_EQ(sel, c.selected);
        EXPECT_EQ(s.Stno, c.stno);
        EXPECT_EQ(s.Edno, c.edno);
        EXPECT_EQ(s.FirstSelectable, c.stno) << "the keys stop at the entry start's button";
        EXPECT_EQ(s.LastSelectable, c.buttons - 1);
    }
    // With two buttons the vector still holds four cells: the half captions on the first two, the
    // other two hidden.
    const std::vector<TCellState> halves = Buttons4(2);
    EXPECT_EQ(halves[0].Caption, "上");
    EXPECT_EQ(halves[1].Caption, "下");
    EXPECT_FALSE(halves[2].Visible);
    EXPECT_FALSE(halves[3].Visible);
}

// Cells sit inside a 4-pixel border, 3 pixels down and 16 high in a 22-pixel strip, and the spare
// pixels go one each to the first cells. Worked: 242 − 8 = 234 pixels over 16 cells gives 14 each
// with 10 over, so cells 0–9 are 15 wide and 10–15 are 14 wide.
TEST(KikanRules, ArrangeCellsWidensTheFirstCellsByTheSparePixels) {
    struct Case {
        int count, width;
        std::vector<int> widths;
    } cases[] = {
        {16, 242, {15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 14, 14, 14, 14, 14, 14}},
        {16, 296, std::vector<int>(16, 18)},
        {12, 242, {20, 20, 20, 20, 20, 20, 19, 19, 19, 19, 19, 19}},
        {4, 80, {18, 18, 18, 18}},
        {2, 80, {36, 36}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + " at " + std::to_string(c.width));
        const std::vector<TCellBox> boxes = ArrangeCells(c.count, c.width, 22);
        ASSERT_EQ(boxes.size(), c.widths.size());
        int x = 4;
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            EXPECT_EQ(boxes[i].Width, c.widths[i]) << i;
            EXPECT_EQ(boxes[i].X, x) << i;
            EXPECT_EQ(boxes[i].Y, 3);
            EXPECT_EQ(boxes[i].Height, 16);
            x += c.widths[i];
        }
        EXPECT_EQ(x + 4, c.width) << "the cells fill the strip inside its border";
    }
    // The hit rectangles start after the widened cells but end without them.
    const std::vector<TCellBox> b = ArrangeCells(16, 242, 22);
    // A hit rectangle starts at its cell's X − 4 and ends at (index + 1) × 14, the unwidened
    // width. Cell 1 spans 19 − 4 = 15 to 28, and cell 10 spans 154 − 4 = 150 to 154.
    EXPECT_EQ(b[0].Hit, (TRect{0, 3, 14, 19}));
    EXPECT_EQ(b[1].Hit, (TRect{15, 3, 28, 19}));
    EXPECT_EQ(b[10].Hit, (TRect{150, 3, 154, 19}));
    EXPECT_EQ(b[15].Hit, (TRect{220, 3, 224, 19}));

    // SnapWidth rounds down to whole cells plus the 8 border pixels. For 300: (300 − 8) / 16 is 18
    // with 4 over, giving 16 × 18 + 8 = 296. 242 gives 16 × 14 + 8 = 232, and 12 cells at 242 give
    // 12 × 19 + 8 = 236.
    EXPECT_EQ(SnapWidth(16, 300), 296);
    EXPECT_EQ(SnapWidth(16, 242), 232);
    EXPECT_EQ(SnapWidth(12, 242), 236);
    EXPECT_EQ(SnapWidth(2, 80), 80);
}

// The point is taken relative to the left of the anchor's hit rectangle. At 232 pixels, cell n's
// hit spans 14n to 14n + 14 in x and 3 up to but not including 19 in y. A miss returns −1.
TEST(KikanRules, HitCellLooksFromTheAnchorsRectangle) {
    const std::vector<TCellBox> b = ArrangeCells(16, 232, 22);  // 14-pixel cells
    struct Case {
        int anchor, x, y, want;
    } cases[] = {
        {2, 45, 8, 5},    // 28 + 45 = 73 lies in cell 5 (70-84)
        {2, 0, 8, 2},
        {2, -29, 8, -1},  // left of the strip
        {5, -70, 8, 0},
        {2, 45, 2, -1},   // above the hit rectangles
        {2, 45, 19, -1},  // below them
        {0, 223, 8, 15},
        {0, 224, 8, -1},
        {16, 0, 8, -1},   // no such anchor
    };
    for (const Case& c : cases)
        EXPECT_EQ(HitCell(b, c.anchor, c.x, c.y), c.want) << c.anchor << " " << c.x << "," << c.y;
}

// The selection 2–5 shows navy on white, cells 0 and 1 below KakuteiMNo 4 show the closed-month
// colour, and cells past the selection show button face. Cells 2 and 3 are also below 4 yet expect
// navy, so the selection colour wins.
TEST(KikanRules, CellColoursFollowSelectionClosedMonthsAndDisabling) {
    TPaintState s;
    s.From = 2;
    s.To = 5;
    s.KakuteiMode = true;
    s.KakuteiMNo = 4;
    const TColourPair face{clBtnFace, clWindowText}, navy{clNavy, clWhite}, closedMonth{clKakuteiBack, clWhite};
    const TColourPair want[] = {closedMonth, closedMonth, navy, navy, navy, navy, face, face};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(CellColours(s, i), want[i]) << i;

    s.KakuteiMode = false;
    EXPECT_EQ(CellColours(s, 0), face);

    // Disabled, the selection turns silver and the rest button face, all with grey text. The
    // closed-month colour is gone even though KakuteiMode is still on.
    s.PanelEnabled = false;
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(CellColours(s, i), (TColourPair{i >= 2 && i <= 5 ? clSilver : clBtnFace, clGray})) << i;

    // Stno above Edno selects nothing.
    s.PanelEnabled = true;
    s.From = 5;
    s.To = 2;
    EXPECT_EQ(CellColours(s, 3), face);
}

// The last field is true exactly where the expected selection differs from the start, so it reads
// as a changed flag. A plain arrow collapses the selection to one cell beside the anchor, within
// the bounds. Shift moves only the second value, which may pass the anchor and leave the third and
// fourth unordered. With wrapping bounds, Right past the upper bound returns to the lower one.
TEST(KikanRules, ArrowKeysMoveTheSelection) {
    const TKeyBounds strip{0, 15, false}, late{2, 15, false}, buttons{1, 3, true};
    struct Case {
        const char* name;
        TSelection start;
        bool right, shift, kikanMove;
        TKeyBounds bounds;
        TSelection want;
    } cases[] = {
        {"Right from cell 0", {0, 15, 0, 15}, true, false, true, strip, {1, 1, 1, 1, true}},
        {"Left at the first cell", {0, 15, 0, 15}, false, false, true, strip, {0, 15, 0, 15, false}},
        {"Left at the entry start", {2, 2, 2, 2}, false, false, true, late, {2, 2, 2, 2, false}},
        {"Shift+Right", {2, 2, 2, 2}, true, true, true, strip, {2, 3, 2, 3, true}},
        {"Shift+Left past the anchor", {2, 2, 2, 2}, false, true, true, strip, {2, 1, 2, 1, true}},
        {"Shift+Left at the first cell", {0, 0, 0, 0}, false, true, true, strip, {0, 0, 0, 0, false}},
        {"Shift+Right at the last cell", {14, 15, 14, 15}, true, true, true, strip, {14, 15, 14, 15, false}},
        {"Shift+Right without ranges", {2, 2, 2, 2}, true, true, false, strip, {3, 3, 3, 3, true}},
        {"Right at the last cell", {15, 15, 15, 15}, true, false, true, strip, {15, 15, 15, 15, false}},
        {"Right moves a range's anchor", {2, 5, 2, 5}, true, false, true, strip, {3, 3, 3, 3, true}},
        {"buttons: Right at the last wraps to the lower bound", {3, 3, 3, 3}, true, false, true, buttons,
         {1, 1, 1, 1, true}},
        {"buttons: Left at the lower bound stays", {1, 3, 1, 3}, false, false, true, buttons, {1, 1, 1, 1, true}},
        {"buttons: Left", {3, 3, 3, 3}, false, false, true, buttons, {2, 2, 2, 2, true}},
        {"buttons: Shift+Left", {3, 3, 3, 3}, false, true, true, buttons, {3, 2, 3, 2, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ArrowKey(c.start, c.right, c.shift, c.kikanMove, c.bounds), c.want);
    }
    // Settle puts the third and fourth values in ascending order and clears the flag, keeping the
    // first two as they were.
    EXPECT_EQ(Settle({2, 1, 2, 1, true}), (TSelection{2, 1, 1, 2, false}));
}
