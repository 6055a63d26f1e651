/*
 * Checks the helpers the base form uses for its layout, hints, grid colours and labels, each
 * called with fixed inputs and compared against results worked out by hand in table-driven cases.
 * No window is shown: rectangles and screens are plain QRect values. The one test that reads
 * SysDef wraps its changes in SavedGlobals.
 */
#include "common/data/saved_globals.h"
#include "data/uAccRecord.h"
#include "ui/SDI.h"
#include "ui/SDILayout.h"

#include <gtest/gtest.h>

using namespace zr;
using namespace zr::sdi;

TEST(SDILayout, HintPartsSplitAtTheFirstBar) {
    struct Case { const char* hint; const char* shortPart; const char* longPart; };
    // Only the first bar splits, so "a|b|c" keeps "b|c" as its long part. With no bar, both parts
    // are the whole hint, and a leading bar leaves the short part empty.
    const Case cases[] = {
        {"短|長い説明", "短", "長い説明"},
        {"全体のヒント", "全体のヒント", "全体のヒント"},
        {"", "", ""},
        {"a|b|c", "a", "b|c"},
        {"|長", "", "長"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hint);
        EXPECT_EQ(LongHint(c.hint), c.longPart);
        EXPECT_EQ(ShortHint(c.hint), c.shortPart);
    }
}

TEST(SDILayout, PeriodNumberToSixteenCellPanel) {
    // Index 0 is unused. The table skips every fourth cell of the 16: cell = (n − 1) + (n − 1) /
    // 3, so 4 gives 3 + 1 = 4 and 12 gives 11 + 3 = 14. Numbers outside 1 to 12 give 0.
    const int expected[13] = {0, 0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14};
    for (int n = 1; n <= 12; ++n)
        EXPECT_EQ(TBSDI::KaisiNoToCell(n), expected[n]) << n;
    EXPECT_EQ(TBSDI::KaisiNoToCell(0), 0);
    EXPECT_EQ(TBSDI::KaisiNoToCell(13), 0);
    EXPECT_EQ(TBSDI::KaisiNoToCell(-4), 0);
}

// 10 × 120 / 96 is exactly 12.5 and goes up to 13, while −12.5 goes down to −13, away from zero; a
// zero divisor returns −1.
TEST(SDILayout, MulDivRoundsHalfAwayFromZero) {
    EXPECT_EQ(MulDiv(10, 120, 96), 13);  // 12.5
    EXPECT_EQ(MulDiv(12, 120, 96), 15);
    EXPECT_EQ(MulDiv(9, 120, 96), 11);   // 11.25
    EXPECT_EQ(MulDiv(-10, 120, 96), -13);
    EXPECT_EQ(MulDiv(5, 5, 0), -1);
}

TEST(SDILayout, FormScaleFromFontSizesAndDensity) {
    struct Case { int standard, display, ppi, base, percent, target; };
    const Case cases[] = {
        {10, 10, 120, 120, 100, 120}, // the screen's density, no further scaling
        {10, 12, 96, 96, 120, 115},   // 96 × 1.2 = 115.2 → 115
        {9, 9, 120, 96, 100, 96},     // standard 9 pt: base 96 whatever the density
        {9, 12, 120, 96, 136, 131},   // MulDiv gives 15 and 11: 136 %, 130.56 → 131
        {10, 11, 96, 96, 110, 106},   // 105.6 → 106
        {10, 13, 96, 96, 130, 125},   // 124.8 → 125
        {10, 8, 96, 96, 80, 77},      // 76.8 → 77
        {0, 12, 96, 96, 100, 96},     // no standard size: the form keeps its scale
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.standard) + "/" + std::to_string(c.display) + "@" + std::to_string(c.ppi));
        // percent comes from the two font sizes, 100 when no standard size is given; target is
        // base × percent / 100 rounded to the nearest, as the cases' own arithmetic shows.
        const FormScale s = ComputeFormScale(c.standard, c.display, c.ppi);
        EXPECT_EQ(s.base, c.base);
        EXPECT_EQ(s.percent, c.percent);
        EXPECT_EQ(s.target, c.target);
    }
}

TEST(SDILayout, GridColoursByModeAndConnection) {
    // With 1 as the first argument, both row colours take the third colour; with 0, the rows take
    // the fourth and fifth. The last argument changes ThruBorderColor: 0 gives 0x008000, while 1
    // and 2 give 0x246BFF.
    const GridColorSet one = GridColors(1, 0x111111, 0x222222, 0x333333, 0x444444, 0x555555, 0);
    EXPECT_EQ(one.FixedBackColor, 0x111111u);
    EXPECT_EQ(one.FixedBorderColor, 0x808080u);
    EXPECT_EQ(one.BackColor, 0x333333u);
    EXPECT_EQ(one.OddRowBackColor, 0x333333u);
    EXPECT_EQ(one.FocusBorderColor, 0x222222u);
    EXPECT_EQ(one.BorderColor, 0x808080u);
    EXPECT_EQ(one.ThruBorderColor, 0x008000u);
    EXPECT_EQ(one.DisabledColor, 0x808080u);
    EXPECT_EQ(one.VoidAreaColor, 0x80000011u);
    const GridColorSet other = GridColors(0, 0x111111, 0x222222, 0x333333, 0x444444, 0x555555, 0);
    EXPECT_EQ(other.BackColor, 0x444444u);
    EXPECT_EQ(other.OddRowBackColor, 0x555555u);
    for (int mode : {1, 2})
        EXPECT_EQ(GridColors(1, 0, 0, 0, 0, 0, mode).ThruBorderColor, 0x246BFFu) << mode;
}

TEST(SDILayout, GridColoursReachTheGrid) {
    struct Grid {
        std::uint32_t FixedBackColor = 0, FixedBorderColor = 0, BackColor = 0, OddRowBackColor = 0,
                      FocusBorderColor = 0, BorderColor = 0, ThruBorderColor = 0, DisabledColor = 0, VoidAreaColor = 0;
    } grid;
    test::SavedGlobals globals;
    SysDef.ColHeaderColor = 0x0000AA;
    SysDef.ClientColor = 0x00BB00;
    SysDef.ClientColor1 = 0x01;
    SysDef.ClientColor2 = 0x02;
    SysDef.ActiveColor = 0x0C;
    // Mode 2 fills the rows from ClientColor1 and ClientColor2, while mode 1 uses ClientColor for
    // both; ColHeaderColor and ActiveColor reach the fixed background and the focus border.
    TBSDI::SetGridColors(grid, 2);
    EXPECT_EQ(grid.FixedBackColor, 0x0000AAu);
    EXPECT_EQ(grid.BackColor, 0x01u);
    EXPECT_EQ(grid.OddRowBackColor, 0x02u);
    EXPECT_EQ(grid.FocusBorderColor, 0x0Cu);
    TBSDI::SetGridColors(grid, 1);
    EXPECT_EQ(grid.BackColor, 0x00BB00u);
    EXPECT_EQ(grid.OddRowBackColor, 0x00BB00u);
}

TEST(SDILayout, DefaultRectangleAtNinetySixDpiAndThinFrame) {
    EXPECT_EQ(DefaultFormRect(96, 4), QRect(0, 0, 1012, 648));
    EXPECT_EQ(DefaultFormRect(120, 4), QRect(0, 0, 1265, 810));
    // A thicker frame takes 2 × thickness − 8 off.
    EXPECT_EQ(DefaultFormRect(96, 6), QRect(0, 0, 1008, 644));
}

TEST(SDILayout, StoredRectangleIsClampedIntoTheScreen) {
    // A rectangle off the right or bottom moves until its far edge meets the screen's: 1280 − 800
    // = 480 and 800 − 600 = 200. Negative coordinates become 0, and a rectangle larger than the
    // screen is cut to it.
    const QRect screen(0, 0, 1280, 800);
    struct Case { QRect stored, expected; };
    const Case cases[] = {
        {QRect(100, 50, 800, 600), QRect(100, 50, 800, 600)},
        {QRect(3000, 2000, 800, 600), QRect(480, 200, 800, 600)},   // from a screen that is gone
        {QRect(-500, -40, 800, 600), QRect(0, 0, 800, 600)},
        {QRect(10, 10, 4000, 3000), QRect(0, 0, 1280, 800)},        // larger than the screen
    };
    for (const Case& c : cases)
        EXPECT_EQ(ClampFormRect(c.stored, screen), c.expected);
}

TEST(SDILayout, WhatTheCloseStores) {
    const QSize main(1200, 900);
    // StoredFormSize holds top, left, height, width. With the first argument true, the place is
    // 0,0 and the size is the main size less the frame: 900 − 4 = 896, 1200 − 4 = 1196. Otherwise,
    // a place that is negative or beyond 1200 × 900 becomes 0,0 and the size is kept.
    EXPECT_EQ(FormSizeToStore(true, QRect(50, 60, 300, 200), main, 4), (StoredFormSize{0, 0, 896, 1196}));
    EXPECT_EQ(FormSizeToStore(false, QRect(50, 60, 300, 200), main, 4), (StoredFormSize{60, 50, 200, 300}));
    EXPECT_EQ(FormSizeToStore(false, QRect(-5, -7, 300, 200), main, 4), (StoredFormSize{0, 0, 200, 300}));
    EXPECT_EQ(FormSizeToStore(false, QRect(1300, 950, 300, 200), main, 4), (StoredFormSize{0, 0, 200, 300}));
}

TEST(SDILayout, DialogPlacement) {
    FormPositionInput in;
    in.workArea = QRect(0, 0, 1280, 800);
    in.size = QSize(400, 300);
    in.mainShowing = true;
    in.mainForm = QRect(100, 50, 1000, 700);
    in.frame = 4;
    in.caption = 20;
    in.menu = 18;

    in.mode = 2; // centred on the main form
    // Mode 2: 100 + (1000 − 400) / 2 = 400 across and 50 + (700 − 300) / 2 = 200 down.
    FormPositionResult r = ComputeFormPosition(in);
    EXPECT_FALSE(r.keep);
    EXPECT_FALSE(r.screenCenter);
    EXPECT_EQ(r.pos, QPoint(100 + 300, 50 + 200));

    in.mode = 1; // centred on a rectangle of the main form
    in.X = 10, in.Y = 20, in.W = 200, in.H = 100;
    r = ComputeFormPosition(in);
    EXPECT_EQ(r.pos, QPoint(100 + 8 + 10 + 100 - 200, 50 + 8 + 40 + 18 + 20 + 50 - 150));

    in.mode = 1;
    in.X = 1200; // would pass the right edge
    // x is pulled back so the form's right edge meets the work area's: 1280 − 400.
    r = ComputeFormPosition(in);
    EXPECT_EQ(r.pos.x(), 1280 - 400);

    in.mode = 0;
    r = ComputeFormPosition(in);
    EXPECT_TRUE(r.screenCenter);

    in.mode = 2;
    in.mainShowing = false;
    EXPECT_TRUE(ComputeFormPosition(in).screenCenter);

    // A form set up before keeps a place inside the work area.
    in.firstSetup = false;
    in.current = QPoint(30, 40);
    EXPECT_TRUE(ComputeFormPosition(in).keep);
    in.current = QPoint(0, 40);
    EXPECT_FALSE(ComputeFormPosition(in).keep);

    // Larger than the work area: other forms may end off-screen, a dialog is raised back to 0.
    in.firstSetup = true;
    in.mainShowing = true;
    in.mode = 2;
    in.size = QSize(1500, 900);
    in.mainForm = QRect(0, 0, 1280, 800);
    // Too large to fit, the form is placed so its right and bottom edges meet the work area's,
    // giving −220 and −100.
    r = ComputeFormPosition(in);
    EXPECT_EQ(r.pos, QPoint(1280 - 1500, 800 - 900));
    in.dialogStyle = true;
    EXPECT_EQ(ComputeFormPosition(in).pos, QPoint(0, 0));
}

TEST(SDILayout, MedicalCorporationLabelWording) {
    EXPECT_EQ(IryouLabel("本・支店区分"), "施設区分");
    EXPECT_EQ(IryouLabel("支店コード／支店名"), "施設コード／施設名");
    EXPECT_EQ(IryouLabel("部門"), "部門");
}
