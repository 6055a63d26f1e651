/*
 * Converts between calendar dates and the serial day count through a day count from 1970-01-01
 * shifted by a fixed offset, and treats a date-time as whole days plus a fraction of a day.
 * Decoding, the month step and formatting all pass through decode, so they throw outside years 1
 * to 9999. Formatting reads the format word by word and formats again for the composite words;
 * parsing splits text at its first blank into a date part and a time part, each read strictly.
 */
#include "data/DateSerial.h"

#include "data/uAccFunction.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <stdexcept>

namespace zr::date {
namespace {

// Days from 1970-01-01 to the serial origin 1899-12-30.
constexpr std::int64_t kUnixOffset = 25569;

// Counts days from 1970-01-01 in a calendar whose years begin in March, so the leap day comes
// last; an era of 400 years holds 146097 days. Example 1970-01-01: y becomes 1969, era 4, yoe 369,
// doy 306, doe 135080, and 4 × 146097 + 135080 − 719468 = 0.
std::int64_t daysFromCivil(std::int64_t y, int m, int d) {
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// Inverts daysFromCivil: mp counts months from March (0 to 11), so January and February belong to
// the next calendar year, which the (m <= 2) term adds back; z = 0 gives 1970-01-01.
YMD civilFromDays(std::int64_t z) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    return {static_cast<int>(yoe + era * 400 + (m <= 2)), m, d};
}

// The serials of 0001-01-01 and 9999-12-31; decode refuses any serial outside them.
const TDate kFirstSerial = static_cast<TDate>(daysFromCivil(MinYear, 1, 1) + kUnixOffset);
const TDate kLastSerial = static_cast<TDate>(daysFromCivil(MaxYear, 12, 31) + kUnixOffset);

// Zero-pads to width; width 1 pads nothing, so 7 gives "7", and with width 2 it gives "07".
std::string num(int value, int width) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%0*d", width, value);
    return buf;
}

const char* const kDayShort[] = {"日", "月", "火", "水", "木", "金", "土"};
const char* const kDayLong[] = {"日曜日", "月曜日", "火曜日", "水曜日", "木曜日", "金曜日", "土曜日"};

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Reads one unsigned number of at most maxDigits digits.
bool readNumber(std::string_view s, std::size_t& pos, int maxDigits, int& value, int& digits) {
    value = 0;
    digits = 0;
    while (pos < s.size() && isDigit(s[pos])) {
        // A run longer than maxDigits fails at once, so "20245/1/1" is refused rather than split;
        // no digits at all also fails.
        if (++digits > maxDigits)
            return false;
        value = value * 10 + (s[pos] - '0');
        ++pos;
    }
    return digits > 0;
}

bool parseDatePart(std::string_view s, TDate& out) {
    std::size_t pos = 0;
    int y = 0, m = 0, d = 0, yDigits = 0, digits = 0;
    // Each part must be followed by '/', and the day must end the text, so "2024/1/5x" fails.
    if (!readNumber(s, pos, 4, y, yDigits) || pos >= s.size() || s[pos++] != '/')
        return false;
    if (!readNumber(s, pos, 2, m, digits) || pos >= s.size() || s[pos++] != '/')
        return false;
    if (!readNumber(s, pos, 2, d, digits) || pos != s.size())
        return false;
    // Example with current year 2024: threshold 1974, "25" becomes 2025, "80" becomes 2080, which
    // is at least 2074 and so drops to 1980. Three or four digits keep the year as written.
    if (yDigits <= 2) {
        // A short year lies in the hundred years around the current one.
        const int current = yearOf(today());
        const int threshold = current - 50;
        y += current / 100 * 100;
        if (y < threshold)
            y += 100;
        else if (y >= threshold + 100)
            y -= 100;
    }
    // The day is checked against its month here, so "2023/2/29" fails.
    return tryEncode(y, m, d, out);
}

bool parseTimePart(std::string_view s, TDateTime& out) {
    std::size_t pos = 0;
    int h = 0, n = 0, sec = 0, digits = 0;
    if (!readNumber(s, pos, 2, h, digits) || pos >= s.size() || s[pos++] != ':')
        return false;
    if (!readNumber(s, pos, 2, n, digits))
        return false;
    if (pos < s.size()) {
        if (s[pos++] != ':' || !readNumber(s, pos, 2, sec, digits) || pos != s.size())
            return false;
    }
    // Only upper bounds are checked, as readNumber never yields a negative value.
    if (h > 23 || n > 59 || sec > 59)
        return false;
    out = encodeTime(h, n, sec);
    return true;
}

} // namespace

bool isLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int daysInMonth(int year, int month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return 0;
    return month == 2 && isLeapYear(year) ? 29 : days[month - 1];
}

bool isValid(int year, int month, int day) {
    return year >= MinYear && year <= MaxYear && month >= 1 && month <= 12 && day >= 1
           && day <= daysInMonth(year, month);
}

bool tryEncode(int year, int month, int day, TDate& out) {
    if (!isValid(year, month, day))
        return false;
    out = static_cast<TDate>(daysFromCivil(year, month, day) + kUnixOffset);
    return true;
}

TDate encode(int year, int month, int day) {
    TDate out = 0;
    if (!tryEncode(year, month, day, out))
        throw std::invalid_argument("no such date: " + std::to_string(year) + "/" + std::to_string(month)
                                    + "/" + std::to_string(day));
    return out;
}

YMD decode(TDate serial) {
    if (serial < kFirstSerial || serial > kLastSerial)
        throw std::out_of_range("date serial out of range: " + std::to_string(serial));
    return civilFromDays(static_cast<std::int64_t>(serial) - kUnixOffset);
}

int yearOf(TDate serial) { return decode(serial).year; }
int monthOf(TDate serial) { return decode(serial).month; }
int dayOf(TDate serial) { return decode(serial).day; }

int dayOfWeek(TDate serial) {
    // Serial 1 (1899-12-31) was a Sunday.
    int r = (serial - 1) % 7;
    if (r < 0)
        r += 7;
    return r + 1;
}

TDate incMonth(TDate serial, int months) {
    const YMD d = decode(serial);
    // Counts months from year 0 so a step can cross years; the division rounds down for a negative
    // total.
    const std::int64_t total = static_cast<std::int64_t>(d.year) * 12 + (d.month - 1) + months;
    const int y = static_cast<int>(total >= 0 ? total / 12 : (total - 11) / 12);
    const int m = static_cast<int>(total - static_cast<std::int64_t>(y) * 12) + 1;
    const int dim = daysInMonth(y, m);
    // Example 2024/01/31 plus one month: total 24289, y 2024, m 2, whose 29 days clamp the day to
    // 29.
    return encode(y, m, d.day < dim ? d.day : dim);
}

TDate today() {
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    return encode(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

TDateTime now() {
    using namespace std::chrono;
    const auto tp = system_clock::now();
    const std::time_t t = system_clock::to_time_t(tp);
    std::tm local{};
    localtime_r(&t, &local);
    // std::tm holds whole seconds only, so the milliseconds come from the clock's count since the
    // epoch.
    const int ms = static_cast<int>(duration_cast<milliseconds>(tp.time_since_epoch()).count() % 1000);
    return encode(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday)
           + encodeTime(local.tm_hour, local.tm_min, local.tm_sec, ms);
}

// Rounds down, as decodeTime does for its fraction, so the day and the time read back from one
// value add up to it, negative values included.
TDate dateOf(TDateTime value) { return static_cast<TDate>(std::floor(value)); }

TDateTime encodeTime(int hour, int minute, int second, int msec) {
    // Example: 12:00 gives 43200000 / 86400000 = 0.5.
    return (((hour * 60.0 + minute) * 60.0 + second) * 1000.0 + msec) / 86400000.0;
}

void decodeTime(TDateTime value, int& hour, int& minute, int& second, int& msec) {
    const double frac = value - std::floor(value);
    long long ms = std::llround(frac * 86400000.0);
    // A fraction just below 1 can round to a whole day; the clamp gives 23:59:59.999 instead of
    // hour 24.
    if (ms >= 86400000LL)
        ms = 86400000LL - 1;
    msec = static_cast<int>(ms % 1000);
    ms /= 1000;
    second = static_cast<int>(ms % 60);
    ms /= 60;
    minute = static_cast<int>(ms % 60);
    hour = static_cast<int>(ms / 60);
}

std::string format(std::string_view fmt, TDateTime value) {
    if (fmt.empty())
        fmt = "c";
    const TDate day = dateOf(value);
    const YMD d = decode(day);
    int hh = 0, nn = 0, ss = 0, zz = 0;
    decodeTime(value, hh, nn, ss, zz);

    std::string out;
    bool lastWasHour = false;
    std::size_t i = 0;
    while (i < fmt.size()) {
        const char c = fmt[i];
        // Letters match in either case; other bytes, such as those of 年, reach the default branch
        // and are copied unchanged.
        const char lc = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
        if (c == '"' || c == '\'') {
            // An unclosed quote makes the rest of the format literal text.
            const std::size_t end = fmt.find(c, i + 1);
            const std::size_t stop = end == std::string_view::npos ? fmt.size() : end;
            out.append(fmt.substr(i + 1, stop - i - 1));
            i = stop == fmt.size() ? stop : stop + 1;
            continue;
        }
        std::size_t run = 1;
        if (lc == 'y' || lc == 'm' || lc == 'd' || lc == 'h' || lc == 'n' || lc == 's' || lc == 'z'
            || lc == 't') {
            // Gathers the run of one letter, so "yyyy" is one word of length 4.
            while (i + run < fmt.size() && (fmt[i + run] | 0x20) == lc)
                ++run;
        }
        switch (lc) {
        case 'y':
            // One or two letters give the last two digits; three or more give four digits.
            out += run <= 2 ? num(d.year % 100, 2) : num(d.year, 4);
            lastWasHour = false;
            break;
        case 'm':
            // The hour flag survives '/', ':', quoted text and other kept characters, so in
            // "hh:mm" the mm is minutes, while in "yyyy/mm" it is the month.
            if (lastWasHour && run <= 2) {
                out += num(nn, static_cast<int>(run));
            } else if (run <= 2) {
                out += num(d.month, static_cast<int>(run));
            } else {
                out += std::to_string(d.month) + "月";
            }
            lastWasHour = false;
            break;
        case 'd':
            if (run <= 2)
                out += num(d.day, static_cast<int>(run));
            else if (run == 3)
                out += kDayShort[dayOfWeek(day) - 1];
            else if (run == 4)
                out += kDayLong[dayOfWeek(day) - 1];
            else if (run == 5)
                out += format(ShortDateFormat, day);
            else
                out += format(LongDateFormat, day);
            lastWasHour = false;
            break;
        case 'h':
            out += num(hh, run >= 2 ? 2 : 1);
            lastWasHour = true;
            break;
        case 'n':
            out += num(nn, run >= 2 ? 2 : 1);
            lastWasHour = false;
            break;
        case 's':
            out += num(ss, run >= 2 ? 2 : 1);
            lastWasHour = false;
            break;
        case 'z':
            out += num(zz, run >= 3 ? 3 : 1);
            lastWasHour = false;
            break;
        case 'c':
            out += format(ShortDateFormat, day);
            // The time follows only when it is not exactly midnight.
            if (hh || nn || ss || zz)
                out += " " + format(LongTimeFormat, value);
            lastWasHour = false;
            break;
        case 't':
            out += format(run >= 2 ? LongTimeFormat : ShortTimeFormat, value);
            lastWasHour = false;
            break;
        case '/':
            out += '/';
            break;
        case ':':
            out += ':';
            break;
        default:
            out += c;
            break;
        }
        i += run;
    }
    return out;
}

bool tryParse(std::string_view text, TDateTime& out) {
    const std::string_view s = uAccFunction::TrimView(text);
    if (s.empty())
        return false;
    const std::size_t blank = s.find(' ');
    // The first blank splits date from time; the rest is trimmed again, so several blanks may
    // separate them.
    const std::string_view first = blank == std::string_view::npos ? s : s.substr(0, blank);
    TDate day = 0;
    if (first.find('/') != std::string_view::npos) {
        if (!parseDatePart(first, day))
            return false;
        if (blank == std::string_view::npos) {
            out = day;
            return true;
        }
        TDateTime time = 0;
        if (!parseTimePart(uAccFunction::TrimView(s.substr(blank)), time))
            return false;
        out = day + time;
        return true;
    }
    TDateTime time = 0;
    // Without a '/', the text must be one time alone, so any blank fails.
    if (blank != std::string_view::npos || !parseTimePart(s, time))
        return false;
    out = time;
    return true;
}

} // namespace zr::date
