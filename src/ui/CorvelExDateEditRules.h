#pragma once
// The value rules of the era date edit (TCorvelExDateEdit) as plain functions: which parts a style
// shows, the limit to MinDate and MaxDate, the era of a date, the eras the box offers, and the check
// that turns the typed parts into a value or into an error with the part to mend. The widget copies
// its fields into a TExDateInput, asks, and applies the answer.
//
// Without a loaded era table the edit falls back on the built-in era list (at most seven names), and
// "today" comes from the IExDateClock service when a test installs one.
#include "data/CorvelWarekiLib.h"
#include "data/DateSerial.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zr {

enum TCorvelExDateEditStyle : std::uint8_t {
    desYearMonthDayHMS = 0,
    desYearMonthDayHM,
    desYearMonthDayH,
    desYearMonthDay,
    desYearMonth,
    desYear,
    desHourMinuteSecond,
    desHourMinute,
    desHour,
};
enum TCorvelExYeardigitSet : std::uint8_t { yddigit2 = 0, yddigit4 };
enum TCorvelExRekiSet : std::uint8_t { rsSeireki = 0, rsWareki, rsBoth };

// The edit's parts, in the order the empty-field check names them.
enum class TExPart : std::uint8_t { None, EraBox, Year, Month, Day, AmPm, Hour, Minute, Second };

// Error codes of the last check (or-ed for empty parts).
enum : std::uint16_t {
    exErrNone = 0,
    exErrAllEmpty = 0x0001,
    exErrEmptyYear = 0x0002,
    exErrEmptyMonth = 0x0004,
    exErrEmptyDay = 0x0008,
    exErrEmptyAmPm = 0x0010,
    exErrEmptyHour = 0x0020,
    exErrEmptyMinute = 0x0040,
    exErrEmptySecond = 0x0080,
    exErrTooEarly = 0x0100,
    exErrCombine = 0x0200,
    exErrDate = 0x0400,
    exErrTime = 0x0800,
    exErrBadValue = 0x1000,
    exErrEraLimit = 0x8000,
};

// The first date the edit takes (1873-01-01) and the day before it, which stands for "no value".
TDateTime ExEarliestDate();
TDateTime ExUnsetDate();
inline bool ExIsSet(TDateTime d) { return d != ExUnsetDate(); }

// "Today" of the edits: the installed clock, else the machine's.
class IExDateClock {
public:
    virtual ~IExDateClock() = default;
    virtual TDate Today() = 0;
};
TDate ExToday();

// Which parts a style shows (the era box only with era entry, the AM/PM box only with EditAmpm).
struct TExShownParts {
    bool era = false, year = false, month = false, day = false;
    bool ampm = false, hour = false, minute = false, second = false;
    bool dateTime = false; // a date-and-time style
    bool timeOnly = false;
};
TExShownParts ExShownParts(TCorvelExDateEditStyle Style, bool EditGengo, bool EditAmpm);

// The built-in era list used without a loaded table (newest first).
const TGengoArray& ExPlatformEras();
// The eras in force: the shown table when the edit uses the table and it has rows, else the built-in list.
const TGengoArray& ExErasInForce(bool UseWarekiTable, const TGengoArray& Shown);

// MinDate and MaxDate as limits; an unset value stays unset, and unset limits limit nothing.
TDateTime ClampToRange(TDateTime Value, TDateTime MinDate, TDateTime MaxDate);

// The era of a date: from the shown table when the edit uses it and it has rows, else from the built-in
// list. A date without an era gives the Western year with an empty name.
struct TExWareki {
    std::string Name;
    std::string Sign;
    int Year = 0;
};
TExWareki WarekiOf(TDate Date, bool UseWarekiTable, const TGengoArray& Shown);

// The part of the loaded table that MinDate and MaxDate allow (the whole table when they cross).
TGengoArray FilterEras(const TGengoArray& Loaded, TDateTime MinDate, TDateTime MaxDate);

// The era box's items: "西暦" first unless rsWareki, then the era names up to the first empty one.
std::vector<std::string> FillEraItems(TCorvelExRekiSet Gengo, bool UseWarekiTable, const TGengoArray& Shown);

// Everything the check reads: the settings and the parts as shown.
struct TExDateInput {
    TCorvelExDateEditStyle Style = desYearMonthDay;
    bool EditGengo = true;
    bool EditAmpm = false;
    TCorvelExRekiSet Gengo = rsWareki;
    TCorvelExYeardigitSet Yeardigit = yddigit4;
    bool CanEmpty = true;
    TDateTime MinDate = 0, MaxDate = 0; // ExUnsetDate() when unset
    bool UseWarekiTable = false;
    TGengoArray Shown;
    std::string EraText;   // the era box's text; empty when nothing is chosen
    int AmPmIndex = -1;    // 0 "午前", 1 "午後", -1 nothing chosen
    std::string YearText, MonthText, DayText, HourText, MinuteText, SecondText;
    TDate Today = 0;
};

struct TExCheckResult {
    std::uint16_t Code = exErrNone;
    std::string Message;            // empty without an error
    TExPart Focus = TExPart::None;  // the part to mend; None: the first shown one
    bool Empty = false;             // every shown number field was empty
    TDateTime Value = 0;            // the value (ExUnsetDate() for an accepted empty edit)
    bool ok() const { return Code == exErrNone; }
};
TExCheckResult CheckInput(const TExDateInput& In);

// The texts the edit shows for a value.
struct TExShownValue {
    bool dateShown = false;   // the date part was written
    int eraIndex = -1;        // the era box's item; -1 none
    std::string Year, Month, Day;
    bool timeShown = false;   // the time part was written
    int ampmIndex = -1;
    std::string Hour, Minute, Second;
};
TExShownValue ShowValueOf(TDateTime Value, const TExShownParts& Parts, TCorvelExRekiSet Gengo,
                          TCorvelExYeardigitSet Yeardigit, bool UseWarekiTable, const TGengoArray& Shown);

// The value kept by a DateTime assignment, by the parts the style shows; false for a value that is no
// date-time (not a number, beyond the year 9999).
bool ExAssignedValue(TDateTime Given, const TExShownParts& Parts, TDateTime& Kept);

// The messages of the check.
inline constexpr const char* ExMsgAllEmpty = "入力欄が全て空白です．　　";
inline constexpr const char* ExMsgSomeEmpty = "空白の入力欄があります．　　";
inline constexpr const char* ExMsgTime12 = "時刻の入力可能な値は11時59分59秒までです．　　";
inline constexpr const char* ExMsgTime24 = "時刻の入力可能な値は23時59分59秒までです．　　";
inline constexpr const char* ExMsgTimeBad = "時刻が正しくありません．　　";
inline constexpr const char* ExMsgDateBad = "日付が正しくありません（変換できません）．　　";
inline constexpr const char* ExMsgTooEarly = "1873年01月01日(明治6年01月01日)より前の日付は処理できません．　　";
inline constexpr const char* ExMsgEraLimit = "2999年以降は元号に変換できません．　　";
inline constexpr const char* ExMsgCombine = "日付または時刻が正しくありません．　　";
inline constexpr const char* ExMsgBadValue = "正しくない日付時刻型の値がセットされました．　　";

} // namespace zr
