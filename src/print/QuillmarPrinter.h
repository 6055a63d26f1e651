#pragma once
// The printer settings helper of the print library: reads and changes the device settings of the
// printer the library uses (paper number, user-defined paper size, TrueType option, and the copy,
// scale, quality, colour, duplex and collate values of the settings block). Errors never reach the
// user: each operation writes its place name and the message to the library's error log.
#include <string>

namespace zr {

struct TQuillmarDEF;

class TVDBPrint {
public:
    // Selects the default printer and sets its TrueType option to 1. Without printers the no-printer
    // flag is set and every operation does nothing (readers answer their defaults).
    TVDBPrint();

    bool NoPrinter() const { return noPrinter_; }

    // The first paper of that name; else, with both sizes above 0, the first whose length and width
    // each lie within 9 (1/10 mm); else `defaultNumber`. 0 without a printer.
    int GetPaperNumber(const std::string& paperName, int paperLength, int paperWidth, int defaultNumber);
    // The current paper number; 9 without a printer or on an error.
    int GetPaper();
    void SetPaper(int paperNumber);
    void SetTTOption(int value);
    void SetUserPaperSize(int paperLength, int paperWidth);
    void ResetUserPaperSize();
    void GetDevMode(TQuillmarDEF& block);
    void SetDevMode(const TQuillmarDEF& block);

private:
    bool noPrinter_ = false;
};

} // namespace zr
