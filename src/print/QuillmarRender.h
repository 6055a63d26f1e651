#pragma once
// The page renderer of the print library: draws one page of a print-data or form file on a QPainter
// over any paint device (an image, the preview's widget, a PDF writer, the printer), and keeps the
// library's drawing state in one object: the page-number list, the variable-field tables of the form,
// the output-paper ratios, the font lists, the margins the run set and the ready flag.
//
// Canvas units are device pixels at zoom 10; the zoom magnifies by zoom/10 on top of whatever the
// caller's painter already maps. Record positions are tenths of a millimetre, turned into canvas units
// by the two factors the caller passes (pixels per 1/10 mm).
#include "print/Quillmar.h"
#include "print/QuillmarHelpers.h"
#include "print/QuillmarPrinter.h"
#include "print/QuillmarReader.h"

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QFile;
class QPainter;

namespace zr {

// A print-data or form file read into memory as UTF-8 lines, with a reading position.
class TPrintTextFile {
public:
    TPrintTextFile();
    ~TPrintTextFile();
    TPrintTextFile(TPrintTextFile&&) noexcept;
    TPrintTextFile& operator=(TPrintTextFile&&) noexcept;
    // Opens the file for reading; false when it is no regular file, is larger than `maxPrintFileBytes`
    // or cannot be opened (the object is then empty). A pipe or a device is never opened: it could
    // block. Its bytes are read as the lines are, up to the size it had when opened: showing page 1 of
    // a long file reads the start of it.
    bool Open(const std::string& path);
    // The lines of CP932 bytes given directly (lines end with CR LF or LF).
    void SetBytes(std::string_view cp932);
    bool Eof() const { return pos_ >= size_ && !readMore(); }
    // The next line, without its line end, in UTF-8; empty at the end.
    std::string ReadLine();
    // The next line as the file holds it (CP932 bytes); empty at the end.
    std::string_view ReadRawLine();
    void Reset() { pos_ = 0; }
    // The bytes from the reading position to the end of the file (all of them read).
    std::string_view Rest() const;
    void SkipRest();
    const std::string& Path() const { return path_; }

private:
    // Reads the next part of the file; false when nothing more is to be had.
    bool readMore() const;

    std::string path_;
    // The file's bytes as far as read, in one buffer of the file's size that is never zero-filled: the
    // memory of the part not read yet is never touched.
    mutable std::unique_ptr<char[]> bytes_;
    mutable std::size_t size_ = 0;  // bytes read
    std::size_t capacity_ = 0;      // the file's size when opened
    mutable std::unique_ptr<QFile> file_; // open while bytes are left to read
    mutable std::size_t chunk_ = 0;
    std::size_t pos_ = 0; // offset of the next line
};

// One variable-field definition of a form.
struct TDataField {
    int Count = 0; // values drawn on the current page
    std::string Name;
    int X = 0, Y = 0;
    std::string FontName = quillmar::defaultFontName;
    int FontSize = 10;
    std::string Style;
    quillmar::Colour Color = 0;
    std::optional<quillmar::Colour> Back; // nullopt: no background
    int Alignment = 0; // quillmar::TextAlignment as a number
    int Width = 0;     // spacing width; the line pitch for entry 0
    int Once = 0;
    int Center = 0;
};

// A total field of a form (read and kept; nothing draws totals).
struct TTotalField {
    std::string Name;
    int X = 0, Y = 0;
    std::int64_t Total = 0; // 1/10000
    std::uint8_t Used = 0;
};

// The definitions of one form page: entry 0 carries the line pitch, entries 1.. the named fields.
struct TDefinitionPage {
    enum : std::size_t { maxFields = 199, maxTotals = 200, maxFormats = 10 };
    TDataField Pitch;
    bool PitchDefined = false;
    std::vector<TDataField> Fields;
    std::vector<TTotalField> Totals;
    std::vector<std::pair<std::string, std::string>> Formats; // total name, print format
};

// Width and height of a paper in millimetres; `fromPrinter` when the size is the printer's printable
// area (plus 20 mm in height) because the table has no such paper.
struct PaperSize {
    int width = 0;
    int height = 0;
    bool fromPrinter = false;
};

// What DrawPage draws on: the painter and whether it is the printer's (or a PDF document's) rather
// than the screen's.
struct TCanvas {
    QPainter* painter = nullptr;
    bool printer = false;
};

class TQuillmarState {
public:
    enum : int { definitionPages = 5 };

    // ---- library start ----
    bool Ready = false;

    // ---- run state ----
    std::string DataFile; // the files of the current preview or printing run
    std::string FormFile;
    int CurrentPage = 1;
    int PageCount = 1;
    int PrintPageNo = 1; // the page being drawn: page numbering uses it
    // Margins and even-page shift for drawing (1/10 mm), set by the preview or the printing run.
    int DrawLeftMargin = 0;
    int DrawTopMargin = 0;
    int EvenShift = 0;
    // The text of a MESSAGE record of the page drawn last on the printer.
    std::string PrintMessage;
    // A record of the page drawn last had an integer field that does not parse; it was not drawn and
    // the caller shows "パラメータエラー".
    bool FieldError = false;
    // The number of the last definition page HensuuYomikomi met.
    int LastDefinitionPage = 0;

    // ---- page numbers ----
    std::vector<std::string> PageBangoList;
    int PageBangoTotal = 0;

    // ---- output-paper ratios, per mille; 0 no scaling ----
    int VRatio = 0;
    int HRatio = 0;

    // ---- variable definitions ----
    std::array<TDefinitionPage, definitionPages> Definitions;

    // ---- fonts: Japanese, symbol, Latin, and all families twice ----
    std::array<std::vector<std::string>, 5> FontLists;

    // ---- the printer settings helper ----
    std::unique_ptr<TVDBPrint> Vdb;

    // Whether the lack of a bitwise AND on this kind of device has been noted in the log.
    bool AndFallbackNoted = false;

    // Every family of the font lists, for the font-name rules.
    std::vector<std::string> InstalledFamilies() const;
};

// The library's state; the library starts on first use once a GUI application exists (font lists,
// printer settings helper with the TrueType option 2, ready flag).
TQuillmarState& QuillmarState();
// The state's virtual printer, made on first use.
TVDBPrint& QuillmarVdb();
// Drops the state; the next use starts the library again (tests, and the end of the program).
void ResetQuillmarState();

// ---- the renderer ----

enum : int { vrNoPrint = 0 };

// Draws one page of `file` from its current position: layer "DAT", "FOM" or "SUBFORM". True when the
// file ended without a page-end record, false when the page ended with "E".
bool DrawPage(const std::string& layer, TPrintTextFile& file, const TCanvas& canvas, int originY, int originX,
              int definitionPage, bool evenPage, int zoom, double verticalFactor, double horizontalFactor,
              int resolution);

// Moves `file` on to the start of page `page` (from 1). With `cycle` the end of the file counts as a
// page end and reading starts again at the beginning. True when the page was reached.
bool SkipPages(TPrintTextFile& file, int page, bool cycle);

// Page ends + 1. With `buildList` and automatic page numbers on, fills the page-number list and the
// page total. A missing file shows an error box and counts 1; an empty name counts 1.
int CountPages(const std::string& fileName, bool buildList);
// The same on a file already read, from its start.
int CountPages(TPrintTextFile& file, bool buildList);

// The pages a preview shows: the data pages rounded up to a whole multiple of the form pages. The
// current page becomes 1.
int ComputePageCount();
// The same with the data file already read (the form file is read here when there is one), and the
// orientation of every page (as ReadPageOrientations) from the same walk through the data file.
int ComputePageCount(TPrintTextFile& dataFile, int documentOrientation, std::vector<int>& orientations);

inline constexpr const char* notPrintDataText = "<QUILLMAR>印刷データではありません。";
inline constexpr const char* parameterErrorText = "パラメータエラー";

// Why a file cannot be shown or printed as a print-data or form file: no regular file (a folder, a
// pipe, a device, nothing) is not found; an empty file (unless allowed: a form may be empty), one
// beyond `maxPrintFileBytes` or a data file whose first line does not begin with "*QUILLMAR*" is no
// print data. Nothing when it can be read.
std::optional<std::string> DataFileRefusal(const std::string& path, bool emptyAllowed = false);

// The orientation of every page: its last ORIENTATION record, else `documentOrientation`.
std::vector<int> ReadPageOrientations(const std::string& fileName, int documentOrientation);
// The same on a file already read, from its start.
std::vector<int> ReadPageOrientations(TPrintTextFile& file, int documentOrientation);

// Reads the variable definitions of a form file, offsets in 1/10 mm. Always true; a missing file
// leaves the tables cleared.
bool HensuuYomikomi(const std::string& formFile, int xOffset, int yOffset);

// Sets the output-paper ratios from the laid-out paper and the printer's paper.
void SetOutputPaperRatio();
// The ratios for a pair of papers; {0, 0} for a pair without a rule.
std::pair<int, int> OutputPaperRatio(int laidOut, int printedOn, int sameV, int sameH);

PaperSize PaperSizeMM(int paperNumber);

} // namespace zr
