#pragma once
// A print-data or form file read once into memory, without drawing: the header values with the
// defaults a reader uses, the pages as the page counting finds them, and per page the records the
// renderer would draw, each as its kind with typed fields and the defaults of the record language.
#include "print/QuillmarFormat.h"

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace zr::quillmar {

// Header values; a missing or unreadable line leaves the reader default.
struct Header {
    bool marker = false; // the first line starts with "*QUILLMAR*"
    std::string path, version, date, title, formFile;
    int paperSize = 9;
    int outputPaper = 9;
    int orientation = 0;
    int topMargin = 0;
    int leftMargin = 0;
    int formTopMargin = 0;
    int formLeftMargin = 0;
    Colour netColor1 = 0, netColor2 = 0, userColor1 = 0, userColor2 = 0;
    bool formPrint = false; // exactly "TRUE" is on
    int copies = 1;
    bool pageNoSwitch = false;
    int pageNoLeft = 0, pageNoTop = 0;
    int pageNoAlignment = 2;
    std::string pageNoFormat = "(%d/%d)";
};

enum class RecordKind {
    End, Orientation, LeftMargin, TopMargin, Message, Form, Text, NText, UText, VText, Variable, Memo,
    BasePoint, LineTo, Line, ELine, Box, SLine, RRect, FRect, Marumoji, Circle, Image, Chart
};

// The kind a first field names (compared in upper case); nullopt for lines the renderer ignores.
std::optional<RecordKind> recordKind(std::string_view firstField);

struct EndFields {};
struct OrientationFields { std::optional<int> orientation; }; // nullopt: the header's
struct MarginFields { int offset = 0; };
struct MessageFields { std::string text; };
struct FormFields { std::string file; bool readVariables = false; int x = 0, y = 0; };
// TEXT, NTEXT, UTEXT, VTEXT.
struct TextFields {
    int x = 0, y = 0;
    std::string text;
    std::string fontName = defaultFontName; // an empty field reads as the default font
    int fontSize = 10;
    std::string style, colour, background, alignment;
    int spacingWidth = 0;
    int centring = 0;
};
struct VariableFields { std::string name, value; int fontSize = 0; std::string style; int lineOffset = 0; };
struct MemoFields {
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    std::string text;
    int frameWidth = 0;
    std::string fontName = defaultFontName;
    int fontSize = 0;
    std::string style, colour;
};
struct BasePointFields { int x = 0, y = 0, penWidth = 0, penStyle = 0; std::string penColour; };
struct LineToFields { int x = 0, y = 0; };
// LINE and ELINE (ELINE's pen width in 1/100 mm).
struct LineFields { int x1 = 0, y1 = 0, x2 = 0, y2 = 0, penWidth = 1, penStyle = 0; std::string colour; };
// BOX and CIRCLE.
struct ShapeFields {
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0, penWidth = 0, penStyle = 0;
    std::string penColour, brushColour;
    int brushStyle = 0;
};
struct SLineFields {
    int x = 0, y1 = 0, y2 = 0, count = 0, penWidth = 0, penStyle = 0;
    std::string colour;
    std::string fontName = defaultFontName;
    int fontSize = 0;
};
struct RRectFields {
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0, cornerWidth = 0, cornerHeight = 0, penWidth = 0, penStyle = 0;
    std::string penColour, brushColour;
    int brushStyle = 0;
};
struct FRectFields { int x1 = 0, y1 = 0, x2 = 0, y2 = 0; std::string colour; int mode = 0; };
struct MarumojiFields {
    int x = 0, y = 0, diameter = 0;
    std::string text;
    std::string fontName = defaultFontName;
    int fontSize = 10;
    std::string style, colour;
};
struct ImageFields { int x1 = 0, y1 = 0, x2 = 0, y2 = 0; std::string file; int mode = 0; };
struct ChartFields { std::string name; int x1 = 0, y1 = 0, x2 = 0, y2 = 0, number = 0; };

using RecordFields = std::variant<EndFields, OrientationFields, MarginFields, MessageFields, FormFields, TextFields,
                                  VariableFields, MemoFields, BasePointFields, LineToFields, LineFields, ShapeFields,
                                  SLineFields, RRectFields, FRectFields, MarumojiFields, ImageFields, ChartFields>;

struct Record {
    RecordKind kind;
    RecordFields fields;
    std::vector<std::string> raw; // the split line, kind first
    // An integer field held a number beyond the integer range: the record is not drawn.
    bool fieldError = false;
};

// The record a line holds; nullopt for a line of no known kind (header, comment, empty line). Integer
// fields are kept within what a page can hold (positions, lengths, font sizes, counts) and texts within
// `maxTextBytes`.
std::optional<Record> readRecord(std::string_view utf8Line);

struct Page {
    // The records up to the first line whose kind is "E", without it.
    std::vector<Record> records;
    // True when such a line ended them; false when the page ran to its end.
    bool endedByE = false;
};

struct PrintData {
    Header header;
    // Split where a line's first two characters are "E;" in any case; always at least one page.
    std::vector<Page> pages;
};

// Reads the CP932 bytes of a file; lines end with CR LF or LF.
PrintData readPrintData(std::string_view cp932Bytes);
// Reads a file; throws std::runtime_error naming the path when it cannot be read, is no regular file
// or is larger than `maxPrintFileBytes`.
PrintData readPrintDataFile(const std::string& path);

} // namespace zr::quillmar
