/*
 * Qt widgets for a one-line strip of period cells and the selection made over them. Each
 * TKikanCell paints its caption centred on its own colours, squeezed sideways to fit, and hands
 * its mouse events to the panel's Cell* handlers. TxKikanPanelBase owns the cells and the
 * selection state: anchor_ and moving_ while a selection is being made, stno_ and edno_ once it is
 * committed, and first_ and last_ as the bounds. On resize it lays the cells out with
 * kikan::ArrangeCells, fits one shared font to them, and colours them through kikan::CellColours.
 * Each subclass's SetKikan builds a TKikanState with a rules function and passes it to Apply.
 * Mouse and arrow keys move the selection, and mouseUp tells the owner.
 */
#include "ui/xKikanPanel.h"

#include "platform/system_colors.h"
#include "ui/xKeyStyle.h"

#include <QApplication>
#include <QFocusEvent>
#include <QFontInfo>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace zr {

using namespace kikan;

namespace {
// Pixels left clear on either side of a cell's caption: neighbouring captions stand twice that apart,
// well beyond the gap between the digits of "10", so "10" "11" "12" never read as one number.
constexpr qreal kCaptionGap = 2.5;
// A caption wider than its room is narrowed down to this share of its width before the font shrinks:
// the digits keep their height in the narrow cells of a sixteen-cell strip.
constexpr qreal kNarrowestCaption = 0.6;
// FitCellFont stops shrinking at this pixel size even if some caption still does not fit.
constexpr int kSmallestCaptionPixels = 8;

// How far a caption of this ink width must be narrowed to fit `room` (1: not at all).
qreal captionScale(qreal inkWidth, qreal room) { return inkWidth > room && inkWidth > 0 ? room / inkWidth : 1.0; }
} // namespace

// ---- cell ------------------------------------------------------------------------------------------
TKikanCell::TKikanCell(TxKikanPanelBase* panel, int index) : QWidget(panel), Tag(index), panel_(panel) {
    setObjectName(QStringLiteral("No%1").arg(index + 1));
    // Mirrors the Tag field as a Qt property, so the index can be read without knowing the cell
    // type.
    setProperty("Tag", index);
    // A press on a disabled cell stays with it, as on a disabled window.
    setAttribute(Qt::WA_NoMousePropagation);
    // This is only a starting layout. ArrangeCells replaces it as soon as the panel is laid out;
    // cell 2 starts at x = 4 + 36 = 40.
    setGeometry(4 + 18 * index, 4, 18, 18);
}

void TKikanCell::SetCaption(const std::string& caption) {
    // Returning early on an equal caption avoids a repaint on every Apply.
    if (caption == caption_)
        return;
    caption_ = caption;
    update();
}

void TKikanCell::SetColours(TColor back, TColor font) {
    // As with the caption, unchanged colours cause no repaint.
    if (back == back_ && font == font_)
        return;
    back_ = back;
    font_ = font;
    update();
}

// Example: a cell 16 wide has 16 − 5 = 11 px of room. A caption with 14 px of ink is scaled by
// 11/14 to 11 px and starts at x = (16 − 11)/2 = 2.5. The height is never scaled, only centred.
QRectF TKikanCell::CaptionRect() const {
    const QString text = QString::fromStdString(caption_);
    if (text.isEmpty())
        return {};
    const QRectF ink = QFontMetricsF(font()).tightBoundingRect(text);
    const qreal scale = captionScale(ink.width(), width() - 2 * kCaptionGap);
    const qreal w = ink.width() * scale;
    return {(width() - w) / 2, (height() - ink.height()) / 2, w, ink.height()};
}

void TKikanCell::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), ColorToQColor(back_, palette()));
    const QRectF at = CaptionRect();
    if (at.isEmpty())
        return;
    // The ink centred in the cell, narrowed (never lowered) where the cell is too narrow for it.
    const QString text = QString::fromStdString(caption_);
    const QRectF ink = QFontMetricsF(font()).tightBoundingRect(text);
    // The scale is derived back from CaptionRect, so the drawn ink and the reported rectangle
    // always agree.
    const qreal scale = ink.width() > 0 ? at.width() / ink.width() : 1.0;
    p.setPen(ColorToQColor(font_, palette()));
    p.setRenderHint(QPainter::TextAntialiasing);
    // tightBoundingRect is relative to the baseline, so its top is negative. Subtracting it moves
    // the baseline down until the ink's top sits at at.top(). The ink's left edge is scaled,
    // because the scale below applies after this translation.
    p.translate(at.left() - ink.left() * scale, at.top() - ink.top());
    p.scale(scale, 1.0);
    p.drawText(QPointF(0, 0), text);
}

// X and Y are in the cell's coordinates; CellMouseMove turns them into strip positions through
// HitCell.
void TKikanCell::mousePressEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    panel_->CellMouseDown(this, event->button(), event->modifiers(), at.x(), at.y());
}

void TKikanCell::mouseMoveEvent(QMouseEvent* event) {
    // MoveAttached is set only in focusInEvent, and only for enabled cells, so a drag is followed
    // only while the panel has the focus.
    if (!MoveAttached)
        return;
    const QPoint at = event->position().toPoint();
    panel_->CellMouseMove(this, event->modifiers(), at.x(), at.y());
}

void TKikanCell::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    panel_->CellMouseUp(this, event->button(), event->modifiers(), at.x(), at.y());
}

// Qt sends the second press as a double click, so it is handled as a press first. That restarts
// the selection at this cell before dblClick is raised.
void TKikanCell::mouseDoubleClickEvent(QMouseEvent* event) {
    // The second press of a double click is a press as well.
    mousePressEvent(event);
    panel_->CellDblClick(this);
}

// ---- the common panel --------------------------------------------------------------------------------
TxKikanPanelBase::TxKikanPanelBase(int Cells, QWidget* parent) : QFrame(parent) {
    // Both bevels lowered.
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(2);
    // Tab focus only: a click does not take the focus by itself, so CellMouseDown calls setFocus
    // explicitly for a left press.
    setFocusPolicy(Qt::TabFocus);
    setAutoFillBackground(true);
    SetPanelColour(clBtnFace);
    // The cells are Qt children of the panel and are deleted with it. cells_ only points at them,
    // which is why the destructor can be defaulted.
    for (int i = 0; i < Cells; ++i)
        cells_.push_back(new TKikanCell(this, i));
}

TxKikanPanelBase::~TxKikanPanelBase() = default;

TKikanCell* TxKikanPanelBase::Cell(int Index) const {
    // An out-of-range index gives nullptr; setKESSAN depends on this when last_ moves past the
    // strip.
    return Index >= 0 && Index < CellCount() ? cells_[static_cast<std::size_t>(Index)] : nullptr;
}

void TxKikanPanelBase::SetPanelColour(TColor Colour) {
    QPalette pal = palette();
    // Only the Window role changes; autoFillBackground, set in the constructor, makes the new
    // colour show behind the cells.
    pal.setColor(QPalette::Window, ColorToQColor(Colour, QApplication::palette()));
    setPalette(pal);
}

void TxKikanPanelBase::setBackColor(TColor Value) { SetPainted(back_, Value); }

void TxKikanPanelBase::setFontColor(TColor Value) { SetPainted(font_, Value); }

void TxKikanPanelBase::setKikanMove(bool Value) {
    if (Value == kikanMove_)
        return;
    kikanMove_ = Value;
    // Switching moves off collapses the committed range to its start cell. The subclass setEdno
    // may clamp or normalise the value, and may repaint on its own.
    if (!Value)
        setEdno(stno_);
    PaintCells();
}

// The colour settings are collected as one snapshot for CellColours. From and To are passed
// separately, so RecolourRange can give the in-progress range instead of the committed one.
TPaintState TxKikanPanelBase::PaintState(int From, int To) const {
    TPaintState s;
    s.PanelEnabled = isEnabled();
    s.From = From;
    s.To = To;
    s.KakuteiMode = kakuteiMode_;
    s.KakuteiMNo = kakuteiMNo_;
    s.Back = back_;
    s.Font = font_;
    s.Disabled = disabled_;
    s.KakuteiBack = kakuteiBack_;
    s.KakuteiFont = kakuteiFont_;
    return s;
}

void TxKikanPanelBase::colourCells(const TPaintState& S) {
    // Only ActiveCount cells are coloured. On the 4-button panel, hidden buttons beyond btnCnt_
    // keep whatever colours they had.
    for (int i = 0; i < ActiveCount(); ++i) {
        const TColourPair c = CellColours(S, i);
        cells_[i]->SetColours(c.Back, c.Font);
    }
}

void TxKikanPanelBase::PaintCells() {
    // This uses the committed selection. PaintDone ends with update() here; the 12- and 4-cell
    // panels repaint at once.
    colourCells(PaintState(stno_, edno_));
    PaintDone();
}

void TxKikanPanelBase::RecolourRange() {
    // The range from anchor to moving end is ordered, so a drag to the left colours the same cells
    // as a drag to the right.
    TPaintState s = PaintState(std::min(anchor_, moving_), std::max(anchor_, moving_));
    // PanelEnabled is forced on so that CellColours takes its enabled branch whatever isEnabled()
    // says.
    s.PanelEnabled = true;
    colourCells(s);
    // repaint rather than update, so the colours follow the mouse or key without waiting for the
    // event loop.
    repaint();
}

void TxKikanPanelBase::ArrangeCells() {
    // Boxes are made only for the active cells, so extra cells keep their old geometry. cellWidth_
    // and cellHeight_ come from the last box, which never carries a spare pixel unless every cell
    // does.
    boxes_ = kikan::ArrangeCells(ActiveCount(), width(), height());
    for (std::size_t i = 0; i < boxes_.size(); ++i) {
        const TCellBox& b = boxes_[i];
        cells_[i]->setGeometry(b.X, b.Y, b.Width, b.Height);
    }
    if (!boxes_.empty()) {
        cellWidth_ = boxes_.back().Width;
        cellHeight_ = boxes_.back().Height;
    }
    FitCellFont();
    PaintCells();
}

void TxKikanPanelBase::FitCellFont() {
    if (cells_.empty() || boxes_.empty())
        return;
    // The widest caption any cell of this strip can show: two-digit months, the settlement and the
    // half-year marks, and whatever the cells show now.
    QStringList captions = {QStringLiteral("10"), QStringLiteral("11"), QStringLiteral("12"), QStringLiteral("決")};
    // The narrowest box decides the room, because every cell shares one font.
    int narrowest = boxes_.front().Width;
    for (std::size_t i = 0; i < cells_.size() && i < boxes_.size(); ++i) {
        captions << QString::fromStdString(cells_[i]->Caption());
        narrowest = std::min(narrowest, boxes_[i].Width);
    }
    QFont f = font();
    // pixelSize() is −1 when the font was set in points, so QFontInfo supplies the pixel size
    // actually used.
    int size = f.pixelSize() > 0 ? f.pixelSize() : QFontInfo(f).pixelSize();
    const qreal room = narrowest - 2 * kCaptionGap;
    const qreal tallest = boxes_.front().Height - 2;
    // The strip's font, smaller only where narrowing alone would squeeze a caption too far or where
    // the cell is too low for it.
    auto fits = [&](const QFont& font) {
        const QFontMetricsF fm(font);
        for (const QString& c : captions) {
            const QRectF ink = fm.tightBoundingRect(c);
            // A font is rejected if any caption would need narrowing below 0.6 or stands taller
            // than the cell less 2 px. Example: room 9 and ink 14 gives a scale of 0.64, which is
            // accepted; ink 16 gives 0.56, so the font shrinks.
            if (captionScale(ink.width(), room) < kNarrowestCaption || ink.height() > tallest)
                return false;
        }
        return true;
    };
    // The digits of a caption a pixel closer together: "10" reads as one number beside its neighbours.
    f.setLetterSpacing(QFont::AbsoluteSpacing, -1);
    f.setPixelSize(size);
    // The font shrinks one pixel at a time until every caption fits or the size reaches 8.
    while (size > kSmallestCaptionPixels && !fits(f))
        f.setPixelSize(--size);
    for (TKikanCell* cell : cells_)
        if (cell->font() != f)
            cell->setFont(f);
}

void TxKikanPanelBase::Apply(const TKikanState& State) {
    // One beep for each time the rules met an invalid closing day.
    for (int i = 0; i < State.Beeps; ++i)
        QApplication::beep();
    // Cells past the end of State.Cells are left as they were.
    for (std::size_t i = 0; i < State.Cells.size() && i < cells_.size(); ++i) {
        const TCellState& c = State.Cells[i];
        TKikanCell* cell = cells_[i];
        cell->SetCaption(c.Caption);
        cell->SetColours(c.Back, c.Font);
        cell->setEnabled(c.Enabled);
        cell->setVisible(c.Visible);
    }
    first_ = State.FirstSelectable;
    last_ = State.LastSelectable;
    stno_ = State.Stno;
    edno_ = State.Edno;
    // Any selection in progress is dropped; anchor and moving end restart from the new committed
    // range.
    anchor_ = stno_;
    moving_ = edno_;
    // Besides laying the cells out, ArrangeCells calls PaintCells, which recolours the active
    // cells from the new stno_ and edno_ through CellColours.
    ArrangeCells();
    // The colours show at once; no input is handled here.
    repaint();
}

void TxKikanPanelBase::applySelection(const TSelection& S) {
    // Anchor and moving end are stored first because RecolourRange reads them.
    anchor_ = S.Anchor;
    moving_ = S.Moving;
    if (S.Recolour)
        RecolourRange();
    stno_ = S.Stno;
    edno_ = S.Edno;
}

// ---- mouse -----------------------------------------------------------------------------------------
void TxKikanPanelBase::CellDblClick(QWidget*) { emit dblClick(); }

void TxKikanPanelBase::CellMouseDown(QWidget* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X,
                                     int Y) {
    auto* cell = qobject_cast<TKikanCell*>(Sender);
    // Only a left press on a cell starts a selection; mouseDown is still raised for every button.
    if (Button == Qt::LeftButton && cell) {
        setFocus(Qt::MouseFocusReason);
        // A cell past the last selectable one restores the committed range and starts no drag.
        if (cell->Tag > last_) {
            anchor_ = stno_;
            moving_ = edno_;
        } else {
            anchor_ = moving_ = cell->Tag;
            selecting_ = true;
            RecolourRange();
        }
    }
    emit mouseDown(Button, Shift, X, Y);
}

void TxKikanPanelBase::CellMouseMove(QWidget*, Qt::KeyboardModifiers, int X, int Y) {
    if (!kikanMove_ || !selecting_)
        return;
    // Qt keeps sending moves to the cell that took the press, so X is relative to the anchor cell.
    // HitCell shifts it by that cell's position.
    const int at = HitCell(boxes_, anchor_, X, Y);
    // A miss, or a disabled cell, leaves the moving end where it was, but the range is still
    // repainted.
    if (at >= 0 && at < ActiveCount() && cells_[at]->isEnabled())
        moving_ = at;
    RecolourRange();
}

void TxKikanPanelBase::CellMouseUp(QWidget*, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y) {
    // There is no check on selecting_. After a press past last_, anchor and moving end already
    // equal the committed range, so committing them changes nothing.
    if (Button != Qt::LeftButton)
        return;
    selecting_ = false;
    stno_ = std::min(anchor_, moving_);
    edno_ = std::max(anchor_, moving_);
    PaintCells();
    emit mouseUp(Button, Shift, X, Y);
}

// ---- keys and focus ----------------------------------------------------------------------------------
void TxKikanPanelBase::keyPressEvent(QKeyEvent* event) {
    // The keypad flag is dropped, so Shift with a keypad arrow still counts as Shift alone.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right: {
        // The arrows stay with the strip instead of moving the dialog's focus.
        KBDMOUSE = true;
        const TSelection now{anchor_, moving_, stno_, edno_, false};
        // An extending move needs Shift and no other modifier.
        applySelection(ArrowKey(now, event->key() == Qt::Key_Right, mods == Qt::ShiftModifier, kikanMove_, KeyBounds()));
        event->accept();
        return;
    }
    case Qt::Key_Up:
        event->accept();
        MoveFocus(this, false);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // KBDMOUSE is cleared before mouseUp and MoveFocus. A focus-out caused by MoveFocus then
        // does not raise mouseUp a second time.
        KBDMOUSE = false;
        event->accept();
        emit mouseUp(Qt::LeftButton, Qt::NoModifier, 0, 0);
        MoveFocus(this, true);
        return;
    default: QFrame::keyPressEvent(event);
    }
}

void TxKikanPanelBase::keyReleaseEvent(QKeyEvent* event) {
    // Releasing Shift commits the range extended with Shift+arrows, in order. Auto-repeat releases
    // are ignored.
    if (event->key() == Qt::Key_Shift && !event->isAutoRepeat()) {
        const TSelection s = Settle({anchor_, moving_, stno_, edno_, false});
        stno_ = s.Stno;
        edno_ = s.Edno;
        PaintCells();
    }
    QFrame::keyReleaseEvent(event);
}

void TxKikanPanelBase::focusInEvent(QFocusEvent* event) {
    QFrame::focusInEvent(event);
    // The window coming back to the front gives the focus back; that is no entering.
    if (entered_)
        return;
    // entered_ stays set until a real focus-out, so a focus coming back to the window does not
    // reset KBDMOUSE.
    entered_ = true;
    KBDMOUSE = false;
    // The grey panel colour shows that the strip has the focus; focusOutEvent restores the button
    // face.
    SetPanelColour(clGray);
    for (TKikanCell* cell : cells_)
        cell->MoveAttached = cell->isEnabled();
}

void TxKikanPanelBase::focusOutEvent(QFocusEvent* event) {
    QFrame::focusOutEvent(event);
    // Another window taking the keyboard leaves this one's focus where it is.
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason)
        return;
    entered_ = false;
    SetPanelColour(clBtnFace);
    for (TKikanCell* cell : cells_)
        cell->MoveAttached = false;
    // mouseUp is raised only if the keys changed the selection since the owner was last told.
    if (KBDMOUSE) {
        emit mouseUp(Qt::LeftButton, Qt::NoModifier, 0, 0);
        KBDMOUSE = false;
    }
}

void TxKikanPanelBase::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange) {
        // CellColours depends on PanelEnabled, so a change in enablement needs new colours.
        PaintCells();
        update();
    } else if (event->type() == QEvent::FontChange) {
        // The cells take the panel's font, as far as their captions fit.
        FitCellFont();
        PaintCells();
    }
    QFrame::changeEvent(event);
}

void TxKikanPanelBase::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    // Example: 4 cells in width 85 snap to 4 × (77/4) + 8 = 84. Cells of equal width then fill the
    // strip.
    const int snapped = SnapWidth(ActiveCount(), width());
    if (snapped != width() && snapped > 0) {
        // The snapped size comes back as a size change of its own and is laid out there.
        resize(snapped, height());
        // While the panel is hidden, resize() has already updated width(), so the cells are laid
        // out at once with the snapped width.
        if (isVisible())
            return;
    }
    ArrangeCells();
}

// ---- closed months -----------------------------------------------------------------------------------
void TxKikanPanelKakutei::setKakuteiMode(bool Value) { SetPainted(kakuteiMode_, Value); }

void TxKikanPanelKakutei::setKakuteiMNo(int Value) { SetPainted(kakuteiMNo_, Value); }

void TxKikanPanelKakutei::setKakuteiBackColor(TColor Value) { SetPainted(kakuteiBack_, Value); }

void TxKikanPanelKakutei::setKakuteiFontColor(TColor Value) { SetPainted(kakuteiFont_, Value); }

int TxKikanPanelKakutei::CellCode(int Index) const {
    // −1 for an index with no code.
    return Index >= 0 && Index < static_cast<int>(codes_.size()) ? codes_[static_cast<std::size_t>(Index)] : -1;
}

void TxKikanPanelKakutei::ApplyCodes(const TKikanState& State) {
    // The codes are replaced as a whole. SetKikan calls this before Apply, so the codes and the
    // cells come from the same state.
    codes_.clear();
    for (const TCellState& c : State.Cells)
        codes_.push_back(c.Code);
    lastNo_ = State.LastNo;
}

int TxKikanPanelKakutei::MonthNoOf(int Index) const {
    // Unlike CellCode, an index with no code stands for itself.
    return Index >= 0 && Index < static_cast<int>(codes_.size()) ? codes_[static_cast<std::size_t>(Index)] : Index;
}

void TxKikanPanelKakutei::StartWithThisYear(int Edno, int Last) {
    // A default size; the resize event lays the cells out.
    resize(242, 22);
    stno_ = 1;
    edno_ = Edno;
    lastNo_ = Last;
    first_ = 0;
    last_ = Last;
    // Every code is −1 until SetKikan fills them.
    codes_.assign(cells_.size(), -1);
    const TPeriod year = CalendarYear(date::yearOf(date::today()));
    // SetKikan is virtual. This must be called from the 16- or 12-cell constructor, where the
    // override is reachable; the values set above are then replaced by Apply.
    SetKikan(year.ClosingDay, year.Start, year.End, year.Entry);
}

// ---- 16 cells ----------------------------------------------------------------------------------------
TxKikanPanel16::TxKikanPanel16(QWidget* parent) : TxKikanPanelKakutei(kCells16, parent) {
    StartWithThisYear(16, 16);
}

void TxKikanPanel16::SetKikan(int ClosingDay, TDate Kisyu, TDate Kimatu, TDate Kaisi) {
    period_ = {ClosingDay, Kisyu, Kimatu, Kaisi};
    const TKikanState st = SetKikan16(period_, kikanMove_, kessan_, {back_, font_});
    ApplyCodes(st);
    Apply(st);
}

// Stored as given, without clamping.
void TxKikanPanel16::setStno(int Value) { SetPainted(stno_, Value); }

void TxKikanPanel16::setEdno(int Value) {
    // The check compares the unclamped value. Example: with lastNo_ 13, a value of 15 stores 13.
    if (Value == edno_)
        return;
    edno_ = std::min(Value, lastNo_);
    PaintCells();
}

void TxKikanPanel16::setDisabelColor(TColor Value) { SetPainted(disabled_, Value); }

void TxKikanPanel16::setKESSAN(bool Value) {
    if (Value == kessan_)
        return;
    kessan_ = Value;
    // Turning the settlement off empties and disables the cell at last_, then pulls the bound back
    // by one.
    if (!Value) {
        if (TKikanCell* cell = Cell(last_)) {
            cell->setEnabled(false);
            cell->SetCaption("");
            cell->SetColours(clBtnFace, clWindowText);
        }
        --last_;
    } else {
        // The settlement cell is the last cell of the strip at most.
        last_ = std::min(last_ + 1, kSettlementCell);
        // Turning it back on relies on Cell() returning nullptr when last_ lies outside the strip.
        if (TKikanCell* cell = Cell(last_)) {
            cell->setEnabled(true);
            cell->SetCaption("決");
        }
    }
}

// ---- 12 cells ----------------------------------------------------------------------------------------
TxKikanPanel12::TxKikanPanel12(QWidget* parent) : TxKikanPanelKakutei(kCells12, parent) {
    StartWithThisYear(11, 11);
}

void TxKikanPanel12::SetKikan(int ClosingDay, TDate Kisyu, TDate Kimatu, TDate Kaisi) {
    period_ = {ClosingDay, Kisyu, Kimatu, Kaisi};
    const TKikanState st = SetKikan12(period_, kikanMove_, {back_, font_});
    ApplyCodes(st);
    Apply(st);
}

void TxKikanPanel12::normalise() {
    // Both ends are clamped to 0..last_ (or 0 if last_ is negative) and then ordered. Example:
    // last_ 11, stno 14 and edno 3 become 3 and 11, and the anchor and moving end follow them.
    const int a = std::clamp(stno_, 0, std::max(last_, 0));
    const int b = std::clamp(edno_, 0, std::max(last_, 0));
    stno_ = anchor_ = std::min(a, b);
    edno_ = moving_ = std::max(a, b);
    PaintCells();
}

void TxKikanPanel12::setStno(int Value) {
    if (Value == stno_)
        return;
    stno_ = Value;
    normalise();
}

void TxKikanPanel12::setEdno(int Value) {
    if (Value == edno_)
        return;
    edno_ = Value;
    normalise();
}

// ---- 4 buttons ---------------------------------------------------------------------------------------
TxKikanPanel4::TxKikanPanel4(QWidget* parent) : TxKikanPanelBase(kCells4, parent) {
    resize(80, 22);
    stno_ = 0;
    edno_ = 3;
    first_ = 0;
    last_ = 3;
    anchor_ = 0;
    moving_ = 3;
    // The digits "1" to "4", since the count is 4.
    const std::vector<TCellState> captions = Buttons4(4);
    for (int i = 0; i < kCells4; ++i)
        cells_[i]->SetCaption(captions[i].Caption);
}

void TxKikanPanel4::SetKikan(int ClosingDay, TDate Kisyu, TDate Kimatu, TDate Kaisi) {
    period_ = {ClosingDay, Kisyu, Kimatu, Kaisi};
    std::vector<TCellState> now;
    // The current cells are passed in, so SetKikan4 keeps their captions and visibility; −1 is the
    // code.
    for (TKikanCell* cell : cells_)
        now.push_back({cell->Caption(), -1, cell->isEnabled(), cell->isVisibleTo(this), cell->BackColor(),
                       cell->FontColor()});
    Apply(SetKikan4(period_, btnCnt_, kikanMove_, std::move(now), {back_, font_}));
}

TPaintState TxKikanPanel4::PaintState(int From, int To) const {
    TPaintState s = TxKikanPanelBase::PaintState(From, To);
    // The 4-button panel never shows closed months.
    s.KakuteiMode = false;
    return s;
}

void TxKikanPanel4::setStno(int Value) {
    // No equality check: each call repaints.
    stno_ = Value;
    PaintCells();
}

void TxKikanPanel4::setEdno(int Value) {
    edno_ = Value;
    PaintCells();
}

void TxKikanPanel4::setBtnCnt(int Value) {
    // The same count, or any count other than 2 or 4, changes nothing.
    if (Value == btnCnt_ || (Value != 2 && Value != 4))
        return;
    const std::vector<TCellState> buttons = Buttons4(Value);
    for (int i = 0; i < kCells4; ++i) {
        cells_[i]->SetCaption(buttons[i].Caption);
        cells_[i]->setVisible(buttons[i].Visible);
    }
    stno_ = 0;
    edno_ = Value - 1;
    last_ = Value - 1;
    // The keys stop at the first button, not the last.
    first_ = 0;
    btnCnt_ = Value;
    // ActiveCount is now the new count, so the visible buttons share the whole strip, and
    // PaintCells runs inside ArrangeCells.
    ArrangeCells();
}

} // namespace zr
