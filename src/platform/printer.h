#pragma once
// The printer as the print library sees it: the list of printers, the one selected (-1 the default),
// its settings (copies, orientation, paper, the device values a print run applies and reads back), its
// resolution and printable area, and the document it draws on. The program installs the implementation
// over the system's printing at start-up (Service<IPrinter>); without one, printer() answers NoPrinter.
#include <QRect>

#include <cstdint>
#include <string>
#include <vector>

class QPaintDevice;

namespace zr {

// The settings a print run hands to the printer and reads back after the print dialog.
struct PrinterDeviceValues {
    enum : std::uint32_t { fieldCollate = 0x8000 }; // bit of `fields` telling that collating is offered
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
    std::uint32_t fields = 0;
};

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

    // Dots per inch across and down.
    virtual int resolutionX() const = 0;
    virtual int resolutionY() const = 0;
    // The printable part of the page in device dots.
    virtual QRect printableArea() const = 0;

    // What a page is drawn on between beginDocument and endDocument; nullptr when there is none.
    virtual QPaintDevice* paintDevice() = 0;
    // False when the document cannot be started.
    virtual bool beginDocument(const std::string& jobName) = 0;
    virtual bool newPage() = 0;
    virtual void endDocument() = 0;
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
    int resolutionX() const override { return 0; }
    int resolutionY() const override { return 0; }
    QRect printableArea() const override { return {}; }
    QPaintDevice* paintDevice() override { return nullptr; }
    bool beginDocument(const std::string&) override { return false; }
    bool newPage() override { return false; }
    void endDocument() override {}
    void abortDocument() override {}

private:
    PrinterDeviceValues values_;
};

// The installed printer, else one NoPrinter of the process.
IPrinter& printer();

} // namespace zr
