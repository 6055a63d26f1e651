/*
 * Byte-wise text helpers: ASCII case mapping, trimming, digit tests, 32-bit integer parsing and
 * UTF-8 lead-byte lengths. upper and lower change only 'a'–'z' and 'A'–'Z', so every other byte
 * passes through.
 */
#include "platform/text.h"

namespace zr::text {

namespace {

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
// The unsigned compare keeps bytes 0x80 and above, parts of multi-byte characters, from being
// taken for blanks.
bool blankOrControl(char c) { return static_cast<unsigned char>(c) <= ' '; }

} // namespace

std::string upperAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = upper(c);
    return out;
}

std::string lowerAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = lower(c);
    return out;
}

bool equalsIgnoreCaseAscii(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (upper(a[i]) != upper(b[i]))
            return false;
    return true;
}

bool allDigits(std::string_view s) {
    if (s.empty())
        return false;
    for (char c : s)
        if (c < '0' || c > '9')
            return false;
    return true;
}

std::string_view trimView(std::string_view s) {
    while (!s.empty() && blankOrControl(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && blankOrControl(s.back()))
        s.remove_suffix(1);
    return s;
}

std::string trim(std::string_view s) { return std::string(trimView(s)); }

bool parseInt32(std::string_view s, std::int32_t& value) {
    std::size_t i = 0;
    // Only spaces are skipped; a tab, or a blank after the digits, makes the text fail.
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
        return false;
    long long v = 0;
    for (; i < s.size(); ++i) {
        const char c = lower(s[i]);
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else
            return false;
        v = v * base + digit;
        // Stopping above FFFFFFFF keeps v far inside long long and rejects overlong texts early.
        if (v > 0xFFFFFFFFLL)
            return false;
    }
    // Example: "$FFFFFFFF" gives 4294967295, minus 2^32 is -1; "-$80000000" skips this and becomes
    // INT32_MIN, while "2147483648" in decimal fails the range check below.
    if (base == 16 && !negative && v > INT32_MAX) // a hexadecimal text names the 32-bit pattern
        v -= 0x100000000LL;
    if (negative)
        v = -v;
    if (v < INT32_MIN || v > INT32_MAX)
        return false;
    value = static_cast<std::int32_t>(v);
    return true;
}

std::int32_t toInt32Def(std::string_view s, std::int32_t def) {
    std::int32_t v = def;
    return parseInt32(s, v) ? v : def;
}

std::size_t utf8Length(unsigned char lead) {
    if (lead < 0x80)
        return 1;
    if ((lead & 0xE0) == 0xC0)
        return 2;
    if ((lead & 0xF0) == 0xE0)
        return 3;
    if ((lead & 0xF8) == 0xF0)
        return 4;
    // A continuation byte (0x80–0xBF) or a lead of 0xF8 and above falls here.
    return 1;
}

} // namespace zr::text
