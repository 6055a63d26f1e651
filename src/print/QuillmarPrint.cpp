/*
 * Prints a print-data file, with an optional form file drawn under it, on the library's printer or
 * into PDF files. PrintDataFile and PrintCurrentPage check the files and fill the global block,
 * the printer and the dialog settings held in the shared TPrintRunState, then show a modal
 * progress window. That window's one-shot timer runs PrintDocuments on a worker. There a PageLoop
 * opens the files, works out margins and draws page after page through PrintTarget, which hides
 * whether output goes to the device or to a PDF. Cancel answers travel from the window thread
 * through TPrintCancel, page numbers return through queued calls, and the loop's PrintFailure
 * comes back to finishRun, which reports it and closes the window.
 */
#include "print/QuillmarPrint.h"

#include "platform/printer.h"
#include "platform/worker.h"
#include "print/QuillmarHelpers.h"
#include "print/QuillmarPreview.h"
#include "print/QuillmarRender.h"

#include <QApplication>
#include <QCoreApplication>
#include <QPointer>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPdfWriter>
#include <QPushButton>
#include <QString>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <filesystem>
#include <memory>
#include <mutex>
#include <utility>
#include <stdexcept>
#include <unistd.h>

namespace zr {

namespace {

// Read by each progress window when it is built, so a change affects only windows made afterwards;
// the setter clamps negative values to 0.
int timerInterval = 500;

// Where the documents of a run go: the library's printer, or the PDF file the user chose in the print
// dialog (later documents of the run as "-2", "-3" before ".pdf").
class PrintTarget {
public:
    PrintTarget(IPrinter& device, std::string outputFile) : device_(device), outputFile_(std::move(outputFile)) {}
    // Aborts any document still open, so a PageLoop left by an exception leaves no half-written
    // document or stray ".part" file; when nothing is open this does nothing.
    ~PrintTarget() { abort(); }

    bool toFile() const { return !outputFile_.empty(); }
    // A PDF always uses the fixed 600 dpi, whatever the printer reports.
    int resolutionX() const { return toFile() ? fileResolution : device_.resolutionX(); }
    int resolutionY() const { return toFile() ? fileResolution : device_.resolutionY(); }
    QRect printableArea() const {
        if (!toFile())
            return device_.printableArea();
        // For a PDF the layout has zero margins, so the printable area is the whole sheet in
        // 600-dpi pixels.
        return layout().fullRectPixels(fileResolution);
    }
    // Orientation is always the device's, even for a PDF; layout() reads it when the next PDF
    // begins, so setOrientation between documents also turns the PDF pages.
    int orientation() const { return device_.orientation(); }
    void setOrientation(int o) { device_.setOrientation(o); }

    // True only when a document is open and painter_ is set; painter_ doubles as the "document
    // open" flag for newPage, end and abort.
    bool begin(const std::string& jobName) {
        if (!toFile()) {
            if (!device_.beginDocument(jobName))
                return false;
            painter_ = device_.painter();
            // When the device has no painter of its own, a QPainter owned here is opened on its
            // paint device; if that fails, the device document is aborted.
            if (!painter_ && device_.paintDevice()) {
                own_ = std::make_unique<QPainter>();
                if (!own_->begin(device_.paintDevice())) {
                    own_.reset();
                    device_.abortDocument();
                    return false;
                }
                painter_ = own_.get();
            }
            return painter_ != nullptr;
        }
        // The count goes up before documentPath() runs, so the first document of a run keeps the
        // chosen name and the second gets "-2".
        ++documents_;
        // Drawing goes to a ".part" file that end() renames, so the chosen path only appears once
        // a document is complete.
        temp_ = documentPath() + ".part";
        pdf_ = std::make_unique<QPdfWriter>(QString::fromStdString(temp_));
        pdf_->setResolution(fileResolution);
        pdf_->setTitle(QString::fromStdString(jobName));
        pdf_->setPageLayout(layout());
        own_ = std::make_unique<QPainter>();
        if (!own_->begin(pdf_.get())) {
            own_.reset();
            pdf_.reset();
            std::error_code ec;
            // The error_code overload keeps a failed removal from throwing.
            std::filesystem::remove(temp_, ec);
            return false;
        }
        painter_ = own_.get();
        return true;
    }

    bool newPage() {
        if (!painter_)
            return false;
        if (toFile())
            return pdf_->newPage();
        return device_.newPage();
    }

    bool end() {
        if (!painter_)
            return false;
        // painter_ is cleared first, so the destructor's later abort() does nothing even when
        // ending fails.
        painter_ = nullptr;
        if (!toFile()) {
            if (own_) {
                own_->end();
                own_.reset();
            }
            return device_.endDocument();
        }
        // Ending the painter finishes the PDF, and resetting the writer closes it before the
        // rename.
        const bool ended = own_->end();
        own_.reset();
        pdf_.reset();
        std::error_code ec;
        if (!ended) {
            std::filesystem::remove(temp_, ec);
            return false;
        }
        // A failed rename makes end() false, which the page loop reports as CannotEnd.
        std::filesystem::rename(temp_, documentPath(), ec);
        return !ec;
    }

    // Only the open document is thrown away; PDFs already renamed by earlier end() calls stay on
    // disk.
    void abort() {
        if (!painter_)
            return;
        painter_ = nullptr;
        if (own_) {
            own_->end();
            own_.reset();
        }
        if (!toFile()) {
            device_.abortDocument();
            return;
        }
        pdf_.reset();
        std::error_code ec;
        std::filesystem::remove(temp_, ec);
    }

    QPainter* painter() const { return painter_; }

private:
    enum : int { fileResolution = 600 };

    // Paper size comes from the device's paper number and dimensions; orientation 1 means
    // landscape; margins are zero, in millimetres.
    QPageLayout layout() const {
        const PrinterDeviceValues v = device_.deviceValues();
        return QPageLayout(pageSizeOf(device_.paper(), v.paperLength, v.paperWidth),
                           device_.orientation() == 1 ? QPageLayout::Landscape : QPageLayout::Portrait,
                           QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    }
    // Worked examples: "out.PDF" as the third document gives "out-3.PDF" (the extension's case is
    // kept); "report" gives "report-3"; a bare ".pdf" is not longer than four characters and gives
    // ".pdf-2".
    std::string documentPath() const {
        if (documents_ <= 1)
            return outputFile_;
        std::string base = outputFile_;
        std::string ext;
        // The extension test ignores case but keeps the original spelling.
        if (base.size() > 4 && QString::fromStdString(base.substr(base.size() - 4)).toLower() == ".pdf") {
            ext = base.substr(base.size() - 4);
            base.resize(base.size() - 4);
        }
        return base + "-" + std::to_string(documents_) + ext;
    }

    IPrinter& device_;
    std::string outputFile_;
    QPainter* painter_ = nullptr;
    std::unique_ptr<QPainter> own_;
    std::unique_ptr<QPdfWriter> pdf_;
    std::string temp_;
    // Counts the documents begun into the file; it sets the suffix number.
    int documents_ = 0;
};

// Copies what the printing run works with from a fresh block into the global one.
void copyIntoPrintGlobal(const TQuillmarDEF& b, TQuillmarDEF& g) {
    // Page settings go first, then the OCR colours, ratios and grayscale; every other field of g
    // stays as it was.
    CopyPageSettings(b, g);
    g.OcrGreen = b.OcrGreen;
    g.OcrBlue = b.OcrBlue;
    g.OcrBrown = b.OcrBrown;
    g.OcrPink = b.OcrPink;
    g.OcrOrange = b.OcrOrange;
    g.OcrViolet = b.OcrViolet;
    g.OcrPurple = b.OcrPurple;
    g.PageBango = b.PageBango;
    g.VRATIO = b.VRATIO;
    g.HRATIO = b.HRATIO;
    g.GrayScale = b.GrayScale;
}

// Runs the progress window, which prints from its timer.
void runProgressWindow() {
    // Parented to the active window; exec() blocks in the dialog's own modal loop until finishRun
    // calls done().
    TNowPrintingdlg dlg(QApplication::activeWindow());
    dlg.exec();
}

} // namespace

// Copies one field at a time; fields not named here, such as DataFile, FormFile, Permit or
// DocTitle, keep their values in `g`.
void CopyPageSettings(const TQuillmarDEF& b, TQuillmarDEF& g) {
    g.Title = b.Title;
    g.PrinterNum = b.PrinterNum;
    g.PaperSize = b.PaperSize;
    g.OutPutPaper = b.OutPutPaper;
    g.PaperName = b.PaperName;
    g.Orientation = b.Orientation;
    g.TopMargin = b.TopMargin;
    g.LeftMargin = b.LeftMargin;
    g.EvenLeftShift = b.EvenLeftShift;
    g.TopCorrect = b.TopCorrect;
    g.LeftCorrect = b.LeftCorrect;
    g.FormTopMargin = b.FormTopMargin;
    g.FormLeftMargin = b.FormLeftMargin;
    g.NetColor1 = b.NetColor1;
    g.NetColor2 = b.NetColor2;
    g.UserColor1 = b.UserColor1;
    g.UserColor2 = b.UserColor2;
    g.PrintFom = b.PrintFom;
    g.PrnDlg = b.PrnDlg;
    g.Zoom = b.Zoom;
    g.ModeSw = b.ModeSw;
    g.PaperLength = b.PaperLength;
    g.PaperWidth = b.PaperWidth;
    g.Scale = b.Scale;
    g.Copies = b.Copies;
    g.PrintQuality = b.PrintQuality;
    g.ColorMode = b.ColorMode;
    g.Duplex = b.Duplex;
    g.Collate = b.Collate;
    g.YResolution = b.YResolution;
}

TPrintRunState& PrintRunState() {
    // A single function-local instance for the whole process, made on first use; both printing
    // entries reset it at the start of each run.
    static TPrintRunState state;
    return state;
}

// ---- errors ----

std::string PrintErrorText(const PrintFailure& failure) {
    switch (failure.error) {
    case PrintError::None: return {};
    case PrintError::DataNotFound:
    // Both "not found" cases share one text, with the file name in angle brackets.
    case PrintError::FormNotFound: return "<" + failure.subject + "> が見つかりません。";
    case PrintError::NoDataFile: return "印刷ファイルの指定がありません。";
    case PrintError::NotPrintData: return "<QUILLMAR>印刷データではありません。";
    case PrintError::DataUnreadable:
    case PrintError::FormUnreadable: return "<" + failure.subject + "> を読めません。";
    case PrintError::CannotBegin: return "印刷を開始できません。";
    case PrintError::CannotEnd: return "印刷を終了できません。";
    case PrintError::CannotNewPage: return "改ページできません。";
    // Failed carries its own text, such as an exception's what(), in `subject`.
    case PrintError::Failed: return failure.subject;
    }
    // Reached only for values outside the enumerators listed.
    return failure.subject;
}

bool PrintErrorShownInBox(PrintError error) {
    // These are the four cases finishRun shows in a box and then closes the window as rejected;
    // every other error is written to the log.
    return error == PrintError::DataNotFound || error == PrintError::FormNotFound || error == PrintError::NoDataFile ||
           error == PrintError::NotPrintData;
}

// ---- the cancel request ----

void TPrintCancel::ask() {
    std::lock_guard lock(mutex_);
    // From here on, the page loop's next stopAfterPage() blocks.
    asking_ = true;
}

void TPrintCancel::answer(bool cancel) {
    {
        std::lock_guard lock(mutex_);
        asking_ = false;
        // The cancel is sticky: once Yes has been answered, a later No does not clear it.
        cancelled_ = cancelled_ || cancel;
    }
    // Waiters are woken after the lock is released, so they can take it at once.
    answered_.notify_all();
}

bool TPrintCancel::stopAfterPage() const {
    std::unique_lock lock(mutex_);
    // Returns at once when no question is open; otherwise the worker waits here, between pages,
    // until answer() runs.
    answered_.wait(lock, [this] { return !asking_; });
    return cancelled_;
}

// ---- the page loop ----

namespace {

// One run's page loop over the global block and state, as PrintDocuments describes it.
class PageLoop {
public:
    // Binds to the global block, the global state and the run state, so settings changed here,
    // such as Copies, stay changed after the run. pageShown_ keeps a reference, so the function
    // must outlive the loop, as PrintDocuments' parameter does.
    PageLoop(IPrinter& device, const TStartPrintDlg::TPrintDialog& dialog, const TPrintCancel& cancel,
             const std::function<void(int)>& pageShown)
        : def_(QuillmarDef()), s_(QuillmarState()), rs_(PrintRunState()), dialog_(dialog), cancel_(cancel),
          pageShown_(pageShown), target_(device, dialog.OutputFile) {}

    PrintFailure run() {
        try {
            // Collation runs first because it rewrites the block and the device mode before the
            // resolution is read.
            const int repeat = takeCollatedCopies();
            if (PrintFailure failure = openFiles(); failure.error != PrintError::None)
                return failure;
            setMargins();
            printCopies(repeat);
            // An empty failure also covers a cancelled run; callers tell a cancel apart through
            // rs_.Cancel and rs_.Completed.
            return {};
        } catch (const Stop& stop) {
            // Whatever document is open is discarded before the failure is returned.
            target_.abort();
            return stop.failure;
        } catch (const std::exception& e) {
            target_.abort();
            return {PrintError::Failed, e.what()};
        }
    }

private:
    // A failure that ends the run between two drawing steps; caught in run().
    struct Stop {
        PrintFailure failure;
    };

    // Collated copies are printed by repeating the document, the printer set to one copy.
    int takeCollatedCopies() {
        int repeat = 1;
        // Example: Copies 3 with Collate 1 gives repeat 3 while the printer is told 1 copy and no
        // collation, so the pages come out as 1-2-3, 1-2-3, 1-2-3.
        if (def_.Collate == 1 || (def_.Copies > 1 && rs_.CollateRequest)) {
            rs_.CollateRequest = true;
            repeat = def_.Copies;
            def_.Collate = 0;
            def_.Copies = 1;
            QuillmarVdb().SetDevMode(def_);
        } else if ((def_.DevModeFields & PrinterDeviceValues::fieldCollate) && def_.ColorMode == 1) {
            QuillmarVdb().SetDevMode(def_);
        }
        return repeat;
    }

    PrintFailure openFiles() {
        dpiX_ = target_.resolutionX();
        dpiY_ = target_.resolutionY();
        // 254 tenths of a millimetre make an inch, so at 600 dpi each 0.1 mm is about 2.36 pixels.
        factorX_ = dpiX_ / 254.0;
        factorY_ = dpiY_ / 254.0;
        formPath_ = quillmar::TrimmedText(s_.FormFile);
        hasForm_ = !formPath_.empty();
        // The form is checked and HensuuYomikomi runs on it before any data check, so a missing
        // form is reported ahead of data problems.
        if (hasForm_) {
            if (!quillmar::RegularFileExists(formPath_))
                return {PrintError::FormNotFound, formPath_};
            HensuuYomikomi(formPath_, def_.FormLeftMargin, def_.FormTopMargin);
        }
        if (s_.DataFile.empty())
            return {PrintError::NoDataFile, {}};
        if (!quillmar::RegularFileExists(s_.DataFile))
            return {PrintError::DataNotFound, s_.DataFile};
        if (!data_.Open(s_.DataFile))
            return {PrintError::DataUnreadable, s_.DataFile};
        if (hasForm_ && !form_.Open(formPath_))
            return {PrintError::FormUnreadable, formPath_};
        // One entry per data page, looked up by orientationOf with a zero-based page index.
        orientations_ = ReadPageOrientations(s_.DataFile, def_.Orientation);
        return {};
    }

    void setMargins() {
        // Margins: the layout counts from the paper's edge, the printer from its printable area.
        PaperSize paper = PaperSizeMM(QuillmarVdb().GetPaper());
        QuillmarVdb().ResetUserPaperSize();
        const QRect area = target_.printableArea();
        // Printable width in mm from the pixel rect: 4724 px at 600 dpi gives 4724 × 25.4 / 600 ≈
        // 199.97, rounded to 200. With no resolution the paper size is used, so the margin shift
        // is zero.
        const int printableW = dpiX_ > 0 ? static_cast<int>(std::lround(area.width() * 25.4 / dpiX_)) : paper.width;
        const int printableH = dpiY_ > 0 ? static_cast<int>(std::lround(area.height() * 25.4 / dpiY_)) : paper.height;
        // Table sizes are portrait and are swapped for landscape; a size from the printer is
        // instead rebuilt as printable area + 20 mm, that is 10 mm per side.
        if (!paper.fromPrinter && target_.orientation() == 1)
            std::swap(paper.width, paper.height);
        if (paper.fromPrinter) {
            paper.width = printableW + 20;
            paper.height = printableH + 20;
        }
        // Half the unprintable width, in mm, times 10 is subtracted: paper 210 and printable 200
        // give round(5) × 10 = 50 off LeftMargin.
        s_.DrawLeftMargin = def_.LeftMargin - static_cast<int>(std::lround((paper.width - printableW) / 2.0)) * 10;
        s_.DrawTopMargin = def_.TopMargin - static_cast<int>(std::lround((paper.height - printableH) / 2.0)) * 10;
        s_.EvenShift = def_.EvenLeftShift;

        QuillmarVdb().SetTTOption(1);
        rs_.Selected = dialog_.PrintRange == PrintRangeKind::PageNumbers;
        firstPage_ = rs_.Selected ? dialog_.FromPage : 1;
        // The first page to print sets the orientation before the first document begins.
        if (const int o = orientationOf(firstPage_ - 1); o >= 0 && o != target_.orientation())
            target_.setOrientation(o);
    }

    void printCopies(int repeat) {
        // One document serves the whole first copy; later repetitions end it and begin a fresh one
        // in the block's orientation.
        begin();
        lastDefinitionPage_ = s_.LastDefinitionPage;
        while (repeat > 0) {
            printCopy();
            repeat = rs_.Cancel ? 0 : repeat - 1;
            if (repeat > 0) {
                end();
                target_.setOrientation(def_.Orientation);
                begin();
            }
        }
        if (rs_.Cancel) {
            // A cancelled run discards the open document and leaves Completed false.
            target_.abort();
        } else {
            end();
            rs_.Completed = true;
        }
    }

    void printCopy() {
        data_.Reset();
        s_.PrintPageNo = firstPage_;
        // Example: range 3 to 5 gives 3 pages left; without a range every page up to MaxPage is
        // allowed.
        rs_.PagesLeft = rs_.Selected ? dialog_.ToPage - dialog_.FromPage + 1 : dialog_.MaxPage;
        pageShown_(0);
        drawForm_ = def_.PrintFom && hasForm_;
        formEnded_ = true;
        if (drawForm_) {
            form_.Reset();
            // A range skips the form forward only when the form has several pages; a one-page form
            // is drawn again under every data page.
            if (rs_.Selected && CountPages(formPath_, false) > 1)
                SkipPages(form_, firstPage_, true);
            // drawLayer returns true once the file has no more pages, which makes formEnded_ mean
            // that the next form page needs a rewind.
            formEnded_ = drawLayer("FOM", form_, s_.PrintPageNo);
        }
        index_ = 0;
        if (rs_.Selected) {
            SkipPages(data_, firstPage_, false);
            index_ = firstPage_ - 1;
            // When the first page of the range needs another orientation, the document already
            // begun is discarded and a new one is begun in that orientation.
            if (const int o = orientationOf(index_); o >= 0 && o != target_.orientation()) {
                target_.abort();
                target_.setOrientation(o);
                begin();
            }
        }
        printDataPages();
        // Form pages left over after the data are printed only for a full, uncancelled run.
        if (drawForm_ && !rs_.Cancel && !rs_.Selected)
            printTrailingFormPages();
    }

    // The cancel request is read after each page: a cancel given before the loop still draws one.
    void printDataPages() {
        bool dataEnded = false;
        while (!dataEnded && rs_.PagesLeft > 0) {
            try {
                // Taken before drawing, so a page that throws still counts as used.
                --rs_.PagesLeft;
                dataEnded = drawLayer("DAT", data_, s_.PrintPageNo);
                ++rs_.PagesDrawn;
                ++index_;
                if (!dataEnded && rs_.PagesLeft > 0)
                    startNextPage();
            } catch (...) {
                rs_.Cancel = true;
                throw;
            }
            // The page number advances after the next page has been started, which is why
            // startNextPage draws the form for PrintPageNo + 1.
            ++s_.PrintPageNo;
            if (cancel_.stopAfterPage()) {
                rs_.Cancel = true;
                break;
            }
        }
    }

    // An orientation change or a MESSAGE record starts a new document, else a new page follows.
    void startNextPage() {
        // index_ already counts the page just drawn, so it is the zero-based index of the next
        // page.
        if (const int o = orientationOf(index_); o >= 0 && o != target_.orientation()) {
            // Ending before the message box means no document is open while the user reads it.
            end();
            target_.setOrientation(o);
            showMessage();
            begin();
        } else if (!s_.PrintMessage.empty()) {
            end();
            showMessage();
            begin();
        } else if (!target_.newPage()) {
            throw Stop{{PrintError::CannotNewPage, {}}};
        }
        pageShown_(s_.PrintPageNo);
        if (drawForm_) {
            if (formEnded_)
                form_.Reset();
            formEnded_ = drawLayer("FOM", form_, s_.PrintPageNo + 1);
        }
    }

    // A form longer than the data goes on to its own end.
    void printTrailingFormPages() {
        while (!formEnded_) {
            // Each extra form page gets its own new page before it is drawn.
            if (!target_.newPage())
                throw Stop{{PrintError::CannotNewPage, {}}};
            pageShown_(s_.PrintPageNo);
            formEnded_ = drawLayer("FOM", form_, s_.PrintPageNo);
            ++s_.PrintPageNo;
        }
    }

    bool drawLayer(const char* layer, TPrintTextFile& file, int page) {
        // Even page numbers draw as even pages, and the definition index cycles through the
        // definition pages.
        return DrawPage(layer, file, TCanvas{target_.painter(), true}, 0, 0, definitionIndex(page), page % 2 == 0,
                        def_.Zoom, factorY_, factorX_, dpiX_);
    }

    int definitionIndex(int page) const {
        // Cycles page numbers over lastDefinitionPage_ + 1 definitions. With lastDefinitionPage_
        // 2: page 1 gives 0, page 3 gives 2, page 4 gives 0; with 0 every page gives 0.
        const int p = page % (lastDefinitionPage_ + 1);
        return (p == 0 ? lastDefinitionPage_ + 1 : p) - 1;
    }

    int orientationOf(int index) const {
        // -1 means no recorded orientation, and callers then keep the current one.
        if (index < 0 || index >= static_cast<int>(orientations_.size()))
            return -1;
        return orientations_[static_cast<std::size_t>(index)];
    }

    void begin() {
        if (!target_.begin(rs_.JobName))
            throw Stop{{PrintError::CannotBegin, {}}};
    }

    void end() {
        if (!target_.end())
            throw Stop{{PrintError::CannotEnd, {}}};
    }

    // A MESSAGE record's text, told between two documents; the box is the window thread's.
    void showMessage() {
        if (s_.PrintMessage.empty())
            return;
        // The message is copied before the call, so the lambda works on a stable string.
        const std::string text = s_.PrintMessage;
        RunOnWindowThread([&text] { ui().messageBox(MsgDlgType::Information, text, mbOK); });
    }

    TQuillmarDEF& def_;
    TQuillmarState& s_;
    TPrintRunState& rs_;
    const TStartPrintDlg::TPrintDialog& dialog_;
    const TPrintCancel& cancel_;
    // A reference to PrintDocuments' argument, valid only while the loop runs.
    const std::function<void(int)>& pageShown_;
    PrintTarget target_;
    TPrintTextFile data_, form_;
    std::vector<int> orientations_;
    std::string formPath_;
    bool hasForm_ = false;
    int dpiX_ = 0, dpiY_ = 0;
    double factorX_ = 0, factorY_ = 0;
    int firstPage_ = 1;
    int lastDefinitionPage_ = 0;
    bool drawForm_ = false;
    bool formEnded_ = true;
    int index_ = 0; // data pages read so far, counting the ones a page range skips
};

} // namespace

PrintFailure PrintDocuments(IPrinter& device, const TStartPrintDlg::TPrintDialog& dialog, const TPrintCancel& cancel,
                            const std::function<void(int page)>& pageShown) {
    // A fresh PageLoop per call, so no loop state carries over between runs.
    return PageLoop(device, dialog, cancel, pageShown).run();
}

// ---- TStartPrintDlg ----

bool TStartPrintDlg::TPrintDialog::Execute() {
    IPrinter& device = printer();
    PrintDialogRequest request;
    request.printers = device.printerNames();
    request.printerIndex = device.printerIndex();
    request.minPage = MinPage;
    request.maxPage = MaxPage;
    request.fromPage = FromPage;
    request.toPage = ToPage;
    request.range = PrintRange;
    // The dialog never offers fewer than one copy.
    request.copies = std::max(1, device.copies());
    request.collate = Collate;
    const PrintDialogAnswer a = ui().printDialog(request);
    if (!a.accepted)
        return false;
    if (a.printerIndex != device.printerIndex())
        device.setPrinterIndex(a.printerIndex);
    device.setCopies(std::max(1, a.copies));
    PrintRange = a.range;
    // The range is clamped into MinPage..MaxPage, with ToPage no lower than FromPage, which needs
    // MinPage ≤ MaxPage. Example: Min 1, Max 10, a request of 12 to 4 gives From 10 and To 10; any
    // other range kind gives the full range.
    FromPage = a.range == PrintRangeKind::PageNumbers ? std::clamp(a.fromPage, MinPage, MaxPage) : MinPage;
    ToPage = a.range == PrintRangeKind::PageNumbers ? std::clamp(a.toPage, FromPage, MaxPage) : MaxPage;
    Copies = std::max(1, a.copies);
    Collate = a.collate;
    OutputFile = a.outputFile;
    return true;
}

// ---- TNowPrintingdlg ----

int TNowPrintingdlg::TimerInterval() { return timerInterval; }
void TNowPrintingdlg::SetTimerInterval(int milliseconds) { timerInterval = std::max(0, milliseconds); }

TNowPrintingdlg::TNowPrintingdlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("NowPrintingdlg"));
    setWindowTitle(QStringLiteral("印刷"));
    QFont f(QStringLiteral("ＭＳ ゴシック"));
    setFont(f);
    auto* panel = new QFrame(this);
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Sunken);
    PrintMessage = new QLabel(QStringLiteral(" 印刷中です。"), panel);
    PrintMessage->setObjectName(QStringLiteral("PrintMessage"));
    PageMessage = new QLabel(panel);
    PageMessage->setObjectName(QStringLiteral("PageMessage"));
    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->addWidget(PrintMessage);
    panelLayout->addWidget(PageMessage);
    CancelButton = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(panel);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(CancelButton);
    buttons->addStretch();
    layout->addLayout(buttons);
    connect(CancelButton, &QPushButton::clicked, this, &TNowPrintingdlg::CancelButtonClick);
    Timer = new QTimer(this);
    // Single-shot and started in the constructor, so PrintStart fires once, after exec() has its
    // modal loop running.
    Timer->setSingleShot(true);
    Timer->setInterval(timerInterval);
    connect(Timer, &QTimer::timeout, this, &TNowPrintingdlg::PrintStart);
    Timer->start();
}

void TNowPrintingdlg::CancelButtonClick() {
    // The page loop holds at the end of its page until the question is answered.
    cancel_.ask();
    asking_ = true;
    // The box runs a nested loop, during which the worker may finish and call finishRun, which
    // then only stores the result.
    const bool yes = ui().messageBox(MsgDlgType::Confirmation, "印刷を中止しますか？", mbYes | mbNo) == mrYes;
    asking_ = false;
    cancel_.answer(yes);
    // A result that came in during the question is delivered now; std::exchange empties pending_
    // first.
    if (pending_)
        finishRun(*std::exchange(pending_, std::nullopt));
}

// Esc and closing the window lead to the cancel question instead of closing it.
void TNowPrintingdlg::reject() { CancelButtonClick(); }

void TNowPrintingdlg::PrintStart() {
    Timer->stop();
    // Disconnecting keeps a later timeout from starting a second run.
    disconnect(Timer, nullptr, this, nullptr);
    IPrinter* device = &printer();
    // These pointers stay valid while the worker runs: the start dialog lives in the entry's frame
    // during exec(), and cancel_ is a member of this window.
    const TStartPrintDlg::TPrintDialog* dialog = &PrintRunState().StartDlg->PrintDialog;
    const TPrintCancel* cancel = &cancel_;
    // The label belongs to the window thread: the page number reaches it through the thread's queue.
    QPointer<QLabel> label(PageMessage);
    auto pageShown = [label](int page) {
        QMetaObject::invokeMethod(
            qApp,
            [label, page] {
                // The QPointer is null once the label has been destroyed, so late page updates are
                // dropped.
                if (!label)
                    return;
                // Page 0, sent as each copy starts, clears the text.
                if (page > 0)
                    label->setText(QString::asprintf("(Page=%d)", page));
                else
                    label->clear();
            },
            Qt::QueuedConnection);
    };
    WorkerOptions options;
    options.inputWindow = this;
    StartOnWorker(
        this, [device, dialog, cancel, pageShown] { return PrintDocuments(*device, *dialog, *cancel, pageShown); },
        [this](WorkerOutcome<PrintFailure> outcome) { finishRun(outcome.take()); }, options);
}

void TNowPrintingdlg::finishRun(const PrintFailure& failure) {
    // While the cancel question is open, the result waits in pending_ and CancelButtonClick
    // delivers it.
    if (asking_) {
        // The cancel question is still open: the window closes once it has been answered.
        pending_ = failure;
        return;
    }
    if (PrintErrorShownInBox(failure.error)) {
        quillmar::ShowErrorBox(PrintErrorText(failure));
        // Box errors close the window as rejected; logged errors and success close it as accepted.
        done(QDialog::Rejected);
        return;
    }
    if (failure.error != PrintError::None)
        quillmar::WriteErrorLog("PRINT.メイン:" + PrintErrorText(failure));
    done(QDialog::Accepted);
}

// ---- the runs ----

int TQuillmarRuns::RunPreview(TQuillmarDEF& block) { return RunPreviewWindow(block); }

int TQuillmarRuns::PrintDataFile(TQuillmarDEF& block) {
    TQuillmarState& s = QuillmarState();
    // An uninitialised state prints nothing and returns 0; a block that is not permitted to print
    // is shown as a preview instead.
    if (!s.Ready)
        return 0;
    if (!block.Permit) {
        zr::RunPreview(block);
        return 0;
    }
    int result = -1;
    TPrintRunState& rs = PrintRunState();
    // Each run starts from a clean state; StartDlg points into this frame, so every exit below
    // clears it again.
    rs = TPrintRunState{};
    TStartPrintDlg start;
    rs.StartDlg = &start;
    try {
        s.DataFile = block.DataFile;
        s.FormFile = block.FormFile;
        s.PrintPageNo = 1;
        if (!quillmar::RegularFileExists(s.DataFile)) {
            quillmar::ShowErrorBox(PrintErrorText({PrintError::DataNotFound, s.DataFile}));
            rs.StartDlg = nullptr;
            return 0;
        }
        {
            TPrintTextFile file;
            const std::string first = file.Open(s.DataFile) ? file.ReadLine() : std::string();
            // The first line must begin with "*QUILLMAR*"; a shorter line or one that cannot be
            // read also fails this test.
            if (first.compare(0, 10, "*QUILLMAR*") != 0) {
                quillmar::ShowErrorBox(PrintErrorText({PrintError::NotPrintData, {}}));
                rs.StartDlg = nullptr;
                return 0;
            }
        }
        const std::string formPath = quillmar::TrimmedText(s.FormFile);
        if (!formPath.empty() && !quillmar::RegularFileExists(formPath)) {
            quillmar::ShowErrorBox(PrintErrorText({PrintError::FormNotFound, formPath}));
            rs.StartDlg = nullptr;
            return 0;
        }
        TQuillmarDEF& g = QuillmarDef();
        IPrinter& device = printer();
        // Printing the global block keeps its current paper across the printer switch; any other
        // block is first copied into the global one, and a paper number of 0 is looked up from the
        // paper's name and size.
        if (&block == &g) {
            const int paper = QuillmarVdb().GetPaper();
            device.setPrinterIndex(block.PrinterNum);
            QuillmarVdb().SetPaper(paper);
        } else {
            copyIntoPrintGlobal(block, g);
            device.setPrinterIndex(g.PrinterNum);
            if (g.PaperSize == 0)
                g.PaperSize = QuillmarVdb().GetPaperNumber(g.PaperName, g.PaperLength, g.PaperWidth, 9);
            // An output paper, when set, takes precedence over the layout's paper.
            QuillmarVdb().SetPaper(g.OutPutPaper != 0 ? g.OutPutPaper : g.PaperSize);
        }
        // Out-of-range values are reset in both blocks: copies outside 1..99 become 1, zoom
        // outside 5..15 becomes 10.
        for (TQuillmarDEF* b : {&block, &g}) {
            if (b->Copies < 1 || b->Copies > 99)
                b->Copies = 1;
            if (b->Zoom < 5 || b->Zoom > 15)
                b->Zoom = 10;
        }
        QuillmarVdb().SetDevMode(block);
        ComputePageCount();
        device.setOrientation(block.Orientation);
        device.setCopies(std::max(1, block.Copies));
        rs.JobName = block.DocTitle;

        TStartPrintDlg::TPrintDialog& dialog = start.PrintDialog;
        dialog.MinPage = 1;
        dialog.MaxPage = CountPages(s.DataFile, false);
        dialog.FromPage = 1;
        dialog.ToPage = dialog.MaxPage;
        dialog.Collate = block.Collate == 1;
        bool go = true;
        // Without the dialog, every page is printed with the block's own settings.
        if (block.PrnDlg) {
            go = dialog.Execute();
            if (go) {
                s.PrintPageNo = dialog.FromPage;
                rs.CollateRequest = dialog.Collate;
                // Reads the printer's settings back into the block after the dialog, so copies,
                // collation and colour mode can reach the global block.
                QuillmarVdb().GetDevMode(block);
                if (&block != &g) {
                    g.Copies = block.Copies;
                    g.Collate = block.Collate;
                    g.ColorMode = block.ColorMode;
                }
            }
        }
        SetOutputPaperRatio();
        if (go)
            runProgressWindow();
        // -1 survives only when printing went ahead, was not cancelled and completed; otherwise
        // the block's orientation is put back on the device.
        if (!go || rs.Cancel || !rs.Completed) {
            device.setOrientation(block.Orientation);
            result = 0;
        }
    } catch (const std::exception& e) {
        // An exception is only logged, and the result becomes 0.
        quillmar::WriteErrorLog(std::string("PRINT.開始:") + e.what());
        result = 0;
    }
    rs.StartDlg = nullptr;
    return result;
}

void TQuillmarRuns::PrintCurrentPage(TQuillmarDEF& block, int page, int orientation) {
    TQuillmarState& s = QuillmarState();
    // The page number is set even when the state is not ready and nothing is printed.
    s.PrintPageNo = page;
    if (!s.Ready)
        return;
    TPrintRunState& rs = PrintRunState();
    rs = TPrintRunState{};
    IPrinter& device = printer();
    TStartPrintDlg start;
    rs.StartDlg = &start;
    try {
        s.DataFile = block.DataFile;
        s.FormFile = block.FormFile;
        const int paper = QuillmarVdb().GetPaper();
        device.setPrinterIndex(block.PrinterNum);
        QuillmarVdb().SetPaper(paper);
        // A single copy is forced on the block, on the global block when it differs, and on the
        // device.
        block.Copies = 1;
        TQuillmarDEF& g = QuillmarDef();
        if (&block != &g) {
            g.ColorMode = block.ColorMode;
            g.Copies = 1;
        }
        device.setCopies(1);
        device.setOrientation(orientation);
        rs.JobName = block.DocTitle;
        // With no data file the dialog keeps its defaults and the page loop reports NoDataFile.
        if (!s.DataFile.empty()) {
            TStartPrintDlg::TPrintDialog& dialog = start.PrintDialog;
            dialog.MinPage = 1;
            dialog.MaxPage = CountPages(s.DataFile, false);
            dialog.FromPage = dialog.ToPage = page;
            dialog.PrintRange = PrintRangeKind::PageNumbers;
        }
        SetOutputPaperRatio();
        runProgressWindow();
    } catch (const std::exception& e) {
        quillmar::WriteErrorLog(std::string("PRINT.現在のページ:") + e.what());
    }
    rs.StartDlg = nullptr;
    // The given orientation is put back on the device whatever the outcome.
    device.setOrientation(orientation);
}

} // namespace zr
