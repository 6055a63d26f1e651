/*
 * Works out fiscal-period dates on TDate day serials through the date:: helpers and writes dates
 * in the Japanese era form. IncMonthEx is the month step that GetSimeDate uses to reach a closing
 * date. GetMonthCount measures between two closing dates, and GetKikanIndex turns that distance
 * into one of sixteen cells. GengoArray is empty until SetDefaultGengo fills it from
 * DefaultGengoTable, and DateToWareki reads it newest era first.
 */
#include "data/uAccDateCmp.h"

#include <algorithm>

namespace zr::uAccDateCmp {

TGengoArray GengoArray;

// Newest era first: DateToWareki stops at the first era that starts on or before the date, so this
// order is required.
const std::array<TGengo2Rec, 5> DefaultGengoTable = {{
    {"令和", "R", "2019/05/01", 2019},
    {"平成", "H", "1989/01/08", 1989},
    {"昭和", "S", "1926/12/25", 1926},
    {"大正", "T", "1912/07/30", 1912},
    {"明治", "M", "1868/09/08", 1868},
}};

const std::array<int, 12> DaysInMonth = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

namespace {

int lastDayOf(int year, int month) {
    return month == 2 && CheckLeapYear(year) ? 29 : DaysInMonth[month - 1];
}

} // namespace

// Leaves a gap after each quarter: 1-3 map to 0-2, 4-6 to 4-6, 7-9 to 8-10 and 10-12 to 12-14.
// Cells 3, 7, 11 and 15 are never produced here.
int MonthToPanelIndex(int Month) {
    if (Month >= 1 && Month <= 3)
        return Month - 1;
    if (Month >= 4 && Month <= 6)
        return Month;
    if (Month >= 7 && Month <= 9)
        return Month + 1;
    if (Month >= 10 && Month <= 12)
        return Month + 2;
    return 0;
}

bool CheckLeapYear(int Year) { return date::isLeapYear(Year); }

TDate IncDate(int Days, TDate Date) { return Date + Days; }

TDate IncMonthEx(int Months, TDate Date) {
    const date::YMD d = date::decode(Date);
    // Counts months from year 0. Example: 2024-01-31 plus 1 gives 24290, which is 2024 and month
    // 2, with the day clamped to 29. Floor division keeps a negative total in the right year.
    const long long total = static_cast<long long>(d.year) * 12 + d.month + Months;
    long long newYear = total >= 0 ? total / 12 : (total - 11) / 12;
    int newMonth = static_cast<int>(total - newYear * 12);
    // A month of 0 is December of the year before. Example: 2024-01-15 minus 1 gives 24288, which
    // becomes 2023-12-15.
    if (newMonth == 0) {
        newMonth = 12;
        --newYear;
    }
    const int y = static_cast<int>(newYear);
    const int day = std::min(d.day, lastDayOf(y, newMonth));
    return date::encode(y, newMonth, day);
}

TDate GetSimeDate(int MonthOffset, int SimeDay, TDate Date) {
    if ((SimeDay < 1 || SimeDay > 28) && SimeDay != 99)
        return Date;
    // A date past the closing day belongs to the next month's closing. Example: SimeDay 20 and
    // 2024-03-25 give 2024-04-20. With 99 no day is past, so the result is the end of Date's
    // month.
    if (SimeDay < date::dayOf(Date))
        ++MonthOffset;
    const date::YMD target = date::decode(IncMonthEx(MonthOffset, Date));
    const int day = SimeDay == 99 ? lastDayOf(target.year, target.month) : SimeDay;
    return date::encode(target.year, target.month, day);
}

int GetMonthCount(int SimeDay, TDate FromDate, TDate ToDate) {
    const date::YMD a = date::decode(GetSimeDate(0, SimeDay, FromDate));
    const date::YMD b = date::decode(GetSimeDate(0, SimeDay, ToDate));
    // Negative when ToDate closes in an earlier month.
    return (b.year - a.year) * 12 + (b.month - a.month);
}

int GetKikanIndex(int SimeDay, int Kessan, TDate PeriodStart, TDate PeriodEnd, TDate Date) {
    // The distance is capped at the period's length. Example: month ends, period
    // 2024-04-01..2025-03-31, Date 2024-06-15 gives n = 2.
    const int n = std::min(GetMonthCount(SimeDay, PeriodStart, PeriodEnd),
                           GetMonthCount(SimeDay, PeriodStart, Date));
    int k = Kessan == 1 ? 1 : 0;
    // With Kessan 1 the period's last date always takes cell 16, whatever n is.
    if (k == 1 && Date == PeriodEnd)
        return 16;
    if (k == 1 && n != 2 && n != 5 && n != 8 && n != 11)
        k = 0;
    // Example: n = 2 with Kessan 1 gives 4, the settlement cell after months 1-3. n = 3 gives 5. A
    // date before the period (n < 0) falls through to -1.
    if (n >= 0 && n <= 2)
        return n + 1 + k;
    if (n >= 3 && n <= 5)
        return n + 2 + k;
    if (n >= 6 && n <= 8)
        return n + 3 + k;
    if (n >= 9 && n <= 11)
        return n + 4 + k;
    return -1;
}

int DayOfDate(TDate Date) { return date::dayOf(Date); }

void SetDefaultGengo() {
    GengoArray.assign(DefaultGengoTable.size(), TGengoRec{});
    for (std::size_t i = 0; i < DefaultGengoTable.size(); ++i) {
        const TGengo2Rec& row = DefaultGengoTable[i];
        TDateTime start = 0;
        // A start date that fails to parse stays 0.
        date::tryParse(row.StartDateText, start);
        GengoArray[i].Name = row.Name;
        GengoArray[i].Sign = row.Sign;
        GengoArray[i].StartDate = date::dateOf(start);
        // The start year comes from the parsed date, not from the table's own column.
        GengoArray[i].StartYear = date::yearOf(GengoArray[i].StartDate);
    }
}

void DateToWareki(TWarekiRec& Wareki, TDate Date) {
    Wareki = TWarekiRec{};
    const date::YMD d = date::decode(Date);
    Wareki.Month = static_cast<std::uint16_t>(d.month);
    Wareki.Day = static_cast<std::uint16_t>(d.day);
    // A zero or negative date gets the western year and no era.
    if (Date <= 0) {
        Wareki.Year = static_cast<std::uint16_t>(d.year);
        return;
    }
    // An empty GengoArray, before SetDefaultGengo runs, leaves Name empty, so the western year is
    // used below. Example: 2019-04-30 passes Reiwa (it starts later) and stops at Heisei with 2019
    // - 1989 + 1 = 31.
    for (const TGengoRec& era : GengoArray) {
        if (era.Name.empty())
            break;
        Wareki.Name = era.Name;
        Wareki.Sign = era.Sign;
        // A date before the oldest era keeps that era with a year of 0 or less (low 16 bits).
        Wareki.Year = static_cast<std::uint16_t>(d.year - era.StartYear + 1);
        if (Date >= era.StartDate)
            break;
    }
    if (Wareki.Name.empty())
        Wareki.Year = static_cast<std::uint16_t>(d.year);
}

TWarekiRec DateToWareki(TDate Date) {
    TWarekiRec w;
    DateToWareki(w, Date);
    return w;
}

} // namespace zr::uAccDateCmp
