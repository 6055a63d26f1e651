#pragma once
// The printing run: a print-data file (and its form file) sent to the printer page by page through the
// renderer, after the print dialog for printer, page range and copies, under a small progress window
// whose cancel button stops the run between pages. Collated copies are printed by repeating the whole
// document; an orientation change or a MESSAGE record between pages starts a new print document.
//
// TQuillmarRuns is the IPrintRuns the program installs: the preview and the printing run.
#include "platform/uiservice.h"
#include "print/Quillmar.h"

#include <QDialog>

#include <string>

class QLabel;
class QPushButton;
class QTimer;

namespace zr {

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

// The run's state shared by the entries and the progress window.
struct TPrintRunState {
    TStartPrintDlg* StartDlg = nullptr;
    std::string JobName;
    bool Cancel = false;
    bool Selected = false;       // only the dialog's page range is printed
    bool CollateRequest = false; // the dialog's collate box
    int PagesLeft = 0;
    // Set once every document of the run has been ended and delivered.
    bool Completed = false;
    // Data pages drawn by the last run (all repetitions).
    int PagesDrawn = 0;
};
TPrintRunState& PrintRunState();

// The progress window: caption "印刷", " 印刷中です。", the page being printed and "ｷｬﾝｾﾙ". Its one-shot
// timer starts the printing inside the window's modal loop; Esc or closing the window is the cancel
// button.
class TNowPrintingdlg : public QDialog {
    Q_OBJECT
public:
    explicit TNowPrintingdlg(QWidget* parent = nullptr);

    QLabel* PrintMessage = nullptr;
    QLabel* PageMessage = nullptr;
    QPushButton* CancelButton = nullptr;
    QTimer* Timer = nullptr;

    // Asks "印刷を中止しますか？"; Yes sets the cancel flag.
    void CancelButtonClick();
    // Prints the run's documents (the timer's handler; runs once).
    void PrintStart();

    // The timer's interval: 500 ms; tests may shorten it.
    static int TimerInterval();
    static void SetTimerInterval(int milliseconds);

protected:
    void reject() override;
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
