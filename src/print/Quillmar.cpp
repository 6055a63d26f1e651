/*
 * Implements the print component. A TQuillmar collects settings through plain fields and
 * range-checked setters. OpenDataFile (optionally under a fresh temporary name) starts a
 * print-data file and writes its header. PrintText, PrintLine, PrintBox and NewPage append CP932
 * records ending in CRLF through a buffer, and CloseDataFile flushes and closes the file. Preview
 * and Print fill a settings block, pass it to the installed IPrintRuns, and afterRun then removes
 * files and copies the printer's index and copies back. A failed open, create, write or close goes
 * through fail, which closes the file, drops the buffer and throws PrintDataFileError.
 */
#include "print/Quillmar.h"

#include "platform/cp932.h"
#include "platform/printer.h"
#include "platform/service.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <unistd.h>

namespace zr {

// ---- the global block and the runs ----

TQuillmarDEF& QuillmarDef() {
    // Created on first use and kept for the process; Preview passes this very block, so whatever a
    // run writes into it stays for the next run.
    static TQuillmarDEF block;
    return block;
}

// Assigns a default-constructed block, so every field, the page-numbering part included, returns
// to its initializer.
void ResetQuillmarDef() { QuillmarDef() = TQuillmarDEF{}; }

int RunPreview(TQuillmarDEF& block) {
    // The service is looked up on every call; with none installed both runs answer 0, which
    // Preview and Print read as "not done".
    IPrintRuns* runs = Service<IPrintRuns>::find();
    return runs ? runs->RunPreview(block) : 0;
}

int PrintDataFile(TQuillmarDEF& block) {
    IPrintRuns* runs = Service<IPrintRuns>::find();
    return runs ? runs->PrintDataFile(block) : 0;
}

QDate printToday() {
    // A test can install a clock so that the header's date is fixed.
    if (const IPrintClock* clock = Service<IPrintClock>::find())
        return clock->today();
    return QDate::currentDate();
}

namespace quillmar {

namespace {

// Byte number i (from 0) of a CP932 text is the first byte of a double-byte character.
bool isLeadAt(const std::string& bytes, std::size_t i) {
    // Whether a byte starts a character depends on every byte before it, so the scan starts at 0:
    // a byte right after a first byte is its trail even when it lies in the lead range. Each call
    // is O(i), and an index past the end answers false.
    bool previousLead = false;
    for (std::size_t k = 0; k <= i && k < bytes.size(); ++k) {
        const bool lead = !previousLead && cp932::isLeadByte(static_cast<unsigned char>(bytes[k]));
        if (k == i)
            return lead;
        previousLead = lead;
    }
    return false;
}

// Byte number i follows the first byte of a double-byte character.
bool isTrailAt(const std::string& bytes, std::size_t i) { return i > 0 && isLeadAt(bytes, i - 1); }

// Padding is added only up to this width; a wider field gets the text unpadded.
enum : int { maxPaddedWidth = 126 };

} // namespace

std::string fitText(const std::string& text, const std::string& alignment, int width) {
    // CENTER and a non-positive width leave the bytes as they are; any alignment other than RIGHT
    // is treated as left.
    if (width <= 0 || alignment == "CENTER")
        return text;
    const auto w = static_cast<std::size_t>(width);
    if (alignment == "RIGHT") {
        // Example: width 5 and "ABC" give "  ABC".
        if (text.size() < w)
            return width <= maxPaddedWidth ? std::string(w - text.size(), ' ') + text : text;
        // Keeps the last width bytes. Example: width 3 on a double-byte character followed by "AB"
        // (4 bytes) gives start 1, a trail byte, so the result is " AB", still 3 bytes.
        const std::size_t start = text.size() - w;
        // The cut keeps whole characters: a trail byte left without its first byte gives way to a blank.
        if (isTrailAt(text, start))
            return " " + text.substr(start + 1);
        return text.substr(start);
    }
    if (text.size() < w)
        return width <= maxPaddedWidth ? text + std::string(w - text.size(), ' ') : text;
    // Keeps the first width bytes, or one fewer when the last kept byte would be a lone first
    // byte. Example: width 3 on "AB" followed by a double-byte character gives "AB".
    return text.substr(0, isLeadAt(text, w - 1) ? w - 1 : w);
}

// Examples: "a/b//c" gives "a/b", "//x" gives "/", and "/x" and "x" both give "".
std::string folderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return {};
    std::string folder = path.substr(0, slash);
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

} // namespace quillmar

namespace {

// The limit on CP932 bytes for the block's titles and names.
enum : std::size_t { blockTextBytes = 63 };

// The longest run of whole characters of a UTF-8 text whose CP932 form holds at most n bytes.
std::string cutToBytes(const std::string& utf8, std::size_t n) {
    // A text that is already short enough skips the round trip. Otherwise the CP932 bytes are cut
    // at n, and a dangling first byte is dropped before converting back, so no character is split.
    if (cp932::byteLength(utf8) <= n)
        return utf8;
    const std::string bytes = quillmar::toFileBytes(utf8);
    std::size_t keep = std::min(n, bytes.size());
    if (keep > 0 && quillmar::isLeadAt(bytes, keep - 1))
        --keep;
    return quillmar::fromFileBytes(bytes.substr(0, keep));
}

// Maps to the block's codes (0 left, 1 centre, 2 right), which differ from the enum's values:
// taRightJustify (1) gives 2 and taCenter (2) gives 1. Any other value gives -1, which
// SetPageBangoAlignment ignores.
int codeOf(TAlignment a) {
    switch (a) {
    case taLeftJustify: return 0;
    case taCenter: return 1;
    case taRightJustify: return 2;
    }
    return -1;
}

std::string hexColour(quillmar::Colour c) {
    char text[16];
    // "$" followed by six upper-case hex digits; 0xC0C0C0 gives "$C0C0C0".
    std::snprintf(text, sizeof text, "$%06X", static_cast<unsigned>(c));
    return text;
}

const char* trueFalse(bool b) { return b ? "TRUE" : "FALSE"; }

} // namespace

// ---- properties ----

TQuillmar::TQuillmar() {
    // An empty name selects the default OCR font from the installed families.
    SetOcrFontName("");
    PrinterNum = -1;
    // PrinterNum stays -1 when the device lists no printer.
    IPrinter& device = printer();
    if (!device.printerNames().empty())
        PrinterNum = device.printerIndex();
}

TQuillmar::~TQuillmar() {
    if (fd_ < 0)
        return;
    // A file left open keeps what was written; errors can no longer reach anyone here.
    for (std::size_t done = 0; done < buffer_.size();) {
        const ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    ::close(fd_);
}

void TQuillmar::SetOcrFontName(const std::string& value) {
    // Names compare in ASCII upper case, so "ocr-b" matches "OCR-B". An empty value falls back
    // from "OCR-B" to "OCRB" to the gothic font. A named font that is not installed leaves the
    // previous choice in place.
    const std::vector<std::string> installed = quillmar::installedFontFamilies();
    auto isInstalled = [&](const std::string& name) {
        return std::any_of(installed.begin(), installed.end(), [&](const std::string& f) {
            return quillmar::upperAscii(f) == quillmar::upperAscii(name);
        });
    };
    if (value.empty())
        OcrFontName_ = isInstalled("OCR-B") ? "OCR-B" : isInstalled("OCRB") ? "OCRB" : quillmar::gothicFontName;
    else if (isInstalled(value))
        OcrFontName_ = value;
}

// This setter and those below ignore an out-of-range value and keep the previous one; SetColorMode
// instead resets to 0.
void TQuillmar::SetCopie(int value) {
    if (value >= 1 && value <= 99)
        Copie_ = value;
}
void TQuillmar::SetZoom(int value) {
    if (value >= 5 && value <= 20)
        Zoom_ = value;
}
void TQuillmar::SetScale(int value) {
    if (value >= 50 && value <= 150)
        Scale_ = value;
}
void TQuillmar::SetPrintQuality(int value) {
    if (value >= -4 && value <= -1)
        PrintQuality_ = value;
}
void TQuillmar::SetColorMode(int value) { ColorMode_ = value >= 0 && value <= 2 ? value : 0; }
void TQuillmar::SetDuplex(int value) {
    if (value >= 1 && value <= 3)
        Duplex_ = value;
}
void TQuillmar::SetCollate(int value) {
    if (value == 0 || value == 1)
        Collate_ = value;
}

namespace {
// A value in -50..50 is an offset from 1000 (20 gives 1020). A value in 950..1050 is taken as is.
// Anything else gives 1000.
int ratio(int value) {
    if (value >= -50 && value <= 50)
        return 1000 + value;
    if (value >= 950 && value <= 1050)
        return value;
    return 1000;
}
} // namespace

void TQuillmar::SetVRATIO(int value) { VRATIO_ = ratio(value); }
void TQuillmar::SetHRATIO(int value) { HRATIO_ = ratio(value); }

void TQuillmar::SetPageBangoFormat(const std::string& value) {
    const std::string upper = quillmar::upperAscii(value);
    int count = 0;
    // Markers are counted case-insensitively and without overlap: "Page %d of %D" counts 2.
    for (auto at = upper.find("%D"); at != std::string::npos; at = upper.find("%D", at + 2))
        ++count;
    MarkerCount_ = count;
    // The format is kept only with one or two markers and when a trial formatting of page 1 (of 1)
    // succeeds. Otherwise numbering is switched off and the default format is restored.
    const bool works = (count == 1 && quillmar::formatPageNumber(value, {1})) ||
                       (count == 2 && quillmar::formatPageNumber(value, {1, 1}));
    if (works) {
        PageBangoFormat_ = value;
        return;
    }
    PageBango = false;
    PageBangoFormat_ = "(%d/%d)";
}

TAlignment TQuillmar::PageBangoAlignment() const {
    // Any code other than 0 or 1 reads as right.
    switch (AlignmentCode_) {
    case 0: return taLeftJustify;
    case 1: return taCenter;
    default: return taRightJustify;
    }
}

void TQuillmar::SetPageBangoAlignment(TAlignment value) {
    const int code = codeOf(value);
    if (code >= 0)
        AlignmentCode_ = code;
}

// ---- writer ----

void TQuillmar::fail(const std::string& what, int error) {
    // Closing and clearing before the throw leaves the object closed (IsOpen false) with no
    // pending records, so a later OpenDataFile starts clean.
    const std::string message = what + " " + DataFile + ": " + std::strerror(error);
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    headerWritten_ = false;
    buffer_.clear();
    throw PrintDataFileError(message);
}

void TQuillmar::flush() {
    std::size_t done = 0;
    while (done < buffer_.size()) {
        // write may take only part of the buffer, so the loop runs until all of it is written;
        // EINTR retries, and any other error throws through fail.
        const ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail("cannot write", errno);
        }
        done += static_cast<std::size_t>(n);
    }
    buffer_.clear();
}

void TQuillmar::writeLine(const std::string& line) {
    // A record written before OpenDataFile, or after a failure, throws instead of being buffered.
    if (fd_ < 0)
        throw PrintDataFileError("print-data file not open: " + DataFile);
    buffer_ += line;
    buffer_ += "\r\n";
    // Records are flushed once at least 64 KiB are pending, so a write error may surface at a
    // later record or at CloseDataFile.
    if (buffer_.size() >= 64 * 1024)
        flush();
}

void TQuillmar::OpenDataFile(bool NewName) {
    // Reopening drops the old file's unflushed records and resets the header flag, so the new file
    // gets its own header.
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    headerWritten_ = false;
    buffer_.clear();
    if (NewName) {
        const std::string folder = quillmar::folderOf(DataFile);
        // A relative name without a folder creates in "."; for a file directly under the root the
        // folder is empty, and the name is built as "/~…".
        const std::string base = folder.empty() && !DataFile.starts_with("/") ? "." : folder;
        static std::atomic<unsigned> sequence{0};
        const auto seed = static_cast<unsigned>(
            std::chrono::steady_clock::now().time_since_epoch().count() ^ (static_cast<unsigned>(::getpid()) << 4));
        int created = -1;
        std::string name;
        // Names are "~", a number from 1 to 0xFFFF in hex, and ".TMP". The seed mixes the clock
        // and the process id, and the static counter advances on each attempt. O_EXCL claims a
        // name: an existing file is skipped, and any other error fails at once.
        for (unsigned attempt = 0; attempt < 0xFFFF && created < 0; ++attempt) {
            // Example: seed plus sequence equal to 0x1A2A gives number 0x1A2B, so the file is
            // "~1A2B.TMP".
            const unsigned number = (seed + sequence++) % 0xFFFF + 1;
            char hex[8];
            std::snprintf(hex, sizeof hex, "%X", number);
            name = (base == "/" ? "" : base) + "/~" + hex + ".TMP";
            created = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (created < 0 && errno != EEXIST) {
                const int error = errno;
                // DataFile takes the tried name so that fail's message names it.
                DataFile = name;
                fail("cannot create", error);
            }
        }
        // Every number tried was already taken.
        if (created < 0) {
            DataFile = name;
            fail("cannot create", EEXIST);
        }
        ::close(created);
        // "./~1A2B.TMP" becomes "~1A2B.TMP" when the original name had no folder.
        DataFile = folder.empty() && base == "." ? name.substr(2) : name;
    }
    fd_ = ::open(DataFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd_ < 0)
        fail("cannot open", errno);
    // Every successful open writes the header.
    WriteHeader();
}

void TQuillmar::WriteHeader() {
    // The flag makes a second call after OpenDataFile do nothing until the next open or close.
    if (headerWritten_)
        return;
    using quillmar::toFileBytes;
    const QDate today = printToday();
    char date[16];
    // Four-digit year, then two-digit month and day, separated by slashes.
    std::snprintf(date, sizeof date, "%04d/%02d/%02d", today.year(), today.month(), today.day());
    auto number = [](const char* key, int value) { return std::string(key) + std::to_string(value); };
    writeLine("*QUILLMAR*" + std::string(60, '*'));
    writeLine("*[SETTING]");
    // The folder of DataFile as it now stands, which after OpenDataFile(true) is the temporary
    // file's folder.
    writeLine("*PATH=" + toFileBytes(quillmar::folderOf(DataFile)));
    writeLine(std::string("*VERSION=") + quillmarVersion);
    writeLine(std::string("*DATE=") + date);
    writeLine("*TITLE=" + toFileBytes(Title));
    writeLine("*FORMFILE=" + toFileBytes(FormFile));
    writeLine(number("*PAPERSIZE=", PaperSize));
    writeLine(number("*OUTPUTPAPER=", OutPutPaper));
    writeLine(number("*ORIENTATION=", Orientation));
    writeLine(number("*TOPMARGIN=", TopMargin));
    writeLine(number("*LEFTMARGIN=", LeftMargin));
    writeLine(number("*FORMTOPMARGIN=", FormTopMargin));
    writeLine(number("*FORMLEFTMARGIN=", FormLeftMargin));
    writeLine("*NETC1=" + hexColour(NetColor1));
    writeLine("*NETC2=" + hexColour(NetColor2));
    writeLine("*USERC1=" + hexColour(UserColor1));
    writeLine("*USERC2=" + hexColour(UserColor2));
    writeLine(std::string("*FORMPRINT=") + trueFalse(PrintFom));
    writeLine(number("*COPIES=", Copie_));
    writeLine(std::string("*PAGENOSWITCH=") + trueFalse(PageBango));
    writeLine(number("*PAGENOLEFT=", PageBangoLeft));
    writeLine(number("*PAGENOTOP=", PageBangoTop));
    writeLine(number("*PAGENOALIGNMENT=", AlignmentCode_));
    writeLine("*PAGENOFORMAT=" + toFileBytes(PageBangoFormat_));
    writeLine(std::string(61, '*') + "QUILLMAR*");
    // A file that cannot take its header fails here rather than at some later record.
    flush();
    headerWritten_ = true;
}

void TQuillmar::PrintText(int X, int Y, const std::string& Text, const std::string& FontName, int FontSize,
                          const std::string& Style, const std::string& Colour, const std::string& Background,
                          const std::string& Alignment, int Width) {
    using quillmar::toFileBytes;
    const std::string alignment = quillmar::upperAscii(Alignment);
    std::string text = Text;
    // Fields are separated by ';', so semicolons in the text become ':' to keep the record's field
    // count.
    std::replace(text.begin(), text.end(), ';', ':');
    // Fitting works on the converted CP932 bytes, so Width counts bytes, with a double-byte
    // character counted as two.
    const std::string fitted = quillmar::fitText(toFileBytes(text), alignment, Width);
    // A background of exactly "OFF" is written as "1"; any other value passes through unchanged.
    const std::string background = Background == "OFF" ? std::string("1") : Background;
    writeLine("TEXT;" + std::to_string(X) + ";" + std::to_string(Y) + ";" + fitted + ";" + toFileBytes(FontName) + ";" +
              std::to_string(FontSize) + ";" + toFileBytes(Style) + ";" + toFileBytes(Colour) + ";" +
              toFileBytes(background) + ";" + toFileBytes(alignment) + ";0;0;");
}

void TQuillmar::PrintLine(int X1, int Y1, int X2, int Y2, int PenWidth, int PenStyle, const std::string& Colour,
                          bool Elined) {
    // Fields: coordinates, pen width and style, then colour.
    std::string line = Elined ? "ELINE" : "LINE";
    for (int v : {X1, Y1, X2, Y2, PenWidth, PenStyle})
        line += ";" + std::to_string(v);
    writeLine(line + ";" + quillmar::toFileBytes(Colour) + ";");
}

void TQuillmar::PrintBox(int X1, int Y1, int X2, int Y2, int PenWidth, int PenStyle, const std::string& PenColour,
                         const std::string& BrushColour, int BrushStyle) {
    std::string line = "BOX";
    for (int v : {X1, Y1, X2, Y2, PenWidth, PenStyle})
        line += ";" + std::to_string(v);
    writeLine(line + ";" + quillmar::toFileBytes(PenColour) + ";" + quillmar::toFileBytes(BrushColour) + ";" +
              std::to_string(BrushStyle) + ";");
}

void TQuillmar::NewPage() {
    // PageNo rises whether or not anything was drawn; the "E;" record ends the page.
    ++PageNo;
    // A mark box keeps an otherwise blank page from being empty, so it counts as a numbered page.
    if (BlankPage != 0)
        PrintBox(100, 100, 101, 101, 0, 0, "黒", "白", 1);
    writeLine("E;");
}

void TQuillmar::CloseDataFile() {
    if (fd_ < 0) {
        headerWritten_ = false;
        return;
    }
    // A flush failure throws through fail, which closes the file itself.
    flush();
    const int fd = fd_;
    // fd_ is cleared before close, so a failed close leaves no descriptor that fail or the
    // destructor would close again.
    fd_ = -1;
    headerWritten_ = false;
    if (::close(fd) != 0)
        fail("cannot close", errno);
}

// ---- runs ----

void TQuillmar::FillBlock(TQuillmarDEF& b) const {
    b.FormFile = FormFile;
    b.DataFile = DataFile;
    // Titles and names are cut to 63 CP932 bytes; both paths are copied whole.
    b.Title = cutToBytes(Title, blockTextBytes);
    b.PaperName = cutToBytes(PaperName, blockTextBytes);
    std::string docTitle = DocTitle_;
    // The document title falls back to Title, then to "QUILLMAR-" plus the version.
    if (docTitle.empty())
        docTitle = Title.empty() ? std::string("QUILLMAR-") + quillmarVersion : Title;
    b.DocTitle = cutToBytes(docTitle, blockTextBytes);
    // BinNum is not copied: Print sets it on its fresh block, and Preview keeps the global block's
    // value.
    b.PrinterNum = PrinterNum;
    b.PaperSize = PaperSize;
    b.OutPutPaper = OutPutPaper;
    b.Orientation = Orientation;
    b.Scale = Scale_;
    b.Copies = Copie_;
    b.PrintQuality = PrintQuality_;
    b.ColorMode = ColorMode_;
    b.Duplex = Duplex_;
    b.Collate = Collate_;
    b.TopMargin = TopMargin;
    b.LeftMargin = LeftMargin;
    // An EvenLeftMargin of 0 means no shift; otherwise the shift is the difference, so 150 and 100
    // give 50.
    b.EvenLeftShift = EvenLeftMargin != 0 ? EvenLeftMargin - LeftMargin : 0;
    b.TopCorrect = TopCorrect;
    b.LeftCorrect = LeftCorrect;
    b.FormTopMargin = FormTopMargin;
    b.FormLeftMargin = FormLeftMargin;
    b.NetColor1 = NetColor1;
    b.NetColor2 = NetColor2;
    b.UserColor1 = UserColor1;
    b.UserColor2 = UserColor2;
    b.OcrGreen = OcrGreen;
    b.OcrBlue = OcrBlue;
    b.OcrBrown = OcrBrown;
    b.OcrPink = OcrPink;
    b.OcrOrange = OcrOrange;
    b.OcrViolet = OcrViolet;
    b.OcrPurple = OcrPurple;
    b.PrintFom = PrintFom;
    b.PrnDlg = PrnDlg;
    b.Zoom = Zoom_;
    b.SizeChange = SizeChange;
    b.ModeSw = ModeSw;
    b.PaperLength = PaperLength;
    b.PaperWidth = PaperWidth;
    b.Permit = Permit;
    b.ImageOut = ImageOut;
    b.CurrentPage = CurrentPage;
    b.VRATIO = VRATIO_;
    b.HRATIO = HRATIO_;
    b.GrayScale = GrayScale;
    b.PrevPaperButton = PrevPaperButton_;
    b.NextPaperButton = NextPaperButton_;
    b.PageBango.Switch = PageBango;
    b.PageBango.Left = PageBangoLeft;
    b.PageBango.Top = PageBangoTop;
    b.PageBango.Alignment = AlignmentCode_;
    b.PageBango.Format = PageBangoFormat_;
    b.PageBango.FontName = PageBangoFontName;
    b.PageBango.FontSize = PageBangoFontSize;
    b.PageBango.MarkerCount = MarkerCount_;
}

void TQuillmar::afterRun(const TQuillmarDEF& block) {
    // With DelFile, the data file and any CHART.WMF in the block's data folder are removed; a
    // missing file or a failed removal is ignored through the error_code.
    if (DelFile) {
        std::error_code ignored;
        if (!DataFile.empty())
            std::filesystem::remove(DataFile, ignored);
        const std::string folder = quillmar::folderOf(block.DataFile);
        std::filesystem::remove((folder.empty() ? std::string() : folder + "/") + "CHART.WMF", ignored);
    }
    // The printer's current index and copy count go back into both the global block and the
    // properties; page numbering is switched off after every run.
    TQuillmarDEF& global = QuillmarDef();
    IPrinter& device = printer();
    global.PrinterNum = device.printerIndex();
    global.Copies = device.copies();
    PrinterNum = global.PrinterNum;
    Copie_ = global.Copies; // as the printer has it, without the 1..99 rule
    PageBango = false;
}

bool TQuillmar::Preview() {
    // Fills and passes the global block; any non-zero answer (-1 or 1) returns true.
    TQuillmarDEF& block = QuillmarDef();
    FillBlock(block);
    PreviewCloseNum_ = RunPreview(block);
    afterRun(block);
    return PreviewCloseNum_ != 0;
}

bool TQuillmar::Print() {
    // A local block leaves the global one untouched by this run, except for what afterRun writes
    // back.
    TQuillmarDEF block;
    // What the printer's device mode fills in starts empty in a fresh block.
    block.BinNum = 0;
    FillBlock(block);
    const int result = PrintDataFile(block);
    // PreviewCloseNum becomes 1 after a run that printed to the end, and 0 otherwise.
    PreviewCloseNum_ = result != 0 ? 1 : 0;
    afterRun(block);
    return result != 0;
}

} // namespace zr
