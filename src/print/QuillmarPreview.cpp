/*
 * The print preview window, which draws one page of a form file and a data file at a chosen zoom,
 * and offers paging, zooming, printing, printer setup and a margin dialog. Its state lives in the
 * shared QuillmarDef() block and QuillmarState(), which the window, the layout and the print runs
 * all read and write. CreatePreviewWindow copies the caller's block into the shared one, checks
 * the files, builds the window and calls Prepare, and RunPreviewWindow then shows it maximised and
 * modal. The first show runs FormShow and FormCreate, which count the pages and pick a zoom. Each
 * layout change goes through FormResize, and each repaint draws the form first and then the data
 * over it.
 */
#include "print/QuillmarPreview.h"

#include "platform/printer.h"
#include "platform/uiservice.h"
#include "print/QuillmarHelpers.h"
#include "print/QuillmarMargin.h"
#include "print/QuillmarPreviewRules.h"
#include "print/QuillmarPrint.h"
#include "print/QuillmarRender.h"
#include "ui_QuillmarPreview.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>

#include <filesystem>
#include <map>
#include <stdexcept>

namespace zr {

namespace {

// Pixel sizes of the layout around the paper panel, and the number of tries for making the window.
enum : int { paperPanelTop = 8, rightSpacer = 14, bottomSpacer = 22, createAttempts = 6, scrollStep = 20 };

QString previewQs(const std::string& s) { return QString::fromStdString(s); }

// What the preview works with, from a caller's block into the global one.
void copyIntoGlobal(const TQuillmarDEF& b, TQuillmarDEF& g) {
    // Besides the page settings only the two file names and the print permission are taken, so the
    // shared block's other fields keep their values.
    CopyPageSettings(b, g);
    g.FormFile = b.FormFile;
    g.DataFile = b.DataFile;
    g.Permit = b.Permit;
}

// The printable area of the printer in millimetres; the paper itself when the printer has none.
std::pair<double, double> printableMm(const PaperSize& paper, bool landscape) {
    IPrinter& device = printer();
    const QRect area = device.printableArea();
    const int dpiX = device.resolutionX(), dpiY = device.resolutionY();
    // Without a usable resolution or area the paper size stands in, swapped for landscape unless
    // the size already came from the printer.
    if (dpiX <= 0 || dpiY <= 0 || area.isEmpty()) {
        if (!paper.fromPrinter && landscape)
            return {paper.height, paper.width};
        return {paper.width, paper.height};
    }
    // Pixels become millimetres through 25.4 mm per inch: a 4800-pixel width at 600 dpi gives
    // 203.2 mm.
    return {area.width() * 25.4 / dpiX, area.height() * 25.4 / dpiY};
}

// A picture of the style, kept for the next window: a fresh one would decode its image files again each
// time a preview opens.
QIcon styleIcon(QStyle* style, QStyle::StandardPixmap which) {
    // The QPointer becomes null when its style is destroyed, so the next call sees a different
    // style and clears the cache before refilling it.
    static QPointer<QStyle> from;
    static std::map<QStyle::StandardPixmap, QIcon> icons;
    if (from != style) {
        icons.clear();
        from = style;
    }
    // try_emplace inserts an empty icon only on the first request for each picture, and only then
    // asks the style for it.
    auto [at, added] = icons.try_emplace(which);
    if (added)
        at->second = style->standardIcon(which);
    return at->second;
}

// Small pictures for the flat buttons (the platform's own where it has one).
void setIcons(Ui::TImageDispForm& u, QStyle* style) {
    u.CloseButton->setIcon(styleIcon(style, QStyle::SP_DialogCloseButton));
    u.TopPage->setIcon(styleIcon(style, QStyle::SP_MediaSkipBackward));
    u.PrevPage->setIcon(styleIcon(style, QStyle::SP_MediaSeekBackward));
    u.NextPage->setIcon(styleIcon(style, QStyle::SP_MediaSeekForward));
    u.LastPage->setIcon(styleIcon(style, QStyle::SP_MediaSkipForward));
    // The buttons with no matching standard picture carry one-character labels instead.
    u.PrintButton->setText(QStringLiteral("印"));
    u.PrintSetupButton->setText(QStringLiteral("設"));
    u.SB_MARGIN->setText(QStringLiteral("余"));
    u.ZoomJustButton->setText(QStringLiteral("全"));
    u.SpeedButton3->setText(QStringLiteral("1:1"));
    u.ZoomInButton->setText(QStringLiteral("＋"));
    u.ZoomOutButton->setText(QStringLiteral("－"));
    u.CurrentPage->setText(QStringLiteral("頁"));
    u.ImageOut->setText(QStringLiteral("保"));
    u.ImageOpen->setText(QStringLiteral("読"));
    u.ImageOpenCancel->setText(QStringLiteral("戻"));
}

bool& fileButtonsShown() {
    // Read only in the window constructor, so SetPreviewFileButtons affects windows made after the
    // call.
    static bool shown = false;
    return shown;
}

} // namespace

void SetPreviewFileButtons(bool shown) { fileButtonsShown() = shown; }

TPreviewRun& LastPreviewRun() {
    // One record for the whole program, kept across preview runs, holding the first and last zoom
    // of the latest window.
    static TPreviewRun run;
    return run;
}

// ---- the paint box ----

void TPaintBox::paintEvent(QPaintEvent*) {
    // Before SetForm the paint box paints nothing and ignores the mouse.
    if (!form_)
        return;
    QPainter painter(this);
    form_->ImagePaintBoxPaint(painter);
}
void TPaintBox::mousePressEvent(QMouseEvent* event) {
    if (form_)
        form_->ImagePaintBoxMouseDown(event);
}
void TPaintBox::mouseMoveEvent(QMouseEvent* event) {
    if (form_)
        form_->ImagePaintBoxMouseMove(event);
}
void TPaintBox::mouseReleaseEvent(QMouseEvent* event) {
    if (form_)
        form_->ImagePaintBoxMouseUp(event);
}

// ---- the window ----

TImageDispForm::TImageDispForm(QWidget* owner) : QDialog(owner), ui_(std::make_unique<Ui::TImageDispForm>()) {
    ui_->setupUi(this);
    // A top-level window frame with minimise, maximise and close buttons, although the class is a
    // dialog.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);
    setIcons(*ui_, style());
    ui_->ImagePaintBox->SetForm(this);
    ui_->ImagePaintScrollBox->setBackgroundRole(QPalette::Dark);
    connect(ui_->CloseButton, &QToolButton::clicked, this, &TImageDispForm::CloseButtonClick);
    connect(ui_->PrintButton, &QToolButton::clicked, this, &TImageDispForm::PrintButtonClick);
    connect(ui_->PrintSetupButton, &QToolButton::clicked, this, &TImageDispForm::PrintSetupButtonClick);
    connect(ui_->SB_MARGIN, &QToolButton::clicked, this, &TImageDispForm::SB_MARGINClick);
    connect(ui_->ZoomJustButton, &QToolButton::clicked, this, &TImageDispForm::ZoomJustButtonClick);
    connect(ui_->SpeedButton3, &QToolButton::clicked, this, &TImageDispForm::SpeedButton3Click);
    connect(ui_->ZoomInButton, &QToolButton::clicked, this, &TImageDispForm::ZoomInButtonClick);
    connect(ui_->ZoomOutButton, &QToolButton::clicked, this, &TImageDispForm::ZoomOutButtonClick);
    connect(ui_->PgJump, &QToolButton::clicked, this, &TImageDispForm::PgJumpClick);
    connect(ui_->TopPage, &QToolButton::clicked, this, &TImageDispForm::Top_PageClick);
    connect(ui_->PrevPage, &QToolButton::clicked, this, &TImageDispForm::DispPrev);
    connect(ui_->NextPage, &QToolButton::clicked, this, &TImageDispForm::DispNext);
    connect(ui_->LastPage, &QToolButton::clicked, this, &TImageDispForm::Bottom_PageClick);
    connect(ui_->CurrentPage, &QToolButton::clicked, this, &TImageDispForm::CurrentPageClick);
    connect(ui_->PrevPaper, &QToolButton::clicked, this, &TImageDispForm::PrevPaperClick);
    connect(ui_->NextPaper, &QToolButton::clicked, this, &TImageDispForm::NextPaperClick);
    connect(ui_->ImageOut, &QToolButton::clicked, this, &TImageDispForm::ImageSave_Click);
    connect(ui_->ImageOpen, &QToolButton::clicked, this, &TImageDispForm::ImageOpen_Click);
    connect(ui_->ImageOpenCancel, &QToolButton::clicked, this, &TImageDispForm::ImageOpenCancel_Click);
    // ImageOpenCancel is made visible here but left with its enabled state from the form.
    if (fileButtonsShown()) {
        for (QToolButton* b : {ui_->ImageOut, ui_->ImageOpen, ui_->ImageOpenCancel})
            b->setVisible(true);
        ui_->ImageOut->setEnabled(true);
        ui_->ImageOpen->setEnabled(true);
    }
}

TImageDispForm::~TImageDispForm() = default;

// The one margin dialog of the window, whatever the number of rounds; made on the first use, as most
// previews never show it.
Tfmyohaku* TImageDispForm::MarginDialog() {
    // Parented to the window, so Qt deletes it with the window; later calls return the same dialog
    // with its previous values.
    if (!margin_)
        margin_ = new Tfmyohaku(this);
    return margin_;
}

QWidget* TImageDispForm::PaperPanel() const { return ui_->PaperPanel; }
TPaintBox* TImageDispForm::PaintBox() const { return ui_->ImagePaintBox; }

// A positive dpi_ overrides the paint box's own logical DPI.
int TImageDispForm::ScreenDpi() const { return dpi_ > 0 ? dpi_ : ui_->ImagePaintBox->logicalDpiX(); }

int TImageDispForm::panelTop() const { return paperPanelTop; }

std::vector<QAbstractButton*> TImageDispForm::toolOrder() const {
    const Ui::TImageDispForm& u = *ui_;
    // The Tab order used by focusNextPrevChild; it lists every tool button, hidden ones included.
    return {u.CloseButton, u.PrintButton,  u.PrintSetupButton, u.SB_MARGIN, u.ZoomJustButton, u.SpeedButton3,
            u.ZoomInButton, u.ZoomOutButton, u.PgJump,         u.TopPage,   u.PrevPage,       u.NextPage,
            u.LastPage,    u.CurrentPage,  u.PrevPaper,        u.NextPaper, u.ImageOut,       u.ImageOpen,
            u.ImageOpenCancel};
}

void TImageDispForm::Prepare(const TQuillmarDEF& block) {
    TQuillmarDEF& g = QuillmarDef();
    // The title and the current-page button come from the shared block, while the paper buttons
    // and the permission come from the block passed in.
    setWindowTitle(previewQs(g.Title));
    // The paper buttons are both shown when either is wanted, and each is enabled on its own flag.
    const bool reports = block.PrevPaperButton || block.NextPaperButton;
    ui_->PrevPaper->setVisible(reports);
    ui_->NextPaper->setVisible(reports);
    ui_->PrevPaper->setEnabled(block.PrevPaperButton);
    ui_->NextPaper->setEnabled(block.NextPaperButton);
    if (!block.Permit) {
        ui_->PrintButton->setEnabled(false);
        ui_->PrintSetupButton->setEnabled(false);
        ui_->CurrentPage->setEnabled(false);
    }
    ui_->CurrentPage->setVisible(g.CurrentPage);
    const int right = ui_->WherePage->x() + ui_->WherePage->width();
    // The paper buttons are placed at fixed gaps after the right edge of the page label.
    ui_->PrevPaper->move(right + preview::prevPaperGap, ui_->PrevPaper->y());
    ui_->NextPaper->move(right + preview::nextPaperGap, ui_->NextPaper->y());

    // A non-zero output paper takes precedence over the definition's paper.
    QuillmarVdb().SetPaper(g.OutPutPaper != 0 ? g.OutPutPaper : g.PaperSize);
    printer().setOrientation(g.Orientation);
    QuillmarVdb().SetDevMode(g);
    SetOutputPaperRatio();
    FormResize();
}

void TImageDispForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Only the first show prepares the window; later shows, e.g. after minimising, skip it.
    if (activated_)
        return;
    activated_ = true;
    // Activating the layout first gives the scroll box its real size, which FormCreate uses to fit
    // the zoom.
    if (layout())
        layout()->activate();
    FormShow();
    FormCreate();
    ui_->CloseButton->setFocus(Qt::OtherFocusReason);
}

void TImageDispForm::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    if (activated_)
        FormResize();
}

void TImageDispForm::FormShow() {
    const int dpi = ScreenDpi();
    // Pixels per 1/10 mm: at 96 dpi this is 96 / 254, about 0.378.
    scaleX_ = scaleY_ = dpi / 254.0;
    const std::string form = quillmar::TrimmedText(QuillmarState().FormFile);
    // Runs only when the trimmed form name is not empty, passing the shared form margins.
    if (!form.empty()) {
        const TQuillmarDEF& g = QuillmarDef();
        HensuuYomikomi(form, g.FormLeftMargin, g.FormTopMargin);
    }
}

void TImageDispForm::FormCreate() {
    try {
        TQuillmarDEF& g = QuillmarDef();
        TQuillmarState& s = QuillmarState();
        // The result that stands if the window closes before any button sets one.
        result_ = preview::WindowCloseResult(!ui_->PrevPaper->isHidden());
        zoom_ = preview::ValidZoom(g.Zoom);
        ui_->DispZoom->setText(previewQs(preview::ZoomText(zoom_)));
        // The page count and the orientations come from one reading of the data file.
        TPrintTextFile data;
        // When the data file opens, the page count and the orientations come from this one
        // reading; otherwise the count is worked out without it.
        const bool dataRead = data.Open(s.DataFile);
        if (dataRead)
            ComputePageCount(data, g.Orientation, orientations_);
        else
            ComputePageCount();
        s.PrintPageNo = s.CurrentPage;
        FormResize();
        ui_->WherePage->setText(previewQs(preview::PageText(s.CurrentPage, s.PageCount)));
        const PaperSize paper = PaperSizeMM(QuillmarVdb().GetPaper());
        const QRect area = ui_->ImagePaintScrollBox->contentsRect();
        // A fitting step replaces the zoom from the definition; when none is found that zoom
        // stays.
        const auto fit = preview::FitZoom({ScreenDpi(), paper.width, paper.height, printer().orientation() == 1,
                                           area.width(), area.height(), panelTop()});
        if (fit) {
            zoom_ = fit->step;
            ZoomDisp();
        }
        // With no data read, no per-page orientation is kept for paging.
        if (!dataRead)
            orientations_.clear();
        applyPageOrientation();
    } catch (const std::exception& e) {
        quillmar::WriteErrorLog(std::string("PREVIEW.FormCreate:") + e.what());
    }
    // These run even after a caught error, so the record always holds the zoom the window ended up
    // with.
    LastPreviewRun().FirstZoom = zoom_;
    LastPreviewRun().LastZoom = zoom_;
}

void TImageDispForm::applyPageOrientation() {
    const auto o = preview::PageOrientation(orientations_, QuillmarState().CurrentPage);
    // The printer changes only for a page with a known orientation different from the current one,
    // and the layout follows because the panel changes shape.
    if (o && *o != printer().orientation()) {
        printer().setOrientation(*o);
        FormResize();
    }
}

void TImageDispForm::FormResize() {
    try {
        const TQuillmarDEF& g = QuillmarDef();
        TQuillmarState& s = QuillmarState();
        // Every layout starts from the top-left corner of the page.
        ui_->ImagePaintScrollBox->horizontalScrollBar()->setValue(0);
        ui_->ImagePaintScrollBox->verticalScrollBar()->setValue(0);
        const PaperSize paper = PaperSizeMM(QuillmarVdb().GetPaper());
        // The paper is read before the user paper size is reset, so the layout uses the size as it
        // stood.
        QuillmarVdb().ResetUserPaperSize();
        const bool landscape = printer().orientation() == 1;
        const auto [pw, ph] = printableMm(paper, landscape);
        preview::LayoutInput in;
        in.dpi = ScreenDpi();
        in.step = zoom_;
        in.paper = paper;
        in.landscape = landscape;
        in.printableWidthMm = pw;
        in.printableHeightMm = ph;
        in.windowWidth = width();
        in.leftMargin = g.LeftMargin;
        in.topMargin = g.TopMargin;
        in.evenLeftShift = g.EvenLeftShift;
        const preview::LayoutAnswer a = preview::ComputeLayout(in);
        ui_->PaperPanel->setGeometry(a.panelLeft, panelTop(), a.panelWidth, a.panelHeight);
        ui_->ImagePaintBox->setGeometry(a.paintBox);
        const int contentWidth = a.panelLeft + a.panelWidth + rightSpacer;
        const int contentHeight = panelTop() + a.panelHeight + bottomSpacer;
        ui_->ScrollContents->resize(contentWidth, contentHeight);
        ui_->RightSpacer->setGeometry(a.panelLeft + a.panelWidth, 0, rightSpacer, contentHeight);
        ui_->BottomSpacer->setGeometry(0, panelTop() + a.panelHeight, contentWidth, bottomSpacer);
        // The drawing margins and even-page shift are written into the shared state, where
        // DrawPage reads them on the next paint.
        s.DrawLeftMargin = a.drawLeftMargin;
        s.DrawTopMargin = a.drawTopMargin;
        s.EvenShift = a.evenShift;
        ui_->ImagePaintBox->update();
    } catch (const std::exception& e) {
        quillmar::WriteErrorLog(std::string("PREVIEW.FormResize:") + e.what());
    }
}

// A box from inside a paint would paint again under it: the box waits for the paint to end, and the
// same complaint is not repeated until a page has been drawn again.
void TImageDispForm::deferredError(const std::string& text) {
    // The same text is not queued again until errorShown_ changes or is cleared after a clean
    // page.
    if (errorShown_ == text)
        return;
    errorShown_ = text;
    // The zero-delay timer runs after the paint has returned; with the window as context, the box
    // is dropped if the window goes first.
    QTimer::singleShot(0, this, [text] { quillmar::ShowErrorBox(text); });
}

void TImageDispForm::ImagePaintBoxPaint(QPainter& painter) {
    // A paint arriving while one is running is skipped and clears the flag, so the next paint
    // draws normally.
    if (busy_) {
        busy_ = false;
        return;
    }
    busy_ = true;
    try {
        TQuillmarState& s = QuillmarState();
        TPrintTextFile form;
        const std::string formPath = quillmar::TrimmedText(s.FormFile);
        // A missing or unreadable form file only means no form is drawn; the data file is still
        // required.
        const bool hasForm = !formPath.empty() && form.Open(formPath);
        if (s.DataFile.empty()) {
            deferredError("印刷ファイルの指定がありません。");
        } else if (!quillmar::RegularFileExists(s.DataFile)) {
            deferredError("\"" + s.DataFile + "\"が見つかりません。");
        } else {
            const QWidget* box = ui_->ImagePaintBox;
            // The page is cleared to white with a dotted blue frame along its edges before
            // anything is drawn.
            painter.fillRect(QRect(0, 0, box->width(), box->height()), Qt::white);
            QPen dotted(Qt::blue, 0, Qt::DotLine);
            painter.setPen(dotted);
            painter.drawRect(0, 0, box->width() - 1, box->height() - 1);
            painter.setPen(QPen(Qt::black, 0, Qt::SolidLine));
            const int page = s.CurrentPage;
            s.PrintPageNo = page;
            // Example of the even flag: page 4 is even and page 3 is not, which selects the shift
            // worked out by FormResize.
            const int definition = preview::DefinitionPageIndex(page, s.LastDefinitionPage);
            const bool even = page % 2 == 0;
            const int dpi = ScreenDpi();
            const TCanvas canvas{&painter, false};
            bool fieldError = false;
            // Each file is drawn only when SkipPages reaches the page, and s.FieldError is read
            // after each draw so a fault in either file is kept.
            if (hasForm && SkipPages(form, page, true)) {
                DrawPage("FOM", form, canvas, 0, 0, definition, even, zoom_, scaleY_, scaleX_, dpi);
                fieldError = s.FieldError;
            }
            TPrintTextFile data;
            // An unreadable data file throws; the handler below logs it and no box appears.
            if (!data.Open(s.DataFile))
                throw std::runtime_error("<" + s.DataFile + "> を読めません。");
            if (SkipPages(data, page, false)) {
                DrawPage("DAT", data, canvas, 0, 0, definition, even, zoom_, scaleY_, scaleX_, dpi);
                fieldError = fieldError || s.FieldError;
            }
            ++paintCount_;
            if (fieldError)
                deferredError(parameterErrorText);
            else
                errorShown_.clear();
        }
    } catch (const std::exception& e) {
        quillmar::WriteErrorLog(std::string("PREVIEW.ImageBoxPaint:") + e.what());
    }
    busy_ = false;
}

// ---- zoom ----

void TImageDispForm::ZoomDisp() {
    // Every zoom change is recorded as the last zoom, then laid out and repainted.
    ui_->DispZoom->setText(previewQs(preview::ZoomText(zoom_)));
    LastPreviewRun().LastZoom = zoom_;
    FormResize();
    ui_->ImagePaintBox->update();
}

void TImageDispForm::ZoomInButtonClick() {
    const int step = preview::ZoomIn(zoom_);
    // At either end of the zoom steps the step comes back unchanged and nothing is redrawn.
    if (step != zoom_) {
        zoom_ = step;
        ZoomDisp();
    }
}

void TImageDispForm::ZoomOutButtonClick() {
    const int step = preview::ZoomOut(zoom_);
    if (step != zoom_) {
        zoom_ = step;
        ZoomDisp();
    }
}

void TImageDispForm::SpeedButton3Click() {
    if (zoom_ != preview::defaultZoom) {
        zoom_ = preview::defaultZoom;
        ZoomDisp();
    }
}

void TImageDispForm::ZoomJustButtonClick() {
    const PaperSize paper = PaperSizeMM(QuillmarVdb().GetPaper());
    const QRect area = ui_->ImagePaintScrollBox->contentsRect();
    const auto fit = preview::FitZoom({ScreenDpi(), paper.width, paper.height, printer().orientation() == 1,
                                       area.width(), area.height(), panelTop()});
    // When no fitting step is found the zoom stays as it is.
    if (fit) {
        zoom_ = fit->step;
        ZoomDisp();
    }
}

// ---- paging ----

void TImageDispForm::showPage(int page) {
    // The shown page and the page to print move together, and the orientation is checked before
    // the repaint.
    TQuillmarState& s = QuillmarState();
    s.CurrentPage = page;
    s.PrintPageNo = page;
    applyPageOrientation();
    ui_->ImagePaintBox->update();
    ui_->WherePage->setText(previewQs(preview::PageText(s.CurrentPage, s.PageCount)));
}

void TImageDispForm::Top_PageClick() { showPage(1); }
// Jumps to PageCount as it stands in the shared state.
void TImageDispForm::Bottom_PageClick() { showPage(QuillmarState().PageCount); }

void TImageDispForm::DispPrev() {
    const TQuillmarState& s = QuillmarState();
    const int page = preview::PreviousPage(s.CurrentPage, s.PageCount);
    // Moving back re-enables the next button; the previous button's state is not changed here.
    if (page != s.CurrentPage)
        ui_->NextPage->setEnabled(true);
    showPage(page);
}

void TImageDispForm::DispNext() {
    const TQuillmarState& s = QuillmarState();
    const int page = preview::NextPage(s.CurrentPage, s.PageCount);
    if (page != s.CurrentPage)
        ui_->PrevPage->setEnabled(true);
    showPage(page);
}

void TImageDispForm::PgJumpClick() {
    TQuillmarState& s = QuillmarState();
    int page = s.CurrentPage;
    try {
        InputBoxRequest request;
        request.caption = "ページ指定";
        request.prompt = "表示したいページ番号を入力してください";
        request.value = "1";
        // The box opens with "1"; a cancel or an answer PageJump rejects leaves the current page.
        std::string answer = request.value;
        // A cancelled box leaves the page as it is.
        if (ui().inputBox(request, answer)) {
            if (const auto target = preview::PageJump(answer, s.PageCount))
                page = *target;
        }
    } catch (const std::exception& e) {
        quillmar::WriteErrorLog(std::string("ImageDispForm.PgJumpClick:") + e.what());
    }
    // The window is raised again after the box, then repaints the page even when it is unchanged.
    raise();
    activateWindow();
    showPage(page);
}

// ---- printing ----

void TImageDispForm::afterDialog() {
    raise();
    activateWindow();
    // After any dialog the current page's orientation is reapplied and the page laid out and
    // redrawn.
    applyPageOrientation();
    FormResize();
    ui_->ImagePaintBox->update();
}

void TImageDispForm::PrintButtonClick() {
    TQuillmarDEF& g = QuillmarDef();
    if (!g.Permit)
        return;
    TQuillmarState& s = QuillmarState();
    IPrinter& device = printer();
    // The shared file names, print-dialog flag, orientation and page are saved so they can be put
    // back after the run.
    const std::string formFile = g.FormFile, dataFile = g.DataFile;
    const std::string shownForm = s.FormFile, shownData = s.DataFile;
    const int orientation = device.orientation();
    const int page = s.CurrentPage;
    const bool prnDlg = g.PrnDlg;
    try {
        // The run prints the files shown in the window, with the print dialog forced on, the
        // default zoom and the printer chosen now.
        g.FormFile = shownForm;
        g.DataFile = shownData;
        g.PrnDlg = true;
        g.Zoom = preview::defaultZoom;
        g.PrinterNum = device.printerIndex();
        SetOutputPaperRatio();
        TQuillmarRuns runs;
        runs.PrintDataFile(g);
    } catch (const std::exception& e) {
        quillmar::WriteErrorLog(std::string("PRINT.開始:") + e.what());
    }
    // The run counted the pages afresh and moved through them: the window shows what it showed.
    s.FormFile = shownForm;
    s.DataFile = shownData;
    s.CurrentPage = page;
    s.PrintPageNo = page;
    // The label is refreshed because the run may have changed the page count.
    ui_->WherePage->setText(previewQs(preview::PageText(s.CurrentPage, s.PageCount)));
    g.FormFile = formFile;
    g.DataFile = dataFile;
    g.PrnDlg = prnDlg;
    device.setOrientation(orientation);
    afterDialog();
}

void TImageDispForm::CurrentPageClick() {
    TQuillmarDEF& g = QuillmarDef();
    if (!g.Permit)
        return;
    TQuillmarState& s = QuillmarState();
    IPrinter& device = printer();
    const std::string formFile = g.FormFile, dataFile = g.DataFile;
    const std::string shownForm = s.FormFile, shownData = s.DataFile;
    const int page = s.CurrentPage;
    try {
        g.FormFile = shownForm;
        g.DataFile = shownData;
        g.Zoom = preview::defaultZoom;
        g.PrinterNum = device.printerIndex();
        SetOutputPaperRatio();
        // Only the shown page is printed, in the printer's current orientation; the print-dialog
        // flag is left as it is.
        TQuillmarRuns::PrintCurrentPage(g, page, device.orientation());
    } catch (const std::exception& e) {
        quillmar::WriteErrorLog(std::string("PRINT.現在のページ:") + e.what());
    }
    s.FormFile = shownForm;
    s.DataFile = shownData;
    s.CurrentPage = page;
    s.PrintPageNo = page;
    g.FormFile = formFile;
    g.DataFile = dataFile;
    afterDialog();
}

void TImageDispForm::PrintSetupButtonClick() {
    IPrinter& device = printer();
    PrinterSetupRequest request;
    request.printers = device.printerNames();
    request.printerIndex = device.printerIndex();
    request.paper = QuillmarVdb().GetPaper();
    request.orientation = device.orientation();
    const PrinterSetupAnswer answer = ui().printerSetupDialog(request);
    if (answer.accepted) {
        // The printer is switched only when another one was chosen.
        if (answer.printerIndex != device.printerIndex())
            device.setPrinterIndex(answer.printerIndex);
        // Paper and orientation are taken from an accepted dialog; after a cancel the output ratio
        // and layout are still refreshed.
        QuillmarVdb().SetPaper(answer.paper);
        device.setOrientation(answer.orientation);
    }
    // The orientation chosen here holds until the user pages on.
    SetOutputPaperRatio();
    raise();
    activateWindow();
    FormResize();
    ui_->ImagePaintBox->update();
}

void TImageDispForm::SB_MARGINClick() {
    try {
        TQuillmarDEF& g = QuillmarDef();
        Tfmyohaku* margin = MarginDialog();
        margin->SetTopShift(g.TopMargin);
        margin->SetLeftShift(g.LeftMargin);
        // The spacing group is shown and used only when the preview's paper is the definition's
        // own paper.
        const bool samePaper = QuillmarVdb().GetPaper() == g.PaperSize;
        margin->SetSpacingVisible(samePaper);
        if (samePaper) {
            margin->SetVerticalSpacing(g.VRATIO);
            margin->SetHorizontalSpacing(g.HRATIO);
        }
        if (margin->exec() == QDialog::Accepted) {
            g.TopMargin = margin->TopShift();
            g.LeftMargin = margin->LeftShift();
            if (samePaper) {
                // A ratio of 0 is stored as 1000 (100 %); otherwise the dialog's value, e.g. 1020,
                // is kept.
                g.VRATIO = margin->VerticalSpacing() == 0 ? 1000 : margin->VerticalSpacing();
                g.HRATIO = margin->HorizontalSpacing() == 0 ? 1000 : margin->HorizontalSpacing();
            }
        }
    } catch (const std::exception& e) {
        quillmar::WriteErrorLog(std::string("PREVIEW.余白設定:") + e.what());
    }
    // The output ratio is refreshed even when the dialog is cancelled or throws.
    SetOutputPaperRatio();
    afterDialog();
}

// ---- closing ----

void TImageDispForm::finish(int result) {
    // The dialog always ends as accepted; which button closed it is carried by result_.
    result_ = result;
    LastPreviewRun().LastZoom = zoom_;
    done(QDialog::Accepted);
}

void TImageDispForm::CloseButtonClick() { finish(preview::resultClose); }
void TImageDispForm::PrevPaperClick() { finish(preview::resultPreviousReport); }
void TImageDispForm::NextPaperClick() { finish(preview::resultNextReport); }

// Escape and other rejects count as the close button.
void TImageDispForm::reject() { CloseButtonClick(); }

void TImageDispForm::closeEvent(QCloseEvent* event) {
    event->accept();
    // Closing from the frame takes the result chosen from whether the paper buttons are shown.
    finish(preview::WindowCloseResult(!ui_->PrevPaper->isHidden()));
}

// ---- mouse and keys ----

void TImageDispForm::ImagePaintBoxMouseDown(QMouseEvent* event) {
    // A drag starts only with the left button pressed alone.
    if (event->button() != Qt::LeftButton || event->buttons() != Qt::LeftButton)
        return;
    dragStart_ = event->position().toPoint();
    ui_->ImagePaintBox->setCursor(Qt::SizeAllCursor);
}

void TImageDispForm::ImagePaintBoxMouseMove(QMouseEvent* event) {
    // No drag is active until a press has set dragStart_, and it ends once other buttons join in.
    if (!dragStart_ || event->buttons() != Qt::LeftButton)
        return;
    QScrollBar* h = ui_->ImagePaintScrollBox->horizontalScrollBar();
    QScrollBar* v = ui_->ImagePaintScrollBox->verticalScrollBar();
    // The new scroll positions come from the start point and the current pointer position.
    const QPoint to = preview::DragScroll({h->value(), v->value()}, *dragStart_, event->position().toPoint());
    h->setValue(to.x());
    v->setValue(to.y());
}

void TImageDispForm::ImagePaintBoxMouseUp(QMouseEvent*) {
    dragStart_.reset();
    ui_->ImagePaintBox->unsetCursor();
}

void TImageDispForm::keyPressEvent(QKeyEvent* event) {
    QScrollBar* h = ui_->ImagePaintScrollBox->horizontalScrollBar();
    QScrollBar* v = ui_->ImagePaintScrollBox->verticalScrollBar();
    switch (event->key()) {
    case Qt::Key_PageDown: DispNext(); break;
    case Qt::Key_PageUp: DispPrev(); break;
    case Qt::Key_Home: Top_PageClick(); break;
    case Qt::Key_End: Bottom_PageClick(); break;
    case Qt::Key_Plus: ZoomInButtonClick(); break;
    case Qt::Key_Minus: ZoomOutButtonClick(); break;
    case Qt::Key_Escape: CloseButtonClick(); break;
    case Qt::Key_Left: h->setValue(h->value() - scrollStep); break;
    case Qt::Key_Right: h->setValue(h->value() + scrollStep); break;
    case Qt::Key_Up: v->setValue(v->value() - scrollStep); break;
    case Qt::Key_Down: v->setValue(v->value() + scrollStep); break;
    // Other keys go to QDialog unaccepted; handled keys are accepted below.
    default: QDialog::keyPressEvent(event); return;
    }
    event->accept();
}

bool TImageDispForm::focusNextPrevChild(bool next) {
    const std::vector<QAbstractButton*> order = toolOrder();
    std::vector<bool> usable;
    int current = -1;
    for (std::size_t i = 0; i < order.size(); ++i) {
        // A button counts for Tab only when it is visible within this window and enabled; current
        // stays -1 when none has focus.
        usable.push_back(order[i]->isVisibleTo(this) && order[i]->isEnabled());
        if (order[i]->hasFocus())
            current = static_cast<int>(i);
    }
    const int target = preview::NextFocus(usable, current, next);
    if (target >= 0)
        order[static_cast<std::size_t>(target)]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    // Always true, so Qt's own focus chain is never used, even when no target is found.
    return true;
}

// ---- the entry ----

std::unique_ptr<TImageDispForm> CreatePreviewWindow(TQuillmarDEF& block) {
    TQuillmarState& s = QuillmarState();
    // Nothing is built until the shared state is marked ready.
    if (!s.Ready)
        return nullptr;
    TQuillmarDEF& g = QuillmarDef();
    s.FormFile = block.FormFile;
    s.DataFile = block.DataFile;
    // The copy is skipped when the caller passes the shared block itself.
    if (&block != &g)
        copyIntoGlobal(block, g);
    s.PrintPageNo = 1;
    s.VRatio = s.HRatio = 0;
    // The data file is checked first, then a non-empty form file; a refusal shows its text and no
    // window is made.
    if (const auto refusal = DataFileRefusal(s.DataFile)) {
        quillmar::ShowErrorBox(*refusal);
        return nullptr;
    }
    const std::string form = quillmar::TrimmedText(s.FormFile);
    if (const auto refusal = form.empty() ? std::nullopt : DataFileRefusal(form, true)) {
        quillmar::ShowErrorBox(*refusal);
        return nullptr;
    }
    printer().setPrinterIndex(g.PrinterNum);
    // Copies outside 1..99 are reset to 1.
    if (g.Copies < 1 || g.Copies > 99)
        g.Copies = 1;
    g.Zoom = preview::ValidZoom(g.Zoom);
    // A paper number of 0 is looked up from the paper's name and size.
    if (g.PaperSize == 0)
        g.PaperSize = QuillmarVdb().GetPaperNumber(g.PaperName, g.PaperLength, g.PaperWidth, 9);
    std::unique_ptr<TImageDispForm> window;
    // Up to six tries; each failure before the last is logged with its try number, and the sixth
    // rethrows to RunPreviewWindow.
    for (int attempt = 1; !window; ++attempt) {
        try {
            window = std::make_unique<TImageDispForm>();
        } catch (const std::exception& e) {
            if (attempt >= createAttempts)
                throw;
            char text[512];
            // snprintf cuts the message to fit the 512-byte buffer.
            std::snprintf(text, sizeof text, "%s:%s(%d)", "PREVIEW.CreateForm", e.what(), attempt);
            quillmar::WriteErrorLog(text);
        }
    }
    window->Prepare(block);
    return window;
}

int RunPreviewWindow(TQuillmarDEF& block) {
    try {
        std::unique_ptr<TImageDispForm> window = CreatePreviewWindow(block);
        if (!window)
            return 0;
        // The window first takes its screen's available area, then the maximised state.
        if (const QScreen* screen = window->screen())
            window->setGeometry(screen->availableGeometry());
        window->setWindowState(Qt::WindowMaximized);
        window->exec();
        // Answers the result set by the closing button; 0 when no window was made or an error was
        // logged.
        return window->Result();
    } catch (const std::exception& e) {
        quillmar::WriteErrorLog(std::string("PREVIEW.開始:") + e.what());
        return 0;
    }
}

} // namespace zr
