#pragma once
// The printing run: a print-data file (and its form file) sent to the printer page by page through the
// renderer, after the print dialog for printer, page range and copies, under a small progress window
// whose cancel button stops the run between pages. Collated copies are printed by repeating the whole
// document; an orientation change or a MESSAGE record between pages starts a new print document. The
// page loop (PrintDocuments) touches no widget and runs on the worker while the progress window keeps
// painting; it ends with a PrintError.
//
// TQuillmarRuns is the IPrintRuns the program installs: the preview and the printing run.
#include "platform/uiservice.h"
#include "print/Quillmar.h"

#include <QDialog>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

class QLabel;
class QPushButton;
class QTimer;

namespace zr {

class IPrinter;

// What stopped a printing run. The first four are told in an error box, the others written to the error
// log; PrintErrorText gives each one's text.
enum class PrintError {
    None,
    DataNotFound,   // the print-data file is not there
    FormNotFound,   // the form file is not there
    NoDataFile,     // no print-data file was named
    NotPrintData,   // the file does not start as print data
    DataUnreadable, // the print-data file cannot be opened
    FormUnreadable, // the form file cannot be opened
    CannotBegin,    // the printer (or PDF file) refused to start a document
    CannotEnd,      // a document could not be completed
    CannotNewPage,  // the printer refused a new page
    Failed,         // the renderer or the printer failed with a text of its own
};

struct PrintFailure {
    PrintError error = PrintError::None;
    // The file the text names; for Failed, the text itself.
    std::string subject;
};

std::string PrintErrorText(const PrintFailure& failure);
bool PrintErrorShownInBox(PrintError error);

// The cancel button's request as the page loop reads it after each page. While the button's question
// is open the loop holds at the end of its page, so that no page is drawn until it has been answered.
class TPrintCancel {
public:
    // The question opens (window thread).
    void ask();
    // The question is answered; `cancel` stops the run (window thread).
    void answer(bool cancel);
    // Waits while the question is open; true once the run is to stop (page loop).
    bool stopAfterPage() const;

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable answered_;
    bool asking_ = false;
    bool cancelled_ = false;
};

// Holds the print dialog's settings for one run; the form itself is never shown.
// The page, paper, margin, colour and output settings that both the printing run and the preview take
// from a caller's block into the global one.
void CopyPageSettings(const TQuillmarDEF& from, TQuillmarDEF& to);

class TStartPrintDlg {
public:
    struct TPrintDialog {
        int MinPage = 1;
        int MaxPage = 1;
        int FromPage = 1;
        int ToPage = 1;
        PrintRangeKind PrintRange = PrintRangeKind::AllPages;
        bool Collate = false;
        int Copies = 1;
        // Not empty when the user chose to print into this PDF file instead of the printer.
        std::string OutputFile;
        // Offers the platform print dialog over the library's printer; on confirmation the printer
        // index and copy count are applied to the printer. False when refused.
        bool Execute();
    };
    TPrintDialog PrintDialog;
};

// The run's state shared by the entries and the page loop.
struct TPrintRunState {
    TStartPrintDlg* StartDlg = nullptr;
    std::string JobName;
    bool Cancel = false;         // the page loop stopped on the cancel button or a failure
    bool Selected = false;       // only the dialog's page range is printed
    bool CollateRequest = false; // the dialog's collate box
    int PagesLeft = 0;
    // Set once every document of the run has been ended and delivered.
    bool Completed = false;
    // Data pages drawn by the last run (all repetitions).
    int PagesDrawn = 0;
};
TPrintRunState& PrintRunState();

// The page loop: prints the run's documents (PrintRunState, the global block and state) on `device` or
// into the dialog's output file. No widget is touched: `pageShown` is told each page as it starts (0
// when a copy starts), a MESSAGE record's box is handed to the window thread, and `cancel` is read after
// each page. The progress window runs it on the worker; without a window it runs in place.
PrintFailure PrintDocuments(IPrinter& device, const TStartPrintDlg::TPrintDialog& dialog, const TPrintCancel& cancel,
                            const std::function<void(int page)>& pageShown);

// The progress window: caption "印刷", " 印刷中です。", the page being printed and "ｷｬﾝｾﾙ". Its one-shot
// timer starts the page loop on the worker; the window's own modal loop goes on meanwhile and closes
// once the loop has ended and its error has been told. Esc or closing the window is the cancel button.
class TNowPrintingdlg : public QDialog {
    Q_OBJECT
public:
    explicit TNowPrintingdlg(QWidget* parent = nullptr);

    QLabel* PrintMessage = nullptr;
    QLabel* PageMessage = nullptr;
    QPushButton* CancelButton = nullptr;
    QTimer* Timer = nullptr;

    // Asks "印刷を中止しますか？"; Yes stops the run after its page.
    void CancelButtonClick();
    // Starts the page loop on the worker (the timer's handler; runs once).
    void PrintStart();

    // The timer's interval: 500 ms; tests may shorten it.
    static int TimerInterval();
    static void SetTimerInterval(int milliseconds);

protected:
    void reject() override;

private:
    // Tells the loop's error (a box or the error log) and closes the window.
    void finishRun(const PrintFailure& failure);

    TPrintCancel cancel_;
    bool asking_ = false;
    std::optional<PrintFailure> pending_;
};

class TQuillmarRuns final : public IPrintRuns {
public:
    int RunPreview(TQuillmarDEF& block) override;
    // -1 when every document was printed to the end, else 0.
    int PrintDataFile(TQuillmarDEF& block) override;
    // Prints page `page` alone, in orientation `orientation`, without the print dialog.
    static void PrintCurrentPage(TQuillmarDEF& block, int page, int orientation);
};

} // namespace zr
