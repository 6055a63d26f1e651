#pragma once
// The rules of the print-data record language as plain functions: how a record line splits into
// fields, how integer fields default, how colour, background, pen, brush, style, alignment and font
// fields are read. The reader model and the renderer both decide through these, never on their own.
// Texts here are UTF-8; the file's CP932 bytes are converted once when a file is read.
#include "platform/text.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zr::quillmar {

using Colour = std::uint32_t; // 0x00BBGGRR

// ---- text at the file boundary ----

// UTF-8 to CP932 bytes; a character CP932 cannot hold becomes "?".
std::string toFileBytes(std::string_view utf8);
// CP932 bytes to UTF-8; a byte sequence that is no CP932 character becomes U+FFFD.
std::string fromFileBytes(std::string_view cp932);

// ASCII letters upper-cased, everything else (double-byte characters too) kept.
using text::upperAscii;

// ---- record syntax ----

// What a page can hold. Record values beyond these draw nothing more on any paper, and keeping them
// here keeps every computation of the renderer within the integer range: positions (1/10 mm, either
// sign, 10 m), lengths such as pen widths and font sizes, counts of repeated marks, the records of
// one page, the characters of one text, and the files read at all.
enum : int {
    maxCoordinate = 100000,
    maxLength = 10000,
    maxFontPoints = 1000,
    maxRepeat = 5000,
    maxRecordsPerPage = 20000,
    maxTextBytes = 65536,
    maxFields = 101,
};
inline constexpr std::int64_t maxPrintFileBytes = 32 * 1024 * 1024;

// Removes every double quote, then splits at ";"; a final ";" ends the last field rather than opening
// an empty one, so a line without it reads the same. The "//" comment rule of definition lines does
// not apply here. At most `maxFields` fields: the rest of a longer line is ignored.
std::vector<std::string> splitRecord(std::string_view line);
// The first field alone, as splitRecord would give it.
std::string firstRecordField(std::string_view line);

// Field i as a decimal integer; `fallback` when it is missing, empty or no valid integer.
int intField(const std::vector<std::string>& fields, std::size_t i, int fallback = 0);
// A field that is a decimal number the integer range cannot hold: the one integer field that does
// not parse (other text reads as the default).
bool intFieldOverflows(const std::vector<std::string>& fields, std::size_t i);
// Field i as text, empty when missing.
std::string textField(const std::vector<std::string>& fields, std::size_t i);

// A header value: decimal, or hexadecimal after "$"; nullopt when it is neither.
std::optional<std::int64_t> headerNumber(std::string_view value);

// ---- colours ----

// The values a colour field may refer to, and how the layer being drawn is shown.
struct ColourContext {
    Colour netColor1 = 0xC0C0C0;
    Colour netColor2 = 0xC0C0C0;
    Colour userColor1 = 0;
    Colour userColor2 = 0;
    // In the order OCRGREEN, OCRBLUE, OCRBROWN, OCRPINK, OCRORANGE, OCRVIOLET, OCRPURPLE.
    std::array<Colour, 7> ocr{0x2CBE00, 0xAC661F, 0x23234D, 0x7F02F0, 0x41B3FE, 0x903D57, 0x741A82};
    bool formLayer = false; // drawing the form or a sub-form
    bool formPrint = true;  // form printing on; off draws the form pale
    bool grayScale = false;
};

enum : Colour { paleFormColour = 0xE6E6E6, white = 0xFFFFFF, black = 0x000000 };

// Where a colour field is used: the brushes of CIRCLE and RRECT, text backgrounds and variable
// definitions keep their colours on a pale form.
enum class ColourUse { Normal, KeepOnPaleForm };

// The sixteen colour words and codes 0..15.
extern const std::array<std::pair<const char*, Colour>, 16> colourWords;
// The classic default system colours, indices 1..20 (codes 16..35).
extern const std::array<Colour, 20> systemColours;

Colour resolveColour(std::string_view field, const ColourContext& context, ColourUse use = ColourUse::Normal);

// A text background: nullopt for none ("1", "OFF", or a colour of 15 or less), white for "ON".
std::optional<Colour> resolveBackground(std::string_view field, const ColourContext& context);

// The grey of the same brightness (0.299 R + 0.587 G + 0.114 B, rounded).
Colour grayOf(Colour colour);

// ---- pens, brushes, styles, alignment ----

enum class PenStyle { Solid = 0, Dash = 1, Dot = 2, DashDot = 3, DashDotDot = 4, None = 5, InsideFrame = 6 };
enum class BrushStyle {
    Solid = 0, Clear = 1, Horizontal = 2, Vertical = 3, ForwardDiagonal = 4, BackwardDiagonal = 5, Cross = 6,
    DiagonalCross = 7
};
// Numbers outside the table read as solid.
PenStyle penStyle(int number);
BrushStyle brushStyle(int number);

struct FontStyle {
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    bool doubleUnderline = false; // "DU": underline plus a second one below
    bool operator==(const FontStyle&) const = default;
};
// `upperFirst`: TEXT-like records upper-case the field; the "@" record takes it as written.
FontStyle fontStyle(std::string_view field, bool upperFirst);

enum class TextAlignment { Start, Centre, End };
// Compared as written: "CENTER"/"1" centre, "RIGHT"/"2"/"BOTTOM" end, anything else start.
TextAlignment textAlignment(std::string_view field);

// ---- fonts ----

inline constexpr const char* defaultFontName = "ＭＳ 明朝";
inline constexpr const char* gothicFontName = "ＭＳ ゴシック";

// The logical font a font field names: empty is "ＭＳ 明朝"; "OCR-B" and "OCRB" are the installed family
// of that name (for "OCR-B" also "OCRB"), else "ＭＳ ゴシック"; any other name unchanged.
std::string logicalFontName(std::string_view field, const std::vector<std::string>& installedFamilies);

// The family that draws a logical font: the Japanese standard names and "JAN" map onto the IPA fonts;
// any other name is drawn by the family of that name.
std::string drawingFamily(std::string_view logicalName);

// The installed families: the system's, plus the names of the font table whose family is installed.
std::vector<std::string> installedFontFamilies();

// ---- page numbers ----

// Formats a page-number format with the given integers: "%d" in either case with "-" flag, width and
// precision, and "%%". nullopt for any other conversion or more conversions than integers.
std::optional<std::string> formatPageNumber(std::string_view format, const std::vector<int>& values);

} // namespace zr::quillmar
