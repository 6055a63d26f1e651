// The list grid: column numbering from -1, widths where 0 hides, the "no current row" value, BGR
// colours as painted, header clicks as row -1, focus events in order, and silence while disabled.
#include "platform/system_colors.h"
#include "ui/PerfectGrid.h"
#include "ui/SDI.h"

#include <QHeaderView>
#include <QImage>
#include <QPushButton>
#include <QGuiApplication>
#include <QTest>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zr {
namespace {

// Five-column grid with six rows and 60-pixel columns, shown, with cell 0,0 current. Grid column c
// is the view's column c+1, and events records each handler call as text, in order.
struct GridFixture : ::testing::Test {
    TPerfectGrid grid{5};
    std::vector<std::string> events;

    void SetUp() override {
        grid.resize(400, 200);
        grid.SetRows(6);
        for (int c = 0; c < 5; ++c)
            grid.SetColWidth(c, 60);
        grid.OnCellClick = [this](int r, int c) { events.push_back("click " + pos(r, c)); };
        grid.OnCellGotFocus = [this](int r, int c) { events.push_back("got " + pos(r, c)); };
        grid.OnCellLostFocus = [this](int r, int c) { events.push_back("lost " + pos(r, c)); };
        grid.OnDblClick = [this] { events.push_back("dblclick"); };
        grid.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
        // Taking the focus makes the first cell current (and told) when none was.
        grid.SetCurCell(0, 0);
        // The log is cleared after the initial move so each test sees only its own events.
        events.clear();
    }
    void TearDown() override {
        // A simulated double click can leave the application believing the button is still down,
        // and forms ignore key-ups while a button is held: let it go before the next test.
        if (QGuiApplication::mouseButtons() != Qt::NoButton)
            QTest::mouseRelease(grid.viewport(), Qt::LeftButton);
    }
    static std::string pos(int r, int c) { return std::to_string(r) + "," + std::to_string(c); }

    // Centre of the cell in viewport coordinates, applying the +1 shift between grid and view
    // columns.
    QPoint cellCentre(int row, int col) const {
        return grid.visualItemRect(grid.item(row, col + 1)).center();
    }
    // Reads the colour actually painted, from a fresh grab of the viewport, rather than any stored
    // value.
    QColor paintedAt(int row, int col) {
        const QImage img = grid.viewport()->grab().toImage();
        // Left of the centre, away from any text.
        const QRect r = grid.visualItemRect(grid.item(row, col + 1));
        return img.pixelColor(r.left() + 3, r.center().y());
    }
};

// The low byte is red, the next green and the high byte blue, so 0x804000 gives red 00, green 40,
// blue 80.
TEST(PerfectGridColours, BgrValuesMapToColours) {
    struct Case { std::uint32_t bgr; QColor rgb; };
    const Case cases[] = {
        {0x0000FF, QColor(255, 0, 0)},
        {0xFF0000, QColor(0, 0, 255)},
        {0x804000, QColor(0, 0x40, 0x80)},
        {0xFFF0E1, QColor(0xE1, 0xF0, 0xFF)},
        {0x808080, QColor(0x80, 0x80, 0x80)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BgrColor(c.bgr), c.rgb) << std::hex << c.bgr;
}

TEST_F(GridFixture, WidthsHideAndRestoreColumns) {
    EXPECT_EQ(grid.ColWidth(-1), 0) << "the row-header column starts hidden";
    struct Case { int col; int width; int read; bool hidden; };
    // Each case sets a width, reads it back and checks view column c+1: 0 hides the column and any
    // other width shows it again at that width, the row-header column -1 included.
    const Case cases[] = {{-1, 40, 40, false}, {0, 0, 0, true}, {2, 280, 280, false}, {4, 0, 0, true},
                          {4, 32, 32, false}, {-1, 0, 0, true}};
    for (const Case& c : cases) {
        grid.SetColWidth(c.col, c.width);
        EXPECT_EQ(grid.ColWidth(c.col), c.read) << c.col;
        EXPECT_EQ(grid.isColumnHidden(c.col + 1), c.hidden) << c.col;
    }
    grid.SetColWidth(7, 50);   // outside the grid: nothing
    EXPECT_EQ(grid.ColWidth(7), 0);
}

TEST_F(GridFixture, CellsHoldTextNumbersAndColumnMinusOne) {
    // Text that is a number reads back as that number, and a number set as a value reads back as
    // its text.
    grid.SetCellText(0, -1, "12");
    grid.SetCellText(0, 1, "株式会社");
    grid.SetCellValue(1, 3, 10);
    grid.SetCellValue(2, 3, 2.5);
    EXPECT_EQ(grid.CellText(0, -1), "12");
    EXPECT_EQ(grid.CellValue(0, -1), 12);
    EXPECT_EQ(grid.CellText(0, 1), "株式会社");
    EXPECT_EQ(grid.CellValue(0, 1), 0) << "a text cell has no number";
    EXPECT_EQ(grid.CellValue(1, 3), 10);
    EXPECT_EQ(grid.CellText(1, 3), "10");
    EXPECT_EQ(grid.CellValue(2, 3), 2.5);
    // Row 99 is outside the six rows: reading it gives empty text, and writing it neither stores
    // anything nor adds rows.
    EXPECT_EQ(grid.CellText(99, 0), "");
    grid.SetCellText(99, 0, "x");   // outside: ignored
    EXPECT_EQ(grid.Rows(), 6);
}

TEST_F(GridFixture, CurrentRowIsNoneAs32700) {
    // A grid with no rows reports 32700 as its current row; emptying the fixture grid with
    // SetRows(0) gives NoCurrentRow.
    TPerfectGrid empty(3);
    EXPECT_EQ(empty.CurRow(), 32700);
    grid.SetCurCell(3, 2);
    EXPECT_EQ(grid.CurRow(), 3);
    EXPECT_EQ(grid.CurCol(), 2);
    grid.SetCurCell(40, 0);   // no such row: unchanged
    EXPECT_EQ(grid.CurRow(), 3);
    grid.SetRows(0);
    EXPECT_EQ(grid.CurRow(), TPerfectGrid::NoCurrentRow);
}

TEST_F(GridFixture, RowHeightZeroHidesRow) {
    // Height 0 hides the row; setting 18 afterwards reads back as 18.
    grid.SetRowHeight(2, 0);
    EXPECT_EQ(grid.RowHeight(2), 0);
    EXPECT_FALSE(grid.RowShown(2));
    EXPECT_TRUE(grid.isRowHidden(2));
    grid.SetRowHeight(2, 18);
    EXPECT_EQ(grid.RowHeight(2), 18);
}

TEST_F(GridFixture, RowColoursArePaintedAndFollowTheirRows) {
    grid.BackColor = 0xFFFFFF;
    grid.OddRowBackColor = 0xFFF0E1;
    // Rows count from 0, so row 1 is the first odd row and takes OddRowBackColor 0xFFF0E1, painted
    // as E1,F0,FF.
    EXPECT_EQ(paintedAt(0, 1), QColor(255, 255, 255));
    EXPECT_EQ(paintedAt(1, 1), QColor(0xE1, 0xF0, 0xFF)) << "odd rows use the odd-row colour";
    // A row colour overrides both base colours in every column of that row.
    grid.SetRowBackColor(2, 0x0000FF);
    EXPECT_EQ(grid.RowBackColor(2), 0x0000FFu);
    EXPECT_EQ(paintedAt(2, 1), QColor(255, 0, 0)) << "$0000FF is red";
    EXPECT_EQ(paintedAt(2, 3), QColor(255, 0, 0)) << "the whole row";
    grid.SetRowForeColor(2, 0x808080);
    EXPECT_EQ(grid.RowForeColor(2), 0x808080u);
    // A row with no foreground of its own reports the grid's ForeColor.
    EXPECT_EQ(grid.RowForeColor(3), std::uint32_t(grid.ForeColor));

    grid.InsertRows(0, 2);   // the red row moves down with its colour
    EXPECT_EQ(grid.RowBackColor(4), 0x0000FFu);
    EXPECT_EQ(paintedAt(4, 1), QColor(255, 0, 0));
    // Trace: inserting 2 rows at 0 moved the red row from 2 to 4; deleting 3 rows from 0 now moves
    // it to 1.
    grid.DeleteRows(0, 3);
    EXPECT_EQ(grid.RowBackColor(1), 0x0000FFu);
}

TEST_F(GridFixture, OperatorColourSchemeApplies) {
    // Scheme 0 is applied and compared with GridColorsNow(0), the colours that scheme gives at
    // present.
    TBSDI::SetGridColors(grid, 0);
    const sdi::GridColorSet c = TBSDI::GridColorsNow(0);
    EXPECT_EQ(std::uint32_t(grid.BackColor), c.BackColor);
    EXPECT_EQ(std::uint32_t(grid.OddRowBackColor), c.OddRowBackColor);
    EXPECT_EQ(std::uint32_t(grid.FocusBorderColor), c.FocusBorderColor);
}

// The dialogs' colour scheme gives the void area a system colour: the empty area under the last row and
// the strip right of the last column are painted in the palette's colour for it, never as the bytes of
// the value (which read as near-black).
TEST_F(GridFixture, VoidAreaOfTheOperatorSchemeTakesThePaletteColour) {
    // A set high byte marks the value as a system colour that ColorToQColor resolves through the
    // palette; the lightness bound ensures the expected colour is not the near-black that the raw
    // bytes would give.
    TBSDI::SetGridColors(grid, 0);
    const QColor expected = ColorToQColor(std::uint32_t(grid.VoidAreaColor));
    ASSERT_NE(std::uint32_t(grid.VoidAreaColor) & 0xFF000000u, 0u) << "the scheme's void area is a system colour";
    ASSERT_GT(expected.lightness(), 100);
    struct Case { int rows; const char* what; };
    // Three rows leave empty space under the last row; 2000 rows fill the viewport, so only the
    // strip on the right is checked for them.
    for (const Case c : {Case{3, "three rows"}, Case{2000, "2 000 rows"}}) {
        SCOPED_TRACE(c.what);
        grid.SetRows(c.rows);
        QCoreApplication::processEvents();
        const QImage img = grid.viewport()->grab().toImage();
        // item(0, Cols()) is in the last grid column, because view columns are shifted by one.
        const QRect last = grid.visualItemRect(grid.item(0, grid.Cols()));
        ASSERT_LT(last.right() + 10, img.width()) << "the columns leave a strip on the right";
        EXPECT_EQ(img.pixelColor(last.right() + 6, last.center().y()), expected) << "right of the last column";
        if (c.rows == 3) {
            const QRect bottom = grid.visualItemRect(grid.item(2, 1));
            ASSERT_LT(bottom.bottom() + 10, img.height());
            EXPECT_EQ(img.pixelColor(bottom.center().x(), bottom.bottom() + 6), expected) << "under the last row";
        }
    }
}

// Tab and Shift+Tab leave the grid for the neighbouring controls; the arrows move within it.
TEST(PerfectGridKeys, TabLeavesTheGrid) {
    // Three-column grid between two buttons; each case starts with the focus in the grid on row 1.
    QWidget form;
    auto* before = new QPushButton(QStringLiteral("前"), &form);
    auto* grid = new TPerfectGrid(3, &form);
    auto* after = new QPushButton(QStringLiteral("後"), &form);
    before->setGeometry(0, 0, 60, 24);
    grid->setGeometry(0, 30, 300, 150);
    after->setGeometry(0, 190, 60, 24);
    grid->SetRows(4);
    form.show();
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    struct Case { Qt::Key key; Qt::KeyboardModifiers mods; QWidget* next; };
    // Tab goes to the after button, Shift+Tab to the before button, and Down keeps the focus in
    // the grid.
    for (const Case c : {Case{Qt::Key_Tab, {}, after}, Case{Qt::Key_Backtab, Qt::ShiftModifier, before},
                         Case{Qt::Key_Down, {}, grid}}) {
        SCOPED_TRACE(c.key);
        grid->setFocus();
        grid->SetCurCell(1, 0);
        QTest::keyClick(grid, c.key, c.mods);
        EXPECT_EQ(QApplication::focusWidget(), c.next);
    }
    // The Down case runs last, starting from row 1, so a current row of 2 shows it moved within
    // the grid.
    EXPECT_EQ(grid->CurRow(), 2) << "Down moved within the grid";
}

TEST_F(GridFixture, ClicksReportRowAndColumnHeaderAsMinusOne) {
    // Clicking cell 2,3 first leaves 0,0, then enters 2,3, then reports the click; the header
    // click lands on view section 2, which is grid column 1, and reports row -1.
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cellCentre(2, 3));
    QHeaderView* header = grid.horizontalHeader();
    const int x = header->sectionViewportPosition(2) + header->sectionSize(2) / 2;
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
    const std::vector<std::string> want{"lost 0,0", "got 2,3", "click 2,3", "click -1,1"};
    EXPECT_EQ(events, want);
    EXPECT_EQ(grid.CurRow(), 2) << "a header click leaves the current row";
}

TEST_F(GridFixture, FocusLeavesTheOldCellBeforeEnteringTheNew) {
    // SetCurCell logs the move from 0,0 to 3,1 before the key is pressed; Down then leaves 3,1
    // before entering 4,1.
    grid.SetCurCell(3, 1);
    grid.setFocus();
    QTest::keyClick(&grid, Qt::Key_Down);
    const std::vector<std::string> want{"lost 0,0", "got 3,1", "lost 3,1", "got 4,1"};
    EXPECT_EQ(events, want);
}

TEST_F(GridFixture, RowStructureChangesRaiseNoFocusEvents) {
    grid.SetCurCell(1, 0);
    events.clear();
    // Removing all rows and inserting new ones clears the current cell without any lost or got
    // event; the next SetCurCell reports only got, since no cell was current.
    grid.SetRows(0);
    grid.InsertRows(0, 3);
    EXPECT_TRUE(events.empty()) << events.front();
    EXPECT_EQ(grid.CurRow(), TPerfectGrid::NoCurrentRow);
    grid.SetCurCell(0, 0);
    EXPECT_EQ(events, std::vector<std::string>{"got 0,0"});
}

TEST_F(GridFixture, DisabledGridRaisesNoEvents) {
    int keys = 0;
    grid.OnKeyDown = [&](int&, Qt::KeyboardModifiers) { ++keys; };
    grid.setEnabled(false);
    // While the grid is disabled, the program's move to 2,2 is made but not logged, and clicks,
    // double clicks and keys reach no handler.
    grid.SetCurCell(2, 2);
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cellCentre(1, 1));
    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, cellCentre(1, 1));
    QTest::keyClick(&grid, Qt::Key_Down);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(keys, 0);
    EXPECT_EQ(grid.CurRow(), 2) << "the program may still move the current cell";
    grid.setEnabled(true);
    // After enabling, the move from 2,2 to 3,2 logs both events, so the silent move still set the
    // current cell.
    grid.SetCurCell(3, 2);
    EXPECT_EQ(events, (std::vector<std::string>{"lost 2,2", "got 3,2"}));
}

TEST_F(GridFixture, KeysReachTheHandlersAndConsumedKeysStop) {
    std::vector<int> downs, presses;
    // OnKeyDown receives the key by reference, and setting it to 0 consumes the key; here keypad 5
    // is consumed, so it never reaches OnKeyPress.
    grid.OnKeyDown = [&](int& key, Qt::KeyboardModifiers mods) {
        downs.push_back(key);
        if (key == Qt::Key_5 && (mods & Qt::KeypadModifier))
            key = 0;   // the pad's digits are the handler's
    };
    // OnKeyPress sees Enter as 13 after OnKeyDown let it through; setting it to 0 keeps Enter from
    // moving the current row.
    grid.OnKeyPress = [&](int& key) {
        presses.push_back(key);
        if (key == 13)
            key = 0;
    };
    grid.SetCurCell(1, 0);
    grid.setFocus();
    events.clear();
    QTest::keyClick(&grid, Qt::Key_Return);
    EXPECT_EQ(grid.CurRow(), 1) << "a consumed Enter moves nothing";
    QTest::keyClick(&grid, Qt::Key_5, Qt::KeypadModifier);
    QTest::keyClick(&grid, Qt::Key_Down);
    // Every key reaches OnKeyDown, only Enter reaches OnKeyPress, and the unconsumed Down moves
    // the current row from 1 to 2.
    EXPECT_EQ(downs, (std::vector<int>{Qt::Key_Return, Qt::Key_5, Qt::Key_Down}));
    EXPECT_EQ(presses, (std::vector<int>{13}));
    EXPECT_EQ(grid.CurRow(), 2);
}

TEST_F(GridFixture, DoubleClickAndPictures) {
    // The double click logs dblclick as the last event, after any focus and click events raised by
    // the first press.
    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, cellCentre(1, 1));
    EXPECT_EQ(events.back(), "dblclick");

    QPixmap mark(12, 12);
    mark.fill(Qt::blue);
    // In a picture column the picture is drawn at the cell's centre, and text set on the cell does
    // not cover that pixel; an empty pixmap removes the picture.
    grid.SetColKind(2, TPerfectGrid::TCellKind::Picture);
    grid.SetCellPicture(0, 2, mark);
    grid.SetCellText(0, 2, "hidden");
    EXPECT_EQ(grid.ColKind(2), TPerfectGrid::TCellKind::Picture);
    EXPECT_FALSE(grid.CellPicture(0, 2).isNull());
    const QImage img = grid.viewport()->grab().toImage();
    // View column 3 is grid column 2.
    const QRect r = grid.visualItemRect(grid.item(0, 3));
    EXPECT_EQ(img.pixelColor(r.center()), QColor(Qt::blue)) << "the picture is centred in its cell";
    grid.SetCellPicture(0, 2, QPixmap());
    EXPECT_TRUE(grid.CellPicture(0, 2).isNull());
}

// Pictures made afresh for every cell (a new pixmap each time) must each stay with their cell, however
// many there have been, and a cell's text cleared through its item leaves its picture.
TEST_F(GridFixture, EveryCellKeepsItsOwnPictureAmongManyDistinctOnes) {
    grid.SetColKind(2, TPerfectGrid::TCellKind::Picture);
    // Each n from 0 to 600 gets its own colour, because red n%256 together with blue from n/256
    // tells them apart; a picture in the wrong cell therefore shows the wrong colour.
    auto shade = [](int n) { return QColor(n % 256, (n * 7) % 256, (n / 256) * 40); };
    auto picture = [&](int n) {
        QPixmap p(4, 4);
        p.fill(shade(n));
        return p;
    };
    // Row 0 keeps the first picture throughout; rows 1 to 5 get a new one each, 600 in all.
    grid.SetCellPicture(0, 2, picture(0));
    std::vector<int> last(6, 0);
    for (int n = 1; n <= 600; ++n) {
        // Trace: n=1 goes to row 2, n=4 to row 5 and n=5 to row 1; last keeps the final n for each
        // row, and last[0] stays 0 for the picture set above.
        const int row = 1 + n % 5;
        grid.SetCellPicture(row, 2, picture(n));
        last[static_cast<std::size_t>(row)] = n;
    }
    grid.InsertRows(0, 1);   // the rows and their pictures move down together
    for (int row = 0; row < 6; ++row) {
        // After the insert, the old row r sits at r+1.
        const QPixmap shown = grid.CellPicture(row + 1, 2);
        ASSERT_FALSE(shown.isNull()) << "row " << row;
        EXPECT_EQ(shown.toImage().pixelColor(1, 1), shade(last[static_cast<std::size_t>(row)])) << "row " << row;
    }
    EXPECT_TRUE(grid.CellPicture(0, 2).isNull()) << "the new row has no picture";

    grid.SetCellText(1, 2, "text");
    // Clearing the display role on view column 3, grid column 2, empties the text; row 1 is the
    // old row 0, which still holds picture 0.
    grid.item(1, 3)->setData(Qt::DisplayRole, QVariant());
    EXPECT_EQ(grid.CellText(1, 2), "");
    EXPECT_EQ(grid.CellPicture(1, 2).toImage().pixelColor(1, 1), shade(0)) << "clearing the text keeps the picture";
}

TEST_F(GridFixture, AlignmentsAndHeaders) {
    // Column 1 is aligned right and its header centred before the row is added; both an old row
    // and the new row 6 are then checked in view column 2.
    grid.SetColAlign(1, TPerfectGrid::TAlign::Right);
    grid.SetHeaderAlign(1, TPerfectGrid::TAlign::Center);
    grid.SetHeaderText(1, "ｺｰﾄﾞ▲");
    grid.InsertRows(6);   // new rows take the column's alignment
    EXPECT_EQ(grid.ColAlign(1), TPerfectGrid::TAlign::Right);
    EXPECT_EQ(grid.item(6, 2)->textAlignment() & Qt::AlignRight, int(Qt::AlignRight));
    EXPECT_EQ(grid.item(0, 2)->textAlignment() & Qt::AlignRight, int(Qt::AlignRight));
    EXPECT_EQ(grid.HeaderAlign(1), TPerfectGrid::TAlign::Center);
    EXPECT_EQ(grid.HeaderText(1), "ｺｰﾄﾞ▲");
}

TEST_F(GridFixture, TopRowAndShowRow) {
    // Sixty rows make the grid scroll. ShowRow(2) scrolls back up to put row 2 at the top, and
    // ShowRow(59) scrolls down until the last row is visible, leaving the top past row 40.
    grid.SetRows(60);
    EXPECT_EQ(grid.TopRow(), 0);
    grid.SetTopRow(20);
    EXPECT_EQ(grid.TopRow(), 20);
    grid.ShowRow(2);
    EXPECT_EQ(grid.TopRow(), 2);
    grid.ShowRow(59);
    EXPECT_GT(grid.TopRow(), 40);
}

} // namespace
} // namespace zr
