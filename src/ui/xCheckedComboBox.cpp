/*
 * The check-list combo box built from a text panel, a button label and a popup frame that holds a
 * check list with a select/deselect menu. Every selection change goes to state_ first; SyncChecks
 * then copies the checks back to the list rows, and UpdateDisplay rewrites the panel before any
 * signal is emitted. The control filters the events of its panel, button, popup and list. A press
 * on the button opens the popup, and the popup's Hide event finishes every close-up. syncing_
 * marks check changes made by code, so itemChanged does not feed them back into ClickCheck.
 */
#include "ui/xCheckedComboBox.h"

#include "ui/xKeyStyle.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QStyleOption>
#include <QTimer>

#include <algorithm>
#include <map>

namespace zr {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

} // namespace

// Each picture is drawn once per name and size and kept in a function-local map, so later calls
// return the kept pixmap; sizes below 1 are raised to 1.
QPixmap DropDownPicture(const char* name, int size) {
    static std::map<std::pair<std::string, int>, QPixmap> kept;
    size = std::max(size, 1);
    const auto key = std::make_pair(std::string(name), size);
    if (auto at = kept.find(key); at != kept.end())
        return at->second;

    const std::string n = name;
    QStyleOption opt;
    opt.rect = QRect(0, 0, size, size);
    opt.palette = QApplication::palette();
    opt.state = QStyle::State_Enabled | QStyle::State_Raised;
    // Hot adds mouse-over, press swaps raised for sunken, and gray drops enabled and paints from
    // the disabled colour group; the normal name, like any unknown name, keeps the enabled raised
    // look.
    if (n == kDropDownHot)
        opt.state |= QStyle::State_MouseOver;
    else if (n == kDropDownPress)
        opt.state = (opt.state & ~QStyle::State_Raised) | QStyle::State_Sunken;
    else if (n == kDropDownGray) {
        opt.state &= ~QStyle::State_Enabled;
        opt.palette.setCurrentColorGroup(QPalette::Disabled);
    }
    QPixmap pm(size, size);
    // Filling first gives any pixel the style leaves unpainted the button colour.
    pm.fill(opt.palette.color(QPalette::Button));
    {
        QPainter p(&pm);
        QStyle* style = QApplication::style();
        style->drawPrimitive(QStyle::PE_PanelButtonCommand, &opt, &p);
        QStyleOption arrow = opt;
        // The arrow takes the middle half: for size 20 the inset is 5, so the arrow rect is 5,5
        // with size 10x10; the pressed picture shifts it one pixel down and right.
        const int inset = size / 4;
        arrow.rect = opt.rect.adjusted(inset, inset, -inset, -inset);
        if (n == kDropDownPress)
            arrow.rect.translate(1, 1);
        style->drawPrimitive(QStyle::PE_IndicatorArrowDown, &arrow, &p);
    }
    kept.emplace(key, pm);
    return pm;
}

TxCheckedComboBox::TxCheckedComboBox(QWidget* parent) : QFrame(parent) {
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    resize(120, 20);

    // The panel and the button are plain labels; their mouse events reach the control only through
    // eventFilter.
    panel_ = new QLabel(this);
    panel_->setObjectName("pnlText");
    panel_->setFrameShape(QFrame::Box);
    panel_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    panel_->setAutoFillBackground(true);
    panel_->setFocusPolicy(Qt::NoFocus);
    panel_->installEventFilter(this);

    button_ = new QLabel(this);
    button_->setObjectName("imgDropDown");
    button_->setFocusPolicy(Qt::NoFocus);
    button_->setAttribute(Qt::WA_Hover);
    button_->installEventFilter(this);

    // As a Qt::Popup, the frame hides itself on a click outside it, and that Hide event runs the
    // close-up in eventFilter.
    dropDown_ = new QFrame(this, Qt::Popup | Qt::FramelessWindowHint);
    dropDown_->setObjectName("frmDropDown");
    dropDown_->setAutoFillBackground(true);
    dropDown_->setBackgroundRole(QPalette::Base);
    dropDown_->installEventFilter(this);
    list_ = new QListWidget(dropDown_);
    list_->setObjectName("lstCheck");
    list_->setFrameShape(QFrame::NoFrame);
    list_->setAttribute(Qt::WA_InputMethodEnabled, false);
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    list_->installEventFilter(this);
    // itemChanged fires for checks set by code as well as by hand; ListItemChanged ignores the
    // ones made while syncing_ is set.
    connect(list_, &QListWidget::itemChanged, this, &TxCheckedComboBox::ListItemChanged);

    menu_ = new QMenu(list_);
    menu_->setObjectName("mnuCheck");
    actSelectAll_ = menu_->addAction(q(capSelectAll_));
    actSelectAll_->setObjectName("mnuSelectAll");
    actDeSelectAll_ = menu_->addAction(q(capDeSelectAll_));
    actDeSelectAll_->setObjectName("mnuDeSelectAll");
    connect(actSelectAll_, &QAction::triggered, this, &TxCheckedComboBox::SelectAll);
    connect(actDeSelectAll_, &QAction::triggered, this, &TxCheckedComboBox::DeselectAll);
    connect(list_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { menu_->popup(list_->viewport()->mapToGlobal(at)); });

    // With the resize above, the least drop-down width starts at 120.
    DropDownWidth = width();
    // AdjustHeight runs before SetPicture, because the picture is drawn at the control's height.
    AdjustHeight();
    SetPicture(kDropDownNormal);
    ApplyColors();
    UpdateDisplay();
}

TxCheckedComboBox::~TxCheckedComboBox() {
    // The list's hide would otherwise reach a half-destroyed control.
    if (dropDown_)
        dropDown_->removeEventFilter(this);
}

// ---- properties ---------------------------------------------------------------------------------

void TxCheckedComboBox::SetItems(const std::vector<std::string>& items) {
    // The sort works on a copy, compares case-insensitively and is stable, so lines that differ
    // only in case keep their given order.
    std::vector<std::string> lines = items;
    if (sorted_)
        std::stable_sort(lines.begin(), lines.end(),
                         [](const std::string& a, const std::string& b) { return q(a).compare(q(b), Qt::CaseInsensitive) < 0; });
    // The list rows are rebuilt all unchecked, which matches the cleared state.
    state_.SetItems(lines);
    UpdateDisplay();
    FillList();
}

void TxCheckedComboBox::SetCapSelectAll(const std::string& v) {
    capSelectAll_ = v;
    actSelectAll_->setText(q(v));
}

void TxCheckedComboBox::SetCapDeSelectAll(const std::string& v) {
    capDeSelectAll_ = v;
    actDeSelectAll_->setText(q(v));
}

void TxCheckedComboBox::SetSorted(bool v) {
    if (sorted_ == v)
        return;
    sorted_ = v;
    // Turning sorting off leaves the current order; turning it on re-sorts through SetItems, which
    // also clears every check.
    if (sorted_)
        SetItems(state_.Items());
}

void TxCheckedComboBox::SetColumns(int v) {
    columns_ = v;
    // Several columns: the items run down each column and on into the next.
    list_->setFlow(QListView::TopToBottom);
    // Wrapping is on only for two or more columns; columns_ also feeds the drop-down line count.
    list_->setWrapping(columns_ >= 2);
}

void TxCheckedComboBox::SetDropDownLines(int v) {
    // Out-of-range values leave the previous count in place.
    if (chb::ValidDropDownLines(v))
        dropDownLines_ = v;
}

void TxCheckedComboBox::SetEmptyValue(const std::string& v) {
    emptyValue_ = v;
    UpdateDisplay();
}

void TxCheckedComboBox::SetSortDisplay(bool v) {
    sortDisplay_ = v;
    UpdateDisplay();
}

void TxCheckedComboBox::SetDispStyle(TCHBDispStyle v) {
    dispStyle_ = v;
    UpdateDisplay();
}

void TxCheckedComboBox::SetKensuValueFormat(const std::string& v) {
    kensuValueFormat_ = v;
    UpdateDisplay();
}

void TxCheckedComboBox::SetMultiSelect(bool v) {
    multiSelect_ = v;
    // Only the menu entry follows the flag; the current checks stay, and the flag reaches the
    // state on the next ClickCheck.
    actSelectAll_->setEnabled(v);
}

// ---- selection ----------------------------------------------------------------------------------

void TxCheckedComboBox::UpdateDisplay() {
    // All display settings and the current selection go into one input; chb::SummaryText chooses
    // between the item list, the count format and the empty value.
    chb::SummaryInput in;
    in.dispStyle = dispStyle_;
    in.emptyValue = emptyValue_;
    in.kensuValueFormat = kensuValueFormat_;
    in.sortDisplay = sortDisplay_;
    in.checkedText = state_.CheckedText();
    in.checkedCount = state_.CheckedCount();
    in.items = state_.Items();
    panel_->setText(q(chb::SummaryText(in)));
}

void TxCheckedComboBox::FillList() {
    // While the list is rebuilt, syncing_ keeps the new rows' check states from reaching
    // ClickCheck.
    syncing_ = true;
    list_->clear();
    for (const std::string& item : state_.Items()) {
        auto* it = new QListWidgetItem(q(item), list_);
        it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        it->setCheckState(Qt::Unchecked);
    }
    syncing_ = false;
}

void TxCheckedComboBox::SyncChecks() {
    syncing_ = true;
    // Every row is rewritten, because the state may change checks other than the clicked one, for
    // instance when multiSelect_ is off.
    for (int i = 0; i < list_->count(); ++i)
        list_->item(i)->setCheckState(state_.Checked(i) ? Qt::Checked : Qt::Unchecked);
    syncing_ = false;
}

void TxCheckedComboBox::ListItemChanged(QListWidgetItem* item) {
    if (!syncing_)
        ClickCheck(list_->row(item));
}

void TxCheckedComboBox::ClickCheck(int index) {
    // Rows outside the list are ignored.
    if (index < 0 || index >= list_->count())
        return;
    // The row's new check state is what the operator asked for; the state decides the outcome, and
    // the list is then corrected to match it.
    state_.ClickCheck(index, list_->item(index)->checkState() == Qt::Checked, multiSelect_);
    SyncChecks();
    UpdateDisplay();
    // OnChange comes before OnClickCheck; SelectAll and DeselectAll emit only OnChange.
    emit OnChange();
    emit OnClickCheck();
}

void TxCheckedComboBox::SelectAll() {
    if (!multiSelect_)
        return;
    state_.SelectAll(true);
    SyncChecks();
    UpdateDisplay();
    emit OnChange();
}

void TxCheckedComboBox::DeselectAll() {
    state_.DeselectAll();
    SyncChecks();
    UpdateDisplay();
    emit OnChange();
}

// ---- drop-down ----------------------------------------------------------------------------------

bool TxCheckedComboBox::DroppedDown() const { return dropDown_ && dropDown_->isVisible(); }

void TxCheckedComboBox::DropDown() {
    // The pressed picture is set even when the list is empty; the button's release event restores
    // it.
    SetPicture(kDropDownPress);
    if (list_->count() == 0)
        return;
    if (DroppedDown()) {
        // The press reached the button while the list is open: the second click closes it.
        CloseUp();
        return;
    }
    // This press already closed the list through the popup's Hide; the mark is used up here and
    // the list stays closed.
    if (closedByButton_) {
        closedByButton_ = false;
        SetPicture(kDropDownNormal);
        return;
    }
    emit OnClick();
    const int lines = chb::DropDownLineCount(columns_, dropDownLines_, list_->count());
    dropDown_->setFont(font());
    list_->setFont(font());
    chb::DropDownPlacementInput in;
    const QPoint topLeft = mapToGlobal(QPoint(0, 0));
    in.controlLeft = topLeft.x();
    in.controlTop = topLeft.y();
    in.controlWidth = width();
    in.controlHeight = height();
    in.dropDownWidth = DropDownWidth;
    // The height comes from the first row and is at least 1.
    in.itemHeight = std::max(list_->sizeHintForRow(0), 1);
    in.lines = lines;
    const QScreen* s = screen() ? screen() : QApplication::primaryScreen();
    // Without any screen, the height passed on is 0.
    in.screenHeight = s ? s->geometry().height() : 0;
    const chb::DropDownRect r = chb::DropDownPlacement(in);
    dropDown_->setGeometry(r.left, r.top, r.width, r.height);
    // The list sits two pixels inside each edge of the popup frame.
    list_->setGeometry(2, 2, r.width - 4, r.height - 4);
    dropDown_->show();
    list_->setFocus(Qt::PopupFocusReason);
    // A current row gives the arrow keys a starting point.
    if (list_->currentRow() < 0)
        list_->setCurrentRow(0);
}

void TxCheckedComboBox::CloseUp() {
    if (DroppedDown())
        dropDown_->hide(); // the hide finishes the close-up (eventFilter)
}

// ---- appearance -----------------------------------------------------------------------------------

void TxCheckedComboBox::SetPicture(const char* name) {
    // A disabled control always shows the gray picture, whatever name is asked for.
    picture_ = isEnabled() ? name : kDropDownGray;
    button_->setPixmap(DropDownPicture(picture_, height()));
}

void TxCheckedComboBox::AdjustHeight() {
    // The text height and a frame of six one-pixel borders (eight with the 3-D look).
    const int h = fontMetrics().height() + (Ctl3D ? 8 : 6);
    if (h != height())
        resize(width(), h);
    // A hidden control gets its resize event only when shown; its parts follow now.
    LayoutParts();
}

// Disabled shows gray on white, focused shows white on the highlight colour, and otherwise the
// window's text colour on white.
void TxCheckedComboBox::ApplyColors() {
    QPalette pal = panel_->palette();
    if (!isEnabled()) {
        pal.setColor(QPalette::Window, Qt::white);
        pal.setColor(QPalette::WindowText, Qt::gray);
    } else if (hasFocus()) {
        pal.setColor(QPalette::Window, palette().color(QPalette::Active, QPalette::Highlight));
        pal.setColor(QPalette::WindowText, Qt::white);
    } else {
        pal.setColor(QPalette::Window, Qt::white);
        pal.setColor(QPalette::WindowText, palette().color(QPalette::Active, QPalette::WindowText));
    }
    // The panel keeps one look in every colour group: the control decides it, not the window's state.
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        pal.setColor(g, QPalette::Window, pal.color(QPalette::Window));
        pal.setColor(g, QPalette::WindowText, pal.color(QPalette::WindowText));
    }
    panel_->setPalette(pal);
}

void TxCheckedComboBox::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    LayoutParts();
}

void TxCheckedComboBox::LayoutParts() {
    const int h = height();
    // The button is a square as tall as the control at its right edge, and the panel takes the
    // rest less a 3-pixel gap: width 120 and height 20 give the button x 100 and the panel width
    // 97.
    button_->setGeometry(width() - h, 0, h, h);
    panel_->setGeometry(0, 0, std::max(width() - h - 3, 0), h);
    // The picture is redrawn at the new height, and the cache keeps one pixmap per size.
    button_->setPixmap(DropDownPicture(picture_, h));
}

void TxCheckedComboBox::changeEvent(QEvent* event) {
    QFrame::changeEvent(event);
    switch (event->type()) {
    case QEvent::FontChange:
        panel_->setFont(font());
        // The height follows the new font, which also re-lays the parts.
        AdjustHeight();
        break;
    case QEvent::EnabledChange:
        // The picture turns gray or back to normal, and the panel colours follow the enabled
        // state.
        SetPicture(kDropDownNormal);
        ApplyColors();
        break;
    default: break;
    }
}

// ---- keys and mouse -------------------------------------------------------------------------------

void TxCheckedComboBox::keyPressEvent(QKeyEvent* event) {
    // Only bare keys (keypad keys included) are handled here; any other modifier passes the key on
    // to QFrame.
    if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
        if (event->key() == Qt::Key_F4) {
            DropDown();
            emit OnButtonClick();
            event->accept();
            return;
        }
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            // Enter moves the focus to the next control through the key-style helper.
            MoveFocus(this, true);
            event->accept();
            return;
        }
    }
    QFrame::keyPressEvent(event);
}

void TxCheckedComboBox::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        setFocus(Qt::MouseFocusReason);
    QFrame::mousePressEvent(event);
}

void TxCheckedComboBox::focusInEvent(QFocusEvent* event) {
    QFrame::focusInEvent(event);
    ApplyColors();
    emit OnEnter();
}

void TxCheckedComboBox::focusOutEvent(QFocusEvent* event) {
    QFrame::focusOutEvent(event);
    ApplyColors();
    // The list taking the keyboard is no exit from the control.
    if (!DroppedDown())
        emit OnExit();
}

void TxCheckedComboBox::ButtonPressed() {
    // The control takes the focus before the list opens, so the panel shows the focused colours
    // and the focus can return to it on close-up.
    setFocus(Qt::MouseFocusReason);
    DropDown();
    emit OnButtonClick();
}

// A key handled here returns true so the list never sees it; Escape only closes, Enter and Tab
// also move forward, Backtab moves back, and every other key goes to the list.
bool TxCheckedComboBox::ListKey(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Escape:
        CloseUp();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab:
        CloseUp();
        MoveFocus(this, true);
        return true;
    case Qt::Key_Backtab:
        CloseUp();
        MoveFocus(this, false);
        return true;
    default: return false;
    }
}

bool TxCheckedComboBox::eventFilter(QObject* watched, QEvent* event) {
    // The Hide branch returns false, so the popup still handles its own hide.
    if (watched == dropDown_ && event->type() == QEvent::Hide) {
        SetPicture(kDropDownNormal);
        // A press on the button closed the list; the same press, handed on to the button, must not
        // open it again. The mark lasts only for the press that closed the list.
        closedByButton_ = button_->rect().contains(button_->mapFromGlobal(QCursor::pos())) &&
                          (QApplication::mouseButtons() & Qt::LeftButton);
        if (closedByButton_)
            QTimer::singleShot(0, this, [this] { closedByButton_ = false; });
        // The focus returns from the list to the control.
        setFocus(Qt::PopupFocusReason);
        emit OnCloseUp();
        // The Hide event still reaches the popup itself.
        return false;
    }
    if (watched == list_ && event->type() == QEvent::KeyPress)
        return ListKey(static_cast<QKeyEvent*>(event));
    if (watched == button_) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            // Press and double-click both go to ButtonPressed and are consumed, so a quick second
            // click toggles the list too.
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && isEnabled()) {
                ButtonPressed();
                return true;
            }
            break;
        case QEvent::MouseButtonRelease:
            // While the list is open, the pressed picture stays until the close-up.
            if (!DroppedDown() && isEnabled())
                SetPicture(kDropDownNormal);
            break;
        case QEvent::Enter:
            if (!DroppedDown())
                SetPicture(kDropDownHot);
            break;
        case QEvent::Leave:
            if (!DroppedDown())
                SetPicture(kDropDownNormal);
            break;
        default: break;
        }
    }
    // A press on the panel takes the focus and reports OnPanelClick but does not open the list.
    if (watched == panel_ && event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && isEnabled()) {
        setFocus(Qt::MouseFocusReason);
        emit OnPanelClick();
        return true;
    }
    return QFrame::eventFilter(watched, event);
}

} // namespace zr
