#pragma once
// The preview window: a print-data file shown page by page through the renderer over its form file,
// at zoom steps from 50 % to 200 %, with paging, printing all pages or the current one, the printer
// set-up, the margin dialog and, when the caller asks, stepping to the previous or next report. The
// decisions (fit, layout, paging, closing, keyboard order) are plain functions in
// QuillmarPreviewRules.h; this window copies its state into them and applies the answers.
#include <QDialog>
#include <QPoint>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QAbstractButton;

namespace Ui { class TImageDispForm; }

namespace zr {

struct TQuillmarDEF;
class TImageDispForm;
class Tfmyohaku;

// The paint box of the preview: the printable area of the paper, painted by the window.
class TPaintBox : public QWidget {
    Q_OBJECT
public:
    explicit TPaintBox(QWidget* parent = nullptr) : QWidget(parent) {}
    void SetForm(TImageDispForm* form) { form_ = form; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    TImageDispForm* form_ = nullptr;
};

// What the last preview ended with: the zoom after the window first showed and when it closed.
struct TPreviewRun {
    int FirstZoom = 0;
    int LastZoom = 0;
};
TPreviewRun& LastPreviewRun();

class TImageDispForm : public QDialog {
    Q_OBJECT
public:
    explicit TImageDispForm(QWidget* owner = nullptr);
    ~TImageDispForm() override;

    // -1 previous report, 0 close button, 1 next report (a system close: see WindowCloseResult).
    int Result() const { return result_; }
    int Zoom() const { return zoom_; }
    // The dots per inch the screen scale comes from: the paint box's, unless a test set one.
    int ScreenDpi() const;
    void SetScreenDpi(int dpi) { dpi_ = dpi; }
    // Paintings of a page so far (tests and the benchmark wait for the first).
    int PaintCount() const { return paintCount_; }
    // The window's one margin dialog, made when first wanted.
    Tfmyohaku* MarginDialog();
    QWidget* PaperPanel() const;
    TPaintBox* PaintBox() const;

    // Steps 7 and 8 of the preview entry: the report and print buttons from the caller's block, the
    // current-page button and the printer from the global one, layout.
    void Prepare(const TQuillmarDEF& block);

    // ---- handlers ----
    void FormShow();
    void FormCreate(); // the activation steps: run once, when the window is first shown
    void FormResize();
    void ImagePaintBoxPaint(QPainter& painter);
    void ImagePaintBoxMouseDown(QMouseEvent* event);
    void ImagePaintBoxMouseMove(QMouseEvent* event);
    void ImagePaintBoxMouseUp(QMouseEvent* event);
    void PrintButtonClick();
    void PrintSetupButtonClick();
    void CloseButtonClick();
    void ZoomInButtonClick();
    void ZoomOutButtonClick();
    void ZoomJustButtonClick();
    void SpeedButton3Click();
    void ZoomDisp();
    void PgJumpClick();
    void Top_PageClick();
    void DispPrev();
    void DispNext();
    void Bottom_PageClick();
    void CurrentPageClick();
    void SB_MARGINClick();
    void PrevPaperClick();
    void NextPaperClick();
    // Saved previews (QuillmarPreviewSaved.cpp).
    void ImageSave_Click();
    void ImageOpen_Click();
    void ImageOpenCancel_Click();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void reject() override;

private:
    std::vector<QAbstractButton*> toolOrder() const;
    void showPage(int page);
    void applyPageOrientation();
    void afterDialog();
    void finish(int result);
    void deferredError(const std::string& text);
    int panelTop() const;
    // The report shown again after a saved preview was opened or left: pages, form definitions,
    // orientations.
    void reloadShown();
    void detachPaint();
    void attachPaint();

    std::unique_ptr<Ui::TImageDispForm> ui_;
    int result_ = 0;
    int zoom_ = 10;
    int dpi_ = 0;
    double scaleX_ = 0;
    double scaleY_ = 0;
    bool activated_ = false;
    bool busy_ = false;
    int paintCount_ = 0;
    std::vector<int> orientations_;
    Tfmyohaku* margin_ = nullptr;
    std::optional<QPoint> dragStart_;
    std::string errorShown_;
    // The block values a saved preview replaced, kept while one is shown.
    struct KeptValues {
        int PaperSize = 0, OutPutPaper = 0, Orientation = 0, TopMargin = 0, LeftMargin = 0;
        std::uint32_t NetColor1 = 0, NetColor2 = 0, UserColor1 = 0, UserColor2 = 0;
        bool PrintFom = false;
    };
    std::optional<KeptValues> kept_;
};

// The tool for trying saved previews shows and enables the save and open buttons; in the program they
// stay hidden and disabled.
void SetPreviewFileButtons(bool shown);

// The preview entry: the window on the block's files, modal; its result (0 when it did not open).
int RunPreviewWindow(TQuillmarDEF& block);
// Steps 1 to 8 without showing: the window ready to show, or nothing when the entry refused (a box
// said why). Tests show it themselves.
std::unique_ptr<TImageDispForm> CreatePreviewWindow(TQuillmarDEF& block);

} // namespace zr
