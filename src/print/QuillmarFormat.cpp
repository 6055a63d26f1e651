/*
 * Implements the record-language rules as stateless functions. Text crosses the file boundary
 * through toFileBytes and fromFileBytes, which first try converting the whole string and fall back
 * to converting piece by piece only when that throws. A record line is split by splitRecord, then
 * read through the integer, text, colour, style, alignment and font helpers, where the shared
 * parseInt applies one strict rule to every integer field. Font lookup joins the system's families
 * with the program's font table, and formatPageNumber is a small printf-like formatter for
 * integers.
 */
#include "print/QuillmarFormat.h"

#include "platform/text.h"
#include "platform/cp932.h"
#include "platform/desktop_setup.h"

#include <QFontDatabase>
#include <QStringList>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace zr::quillmar {

// ---- text at the file boundary ----

namespace {

const char* const replacementCharacter = "\xEF\xBF\xBD";

} // namespace

std::string toFileBytes(std::string_view utf8) {
    try {
        return cp932::fromUtf8(utf8);
    } catch (const cp932::ConversionError&) {
    }
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        // The fallback takes one character per step. Its length comes from the UTF-8 lead byte and
        // is capped at the bytes left, so a truncated sequence cannot read past the end. A
        // character that still fails becomes a single "?" whatever its byte count.
        const std::size_t n = std::min(text::utf8Length(static_cast<unsigned char>(utf8[i])), utf8.size() - i);
        try {
            out += cp932::fromUtf8(utf8.substr(i, n));
        } catch (const cp932::ConversionError&) {
            out += '?';
        }
        i += n;
    }
    return out;
}

std::string fromFileBytes(std::string_view bytes) {
    try {
        return cp932::toUtf8(bytes);
    } catch (const cp932::ConversionError&) {
    }
    std::string out;
    for (std::size_t i = 0; i < bytes.size();) {
        // A lead byte followed by another byte is tried as a pair, while a lead byte at the very
        // end is tried alone.
        const std::size_t n = cp932::isLeadByte(static_cast<unsigned char>(bytes[i])) && i + 1 < bytes.size() ? 2 : 1;
        try {
            out += cp932::toUtf8(bytes.substr(i, n));
            i += n;
        } catch (const cp932::ConversionError&) {
            // Only the byte that cannot start a character is lost; the next one is read afresh.
            out += replacementCharacter;
            ++i;
        }
    }
    return out;
}

// ---- record syntax ----

std::vector<std::string> splitRecord(std::string_view line) {
    // Most lines hold no quote: they are split where they stand, without a cleaned copy.
    std::string clean;
    if (line.find('"') != std::string_view::npos) {
        clean.reserve(line.size());
        for (char c : line) {
            if (c != '"')
                clean += c;
        }
        line = clean;
    }
    const bool closed = !line.empty() && line.back() == ';';
    // The count is one field per ";" plus the text after the last one unless the line ends with
    // ";". So "A;B;" and "A;B" both give 2 and an empty line gives 1.
    const std::size_t count = static_cast<std::size_t>(std::count(line.begin(), line.end(), ';')) + (closed ? 0 : 1);
    constexpr auto most = static_cast<std::size_t>(maxFields);
    std::vector<std::string> fields;
    // Room for every field at once: a record of a dozen fields would otherwise move its texts four times.
    fields.reserve(std::min(count, most));
    // Stops after maxFields fields, so anything beyond them is dropped even when more ";" follow.
    for (std::size_t start = 0; fields.size() < most;) {
        const std::size_t sep = line.find(';', start);
        if (sep == std::string_view::npos) {
            // The last field of a line without a final ";" (the only one, empty, of an empty line).
            if (!closed)
                fields.emplace_back(line.substr(start));
            break;
        }
        fields.emplace_back(line.substr(start, sep - start));
        start = sep + 1;
    }
    return fields;
}

std::string firstRecordField(std::string_view line) {
    std::string first;
    // Cuts at the first ";" (the whole line when there is none) and drops quotes afterwards. This
    // matches splitRecord because a quote is never a separator.
    for (char c : line.substr(0, line.find(';'))) {
        if (c != '"')
            first += c;
    }
    return first;
}

namespace {

std::optional<int> parseInt(std::string_view s) {
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1);
    int value = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    // The whole text must be a number, so "12x" and "" are rejected rather than read as 12 or 0.
    // One leading "+" is allowed, and from_chars accepts "-" by itself.
    if (s.empty() || ec != std::errc() || end != s.data() + s.size())
        return std::nullopt;
    return value;
}

} // namespace

int intField(const std::vector<std::string>& fields, std::size_t i, int fallback) {
    if (i >= fields.size())
        return fallback;
    return parseInt(fields[i]).value_or(fallback);
}

bool intFieldOverflows(const std::vector<std::string>& fields, std::size_t i) {
    if (i >= fields.size())
        return false;
    std::string_view s = fields[i];
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1);
    int value = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    // True only for a complete decimal number that int cannot hold, such as "99999999999". For
    // "12x" or "" it is false because these are no number at all.
    return !s.empty() && ec == std::errc::result_out_of_range && end == s.data() + s.size();
}

std::string textField(const std::vector<std::string>& fields, std::size_t i) {
    return i < fields.size() ? fields[i] : std::string();
}

std::optional<std::int64_t> headerNumber(std::string_view value) {
    int base = 10;
    // "$1F" gives 31 and "+42" gives 42; "$" must come before any "+".
    if (!value.empty() && value.front() == '$') {
        value.remove_prefix(1);
        base = 16;
    }
    if (!value.empty() && value.front() == '+')
        value.remove_prefix(1);
    std::int64_t number = 0;
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), number, base);
    if (value.empty() || ec != std::errc() || end != value.data() + value.size())
        return std::nullopt;
    return number;
}

// ---- colours ----

const std::array<std::pair<const char*, Colour>, 16> colourWords{{
    {"黒", 0x000000}, {"栗", 0x000080}, {"緑", 0x008000}, {"黄緑", 0x008080},
    {"濃紺", 0x800000}, {"紫", 0x800080}, {"暗青緑", 0x808000}, {"灰", 0x808080},
    {"銀", 0xC0C0C0}, {"赤", 0x0000FF}, {"濃緑", 0x00FF00}, {"青", 0xFF0000},
    {"赤紫", 0xFF00FF}, {"空", 0xFFFF00}, {"白", 0xFFFFFF}, {"黄", 0x00FFFF},
}};

// Desktop, active caption, inactive caption, menu, window, window frame, menu text, window text, caption
// text, active border, inactive border, application workspace, highlight, highlight text, button face,
// button shadow, grey text, button text, inactive caption text, button highlight.
const std::array<Colour, 20> systemColours{
    0x808000, 0x800000, 0x808080, 0xC0C0C0, 0xFFFFFF, 0x000000, 0x000000, 0x000000, 0xFFFFFF, 0xC0C0C0,
    0xC0C0C0, 0x808080, 0x800000, 0xFFFFFF, 0xC0C0C0, 0x808080, 0x808080, 0x000000, 0xC0C0C0, 0xFFFFFF,
};

Colour grayOf(Colour colour) {
    // Red is the low byte, as in 0x00BBGGRR. For pure red 0x0000FF, 0.299 × 255 = 76.245 rounds to
    // 76, giving 0x4C4C4C.
    const double r = colour & 0xFF, g = (colour >> 8) & 0xFF, b = (colour >> 16) & 0xFF;
    const auto grey = static_cast<Colour>(std::lround(0.299 * r + 0.587 * g + 0.114 * b));
    return grey | (grey << 8) | (grey << 16);
}

namespace {

// Tried in this order: colour words, the two net words, the user and OCR names (ignoring ASCII
// case), then numeric codes. A field that matches nothing and is no integer reads as code 0, the
// first colour word.
Colour unshadedColour(std::string_view field, const ColourContext& c) {
    for (const auto& [word, value] : colourWords) {
        if (field == word)
            return value;
    }
    if (field == "薄網掛")
        return c.netColor1;
    if (field == "濃網掛")
        return c.netColor2;
    const std::string upper = upperAscii(field);
    if (upper == "UCOLOR1")
        return c.userColor1;
    if (upper == "UCOLOR2")
        return c.userColor2;
    static const char* const ocrWords[] = {"OCRGREEN", "OCRBLUE",   "OCRBROWN", "OCRPINK",
                                           "OCRORANGE", "OCRVIOLET", "OCRPURPLE"};
    for (std::size_t i = 0; i < 7; ++i) {
        if (upper == ocrWords[i])
            return c.ocr[i];
    }
    const int code = parseInt(field).value_or(0);
    if (code >= 0 && code <= 15)
        return colourWords[code].second;
    // Codes 16..35 index the system colours, so 20 gives 0xFFFFFF. Codes 40..43 name context
    // colours, and any other integer such as 255 is the colour value itself, here 0x0000FF.
    if (code >= 16 && code <= 35)
        return systemColours[code - 16];
    switch (code) {
    case 40: return c.netColor1;
    case 41: return c.netColor2;
    case 42: return c.userColor1;
    case 43: return c.userColor2;
    default: return static_cast<Colour>(code);
    }
}

} // namespace

Colour resolveColour(std::string_view field, const ColourContext& context, ColourUse use) {
    // On a pale form layer the field's own colour is ignored and only "白" stays white. This branch
    // returns before the grey-scale step, and KeepOnPaleForm uses skip it.
    if (context.formLayer && !context.formPrint && use == ColourUse::Normal)
        return field == "白" ? white : paleFormColour;
    const Colour colour = unshadedColour(field, context);
    if (context.grayScale && colour != black && colour != white)
        return grayOf(colour);
    return colour;
}

std::optional<Colour> resolveBackground(std::string_view field, const ColourContext& context) {
    if (field == "1" || field == "OFF")
        return std::nullopt;
    if (field == "ON")
        return white;
    const Colour colour = resolveColour(field, context, ColourUse::KeepOnPaleForm);
    // The test is on the resolved value, so black ("黒" or "0") also means no background.
    if (colour <= 15)
        return std::nullopt;
    return colour;
}

// ---- pens, brushes, styles, alignment ----

PenStyle penStyle(int number) {
    // The cast relies on the enumerators being numbered like the record codes, so 9 or -1 gives
    // Solid; brushStyle works the same way.
    return number >= 0 && number <= 6 ? static_cast<PenStyle>(number) : PenStyle::Solid;
}

BrushStyle brushStyle(int number) {
    return number >= 0 && number <= 7 ? static_cast<BrushStyle>(number) : BrushStyle::Solid;
}

FontStyle fontStyle(std::string_view field, bool upperFirst) {
    const std::string word = upperFirst ? upperAscii(field) : std::string(field);
    static const char* const combinations[] = {"B", "I", "U", "S", "BI", "BU", "BS", "IU", "IS", "BIU", "BIS"};
    FontStyle style;
    if (word == "DU") {
        style.underline = style.doubleUnderline = true;
        return style;
    }
    // Only these exact letter orders count: "BI" is bold italic, but "IB" matches nothing and
    // gives the plain style. Without upperFirst, a lower-case "b" is plain too.
    if (std::find(std::begin(combinations), std::end(combinations), word) == std::end(combinations))
        return style;
    style.bold = word.find('B') != std::string::npos;
    style.italic = word.find('I') != std::string::npos;
    style.underline = word.find('U') != std::string::npos;
    style.strikeOut = word.find('S') != std::string::npos;
    return style;
}

TextAlignment textAlignment(std::string_view field) {
    if (field == "CENTER" || field == "1")
        return TextAlignment::Centre;
    if (field == "RIGHT" || field == "2" || field == "BOTTOM")
        return TextAlignment::End;
    return TextAlignment::Start;
}

// ---- fonts ----

namespace {

bool sameIgnoringCase(std::string_view a, std::string_view b) { return upperAscii(a) == upperAscii(b); }

bool contains(const std::vector<std::string>& families, std::string_view name) {
    return std::any_of(families.begin(), families.end(), [&](const std::string& f) { return sameIgnoringCase(f, name); });
}

} // namespace

std::string logicalFontName(std::string_view field, const std::vector<std::string>& installed) {
    if (field.empty())
        return defaultFontName;
    const std::string upper = upperAscii(field);
    // The field is returned as written when an installed family matches it ignoring case. "OCR-B"
    // may fall back to an installed "OCRB", but not the reverse; otherwise Gothic is used.
    if (upper == "OCR-B" || upper == "OCRB") {
        if (contains(installed, field))
            return std::string(field);
        if (upper == "OCR-B" && contains(installed, "OCRB"))
            return "OCRB";
        return gothicFontName;
    }
    return std::string(field);
}

std::string drawingFamily(std::string_view logicalName) {
    // The Japanese standard fonts through the program's one font table; the bar-code font as Gothic.
    if (logicalName == "JAN")
        return "IPAGothic";
    // An empty result means the font table has no entry, so the name draws as itself.
    std::string family = IpaFamilyFor(logicalName);
    return family.empty() ? std::string(logicalName) : family;
}

std::vector<std::string> installedFontFamilies() {
    std::vector<std::string> families;
    for (const QString& f : QFontDatabase::families()) {
        const std::string name = f.toStdString();
        // Only a name equal, ignoring case, to the entry just added is dropped.
        if (families.empty() || !sameIgnoringCase(families.back(), name))
            families.push_back(name);
    }
    auto names = WindowsFontNames();
    names.emplace_back("JAN", "IPAGothic");
    for (const auto& [logical, family] : names) {
        // A table name is added only when its drawing family is installed and the name is not yet
        // listed. For example, "JAN" appears whenever IPAGothic does, which lets logicalFontName
        // find it.
        if (contains(families, family) && !contains(families, logical))
            families.push_back(logical);
    }
    return families;
}

// ---- page numbers ----

std::optional<std::string> formatPageNumber(std::string_view format, const std::vector<int>& values) {
    std::string out;
    std::size_t next = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') {
            out += format[i];
            continue;
        }
        // A "%" at the very end of the format fails the whole format instead of being kept as
        // text.
        if (++i >= format.size())
            return std::nullopt;
        if (format[i] == '%') {
            out += '%';
            continue;
        }
        bool left = false;
        if (format[i] == '-') {
            left = true;
            ++i;
        }
        auto readNumber = [&](std::optional<int>& into) {
            while (i < format.size() && format[i] >= '0' && format[i] <= '9') {
                into = into.value_or(0) * 10 + (format[i] - '0');
                // A width or precision above 1000 fails the format, which also keeps the
                // accumulation within int.
                if (*into > 1000)
                    return false;
                ++i;
            }
            return true;
        };
        std::optional<int> width, precision;
        if (!readNumber(width))
            return std::nullopt;
        if (i < format.size() && format[i] == '.') {
            ++i;
            precision = 0;
            if (!readNumber(precision))
                return std::nullopt;
        }
        // Each d/D conversion takes the next integer. Running out of integers fails, while
        // integers left unused are ignored.
        if (i >= format.size() || (format[i] != 'd' && format[i] != 'D') || next >= values.size())
            return std::nullopt;
        // Widened to long long so that negating INT_MIN cannot overflow.
        const long long value = values[next++];
        std::string digits = std::to_string(value < 0 ? -value : value);
        if (precision && static_cast<int>(digits.size()) < *precision)
            digits.insert(0, *precision - digits.size(), '0');
        if (value < 0)
            digits.insert(0, 1, '-');
        if (width && static_cast<int>(digits.size()) < *width)
            digits.insert(left ? digits.size() : 0, *width - digits.size(), ' ');
        out += digits;
    }
    return out;
}

} // namespace zr::quillmar
