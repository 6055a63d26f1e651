/*
 * Implements a table grid on QTableWidget that keeps cell data in a per-row record rather than in
 * items; that record is held by the item of a hidden first Qt column. Every public column number
 * is one less than its Qt column, so the hidden column is -1. Other cells get items only when
 * something asks for them, and both those items and the delegate read text, number, picture and
 * alignment back from the row record through cellRole. FillRows rewrites all rows in one pass with
 * model signals blocked, then tells the view once. Pictures are pooled and shared by index.
 */
#include "ui/PerfectGrid.h"

#include "platform/system_colors.h"

#include <QFontMetricsF>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyledItemDelegate>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>

namespace zr {

namespace {
constexpr int RowItemType = QTableWidgetItem::UserType + 1;
constexpr int CellItemType = QTableWidgetItem::UserType + 2;

// A number as a cell shows it: up to 15 significant digits. Whole numbers below 10^15 read the same
// by the integer conversion, which costs a fraction of the general one.
std::string numberText(double v) {
    // Fast path: a finite whole number below 10^15 in magnitude fits a long long and prints
    // exactly, so 1234.0 gives "1234". 1e15 itself, 0.5 and NaN take the general form.
    if (std::isfinite(v) && std::fabs(v) < 1e15 && v == std::trunc(v)) {
        // Negative zero passes the whole-number test but would print "0" through the integer, so
        // it keeps its sign as "-0".
        if (v == 0 && std::signbit(v))
            return "-0";
        return std::to_string(static_cast<long long>(v));
    }
    // Fifteen significant digits with trailing zeros dropped: 1.0/3 shows as 0.333333333333333.
    return QString::number(v, 'g', 15).toStdString();
}

// Whether two numbers read the same in a cell, without writing them out where that is plain.
bool wholeForText(double v) { return std::isfinite(v) && std::fabs(v) < 1e15 && v == std::trunc(v); }
// Equal values with the same sign read the same. Two whole numbers that differ always print
// differently, and that includes 0 against -0. Anything else is compared by text, so 0.1 + 0.2 and
// 0.3 count as the same, because both print as 0.3 at 15 digits.
bool sameNumberText(double a, double b) {
    if (a == b && std::signbit(a) == std::signbit(b))
        return true;
    if (wholeForText(a) && wholeForText(b))
        return false;   // whole numbers read as their digits: different numbers, different texts
    return numberText(a) == numberText(b);
}

// Well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF): such text comes back
// from a cell byte for byte; other text comes back as the cell's QString gives it.
bool wellFormedUtf8(const std::string& s) {
    // Checks UTF-8 byte ranges: a lead byte fixes the sequence length and the allowed range of the
    // second byte, and every later byte must lie in 0x80-0xBF.
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const auto* end = p + s.size();
    while (p < end) {
        // Eight ASCII bytes at a time.
        if (end - p >= 8) {
            std::uint64_t eight;
            std::memcpy(&eight, p, 8);
            if ((eight & 0x8080808080808080ull) == 0) {
                p += 8;
                continue;
            }
        }
        const unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        int len = 0;
        unsigned char lo = 0x80, hi = 0xBF;
        // C0 and C1 could only start overlong two-byte forms, so two-byte leads start at C2.
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            // E0 followed by a byte below A0 is an overlong three-byte form; ED followed by a byte
            // above 9F encodes a surrogate.
            if (c == 0xE0)
                lo = 0xA0;
            else if (c == 0xED)
                hi = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            // F0 followed by a byte below 90 is an overlong four-byte form; F4 followed by a byte
            // above 8F goes past U+10FFFF. Leads above F4 and stray continuation bytes fall to the
            // else branch.
            if (c == 0xF0)
                lo = 0x90;
            else if (c == 0xF4)
                hi = 0x8F;
        } else {
            return false;
        }
        // The length is checked first, so a sequence cut off at the end of the string is rejected
        // before any byte past the end is read.
        if (end - p < len || p[1] < lo || p[1] > hi)
            return false;
        for (int i = 2; i < len; ++i)
            if (p[i] < 0x80 || p[i] > 0xBF)
                return false;
        p += len;
    }
    return true;
}

Qt::Alignment qtAlign(TPerfectGrid::TAlign a) {
    switch (a) {
    case TPerfectGrid::TAlign::Right: return Qt::AlignRight | Qt::AlignVCenter;
    case TPerfectGrid::TAlign::Center: return Qt::AlignHCenter | Qt::AlignVCenter;
    default: return Qt::AlignLeft | Qt::AlignVCenter;
    }
}
TPerfectGrid::TAlign fromQtAlign(int a) {
    // Right is tested first, so a value carrying both right and centre flags reads as Right.
    if (a & Qt::AlignRight)
        return TPerfectGrid::TAlign::Right;
    if (a & Qt::AlignHCenter)
        return TPerfectGrid::TAlign::Center;
    return TPerfectGrid::TAlign::Left;
}
} // namespace

QColor BgrColor(std::uint32_t bgr) { return ColorToQColor(bgr); }

// Each assignment to a colour property of a grid repaints it at once through colorsChanged.
TGridColor& TGridColor::operator=(std::uint32_t value) {
    value_ = value;
    if (grid_)
        grid_->colorsChanged();
    return *this;
}

// A cell's item answers for its text, picture and alignment from what its row keeps; any other role
// is the item's own.
class TGridCellItem : public QTableWidgetItem {
public:
    TGridCellItem() : QTableWidgetItem(CellItemType) {}
    QVariant data(int role) const override { return dataOf(*this, role); }
    void setData(int role, const QVariant& value) override { setDataOf(*this, role, value); }
    QTableWidgetItem* clone() const override { return new TGridCellItem(*this); }

    // Roles the grid answers come from the row record. When cellRole returns nothing, because
    // there is no cell or the role is not one it handles, the item's own stored value is used.
    static QVariant dataOf(const QTableWidgetItem& item, int role) {
        if (role == Qt::TextAlignmentRole) {
            // An alignment given to the item itself stands; otherwise the column's.
            QVariant own = item.QTableWidgetItem::data(role);
            if (own.isValid())
                return own;
        }
        // Only the grid makes these items.
        if (auto* grid = static_cast<TPerfectGrid*>(item.tableWidget()))
            if (std::optional<QVariant> v = grid->cellRole(grid->row(&item), grid->column(&item), role))
                return *v;
        return item.QTableWidgetItem::data(role);
    }
    // The grid takes display, edit and picture values into the row record. When setCellRole
    // declines, as it does for other roles and for non-pixmap decorations, the item stores the
    // value itself.
    static void setDataOf(QTableWidgetItem& item, int role, const QVariant& value) {
        if (auto* grid = static_cast<TPerfectGrid*>(item.tableWidget()))
            if (grid->setCellRole(grid->row(&item), grid->column(&item), role, value))
                return;
        item.QTableWidgetItem::setData(role, value);
    }
};

// The item of a row's hidden first column: it holds the row, and is column -1's cell.
class TGridRowItem : public QTableWidgetItem {
public:
    // The cell vector is sized to the Qt column count, hidden column included, and is indexed by
    // Qt column.
    explicit TGridRowItem(int Cols) : QTableWidgetItem(RowItemType) { row.cells.resize(static_cast<std::size_t>(Cols)); }
    QVariant data(int role) const override { return TGridCellItem::dataOf(*this, role); }
    void setData(int role, const QVariant& value) override { TGridCellItem::setDataOf(*this, role, value); }
    QTableWidgetItem* clone() const override { return new TGridRowItem(*this); }
    TPerfectGrid::TRowData row;
};

// Paints rows in the grid's colours: Qt's own selection and focus drawing are left out, the dialogs
// mark the current row themselves through its colours and font; the current cell gets a border in
// FocusBorderColor.
class TPerfectGridDelegate : public QStyledItemDelegate {
public:
    explicit TPerfectGridDelegate(TPerfectGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

protected:
    // The base fills the option from the model, which has data only where an item exists. Cells
    // without an item are filled here from cellRole and pictureAt, so they look the same as cells
    // with items.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        if (!grid_->QTableWidget::item(index.row(), index.column())) {
            // A cell without an item of its own: what its item would answer, taken as the base does.
            const std::optional<QVariant> align = grid_->cellRole(index.row(), index.column(), Qt::TextAlignmentRole);
            if (align && align->isValid())
                option->displayAlignment = align->value<Qt::Alignment>();
            if (const QPixmap* pic = grid_->pictureAt(index.row(), index.column())) {
                option->features |= QStyleOptionViewItem::HasDecoration;
                option->icon = QIcon(*pic);
                option->decorationSize = pic->deviceIndependentSize().toSize();
            }
            const std::optional<QVariant> text = grid_->cellRole(index.row(), index.column(), Qt::DisplayRole);
            if (text && text->isValid() && !text->isNull()) {
                option->features |= QStyleOptionViewItem::HasDisplay;
                option->text = displayText(*text, option->locale);
            }
        }
        // Selection and focus flags are cleared so the style never paints its highlight. Colours
        // and font come from the row, falling back to the alternating defaults.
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
            const QPixmap* pic = grid_->pictureAt(index.row(), index.column());
            if (pic && !pic->isNull()) {
                // The picture is scaled to fit keeping its aspect ratio, but never enlarged. A
                // 32x32 picture in a 100x20 cell draws at 20x20, centred; in a 100x100 cell it
                // stays 32x32.
                QRect target(QPoint(0, 0), pic->size().scaled(option.rect.size(), Qt::KeepAspectRatio)
                                               .boundedTo(pic->size()));
                target.moveCenter(option.rect.center());
                painter->drawPixmap(target, *pic);
            }
        }
        if (index.row() == grid_->currentRow() && index.column() == grid_->currentColumn()) {
            painter->save();
            painter->setPen(QPen(grid_->FocusBorderColor.color(), 1));
            // The rectangle loses one pixel on the right and bottom so the one-pixel pen stays
            // inside the cell.
            painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
            painter->restore();
        }
    }

private:
    TPerfectGrid* grid_;
};

// The grid is read-only and selects one row at a time. SetCols creates the hidden column, which
// SetColWidth(-1, 0) then hides.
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

    // Qt reports Qt columns, while the handlers get public columns, one less. A row or column of
    // -1 from Qt means no cell and is not passed on.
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
    // A click on a column header is reported as a click on HeaderRow of that column.
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        if (eventsOn() && OnCellClick)
            OnCellClick(HeaderRow, section - 1);
    });
    colorsChanged();
}

// A negative n counts as zero, which leaves only the hidden column. New columns get a left-aligned
// header item and width 64; shrinking drops the widths, alignments and kinds of the removed
// columns. Every row's cell vector follows the new count, and fillRow gives each row items in all
// its columns.
void TPerfectGrid::SetCols(int n) {
    const int qtCols = std::max(n, 0) + 1;
    const int old = columnCount();
    bulkRows_.clear();
    setColumnCount(qtCols);
    colWidths_.resize(qtCols, 64);
    colAlign_.resize(qtCols, TAlign::Left);
    colKind_.resize(qtCols, TCellKind::Text);
    for (int c = old; c < qtCols; ++c) {
        setHorizontalHeaderItem(c, new QTableWidgetItem());
        horizontalHeaderItem(c)->setTextAlignment(qtAlign(TAlign::Left));
        setColumnWidth(c, colWidths_[c]);
    }
    for (int r = 0; r < rowCount(); ++r) {
        if (TRowData* d = rowData(r))
            d->cells.resize(static_cast<std::size_t>(qtCols));
        fillRow(r);
    }
}

bool TPerfectGrid::validCell(int Row, int Col) const {
    // While FillRows writes, the rows and columns are those it set up: a cell written needs no call
    // into the table for them.
    if (!bulkRows_.empty())
        return Row >= 0 && static_cast<std::size_t>(Row) < bulkRows_.size() && Col >= -1 && qtCol(Col) < bulkCols_;
    return Row >= 0 && Row < rowCount() && Col >= -1 && qtCol(Col) < columnCount();
}

// Returns nullptr when the row is out of range or its column-0 item is not a row item.
TPerfectGrid::TRowData* TPerfectGrid::rowData(int Row) const {
    if (!bulkRows_.empty())
        return Row >= 0 && static_cast<std::size_t>(Row) < bulkRows_.size() ? bulkRows_[static_cast<std::size_t>(Row)]
                                                                            : nullptr;
    if (Row < 0 || Row >= rowCount())
        return nullptr;
    QTableWidgetItem* it = QTableWidget::item(Row, 0);
    return it && it->type() == RowItemType ? &static_cast<TGridRowItem*>(it)->row : nullptr;
}

TPerfectGrid::TCell* TPerfectGrid::cellAtInTable(int Row, int Col) const {
    if (!validCell(Row, Col))
        return nullptr;
    TRowData* d = rowData(Row);
    const auto c = static_cast<std::size_t>(qtCol(Col));
    return d && c < d->cells.size() ? &d->cells[c] : nullptr;
}

QTableWidgetItem* TPerfectGrid::newCell(int QtCol) const {
    if (QtCol == 0)
        return new TGridRowItem(columnCount());
    return new TGridCellItem();
}

void TPerfectGrid::fillRow(int Row) {
    for (int c = 0; c < columnCount(); ++c)
        if (!QTableWidget::item(Row, c))
            setItem(Row, c, newCell(c));
}

// Out-of-range positions and positions that already have an item are left alone, so repeated calls
// never replace an item.
void TPerfectGrid::makeItem(int Row, int QtCol) {
    if (Row < 0 || Row >= rowCount() || QtCol < 0 || QtCol >= columnCount() || QTableWidget::item(Row, QtCol))
        return;
    // The cell's contents do not change: the view need not hear of it.
    const QSignalBlocker quiet(model());
    setItem(Row, QtCol, newCell(QtCol));
}

void TPerfectGrid::makeColumnItems(int QtCol) {
    for (int r = 0; r < rowCount(); ++r)
        makeItem(r, QtCol);
}

// Lookups through this method always find an item, because one is made on demand. The method is
// const, so the creation goes through const_cast.
QTableWidgetItem* TPerfectGrid::item(int row, int column) const {
    const_cast<TPerfectGrid*>(this)->makeItem(row, column);
    return QTableWidget::item(row, column);
}

// Display and Edit give the cell's text, or its number as numberText writes it, or an invalid
// QVariant for an empty cell. Decoration gives the pooled picture, and alignment gives the
// column's setting. nullopt means the grid has no say, so the item's own data stands.
std::optional<QVariant> TPerfectGrid::cellRole(int Row, int QtCol, int Role) const {
    switch (Role) {
    case Qt::DisplayRole:
    case Qt::EditRole: {
        const TCell* c = cellAt(Row, QtCol - 1);
        if (!c)
            return std::nullopt;
        switch (c->kind) {
        case 1: return QVariant(QString::fromStdString(c->text));
        case 2: return QVariant(QString::fromStdString(numberText(c->value)));
        default: return QVariant();
        }
    }
    case Qt::DecorationRole:
        if (const QPixmap* p = pictureAt(Row, QtCol))
            return QVariant(*p);
        return std::nullopt;
    case Qt::TextAlignmentRole:
        if (QtCol < 0 || QtCol >= static_cast<int>(colAlign_.size()))
            return std::nullopt;
        return QVariant::fromValue(qtAlign(colAlign_[static_cast<std::size_t>(QtCol)]));
    default: return std::nullopt;
    }
}

// Returns true when the grid has taken the value. An invalid value empties the cell (kind 0) and
// tells the view only if the cell was not already empty. Any other value is stored as text, even a
// number.
bool TPerfectGrid::setCellRole(int Row, int QtCol, int Role, const QVariant& Value) {
    switch (Role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        if (!cellAt(Row, QtCol - 1))
            return false;
        if (!Value.isValid()) {
            TCell& c = *cellAt(Row, QtCol - 1);
            if (c.kind == 0)
                return true;
            c.text.clear();
            c.value = 0;
            c.kind = 0;
            cellChanged(Row, QtCol, Qt::DisplayRole);
        } else {
            SetCellText(Row, QtCol - 1, Value.toString().toStdString());
        }
        return true;
    case Qt::DecorationRole:
        // A non-pixmap decoration, such as an icon, clears the grid's picture so that the value
        // the item stores is what shows.
        if (Value.isValid() && Value.userType() != QMetaType::QPixmap) {
            putPicture(Row, QtCol, QPixmap());
            return false;   // a picture of another kind stays with the item
        }
        if (putPicture(Row, QtCol, Value.isValid() ? Value.value<QPixmap>() : QPixmap()))
            cellChanged(Row, QtCol, Qt::DecorationRole);
        return true;
    default: return false;
    }
}

// Silent during FillRows and while the model's signals are blocked: FillRows announces its changes
// once at the end, and makeItem changes nothing visible. A display change also reports EditRole,
// since both roles read the same cell.
void TPerfectGrid::cellChanged(int Row, int QtCol, int Role) {
    if (bulk_)
        return;
    QAbstractItemModel* m = model();
    if (m->signalsBlocked())
        return;
    const QModelIndex i = m->index(Row, QtCol);
    if (Role == Qt::DisplayRole)
        emit m->dataChanged(i, i, {Qt::DisplayRole, Qt::EditRole});
    else
        emit m->dataChanged(i, i, {Role});
}

// The pointer points into the deque pictures_. push_back keeps it valid, but dropUnusedPictures
// replaces the whole store and with it every pointer already handed out.
const QPixmap* TPerfectGrid::pictureAt(int Row, int QtCol) const {
    const TCell* c = cellAt(Row, QtCol - 1);
    return c && c->picture >= 0 ? &pictures_[static_cast<std::size_t>(c->picture)] : nullptr;
}

// Pictures are shared by QPixmap cache key, so the same pixmap set on many cells is stored once. A
// null pixmap is index -1, meaning no picture. The search is linear over the pool.
int TPerfectGrid::pictureIndex(const QPixmap& Picture) {
    if (Picture.isNull())
        return -1;
    const qint64 key = Picture.cacheKey();
    for (std::size_t i = 0; i < pictureKeys_.size(); ++i)
        if (pictureKeys_[i] == key)
            return static_cast<int>(i);
    // Pictures made afresh for each cell would pile up: past a few hundred, those no cell shows go.
    if (pictures_.size() >= 256)
        dropUnusedPictures();
    pictures_.push_back(Picture);
    pictureKeys_.push_back(pictures_.back().cacheKey());
    return static_cast<int>(pictures_.size() - 1);
}

// Keeps only the pictures some cell still uses, in their old order, and renumbers the cells. With
// four pictures of which cells use 1 and 3, newIndex becomes -1, 0, -1, 1 and the pool shrinks to
// two.
void TPerfectGrid::dropUnusedPictures() {
    std::vector<int> newIndex(pictures_.size(), -1);
    auto eachCell = [&](auto&& act) {
        for (int r = 0; r < rowCount(); ++r)
            if (TRowData* d = rowData(r))
                for (TCell& c : d->cells)
                    if (c.picture >= 0)
                        act(c);
    };
    eachCell([&](TCell& c) { newIndex[static_cast<std::size_t>(c.picture)] = 0; });
    std::deque<QPixmap> kept;
    std::vector<qint64> keptKeys;
    for (std::size_t i = 0; i < newIndex.size(); ++i)
        if (newIndex[i] == 0) {
            newIndex[i] = static_cast<int>(kept.size());
            kept.push_back(pictures_[i]);
            keptKeys.push_back(pictureKeys_[i]);
        }
    eachCell([&](TCell& c) { c.picture = newIndex[static_cast<std::size_t>(c.picture)]; });
    pictures_ = std::move(kept);
    pictureKeys_ = std::move(keptKeys);
}

// Returns true only when the cell's picture actually changed, so callers notify the view only
// then.
bool TPerfectGrid::putPicture(int Row, int QtCol, const QPixmap& Picture) {
    TCell* c = cellAt(Row, QtCol - 1);
    if (!c)
        return false;
    // pictureIndex may renumber every cell, this one included, so the cell's index is read only
    // after the call; the comparison then uses the current numbering.
    const int index = pictureIndex(Picture);
    if (c->picture == index)
        return false;
    c->picture = index;
    return true;
}

// Resets the table to Rows empty rows, then calls WriteCells, whose writes go straight to the row
// records. Rows already in the table are reset rather than removed, which keeps their items. Rows
// added beyond them get only their row item.
void TPerfectGrid::FillRows(int Rows, const std::function<void()>& WriteCells) {
    Rows = std::max(Rows, 0);
    // The count is raised for the whole fill and lowered on both exits, normal return and
    // exception, so it stays balanced.
    ++quiet_;
    // As after deleting every row: no current row, the view at the top.
    setCurrentIndex(QModelIndex());
    const int reused = std::min(Rows, rowCount());
    setRowCount(Rows);
    QAbstractItemModel* m = model();
    {
        // Each cell written would tell the view on its own; it is told once below. A row gets the item
        // that holds it; its other cells get items only when asked for.
        const QSignalBlocker quiet(m);
        const int defaultHeight = verticalHeader()->defaultSectionSize();
        const QTableWidgetItem blank;
        std::vector<TRowData*> rows(static_cast<std::size_t>(Rows));
        for (int r = 0; r < Rows; ++r) {
            if (r < reused) {
                if (isRowHidden(r))
                    setRowHidden(r, false);
                if (rowHeight(r) != defaultHeight)
                    setRowHeight(r, defaultHeight);
                // Assigning a blank item resets values and flags but keeps the item object and its
                // subclass.
                for (int c = 1; c < columnCount(); ++c)
                    if (QTableWidgetItem* it = QTableWidget::item(r, c))
                        *it = blank;   // values and flags of a new cell
            }
            TRowData* d = r < reused ? rowData(r) : nullptr;
            if (d) {
                *QTableWidget::item(r, 0) = blank;
                d->cells.assign(static_cast<std::size_t>(columnCount()), TCell{});
                d->back.reset();
                d->fore.reset();
                d->font.reset();
            } else {
                // A row added now has no item yet: the one made here holds it.
                auto* item = new TGridRowItem(columnCount());
                setItem(r, 0, item);
                d = &item->row;
            }
            rows[static_cast<std::size_t>(r)] = d;
        }
        // From here until the list is cleared, validCell and rowData read bulkRows_ and
        // cellChanged stays silent.
        bulk_ = true;
        bulkCols_ = columnCount();
        bulkRows_ = std::move(rows);
        try {
            if (WriteCells)
                WriteCells();
        } catch (...) {
            bulk_ = false;
            bulkRows_.clear();
            --quiet_;
            throw;
        }
        bulk_ = false;
        bulkRows_.clear();
    }
    verticalScrollBar()->setValue(0);
    // One dataChanged over every cell, from the hidden column to the last, replaces the per-cell
    // notices. With no rows there is nothing to announce.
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

// At is clamped to 0..rowCount, so a too-large At appends. Each new row gets items in every column
// at once, unlike rows added by FillRows.
void TPerfectGrid::InsertRows(int At, int Count) {
    if (Count <= 0)
        return;
    At = std::clamp(At, 0, rowCount());
    bulkRows_.clear();
    ++quiet_;
    for (int i = 0; i < Count; ++i) {
        insertRow(At + i);
        fillRow(At + i);
    }
    --quiet_;
}

// Does nothing when At is outside the table. Count is cut to the rows that remain: At 2 and Count
// 10 in five rows removes three. Removing at At each time works because the later rows move up.
void TPerfectGrid::DeleteRows(int At, int Count) {
    if (At < 0 || At >= rowCount() || Count <= 0)
        return;
    Count = std::min(Count, rowCount() - At);
    bulkRows_.clear();
    ++quiet_;
    for (int i = 0; i < Count; ++i)
        removeRow(At);
    --quiet_;
}

// A hidden row reports height 0, matching SetRowHeight, which hides a row for any height of 0 or
// less.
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

// Numbers come back as numberText writes them, so a cell holding 1.0/3 returns
// "0.333333333333333".
std::string TPerfectGrid::CellText(int Row, int Col) const {
    const TCell* c = cellAt(Row, Col);
    if (!c)
        return std::string();
    switch (c->kind) {
    case 1: return c->text;
    case 2: return numberText(c->value);
    default: return std::string();
    }
}

// Well-formed text is moved into the cell; any other text goes to the copying overload, which
// converts it. Unchanged text sends no change notice.
void TPerfectGrid::SetCellText(int Row, int Col, std::string&& Text) {
    TCell* c = cellAt(Row, Col);
    if (!c)
        return;
    if (!wellFormedUtf8(Text)) {
        SetCellText(Row, Col, static_cast<const std::string&>(Text));
        return;
    }
    if (c->kind == 1 && c->text == Text)
        return;
    c->text = std::move(Text);
    c->kind = 1;
    cellChanged(Row, qtCol(Col), Qt::DisplayRole);
}

void TPerfectGrid::SetCellText(int Row, int Col, const std::string& Text) {
    TCell* c = cellAt(Row, Col);
    if (!c)
        return;
    if (wellFormedUtf8(Text)) {
        if (c->kind == 1 && c->text == Text)
            return;
        c->text = Text;
    } else {
        // Text that is not well-formed UTF-8 is stored as QString gives it back. CellText then
        // returns what the cell shows, and writing the same bytes again counts as no change.
        std::string shown = QString::fromStdString(Text).toStdString();
        if (c->kind == 1 && c->text == shown)
            return;
        c->text = std::move(shown);
    }
    c->kind = 1;
    cellChanged(Row, qtCol(Col), Qt::DisplayRole);
}

// A whole number is returned as stored; any other number is parsed back from its text, so 1.0/3
// comes back as 0.333333333333333. Text is trimmed before parsing: " 12.5 " gives 12.5, while
// "abc" or a non-finite result gives 0.
double TPerfectGrid::CellValue(int Row, int Col) const {
    const TCell* c = cellAt(Row, Col);
    if (!c || c->kind == 0)
        return 0;
    if (c->kind == 2 && std::isfinite(c->value) && std::fabs(c->value) < 1e15 && c->value == std::trunc(c->value))
        return c->value;   // its text reads back as the same number
    bool ok = false;
    const double v = QString::fromStdString(CellText(Row, Col)).trimmed().toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0;
}

void TPerfectGrid::SetCellValue(int Row, int Col, double Value) {
    TCell* c = cellAt(Row, Col);
    if (!c)
        return;
    // A value that would print the same as the current one is not written and sends no notice:
    // setting 0.3 over 0.1 + 0.2 keeps the old value.
    if (c->kind == 2 && sameNumberText(c->value, Value))
        return;
    c->kind = 2;
    c->value = Value;
    c->text.clear();
    cellChanged(Row, qtCol(Col), Qt::DisplayRole);
}

QPixmap TPerfectGrid::CellPicture(int Row, int Col) const {
    if (!validCell(Row, Col))
        return QPixmap();
    const QPixmap* p = pictureAt(Row, qtCol(Col));
    return p ? *p : QPixmap();
}

void TPerfectGrid::SetCellPicture(int Row, int Col, const QPixmap& Picture) {
    if (validCell(Row, Col) && putPicture(Row, qtCol(Col), Picture))
        cellChanged(Row, qtCol(Col), Qt::DecorationRole);
}

TPerfectGrid::TCellKind TPerfectGrid::ColKind(int Col) const {
    const int c = qtCol(Col);
    return c >= 0 && c < int(colKind_.size()) ? colKind_[c] : TCellKind::Text;
}

// The delegate reads the kind at paint time, so a repaint is enough for the change to show.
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

// With no current cell the result is -1, and a current cell in the hidden column also gives -1.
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

// A width of zero or less hides the column but keeps its last width in colWidths_. The constructor
// uses this to hide column -1.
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

// With a focus-frame margin of 2 and the grid lines shown, a text 40.3 pixels wide needs 41 + 6 +
// 1 = 48.
int TPerfectGrid::CellWidthFor(const std::string& Text) const {
    // The delegate draws the text inside the style's item margins, elided when they leave too little.
    const int margins = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1);
    // Elided as soon as the text's exact width passes the room left, by a fraction of a pixel too.
    const qreal text = QFontMetricsF(font()).horizontalAdvance(QString::fromUtf8(Text));
    return static_cast<int>(std::ceil(text)) + margins + (showGrid() ? 1 : 0);
}

// Widens Col to its widest text and takes the same amount from Donor only if Donor stays wider
// than zero. With Col 60 wide and 75 needed, 15 comes out of a Donor of 100, leaving 85; a Donor
// of 10 keeps its width. A hidden Col, or one already wide enough, is left alone.
void TPerfectGrid::FitColWidth(int Col, const std::vector<std::string>& Texts, int Donor) {
    const int have = ColWidth(Col);
    int need = 0;
    for (const std::string& t : Texts)
        need = std::max(need, CellWidthFor(t));
    const int more = need - have;
    if (have <= 0 || more <= 0)
        return;
    SetColWidth(Col, have + more);
    if (const int donor = ColWidth(Donor); donor > more)
        SetColWidth(Donor, donor - more);
}

// Shrinks Donor by the amount the shown columns overrun the viewport. The viewport loses the
// vertical scroll bar's width when the rows are taller than the room under the header. Nothing
// changes unless Donor is wider than the overrun.
void TPerfectGrid::FitColsToView(int Donor) {
    int total = 0;
    for (int c = 0; c < columnCount(); ++c)
        if (!isColumnHidden(c))
            total += columnWidth(c);
    int rowsHeight = 0;
    for (int r = 0; r < rowCount(); ++r)
        rowsHeight += rowHeight(r);
    const int header = horizontalHeader()->isHidden() ? 0 : horizontalHeader()->sizeHint().height();
    int view = width() - 2 * frameWidth();
    if (rowsHeight > height() - 2 * frameWidth() - header)
        view -= verticalScrollBar()->sizeHint().width();
    const int over = total - view;
    if (const int donor = ColWidth(Donor); over > 0 && donor > over)
        SetColWidth(Donor, donor - over);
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
    // Cells take their column's alignment; one given to a cell's item itself follows too.
    for (int r = 0; r < rowCount(); ++r)
        if (QTableWidgetItem* it = QTableWidget::item(r, c))
            if (it->QTableWidgetItem::data(Qt::TextAlignmentRole).isValid())
                it->setTextAlignment(qtAlign(Align));
    viewport()->update();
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

// A row's own colour wins. Otherwise rows alternate: odd rows (1, 3, ...) take OddRowBackColor and
// even rows take BackColor.
std::uint32_t TPerfectGrid::RowBackColor(int Row) const {
    if (const TRowData* d = validCell(Row, -1) ? rowData(Row) : nullptr; d && d->back)
        return *d->back;
    return Row % 2 == 1 ? std::uint32_t(OddRowBackColor) : std::uint32_t(BackColor);
}

void TPerfectGrid::SetRowBackColor(int Row, std::uint32_t Bgr) {
    if (TRowData* d = validCell(Row, -1) ? rowData(Row) : nullptr) {
        d->back = Bgr;
        if (!bulk_)
            viewport()->update();
    }
}

std::uint32_t TPerfectGrid::RowForeColor(int Row) const {
    if (const TRowData* d = validCell(Row, -1) ? rowData(Row) : nullptr; d && d->fore)
        return *d->fore;
    return ForeColor;
}

void TPerfectGrid::SetRowForeColor(int Row, std::uint32_t Bgr) {
    if (TRowData* d = validCell(Row, -1) ? rowData(Row) : nullptr) {
        d->fore = Bgr;
        if (!bulk_)
            viewport()->update();
    }
}

QFont TPerfectGrid::RowFont(int Row) const {
    if (const TRowData* d = validCell(Row, -1) ? rowData(Row) : nullptr; d && d->font)
        return *d->font;
    return font();
}

void TPerfectGrid::SetRowFont(int Row, const QFont& Font) {
    if (TRowData* d = validCell(Row, -1) ? rowData(Row) : nullptr) {
        d->font = Font;
        if (!bulk_)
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

// Maps the colour properties onto palette roles: the void-area colour becomes Base, and the fixed
// colour fills both Button and Window.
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

// OnDblClick fires only when the double click lands on a cell, not on empty space below the rows.
void TPerfectGrid::mouseDoubleClickEvent(QMouseEvent* event) {
    QTableWidget::mouseDoubleClickEvent(event);
    if (eventsOn() && OnDblClick && indexAt(event->position().toPoint()).isValid())
        OnDblClick();
}

void TPerfectGrid::keyPressEvent(QKeyEvent* event) {
    if (!isEnabled())
        return;
    // OnKeyDown may set the key to 0 to consume it; the event is then accepted and the view does
    // not handle it. OnKeyPress works the same way with the first character of the typed text.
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
    // The view copies the current cell's text from its item.
    if (event->matches(QKeySequence::Copy) && currentIndex().isValid())
        makeItem(currentIndex().row(), currentIndex().column());
    QTableWidget::keyPressEvent(event);
}

void TPerfectGrid::keyboardSearch(const QString& search) {
    // The view's search reads the texts of the current column from their items.
    const QModelIndex start = currentIndex().isValid() ? currentIndex() : model()->index(0, 0);
    if (start.isValid())
        makeColumnItems(start.column());
    QTableWidget::keyboardSearch(search);
}

} // namespace zr
