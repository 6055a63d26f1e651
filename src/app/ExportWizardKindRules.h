#pragma once
// The rules of the wizard's branches for the linkage data kinds other than this program's own: how the
// calculation period's cells are adjusted on Next and after a mouse selection, which fiscal month a
// cell stands for, and the summary lines of those kinds. Plain functions; TForm1 copies its controls'
// state in and applies the answers (ExportWizardFormKinds.cpp).
#include "data/DateSerial.h"

#include <string>
#include <vector>

namespace zr::app::kinds {

// Cells of the sixteen-cell period panel: 0 to 15, a quarter cell after every three months, the last
// one the year-end settlement.
enum : int { kFirstHalfEndCell = 7, kYearEndCell = 15 };

bool IsQuarterCell(int Cell);
// The fiscal month (1-12) a cell stands for; a quarter cell has the month before it. Cells outside
// 0-15 are taken as the nearest cell.
int FiscalMonthOfCell(int Cell);

// The fiscal month of the period's end: that of EndCell, except that when the period is shorter than a
// year (LastNo not 15) and the end is the settlement cell LastNo, the month of the cell before it.
int EndFiscalMonth(int EndCell, int LastNo);
// The closing date of a fiscal month counted from the period start with the closing day.
TDate FiscalMonthClosingDate(int FiscalMonth, int SimeDay, TDate PeriodFrom);

struct TCellRange {
    int Stno = 0;
    int Edno = 0;
    bool operator==(const TCellRange&) const = default;
};

// The range of the corporation kinds ("HJ", "RC"): from the entry start cell either the first half or
// the full year. With entry from month 1 the end decides; a data set whose entry starts later always
// takes the full year, and Informed says that the operator must be told (the range, its start moved
// to the entry cell, did not already end with the year).
struct THalfOrYear {
    TCellRange Range;
    bool Informed = false;
};
THalfOrYear HalfOrFullYear(TCellRange Selected, int KaisiCell, int KaisiNo);

// The consumption-tax kind ("SY") never starts on a quarter cell: the start moves onto its month.
int ConsumptionTaxStart(int Stno);
// The business-summary kind ("UG_G") ends on whole quarters: the month before the settlement becomes
// the settlement, a quarter's last month its quarter cell.
int BusinessSummaryEnd(int Edno, int LastNo);

// The first period end that the "SY31" linkage accepts.
TDate Sy31FirstPeriodEnd();

// What the summary of another kind is made from.
struct TKindSummaryInput {
    std::string DataKind;
    std::string GyoumuPrefix;
    int SyotokuSyurui = 0;
    int HoujinKojin = 0;
    int KanniFlag = 0;
    int TsumiageFlag = 0;
    int TaxExcluded = 0;        // as the page sets it: 0 tax included, 1 excluded
    int Stno = 0;
    int Edno = 0;
    int LastNo = 0;
    TDate PeriodFrom = 0;
    int SimeDay = 99;
};

// The kinds whose export takes the data set's whole period and has no calculation page.
bool IsWholePeriodKind(const std::string& DataKind);
// The summary lines that come before the file block: the data kind block and the calculation block.
std::vector<std::string> SummaryLinesBeforeFile(const TKindSummaryInput& In);
// The summary lines after the file block: the restrictions of the kind.
std::vector<std::string> SummaryLinesAfterFile(const TKindSummaryInput& In);

} // namespace zr::app::kinds
