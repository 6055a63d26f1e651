/*
 * Implements the small text, date and version helpers declared alongside it. The era and Western
 * date formatters look up the format word in a static table of rows. Each row maps format words to
 * a printf pattern, which sfmt fills from the era record or the decoded date. A word without a row
 * falls back to the general date formatter in the Western form and to an empty text in the era
 * form. GetSplitItem and FindNameValueLine both split through lines(). Version texts are parsed
 * into records and compared only through PackVersion, so the build number never affects their
 * order.
 */
#include "data/uAccFunction2.h"

#include "data/uAccDateCmp.h"
#include "data/uAccFunction.h"
#include "platform/text.h"

#include <cstdarg>
#include <cstdio>
#include <initializer_list>
#include <limits>
#include <vector>

namespace zr::uAccFunction2 {
namespace {

// printf-style formatting into a 256-byte buffer: output longer than 255 bytes is cut to its first
// 255 bytes, and a formatting error gives an empty text.
std::string sfmt(const char* fmt, ...) {
    char buf[256];
    va_list ap;
    va_start(ap, fmt);
    const int n = std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    return n < 0 ? std::string() : std::string(buf, std::min<std::size_t>(static_cast<std::size_t>(n), sizeof buf - 1));
}

// Exact, case-sensitive match of f against the words; an empty list gives false.
bool isOneOf(std::string_view f, std::initializer_list<std::string_view> words) {
    for (std::string_view w : words)
        if (f == w)
            return true;
    return false;
}

using text::trim;

// Lines as a string list reads them: CR, LF and CR LF end a line; a final empty line is dropped.
std::vector<std::string> lines(std::string_view text) {
    std::vector<std::string> out;
    std::size_t i = 0;
    // The loop stops once i reaches the end, so a text ending in a break yields no trailing empty
    // line: "a\n" gives one line, and "" gives none.
    while (i < text.size()) {
        std::size_t j = i;
        while (j < text.size() && text[j] != '\r' && text[j] != '\n')
            ++j;
        out.emplace_back(text.substr(i, j - i));
        // CR followed by LF counts as one break, so "a\r\nb" gives two lines, not three; a lone CR
        // or a lone LF is also one break.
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

// Which part of the era record a text kind shows: 0 none, 1 the name, 2 the sign, 3 the sign in the
// slash form and the name in the 年/月/日 form, anything else the name.
enum class EraPart { None, Name, Sign };
EraPart eraText(std::int32_t kind, bool slash) {
    switch (kind) {
    case 0: return EraPart::None;
    case 2: return EraPart::Sign;
    case 3: return slash ? EraPart::Sign : EraPart::Name;
    default: return EraPart::Name;
    }
}

// One row of a formatter's table: the format words it serves and the pattern it writes with.
struct FormatRow {
    std::initializer_list<std::string_view> words;
    const char* pattern;
    // When true, the year is printed modulo 100, so 2024 becomes 24.
    bool twoDigitYear = false;
};

// Returns the first row that lists f, so when a word appears in two rows the earlier row wins;
// null when no row lists it.
template <std::size_t N>
const FormatRow* findRow(const FormatRow (&rows)[N], std::string_view f) {
    for (const FormatRow& row : rows)
        if (isOneOf(f, row.words))
            return &row;
    return nullptr;
}

// The era form of a date after its row; "" for a format word without a row.
template <std::size_t N>
std::string eraForm(const FormatRow (&rows)[N], std::string_view f, EraPart part, TDateTime date) {
    const FormatRow* row = findRow(rows, f);
    if (!row)
        return "";
    // The era record is taken from the date part only; any time of day is dropped.
    const TWarekiRec w = uAccDateCmp::DateToWareki(date::dateOf(date));
    // Kind None gives an empty era text, which leaves a leading blank in patterns such as "%s
    // %.2d"; the callers trim it for kind 0.
    const std::string era = part == EraPart::None ? "" : part == EraPart::Sign ? w.Sign : w.Name;
    // Patterns use a prefix of (era, year, month, day); the rest is ignored.
    return sfmt(row->pattern, era.c_str(), int(w.Year), int(w.Month), int(w.Day));
}

// The Western form after its row; a format word without a row is written as a date format.
template <std::size_t N>
std::string westernForm(const FormatRow (&rows)[N], std::string_view f, TDateTime date) {
    const FormatRow* row = findRow(rows, f);
    if (!row)
        return date::format(f, date);
    const date::YMD d = date::decode(date::dateOf(date));
    // Example: the row "%2d/%2d/%2d" with twoDigitYear set and the date 2024-03-05 gives "24/ 3/
    // 5".
    return sfmt(row->pattern, row->twoDigitYear ? d.year % 100 : d.year, d.month, d.day);
}

// Last resort when a formatter throws: the fallback format, or "" if that throws too.
std::string formatOr(std::string_view fallback, TDateTime date) {
    try {
        return date::format(fallback, date);
    } catch (const std::exception&) {
        return "";
    }
}

} // namespace

// Negating in unsigned arithmetic gives even the most negative int64 its magnitude without
// overflow. A comma goes before each digit whose count of remaining digits is a multiple of three:
// 1234567 has 7 digits, so commas go before indexes 1 and 4, giving 1,234,567.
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

// Each occurrence of the delimiter becomes CR LF and the result is split by lines(), so line
// breaks already in Text also separate items. With "a,b,,c" and ",", item 3 is "" and item 4 is
// "c". A trailing delimiter adds no empty item, because lines() drops a final empty line. An empty
// delimiter splits at line breaks only.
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

// 256 zeros go in front and RightFixStr takes the last N CP932 bytes, so "12" with N = 5 gives
// "00012". A text longer than N is cut from the left.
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

// Only the part before the first "=" is compared, folding ASCII case and without trimming, so
// "Name =x" does not match "Name".
std::string FindNameValueLine(std::string_view Text, std::string_view Name) {
    if (Text.empty() || Name.empty())
        return "";
    for (const std::string& line : lines(Text)) {
        const std::size_t eq = line.find('=');
        if (eq != std::string::npos && text::equalsIgnoreCaseAscii(std::string_view(line).substr(0, eq), Name))
            return line;
    }
    return "";
}

// Any parse failure gives 0, the same value as the zero date.
TDateTime StrToDateFixed(std::string_view Text) {
    TDateTime value = 0;
    return date::tryParse(Text, value) ? value : 0;
}

std::string KikanToStr(TDate Start, TDate End) {
    // Each date is formatted on its own: a date that fails to format leaves its side empty, and "
    // ～ " stays between the two sides.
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

// Built once and kept for the program's life; a column sized from these texts fits KikanToStr
// output only while they stay at least as wide as any text it writes.
const std::vector<std::string>& KikanWidestTexts() {
    static const std::vector<std::string> texts{"2088/08/28 ～ 2088/08/28", "M 88/08/28 ～ M 88/08/28"};
    return texts;
}

std::string FormatWarekiSlash(std::string_view F, std::int32_t Kind, TDateTime Date) {
    // Era form: the era text, then era year, month and day as far as the pattern uses them.
    static const FormatRow eraRows[] = {
        {{"yyyy/mm/dd", "yy/mm/dd"}, "%s %.2d/%.2d/%.2d"},
        {{"yyyy/mm", "yy/mm"}, "%s %.2d/%.2d"},
        {{"yyyy", "yy"}, "%s %.2d"},
        {{"yyyy/m/d", "yy/m/d", "y/m/d"}, "%s %2d/%2d/%2d"},
        {{"yyyy/m", "yy/m", "y/m"}, "%s %2d/%2d"},
        {{"y"}, "%s %2d"},
        {{"yy2/mm/dd"}, "%s%.2d/%.2d/%.2d"},
    };
    // Western form: year (four digits, or two where marked), month and day.
    static const FormatRow westernRows[] = {
        {{"yyyy/m/d"}, "%4d/%2d/%2d"},
        {{"yy/m/d", "y/m/d"}, "%2d/%2d/%2d", true},
        {{"yyyy/m"}, "%4d/%2d"},
        // The list holds "y/m/" with its trailing slash; "y/m" itself is written as a date format.
        {{"yy/m", "y/m/"}, "%2d/%2d", true},
    };
    // Any exception from era or date formatting falls back to the plain "yyyy/mm/dd" text.
    try {
        if (SysDef.WarekiDisp == 1) {
            std::string r = eraForm(eraRows, F, eraText(Kind, true), Date);
            // Kind 0 has no era text, so the leading blank left by the pattern is trimmed; kind 3
            // removes every blank, including the padding of the %2d fields.
            if (Kind == 0)
                r = trim(r);
            else if (Kind == 3)
                r = uAccFunction::DeleteAllSpace(r);
            return r;
        }
        // "yy2/mm/dd" has no Western row, so it is written as a date with a two-digit year.
        if (F == "yy2/mm/dd")
            return date::format("yy/mm/dd", Date);
        return westernForm(westernRows, F, Date);
    } catch (const std::exception&) {
        return formatOr("yyyy/mm/dd", Date);
    }
}

std::string FormatWarekiKanji(std::string_view F, std::int32_t Kind, TDateTime Date) {
    static const FormatRow eraRows[] = {
        {{"yyyy年mm月dd日", "yy年mm月dd日"}, "%s %.2d年%.2d月%.2d日"},
        {{"yyyy年mm月", "yy年mm月"}, "%s %.2d年%.2d月"},
        {{"yyyy年", "yy年"}, "%s %.2d年"},
        {{"yyyy年m月d日", "yy年m月d日", "y年m月d日"}, "%s %2d年%2d月%2d日"},
        {{"yyyy年m月", "yy年m月", "y年m月"}, "%s %2d年%2d月"},
        {{"y"}, "%s %2d年"},
        {{"yyyy年 m月 d日", "yy年 m月 d日", "y年 m月 d日"}, "%s %2d年 %d月 %d日"},
        {{"yyyy年 m月", "yy年 m月", "y年 m月"}, "%s %2d年 %d月"},
        {{"yyyy年 mm月 dd日", "yy年 mm月 dd日"}, "%s %.2d年 %.2d月 %.2d日"},
        {{"yyyy年 mm月", "yy年 mm月"}, "%s %.2d年 %.2d月"},
    };
    static const FormatRow westernRows[] = {
        {{"yyyy年m月d日"}, "%4d年%2d月%2d日"},
        {{"yy年m月d日", "y年m月d日"}, "%2d年%2d月%2d日", true},
        {{"yyyy年m月"}, "%4d年%2d月"},
        {{"yy年m月", "y年m月"}, "%.2d年%2d月", true},
        {{"yyyy年 m月 d日"}, "%4d年 %d月 %d日"},
        {{"yyyy年 m月"}, "%4d年 %d月"},
        {{"yy年 m月 d日", "y年 m月 d日"}, "%.2d年 %d月 %d日", true},
        {{"yy年 m月", "y年 m月"}, "%.2d年 %d月", true},
    };
    try {
        if (SysDef.WarekiDisp == 1) {
            std::string r = eraForm(eraRows, F, eraText(Kind, false), Date);
            // In this form kind 3 gets no blank removal.
            return Kind == 0 ? trim(r) : r;
        }
        return westernForm(westernRows, F, Date);
    } catch (const std::exception&) {
        return formatOr("yyyy年mm月dd日", Date);
    }
}

// The record is reset first, so no field from an earlier parse survives. "1.2" gives major 1,
// minor 2, and release and build 0; in "1..3" minor is 0 because the empty part is no number.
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
    auto part = [&](std::size_t i) { return i < parts.size() ? text::toInt32Def(parts[i], 0) : 0; };
    Version.Major = part(0);
    Version.Minor = part(1);
    Version.Release = part(2);
    Version.Build = part(3);
    Version.Text = std::string(Text);
}

// Example: 1.2.3 packs to 65536 + 512 + 3 = 66051. A minor or release of 256 or more spills into
// the next field up.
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
