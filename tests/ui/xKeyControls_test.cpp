/*
 * Tests the key handling shared by the framework's edit controls. A TKeyStyles set chooses which
 * of Enter and the four arrows move the focus, and ControlRow puts each control between two line
 * edits so a test can see whether a key moved the focus back, on, or nowhere. The same tests cover
 * TxEdit's caret placement on entry, paste blocking, money and integer values and reading capture,
 * TxMaskEdit's mask translation, and TxComboBox's lookup by typed code. A last test checks that a
 * button reached by Enter is drawn with its focus frame.
 */
#include "ui/SDI.h"
#include "ui/xCheckBox.h"
#include "ui/xComboBox.h"
#include "ui/xEdit.h"
#include "ui/xMaskEdit.h"
#include "ui/xRadioButton.h"
#include "ui/z5PlainForm.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

using namespace zr;

namespace {

// A dialog with three controls in tab order: before, the control under test, after.
template <class Control>
struct ControlRow : QDialog {
    // Shown and activated so that focus and key events reach the controls; the control under test
    // starts with the focus.
    ControlRow() {
        before = new QLineEdit(this);
        control = new Control(this);
        after = new QLineEdit(this);
        before->setGeometry(0, 0, 80, 22);
        control->setGeometry(0, 30, 160, 22);
        after->setGeometry(0, 60, 80, 22);
        show();
        QApplication::setActiveWindow(this);
        EXPECT_TRUE(QTest::qWaitForWindowActive(this));
        control->setFocus();
    }
    QLineEdit* before;
    Control* control;
    QLineEdit* after;
};

} // namespace

// fromBits keeps only the low five bits, so 0xFF becomes 0x1F. The default set is 0x05, which
// holds ksEnter and ksUp but not ksDown.
TEST(KeyStyles, OnlyTheFiveBitsAreKept) {
    EXPECT_EQ(TKeyStyles::fromBits(0xFF).bits(), 0x1F);
    EXPECT_EQ(DefaultKeyStyles.bits(), 0x05);
    EXPECT_TRUE(DefaultKeyStyles.has(ksEnter));
    EXPECT_TRUE(DefaultKeyStyles.has(ksUp));
    EXPECT_FALSE(DefaultKeyStyles.has(ksDown));
}

// With every style set, Left leaves the edit only from caret position 0 or with all text selected,
// and Right only with all text selected: an end caret alone is not enough. With Shift held,
// neither rule applies.
TEST(TxEdit, LeftLeavesOnlyFromTheStartAndRightOnlyWithEverythingSelected) {
    ControlRow<TxEdit> row;
    TxEdit* e = row.control;
    e->KeyStyles = {ksEnter, ksLeft, ksUp, ksRight, ksDown};
    e->setText("abc");
    e->setCursorPosition(2);
    QTest::keyClick(e, Qt::Key_Left);
    EXPECT_TRUE(e->hasFocus());
    EXPECT_EQ(e->cursorPosition(), 1) << "inside the text Left moves the caret";
    e->setCursorPosition(0);
    QTest::keyClick(e, Qt::Key_Left);
    EXPECT_TRUE(row.before->hasFocus()) << "Left at position 0 goes to the previous control";

    // The focus is brought back after each move so the next key starts in the edit.
    e->setFocus();
    e->setCursorPosition(3);
    e->deselect();
    QTest::keyClick(e, Qt::Key_Right);
    EXPECT_TRUE(e->hasFocus()) << "at the end with nothing selected Right goes nowhere";
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Right);
    EXPECT_TRUE(row.after->hasFocus());

    // Everything selected: Left leaves as well; with Shift held the arrow is the edit's own.
    e->setFocus();
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_TRUE(e->hasFocus());
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Left);
    EXPECT_TRUE(row.before->hasFocus());
}

// The default styles make Enter move on and Up move back, while Down stays in the edit.
TEST(TxEdit, EnterAndUpDownMoveByStyle) {
    ControlRow<TxEdit> row;
    QTest::keyClick(row.control, Qt::Key_Return);
    EXPECT_TRUE(row.after->hasFocus());
    row.control->setFocus();
    QTest::keyClick(row.control, Qt::Key_Up);
    EXPECT_TRUE(row.before->hasFocus());
    row.control->setFocus();
    QTest::keyClick(row.control, Qt::Key_Down); // ksDown is not in the default styles
    EXPECT_TRUE(row.control->hasFocus());
}

// The before edit takes the focus first, so each setFocus is a new entry by Tab. cpAllSel selects
// everything with the caret at 5, cpLeft puts the caret at 0, and cpRight puts it at 5 with
// nothing selected.
TEST(TxEdit, CaretPlacementOnEntry) {
    ControlRow<TxEdit> row;
    row.control->setText("12345");
    struct Case { TCursorPos pos; int caret; bool all; };
    for (const Case& c : {Case{cpAllSel, 5, true}, Case{cpLeft, 0, false}, Case{cpRight, 5, false}}) {
        row.before->setFocus();
        row.control->CursorPos = c.pos;
        row.control->setFocus(Qt::TabFocusReason);
        EXPECT_EQ(row.control->cursorPosition(), c.caret);
        EXPECT_EQ(row.control->hasSelectedText(), c.all);
    }
}

// Paste is blocked only while both hold: KillPaste is set and the input method is disabled. Ctrl+V
// and Shift+Insert are both stopped, and turning off either condition lets Ctrl+V paste again.
TEST(TxEdit, PasteIsBlockedWhileTheInputMethodIsDisabled) {
    ControlRow<TxEdit> row;
    TxEdit* e = row.control;
    QApplication::clipboard()->setText("PASTED");
    e->SetImeMode(imDisable);
    e->setText("x");
    e->setCursorPosition(1);
    QTest::keyClick(e, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(e, Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(e->text(), QString("x"));
    EXPECT_FALSE(e->testAttribute(Qt::WA_InputMethodEnabled));

    e->KillPaste = false;
    QTest::keyClick(e, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(e->text(), QString("xPASTED"));

    e->KillPaste = true;
    e->SetImeMode(imDontCare);
    e->setText("y");
    e->setCursorPosition(1);
    QTest::keyClick(e, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(e->text(), QString("yPASTED"));
}

// Curr holds the value × 10000, so "1234" gives 12340000 and "0.00005" rounds to 1. Long takes
// whole numbers only, so "-12.5" gives 0. Surrounding spaces are allowed, but a thousands
// separator or letters give 0.
TEST(TxEdit, MoneyAndIntegerValues) {
    TxEdit e;
    struct Case { const char* text; Currency curr; std::int32_t lng; };
    const Case cases[] = {
        {"1234", 12340000, 1234},
        {"-12.5", -125000, 0},
        {"1,234", 0, 0}, // a thousands separator makes no number
        {"", 0, 0},
        {"abc", 0, 0},
        {"0.00005", 1, 0}, // the fifth decimal rounds half away from zero
        {" 42 ", 420000, 42},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        e.setText(c.text);
        EXPECT_EQ(e.Curr(), c.curr);
        EXPECT_EQ(e.Long(), c.lng);
    }
    // Setting 0 leaves the text as it is. Other values replace it, and 12345000 shows as "1234.5"
    // without trailing zeros.
    e.setText("500");
    e.SetCurr(0);
    EXPECT_EQ(e.text(), QString("500")) << "0 leaves the text";
    e.SetLong(0);
    EXPECT_EQ(e.text(), QString("500"));
    e.SetCurr(12345000);
    EXPECT_EQ(e.text(), QString("1234.5"));
    e.SetLong(-7);
    EXPECT_EQ(e.text(), QString("-7"));
}

TEST(TxEdit, ReadingIsCollectedAndGivenInHalfWidthKatakana) {
    ControlRow<TxEdit> row;
    TxEdit* e = row.control;
    e->KanaSw = true;
    row.before->setFocus();
    e->setFocus();
    QTest::keyClicks(e, "abc1");
    EXPECT_EQ(e->kana(), "abc1");
    e->SetKana("がっこう　ＡＢ");
    EXPECT_EQ(e->kana(), "ｶﾞｯｺｳ AB");
    e->SetKana("");
    EXPECT_EQ(e->kana(), "ｶﾞｯｺｳ AB") << "an empty value leaves the reading";
    EXPECT_EQ(TxEdit::HalfWidthOf("パン・ヴ"), "ﾊﾟﾝ･ｳﾞ");
    // Leaving ends the capture; coming back starts a new reading.
    row.after->setFocus();
    QTest::keyClicks(row.after, "zz");
    e->setFocus();
    EXPECT_EQ(e->kana(), "");
}

// The cases trace the translation: '9' and '0' swap, 'L', 'l', 'A', 'a', 'C' and 'c' become 'A',
// 'a', 'N', 'n', 'X' and 'x', '!' is dropped, "<>" becomes '!', and a literal '_' becomes a space.
// A trailing ";1;_" or ";0;*" keeps only its blank character. Without one, ";_" is added, but a
// blank of ' ' adds nothing.
TEST(TxMaskEdit, EditMasksBecomeQtMasks) {
    struct Case { const char* mask; const char* qt; };
    const Case cases[] = {
        {"!99/99/00;1;_", "00/00/99;_"},
        {"0000-00-00;1; ", "9999-99-99"},
        {">LL<ll", ">AA<aa;_"},
        {"AAaa;0;*", "NNnn;*"},
        {"CCcc", "XXxx;_"},
        {"\\A000", "\\A999;_"},
        {"<>l#", "!a#;_"},
        {"99_99", "00 00;_"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TranslateEditMask(c.mask), c.qt) << c.mask;
    // SetEditMask stores the translated mask as the line edit's input mask.
    TxMaskEdit m;
    m.SetEditMask("!99/99/00;1;_");
    EXPECT_EQ(m.inputMask(), QString("00/00/99;_"));
}

// A check box with only ksEnter moves on with Enter and reports Down as unhandled, so it stays the
// control's own key. A radio button with the default styles moves back on Up and on with the
// keypad's Enter.
TEST(TxCheckBoxAndRadioButton, EnterMovesOnAndUnsetStylesAreLeftToTheControl) {
    {
        ControlRow<TxCheckBox> row;
        row.control->KeyStyles = {ksEnter};
        QTest::keyClick(row.control, Qt::Key_Return);
        EXPECT_TRUE(row.after->hasFocus());
        row.control->setFocus();
        QTest::keyClick(row.control, Qt::Key_Up); // not in the styles: the check box's own handling
        row.control->setFocus();
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
        EXPECT_FALSE(HandleKeyStyle(row.control, &down, row.control->KeyStyles));
    }
    {
        ControlRow<TxRadioButton> row;
        QTest::keyClick(row.control, Qt::Key_Up);
        EXPECT_TRUE(row.before->hasFocus());
        row.control->setFocus();
        QTest::keyClick(row.control, Qt::Key_Enter);
        EXPECT_TRUE(row.after->hasFocus());
    }
}

// KeyPart takes the text before the delimiter, at most the given length: "10:現金" gives "10", "123"
// gives "12", and " :x" gives an empty key.
TEST(TxComboBox, KeyPart) {
    EXPECT_EQ(TxComboBox::KeyPart("10:現金", 2, ":"), "10");
    EXPECT_EQ(TxComboBox::KeyPart("1", 2, ":"), "1");
    EXPECT_EQ(TxComboBox::KeyPart("1:", 2, ":"), "1");
    EXPECT_EQ(TxComboBox::KeyPart("123", 2, ":"), "12");
    EXPECT_EQ(TxComboBox::KeyPart(" :x", 2, ":"), "");
}

// Typing "1" remembers the item whose key is "10", leaving the typed text in place. Only when the
// focus leaves is that item selected and its full text shown.
TEST(TxComboBox, TypingACodePicksTheItemOnLeaving) {
    ControlRow<TxComboBox> row;
    TxComboBox* c = row.control;
    c->setEditable(true);
    c->addItems({"01:現金", "02:預金", "10:売掛金"});
    c->KeyLen = 2;
    c->KeyTerm = ":";
    c->setCurrentIndex(-1);
    row.before->setFocus();
    c->setFocus();
    c->lineEdit()->clear();
    QTest::keyClicks(c, "1");
    EXPECT_EQ(c->RememberedIndex(), 2);
    EXPECT_EQ(c->currentText(), QString("1")) << "the typed text stays";
    row.after->setFocus();
    EXPECT_EQ(c->currentIndex(), 2);
    EXPECT_EQ(c->currentText(), QString("10:売掛金"));
}

// A code that matches no key forgets the earlier selection, keeps the typed "9", and leaves the
// caret after it.
TEST(TxComboBox, ACodeThatMatchesNothingClearsTheSelectionAndKeepsTheKey) {
    ControlRow<TxComboBox> row;
    TxComboBox* c = row.control;
    c->setEditable(true);
    c->addItems({"01:現金", "02:預金", "10:売掛金"});
    c->KeyLen = 2;
    c->SetItemIndex(0);
    row.before->setFocus();
    c->setFocus();
    c->lineEdit()->selectAll();
    QTest::keyClicks(c, "9");
    EXPECT_EQ(c->RememberedIndex(), -1);
    EXPECT_EQ(c->currentIndex(), -1);
    EXPECT_EQ(c->currentText(), QString("9"));
    EXPECT_EQ(c->lineEdit()->cursorPosition(), 1);
}

// Delete at caret position 0 selects the first item. Elsewhere it deletes normally, so at position
// 2 the ':' goes.
TEST(TxComboBox, DeleteAtTheStartSelectsTheFirstItem) {
    ControlRow<TxComboBox> row;
    TxComboBox* c = row.control;
    c->setEditable(true);
    c->addItems({"01:現金", "02:預金"});
    c->SetItemIndex(1);
    c->lineEdit()->setCursorPosition(0);
    QTest::keyClick(c, Qt::Key_Delete);
    EXPECT_EQ(c->currentIndex(), 0);
    EXPECT_EQ(c->currentText(), QString("01:現金"));
    // Inside the text Delete deletes.
    c->lineEdit()->setCursorPosition(2);
    QTest::keyClick(c, Qt::Key_Delete);
    EXPECT_EQ(c->currentText(), QString("01現金"));
}

// With the list closed, Up moves the focus back and Enter moves it on.
TEST(TxComboBox, ArrowsMoveOnlyWhileTheListIsClosed) {
    ControlRow<TxComboBox> row;
    row.control->addItems({"a", "b"});
    QTest::keyClick(row.control, Qt::Key_Up);
    EXPECT_TRUE(row.before->hasFocus());
    row.control->setFocus();
    QTest::keyClick(row.control, Qt::Key_Return);
    EXPECT_TRUE(row.after->hasFocus());
}

// Wherever Enter moves the focus to a button, the button is seen to have it: its window draws focus
// frames (as after Tab), so the operator can tell that the next Enter presses it.
TEST(KeyStyles, EnterThatMovesTheFocusToAButtonShowsItsFocusFrame) {
    struct Case {
        const char* title;
        bool plainForm;   // the framework's plain form moves on from the edit; else the edit's own key style
    };
    const Case cases[] = {{"an edit with the Enter key style", false}, {"a plain form's Enter", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // The plain form moves on from a plain line edit, while an ordinary dialog relies on
        // TxEdit's own Enter style.
        std::unique_ptr<QDialog> form(c.plainForm ? new TPlainForm : new QDialog);
        QLineEdit* edit = c.plainForm ? new QLineEdit(form.get()) : new TxEdit(form.get());
        auto* button = new QPushButton(QStringLiteral("OK"), form.get());
        button->setObjectName(QStringLiteral("OKBtn"));
        edit->setGeometry(10, 10, 100, 22);
        button->setGeometry(10, 40, 80, 26);
        form->show();
        QApplication::setActiveWindow(form.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        edit->setFocus(Qt::OtherFocusReason);
        // A plain form marks itself for focus frames when shown; unmarked here, so that Enter must mark it.
        form->setAttribute(Qt::WA_KeyboardFocusChange, false);
        ASSERT_FALSE(form->testAttribute(Qt::WA_KeyboardFocusChange));
        QTest::keyClick(edit, Qt::Key_Return);
        // Found by object name, so the check is on the same button that now has the focus.
        auto* ok = form->findChild<QPushButton*>(QStringLiteral("OKBtn"));
        ASSERT_EQ(QApplication::focusWidget(), ok);
        // initFrom sets State_KeyboardFocusChange only when the button's window has
        // WA_KeyboardFocusChange, so this shows whether Enter marked the window.
        QStyleOptionButton opt;
        opt.initFrom(ok);
        EXPECT_TRUE(opt.state & QStyle::State_HasFocus);
        EXPECT_TRUE(opt.state & QStyle::State_KeyboardFocusChange) << "the style draws no focus frame";
    }
}
