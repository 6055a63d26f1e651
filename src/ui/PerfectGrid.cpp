#include "ui/PerfectGrid.h"

#include "platform/system_colors.h"

#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyledItemDelegate>

#include <cmath>
#include <memory>

namespace zr {

namespace {
// A row's own colours and font live on the item of its hidden first column, so they move with the row
// when rows are inserted or deleted above it.
constexpr int RowBackRole = Qt::UserRole + 1;
constexpr int RowForeRole = Qt::UserRole + 2;
constexpr int RowFontRole = Qt::UserRole + 3;

Qt::Alignment qtAlign(TPerfectGrid::TAlign a) {
    switch (a) {
    case TPerfectGrid::TAlign::Right: return Qt::AlignRight | Qt::AlignVCenter;
    case TPerfectGrid::TAlign::Center: return Qt::AlignHCenter | Qt::AlignVCenter;
    default: return Qt::AlignLeft | Qt::AlignVCenter;
    }
}
TPerfectGrid::TAlign fromQtAlign(int a) {
    if (a & Qt::AlignRight)
        return TPerfectGrid::TAlign::Right;
    if (a & Qt::AlignHCenter)
        return TPerfectGrid::TAlign::Center;
    return TPerfectGrid::TAlign::Left;
}
} // namespace

QColor BgrColor(std::uint32_t bgr) { return ColorToQColor(bgr); }

TGridColor& TGridColor::operator=(std::uint32_t value) {
    value_ = value;
    if (grid_)
        grid_->colorsChanged();
    return *this;
}

// Paints rows in the grid's colours: Qt's own selection and focus drawing are left out, the dialogs
// mark the current row themselves through its colours and font; the current cell gets a border in
// FocusBorderColor.
class TPerfectGridDelegate : public QStyledItemDelegate {
public:
    explicit TPerfectGridDelegate(TPerfectGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        option->state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
        option->backgroundBrush = grid_->backgroundOf(index.row());
        option->palette.setColor(QPalette::Text, grid_->foregroundOf(index.row()));
        option->font = grid_->RowFont(index.row());
        if (grid_->ColKind(index.column() - 1) == TPerfectGrid::TCellKind::Picture) {
            // A picture column shows only its picture, centred by paint().
            option->features &= ~(QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::HasDecoration);
            option->text.clear();
            option->icon = QIcon();
        }
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyledItemDelegate::paint(painter, option, index);
        if (grid_->ColKind(index.column() - 1) == TPerfectGrid::TCellKind::Picture) {
            const QPixmap pic = index.data(Qt::DecorationRole).value<QPixmap>();
            if (!pic.isNull()) {
                QRect target(QPoint(0, 0), pic.size().scaled(option.rect.size(), Qt::KeepAspectRatio)
                                               .boundedTo(pic.size()));
                target.moveCenter(option.rect.center());
                painter->drawPixmap(target, pic);
            }
        }
        if (index.row() == grid_->currentRow() && index.column() == grid_->currentColumn()) {
            painter->save();
            painter->setPen(QPen(grid_->FocusBorderColor.color(), 1));
            painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
            painter->restore();
        }
    }

private:
    TPerfectGrid* grid_;
};

TPerfectGrid::TPerfectGrid(int Cols, QWidget* parent) : QTableWidget(parent) {
    setItemDelegate(new TPerfectGridDelegate(this));
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab leaves the grid for the dialog's next control; the arrows move within it.
    setTabKeyNavigation(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setWordWrap(false);
    verticalHeader()->hide();
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSortIndicatorShown(false);
    SetCols(Cols);
    SetColWidth(-1, 0);

    connect(this, &QTableWidget::currentCellChanged, this, [this](int row, int col, int prevRow, int prevCol) {
        if (!eventsOn())
            return;
        // The cell left is told first, then the cell entered.
        if (prevRow >= 0 && prevCol >= 0 && OnCellLostFocus)
            OnCellLostFocus(prevRow, prevCol - 1);
        if (row >= 0 && col >= 0 && OnCellGotFocus)
            OnCellGotFocus(row, col - 1);
    });
    connect(this, &QTableWidget::cellClicked, this, [this](int row, int col) {
        if (eventsOn() && OnCellClick)
            OnCellClick(row, col - 1);
    });
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        if (eventsOn() && OnCellClick)
            OnCellClick(HeaderRow, section - 1);
    });
    colorsChanged();
}

void TPerfectGrid::SetCols(int n) {
    const int qtCols = std::max(n, 0) + 1;
    const int old = columnCount();
    setColumnCount(qtCols);
    colWidths_.resize(qtCols, 64);
    colAlign_.resize(qtCols, TAlign::Left);
    colKind_.resize(qtCols, TCellKind::Text);
    for (int c = old; c < qtCols; ++c) {
        setHorizontalHeaderItem(c, new QTableWidgetItem());
        horizontalHeaderItem(c)->setTextAlignment(qtAlign(TAlign::Left));
        setColumnWidth(c, colWidths_[c]);
    }
    for (int r = 0; r < rowCount(); ++r)
        fillRow(r);
}

bool TPerfectGrid::validCell(int Row, int Col) const {
    return Row >= 0 && Row < rowCount() && Col >= -1 && qtCol(Col) < columnCount();
}

QTableWidgetItem* TPerfectGrid::cell(int Row, int Col) const {
    return validCell(Row, Col) ? item(Row, qtCol(Col)) : nullptr;
}

QTableWidgetItem* TPerfectGrid::newCell(int QtCol) const {
    auto* it = new QTableWidgetItem();
    it->setTextAlignment(qtAlign(colAlign_[QtCol]));
    return it;
}

void TPerfectGrid::fillRow(int Row) {
    for (int c = 0; c < columnCount(); ++c)
        if (!item(Row, c))
            setItem(Row, c, newCell(c));
}

void TPerfectGrid::FillRows(int Rows, const std::function<void()>& WriteCells) {
    Rows = std::max(Rows, 0);
    ++quiet_;
    // As after deleting every row: no current row, the view at the top.
    setCurrentIndex(QModelIndex());
    const int reused = std::min(Rows, rowCount());
    setRowCount(Rows);
    QAbstractItemModel* m = model();
    {
        // Each cell written would tell the view on its own; it is told once below.
        const QSignalBlocker quiet(m);
        const int defaultHeight = verticalHeader()->defaultSectionSize();
        std::vector<std::unique_ptr<QTableWidgetItem>> blank;
        for (int c = 0; c < columnCount(); ++c)
            blank.emplace_back(newCell(c));
        for (int r = 0; r < Rows; ++r) {
            if (r < reused) {
                if (isRowHidden(r))
                    setRowHidden(r, false);
                if (rowHeight(r) != defaultHeight)
                    setRowHeight(r, defaultHeight);
            }
            for (int c = 0; c < columnCount(); ++c) {
                QTableWidgetItem* it = item(r, c);
                if (!it) {
                    setItem(r, c, newCell(c));
                } else {
                    *it = *blank[static_cast<std::size_t>(c)];   // values and flags of a new cell
                }
            }
        }
        if (WriteCells)
            WriteCells();
    }
    verticalScrollBar()->setValue(0);
    if (Rows > 0)
        emit m->dataChanged(m->index(0, 0), m->index(Rows - 1, columnCount() - 1));
    viewport()->update();
    --quiet_;
}

void TPerfectGrid::SetRows(int n) {
    n = std::max(n, 0);
    if (n < rowCount())
        DeleteRows(n, rowCount() - n);
    else if (n > rowCount())
        InsertRows(rowCount(), n - rowCount());
}

void TPerfectGrid::InsertRows(int At, int Count) {
    if (Count <= 0)
        return;
    At = std::clamp(At, 0, rowCount());
    ++quiet_;
    for (int i = 0; i < Count; ++i) {
        insertRow(At + i);
        fillRow(At + i);
    }
    --quiet_;
}

void TPerfectGrid::DeleteRows(int At, int Count) {
    if (At < 0 || At >= rowCount() || Count <= 0)
        return;
    Count = std::min(Count, rowCount() - At);
    ++quiet_;
    for (int i = 0; i < Count; ++i)
        removeRow(At);
    --quiet_;
}

int TPerfectGrid::RowHeight(int Row) const {
    if (Row < 0 || Row >= rowCount() || isRowHidden(Row))
        return 0;
    return rowHeight(Row);
}

void TPerfectGrid::SetRowHeight(int Row, int Height) {
    if (Row < 0 || Row >= rowCount())
        return;
    if (Height <= 0) {
        setRowHidden(Row, true);
        return;
    }
    setRowHidden(Row, false);
    setRowHeight(Row, Height);
}

std::string TPerfectGrid::CellText(int Row, int Col) const {
    const QTableWidgetItem* it = cell(Row, Col);
    return it ? it->data(Qt::DisplayRole).toString().toStdString() : std::string();
}

void TPerfectGrid::SetCellText(int Row, int Col, const std::string& Text) {
    if (QTableWidgetItem* it = cell(Row, Col))
        it->setData(Qt::DisplayRole, QString::fromStdString(Text));
}

double TPerfectGrid::CellValue(int Row, int Col) const {
    const QTableWidgetItem* it = cell(Row, Col);
    if (!it)
        return 0;
    bool ok = false;
    const double v = it->data(Qt::DisplayRole).toString().trimmed().toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0;
}

void TPerfectGrid::SetCellValue(int Row, int Col, double Value) {
    if (QTableWidgetItem* it = cell(Row, Col))
        it->setData(Qt::DisplayRole, QString::number(Value, 'g', 15));
}

QPixmap TPerfectGrid::CellPicture(int Row, int Col) const {
    const QTableWidgetItem* it = cell(Row, Col);
    return it ? it->data(Qt::DecorationRole).value<QPixmap>() : QPixmap();
}

void TPerfectGrid::SetCellPicture(int Row, int Col, const QPixmap& Picture) {
    if (QTableWidgetItem* it = cell(Row, Col))
        it->setData(Qt::DecorationRole, Picture.isNull() ? QVariant() : QVariant(Picture));
}

TPerfectGrid::TCellKind TPerfectGrid::ColKind(int Col) const {
    const int c = qtCol(Col);
    return c >= 0 && c < int(colKind_.size()) ? colKind_[c] : TCellKind::Text;
}

void TPerfectGrid::SetColKind(int Col, TCellKind Kind) {
    const int c = qtCol(Col);
    if (c < 0 || c >= int(colKind_.size()))
        return;
    colKind_[c] = Kind;
    viewport()->update();
}

void TPerfectGrid::ClearHandlers() {
    OnCellClick = nullptr;
    OnCellGotFocus = nullptr;
    OnCellLostFocus = nullptr;
    OnDblClick = nullptr;
    OnKeyDown = nullptr;
    OnKeyPress = nullptr;
}

int TPerfectGrid::CurRow() const {
    const int r = currentRow();
    return r < 0 ? NoCurrentRow : r;
}

int TPerfectGrid::CurCol() const {
    return currentColumn() < 0 ? -1 : currentColumn() - 1;
}

void TPerfectGrid::SetCurCell(int Row, int Col) {
    if (validCell(Row, Col))
        setCurrentCell(Row, qtCol(Col));
}

void TPerfectGrid::ShowRow(int Row) {
    scrollToRow(Row, QAbstractItemView::EnsureVisible);
}

void TPerfectGrid::scrollToRow(int Row, QAbstractItemView::ScrollHint Hint) {
    if (Row < 0 || Row >= rowCount())
        return;
    // The scroll range follows row changes only later: bring it up to date first. Scrolling to a cell
    // of a hidden column does nothing: take the first shown column.
    updateGeometries();
    for (int c = 0; c < columnCount(); ++c)
        if (!isColumnHidden(c)) {
            scrollTo(model()->index(Row, c), Hint);
            return;
        }
}

int TPerfectGrid::TopRow() const {
    const int r = rowAt(0);
    return r < 0 ? 0 : r;
}

void TPerfectGrid::SetTopRow(int Row) {
    scrollToRow(Row, QAbstractItemView::PositionAtTop);
}

int TPerfectGrid::ColWidth(int Col) const {
    const int c = qtCol(Col);
    if (c < 0 || c >= columnCount() || isColumnHidden(c))
        return 0;
    return columnWidth(c);
}

void TPerfectGrid::SetColWidth(int Col, int Width) {
    const int c = qtCol(Col);
    if (c < 0 || c >= columnCount())
        return;
    if (Width <= 0) {
        setColumnHidden(c, true);
        return;
    }
    colWidths_[c] = Width;
    setColumnHidden(c, false);
    setColumnWidth(c, Width);
}

TPerfectGrid::TAlign TPerfectGrid::ColAlign(int Col) const {
    const int c = qtCol(Col);
    return c >= 0 && c < int(colAlign_.size()) ? colAlign_[c] : TAlign::Left;
}

void TPerfectGrid::SetColAlign(int Col, TAlign Align) {
    const int c = qtCol(Col);
    if (c < 0 || c >= columnCount())
        return;
    colAlign_[c] = Align;
    for (int r = 0; r < rowCount(); ++r)
        if (QTableWidgetItem* it = item(r, c))
            it->setTextAlignment(qtAlign(Align));
}

TPerfectGrid::TAlign TPerfectGrid::HeaderAlign(int Col) const {
    const QTableWidgetItem* h = horizontalHeaderItem(qtCol(Col));
    return h ? fromQtAlign(h->textAlignment()) : TAlign::Left;
}

void TPerfectGrid::SetHeaderAlign(int Col, TAlign Align) {
    if (QTableWidgetItem* h = horizontalHeaderItem(qtCol(Col)))
        h->setTextAlignment(qtAlign(Align));
}

std::string TPerfectGrid::HeaderText(int Col) const {
    const QTableWidgetItem* h = horizontalHeaderItem(qtCol(Col));
    return h ? h->text().toStdString() : std::string();
}

void TPerfectGrid::SetHeaderText(int Col, const std::string& Text) {
    if (QTableWidgetItem* h = horizontalHeaderItem(qtCol(Col)))
        h->setText(QString::fromStdString(Text));
}

std::uint32_t TPerfectGrid::RowBackColor(int Row) const {
    if (const QTableWidgetItem* it = rowItem(Row)) {
        const QVariant v = it->data(RowBackRole);
        if (v.isValid())
            return v.toUInt();
    }
    return Row % 2 == 1 ? std::uint32_t(OddRowBackColor) : std::uint32_t(BackColor);
}

void TPerfectGrid::SetRowBackColor(int Row, std::uint32_t Bgr) {
    if (QTableWidgetItem* it = rowItem(Row)) {
        it->setData(RowBackRole, Bgr);
        viewport()->update();
    }
}

std::uint32_t TPerfectGrid::RowForeColor(int Row) const {
    if (const QTableWidgetItem* it = rowItem(Row)) {
        const QVariant v = it->data(RowForeRole);
        if (v.isValid())
            return v.toUInt();
    }
    return ForeColor;
}

void TPerfectGrid::SetRowForeColor(int Row, std::uint32_t Bgr) {
    if (QTableWidgetItem* it = rowItem(Row)) {
        it->setData(RowForeRole, Bgr);
        viewport()->update();
    }
}

QFont TPerfectGrid::RowFont(int Row) const {
    if (const QTableWidgetItem* it = rowItem(Row)) {
        const QVariant v = it->data(RowFontRole);
        if (v.isValid())
            return v.value<QFont>();
    }
    return font();
}

void TPerfectGrid::SetRowFont(int Row, const QFont& Font) {
    if (QTableWidgetItem* it = rowItem(Row)) {
        it->setData(RowFontRole, Font);
        viewport()->update();
    }
}

QColor TPerfectGrid::backgroundOf(int Row) const {
    return BgrColor(RowBackColor(Row));
}

QColor TPerfectGrid::foregroundOf(int Row) const {
    return BgrColor(RowForeColor(Row));
}

void TPerfectGrid::SetAllowSelRow(bool on) {
    allowSelRow_ = on;
    setSelectionBehavior(on ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
}

void TPerfectGrid::colorsChanged() {
    QPalette p = palette();
    p.setColor(QPalette::Base, VoidAreaColor.color());
    p.setColor(QPalette::Text, ForeColor.color());
    p.setColor(QPalette::Button, FixedBackColor.color());
    p.setColor(QPalette::Window, FixedBackColor.color());
    p.setColor(QPalette::Mid, BorderColor.color());
    setPalette(p);
    viewport()->update();
}

void TPerfectGrid::mouseDoubleClickEvent(QMouseEvent* event) {
    QTableWidget::mouseDoubleClickEvent(event);
    if (eventsOn() && OnDblClick && indexAt(event->position().toPoint()).isValid())
        OnDblClick();
}

void TPerfectGrid::keyPressEvent(QKeyEvent* event) {
    if (!isEnabled())
        return;
    if (OnKeyDown) {
        int key = event->key();
        OnKeyDown(key, event->modifiers());
        if (key == 0) {
            event->accept();
            return;
        }
    }
    if (OnKeyPress && !event->text().isEmpty()) {
        int ch = event->text().at(0).unicode();
        OnKeyPress(ch);
        if (ch == 0) {
            event->accept();
            return;
        }
    }
    QTableWidget::keyPressEvent(event);
}

} // namespace zr
