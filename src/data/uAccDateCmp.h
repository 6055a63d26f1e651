#pragma once
// Date arithmetic of fiscal periods (month steps, closing dates, month distances, the cell of a date
// in the sixteen-cell period layout) and the conversion of dates into the Japanese era form.
#include "data/CorvelWarekiLib.h"
#include "data/DateSerial.h"

#include <array>

namespace zr::uAccDateCmp {

// The era table used by DateToWareki and the era date edits; filled after login.
extern TGengoArray GengoArray;
extern const std::array<TGengo2Rec, 5> DefaultGengoTable;
// Days of months 1-12 (index 0 = January); February 28, leap years are handled by the routines.
extern const std::array<int, 12> DaysInMonth;

// Zero-based cell of fiscal month 1-12 in the sixteen-cell layout; 0 for any other value.
int MonthToPanelIndex(int Month);
bool CheckLeapYear(int Year);
TDate IncDate(int Days, TDate Date);
// Moves by Months months keeping the day, clamped to the last day of the target month.
TDate IncMonthEx(int Months, TDate Date);
// The closing date of Date's closing month, moved by MonthOffset months. SimeDay 1-28 or 99 (month
// end); any other SimeDay gives Date unchanged.
TDate GetSimeDate(int MonthOffset, int SimeDay, TDate Date);
// Months from the closing month of FromDate to that of ToDate.
int GetMonthCount(int SimeDay, TDate FromDate, TDate ToDate);
// The cell (1-16) of Date in the fiscal year PeriodStart..PeriodEnd, or -1. Kessan 1 is a settlement
// entry: it takes the quarter's settlement cell in a quarter's last month.
int GetKikanIndex(int SimeDay, int Kessan, TDate PeriodStart, TDate PeriodEnd, TDate Date);
int DayOfDate(TDate Date);
void SetDefaultGengo();
void DateToWareki(TWarekiRec& Wareki, TDate Date);
TWarekiRec DateToWareki(TDate Date);

} // namespace zr::uAccDateCmp
