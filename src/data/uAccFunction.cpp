/*
 * Text helpers that keep UTF-8 strings but measure them in CP932 bytes for fixed-width output,
 * plus money rounding and parsing in Currency units of 1/10000, Shift_JIS byte checks, appending
 * to files and message boxes. eachSjisChar walks the text one character at a time with its CP932
 * width. SjisChars, LeftFixStr, RightFixStr and DeleteAllSpace all build on that walk, so a width
 * rule changed in sjisWidth changes all of them.
 */
#include "data/uAccFunction.h"

#include "data/uAccRecord.h"
#include "platform/cp932.h"
#include "platform/log.h"
#include "platform/text.h"

#include <cerrno>
#include <cstdio>
#include <limits>
#include <system_error>
#include <unistd.h>

namespace zr::uAccFunction {
namespace {

constexpr std::string_view kZenkakuBlank = "\xE3\x80\x80";   // "　" in UTF-8
// The most blanks SpaceStr returns and the longest field the fix functions pad to.
constexpr std::int32_t kMaxSpaces = 510;

// A one-byte character, or a stray byte, counts 1. Otherwise the width is the character's CP932
// length, so a half-width katakana, three bytes in UTF-8, counts 1. A character CP932 cannot hold
// counts 2.
int sjisWidth(std::string_view ch) {
    if (ch.size() == 1)
        return 1;
    try {
        return static_cast<int>(cp932::byteLength(ch));
    } catch (const cp932::ConversionError&) {
        return 2;
    }
}

bool startsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }
bool endsWith(std::string_view s, std::string_view p) {
    return s.size() >= p.size() && s.substr(s.size() - p.size()) == p;
}

} // namespace

namespace {

// Hands each character of utf8 with its CP932 width to f, in order, until f returns false.
template <typename F>
void eachSjisChar(std::string_view utf8, F&& f) {
    std::size_t i = 0;
    while (i < utf8.size()) {
        std::size_t len = text::utf8Length(static_cast<unsigned char>(utf8[i]));
        // A lead byte that announces more bytes than remain is taken as a one-byte character, so
        // the walk never reads past the end.
        if (i + len > utf8.size())
            len = 1;
        const std::string_view ch = utf8.substr(i, len);
        if (!f(SjisChar{ch, sjisWidth(ch)}))
            return;
        i += len;
    }
}

} // namespace

std::vector<SjisChar> SjisChars(std::string_view utf8) {
    std::vector<SjisChar> out;
    // Each character takes at least one byte, so the byte count bounds the number of characters.
    out.reserve(utf8.size());
    eachSjisChar(utf8, [&out](const SjisChar& c) {
        out.push_back(c);
        return true;
    });
    return out;
}

// Tries the strict conversion first and logs its failure. After that, each character is converted
// alone and any that fails becomes '?'.
std::string ToSjisLenient(std::string_view utf8) {
    try {
        return cp932::fromUtf8(utf8);
    } catch (const cp932::ConversionError& e) {
        logPassedOver(lcData(), "strict CP932 conversion", e);
    }
    std::string out;
    for (const SjisChar& c : SjisChars(utf8)) {
        try {
            out += cp932::fromUtf8(c.text);
        } catch (const cp932::ConversionError&) {
            out += '?';
        }
    }
    return out;
}

std::string_view TrimView(std::string_view s) { return text::trimView(s); }

std::string GetPCName() {
    if (ConnectMode == cmTerminalServer)
        return SysDef.WinUserName.empty() ? std::string("ANONYMOUS") : SysDef.WinUserName;
    char buf[200] = {};
    if (gethostname(buf, sizeof buf - 1) != 0 || buf[0] == '\0')
        return "PCNAME-ERROR";
    return buf;
}

// Rounds an amount in 1/10000 units to a whole unit. Mode 0 truncates toward zero, 2 rounds away
// from zero and any other mode rounds halves away from zero. Example: 12345 gives 10000, 20000 and
// 10000 in modes 0, 2 and 1; -15000 in mode 1 gives -20000.
Currency HasuuSyori(std::int32_t Mode, Currency Amount) {
    const Currency yen = Amount / 10000;
    const Currency rest = Amount % 10000;   // same sign as Amount
    Currency result = yen;
    if (Mode == 0) {
        result = yen;
    } else if (Mode == 2) {
        if (rest != 0)
            result = Amount >= 0 ? yen + 1 : yen - 1;
    } else {
        if (rest >= 5000)
            result = yen + 1;
        else if (rest <= -5000)
            result = yen - 1;
    }
    return result * 10000;
}

std::string DateToText(std::int32_t Kind, TDateTime Date) {
    // A zero date gives an empty text. Kind 2 gives a two-digit year, 4 a four-digit date, and any
    // other kind adds hours and minutes.
    if (Date == 0)
        return "";
    if (Kind == 2)
        return date::format("yy/mm/dd", Date);
    if (Kind == 4)
        return date::format("yyyy/mm/dd", Date);
    return date::format("yyyy/mm/dd hh:nn", Date);
}

std::string TrimZenkaku(std::string_view Text) {
    std::string_view s = TrimView(Text);
    for (;;) {
        if (startsWith(s, kZenkakuBlank)) {
            s = TrimView(s.substr(kZenkakuBlank.size()));
        } else if (endsWith(s, kZenkakuBlank)) {
            s = TrimView(s.substr(0, s.size() - kZenkakuBlank.size()));
        } else {
            break;
        }
    }
    return std::string(s);
}

std::string DeleteAllSpace(std::string_view Text) {
    std::string out;
    out.reserve(Text.size());
    for (const SjisChar& c : SjisChars(Text)) {
        // Only ASCII spaces and full-width blanks go; tabs and other whitespace stay. Comparing
        // whole characters never splits a multi-byte one.
        if (c.text != " " && c.text != kZenkakuBlank)
            out.append(c.text);
    }
    return out;
}

std::string SpaceStr(std::int32_t N) {
    // A count above 510 gives an empty text, not 510 blanks.
    if (N <= 0 || N > kMaxSpaces)
        return "";
    return std::string(static_cast<std::size_t>(N), ' ');
}

// N is a width in CP932 bytes. Example: "あいう" with N 5 keeps "あい" (4 bytes) and adds one blank for
// the cut, giving "あい ". With N 4 it gives "あい". "ab" with N 4 gives "ab  ". Above 510 no padding
// is added.
std::string LeftFixStr(std::string_view Text, std::int32_t N) {
    if (N <= 0)
        return "";
    std::string out;
    std::int32_t bytes = 0;
    bool cut = false;
    // Character by character without a list of them: names of every asset of an export pass here.
    eachSjisChar(Text, [&](const SjisChar& c) {
        if (bytes + c.width > N) {
            if (bytes < N)
                out += ' ';   // the cut would split this character
            cut = true;
            return false;
        }
        out.append(c.text);
        bytes += c.width;
        return true;
    });
    if (cut)
        return out;
    // Shorter than N: filled with blanks, but never past the blank limit.
    if (bytes < N && N <= kMaxSpaces)
        out.append(static_cast<std::size_t>(N - bytes), ' ');
    return out;
}

// Keeps the rightmost characters that fit into N bytes and pads on the left. Example: "あいう" with N
// 5 gives " いう". "ab" with N 4 gives "  ab".
std::string RightFixStr(std::string_view Text, std::int32_t N) {
    if (N <= 0)
        return "";
    const std::vector<SjisChar> chars = SjisChars(Text);
    std::int32_t bytes = 0;
    std::size_t first = chars.size();
    bool cut = false;
    while (first > 0) {
        const SjisChar& c = chars[first - 1];
        if (bytes + c.width > N) {
            cut = true;
            break;
        }
        bytes += c.width;
        --first;
    }
    std::string out;
    if (cut) {
        // Blank the half character at the cut instead of leaving its second byte alone.
        if (bytes < N)
            out += ' ';
    } else if (bytes < N && N <= kMaxSpaces) {
        out.append(static_cast<std::size_t>(N - bytes), ' ');
    }
    for (std::size_t i = first; i < chars.size(); ++i)
        out.append(chars[i].text);
    return out;
}

// Gives the value in 1/10000 units. Trimmed text with an optional sign, digits, one point and an
// optional exponent is accepted; anything else, and any overflow, gives 0, as do "." and "-".
Currency SafeStrToCurr(std::string_view Text) {
    std::string_view s = TrimView(Text);
    std::size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        negative = s[i++] == '-';
    // Collect the digits and the position of the decimal point.
    std::string digits;
    int fractionDigits = 0;
    bool point = false;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        if (c >= '0' && c <= '9') {
            digits += c;
            if (point)
                ++fractionDigits;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (digits.empty())
        return 0;
    int exponent = 0;
    // The exponent stops growing at 100. Its remaining digits are then left unread, so the test
    // for the end gives 0.
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        bool expNegative = false;
        if (i < s.size() && (s[i] == '+' || s[i] == '-'))
            expNegative = s[i++] == '-';
        std::size_t start = i;
        for (; i < s.size() && s[i] >= '0' && s[i] <= '9' && exponent < 100; ++i)
            exponent = exponent * 10 + (s[i] - '0');
        if (i == start)
            return 0;
        if (expNegative)
            exponent = -exponent;
    }
    if (i != s.size())
        return 0;
    // Value = digits × 10^(exponent - fractionDigits); in 1/10000 that is a shift of +4.
    const int shift = exponent - fractionDigits + 4;
    std::string whole = digits;
    int roundDigit = 0;
    if (shift >= 0) {
        if (shift > 30)
            return 0;
        whole.append(static_cast<std::size_t>(shift), '0');
    } else {
        const std::size_t cut = static_cast<std::size_t>(-shift);
        // When every digit falls below the cut the result is 0 with no rounding. Example: "5e-10".
        if (cut > whole.size()) {
            whole = "0";
        } else {
            // Only the first dropped digit rounds, and halves go away from zero because the sign
            // is applied last. Example: "1.23456" keeps 12345 and its dropped 6 gives 12346.
            roundDigit = whole[whole.size() - cut] - '0';
            whole.resize(whole.size() - cut);
            if (whole.empty())
                whole = "0";
        }
    }
    const auto limit = static_cast<unsigned long long>(std::numeric_limits<Currency>::max());
    unsigned long long value = 0;
    for (char c : whole) {
        const unsigned d = static_cast<unsigned>(c - '0');
        // Checks that value * 10 + d stays at or below the Currency maximum before it is computed.
        if (value > (limit - d) / 10)
            return 0;
        value = value * 10 + d;
    }
    if (roundDigit >= 5) {
        if (value >= limit)
            return 0;
        ++value;
    }
    const auto result = static_cast<Currency>(value);
    return negative ? -result : result;
}

TDate SafeStrToDate(std::string_view Text) {
    // Any ':' gives 0, so a text that carries a time is rejected rather than cut to its date.
    if (Text.find(':') != std::string_view::npos)
        return 0;
    TDateTime value = 0;
    if (!date::tryParse(Text, value))
        return 0;
    return date::dateOf(value);
}

// Everything from the first "//" is dropped. Returns the index of the last item, not the count.
// Items grows as needed but never shrinks, so entries beyond the last one keep earlier values.
// Example: "a,b//x" with "," sets Items[0]="a" and Items[1]="b" and returns 1. An empty text
// returns 0 and leaves Items untouched.
std::int32_t SplitText(std::string_view Text, std::string_view Delimiter, std::vector<std::string>& Items) {
    const std::size_t comment = Text.find("//");
    if (comment != std::string_view::npos)
        Text = Text.substr(0, comment);
    if (Text.empty())
        return 0;
    std::int32_t index = 0;
    auto put = [&](std::string_view item) {
        if (Items.size() <= static_cast<std::size_t>(index))
            Items.resize(static_cast<std::size_t>(index) + 1);
        Items[static_cast<std::size_t>(index)] = std::string(item);
    };
    if (!Delimiter.empty()) {
        for (std::size_t at = Text.find(Delimiter); at != std::string_view::npos; at = Text.find(Delimiter)) {
            put(Text.substr(0, at));
            Text = Text.substr(at + Delimiter.size());
            ++index;
        }
    }
    put(Text);
    return index;
}

// The CP932 lead-byte ranges 0x81-0x9F and 0xE0-0xFC.
bool IsSJISLeadByte(unsigned char B) { return (B >= 0x81 && B <= 0x9F) || (B >= 0xE0 && B <= 0xFC); }

// 0x7F is not a trail byte.
bool IsSJISTrailByte(unsigned char B) { return (B >= 0x40 && B <= 0x7E) || (B >= 0x80 && B <= 0xFC); }

// Same length as Bytes. A lead byte with a bad trail byte is blanked together with it, and a lead
// byte at the very end is blanked. A valid pair is skipped whole, so its trail byte is never read
// as a lead byte.
std::string CorrectSJISStr(std::string_view Bytes) {
    std::string out(Bytes);
    std::size_t i = 0;
    while (i < out.size()) {
        if (!IsSJISLeadByte(static_cast<unsigned char>(out[i]))) {
            ++i;
            continue;
        }
        if (i + 1 >= out.size()) {
            out[i] = ' ';
            break;
        }
        if (!IsSJISTrailByte(static_cast<unsigned char>(out[i + 1]))) {
            out[i] = ' ';
            out[i + 1] = ' ';
        }
        i += 2;
    }
    return out;
}

// Pos counts from 1. A byte is a lead byte only when the byte before it was not one. Example: 0x82
// 0xA0 0x41 gives true, false and false at Pos 1, 2 and 3. A Pos outside 1..size gives the state
// of the last byte.
bool IsSJISLeadByteAt(std::string_view Bytes, std::int32_t Pos) {
    bool lead = false;
    for (std::size_t i = 0; i < Bytes.size(); ++i) {
        lead = !lead && IsSJISLeadByte(static_cast<unsigned char>(Bytes[i]));
        if (static_cast<std::int32_t>(i) + 1 == Pos)
            return lead;
    }
    return lead;
}

// The file is opened, and created, even for no lines. Each line is converted leniently to CP932
// and ends in CRLF, and the batch goes out in one write. The write's errno is kept, because fclose
// can change it.
void AppendLinesToFile(const std::string& FileName, const std::vector<std::string>& Lines) {
    std::FILE* f = std::fopen(FileName.c_str(), "ab");
    if (!f)
        throw std::system_error(errno, std::generic_category(), "cannot open " + FileName);
    std::string data;
    for (const std::string& line : Lines) {
        data += ToSjisLenient(line);
        data += "\r\n";
    }
    const bool written = std::fwrite(data.data(), 1, data.size(), f) == data.size();
    const int writeErr = errno;
    const bool closed = std::fclose(f) == 0;
    if (!written || !closed)
        throw std::system_error(written ? errno : writeErr, std::generic_category(), "cannot write " + FileName);
}

void ShowErrorDetail(const std::string& Message, const std::string& Detail, MsgDlgType DialogType) {
    if (Message.empty() && Detail.empty())
        return;
    std::string text = Message;
    // CR characters separate the message from the detail.
    if (!Detail.empty())
        text += "\r\r[詳細情報]\r" + Detail;
    ui().messageBox(DialogType, text, mbOK);
}

void ShowMessageLines(const std::string& Text, MsgDlgType DialogType) {
    // One item is made in advance, so items[0] exists even when SplitText returns 0 for an empty
    // text. Each comma-separated item becomes its own line, and any "//" part is dropped.
    std::vector<std::string> items(1);
    const std::int32_t last = SplitText(Text, ",", items);
    std::string text;
    for (std::int32_t i = 0; i <= last; ++i)
        text += items[static_cast<std::size_t>(i)] + "\r";
    ui().messageBox(DialogType, text, mbOK);
}

} // namespace zr::uAccFunction
