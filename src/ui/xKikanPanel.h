#pragma once
// The period panels: a one-line strip of small cells that shows the open data set's fiscal year and
// lets the operator pick one cell or a run of cells with the mouse or the arrow keys.
//   TxKikanPanel16  twelve closing months, a quarter mark after each quarter, the settlement cell "決"
//   TxKikanPanel12  the twelve closing months
//   TxKikanPanel4   four quarters, or with BtnCnt 2 the half-years "上" and "下"
// The owner reads Stno and Edno (cell indices) and hears of the operator's change through mouseUp,
// raised after a mouse selection, after Enter, and when the focus leaves after a change by the keys.
// The rules (dates, cells, layout, colours, key moves) are in xKikanPanelRules.h; the widgets apply them.
// Each cell is a child named "No1" … "NoN" whose Tag is its index.
#include "data/DateSerial.h"
#include "ui/xKikanPanelRules.h"

#include <QFrame>
#include <QRectF>

#include <string>
#include <vector>

namespace zr {

class TxKikanPanelBase;

// One cell of a strip: its caption on its own colours, its mouse handed to the panel's cell handlers.
class TKikanCell : public QWidget {
    Q_OBJECT
public:
    TKikanCell(TxKikanPanelBase* panel, int index);

    int Tag = 0;
    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& caption);
    TColor BackColor() const { return back_; }
    TColor FontColor() const { return font_; }
    void SetColours(TColor back, TColor font);
    // Where the caption's ink is drawn, in the cell's coordinates (empty without a caption).
    QRectF CaptionRect() const;
    // The mouse-move handler is attached while the panel has the focus.
    bool MoveAttached = false;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    TxKikanPanelBase* panel_;
    std::string caption_;
    TColor back_ = kikan::clBtnFace;
    TColor font_ = clWindowText;
};

// What the three panels share: cells, selection, layout, painting, keys, focus and the owner's signals.
class TxKikanPanelBase : public QFrame {
    Q_OBJECT
    Q_PROPERTY(int Stno READ Stno WRITE setStno)
    Q_PROPERTY(int Edno READ Edno WRITE setEdno)
    Q_PROPERTY(uint BackColor READ BackColor WRITE setBackColor)
    Q_PROPERTY(uint FontColor READ FontColor WRITE setFontColor)
    Q_PROPERTY(bool KikanMove READ KikanMove WRITE setKikanMove)
public:
    ~TxKikanPanelBase() override;

    // ---- the six operations every panel has ----
    virtual void CellDblClick(QWidget* Sender);
    virtual void CellMouseDown(QWidget* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    virtual void CellMouseMove(QWidget* Sender, Qt::KeyboardModifiers Shift, int X, int Y);
    virtual void CellMouseUp(QWidget* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    virtual void PaintCells();
    // Rebuilds the cells for a fiscal year: closing day (1-28, 99 month end), period start and end,
    // first day open for entry.
    virtual void SetKikan(int ClosingDay, TDate Kisyu, TDate Kimatu, TDate Kaisi) = 0;

    int Stno() const { return stno_; }
    virtual void setStno(int Value) = 0;
    int Edno() const { return edno_; }
    virtual void setEdno(int Value) = 0;
    TColor BackColor() const { return back_; }
    void setBackColor(TColor Value);
    TColor FontColor() const { return font_; }
    void setFontColor(TColor Value);
    bool KikanMove() const { return kikanMove_; }
    void setKikanMove(bool Value);
    // The selection was changed with the keys and the owner has not yet been told.
    bool KBDMOUSE = false;

    // The state behind the selection, for the owner and for tests.
    int Anchor() const { return anchor_; }
    int MovingEnd() const { return moving_; }
    bool Selecting() const { return selecting_; }
    int FirstSelectable() const { return first_; }
    int LastSelectable() const { return last_; }
    int CellCount() const { return static_cast<int>(cells_.size()); }
    TKikanCell* Cell(int Index) const;
    const std::vector<kikan::TCellBox>& CellBoxes() const { return boxes_; }
    const kikan::TPeriod& Period() const { return period_; }

signals:
    // The panel's own mouse events (OnMouseDown, OnMouseUp) and its double click (OnDblClick).
    void mouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int x, int y);
    void mouseUp(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int x, int y);
    void dblClick();

protected:
    TxKikanPanelBase(int Cells, QWidget* parent);

    // The cells that take part in painting, hit tests and keys.
    virtual int ActiveCount() const { return CellCount(); }
    virtual kikan::TKeyBounds KeyBounds() const { return {first_, last_, false}; }
    virtual kikan::TPaintState PaintState(int From, int To) const;
    // How a PaintCells ends: invalidated, or painted at once.
    virtual void PaintDone() { update(); }

    // Takes SetKikan's result: cells, bounds, selection; lays the cells out and paints them at once.
    void Apply(const kikan::TKikanState& State);
    // Lays the cells out over the strip and fits their font to them (FitCellFont).
    void ArrangeCells();
    // The cells' font: the panel's own, made smaller only as far as the widest caption a cell can show
    // needs to stand in its cell with a gap on either side ("10" "11" "12" must not run together).
    void FitCellFont();
    // The cells coloured from the anchor and the moving end while a selection is being made.
    void RecolourRange();
    void SetPanelColour(TColor Colour);
    // A property whose change repaints the cells.
    template <class T>
    void SetPainted(T& Field, T Value) {
        if (Field == Value)
            return;
        Field = Value;
        PaintCells();
    }

    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

    std::vector<TKikanCell*> cells_;
    std::vector<kikan::TCellBox> boxes_;
    bool selecting_ = false;
    int anchor_ = 0;
    int moving_ = 0;
    int cellWidth_ = 18;
    int cellHeight_ = 18;
    kikan::TPeriod period_;
    int stno_ = 0;
    int edno_ = 0;
    int first_ = 0;
    int last_ = 0;
    TColor back_ = kikan::clNavy;
    TColor font_ = kikan::clWhite;
    TColor disabled_ = kikan::clSilver;
    bool kikanMove_ = true;
    bool kakuteiMode_ = false;
    int kakuteiMNo_ = 0;
    TColor kakuteiBack_ = kikan::clKakuteiBack;
    TColor kakuteiFont_ = kikan::clWhite;

private:
    void applySelection(const kikan::TSelection& S);
    void colourCells(const kikan::TPaintState& S);
    bool entered_ = false;
};

// Closed months shown in their own colours (the 16- and 12-cell panels).
class TxKikanPanelKakutei : public TxKikanPanelBase {
    Q_OBJECT
    Q_PROPERTY(bool KakuteiMode READ KakuteiMode WRITE setKakuteiMode)
    Q_PROPERTY(int KakuteiMNo READ KakuteiMNo WRITE setKakuteiMNo)
    Q_PROPERTY(uint KakuteiBackColor READ KakuteiBackColor WRITE setKakuteiBackColor)
    Q_PROPERTY(uint KakuteiFontColor READ KakuteiFontColor WRITE setKakuteiFontColor)
public:
    bool KakuteiMode() const { return kakuteiMode_; }
    void setKakuteiMode(bool Value);
    int KakuteiMNo() const { return kakuteiMNo_; }
    void setKakuteiMNo(int Value);
    TColor KakuteiBackColor() const { return kakuteiBack_; }
    void setKakuteiBackColor(TColor Value);
    TColor KakuteiFontColor() const { return kakuteiFont_; }
    void setKakuteiFontColor(TColor Value);
    // The code of a cell: its place in the sixteen-cell year, -1 past the period.
    int CellCode(int Index) const;

protected:
    using TxKikanPanelBase::TxKikanPanelBase;
    // The constructor's values, then the current calendar year with month-end closing.
    void StartWithThisYear(int Edno, int Last);
    void ApplyCodes(const kikan::TKikanState& State);
    // The cell code of Index when it is a cell, else Index itself.
    int MonthNoOf(int Index) const;

    std::vector<int> codes_;
    int lastNo_ = 0;
};

class TxKikanPanel16 : public TxKikanPanelKakutei {
    Q_OBJECT
    Q_PROPERTY(uint DisabelColor READ DisabelColor WRITE setDisabelColor)
    Q_PROPERTY(bool KESSAN READ KESSAN WRITE setKESSAN)
    Q_PROPERTY(int StMonthNo READ StMonthNo)
    Q_PROPERTY(int EdMonthNo READ EdMonthNo)
    Q_PROPERTY(int LastNo READ LastNo)
public:
    explicit TxKikanPanel16(QWidget* parent = nullptr);

    void SetKikan(int ClosingDay, TDate Kisyu, TDate Kimatu, TDate Kaisi) override;
    // Stored as given.
    void setStno(int Value) override;
    // Limited to LastNo.
    void setEdno(int Value) override;
    TColor DisabelColor() const { return disabled_; }
    void setDisabelColor(TColor Value);
    bool KESSAN() const { return kessan_; }
    // Takes the settlement cell out of the period or puts it back; LastNo and the codes stay.
    void setKESSAN(bool Value);
    int StMonthNo() const { return MonthNoOf(stno_); }
    int EdMonthNo() const { return MonthNoOf(edno_); }
    int LastNo() const { return lastNo_; }

private:
    bool kessan_ = true;
};

class TxKikanPanel12 : public TxKikanPanelKakutei {
    Q_OBJECT
    Q_PROPERTY(int StMonNo READ StMonNo)
    Q_PROPERTY(int EdMonNo READ EdMonNo)
    Q_PROPERTY(int LastNo READ LastNo)
public:
    explicit TxKikanPanel12(QWidget* parent = nullptr);

    void SetKikan(int ClosingDay, TDate Kisyu, TDate Kimatu, TDate Kaisi) override;
    // Both setters keep the pair within the selectable cells and in order.
    void setStno(int Value) override;
    void setEdno(int Value) override;
    int StMonNo() const { return MonthNoOf(stno_); }
    int EdMonNo() const { return MonthNoOf(edno_); }
    int LastNo() const { return lastNo_; }

protected:
    void PaintDone() override { repaint(); }

private:
    void normalise();
};

class TxKikanPanel4 : public TxKikanPanelBase {
    Q_OBJECT
    Q_PROPERTY(int BtnCnt READ BtnCnt WRITE setBtnCnt)
public:
    explicit TxKikanPanel4(QWidget* parent = nullptr);

    void SetKikan(int ClosingDay, TDate Kisyu, TDate Kimatu, TDate Kaisi) override;
    // Stored as given.
    void setStno(int Value) override;
    void setEdno(int Value) override;
    int BtnCnt() const { return btnCnt_; }
    // 2 (half-years) or 4 (quarters); any other value is ignored.
    void setBtnCnt(int Value);

protected:
    int ActiveCount() const override { return btnCnt_; }
    kikan::TKeyBounds KeyBounds() const override { return {first_, last_, true}; }
    kikan::TPaintState PaintState(int From, int To) const override;
    void PaintDone() override { repaint(); }

private:
    int btnCnt_ = 4;
};

} // namespace zr
