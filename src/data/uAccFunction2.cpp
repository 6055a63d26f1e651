#include "data/uAccFunction2.h"

#include "data/uAccDateCmp.h"
#include "data/uAccFunction.h"

#include <cstdarg>
#include <cstdio>
#include <initializer_list>
#include <limits>
#include <vector>

namespace zr::uAccFunction2 {
namespace {

std::string sfmt(const char* fmt, ...) {
    char buf[256];
    va_list ap;
    va_start(ap, fmt);
    const int n = std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    return n < 0 ? std::string() : std::string(buf, std::min<std::size_t>(static_cast<std::size_t>(n), sizeof buf - 1));
}

bool isOneOf(std::string_view f, std::initializer_list<std::string_view> words) {
    for (std::string_view w : words)
        if (f == w)
            return true;
    return false;
}

std::string trim(std::string_view s) {
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ')
        s.remove_prefix(1);
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ')
        s.remove_suffix(1);
    return std::string(s);
}

// Lines as a string list reads them: CR, LF and CR LF end a line; a final empty line is dropped.
std::vector<std::string> lines(std::string_view text) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t j = i;
        while (j < text.size() && text[j] != '\r' && text[j] != '\n')
            ++j;
        out.emplace_back(text.substr(i, j - i));
        if (j < text.size() && text[j] == '\r') {
            ++j;
            if (j < text.size() && text[j] == '\n')
                ++j;
        } else if (j < text.size()) {
            ++j;
        }
        i = j;
    }
    return out;
}

char fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

bool sameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (fold(a[i]) != fold(b[i]))
            return false;
    return true;
}

// Integer conversion that gives 0 for anything but a whole number (leading blanks and a sign allowed,
// "$" or "0x" for hexadecimal).
std::int32_t toIntDef0(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && s[i] == ' ')
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        negative = s[i++] == '-';
    int base = 10;
    if (i < s.size() && s[i] == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    if (i >= s.size())
        return 0;
    long long value = 0;
    for (; i < s.size(); ++i) {
        const char c = fold(s[i]);
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else
            return 0;
        value = value * base + d;
        if (value > static_cast<long long>(std::numeric_limits<std::int32_t>::max()) + 1)
            return 0;
    }
    if (negative)
        value = -value;
    if (value > std::numeric_limits<std::int32_t>::max() || value < std::numeric_limits<std::int32_t>::min())
        return 0;
    return static_cast<std::int32_t>(value);
}

// The era text of a date for a text kind of the two formatters.
std::string eraText(const TWarekiRec& w, std::int32_t kind, bool slash) {
    switch (kind) {
    case 0: return "";
    case 2: return w.Sign;
    case 3: return slash ? w.Sign : w.Name;
    default: return w.Name;
    }
}

std::string formatOr(std::string_view fallback, TDateTime date) {
    try {
        return date::format(fallback, date);
    } catch (const std::exception&) {
        return "";
    }
}

} // namespace

std::string IntToCommaStr(std::int64_t Value) {
    const bool negative = Value < 0;
    std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(Value) : static_cast<std::uint64_t>(Value);
    std::string digits = std::to_string(magnitude);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += ',';
        out += digits[i];
    }
    return negative ? "-" + out : out;
}

std::string GetSplitItem(std::string_view Text, std::string_view Delimiter, std::int32_t Number) {
    std::string replaced;
    if (Delimiter.empty()) {
        replaced = Text;
    } else {
        std::size_t from = 0;
        for (std::size_t at = Text.find(Delimiter); at != std::string_view::npos; at = Text.find(Delimiter, from)) {
            replaced.append(Text.substr(from, at - from));
            replaced += "\r\n";
            from = at + Delimiter.size();
        }
        replaced.append(Text.substr(from));
    }
    const std::vector<std::string> items = lines(replaced);
    if (Number < 1 || static_cast<std::size_t>(Number) > items.size())
        return "";
    return items[static_cast<std::size_t>(Number) - 1];
}

std::string ZeroPadStr(std::string_view Text, std::int32_t N) {
    return uAccFunction::RightFixStr(std::string(256, '0') + std::string(Text), N);
}

std::string DeleteTabCrLf(std::string_view Text) {
    std::string out;
    for (char c : Text)
        if (c != '\t' && c != '\r' && c != '\n')
            out += c;
    return out;
}

std::string FindNameValueLine(std::string_view Text, std::string_view Name) {
    if (Text.empty() || Name.empty())
        return "";
    for (const std::string& line : lines(Text)) {
        const std::size_t eq = line.find('=');
        if (eq != std::string::npos && sameText(std::string_view(line).substr(0, eq), Name))
            return line;
    }
    return "";
}

TDateTime StrToDateFixed(std::string_view Text) {
    TDateTime value = 0;
    return date::tryParse(Text, value) ? value : 0;
}

std::string KikanToStr(TDate Start, TDate End) {
    auto one = [](TDate d) -> std::string {
        try {
            if (SysDef.WarekiDisp == 1) {
                const TWarekiRec w = uAccDateCmp::DateToWareki(d);
                return sfmt("%s %.2d/%.2d/%.2d", w.Sign.c_str(), w.Year, w.Month, w.Day);
            }
            return date::format("yyyy/mm/dd", d);
        } catch (const std::exception&) {
            return "";
        }
    };
    return one(Start) + " ～ " + one(End);
}

std::string FormatWarekiSlash(std::string_view F, std::int32_t Kind, TDateTime Date) {
    try {
        if (SysDef.WarekiDisp == 1) {
            const TWarekiRec w = uAccDateCmp::DateToWareki(date::dateOf(Date));
            const std::string era = eraText(w, Kind, true);
            const char* e = era.c_str();
            std::string r;
            if (isOneOf(F, {"yyyy/mm/dd", "yy/mm/dd"}))
                r = sfmt("%s %.2d/%.2d/%.2d", e, w.Year, w.Month, w.Day);
            else if (isOneOf(F, {"yyyy/mm", "yy/mm"}))
                r = sfmt("%s %.2d/%.2d", e, w.Year, w.Month);
            else if (isOneOf(F, {"yyyy", "yy"}))
                r = sfmt("%s %.2d", e, w.Year);
            else if (isOneOf(F, {"yyyy/m/d", "yy/m/d", "y/m/d"}))
                r = sfmt("%s %2d/%2d/%2d", e, w.Year, w.Month, w.Day);
            else if (isOneOf(F, {"yyyy/m", "yy/m", "y/m"}))
                r = sfmt("%s %2d/%2d", e, w.Year, w.Month);
            else if (F == "y")
                r = sfmt("%s %2d", e, w.Year);
            else if (F == "yy2/mm/dd")
                r = sfmt("%s%.2d/%.2d/%.2d", e, w.Year, w.Month, w.Day);
            if (Kind == 0)
                r = trim(r);
            else if (Kind == 3)
                r = uAccFunction::DeleteAllSpace(r);
            return r;
        }
        const date::YMD d = date::decode(date::dateOf(Date));
        const int yy = d.year % 100;
        if (F == "yyyy/m/d")
            return sfmt("%4d/%2d/%2d", d.year, d.month, d.day);
        if (isOneOf(F, {"yy/m/d", "y/m/d"}))
            return sfmt("%2d/%2d/%2d", yy, d.month, d.day);
        if (F == "yyyy/m")
            return sfmt("%4d/%2d", d.year, d.month);
        // The list holds "y/m/" with its trailing slash; "y/m" itself is written as a date format.
        if (isOneOf(F, {"yy/m", "y/m/"}))
            return sfmt("%2d/%2d", yy, d.month);
        if (F == "yy2/mm/dd")
            return date::format("yy/mm/dd", Date);
        return date::format(F, Date);
    } catch (const std::exception&) {
        return formatOr("yyyy/mm/dd", Date);
    }
}

std::string FormatWarekiKanji(std::string_view F, std::int32_t Kind, TDateTime Date) {
    try {
        if (SysDef.WarekiDisp == 1) {
            const TWarekiRec w = uAccDateCmp::DateToWareki(date::dateOf(Date));
            const std::string era = eraText(w, Kind, false);
            const char* e = era.c_str();
            std::string r;
            if (isOneOf(F, {"yyyy年mm月dd日", "yy年mm月dd日"}))
                r = sfmt("%s %.2d年%.2d月%.2d日", e, w.Year, w.Month, w.Day);
            else if (isOneOf(F, {"yyyy年mm月", "yy年mm月"}))
                r = sfmt("%s %.2d年%.2d月", e, w.Year, w.Month);
            else if (isOneOf(F, {"yyyy年", "yy年"}))
                r = sfmt("%s %.2d年", e, w.Year);
            else if (isOneOf(F, {"yyyy年m月d日", "yy年m月d日", "y年m月d日"}))
                r = sfmt("%s %2d年%2d月%2d日", e, w.Year, w.Month, w.Day);
            else if (isOneOf(F, {"yyyy年m月", "yy年m月", "y年m月"}))
                r = sfmt("%s %2d年%2d月", e, w.Year, w.Month);
            else if (F == "y")
                r = sfmt("%s %2d年", e, w.Year);
            else if (isOneOf(F, {"yyyy年 m月 d日", "yy年 m月 d日", "y年 m月 d日"}))
                r = sfmt("%s %2d年 %d月 %d日", e, w.Year, w.Month, w.Day);
            else if (isOneOf(F, {"yyyy年 m月", "yy年 m月", "y年 m月"}))
                r = sfmt("%s %2d年 %d月", e, w.Year, w.Month);
            else if (isOneOf(F, {"yyyy年 mm月 dd日", "yy年 mm月 dd日"}))
                r = sfmt("%s %.2d年 %.2d月 %.2d日", e, w.Year, w.Month, w.Day);
            else if (isOneOf(F, {"yyyy年 mm月", "yy年 mm月"}))
                r = sfmt("%s %.2d年 %.2d月", e, w.Year, w.Month);
            if (Kind == 0)
                r = trim(r);
            return r;
        }
        const date::YMD d = date::decode(date::dateOf(Date));
        const int yy = d.year % 100;
        if (F == "yyyy年m月d日")
            return sfmt("%4d年%2d月%2d日", d.year, d.month, d.day);
        if (isOneOf(F, {"yy年m月d日", "y年m月d日"}))
            return sfmt("%2d年%2d月%2d日", yy, d.month, d.day);
        if (F == "yyyy年m月")
            return sfmt("%4d年%2d月", d.year, d.month);
        if (isOneOf(F, {"yy年m月", "y年m月"}))
            return sfmt("%.2d年%2d月", yy, d.month);
        if (F == "yyyy年 m月 d日")
            return sfmt("%4d年 %d月 %d日", d.year, d.month, d.day);
        if (F == "yyyy年 m月")
            return sfmt("%4d年 %d月", d.year, d.month);
        if (isOneOf(F, {"yy年 m月 d日", "y年 m月 d日"}))
            return sfmt("%.2d年 %d月 %d日", yy, d.month, d.day);
        if (isOneOf(F, {"yy年 m月", "y年 m月"}))
            return sfmt("%.2d年 %d月", yy, d.month);
        return date::format(F, Date);
    } catch (const std::exception&) {
        return formatOr("yyyy年mm月dd日", Date);
    }
}

void StrToVersionRec(std::string_view Text, TVersionRec& Version) {
    Version = TVersionRec{};
    std::vector<std::string_view> parts;
    if (!Text.empty()) {
        std::size_t from = 0;
        for (std::size_t at = Text.find('.'); at != std::string_view::npos; at = Text.find('.', from)) {
            parts.push_back(Text.substr(from, at - from));
            from = at + 1;
        }
        parts.push_back(Text.substr(from));
    }
    auto part = [&](std::size_t i) { return i < parts.size() ? toIntDef0(parts[i]) : 0; };
    Version.Major = part(0);
    Version.Minor = part(1);
    Version.Release = part(2);
    Version.Build = part(3);
    Version.Text = std::string(Text);
}

std::uint32_t PackVersion(const TVersionRec& V) {
    return static_cast<std::uint32_t>(V.Major) * 65536u + static_cast<std::uint32_t>(V.Minor) * 256u
           + static_cast<std::uint32_t>(V.Release);
}

bool VersionRecGreater(const TVersionRec& A, const TVersionRec& B) { return PackVersion(A) > PackVersion(B); }
bool VersionRecLess(const TVersionRec& A, const TVersionRec& B) { return PackVersion(A) < PackVersion(B); }

bool IsNewerVersion(std::string_view A, std::string_view B) {
    TVersionRec a, b;
    StrToVersionRec(A, a);
    StrToVersionRec(B, b);
    return VersionRecGreater(a, b);
}

bool IsSameOrNewerVersion(std::string_view A, std::string_view B) {
    TVersionRec a, b;
    StrToVersionRec(A, a);
    StrToVersionRec(B, b);
    return !VersionRecLess(a, b);
}

} // namespace zr::uAccFunction2
