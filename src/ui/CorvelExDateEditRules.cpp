/*
 * Turns the edit's settings and typed texts into values and back, without touching any widget.
 * CheckInput fills defaults for hidden parts, reports empty parts, maps the era box's text to a
 * Western year, checks time and date, and limits the result by ClampToRange. ShowValueOf goes the
 * other way, from a value to the texts and the era item to show. Both ask ExErasInForce for the
 * era list, so it matches the box items that FillEraItems builds from the same UseWarekiTable and
 * Shown.
 */
#include "ui/CorvelExDateEditRules.h"

#include "data/uAccDateCmp.h"
#include "platform/service.h"

#include <cmath>
#include <charconv>

namespace zr {

namespace {

// Put first in the era box unless the style is rsWareki; CheckInput reads its item index 0 as
// Western years.
constexpr const char* kSeireki = "西暦";
// The last day a date-time may fall on (9999-12-31) and the day after it.
constexpr double kBeyondLastDay = 2958466.0;

// A typed number: the text's digits as a number, 0 for anything else.
int numberOf(const std::string& text) {
    // from_chars takes a leading minus, so "-3" gives -3 and CheckInput has to test for negatives;
    // "12a", " 12" and "" give 0 because the whole text must be consumed.
    int v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    return ec == std::errc() && end == text.data() + text.size() ? v : 0;
}

// Cuts only spaces and tabs at both ends; all-blank text gives an empty string, which CheckInput
// counts as an empty part.
std::string trimmed(const std::string& s) {
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    const auto last = s.find_last_not_of(" \t");
    return s.substr(first, last - first + 1);
}

// The row of the era that contains Date: its start is not after Date, and the start of the newer row
// before it (2101-01-01 for the newest) is after it; -1 when none.
int eraRowOf(const TGengoArray& t, TDateTime Date) {
    // Rows run newest first, so row i ends where row i-1 starts. Example: starts 2019-05-01 and
    // 1989-01-08; 2000-01-01 fails row 0, whose start is after it, and matches row 1, which ends
    // at 2019-05-01.
    const double newest = date::encode(2101, 1, 1);
    for (std::size_t i = 0; i < t.size(); ++i) {
        const double later = i == 0 ? newest : t[i - 1].StartDate;
        if (t[i].StartDate <= Date && later > Date)
            return static_cast<int>(i);
    }
    return -1;
}

} // namespace

TDateTime ExEarliestDate() { return date::encode(1873, 1, 1); }
TDateTime ExUnsetDate() { return ExEarliestDate() - 1; }

TDate ExToday() {
    // An installed IExDateClock wins over the machine clock.
    if (IExDateClock* clock = Service<IExDateClock>::find())
        return clock->Today();
    return date::today();
}

TExShownParts ExShownParts(TCorvelExDateEditStyle Style, bool EditGengo, bool EditAmpm) {
    TExShownParts p;
    // Styles run from full date-time down to hour-only, so number ranges pick the parts. Example:
    // desYearMonthDayH (2) gives year, month, day and hour but no minute or second; desYearMonth
    // (4) gives year and month with no hour; desHour (8) gives the hour alone.
    const int s = Style;
    p.dateTime = s <= desYearMonthDayH;
    p.timeOnly = s >= desHourMinuteSecond;
    const bool date = s <= desYear;
    p.year = date;
    p.month = date && s <= desYearMonth;
    p.day = date && s <= desYearMonthDay;
    p.era = date && EditGengo;
    p.hour = p.dateTime || p.timeOnly;
    p.minute = s == desYearMonthDayHMS || s == desYearMonthDayHM || s == desHourMinuteSecond || s == desHourMinute;
    p.second = s == desYearMonthDayHMS || s == desHourMinuteSecond;
    p.ampm = p.hour && EditAmpm;
    return p;
}

const TGengoArray& ExPlatformEras() {
    // Built once, on the first call, from the default table; a start text that does not parse
    // leaves that row's start at 0.
    static const TGengoArray eras = [] {
        TGengoArray t;
        for (const TGengo2Rec& r : uAccDateCmp::DefaultGengoTable) {
            TDateTime start = 0;
            date::tryParse(r.StartDateText, start);
            t.push_back({r.Name, r.Sign, static_cast<TDate>(start), r.StartYear});
        }
        return t;
    }();
    return eras;
}

const TGengoArray& ExErasInForce(bool UseWarekiTable, const TGengoArray& Shown) {
    // An empty Shown falls back to the built-in list even with UseWarekiTable on.
    return UseWarekiTable && !Shown.empty() ? Shown : ExPlatformEras();
}

TDateTime ClampToRange(TDateTime Value, TDateTime MinDate, TDateTime MaxDate) {
    // An unset value passes unchanged. MinDate is tested first, so when the limits cross, a value
    // below MinDate gets MinDate even if that is above MaxDate.
    if (!ExIsSet(Value))
        return Value;
    if (ExIsSet(MinDate) && Value < MinDate)
        return MinDate;
    if (ExIsSet(MaxDate) && Value > MaxDate)
        return MaxDate;
    return Value;
}

TExWareki WarekiOf(TDate Date, bool UseWarekiTable, const TGengoArray& Shown) {
    TExWareki w;
    const int year = date::yearOf(Date);
    // Each row overwrites the answer until one starts on or before Date, so a date older than
    // every row keeps the oldest row's name; an empty name ends the walk. Example: StartYear 2019
    // and a date in 2020 give year 2020 - 2019 + 1 = 2.
    if (UseWarekiTable && !Shown.empty()) {
        for (const TGengoRec& era : Shown) {
            if (era.Name.empty())
                break;
            w.Name = era.Name;
            w.Sign = era.Sign;
            w.Year = year - era.StartYear + 1;
            if (era.StartDate <= Date)
                break;
        }
    } else {
        // The calendar knows no era before its oldest one.
        for (const TGengoRec& era : ExPlatformEras()) {
            // Nothing is set until a row starts on or before Date, so a date before the oldest
            // built-in era keeps an empty name.
            if (era.StartDate <= Date) {
                w.Name = era.Name;
                w.Sign = era.Sign;
                w.Year = year - era.StartYear + 1;
                break;
            }
        }
    }
    // Serial days count from 1899-12-30, so the Meiji dates the edit takes (from 1873) lie below 0:
    // only a date without an era keeps its Western year.
    if (w.Name.empty())
        w.Year = year;
    return w;
}

TGengoArray FilterEras(const TGengoArray& Loaded, TDateTime MinDate, TDateTime MaxDate) {
    if (Loaded.empty())
        return {};
    // With newest-first rows, MinDate's row is the last kept and MaxDate's row the first. Example:
    // Reiwa, Heisei, Showa with MinDate in Heisei and MaxDate in Reiwa keep Reiwa and Heisei; a
    // limit inside no row leaves that end of the table alone.
    int first = 0;
    int last = static_cast<int>(Loaded.size()) - 1;
    if (ExIsSet(MinDate)) {
        const int row = eraRowOf(Loaded, MinDate);
        if (row >= 0)
            last = row;
    }
    if (ExIsSet(MaxDate)) {
        const int row = eraRowOf(Loaded, MaxDate);
        if (row >= 0)
            first = row;
    }
    if (first > last) {
        first = 0;
        last = static_cast<int>(Loaded.size()) - 1;
    }
    return TGengoArray(Loaded.begin() + first, Loaded.begin() + last + 1);
}

std::vector<std::string> FillEraItems(TCorvelExRekiSet Gengo, bool UseWarekiTable, const TGengoArray& Shown) {
    std::vector<std::string> items;
    if (Gengo != rsWareki)
        items.emplace_back(kSeireki);
    for (const TGengoRec& era : ExErasInForce(UseWarekiTable, Shown)) {
        if (era.Name.empty())
            break;
        items.push_back(era.Name);
    }
    return items;
}

TExCheckResult CheckInput(const TExDateInput& In) {
    TExCheckResult r;
    const TExShownParts p = ExShownParts(In.Style, In.EditGengo, In.EditAmpm);
    // Records code, message and part and returns a copy of r, so each failure is a single return.
    auto fail = [&r](std::uint16_t code, const char* message, TExPart focus) {
        r.Code = code;
        r.Message = message;
        r.Focus = focus;
        return r;
    };

    // Hidden parts take defaults; a hidden year is that of MaxDate, else of today.
    const std::string eraText = In.EditGengo ? trimmed(In.EraText) : std::string();
    const int ampm = p.ampm ? In.AmPmIndex : 0;
    // Example: MaxDate in 2030 with yddigit2 gives a hidden year the text "30".
    const TDate yearSource = ExIsSet(In.MaxDate) ? date::dateOf(In.MaxDate) : In.Today;
    const int defaultYear = In.Yeardigit == yddigit2 ? date::yearOf(yearSource) % 100 : date::yearOf(yearSource);
    const std::string year = p.year ? trimmed(In.YearText) : std::to_string(defaultYear);
    const std::string month = p.month ? trimmed(In.MonthText) : "1";
    const std::string day = p.day ? trimmed(In.DayText) : "1";
    const std::string hour = p.hour ? trimmed(In.HourText) : "0";
    const std::string minute = p.minute ? trimmed(In.MinuteText) : "0";
    const std::string second = p.second ? trimmed(In.SecondText) : "0";

    // Hidden parts count as empty, so only shown number fields decide; the era and AM/PM boxes are
    // left out. An accepted empty edit returns the unset value with code 0.
    const bool allEmpty = (!p.year || year.empty()) && (!p.month || month.empty()) && (!p.day || day.empty()) &&
                          (!p.hour || hour.empty()) && (!p.minute || minute.empty()) &&
                          (!p.second || second.empty());
    if (allEmpty) {
        r.Empty = true;
        if (!In.CanEmpty)
            return fail(exErrAllEmpty, ExMsgAllEmpty, TExPart::None);
        r.Value = ExUnsetDate();
        return r;
    }

    struct Blank {
        bool shown;
        bool empty;
        std::uint16_t code;
        TExPart part;
    };
    const Blank blanks[] = {
        {p.era, eraText.empty(), exErrEmptyYear, TExPart::EraBox},
        {p.year, year.empty(), exErrEmptyYear, TExPart::Year},
        {p.month, month.empty(), exErrEmptyMonth, TExPart::Month},
        {p.day, day.empty(), exErrEmptyDay, TExPart::Day},
        {p.ampm, ampm < 0, exErrEmptyAmPm, TExPart::AmPm},
        {p.hour, hour.empty(), exErrEmptyHour, TExPart::Hour},
        {p.minute, minute.empty(), exErrEmptyMinute, TExPart::Minute},
        {p.second, second.empty(), exErrEmptySecond, TExPart::Second},
    };
    // Empty shown parts are or-ed together, e.g. empty month and day give 0x000C; the focus goes
    // to the first in table order. An empty era box adds the year's code.
    std::uint16_t emptyCodes = 0;
    TExPart firstEmpty = TExPart::None;
    bool numberEmpty = false; // an empty era box alone is no error
    for (const Blank& b : blanks) {
        if (!b.shown || !b.empty)
            continue;
        emptyCodes |= b.code;
        if (firstEmpty == TExPart::None)
            firstEmpty = b.part;
        numberEmpty = numberEmpty || b.part != TExPart::EraBox;
    }
    if (numberEmpty)
        return fail(emptyCodes, ExMsgSomeEmpty, firstEmpty);

    // The era: its place among the box's items; without "西暦" the first item is era 1.
    int eraIndex = 0;
    if (In.EditGengo) {
        const std::vector<std::string> items = FillEraItems(In.Gengo, In.UseWarekiTable, In.Shown);
        for (std::size_t i = 0; i < items.size(); ++i)
            if (items[i] == eraText) {
                eraIndex = static_cast<int>(i);
                break;
            }
    }
    // rsWareki has no "西暦" item, so the shift makes item 0 era 1. An era text matching no item
    // stays 0 (Western) for rsSeireki and rsBoth but becomes era 1 for rsWareki.
    if (In.Gengo == rsWareki)
        ++eraIndex;
    int y = numberOf(year);
    // Example: era index 2 takes eras[1]; with StartYear 1989, year 5 gives 1993. A two-digit
    // Western year takes today's century: 25 in 2024 gives 2025.
    if (eraIndex == 0) {
        if (In.Yeardigit == yddigit2)
            y += 100 * (date::yearOf(In.Today) / 100);
    } else {
        const TGengoArray& eras = ExErasInForce(In.UseWarekiTable, In.Shown);
        if (eraIndex <= static_cast<int>(eras.size()))
            y += eras[eraIndex - 1].StartYear - 1;
    }
    const int mo = numberOf(month), d = numberOf(day);
    int h = numberOf(hour);
    const int mi = numberOf(minute), s = numberOf(second);

    TDateTime time = 0;
    // Limits apply to the typed hour before PM adds 12, so 11 with item 1 passes and becomes 23.
    if (p.hour) {
        const char* limit = p.ampm ? ExMsgTime12 : ExMsgTime24;
        if (h >= (p.ampm ? 12 : 24))
            return fail(exErrTime, limit, TExPart::Hour);
        if (mi > 59)
            return fail(exErrTime, limit, TExPart::Minute);
        if (s > 59)
            return fail(exErrTime, limit, TExPart::Second);
        if (p.ampm && ampm == 1)
            h += 12;
        // Negative numbers reach here only from a typed minus sign.
        if (h < 0 || mi < 0 || s < 0)
            return fail(exErrTime, ExMsgTimeBad, p.ampm ? TExPart::AmPm : TExPart::Hour);
        time = date::encodeTime(h, mi, s);
    }

    // Without a shown year, as in time-only styles, the date is MaxDate's day or today; with one,
    // tryEncode replaces it with the typed date.
    TDate day0 = ExIsSet(In.MaxDate) ? date::dateOf(In.MaxDate) : In.Today;
    if (p.year) {
        if (!date::tryEncode(y, mo, d, day0))
            return fail(exErrDate, ExMsgDateBad, TExPart::Year);
        // A date that does not exist is reported before the 1873 and 2999 limits. The 2999 limit
        // holds for every Gengo but rsSeireki, even when "西暦" was picked under rsBoth.
        if (y < 1873)
            return fail(exErrTooEarly, ExMsgTooEarly, TExPart::Year);
        if (y >= 2999 && In.Gengo != rsSeireki)
            return fail(exErrEraLimit, ExMsgEraLimit, TExPart::Year);
    }
    const TDateTime value = static_cast<TDateTime>(day0) + (p.hour ? time : 0.0);
    if (!std::isfinite(value))
        return fail(exErrCombine, ExMsgCombine, TExPart::None);
    r.Value = ClampToRange(value, In.MinDate, In.MaxDate);
    return r;
}

TExShownValue ShowValueOf(TDateTime Value, const TExShownParts& Parts, TCorvelExRekiSet Gengo,
                          TCorvelExYeardigitSet Yeardigit, bool UseWarekiTable, const TGengoArray& Shown) {
    TExShownValue v;
    // Values before ExEarliestDate, the unset value among them, write no date texts and leave
    // eraIndex at -1.
    if (Parts.year && Value >= ExEarliestDate()) {
        const TDate day = date::dateOf(Value);
        const date::YMD ymd = date::decode(day);
        v.dateShown = true;
        if (Gengo == rsSeireki) {
            v.eraIndex = 0;
            const std::string y = std::to_string(ymd.year);
            v.Year = Yeardigit == yddigit2 ? y.substr(y.size() - 2) : y;
        } else {
            const TExWareki w = WarekiOf(day, UseWarekiTable, Shown);
            const TGengoArray& eras = ExErasInForce(UseWarekiTable, Shown);
            for (std::size_t i = 0; i < eras.size(); ++i)
                if (!w.Name.empty() && eras[i].Name == w.Name) {
                    // Under rsBoth item 0 is "西暦", so era row i is item i+1; under rsWareki it is
                    // item i. A name not among the eras in force leaves eraIndex at -1.
                    v.eraIndex = static_cast<int>(i) + (Gengo == rsBoth ? 1 : 0);
                    break;
                }
            v.Year = std::to_string(w.Year);
        }
        v.Month = std::to_string(ymd.month);
        v.Day = std::to_string(ymd.day);
    }
    // Time texts are written only for a value with a fractional day, so exact midnight leaves them
    // empty. Example: 0.75 is 18:00:00; with AM/PM shown it gives item 1 and hour 6.
    const double fraction = Value - std::floor(Value);
    if (Parts.hour && fraction > 0) {
        int h = 0, mi = 0, s = 0, ms = 0;
        date::decodeTime(Value, h, mi, s, ms);
        v.timeShown = true;
        if (Parts.ampm) {
            v.ampmIndex = h > 11 ? 1 : 0;
            if (h > 11)
                h -= 12;
        }
        v.Hour = std::to_string(h);
        v.Minute = std::to_string(mi);
        v.Second = std::to_string(s);
    }
    return v;
}

bool ExAssignedValue(TDateTime Given, const TExShownParts& Parts, TDateTime& Kept) {
    // Takes only values strictly between minus and plus the day after 9999-12-31.
    if (!std::isfinite(Given) || Given >= kBeyondLastDay || Given <= -kBeyondLastDay)
        return false;
    // Example: 45000.75 is kept whole for a date-and-time style, as 45000 for date-only and as
    // 0.75 for time-only.
    if (Parts.year && Parts.hour)
        Kept = Given;
    else if (Parts.year)
        Kept = std::floor(Given);
    else
        Kept = Given - std::floor(Given);
    return true;
}

} // namespace zr
