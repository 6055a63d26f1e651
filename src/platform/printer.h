#pragma once
// The printer as the print library sees it: the list of printers, the one selected (-1 the default),
// its settings (copies, orientation, paper, the device values a print run applies and reads back), its
// paper list, resolution and printable area, and the document it draws on. A test or the program may
// install an implementation (Service<IPrinter>); without one, printer() answers the system's printers
// (the print queues, and the PDF folder printer when a folder is configured) once a GUI application
// exists, else NoPrinter.
#include <QRect>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QPageSize;
class QPaintDevice;
class QPainter;

namespace zr {

// The settings a print run hands to the printer and reads back after the print dialog.
struct PrinterDeviceValues {
    // Bits of `fields`: which values the device mode carries.
    enum : std::uint32_t {
        fieldOrientation = 0x1, fieldPaperSize = 0x2, fieldPaperLength = 0x4, fieldPaperWidth = 0x8,
        fieldScale = 0x10, fieldCopies = 0x100, fieldDefaultSource = 0x200, fieldPrintQuality = 0x400,
        fieldColor = 0x800, fieldDuplex = 0x1000, fieldYResolution = 0x2000, fieldTTOption = 0x4000,
        fieldCollate = 0x8000, // collating is offered
    };
    std::string deviceName;
    std::string formName;
    int paperSize = 9;
    int orientation = 0; // 0 portrait, 1 landscape
    int copies = 1;
    int scale = 100;
    int printQuality = 0;
    int colorMode = 0;
    int duplex = 0;
    int collate = 0;
    int defaultSource = 0;
    int yResolution = 0;
    int paperLength = 0; // user-defined paper, 1/10 mm
    int paperWidth = 0;
    int ttOption = 0; // 1 TrueType as graphics, 2 download
    std::uint32_t fields = 0;
};

// One paper a printer offers: its number, name and size in 1/10 mm.
struct PrinterPaper {
    int number = 0;
    std::string name;
    int width = 0;
    int length = 0;
};

// The one table of paper numbers and page sizes: width and height in millimetres as the print library
// counts them. Numbers outside the table are the user-defined paper.
struct PaperTableEntry {
    int number;
    const char* name;
    int widthMm;
    int heightMm;
};
enum : int { userDefinedPaper = 256 };
const std::vector<PaperTableEntry>& paperTable();
// The entry of a number; nullptr when the table has none.
const PaperTableEntry* paperEntry(int number);
// The number of a page size in millimetres (each side within 1 mm), else 256.
int paperNumberOfSize(double widthMm, double heightMm);
// The page size of a paper number (the user-defined paper from its length and width, 1/10 mm), and the
// number of a page size.
QPageSize pageSizeOf(int number, int userLength, int userWidth);
int paperNumberOf(const QPageSize& size);

class IPrinter {
public:
    virtual ~IPrinter() = default;

    virtual std::vector<std::string> printerNames() const = 0;
    // Index into printerNames(); -1 is the system's default printer.
    virtual int printerIndex() const = 0;
    virtual void setPrinterIndex(int index) = 0;

    virtual int copies() const = 0;
    virtual void setCopies(int copies) = 0;
    virtual int orientation() const = 0;
    virtual void setOrientation(int orientation) = 0;
    virtual int paper() const = 0;
    virtual void setPaper(int paperNumber) = 0;

    virtual PrinterDeviceValues deviceValues() const = 0;
    virtual void setDeviceValues(const PrinterDeviceValues& values) = 0;

    // The papers the selected printer offers.
    virtual std::vector<PrinterPaper> papers() const = 0;

    // Dots per inch across and down.
    virtual int resolutionX() const = 0;
    virtual int resolutionY() const = 0;
    // The printable part of the page in device dots.
    virtual QRect printableArea() const = 0;

    // What a page is drawn on between beginDocument and endDocument; nullptr when there is none.
    virtual QPaintDevice* paintDevice() = 0;
    // The painter of the document, active between beginDocument and endDocument; nullptr otherwise.
    virtual QPainter* painter() { return nullptr; }
    // False when the document cannot be started.
    virtual bool beginDocument(const std::string& jobName) = 0;
    virtual bool newPage() = 0;
    // Ends the document; false when it could not be completed (nothing half-written is left then).
    virtual bool endDocument() = 0;
    // Drops the document: nothing of it reaches the printer or the folder.
    virtual void abortDocument() = 0;
};

// A machine without printers: an empty list, index -1, settings kept but no document can be started.
class NoPrinter : public IPrinter {
public:
    std::vector<std::string> printerNames() const override { return {}; }
    int printerIndex() const override { return -1; }
    void setPrinterIndex(int) override {}
    int copies() const override { return values_.copies; }
    void setCopies(int copies) override { values_.copies = copies; }
    int orientation() const override { return values_.orientation; }
    void setOrientation(int orientation) override { values_.orientation = orientation; }
    int paper() const override { return values_.paperSize; }
    void setPaper(int paperNumber) override { values_.paperSize = paperNumber; }
    PrinterDeviceValues deviceValues() const override { return values_; }
    void setDeviceValues(const PrinterDeviceValues& values) override { values_ = values; }
    std::vector<PrinterPaper> papers() const override { return {}; }
    int resolutionX() const override { return 0; }
    int resolutionY() const override { return 0; }
    QRect printableArea() const override { return {}; }
    QPaintDevice* paintDevice() override { return nullptr; }
    bool beginDocument(const std::string&) override { return false; }
    bool newPage() override { return false; }
    bool endDocument() override { return false; }
    void abortDocument() override {}

private:
    PrinterDeviceValues values_;
};

// The name of the folder printer in the list.
inline constexpr const char* pdfPrinterName = "PDF";

// The folder of the PDF printer: $ZARUMI_PDF_PRINTER, else `PdfPrinter` of section [Print] in the
// program folder's AppInfo.ini; empty when neither names one.
std::string pdfPrinterFolder();

// The system's printers: the print queues, then "PDF" when a folder is given (the default printer when
// there is no queue). The PDF printer draws at 600 dpi without unprintable border and writes each
// document as `<folder>/<job name>-<n>.pdf`, n the next free number, under a temporary name that is
// renamed when the document ends; an aborted document leaves nothing.
std::unique_ptr<IPrinter> makeSystemPrinter(const std::string& pdfFolder);

// The installed printer; else, once a GUI application exists, one system printer of the process;
// else one NoPrinter.
IPrinter& printer();

} // namespace zr
