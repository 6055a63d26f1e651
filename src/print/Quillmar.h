#pragma once
// The print component: a report is written through it into a print-data file (header block, text,
// line and box records, page ends) and then previewed or printed. Both runs receive every setting in
// one settings block; one global block lives for the whole process and is the working state of the
// preview and of the printing run.
//
// The preview and the printing run themselves are reached through IPrintRuns, which the program
// installs at start-up; without it both answer 0.
#include "print/QuillmarFormat.h"

#include <QDate>

#include <cstdint>
#include <string>

namespace zr {

inline constexpr const char* quillmarVersion = "1.00";

// Page numbering as the settings block carries it.
struct TPAGEBANGO {
    bool Switch = false;
    int Left = 0;
    int Top = 0;
    int Alignment = 2; // 0 left, 1 centre, 2 right
    std::string FontName = "ＭＳ 明朝";
    int FontSize = 10;
    std::string Format = "(%d/%d)";
    int MarkerCount = 0; // "%D" markers in Format
};

// Every setting a run receives. Titles and names hold at most 63 bytes of CP932; the two paths whole.
struct TQuillmarDEF {
    std::string FormFile;
    std::string DataFile;
    std::string Title;
    std::string DeviceName;
    std::string FormName;
    std::string DocTitle;
    int PrinterNum = -1;
    int PaperSize = 9;
    int OutPutPaper = 0;
    int VRATIO = 1000;
    int HRATIO = 1000;
    std::string PaperName = "A4";
    int Orientation = 0;
    int TopMargin = 0;
    int LeftMargin = 0;
    int EvenLeftShift = 0;
    int TopCorrect = 0;
    int LeftCorrect = 0;
    int FormTopMargin = 0;
    int FormLeftMargin = 0;
    int BinNum = 7;
    quillmar::Colour NetColor1 = 0xC0C0C0;
    quillmar::Colour NetColor2 = 0xC0C0C0;
    quillmar::Colour UserColor1 = 0;
    quillmar::Colour UserColor2 = 0;
    quillmar::Colour OcrGreen = 0x2CBE00;
    quillmar::Colour OcrBlue = 0xAC661F;
    quillmar::Colour OcrBrown = 0x23234D;
    quillmar::Colour OcrPink = 0x7F02F0;
    quillmar::Colour OcrOrange = 0x41B3FE;
    quillmar::Colour OcrViolet = 0x903D57;
    quillmar::Colour OcrPurple = 0x741A82;
    bool PrintFom = true;
    bool PrnDlg = true;
    int Zoom = 10;
    bool SizeChange = false;
    bool ImageOut = false;
    bool CurrentPage = true;
    bool PrevPaperButton = false;
    bool NextPaperButton = false;
    bool ModeSw = true;
    int PaperLength = 2970;
    int PaperWidth = 2100;
    int Scale = 100;
    int Copies = 1;
    int PrintQuality = -4;
    int ColorMode = 0;
    int Duplex = 1;
    int Collate = 0;
    int YResolution = 0;
    bool Permit = true;
    bool GrayScale = false;
    std::uint32_t DevModeFields = 0;
    TPAGEBANGO PageBango;
};

// The process's one settings block, and its reset to the defaults (start-up and tests).
TQuillmarDEF& QuillmarDef();
void ResetQuillmarDef();

// The preview and the printing run. Results: the preview's -1 / 0 / 1, the printing run's -1 (printed
// to the end) or 0.
class IPrintRuns {
public:
    virtual ~IPrintRuns() = default;
    virtual int RunPreview(TQuillmarDEF& block) = 0;
    virtual int PrintDataFile(TQuillmarDEF& block) = 0;
};
// Through the installed IPrintRuns; 0 when none is installed.
int RunPreview(TQuillmarDEF& block);
int PrintDataFile(TQuillmarDEF& block);

// Today's date for the header block; the system date unless a test installs another clock.
class IPrintClock {
public:
    virtual ~IPrintClock() = default;
    virtual QDate today() const = 0;
};
QDate printToday();

// A failed open, write or close of the print-data file; the message names the path.
class PrintDataFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum TAlignment : int { taLeftJustify = 0, taRightJustify = 1, taCenter = 2 };

class TQuillmar {
public:
    TQuillmar();
    ~TQuillmar();
    TQuillmar(const TQuillmar&) = delete;
    TQuillmar& operator=(const TQuillmar&) = delete;

    // ---- properties without a rule ----
    std::string DataFile;
    std::string FormFile;
    std::string Title;
    quillmar::Colour OcrGreen = 0x2CBE00;
    quillmar::Colour OcrBlue = 0xAC661F;
    quillmar::Colour OcrPink = 0x7F02F0;
    quillmar::Colour OcrBrown = 0x23234D;
    quillmar::Colour OcrOrange = 0x41B3FE;
    quillmar::Colour OcrViolet = 0x903D57;
    quillmar::Colour OcrPurple = 0x741A82;
    int Orientation = 0;
    int PaperSize = 9;
    int OutPutPaper = 0;
    std::string PaperName = "A4";
    int LeftMargin = 0;
    int TopMargin = 0;
    int EvenLeftMargin = 0;
    int LeftCorrect = 0;
    int TopCorrect = 0;
    int FormLeftMargin = 0;
    int FormTopMargin = 0;
    int PageNo = 1;
    bool PrintFom = true;
    bool PrnDlg = true;
    int PrinterNum = -1;
    int BinNum = 0;
    quillmar::Colour NetColor1 = 0xC0C0C0;
    quillmar::Colour NetColor2 = 0xC0C0C0;
    quillmar::Colour UserColor1 = 0;
    quillmar::Colour UserColor2 = 0;
    bool SizeChange = false;
    int PaperLength = 2970;
    int PaperWidth = 2100;
    bool ModeSw = false;
    bool Permit = true;
    int PosCenter = 0;
    bool CurrentPage = true;
    bool ImageOut = false;
    int LineMaxCount = 0;
    bool DelFile = true;
    int BlankPage = 0;
    bool GrayScale = false;
    bool PageBango = false;
    int PageBangoLeft = 0;
    int PageBangoTop = 0;
    std::string PageBangoFontName = "ＭＳ 明朝";
    int PageBangoFontSize = 10;

    // ---- properties with a rule on assignment ----
    void SetDocTitle(const std::string& value) { DocTitle_ = value; } // write-only
    const std::string& OcrFontName() const { return OcrFontName_; }
    void SetOcrFontName(const std::string& value);
    int Copie() const { return Copie_; }
    void SetCopie(int value);
    int Zoom() const { return Zoom_; }
    void SetZoom(int value);
    int Scale() const { return Scale_; }
    void SetScale(int value);
    int PrintQuality() const { return PrintQuality_; }
    void SetPrintQuality(int value);
    int ColorMode() const { return ColorMode_; }
    void SetColorMode(int value);
    int Duplex() const { return Duplex_; }
    void SetDuplex(int value);
    int Collate() const { return Collate_; }
    void SetCollate(int value);
    int VRATIO() const { return VRATIO_; }
    void SetVRATIO(int value);
    int HRATIO() const { return HRATIO_; }
    void SetHRATIO(int value);
    const std::string& PageBangoFormat() const { return PageBangoFormat_; }
    void SetPageBangoFormat(const std::string& value);
    TAlignment PageBangoAlignment() const;
    void SetPageBangoAlignment(TAlignment value);
    void SetPrevPaperButton(bool value) { PrevPaperButton_ = value; } // write-only
    void SetNextPaperButton(bool value) { NextPaperButton_ = value; } // write-only
    int PreviewCloseNum() const { return PreviewCloseNum_; }

    // The number of "%D" markers of the last format given; the internal page-number alignment code.
    int PageBangoMarkerCount() const { return MarkerCount_; }
    int PageBangoAlignmentCode() const { return AlignmentCode_; }

    // ---- writer ----
    void OpenDataFile(bool NewName);
    void WriteHeader();
    void PrintText(int X, int Y, const std::string& Text, const std::string& FontName, int FontSize,
                   const std::string& Style, const std::string& Colour, const std::string& Background,
                   const std::string& Alignment, int Width);
    void PrintLine(int X1, int Y1, int X2, int Y2, int PenWidth, int PenStyle, const std::string& Colour, bool Elined);
    void PrintBox(int X1, int Y1, int X2, int Y2, int PenWidth, int PenStyle, const std::string& PenColour,
                  const std::string& BrushColour, int BrushStyle);
    void NewPage();
    void CloseDataFile();
    bool IsOpen() const { return fd_ >= 0; }

    // ---- runs ----
    bool Preview();
    bool Print();

    // Fills a settings block from the properties (both runs do it first).
    void FillBlock(TQuillmarDEF& block) const;

private:
    void writeLine(const std::string& cp932Line);
    void flush();
    void fail(const std::string& what, int error);
    void afterRun(const TQuillmarDEF& block);

    std::string DocTitle_;
    std::string OcrFontName_;
    int Copie_ = 1;
    int Zoom_ = 10;
    int Scale_ = 100;
    int PrintQuality_ = 0;
    int ColorMode_ = 0;
    int Duplex_ = 0;
    int Collate_ = 0;
    int VRATIO_ = 1000;
    int HRATIO_ = 1000;
    std::string PageBangoFormat_ = "(%d/%d)";
    int MarkerCount_ = 0;
    int AlignmentCode_ = 2;
    bool PrevPaperButton_ = false;
    bool NextPaperButton_ = false;
    int PreviewCloseNum_ = 0;

    int fd_ = -1;
    bool headerWritten_ = false;
    std::string buffer_;
};

namespace quillmar {

// Fits CP932 bytes to `width` bytes the way TEXT records are written (alignment already upper-cased).
std::string fitText(const std::string& cp932, const std::string& alignment, int width);

// The folder of a path, without a trailing "/".
std::string folderOf(const std::string& path);

} // namespace quillmar

} // namespace zr
