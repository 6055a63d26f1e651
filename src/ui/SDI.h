#pragma once
// TBSDI, the base of the framework's dialogs: option fields a descendant sets while it is created,
// the hint memo, Esc and F12 acting on key-up, the one-time work of the first show (history start,
// information refresh, scaling, size restore), and the close that stores size and history and frees or
// hides the form.
//
// Creation has two phases. The base constructor takes the border style of the descendant's form and
// initialises every option from it; the descendant then builds its controls (setupUi), calls
// SetupKikanControls, sets its options and, as its last step, InitOK = true. A form whose InitOK is
// still false when shown says so in an error box and closes.
//
// Keys act on key-up (as the operator's muscle memory expects): QDialog's own Esc and Enter on key
// press are taken away, and every button is kept from becoming a default button. A key acts on the
// form only when it also went down there.
#include "data/DateSerial.h"
#include "platform/uiservice.h"
#include "ui/SDILayout.h"

#include <QDialog>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QTableView;
class QTreeView;

namespace zr {

class FKeyBar;
class TxPlButton;
class TGamenKeyValue;
class TBSDI;

// Sets up the period panels and era date edits of a form; the code that provides those controls
// implements it and the composition root installs it (platform/service.h).
class IKikanSetup {
public:
    virtual ~IKikanSetup() = default;
    virtual void SetupKikanControls(TBSDI& Form) = 0;
};

namespace sdi {
// The key-ups a form acts on: only those of a key that went down on the form, each once. A key-up whose
// press went to another window (a preview that Esc closed on its press, a box, a combo's list) belongs
// to that window, not to the form that has the focus when the key comes up.
class TKeyUpGate {
public:
    void Pressed(int Key);
    // True once for a key that went down here since the last Forget.
    bool Released(int Key);
    // The form lost the keyboard: keys held down now come up somewhere else.
    void Forget() { down_.clear(); }

private:
    std::vector<int> down_;
};
} // namespace sdi

enum TFormBorderStyle : std::uint8_t { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
enum TCloseAction : std::uint8_t { caNone, caHide, caFree, caMinimize };

class TBSDI : public QDialog {
    Q_OBJECT
public:
    explicit TBSDI(QWidget* parent = nullptr, TFormBorderStyle borderStyle = bsSizeable);
    ~TBSDI() override;

    TFormBorderStyle BorderStyle() const { return borderStyle_; }
    bool IsDialogStyle() const { return borderStyle_ == bsDialog; }

    // ---- options (defaults from the border style, taken once at creation) ----
    bool MenuRegister = false;     // register with the hosting menu program at each show
    bool ProcRirekiSave = true;    // operation history at first show and at close
    bool SkipScreenCheck = true;   // false: a plug-in form refuses a modal start while other screens are open
    bool FormSizeSave = true;      // size memory, and a minimum size of 60 %
    bool AccInfoRefresh = true;    // re-read the open data set's basic information at first show
    bool ActivateFlag = true;      // first value handed to the OnFormActivate hook
    std::int32_t ActivateValue = 0;
    bool InitOK = false;           // the descendant's last creation step sets it
    bool ShowDone = false;         // the first-show work has run
    bool FirstSetup = true;        // cleared by a descendant's set-up; governs SetFormPosition
    QPointer<QWidget> HintMemo;    // where the focused control's long hint goes (a memo, label or edit)
    bool ManualFree = false;       // true: the close leaves the close action as it is
    TMessage2InfoRec MessageInfo;  // filled by descendants for the framework message box
    QPointer<TxPlButton> F12Button; // pressed by F12 on a dialog-style form
    bool F12SetFocus = true;       // give F12Button the focus before pressing it
    std::string GamenKeyText;      // the per-screen option text
    std::unique_ptr<TGamenKeyValue> GamenKeyValue; // the per-screen option store (made on first use)
    bool ShowHint = true;          // the operator's setting: tool tips on or off
    // The form's pending modal result (a button's ModalResult lands here before its handler runs).
    int ModalResult = mrNone;
    int PixelsPerInch = 96;        // the form's density after scaling
    QWidget* ParentWindow() const { return parentWindow_; }
    // The form's component name (its object name, else its class name): the key of its size memory.
    std::string FormName() const;
    // The form's function-key bar, made on first use (after the form's controls exist); its keys act
    // before the base form's Esc and F12.
    FKeyBar& Keys();
    FKeyBar* KeyBar() const { return keyBar_; }
    void SetKeyBar(FKeyBar* Bar) { keyBar_ = Bar; }

    // ---- operations ----
    // Shows the long part of the control's hint ("short|long") in Target; no control leaves it alone.
    static void ShowFocusHint(QWidget* Control, QWidget* Target);
    void SetParentWindow(QWidget* Handle);
    void DoFormActivate();
    // Period panels and era date edits found by name, through the IKikanSetup service when one is
    // installed; without one there is nothing to set up. The first show runs it for a form that has not
    // (the form's controls exist only after the base constructor), so no descendant needs to.
    void SetupKikanControls();
    // The cell of the 16-cell period panel that shows period N (1..12); 0 for other N.
    static int KaisiNoToCell(int N);

    void FrameAdjust();
    void SaveLayout();
    void ScaleForm();
    void FreeLayout();
    void GetFormSize();
    void PutFormSize();
    void PutProcRirekiInfo(int Mode);
    void SetFormPosition(int X, int Y, int W, int H, std::uint8_t Mode);
    // GamenKeyText from, and to, the per-screen option store under the form's name.
    void GetGamenKeyValue();
    void PutGamenKeyValue();

    // The operator's colour scheme on a grid with the ActiveX grid's colour properties.
    template <class Grid>
    static void SetGridColors(Grid& grid, int Mode) {
        const sdi::GridColorSet c = GridColorsNow(Mode);
        grid.FixedBackColor = c.FixedBackColor;
        grid.FixedBorderColor = c.FixedBorderColor;
        grid.BackColor = c.BackColor;
        grid.OddRowBackColor = c.OddRowBackColor;
        grid.FocusBorderColor = c.FocusBorderColor;
        grid.BorderColor = c.BorderColor;
        grid.ThruBorderColor = c.ThruBorderColor;
        grid.DisabledColor = c.DisabledColor;
        grid.VoidAreaColor = c.VoidAreaColor;
    }
    static sdi::GridColorSet GridColorsNow(int Mode);

    // A control's hint, "short|long": the short part becomes its tool tip.
    static void SetHint(QWidget* control, const std::string& hint);
    static std::string Hint(const QWidget* control);

protected:
    // Handlers; a descendant's handler of the same name calls the base one first.
    virtual void FormShow();
    virtual void FormActivate();
    virtual void FormDeactivate() {}
    virtual void FormClose(TCloseAction& Action);
    // A key-up that went down on the form: the key bar's keys first, then Esc and F12.
    void FormKeyUp(QKeyEvent* event);

    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

public:
    // Every way a QDialog ends (accept, reject, close, a button's modal result) passes here.
    void done(int r) override;
    // Cancel, as the forms number it (QDialog's own reject would give 0).
    void reject() override { done(mrCancel); }

private:
    void CMShowingChanged();
    void HoldDialogSize(bool shown);
    void CMFocusChanged(QWidget* now);
    QRect AvailableArea() const;

    TFormBorderStyle borderStyle_;
    QPointer<QWidget> parentWindow_;
    bool inClose_ = false;
    bool kikanSetupDone_ = false;
    const QEvent* lastKeyUp_ = nullptr;
    sdi::TKeyUpGate keysDown_;
    FKeyBar* keyBar_ = nullptr;
    // Per-control captured layout: grids' default row heights and column widths before scaling.
    struct LayoutRecord {
        QPointer<QWidget> control;
        int defaultRowHeight = 0;
        std::vector<int> columnWidths;
    };
    std::vector<LayoutRecord> layout_;
};

// The program's main form (for placement of dialogs); nullptr while there is none.
QWidget* MainForm();
void SetMainForm(QWidget* form);

} // namespace zr
