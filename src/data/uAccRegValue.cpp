/*
 * Converts settings values between stored texts and the tagged TAccValue. wordOf maps a type word
 * to a Word, and the double and date-time words are known only to the ACCREG store.
 * TypeWordTextToValue parses the text with the matching Parse* reader and falls back to a zero of
 * that kind. TypeWordValueToText first coerces the value with an as* accessor, then renders it
 * with a Format* writer. Money is held as a 64-bit count of ten-thousandths and dates as day
 * serials, so conversions scale by 10000 or floor the serial.
 */
#include "data/uAccRegValue.h"

#include "data/DateSerial.h"
#include "platform/text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace zr {
namespace {

using text::upperAscii;

// Strips ASCII spaces only, from both ends. An empty or all-space text becomes empty, which the
// integer, money and double readers then reject.
std::string trimBlanks(const std::string& s) {
    const auto b = s.find_first_not_of(' ');
    if (b == std::string::npos)
        return {};
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

enum class Word { Text, Bool, Date, Integer, Money, Double, DateTime, Unknown };

// Words are compared as exact byte strings. Under SysReg the double and date-time words fall
// through to Unknown, which the callers turn into the error text or a null column.
Word wordOf(const std::string& typeWord, TypeWordStore store) {
    if (typeWord == "文字") return Word::Text;
    if (typeWord == "論理") return Word::Bool;
    if (typeWord == "日付") return Word::Date;
    if (typeWord == "整数") return Word::Integer;
    if (typeWord == "金額") return Word::Money;
    if (store == TypeWordStore::AccReg) {
        if (typeWord == "実数") return Word::Double;
        if (typeWord == "日時") return Word::DateTime;
    }
    return Word::Unknown;
}

} // namespace

TAccValue TAccValue::Text(std::string s) { TAccValue v; v.kind = Kind::Text; v.text = std::move(s); return v; }
TAccValue TAccValue::Bool(bool b) { TAccValue v; v.kind = Kind::Boolean; v.boolean = b; return v; }
TAccValue TAccValue::Date(double serial) { TAccValue v; v.kind = Kind::Date; v.number = serial; return v; }
TAccValue TAccValue::Int(int32_t i) { TAccValue v; v.kind = Kind::Integer; v.integer = i; return v; }
TAccValue TAccValue::Money(int64_t m) { TAccValue v; v.kind = Kind::Money; v.money = m; return v; }
TAccValue TAccValue::Double(double d) { TAccValue v; v.kind = Kind::Double; v.number = d; return v; }
TAccValue TAccValue::DateTime(double serial) { TAccValue v; v.kind = Kind::DateTime; v.number = serial; return v; }

std::string TAccValue::asText() const {
    switch (kind) {
    case Kind::Text: return text;
    case Kind::Boolean: return BoolToText(boolean);
    case Kind::Date: return FormatAccDate(number);
    case Kind::Integer: return std::to_string(integer);
    case Kind::Money: return FormatAccMoney(money);
    case Kind::Double: return FormatAccDouble(number);
    case Kind::DateTime: return FormatAccDateTime(number);
    }
    return {};
}

// Date, Double and DateTime share the default branch, so any nonzero serial or number reads as
// true.
bool TAccValue::asBool() const {
    switch (kind) {
    case Kind::Text: return TextToBool(text);
    case Kind::Boolean: return boolean;
    case Kind::Integer: return integer != 0;
    case Kind::Money: return money != 0;
    default: return number != 0;
    }
}

int32_t TAccValue::asInteger() const {
    switch (kind) {
    case Kind::Text: return ParseAccInteger(text).value_or(0);
    case Kind::Boolean: return boolean ? 1 : 0;
    case Kind::Integer: return integer;
    // Money is divided by 10000 and rounded half away from zero, so 25000 (2.5) gives 3.
    case Kind::Money: return static_cast<int32_t>(std::llround(money / 10000.0));
    default: {
        const double r = std::round(number);
        // A rounded double outside int32 gives 0; NaN fails both comparisons and also gives 0.
        if (!(r >= std::numeric_limits<int32_t>::min() && r <= std::numeric_limits<int32_t>::max()))
            return 0;
        return static_cast<int32_t>(r);
    }
    }
}

int64_t TAccValue::asMoney() const {
    switch (kind) {
    case Kind::Text: return ParseAccMoney(text).value_or(0);
    case Kind::Boolean: return boolean ? 10000 : 0;
    case Kind::Integer: return int64_t{integer} * 10000;
    case Kind::Money: return money;
    // Doubles and serials are scaled and rounded, so 1.23456 becomes 12346.
    default: return std::llround(number * 10000.0);
    }
}

double TAccValue::asDouble() const {
    switch (kind) {
    case Kind::Text: return ParseAccDouble(text).value_or(0);
    case Kind::Boolean: return boolean ? 1 : 0;
    case Kind::Integer: return integer;
    case Kind::Money: return money / 10000.0;
    default: return number;
    }
}

// Text is read as a date-time so a time part survives. Boolean, Integer and Money go through
// asDouble, so Money 15000 gives serial 1.5.
double TAccValue::asDateSerial() const {
    switch (kind) {
    case Kind::Text: return ParseAccDateTime(text).value_or(0);
    case Kind::Date:
    case Kind::DateTime:
    case Kind::Double: return number;
    default: return asDouble();
    }
}

bool TextToBool(const std::string& text) { return upperAscii(text) == "TRUE"; }

std::string BoolToText(bool flag) { return flag ? "TRUE" : "FALSE"; }

std::optional<int32_t> ParseAccInteger(const std::string& text) {
    const std::string s = trimBlanks(text);
    int32_t v = 0;
    const char* b = s.data();
    // A single leading '+' is skipped because from_chars accepts only '-'. Empty text, a lone '+',
    // trailing characters or a value outside int32 all give nullopt.
    if (!s.empty() && s[0] == '+')
        ++b;
    const auto [p, ec] = std::from_chars(b, s.data() + s.size(), v);
    if (ec != std::errc() || p != s.data() + s.size() || b == s.data() + s.size())
        return std::nullopt;
    return v;
}

std::optional<int64_t> ParseAccMoney(const std::string& text) {
    std::string s = trimBlanks(text);
    bool negative = false;
    if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
        negative = s[0] == '-';
        s.erase(0, 1);
    }
    const auto dot = s.find('.');
    std::string whole = s.substr(0, dot);
    std::string frac = dot == std::string::npos ? "" : s.substr(dot + 1);
    // A lone sign or a lone point leaves both parts empty and is rejected.
    if (whole.empty() && frac.empty())
        return std::nullopt;
    // Only digits may stand around the point, so "1,000" or "1e3" is refused. At most 14 whole
    // digits keep whole × 10000 plus the fraction inside int64.
    if ((!whole.empty() && !text::allDigits(whole)) || (!frac.empty() && !text::allDigits(frac)) || whole.size() > 14)
        return std::nullopt;
    int64_t v = whole.empty() ? 0 : std::stoll(whole) * 10000;
    // Four decimals; the fifth rounds half away from zero.
    std::string four = (frac + "0000").substr(0, 4);
    v += std::stoll(four);
    // Example: "1.23456" gives 10000 + 2345 = 12345, then the '6' adds 1 for 12346. The sign is
    // applied after rounding, so "-1.23456" gives -12346.
    if (frac.size() > 4 && frac[4] >= '5')
        v += 1;
    return negative ? -v : v;
}

std::optional<double> ParseAccDouble(const std::string& text) {
    const std::string s = trimBlanks(text);
    if (s.empty())
        return std::nullopt;
    // Only digits, signs, points and exponent letters pass, which rejects texts such as "inf" or
    // "nan" that from_chars would otherwise read.
    for (char c : s)
        if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E'))
            return std::nullopt;
    double v = 0;
    const char* b = s.data();
    if (s[0] == '+')
        ++b;
    const auto [p, ec] = std::from_chars(b, s.data() + s.size(), v);
    if (ec != std::errc() || p != s.data() + s.size())
        return std::nullopt;
    return v;
}

std::optional<double> ParseAccDate(const std::string& text) {
    const std::string s = trimBlanks(text);
    TDateTime v = 0;
    // Any space or colon marks a time part and is refused, so only date-only texts pass here;
    // ParseAccDateTime takes both forms.
    if (s.find(' ') != std::string::npos || s.find(':') != std::string::npos || !date::tryParse(s, v))
        return std::nullopt;
    return v;
}

std::optional<double> ParseAccDateTime(const std::string& text) {
    TDateTime v = 0;
    if (!date::tryParse(trimBlanks(text), v))
        return std::nullopt;
    return v;
}

std::string FormatAccMoney(int64_t m) {
    const bool negative = m < 0;
    // The magnitude is taken in unsigned arithmetic, so the most negative int64 needs no signed
    // negation. Example: -12300 splits into 1 and 2300, the fraction is padded to four digits and
    // its trailing zeros cut, giving "-1.23". 50000 gives "5" with no point.
    const uint64_t a = negative ? 0 - static_cast<uint64_t>(m) : static_cast<uint64_t>(m);
    std::string s = std::to_string(a / 10000);
    std::string frac = std::to_string(a % 10000);
    frac.insert(0, 4 - frac.size(), '0');
    while (!frac.empty() && frac.back() == '0')
        frac.pop_back();
    if (!frac.empty())
        s += "." + frac;
    return negative ? "-" + s : s;
}

std::string FormatAccDouble(double d) {
    char buf[64];
    const auto [p, ec] = std::to_chars(buf, buf + sizeof buf, d);
    // to_chars with no format gives the shortest text that reads back to the same double; a failed
    // conversion yields "0".
    return ec == std::errc() ? std::string(buf, p) : std::string("0");
}

std::string FormatAccDate(double serial) {
    if (serial == 0)
        return {};
    // Flooring drops any time of day before formatting.
    return date::format("yyyy/mm/dd", std::floor(serial));
}

std::string FormatAccDateTime(double serial) { return date::format("yyyy/mm/dd hh:nn:ss", serial); }

TAccValue TypeWordTextToValue(const std::string& typeWord, const std::string& text, TypeWordStore store) {
    switch (wordOf(typeWord, store)) {
    case Word::Text: return TAccValue::Text(text);
    case Word::Bool:
        // SYSREG accepts only the exact text "TRUE"; ACCREG also accepts "true" or "True" through
        // TextToBool.
        return TAccValue::Bool(store == TypeWordStore::SysReg ? text == "TRUE" : TextToBool(text));
    // Unreadable texts give a zero value of the word's kind rather than an error; only an unknown
    // word gives the error text.
    case Word::Date: return TAccValue::Date(ParseAccDate(text).value_or(0));
    case Word::Integer: return TAccValue::Int(ParseAccInteger(text).value_or(0));
    case Word::Money: return TAccValue::Money(ParseAccMoney(text).value_or(0));
    case Word::Double: return TAccValue::Double(ParseAccDouble(text).value_or(0));
    case Word::DateTime: return TAccValue::DateTime(ParseAccDateTime(text).value_or(0));
    case Word::Unknown: break;
    }
    return TAccValue::Text(kDataTypeError);
}

std::optional<std::string> TypeWordValueToText(const std::string& typeWord, const TAccValue& value,
                                               TypeWordStore store) {
    switch (wordOf(typeWord, store)) {
    case Word::Text: return value.asText();
    case Word::Bool: return BoolToText(value.asBool());
    // The serial is floored here, and FormatAccDate renders a zero serial, such as one from an
    // unparsable text value, as an empty string.
    case Word::Date: return FormatAccDate(std::floor(value.asDateSerial()));
    case Word::Integer: return std::to_string(value.asInteger());
    case Word::Money: return FormatAccMoney(value.asMoney());
    case Word::Double: return FormatAccDouble(value.asDouble());
    case Word::DateTime: return FormatAccDateTime(value.asDateSerial());
    case Word::Unknown: break;
    }
    return std::nullopt;
}

} // namespace zr
