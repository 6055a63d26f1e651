#pragma once
// Dates as the accounting data keeps them: a serial day number counted from 1899-12-30 (serial 0,
// which also stands for "no date"). Every date shown or parsed here uses the program's fixed formats
// ("yyyy/MM/dd", "hh:mm:ss"), never the locale of the machine.
#include <cstdint>
#include <string>
#include <string_view>

namespace zr {

using TDate = std::int32_t;     // days since 1899-12-30; 0 = no date
using TDateTime = double;       // the same day count, the fraction being the time of day
using Currency = std::int64_t;  // money in 1/10000 yen

namespace date {

constexpr int MinYear = 1;
constexpr int MaxYear = 9999;

// The program's fixed date and time formats.
inline constexpr std::string_view ShortDateFormat = "yyyy/MM/dd";
inline constexpr std::string_view LongDateFormat = "yyyy年MM月dd日";
inline constexpr std::string_view ShortTimeFormat = "hh:mm";
inline constexpr std::string_view LongTimeFormat = "hh:mm:ss";

struct YMD {
    int year = 0;
    int month = 0;
    int day = 0;
    friend bool operator==(const YMD&, const YMD&) = default;
};

bool isLeapYear(int year);
int daysInMonth(int year, int month);           // 0 for a month outside 1-12
bool isValid(int year, int month, int day);     // years 1-9999

bool tryEncode(int year, int month, int day, TDate& out);
TDate encode(int year, int month, int day);     // throws std::invalid_argument for no such day
YMD decode(TDate serial);                        // throws std::out_of_range outside years 1-9999
int yearOf(TDate serial);
int monthOf(TDate serial);
int dayOf(TDate serial);

// 1 = Sunday … 7 = Saturday.
int dayOfWeek(TDate serial);

// Moves by whole months keeping the day, clamped to the last day of the target month.
TDate incMonth(TDate serial, int months);

TDate today();
TDateTime now();

// Day and time parts of a date-time value.
TDate dateOf(TDateTime value);
TDateTime encodeTime(int hour, int minute, int second, int msec = 0);
void decodeTime(TDateTime value, int& hour, int& minute, int& second, int& msec);

// Formats with the usual date-format words: y/yy/yyyy, m/mm (minutes right after h), mmm/mmmm,
// d/dd/ddd/dddd/ddddd/dddddd, h/hh, n/nn, s/ss, z/zzz, t/tt, c (also for an empty format), "/" and
// ":", quoted literals; everything else is kept.
std::string format(std::string_view fmt, TDateTime value);

// Parses "y/m/d", "y/m/d h:n[:s]" or "h:n[:s]" (a time alone has day 0). A year of one or two digits
// lies within fifty years of the current year. False for anything else.
bool tryParse(std::string_view text, TDateTime& out);

} // namespace date
} // namespace zr
