// The period-cell rules and the summary lines of the wizard's other data kinds, one table each.
#include "app/ExportWizardKindRules.h"

#include "common/data/saved_globals.h"
#include "data/uAccRecord.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zr::app::kinds {
namespace {

// The strip has 16 cells: each run of four holds three months and then a quarter cell that repeats
// the third month's number, so cell 3 gives month 3, cell 7 gives month 6 and the settlement cell
// 15 gives month 12; IsQuarterCell holds only for cells 3, 7, 11 and 15.
TEST(KindPeriodCells, FiscalMonthAndQuarterOfEveryCell) {
    const int month[16] = {1, 2, 3, 3, 4, 5, 6, 6, 7, 8, 9, 9, 10, 11, 12, 12};
    for (int cell = 0; cell < 16; ++cell) {
        SCOPED_TRACE(cell);
        EXPECT_EQ(FiscalMonthOfCell(cell), month[cell]);
        EXPECT_EQ(IsQuarterCell(cell), cell % 4 == 3);
    }
    // An index past the strip never reads outside the table.
    EXPECT_EQ(FiscalMonthOfCell(-1), 1);
    // Indices outside the strip are held at its ends: -1 gives month 1 and 18 gives month 12.
    EXPECT_EQ(FiscalMonthOfCell(18), 12);
}

// Each case is the end cell, the period's settlement cell and the expected month. When the end
// cell is the settlement, the month is taken from the cell just before it: 6/6 gives cell 5's
// month 5, while 6/7 gives cell 6's own month 6. Otherwise the cell's own month stands, as with
// 4/7 giving 4.
TEST(KindPeriodCells, EndMonthOfAShortPeriodTakesTheMonthBeforeItsSettlement) {
    struct Case {
        int edno, lastNo, month;
    } cases[] = {
        {15, 15, 12},   // a whole year: the settlement cell is the twelfth month
        {14, 15, 12},
        {7, 15, 6},     // the first-half quarter cell inside a whole year
        {7, 7, 6},      // six months: cell 7 is the settlement, the month before it is the sixth
        {6, 7, 6},
        {6, 6, 5},      // five months: the settlement in cell 6 stands for the month of cell 5
        {4, 7, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.edno) + "/" + std::to_string(c.lastNo));
        EXPECT_EQ(EndFiscalMonth(c.edno, c.lastNo), c.month);
    }
}

// Months count from the period start of April 2024. With a closing day of 99 the result is the
// last day of that month: month 12 is 31 March 2025 and month 11 is 28 February 2025. A closing
// day of 20 gives the 20th.
TEST(KindPeriodCells, ClosingDateOfAFiscalMonthCountsFromThePeriodStart) {
    const TDate april = date::encode(2024, 4, 1);
    EXPECT_EQ(FiscalMonthClosingDate(1, 99, april), date::encode(2024, 4, 30));
    EXPECT_EQ(FiscalMonthClosingDate(12, 99, april), date::encode(2025, 3, 31));
    EXPECT_EQ(FiscalMonthClosingDate(11, 99, april), date::encode(2025, 2, 28));
    EXPECT_EQ(FiscalMonthClosingDate(1, 20, april), date::encode(2024, 4, 20));
}

// Every result starts at the entry cell. With entry month 1, a selected end up to cell 7 becomes
// the first half {0, 7}, and a later end becomes the full year {0, 15}, without Informed. With
// entry month 4, no half-year is offered: the end is always cell 15, and Informed is set only when
// the selected end lay before the settlement, as with {4, 4} and {4, 7}. With no entry month (0),
// only the start moves and the selected end 9 stays.
TEST(KindPeriodCells, CorporationKindsTakeTheFirstHalfOrTheFullYear) {
    struct Case {
        const char* name;
        TCellRange selected;
        int kaisiCell, kaisiNo;
        TCellRange range;
        bool informed;
    } cases[] = {
        {"entry from month 1, ending in month 6", {0, 6}, 0, 1, {0, 7}, false},
        {"entry from month 1, ending on the half-year", {0, 7}, 0, 1, {0, 7}, false},
        {"entry from month 1, ending in month 7", {0, 8}, 0, 1, {0, 15}, false},
        {"entry from month 1, a start past the entry cell", {5, 5}, 0, 1, {0, 7}, false},
        {"entry from month 1, the settlement", {12, 15}, 0, 1, {0, 15}, false},
        {"entry from month 4, one month", {4, 4}, 4, 4, {4, 15}, true},
        {"entry from month 4, a first half", {4, 7}, 4, 4, {4, 15}, true},
        {"entry from month 4, a later start to the year end", {6, 15}, 4, 4, {4, 15}, false},
        {"entry from month 4, already the full year", {4, 15}, 4, 4, {4, 15}, false},
        {"no entry month: only the start moves", {2, 9}, 0, 0, {0, 9}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const THalfOrYear r = HalfOrFullYear(c.selected, c.kaisiCell, c.kaisiNo);
        // The bounds are streamed on a mismatch so the failure shows the range as start-end.
        EXPECT_EQ(r.Range, c.range) << r.Range.Stno << "-" << r.Range.Edno;
        EXPECT_EQ(r.Informed, c.informed);
    }
}

// A quarter cell moves back to the month cell just before it (3 to 2, 7 to 6, 11 to 10, 15 to 14);
// every other cell stays as it is.
TEST(KindPeriodCells, ConsumptionTaxStartLeavesTheQuarterCells) {
    const int start[16] = {0, 1, 2, 2, 4, 5, 6, 6, 8, 9, 10, 10, 12, 13, 14, 14};
    for (int cell = 0; cell < 16; ++cell) {
        SCOPED_TRACE(cell);
        EXPECT_EQ(ConsumptionTaxStart(cell), start[cell]);
    }
}

// The month cells 2, 6 and 10 end a quarter and move on to their quarter cells 3, 7 and 11. The
// month just before the settlement ends at cell 15, even when the settlement is cell 7, as in 6/7.
// Other cells stay, including quarter cells and the settlement itself.
TEST(KindPeriodCells, BusinessSummaryEndsOnWholeQuarters) {
    struct Case {
        int edno, lastNo, end;
    } cases[] = {
        {14, 15, 15},   // the month before the settlement
        {2, 15, 3},     // a quarter's last month: its quarter cell
        {6, 15, 7},
        {10, 15, 11},
        {0, 15, 0},     // other months stay
        {5, 15, 5},
        {3, 15, 3},     // a quarter cell stays
        {15, 15, 15},
        {6, 7, 15},     // six months: the month before the settlement cell 7
        {5, 7, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.edno) + "/" + std::to_string(c.lastNo));
        EXPECT_EQ(BusinessSummaryEnd(c.edno, c.lastNo), c.end);
    }
}

class KindSummary : public ::testing::Test {
protected:
    // The expected lines show Western years such as 2024年, so each test sets WarekiDisp to 0
    // before it runs.
    void SetUp() override { SysDef.WarekiDisp = 0; }
    test::SavedGlobals globals;
};

// The default input is a whole year from April 2024: cells 0 to 15, the settlement in cell 15, and
// a closing day of 99, which gives month ends. Every other field keeps its default.
TKindSummaryInput input(const char* kind) {
    TKindSummaryInput in;
    in.DataKind = kind;
    in.PeriodFrom = date::encode(2024, 4, 1);
    in.SimeDay = 99;
    in.Stno = 0;
    in.Edno = 15;
    in.LastNo = 15;
    return in;
}

using Lines = std::vector<std::string>;

// A period line shows a single month when start and end are the same cell: cell 5 is the sixth
// month from April, so August 2024. ST and SY add a data-kind block ahead of the calculation
// block. ST with income kind 0 keeps the heading but has no line under it. SY leaves out the
// tax-calculation line. Its purchase line appears only with accumulation, whereas without it only
// the sales line shows, as by rule. HJ_G, ST_G and RC_G give no lines, but UG_G does.
TEST_F(KindSummary, DataKindAndCalculationBlocksByKind) {
    struct Case {
        const char* name;
        TKindSummaryInput in;
        Lines lines;
    };
    // Each case starts from the default input for its kind, then applies only the listed changes.
    auto with = [](const char* kind, auto change) {
        TKindSummaryInput in = input(kind);
        change(in);
        return in;
    };
    // HJ over the default whole year prints April 2024 to March 2025 (cell 15 maps to month 12),
    // with tax included by default.
    const Lines wholeYearIncluded = {"", "【計算条件】", " 計算対象期間  : 2024年 4月 ～ 25年 3月", " 消費税計算区分: 税込み"};
    const Case cases[] = {
        {"HJ whole year, tax included", input("HJ"), wholeYearIncluded},
        {"RC first half, tax excluded",
         with("RC", [](auto& in) { in.Edno = 7; in.TaxExcluded = 1; }),
         {"", "【計算条件】", " 計算対象期間  : 2024年 4月 ～ 24年 9月", " 消費税計算区分: 税抜き"}},
        {"UG_G one month", with("UG_G", [](auto& in) { in.Stno = in.Edno = 5; }),
         {"", "【計算条件】", " 計算対象期間  : 2024年 8月", " 消費税計算区分: 税込み"}},
        {"UG_G six months ending on the settlement",
         with("UG_G", [](auto& in) { in.Edno = 7; in.LastNo = 7; }),
         {"", "【計算条件】", " 計算対象期間  : 2024年 4月 ～ 24年 9月", " 消費税計算区分: 税込み"}},
        {"ST business income", with("ST", [](auto& in) { in.SyotokuSyurui = 1; }),
         {"", "【ﾃﾞｰﾀ区分】", " 所得種類      : 営業所得用", "", "【計算条件】",
          " 計算対象期間  : 2024年 4月 ～ 25年 3月", " 消費税計算区分: 税込み"}},
        {"ST other income", with("ST", [](auto& in) { in.SyotokuSyurui = 2; }),
         {"", "【ﾃﾞｰﾀ区分】", " 所得種類      : その他所得用", "", "【計算条件】",
          " 計算対象期間  : 2024年 4月 ～ 25年 3月", " 消費税計算区分: 税込み"}},
        {"ST real estate", with("ST", [](auto& in) { in.SyotokuSyurui = 3; }),
         {"", "【ﾃﾞｰﾀ区分】", " 所得種類      : 不動産所得用", "", "【計算条件】",
          " 計算対象期間  : 2024年 4月 ～ 25年 3月", " 消費税計算区分: 税込み"}},
        {"ST farming", with("ST", [](auto& in) { in.SyotokuSyurui = 4; }),
         {"", "【ﾃﾞｰﾀ区分】", " 所得種類      : 農業所得用", "", "【計算条件】",
          " 計算対象期間  : 2024年 4月 ～ 25年 3月", " 消費税計算区分: 税込み"}},
        {"ST without an income kind", with("ST", [](auto& in) { in.SyotokuSyurui = 0; }),
         {"", "【ﾃﾞｰﾀ区分】", "", "【計算条件】", " 計算対象期間  : 2024年 4月 ～ 25年 3月", " 消費税計算区分: 税込み"}},
        {"SY corporation, general, accumulated",
         with("SY", [](auto& in) { in.HoujinKojin = 1; in.KanniFlag = 0; in.TsumiageFlag = 1; in.TaxExcluded = 1; }),
         {"", "【ﾃﾞｰﾀ区分】", " 法人個人区分  : 法人", " 課税区分      : 原則", " 売上税額計算  : 積上方式",
          " 仕入税額計算  : 積上方式", "", "【計算条件】", " 計算対象期間  : 2024年 4月 ～ 25年 3月"}},
        {"SY individual, simplified, by rule",
         with("SY", [](auto& in) { in.HoujinKojin = 2; in.KanniFlag = 1; in.TsumiageFlag = 0; }),
         {"", "【ﾃﾞｰﾀ区分】", " 法人個人区分  : 個人", " 課税区分      : 簡易", " 売上税額計算  : 原則方式", "",
          "【計算条件】", " 計算対象期間  : 2024年 4月 ～ 25年 3月"}},
        {"HJ_G", input("HJ_G"), {}},
        {"ST_G", input("ST_G"), {}},
        {"RC_G", input("RC_G"), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SummaryLinesBeforeFile(c.in), c.lines);
    }
}

// HJ and RC share the corporation restriction. SY's lines depend on the prefix and on KanniFlag.
// The simplified scheme keeps only the first item. SY13 adds an item on form 2's items ⑩ and ⑪.
// SY26 adds the import block and item 3, and SY31 adds the import block only. ST and the _G kinds
// have no restriction block.
TEST_F(KindSummary, RestrictionLinesByKindAndPrefix) {
    const Lines corporation = {"", "【制限事項】", " １）法人決算書＞個別注記表タブ＞テンプレートで「ザルミ連動」選択時に限り、",
                               " 　　個別注記表の連動を行います。"};
    const std::string first = " １）「課税標準額に対する消費税額の計算の特例の適用」には対応しておりません。";
    const Lines imports = {" ２）以下の輸入消費税区分は連動を行いません。", "       521～523　課税輸入",
                           "       571～573　課税輸入返還", "       721～723　課税輸入", "       771～773　課税輸入返還"};
    auto sy = [](const char* prefix, int kanni) {
        TKindSummaryInput in = input("SY");
        in.GyoumuPrefix = prefix;
        in.KanniFlag = kanni;
        return in;
    };
    Lines sy26 = {"", "【制限事項】", first};
    sy26.insert(sy26.end(), imports.begin(), imports.end());
    // The SY31 list is copied before item 3 is appended, so it ends with the import lines.
    Lines sy31 = sy26;
    sy26.push_back(" ３）付表２の項目⑬の金額については連動を行いません。");
    struct Case {
        const char* name;
        TKindSummaryInput in;
        Lines lines;
    } cases[] = {
        {"HJ", input("HJ"), corporation},
        {"RC", input("RC"), corporation},
        {"SY13 general", sy("SY13", 0), {"", "【制限事項】", first, " ２）付表２の項目⑩、⑪の金額については連動を行いません。"}},
        {"SY26 general", sy("SY26", 0), sy26},
        {"SY31 general", sy("SY31", 0), sy31},
        {"SY26 simplified", sy("SY26", 1), {"", "【制限事項】", first}},
        {"ST", input("ST"), {}},
        {"UG_G", input("UG_G"), {}},
        {"RC_G", input("RC_G"), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SummaryLinesAfterFile(c.in), c.lines);
    }
}

} // namespace
} // namespace zr::app::kinds
