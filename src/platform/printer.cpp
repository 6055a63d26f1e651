/*
 * Maps paper numbers to page sizes through one fixed table, and implements IPrinter over the
 * system's print queues plus an optional folder printer that writes PDF files. The constructor
 * lists the printers and picks a default. selectDevice keeps a QPrinter for the current queue.
 * Settings wait in values_ until beginDocument copies them onto the queue or the PDF writer. A
 * document runs beginDocument, newPage, then endDocument or abortDocument, and painter_ existing
 * is what marks it as open. A PDF is drawn into a mkstemp file in the folder, then hard-linked to
 * the next free numbered name, and the temporary name is unlinked.
 */
#include "platform/printer.h"

#include "platform/ini_file.h"
#include "platform/paths.h"
#include "platform/service.h"

#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include <fcntl.h>
#include <unistd.h>

namespace zr {

// ---- paper table ----

const std::vector<PaperTableEntry>& paperTable() {
    // Built once, on the first call, as a function-local static. Sides are whole millimetres in
    // the order listed, so 15x11 is 381 wide and 280 high.
    static const std::vector<PaperTableEntry> table{
        {1, "Letter", 216, 279}, {5, "Legal", 216, 356}, {8, "A3", 297, 420},     {9, "A4", 210, 297},
        {11, "A5", 148, 210},    {12, "B4", 250, 354},   {13, "B5 (JIS)", 182, 257}, {16, "10x14", 254, 356},
        {17, "11x17", 280, 432}, {44, "9x11", 229, 280}, {45, "10x11", 254, 280}, {46, "15x11", 381, 280},
        {90, "12x11", 305, 280},
    };
    return table;
}

// A linear search. The pointer points into the static table and stays valid for the whole process.
// A number the table lacks, such as 256, gives nullptr.
const PaperTableEntry* paperEntry(int number) {
    for (const auto& e : paperTable()) {
        if (e.number == number)
            return &e;
    }
    return nullptr;
}

// The first entry whose sides each lie within 1 mm wins, compared without swapping. Qt's Letter,
// 215.9 x 279.4 mm, is 0.1 and 0.4 mm off and gives 1. A landscape 297 x 210 matches nothing and
// gives 256.
int paperNumberOfSize(double widthMm, double heightMm) {
    for (const auto& e : paperTable()) {
        if (std::abs(e.widthMm - widthMm) <= 1.0 && std::abs(e.heightMm - heightMm) <= 1.0)
            return e.number;
    }
    return userDefinedPaper;
}

// The exact size of a paper number; Letter and Legal by their inches, the rest as the table says.
QPageSize pageSizeOf(int number, int userLength, int userWidth) {
    // These six numbers use Qt's standard sizes, so Letter is exactly 215.9 x 279.4 mm rather than
    // the table's rounded 216 x 279.
    switch (number) {
    case 1: return QPageSize(QPageSize::Letter);
    case 5: return QPageSize(QPageSize::Legal);
    case 9: return QPageSize(QPageSize::A4);
    case 8: return QPageSize(QPageSize::A3);
    case 11: return QPageSize(QPageSize::A5);
    case 13: return QPageSize(QPageSize::JisB5);
    default: break;
    }
    // Other table numbers become custom millimetre sizes that carry the entry's name.
    if (const PaperTableEntry* e = paperEntry(number))
        return QPageSize(QSizeF(e->widthMm, e->heightMm), QPageSize::Millimeter, QString::fromUtf8(e->name));
    // The user-defined paper is in 1/10 mm: width 2100 and length 2970 give 210 x 297 mm. A number
    // outside the table without both sides positive falls back to A4.
    if (userLength > 0 && userWidth > 0)
        return QPageSize(QSizeF(userWidth / 10.0, userLength / 10.0), QPageSize::Millimeter);
    return QPageSize(QPageSize::A4);
}

int paperNumberOf(const QPageSize& size) {
    const QSizeF mm = size.size(QPageSize::Millimeter);
    return paperNumberOfSize(mm.width(), mm.height());
}

namespace {

// The result becomes part of a file name in the PDF folder. '/' and NUL become '_', so "a/b" gives
// "a_b". An empty name, ".", or ".." gives "document".
std::string sanitizedJobName(const std::string& job) {
    std::string name = job.empty() ? std::string("document") : job;
    for (char& c : name) {
        if (c == '/' || c == '\0')
            c = '_';
    }
    if (name == "." || name == "..")
        name = "document";
    return name;
}

// ---- the system's printers ----

class SystemPrinter : public IPrinter {
public:
    explicit SystemPrinter(std::string pdfFolder) : pdfFolder_(std::move(pdfFolder)) {
        for (const QString& name : QPrinterInfo::availablePrinterNames())
            names_.push_back(name.toStdString());
        const QString system = QPrinterInfo::defaultPrinterName();
        // The loop does not stop at a match, so if a name appears twice, the last copy becomes the
        // default.
        for (std::size_t i = 0; i < names_.size(); ++i) {
            if (names_[i] == system.toStdString())
                defaultIndex_ = static_cast<int>(i);
        }
        if (defaultIndex_ < 0 && !names_.empty())
            defaultIndex_ = 0;
        // The PDF entry always comes last. It is the default only when there is no queue at all.
        // With neither a queue nor a folder, the default stays -1 and current() is empty.
        if (!pdfFolder_.empty()) {
            names_.emplace_back(pdfPrinterName);
            if (defaultIndex_ < 0)
                defaultIndex_ = static_cast<int>(names_.size()) - 1;
        }
        values_.fields = PrinterDeviceValues::fieldOrientation | PrinterDeviceValues::fieldPaperSize |
                         PrinterDeviceValues::fieldScale | PrinterDeviceValues::fieldCopies |
                         PrinterDeviceValues::fieldDefaultSource | PrinterDeviceValues::fieldPrintQuality |
                         PrinterDeviceValues::fieldColor | PrinterDeviceValues::fieldDuplex |
                         PrinterDeviceValues::fieldYResolution | PrinterDeviceValues::fieldTTOption |
                         PrinterDeviceValues::fieldCollate;
        // In beginDocument's mapping, colorMode 2 means colour (only 1 is grayscale) and duplex 1
        // means no duplex.
        values_.colorMode = 2;
        values_.duplex = 1;
        selectDevice();
    }
    // An open document is dropped, so a queue job is aborted or a PDF temporary file is removed.
    ~SystemPrinter() override { abortDocument(); }

    std::vector<std::string> printerNames() const override { return names_; }
    int printerIndex() const override { return index_ < 0 ? defaultIndex_ : index_; }
    // The call is refused while a document is open, because queue_ is then the painted device, and
    // refused for an index out of range. -1 goes back to the default. selectDevice rebuilds the
    // QPrinter for the new name.
    void setPrinterIndex(int index) override {
        if (index >= static_cast<int>(names_.size()) || index < -1 || inDocument())
            return;
        index_ = index;
        selectDevice();
    }

    int copies() const override { return values_.copies; }
    // A count below one becomes one. For orientation, any value but 1 means portrait.
    void setCopies(int copies) override { values_.copies = std::max(1, copies); }
    int orientation() const override { return values_.orientation; }
    void setOrientation(int orientation) override { values_.orientation = orientation == 1 ? 1 : 0; }
    int paper() const override { return values_.paperSize; }
    void setPaper(int paperNumber) override { values_.paperSize = paperNumber; }

    // The device name, the form name and the y resolution come from the current state rather than
    // the stored values. The form name is empty for numbers outside the table.
    PrinterDeviceValues deviceValues() const override {
        PrinterDeviceValues v = values_;
        v.deviceName = current();
        if (const PaperTableEntry* e = paperEntry(v.paperSize))
            v.formName = e->name;
        else
            v.formName.clear();
        v.yResolution = resolutionY();
        return v;
    }
    // The device name cannot be changed this way; the selection belongs to setPrinterIndex. Copies
    // and orientation are clamped as in their setters, and the other values are taken as given.
    void setDeviceValues(const PrinterDeviceValues& values) override {
        const std::string keepName = values_.deviceName;
        values_ = values;
        values_.deviceName = keepName;
        if (values_.copies < 1)
            values_.copies = 1;
        values_.orientation = values_.orientation == 1 ? 1 : 0;
    }

    // The PDF printer offers the whole table in 1/10 mm, so A4 is 2100 x 2970. A queue lists Qt's
    // sizes, numbered by paperNumberOf (256 when none is near) and rounded to 1/10 mm.
    std::vector<PrinterPaper> papers() const override {
        std::vector<PrinterPaper> out;
        if (isPdf()) {
            for (const auto& e : paperTable())
                out.push_back({e.number, e.name, e.widthMm * 10, e.heightMm * 10});
            return out;
        }
        if (!queue_)
            return out;
        for (const QPageSize& size : QPrinterInfo::printerInfo(queue_->printerName()).supportedPageSizes()) {
            const QSizeF mm = size.size(QPageSize::Millimeter);
            out.push_back({paperNumberOf(size), size.name().toStdString(), static_cast<int>(std::lround(mm.width() * 10)),
                           static_cast<int>(std::lround(mm.height() * 10))});
        }
        return out;
    }

    // The PDF printer is fixed at 600 dpi. Without a queue the answer is 0. Down equals across.
    int resolutionX() const override { return isPdf() ? pdfResolution : queue_ ? queue_->resolution() : 0; }
    int resolutionY() const override { return resolutionX(); }

    // The layout has no margins. For PDF the whole page counts, so A4 portrait is about 4961 dots
    // across. For a queue, a separate QPrinter for the same printer reports the page rect with the
    // printer's own unprintable border, leaving queue_ untouched.
    QRect printableArea() const override {
        const QPageLayout layout = pageLayout();
        if (isPdf())
            return layout.fullRectPixels(pdfResolution);
        if (!queue_)
            return {};
        QPrinter probe(QPrinterInfo::printerInfo(queue_->printerName()), QPrinter::HighResolution);
        probe.setPageLayout(layout);
        return probe.pageRect(QPrinter::DevicePixel).toRect();
    }

    // queue_ is returned only while a painter exists, that is, inside a queue document. pdf_
    // exists only inside a PDF document.
    QPaintDevice* paintDevice() override {
        if (pdf_)
            return pdf_.get();
        if (painter_ && queue_)
            return queue_.get();
        return nullptr;
    }
    QPainter* painter() override { return painter_.get(); }

    // The settings are copied to the queue here, so later changes miss this job. The queue gets
    // the job name as passed, while the PDF file name uses the sanitised one. duplex 2 is long
    // side, 3 short side, and anything else none. If the painter cannot begin, painter_ is reset,
    // so no document counts as open.
    bool beginDocument(const std::string& jobName) override {
        if (inDocument() || names_.empty())
            return false;
        jobName_ = sanitizedJobName(jobName);
        if (isPdf())
            return beginPdf();
        if (!queue_)
            return false;
        queue_->setDocName(QString::fromStdString(jobName));
        queue_->setCopyCount(values_.copies);
        queue_->setCollateCopies(values_.collate == 1);
        queue_->setDuplex(values_.duplex == 2   ? QPrinter::DuplexLongSide
                          : values_.duplex == 3 ? QPrinter::DuplexShortSide
                                                : QPrinter::DuplexNone);
        queue_->setColorMode(values_.colorMode == 1 ? QPrinter::GrayScale : QPrinter::Color);
        queue_->setPageLayout(pageLayout());
        painter_ = std::make_unique<QPainter>();
        if (!painter_->begin(queue_.get())) {
            painter_.reset();
            return false;
        }
        return true;
    }

    bool newPage() override {
        if (!inDocument())
            return false;
        if (pdf_)
            return pdf_->newPage();
        return queue_->newPage();
    }

    // The painter ends before the writer is destroyed, so the PDF is complete before publishPdf
    // links it. Publishing runs only when painting ended successfully.
    bool endDocument() override {
        if (!inDocument())
            return false;
        const bool ended = painter_->end();
        painter_.reset();
        if (!pdf_)
            return ended;
        pdf_.reset();
        return ended && publishPdf();
    }

    // The queue job is aborted before the painter ends, so the pages are discarded rather than
    // sent. File-removal errors are ignored.
    void abortDocument() override {
        if (!inDocument())
            return;
        if (queue_ && !pdf_)
            queue_->abort();
        painter_->end();
        painter_.reset();
        if (pdf_) {
            pdf_.reset();
            std::error_code ignored;
            std::filesystem::remove(tempPath_, ignored);
            tempPath_.clear();
        }
    }

private:
    enum : int { pdfResolution = 600 };

    bool inDocument() const { return painter_ != nullptr; }
    std::string current() const {
        const int i = printerIndex();
        return i >= 0 && i < static_cast<int>(names_.size()) ? names_[static_cast<std::size_t>(i)] : std::string();
    }
    bool isPdf() const { return !pdfFolder_.empty() && current() == pdfPrinterName; }

    // queue_ is dropped first, so the PDF entry or an empty selection has no queue.
    void selectDevice() {
        queue_.reset();
        if (isPdf() || current().empty())
            return;
        queue_ = std::make_unique<QPrinter>(QPrinterInfo::printerInfo(QString::fromStdString(current())),
                                            QPrinter::HighResolution);
    }

    // The paper length and width matter only for numbers outside the table.
    QPageLayout pageLayout() const {
        const QPageSize size = pageSizeOf(values_.paperSize, values_.paperLength, values_.paperWidth);
        return QPageLayout(size, values_.orientation == 1 ? QPageLayout::Landscape : QPageLayout::Portrait,
                           QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    }

    // mkstemp creates the file exclusively, replacing the Xs: job "Invoice" gives something like
    // ".~Invoice-a1B2c3". The descriptor is closed because QPdfWriter opens the file by name. A
    // folder that cannot be created shows up as a failure of mkstemp.
    bool beginPdf() {
        std::error_code ec;
        std::filesystem::create_directories(pdfFolder_, ec);
        std::string pattern = pdfFolder_ + "/.~" + jobName_ + "-XXXXXX";
        const int fd = ::mkstemp(pattern.data());
        if (fd < 0)
            return false;
        ::close(fd);
        tempPath_ = pattern;
        pdf_ = std::make_unique<QPdfWriter>(QString::fromStdString(tempPath_));
        pdf_->setResolution(pdfResolution);
        pdf_->setTitle(QString::fromStdString(jobName_));
        pdf_->setPageLayout(pageLayout());
        painter_ = std::make_unique<QPainter>();
        if (!painter_->begin(pdf_.get())) {
            painter_.reset();
            pdf_.reset();
            std::filesystem::remove(tempPath_, ec);
            tempPath_.clear();
            return false;
        }
        return true;
    }

    // The finished file takes the next free number; a link never replaces a file that exists.
    bool publishPdf() {
        // The string is cleared after the move because a moved-from string's contents are
        // unspecified. link fails with EEXIST on an existing name, so nothing is overwritten: with
        // -1 and -2 present, the file becomes -3. Any other error stops the search. The temporary
        // name is unlinked in every case; after success, the content stays under the target.
        const std::string temp = std::move(tempPath_);
        tempPath_.clear();
        bool published = false;
        for (int n = 1; n < 100000 && !published; ++n) {
            const std::string target = pdfFolder_ + "/" + jobName_ + "-" + std::to_string(n) + ".pdf";
            if (::link(temp.c_str(), target.c_str()) == 0)
                published = true;
            else if (errno != EEXIST)
                break;
        }
        ::unlink(temp.c_str());
        return published;
    }

    std::string pdfFolder_;
    std::vector<std::string> names_;
    int defaultIndex_ = -1;
    int index_ = -1;
    PrinterDeviceValues values_;
    std::unique_ptr<QPrinter> queue_;
    std::unique_ptr<QPdfWriter> pdf_;
    std::unique_ptr<QPainter> painter_;
    std::string jobName_;
    std::string tempPath_;
};

} // namespace

// A non-empty environment value wins. Any exception while reading the file gives an empty folder,
// meaning no PDF printer.
std::string pdfPrinterFolder() {
    if (const char* folder = std::getenv("ZARUMI_PDF_PRINTER"); folder && *folder)
        return folder;
    try {
        return IniFile(paths::joinPath(paths::programDir(), "AppInfo.ini")).readString("Print", "PdfPrinter", "");
    } catch (const std::exception&) {
        return {};
    }
}

std::unique_ptr<IPrinter> makeSystemPrinter(const std::string& pdfFolder) {
    return std::make_unique<SystemPrinter>(pdfFolder);
}

// The folder is read only on the first call, so later changes have no effect. The pointer is
// released and never deleted.
IPrinter& printer() {
    if (IPrinter* installed = Service<IPrinter>::find())
        return *installed;
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        // Kept to the end of the process: a printer must not outlive the application's teardown order.
        static IPrinter* system = makeSystemPrinter(pdfPrinterFolder()).release();
        return *system;
    }
    static NoPrinter none;
    return none;
}

} // namespace zr
