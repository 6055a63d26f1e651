#pragma once
// TSentakuListBox, what the two data-list dialogs share: the data-set selection dialog and the
// shared-data selection dialog are each a list (the grid in "pnlGrid"), an incremental search by code
// (the hidden "txtIncSerch" and its timer), the upper search, search-cancel, details and list-update
// buttons, a hint memo, a progress window and the function-key bar. The skeleton finds those controls
// by name in the descendant's form, wires them to the handlers below and leaves the rest to the
// descendant.
#include "ui/FKeyBar.h"
#include "ui/SDI.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>

class QPlainTextEdit;
class QTimer;
class QToolButton;
class QWidget;

namespace zr {

class TPerfectGrid;
class TxAnimeProgressDialog;
class TxEdit;
class TxPlButton;

class TSentakuListBox : public TBSDI {
    Q_OBJECT
public:
    // ---- the skeleton's controls (the descendant's form holds them) ----
    TPerfectGrid* PerfectGrid1 = nullptr;
    QToolButton* btnSearch = nullptr;
    QToolButton* btnSearchCancel = nullptr;
    QToolButton* btnDataInfo = nullptr;
    QToolButton* btnListUpdate = nullptr;
    QWidget* pnlBottom = nullptr;
    QWidget* PanelHint = nullptr;
    QPlainTextEdit* HintArea = nullptr;
    TxPlButton* ESC = nullptr;
    std::array<TxPlButton*, 9> FKeys{};   // F1 … F8 at 1 … 8 (index 0 unused)
    TxPlButton* F12 = nullptr;
    TxEdit* txtIncSerch = nullptr;
    QTimer* IncSerchTimer = nullptr;
    TxAnimeProgressDialog* xAnimeProgressDialog1 = nullptr;

    // ---- the handlers the skeleton wires ----
    virtual void ESCClick() = 0;
    virtual void F1Click() = 0;
    virtual void F2Click() = 0;
    virtual void F3Click() = 0;
    virtual void F4Click() = 0;
    virtual void F5Click() = 0;
    virtual void F6Click() = 0;
    virtual void F7Click() = 0;
    virtual void F8Click() = 0;
    virtual void F12Click() = 0;
    virtual void PerfectGrid1CellClick(int Row, int Col) = 0;
    virtual void PerfectGrid1CellGotFocus(int Row, int Col) = 0;
    virtual void PerfectGrid1CellLostFocus(int Row, int Col) = 0;
    virtual void PerfectGrid1DblClick() = 0;
    virtual void PerfectGrid1KeyDown(int& Key, Qt::KeyboardModifiers Shift) = 0;
    virtual void PerfectGrid1KeyPress(int& Key) = 0;
    virtual void IncSerchTimerTimer() = 0;
    virtual void btnSearchClick(QToolButton* Sender) = 0;
    virtual void btnDataInfoClick() = 0;
    virtual void btnListUpdateClick() = 0;

    // The bare captions "ESC:", "F1:" … "F12:" mark a disabled key.
    static bool IsBareCaption(const TxPlButton* Button);
    TxPlButton* FKey(int N) const { return FKeys[static_cast<std::size_t>(N)]; }

protected:
    explicit TSentakuListBox(QWidget* parent);
    // The descendant's constructor after its own members: Build sets its resource up and builds its
    // controls, then Create runs its creation. A creation that throws leaves InitOK false, so that
    // Execute and the first showing say so, and is logged under the dialog's class name Name.
    void createListBox(const char* Name, const std::function<void()>& Build, const std::function<void()>& Create);
    // Finds the skeleton's controls in the form (after setupUi), puts a grid of Columns columns into
    // "pnlGrid" and wires keys, grid, timer and upper buttons. Captions: the key bar's first captions.
    void buildSkeleton(int Columns, const FKeyBar::Captions& Captions);
    // The first step of the descendant's destructor: no grid or focus handler may reach it any more.
    void releaseSkeleton();
    // Shows the progress window of a list update.
    void startListUpdateProgress();
};

} // namespace zr
