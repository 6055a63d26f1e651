// The checked combo box as a widget: its defaults, its check list and menu, the drop-down by key and
// by button, and its looks in each state.
#include "ui/xCheckedComboBox.h"

#include "common/press_key.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace zr;
using test::widget;

namespace {

// A dialog with the box between two edits, in tab order.
struct ComboRow : QDialog {
    // The dialog is shown and made active so that focus and key events reach its children. The box
    // is 160 wide, wider than the default drop-down width of 120, so drop-down width checks can
    // tell the two apart; it keeps its own height.
    ComboRow() {
        before = new QLineEdit(this);
        box = new TxCheckedComboBox(this);
        after = new QLineEdit(this);
        before->setGeometry(0, 0, 80, 22);
        box->setGeometry(0, 30, 160, box->height());
        after->setGeometry(0, 60, 80, 22);
        setGeometry(40, 40, 240, 120);
        show();
        QApplication::setActiveWindow(this);
        EXPECT_TRUE(QTest::qWaitForWindowActive(this));
        // Tests start with the focus on the box, so keys and focus moves begin there.
        box->setFocus();
    }
    // Closes any open drop-down before the dialog and its children are destroyed.
    ~ComboRow() override { box->CloseUp(); }
    // The parts are found by the object names the box gives its children.
    QListWidget& list() { return widget<QListWidget>(*box, "lstCheck"); }
    QFrame& dropDown() { return widget<QFrame>(*box, "frmDropDown"); }
    QLabel& panel() { return widget<QLabel>(*box, "pnlText"); }
    QLabel& button() { return widget<QLabel>(*box, "imgDropDown"); }
    // Ticks an item's check box in the list as a click does.
    void tick(int row, bool on) { list().item(row)->setCheckState(on ? Qt::Checked : Qt::Unchecked); }
    QAction& action(const char* name) { return widget<QAction>(*box, name); }

    QLineEdit* before;
    TxCheckedComboBox* box;
    QLineEdit* after;
};

// Builds n items, "担当1" to "担当n", for lists longer than the drop-down.
std::vector<std::string> numbered(int n) {
    std::vector<std::string> items;
    for (int i = 1; i <= n; ++i)
        items.push_back("担当" + std::to_string(i));
    return items;
}

std::vector<std::string> listTexts(QListWidget& list) {
    std::vector<std::string> out;
    for (int i = 0; i < list.count(); ++i)
        out.push_back(list.item(i)->text().toStdString());
    return out;
}

// Checks the published defaults and setter rules on an unshown box: Version reads "1.0.3" whatever
// is set, and SetDropDownLines ignores values outside 1 to 20, keeping the last valid one.
TEST(TxCheckedComboBox, PublishedDefaults) {
    TxCheckedComboBox box;
    EXPECT_EQ(box.EmptyValue(), "未選択");
    EXPECT_EQ(box.KensuValueFormat(), "%d件選択");
    EXPECT_EQ(box.CapSelectAll(), "&全て選択");
    EXPECT_EQ(box.CapDeSelectAll(), "&選択解除");
    EXPECT_EQ(box.DropDownLines(), 15);
    EXPECT_EQ(box.Columns(), 0);
    EXPECT_EQ(box.DispStyle(), dsKensu);
    EXPECT_TRUE(box.MultiSelect());
    EXPECT_FALSE(box.Sorted());
    EXPECT_FALSE(box.SortDisplay());
    EXPECT_EQ(box.DropDownWidth, 120);
    EXPECT_EQ(box.width(), 120);
    EXPECT_EQ(box.QuoteStyle, qsNone);
    EXPECT_FALSE(box.KeyUse);
    EXPECT_EQ(box.KeyLength, 0);
    EXPECT_EQ(box.KeyDelimiter, ":");
    EXPECT_TRUE(box.focusPolicy() & Qt::TabFocus);
    EXPECT_EQ(box.CheckedText(), "");
    EXPECT_EQ(box.CheckedCount(), 0);
    EXPECT_EQ(widget<QLabel>(box, "pnlText").text().toStdString(), "未選択");
    EXPECT_EQ(widget<QAction>(box, "mnuSelectAll").text().toStdString(), "&全て選択");
    EXPECT_EQ(widget<QAction>(box, "mnuDeSelectAll").text().toStdString(), "&選択解除");

    box.SetVersion("2.0.0");
    EXPECT_EQ(box.Version(), "1.0.3") << "read only";
    for (int ignored : {0, 21, 25, -3}) {
        box.SetDropDownLines(ignored);
        EXPECT_EQ(box.DropDownLines(), 15) << ignored;
    }
    box.SetDropDownLines(20);
    EXPECT_EQ(box.DropDownLines(), 20);
    // Changing the caption also renames the menu action.
    box.SetCapSelectAll("全部");
    EXPECT_EQ(widget<QAction>(box, "mnuSelectAll").text().toStdString(), "全部");
}

// Ticking the list's check boxes drives the box: each tick updates CheckedText, the count and the
// panel, and emits OnChange and OnClickCheck once.
TEST(TxCheckedComboBox, TicksInTheListMakeTheSelectionAndTheSummary) {
    ComboRow r;
    r.box->SetItems({"A", "B", "C"});
    EXPECT_EQ(listTexts(r.list()), (std::vector<std::string>{"A", "B", "C"}));
    QSignalSpy changes(r.box, &TxCheckedComboBox::OnChange);
    QSignalSpy clicks(r.box, &TxCheckedComboBox::OnClickCheck);
    r.tick(0, true);
    EXPECT_EQ(r.panel().text().toStdString(), "A") << "one item shows its text";
    r.tick(2, true);
    r.tick(1, true);
    EXPECT_EQ(r.box->CheckedText(), "A,C,B");
    EXPECT_EQ(r.box->CheckedCount(), 3);
    EXPECT_EQ(r.panel().text().toStdString(), "3件選択");
    EXPECT_EQ(changes.count(), 3);
    EXPECT_EQ(clicks.count(), 3);

    // Style and sort changes redraw the panel at once, without a new tick.
    r.box->SetDispStyle(dsItems);
    EXPECT_EQ(r.panel().text().toStdString(), "A,C,B");
    r.box->SetSortDisplay(true);
    EXPECT_EQ(r.panel().text().toStdString(), "A,B,C");

    // Unticking C from "A,C,B" leaves the others in their check order.
    r.tick(2, false);
    EXPECT_EQ(r.box->CheckedText(), "A,B");
    EXPECT_EQ(r.box->CheckedCount(), 2);

    // New choices forget the checks, whatever the style.
    r.box->SetItems({"X", "Y"});
    EXPECT_EQ(r.panel().text().toStdString(), "未選択");
    EXPECT_EQ(r.list().item(0)->checkState(), Qt::Unchecked);
    r.box->SetDispStyle(dsKensu);
    EXPECT_EQ(r.panel().text().toStdString(), "未選択");
    EXPECT_EQ(r.box->CheckedCount(), 0);
}

// Without MultiSelect, ticking B unticks A in the list itself, not only in the box's state.
TEST(TxCheckedComboBox, SingleChoiceUnticksTheOtherItem) {
    ComboRow r;
    r.box->SetMultiSelect(false);
    r.box->SetItems({"A", "B", "C"});
    r.tick(0, true);
    r.tick(1, true);
    EXPECT_EQ(r.list().item(0)->checkState(), Qt::Unchecked);
    EXPECT_EQ(r.list().item(1)->checkState(), Qt::Checked);
    EXPECT_EQ(r.box->CheckedText(), "B");
    EXPECT_EQ(r.box->CheckedCount(), 1);
    EXPECT_EQ(r.panel().text().toStdString(), "B");
}

// B is ticked first, yet check-all gives list order "C,A,B".
TEST(TxCheckedComboBox, TheMenuChecksAndUnchecksEverything) {
    ComboRow r;
    r.box->SetItems({"C", "A", "B"});
    r.tick(2, true);
    QSignalSpy changes(r.box, &TxCheckedComboBox::OnChange);
    r.action("mnuSelectAll").trigger();
    EXPECT_EQ(r.box->CheckedText(), "C,A,B") << "list order";
    EXPECT_EQ(r.box->CheckedCount(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(r.list().item(i)->checkState(), Qt::Checked) << i;
    // Check-all emits one OnChange for all three items, not one per item.
    EXPECT_EQ(changes.count(), 1);

    r.action("mnuDeSelectAll").trigger();
    EXPECT_EQ(r.box->CheckedText(), "");
    EXPECT_EQ(r.box->CheckedCount(), 0);
    EXPECT_EQ(r.panel().text().toStdString(), "未選択");
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(r.list().item(i)->checkState(), Qt::Unchecked) << i;
    EXPECT_EQ(changes.count(), 2);

    EXPECT_TRUE(r.action("mnuSelectAll").isEnabled());
    // Without MultiSelect the check-all action is disabled while uncheck-all stays enabled, and
    // SelectAll called directly does nothing.
    r.box->SetMultiSelect(false);
    EXPECT_FALSE(r.action("mnuSelectAll").isEnabled());
    EXPECT_TRUE(r.action("mnuDeSelectAll").isEnabled());
    r.box->SelectAll();
    EXPECT_EQ(r.box->CheckedCount(), 0) << "no check-all with a single choice";
}

// F4 opens the drop-down and emits OnClick and OnButtonClick once each. Its height is the row
// height × the line count + 4, the same rule as DropDownPlacement's 15 × 16 + 4. It starts at the
// control's bottom-left corner and takes the control's 160 width over DropDownWidth.
TEST(TxCheckedComboBox, TheDropDownShowsItsLinesBelowTheControl) {
    struct Case {
        const char* what;
        int items, columns, dropDownLines, lines;
    };
    const Case cases[] = {
        {"30 items, 15 lines by default", 30, 0, 15, 15},
        {"25 lines are ignored", 30, 0, 25, 15},
        {"never more than 20", 30, 0, 20, 20},
        {"fewer items than lines", 4, 0, 15, 4},
        {"two columns", 30, 2, 15, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ComboRow r;
        r.box->SetItems(numbered(c.items));
        r.box->SetColumns(c.columns);
        // 25 is rejected, so the default 15 still applies in that case.
        r.box->SetDropDownLines(c.dropDownLines);
        QSignalSpy opened(r.box, &TxCheckedComboBox::OnClick);
        QSignalSpy buttonClicks(r.box, &TxCheckedComboBox::OnButtonClick);
        QTest::keyClick(r.box, Qt::Key_F4);
        ASSERT_TRUE(r.box->DroppedDown());
        EXPECT_EQ(opened.count(), 1);
        EXPECT_EQ(buttonClicks.count(), 1);
        EXPECT_STREQ(r.box->ButtonPicture(), kDropDownPress);
        const QRect g = r.dropDown().geometry();
        EXPECT_EQ(g.height(), r.list().sizeHintForRow(0) * c.lines + 4);
        EXPECT_EQ(g.topLeft(), r.box->mapToGlobal(QPoint(0, r.box->height())));
        EXPECT_EQ(g.width(), 160) << "the control's width, at least DropDownWidth";
        // Closing puts the button back to its normal picture.
        r.box->CloseUp();
        EXPECT_FALSE(r.box->DroppedDown());
        EXPECT_STREQ(r.box->ButtonPicture(), kDropDownNormal);
    }
}

// With no items, F4 opens nothing. With the dialog moved 100 pixels from the screen bottom, the
// drop-down opens above the control.
TEST(TxCheckedComboBox, NoItemsNoDropDownAndTheScreenBottomOpensAbove) {
    ComboRow r;
    QTest::keyClick(r.box, Qt::Key_F4);
    EXPECT_FALSE(r.box->DroppedDown());

    r.box->SetItems(numbered(10));
    const int screenHeight = r.screen()->geometry().height();
    r.move(40, screenHeight - 100);
    QTest::keyClick(r.box, Qt::Key_F4);
    ASSERT_TRUE(r.box->DroppedDown());
    const QRect g = r.dropDown().geometry();
    // QRect::bottom() is top + height − 1, hence the + 1.
    EXPECT_EQ(g.bottom() + 1, r.box->mapToGlobal(QPoint(0, 0)).y()) << "ends where the control begins";
}

// Esc closes the open list and leaves the focus on the box; Enter and Tab close it and move on,
// and Shift+Tab moves back. Each closing emits OnCloseUp once.
TEST(TxCheckedComboBox, KeysOfTheListCloseItAndMoveOn) {
    struct Case {
        const char* what;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* focused; // "box", "after", "before"
    };
    const Case cases[] = {
        {"Esc closes", Qt::Key_Escape, Qt::NoModifier, "box"},
        {"Enter closes and moves on", Qt::Key_Return, Qt::NoModifier, "after"},
        {"Tab closes and moves on", Qt::Key_Tab, Qt::NoModifier, "after"},
        {"Shift+Tab closes and moves back", Qt::Key_Backtab, Qt::ShiftModifier, "before"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ComboRow r;
        r.box->SetItems({"A", "B"});
        QSignalSpy closed(r.box, &TxCheckedComboBox::OnCloseUp);
        QTest::keyClick(r.box, Qt::Key_F4);
        ASSERT_TRUE(r.box->DroppedDown());
        // The keys are sent to the list, not to the box.
        QTest::keyClick(&r.list(), c.key, c.modifiers);
        EXPECT_FALSE(r.box->DroppedDown());
        EXPECT_EQ(closed.count(), 1);
        QWidget* expected = std::string(c.focused) == "box" ? static_cast<QWidget*>(r.box)
                            : std::string(c.focused) == "after" ? r.after
                                                                : r.before;
        EXPECT_EQ(QApplication::focusWidget(), expected);
    }
}

// Enter on the closed box moves the focus to the next control. A click on the panel brings it back
// and emits OnPanelClick without opening the list. Presses on the button toggle the list, and the
// release restores the normal picture.
TEST(TxCheckedComboBox, KeysAndClicksOfTheControl) {
    ComboRow r;
    r.box->SetItems({"A", "B"});
    QTest::keyClick(r.box, Qt::Key_Return);
    EXPECT_TRUE(r.after->hasFocus()) << "Enter moves to the next control";

    QSignalSpy panelClicks(r.box, &TxCheckedComboBox::OnPanelClick);
    QTest::mouseClick(&r.panel(), Qt::LeftButton);
    EXPECT_TRUE(r.box->hasFocus());
    EXPECT_EQ(panelClicks.count(), 1);
    EXPECT_FALSE(r.box->DroppedDown());

    QSignalSpy buttonClicks(r.box, &TxCheckedComboBox::OnButtonClick);
    QTest::mousePress(&r.button(), Qt::LeftButton);
    EXPECT_TRUE(r.box->DroppedDown()) << "the button opens the list";
    QTest::mousePress(&r.button(), Qt::LeftButton);
    EXPECT_FALSE(r.box->DroppedDown()) << "a second click on the button closes it";
    EXPECT_EQ(buttonClicks.count(), 2);
    QTest::mouseRelease(&r.button(), Qt::LeftButton);
    EXPECT_STREQ(r.box->ButtonPicture(), kDropDownNormal);
}

// The focused box shows highlight-coloured panel text in white; unfocused, the panel is white with
// the window's text colour. Entering and leaving the button switches between the hot and normal
// pictures. A disabled box shows the grey picture and grey text and does not open even with items.
TEST(TxCheckedComboBox, LooksFocusedUnfocusedDisabledAndHot) {
    ComboRow r;
    const QPalette window = r.palette();
    auto colours = [&] {
        const QPalette p = r.panel().palette();
        return std::make_pair(p.color(QPalette::Window), p.color(QPalette::WindowText));
    };
    ASSERT_TRUE(r.box->hasFocus());
    EXPECT_EQ(colours(), std::make_pair(window.color(QPalette::Active, QPalette::Highlight), QColor(Qt::white)));
    r.after->setFocus();
    EXPECT_EQ(colours(), std::make_pair(QColor(Qt::white), window.color(QPalette::Active, QPalette::WindowText)));

    // The events are sent directly, so no real pointer movement is needed.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(&r.button(), &enter);
    EXPECT_STREQ(r.box->ButtonPicture(), kDropDownHot);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&r.button(), &leave);
    EXPECT_STREQ(r.box->ButtonPicture(), kDropDownNormal);

    r.box->setEnabled(false);
    EXPECT_STREQ(r.box->ButtonPicture(), kDropDownGray);
    EXPECT_EQ(colours().second, QColor(Qt::gray));
    r.box->SetItems({"A"});
    QTest::mousePress(&r.button(), Qt::LeftButton);
    EXPECT_FALSE(r.box->DroppedDown()) << "a disabled control does not drop down";

    // The four pictures differ from one another.
    const QImage pics[] = {DropDownPicture(kDropDownNormal, 20).toImage(), DropDownPicture(kDropDownHot, 20).toImage(),
                           DropDownPicture(kDropDownPress, 20).toImage(), DropDownPicture(kDropDownGray, 20).toImage()};
    // Only normal against pressed and normal against grey are compared, and the picture for size
    // 20 is 20 × 20.
    EXPECT_NE(pics[0], pics[2]);
    EXPECT_NE(pics[0], pics[3]);
    EXPECT_EQ(pics[0].size(), QSize(20, 20));
}

// Sorted sorts the current items and any set later; "C" comes after "b", so case is not what
// orders them. The height follows the font: its line height + 6. The drop-down button is a square
// of that height at the right edge.
TEST(TxCheckedComboBox, SortedSortsTheItemsAndTheHeightFollowsTheFont) {
    TxCheckedComboBox box;
    box.SetItems({"b", "C", "a"});
    box.SetSorted(true);
    EXPECT_EQ(box.Items(), (std::vector<std::string>{"a", "b", "C"}));
    box.SetItems({"z", "y"});
    EXPECT_EQ(box.Items(), (std::vector<std::string>{"y", "z"}));

    QFont big = box.font();
    big.setPointSize(big.pointSize() * 2);
    const int before = box.height();
    box.setFont(big);
    EXPECT_GT(box.height(), before);
    EXPECT_EQ(box.height(), QFontMetrics(big).height() + 6);
    EXPECT_EQ(widget<QLabel>(box, "imgDropDown").geometry(), QRect(box.width() - box.height(), 0, box.height(), box.height()));
}

} // namespace
