#pragma once
// TPerfectGrid, the list grid of the framework's list dialogs (data sets, transfer areas). Columns are
// numbered from -1 (a hidden row-header column that the dialogs use for the record number) to Cols()-1;
// data rows from 0, the fixed header row being row -1. Colours are $00BBGGRR values as the dialogs and
// the operator's colour settings give them. Events are plain callbacks the owning dialog installs; a
// disabled grid raises none.
#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QTableWidget>

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zr {

// A colour in the $00BBGGRR form ($0000FF is red), or a system colour taken from the palette.
QColor BgrColor(std::uint32_t bgr);

class TPerfectGrid;

// A colour property of the grid: assigning it repaints the grid.
class TGridColor {
public:
    TGridColor(TPerfectGrid* grid, std::uint32_t value) : grid_(grid), value_(value) {}
    TGridColor(const TGridColor&) = delete;
    TGridColor& operator=(const TGridColor& other) { return *this = other.value_; }
    TGridColor& operator=(std::uint32_t value);
    operator std::uint32_t() const { return value_; }
    QColor color() const { return BgrColor(value_); }

private:
    TPerfectGrid* grid_;
    std::uint32_t value_;
};

class TPerfectGrid : public QTableWidget {
    Q_OBJECT
public:
    static constexpr int NoCurrentRow = 32700;   // CurRow() when no row is current
    static constexpr int HeaderRow = -1;         // row of header clicks
    enum class TAlign { Left, Right, Center };
    enum class TCellKind { Text, Picture };

    explicit TPerfectGrid(int Cols = 1, QWidget* parent = nullptr);

    // Columns 0 .. n-1 (column -1 always exists).
    int Cols() const { return columnCount() - 1; }
    void SetCols(int n);

    // ---- rows and cells ----
    int Rows() const { return rowCount(); }
    void SetRows(int n);
    // Row capacity: the most rows a list may put into the grid.
    int MaxRows = 32000;
    // Fills the whole grid in one pass: the row count is set once, the rows already there are reused
    // (every cell, row colour, font, height and hidden mark back as a new row has them), no row is
    // current and the view is at the top; WriteCells then writes the cells, and the view is told of
    // them once at the end. No focus event is raised meanwhile. What the grid shows afterwards is what
    // SetRows(0), SetRows(Rows) and the same writes show.
    void FillRows(int Rows, const std::function<void()>& WriteCells);
    void InsertRows(int At, int Count = 1);   // At beyond the end appends
    void DeleteRows(int At, int Count = 1);   // rows outside the grid are ignored
    int RowHeight(int Row) const;             // 0 for a row not shown
    void SetRowHeight(int Row, int Height);   // 0 hides the row
    bool RowShown(int Row) const { return RowHeight(Row) > 0; }
    std::string CellText(int Row, int Col) const;
    void SetCellText(int Row, int Col, const std::string& Text);
    void SetCellText(int Row, int Col, std::string&& Text);   // the text is taken over
    double CellValue(int Row, int Col) const;   // 0 for a cell that holds no number
    void SetCellValue(int Row, int Col, double Value);
    QPixmap CellPicture(int Row, int Col) const;
    void SetCellPicture(int Row, int Col, const QPixmap& Picture);
    TCellKind ColKind(int Col) const;
    void SetColKind(int Col, TCellKind Kind);

    // ---- current cell ----
    int CurRow() const;   // NoCurrentRow without a current row
    int CurCol() const;
    void SetCurCell(int Row, int Col);
    void ShowRow(int Row);   // scrolls the row into view
    int TopRow() const;      // first row in view; 0 for an empty grid
    void SetTopRow(int Row);

    // ---- appearance ----
    int ColWidth(int Col) const;   // 0 for a hidden column
    void SetColWidth(int Col, int Width);   // 0 hides the column
    // The width a cell needs to show Text whole in the grid's font: the text and what the style and the
    // grid line take beside it.
    int CellWidthFor(const std::string& Text) const;
    // The widths are given for the fonts of the Windows original, whose figures run narrower than
    // ours: column Col grows to show each of Texts (its widest contents) whole, and column Donor (one whose
    // text is cut at its end anyway, such as a name) gives up the same width, so the row keeps its
    // length.
    void FitColWidth(int Col, const std::vector<std::string>& Texts, int Donor);
    // Column Donor gives up what the columns need beyond the grid's view (less a vertical scroll bar
    // when the rows take more than the view's height), so that the last column shows whole.
    void FitColsToView(int Donor);
    TAlign ColAlign(int Col) const;
    void SetColAlign(int Col, TAlign Align);
    TAlign HeaderAlign(int Col) const;
    void SetHeaderAlign(int Col, TAlign Align);
    std::string HeaderText(int Col) const;
    void SetHeaderText(int Col, const std::string& Text);

    // Row colours and font. Until a row is given its own back colour it shows BackColor, or
    // OddRowBackColor on odd rows; until given its own text colour and font, ForeColor and the grid's.
    std::uint32_t RowBackColor(int Row) const;
    void SetRowBackColor(int Row, std::uint32_t Bgr);
    std::uint32_t RowForeColor(int Row) const;
    void SetRowForeColor(int Row, std::uint32_t Bgr);
    QFont RowFont(int Row) const;
    void SetRowFont(int Row, const QFont& Font);

    TGridColor BackColor{this, 0xFFFFFF};
    TGridColor OddRowBackColor{this, 0xFFFFFF};
    TGridColor FocusBorderColor{this, 0x000000};
    TGridColor ForeColor{this, 0x000000};
    TGridColor FixedBackColor{this, 0xC0C0C0};
    TGridColor FixedBorderColor{this, 0x808080};
    TGridColor BorderColor{this, 0xC0C0C0};
    TGridColor ThruBorderColor{this, 0xC0C0C0};
    TGridColor DisabledColor{this, 0xC0C0C0};
    TGridColor VoidAreaColor{this, 0xFFFFFF};
    // Whether a click on the header may select a whole column, and whether a click selects the row.
    bool AllowSelCol() const { return allowSelCol_; }
    void SetAllowSelCol(bool on) { allowSelCol_ = on; }
    bool AllowSelRow() const { return allowSelRow_; }
    void SetAllowSelRow(bool on);

    // ---- events (row -1 is the header row) ----
    std::function<void(int Row, int Col)> OnCellClick;
    std::function<void(int Row, int Col)> OnCellGotFocus;
    std::function<void(int Row, int Col)> OnCellLostFocus;
    std::function<void()> OnDblClick;
    // Qt key code and modifiers (the keypad modifier tells the pad's keys apart); setting Key to 0
    // consumes the key.
    std::function<void(int& Key, Qt::KeyboardModifiers Shift)> OnKeyDown;
    // The character typed (13 for Enter); setting it to 0 consumes it.
    std::function<void(int& Key)> OnKeyPress;
    // Drops every handler: a dialog's handlers must not outlive the dialog that owns the grid.
    void ClearHandlers();

    void colorsChanged();

    // The item of a cell, by Qt column (the grid's column + 1). Rows filled by FillRows keep their
    // cells with the row and get an item per cell only when one is asked for here.
    QTableWidgetItem* item(int row, int column) const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyboardSearch(const QString& search) override;

private:
    friend class TPerfectGridDelegate;
    friend class TGridRowItem;
    friend class TGridCellItem;
    // A cell's contents, kept with its row: the item of the hidden first column holds the row, so a
    // row's cells, colours and font move with it when rows are inserted or deleted above it.
    struct TCell {
        std::string text;
        double value = 0;
        std::uint8_t kind = 0;     // 0 nothing written, 1 text, 2 number
        std::int32_t picture = -1;   // index into pictures_, -1 for none
    };
    struct TRowData {
        std::vector<TCell> cells;   // by Qt column
        std::optional<std::uint32_t> back, fore;
        std::optional<QFont> font;
    };
    int qtCol(int Col) const { return Col + 1; }
    bool validCell(int Row, int Col) const;
    TRowData* rowData(int Row) const;
    // While FillRows writes, a cell is found without a call into the table; otherwise through it.
    TCell* cellAt(int Row, int Col) const {
        if (!bulkRows_.empty()) {
            if (Row < 0 || static_cast<std::size_t>(Row) >= bulkRows_.size() || Col < -1 || qtCol(Col) >= bulkCols_)
                return nullptr;
            std::vector<TCell>& cells = bulkRows_[static_cast<std::size_t>(Row)]->cells;
            const auto c = static_cast<std::size_t>(qtCol(Col));
            return c < cells.size() ? &cells[c] : nullptr;
        }
        return cellAtInTable(Row, Col);
    }
    TCell* cellAtInTable(int Row, int Col) const;
    // The picture's place among the grid's pictures, added when new; -1 for a null picture.
    int pictureIndex(const QPixmap& Picture);
    void dropUnusedPictures();
    QTableWidgetItem* rowItem(int Row) const { return validCell(Row, -1) ? QTableWidget::item(Row, 0) : nullptr; }
    void fillRow(int Row);
    QTableWidgetItem* newCell(int QtCol) const;
    void makeItem(int Row, int QtCol);
    void makeColumnItems(int QtCol);
    // What a cell's item answers for the roles the grid keeps itself; nullopt for any other role.
    std::optional<QVariant> cellRole(int Row, int QtCol, int Role) const;
    bool setCellRole(int Row, int QtCol, int Role, const QVariant& Value);
    void cellChanged(int Row, int QtCol, int Role);
    const QPixmap* pictureAt(int Row, int QtCol) const;
    bool putPicture(int Row, int QtCol, const QPixmap& Picture);
    void scrollToRow(int Row, QAbstractItemView::ScrollHint Hint);
    QColor backgroundOf(int Row) const;
    QColor foregroundOf(int Row) const;
    bool eventsOn() const { return isEnabled() && quiet_ == 0; }

    std::vector<int> colWidths_;     // by qt column: width to restore when shown again
    std::vector<TAlign> colAlign_;   // by qt column
    std::vector<TCellKind> colKind_;
    bool allowSelCol_ = false;
    bool allowSelRow_ = true;
    int quiet_ = 0;   // structure changes in progress: no focus events
    bool bulk_ = false;   // FillRows writing: the view is told once at the end
    std::vector<TRowData*> bulkRows_;   // while FillRows writes and no row is added or taken: the rows
    int bulkCols_ = 0;                  // and the columns then (qt columns)
    // The distinct pictures the cells show (a list draws the same few marks on every row): a cell keeps
    // the place of its picture here, not a copy of its own.
    std::deque<QPixmap> pictures_;
    std::vector<qint64> pictureKeys_;   // their cache keys, in the same order
};

} // namespace zr
