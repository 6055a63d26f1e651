#include "print/QuillmarPrint.h"

#include "platform/printer.h"
#include "print/QuillmarHelpers.h"
#include "print/QuillmarPreview.h"
#include "print/QuillmarRender.h"

#include <QApplication>
#include <QCoreApplication>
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
#include <stdexcept>
#include <unistd.h>

namespace zr {

namespace {

int timerInterval = 500;

// Where the documents of a run go: the library's printer, or the PDF file the user chose in the print
// dialog (later documents of the run as "-2", "-3" before ".pdf").
class PrintTarget {
public:
    PrintTarget(IPrinter& device, std::string outputFile) : device_(device), outputFile_(std::move(outputFile)) {}
    ~PrintTarget() { abort(); }

    bool toFile() const { return !outputFile_.empty(); }
    int resolutionX() const { return toFile() ? fileResolution : device_.resolutionX(); }
    int resolutionY() const { return toFile() ? fileResolution : device_.resolutionY(); }
    QRect printableArea() const {
        if (!toFile())
            return device_.printableArea();
        return layout().fullRectPixels(fileResolution);
    }
    int orientation() const { return device_.orientation(); }
    void setOrientation(int o) { device_.setOrientation(o); }

    bool begin(const std::string& jobName) {
        if (!toFile()) {
            if (!device_.beginDocument(jobName))
                return false;
            painter_ = device_.painter();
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
        ++documents_;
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
        painter_ = nullptr;
        if (!toFile()) {
            if (own_) {
                own_->end();
                own_.reset();
            }
            return device_.endDocument();
        }
        const bool ended = own_->end();
        own_.reset();
        pdf_.reset();
        std::error_code ec;
        if (!ended) {
            std::filesystem::remove(temp_, ec);
            return false;
        }
        std::filesystem::rename(temp_, documentPath(), ec);
        return !ec;
    }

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

    QPageLayout layout() const {
        const PrinterDeviceValues v = device_.deviceValues();
        return QPageLayout(pageSizeOf(device_.paper(), v.paperLength, v.paperWidth),
                           device_.orientation() == 1 ? QPageLayout::Landscape : QPageLayout::Portrait,
                           QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    }
    std::string documentPath() const {
        if (documents_ <= 1)
            return outputFile_;
        std::string base = outputFile_;
        std::string ext;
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
    int documents_ = 0;
};

// Copies what the printing run works with from a fresh block into the global one.
void copyIntoGlobal(const TQuillmarDEF& b, TQuillmarDEF& g) {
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
    TNowPrintingdlg dlg(QApplication::activeWindow());
    dlg.exec();
}

} // namespace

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
    static TPrintRunState state;
    return state;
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
    request.copies = std::max(1, device.copies());
    request.collate = Collate;
    const PrintDialogAnswer a = ui().printDialog(request);
    if (!a.accepted)
        return false;
    if (a.printerIndex != device.printerIndex())
        device.setPrinterIndex(a.printerIndex);
    device.setCopies(std::max(1, a.copies));
    PrintRange = a.range;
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
    Timer->setSingleShot(true);
    Timer->setInterval(timerInterval);
    connect(Timer, &QTimer::timeout, this, &TNowPrintingdlg::PrintStart);
    Timer->start();
}

void TNowPrintingdlg::CancelButtonClick() {
    if (ui().messageBox(MsgDlgType::Confirmation, "印刷を中止しますか？", mbYes | mbNo) == mrYes)
        PrintRunState().Cancel = true;
}

void TNowPrintingdlg::reject() { CancelButtonClick(); }

void TNowPrintingdlg::PrintStart() {
    Timer->stop();
    disconnect(Timer, nullptr, this, nullptr);
    TQuillmarDEF& def = QuillmarDef();
    TQuillmarState& s = QuillmarState();
    TPrintRunState& rs = PrintRunState();
    TStartPrintDlg::TPrintDialog& dialog = rs.StartDlg->PrintDialog;
    IPrinter& device = printer();
    PrintTarget target(device, dialog.OutputFile);
    TPrintTextFile data, form;
    try {
        int repeat = 1;
        if (def.Collate == 1 || (def.Copies > 1 && rs.CollateRequest)) {
            rs.CollateRequest = true;
            repeat = def.Copies;
            def.Collate = 0;
            def.Copies = 1;
            QuillmarVdb().SetDevMode(def);
        } else if ((def.DevModeFields & PrinterDeviceValues::fieldCollate) && def.ColorMode == 1) {
            QuillmarVdb().SetDevMode(def);
        }
        const int dpiX = target.resolutionX(), dpiY = target.resolutionY();
        const double factorX = dpiX / 254.0, factorY = dpiY / 254.0;
        const std::string formPath = quillmar::TrimmedText(s.FormFile);
        const bool hasForm = !formPath.empty();
        if (hasForm) {
            if (!quillmar::RegularFileExists(formPath)) {
                quillmar::ShowErrorBox("<" + formPath + "> が見つかりません。");
                done(QDialog::Rejected);
                return;
            }
            HensuuYomikomi(formPath, def.FormLeftMargin, def.FormTopMargin);
        }
        if (s.DataFile.empty()) {
            quillmar::ShowErrorBox("印刷ファイルの指定がありません。");
            done(QDialog::Rejected);
            return;
        }
        if (!quillmar::RegularFileExists(s.DataFile)) {
            quillmar::ShowErrorBox("<" + s.DataFile + "> が見つかりません。");
            done(QDialog::Rejected);
            return;
        }
        if (!data.Open(s.DataFile))
            throw std::runtime_error("<" + s.DataFile + "> を読めません。");
        if (hasForm && !form.Open(formPath))
            throw std::runtime_error("<" + formPath + "> を読めません。");
        const std::vector<int> orientations = ReadPageOrientations(s.DataFile, def.Orientation);

        // Margins: the layout counts from the paper's edge, the printer from its printable area.
        PaperSize paper = PaperSizeMM(QuillmarVdb().GetPaper());
        QuillmarVdb().ResetUserPaperSize();
        const QRect area = target.printableArea();
        const int printableW = dpiX > 0 ? static_cast<int>(std::lround(area.width() * 25.4 / dpiX)) : paper.width;
        const int printableH = dpiY > 0 ? static_cast<int>(std::lround(area.height() * 25.4 / dpiY)) : paper.height;
        if (!paper.fromPrinter && target.orientation() == 1)
            std::swap(paper.width, paper.height);
        if (paper.fromPrinter) {
            paper.width = printableW + 20;
            paper.height = printableH + 20;
        }
        s.DrawLeftMargin = def.LeftMargin - static_cast<int>(std::lround((paper.width - printableW) / 2.0)) * 10;
        s.DrawTopMargin = def.TopMargin - static_cast<int>(std::lround((paper.height - printableH) / 2.0)) * 10;
        s.EvenShift = def.EvenLeftShift;

        QuillmarVdb().SetTTOption(1);
        rs.Selected = dialog.PrintRange == PrintRangeKind::PageNumbers;
        const int firstPage = rs.Selected ? dialog.FromPage : 1;
        const auto orientationOf = [&](int index) {
            return index >= 0 && index < static_cast<int>(orientations.size()) ? orientations[static_cast<std::size_t>(index)]
                                                                               : -1;
        };
        if (const int o = orientationOf(firstPage - 1); o >= 0 && o != target.orientation())
            target.setOrientation(o);
        const auto begin = [&] {
            if (!target.begin(rs.JobName))
                throw std::runtime_error("印刷を開始できません。");
        };
        const auto end = [&] {
            if (!target.end())
                throw std::runtime_error("印刷を終了できません。");
        };
        const auto showMessage = [&] {
            if (!s.PrintMessage.empty())
                ui().messageBox(MsgDlgType::Information, s.PrintMessage, mbOK);
        };
        begin();
        const int n = s.LastDefinitionPage;
        while (repeat > 0) {
            data.Reset();
            s.PrintPageNo = firstPage;
            rs.PagesLeft = rs.Selected ? dialog.ToPage - dialog.FromPage + 1 : dialog.MaxPage;
            PageMessage->clear();
            const auto canvas = [&] { return TCanvas{target.painter(), true}; };
            const auto definitionIndex = [&](int page) {
                int p = page % (n + 1);
                return (p == 0 ? n + 1 : p) - 1;
            };
            const bool drawForm = def.PrintFom && hasForm;
            bool formEnded = true;
            if (drawForm) {
                form.Reset();
                if (rs.Selected && CountPages(formPath, false) > 1)
                    SkipPages(form, firstPage, true);
                formEnded = DrawPage("FOM", form, canvas(), 0, 0, definitionIndex(s.PrintPageNo), s.PrintPageNo % 2 == 0,
                                     def.Zoom, factorY, factorX, dpiX);
            }
            int i = 0;
            if (rs.Selected) {
                SkipPages(data, firstPage, false);
                i = firstPage - 1;
                if (const int o = orientationOf(i); o >= 0 && o != target.orientation()) {
                    target.abort();
                    target.setOrientation(o);
                    begin();
                }
            }
            bool dataEnded = false;
            // The cancel flag is read after each page: a cancel given before the loop still draws one.
            while (!dataEnded && rs.PagesLeft > 0) {
                try {
                    --rs.PagesLeft;
                    dataEnded = DrawPage("DAT", data, canvas(), 0, 0, definitionIndex(s.PrintPageNo),
                                         s.PrintPageNo % 2 == 0, def.Zoom, factorY, factorX, dpiX);
                    ++rs.PagesDrawn;
                    ++i;
                    if (!dataEnded && rs.PagesLeft > 0) {
                        if (const int o = orientationOf(i); o >= 0 && o != target.orientation()) {
                            end();
                            target.setOrientation(o);
                            showMessage();
                            begin();
                        } else if (!s.PrintMessage.empty()) {
                            end();
                            showMessage();
                            begin();
                        } else if (!target.newPage()) {
                            throw std::runtime_error("改ページできません。");
                        }
                        PageMessage->setText(QString::asprintf("(Page=%d)", s.PrintPageNo));
                        if (drawForm) {
                            if (formEnded)
                                form.Reset();
                            formEnded = DrawPage("FOM", form, canvas(), 0, 0, definitionIndex(s.PrintPageNo + 1),
                                                 (s.PrintPageNo + 1) % 2 == 0, def.Zoom, factorY, factorX, dpiX);
                        }
                    }
                } catch (...) {
                    rs.Cancel = true;
                    throw;
                }
                ++s.PrintPageNo;
                // The cancel button and its question answer between pages.
                QCoreApplication::processEvents();
                if (rs.Cancel)
                    break;
            }
            if (drawForm && !rs.Cancel && !rs.Selected) {
                while (!formEnded) {
                    if (!target.newPage())
                        throw std::runtime_error("改ページできません。");
                    PageMessage->setText(QString::asprintf("(Page=%d)", s.PrintPageNo));
                    formEnded = DrawPage("FOM", form, canvas(), 0, 0, definitionIndex(s.PrintPageNo),
                                         s.PrintPageNo % 2 == 0, def.Zoom, factorY, factorX, dpiX);
                    ++s.PrintPageNo;
                }
            }
            repeat = rs.Cancel ? 0 : repeat - 1;
            if (repeat > 0) {
                end();
                target.setOrientation(def.Orientation);
                begin();
            }
        }
        if (rs.Cancel) {
            target.abort();
        } else {
            end();
            rs.Completed = true;
        }
    } catch (const std::exception& e) {
        target.abort();
        quillmar::WriteErrorLog(std::string("PRINT.メイン:") + e.what());
    }
    done(QDialog::Accepted);
}

// ---- the runs ----

int TQuillmarRuns::RunPreview(TQuillmarDEF& block) { return RunPreviewWindow(block); }

int TQuillmarRuns::PrintDataFile(TQuillmarDEF& block) {
    TQuillmarState& s = QuillmarState();
    if (!s.Ready)
        return 0;
    if (!block.Permit) {
        zr::RunPreview(block);
        return 0;
    }
    int result = -1;
    TPrintRunState& rs = PrintRunState();
    rs = TPrintRunState{};
    TStartPrintDlg start;
    rs.StartDlg = &start;
    try {
        s.DataFile = block.DataFile;
        s.FormFile = block.FormFile;
        s.PrintPageNo = 1;
        if (!quillmar::RegularFileExists(s.DataFile)) {
            quillmar::ShowErrorBox("<" + s.DataFile + "> が見つかりません。");
            rs.StartDlg = nullptr;
            return 0;
        }
        {
            TPrintTextFile file;
            const std::string first = file.Open(s.DataFile) ? file.ReadLine() : std::string();
            if (first.compare(0, 10, "*QUILLMAR*") != 0) {
                quillmar::ShowErrorBox("<QUILLMAR>印刷データではありません。");
                rs.StartDlg = nullptr;
                return 0;
            }
        }
        const std::string formPath = quillmar::TrimmedText(s.FormFile);
        if (!formPath.empty() && !quillmar::RegularFileExists(formPath)) {
            quillmar::ShowErrorBox("<" + formPath + "> が見つかりません。");
            rs.StartDlg = nullptr;
            return 0;
        }
        TQuillmarDEF& g = QuillmarDef();
        IPrinter& device = printer();
        if (&block == &g) {
            const int paper = QuillmarVdb().GetPaper();
            device.setPrinterIndex(block.PrinterNum);
            QuillmarVdb().SetPaper(paper);
        } else {
            copyIntoGlobal(block, g);
            device.setPrinterIndex(g.PrinterNum);
            if (g.PaperSize == 0)
                g.PaperSize = QuillmarVdb().GetPaperNumber(g.PaperName, g.PaperLength, g.PaperWidth, 9);
            QuillmarVdb().SetPaper(g.OutPutPaper != 0 ? g.OutPutPaper : g.PaperSize);
        }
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
        if (block.PrnDlg) {
            go = dialog.Execute();
            if (go) {
                s.PrintPageNo = dialog.FromPage;
                rs.CollateRequest = dialog.Collate;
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
        if (!go || rs.Cancel || !rs.Completed) {
            device.setOrientation(block.Orientation);
            result = 0;
        }
    } catch (const std::exception& e) {
        quillmar::WriteErrorLog(std::string("PRINT.開始:") + e.what());
        result = 0;
    }
    rs.StartDlg = nullptr;
    return result;
}

void TQuillmarRuns::PrintCurrentPage(TQuillmarDEF& block, int page, int orientation) {
    TQuillmarState& s = QuillmarState();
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
        block.Copies = 1;
        TQuillmarDEF& g = QuillmarDef();
        if (&block != &g) {
            g.ColorMode = block.ColorMode;
            g.Copies = 1;
        }
        device.setCopies(1);
        device.setOrientation(orientation);
        rs.JobName = block.DocTitle;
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
    device.setOrientation(orientation);
}

} // namespace zr
