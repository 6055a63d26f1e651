// The margin dialog and its numeric key filter, driven offscreen with real key presses.
#include "print/QuillmarMargin.h"

#include "print/QuillmarEdit.h"
#include "print/QuillmarHelpers.h"

#include <QApplication>
#include <QGroupBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace zr;

TEST(FilterNumericKey, KindsAcceptTheirKeys) {
    struct Case {
        int kind;
        const char* text;
        char16_t key;
        bool all;
        bool accepted;
    };
    // The result is the key when accepted and 0 when refused. Kind 0 takes digits but not
    // backspace (8) or a zero after a lone 0, and kind 1 adds backspace. Kinds 2 and 4 allow one
    // point after a digit, and kind 3 a leading minus; kind 5 refuses even a digit. In kinds 2 and
    // 3, setting all accepts what the text alone would refuse, such as 0 after 0, or - after 12 in
    // kind 3.
    const Case cases[] = {
        {0, "", u'5', false, true},   {0, "0", u'0', false, false}, {0, "00", u'0', true, false},
        {0, "", u'0', false, true},   {0, "1", u'0', false, true},  {0, "1", 8, false, false},
        {0, "1", u'a', false, false}, {1, "1", 8, false, true},     {1, "0", u'0', false, false},
        {2, "1", u'.', false, true},  {2, "", u'.', false, false},  {2, "1.5", u'.', false, false},
        {2, ".", u'0', false, false}, {2, "0", u'0', true, true},   {2, "1", 8, false, true},
        {3, "", u'-', false, true},   {3, "12", u'-', true, true},  {3, "-", u'-', false, false},
        {3, "12", u'-', false, false}, {3, "0", u'0', false, false}, {3, "-", u'0', false, false},
        {3, "0", u'0', true, true},   {3, "-1", u'0', false, true}, {3, "1", u'.', false, false},
        {3, "1", u'x', false, false}, {3, "1", 8, false, true},     {4, "1", u'.', false, true},
        {4, ".", u'0', false, false}, {4, "1.", u'.', false, false}, {4, "", u'.', false, false},
        {4, "-", u'0', false, false}, {5, "1", u'1', false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " text '" << c.text << "' key " << int(c.key)
                                        << (c.all ? " all" : ""));
        EXPECT_EQ(quillmar::FilterNumericKey(c.text, c.key, c.kind, c.all), c.accepted ? c.key : 0);
    }
}

namespace {

class MarginDialogTest : public ::testing::Test {
protected:
    // The dialog must be shown, exposed and active before a test runs, so that focus changes and
    // simulated keys reach its edits.
    void SetUp() override {
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        dialog.activateWindow();
    }
    // Focuses an edit with its whole text selected, as entering it does.
    void enter(TEditQuillmar* edit) {
        edit->setFocus(Qt::TabFocusReason);
        // Processing events delivers the focus change, and with it the exit handling of the edit
        // that lost focus, before the next step reads any text.
        QApplication::processEvents();
    }
    Tfmyohaku dialog;
};

} // namespace

TEST_F(MarginDialogTest, LayoutAsListed) {
    EXPECT_EQ(dialog.windowTitle().toStdString(), "設定");
    auto* group = dialog.findChild<QGroupBox*>("GroupBox2");
    auto* spacing = dialog.findChild<QGroupBox*>("GroupBox3");
    ASSERT_TRUE(group && spacing);
    EXPECT_EQ(group->title().toStdString(), "余白設定");
    EXPECT_EQ(spacing->title().toStdString(), "行間隔・文字間隔");
    EXPECT_EQ(dialog.TopEdit()->parentWidget(), group);
    EXPECT_EQ(dialog.TopEdit()->geometry(), QRect(28, 68, 30, 20));
    EXPECT_EQ(dialog.LeftEdit()->geometry(), QRect(88, 33, 30, 20));
    EXPECT_EQ(dialog.VerticalEdit()->parentWidget(), spacing);
    EXPECT_EQ(dialog.HorizontalEdit()->geometry(), QRect(89, 49, 30, 20));
    for (TEditQuillmar* e : {dialog.TopEdit(), dialog.LeftEdit(), dialog.VerticalEdit(), dialog.HorizontalEdit()}) {
        EXPECT_EQ(e->text().toStdString(), "0");
        EXPECT_EQ(e->MaxLength, 3);
        EXPECT_EQ(e->Alignment(), TEditQuillmar::taRightJustify);
        EXPECT_EQ(e->KeyEdit3D(), bsNone3D);
    }
    // Hiding the spacing group shrinks the dialog to 220 pixels high, and showing it again
    // restores 320.
    dialog.SetSpacingVisible(false);
    EXPECT_EQ(dialog.height(), 220);
    EXPECT_FALSE(spacing->isVisible());
    dialog.SetSpacingVisible(true);
    EXPECT_EQ(dialog.height(), 320);
}

TEST_F(MarginDialogTest, TypingIsFilteredAndLimitedOnExit) {
    TEditQuillmar* top = dialog.TopEdit();
    enter(top);
    // The filter refuses the second minus and the letter, so -, -, a1 ends as -1. Typing 00 ends
    // as 0, and 1500 stops at the three-character MaxLength as 150.
    QTest::keyClicks(top, "-");
    QTest::keyClicks(top, "-");
    QTest::keyClicks(top, "a1");
    EXPECT_EQ(top->text().toStdString(), "-1");
    top->clear();
    QTest::keyClicks(top, "00");
    EXPECT_EQ(top->text().toStdString(), "0");
    top->clear();
    QTest::keyClicks(top, "1500");
    EXPECT_EQ(top->text().toStdString(), "150");
    // Enter moves on to the next edit, which leaves the top edit limited to 100.
    QTest::keyClick(top, Qt::Key_Return);
    EXPECT_TRUE(dialog.LeftEdit()->hasFocus());
    EXPECT_EQ(top->text().toStdString(), "100");
    EXPECT_EQ(dialog.TopShift(), 100);
    EXPECT_TRUE(dialog.isVisible());

    TEditQuillmar* vertical = dialog.VerticalEdit();
    enter(vertical);
    // Leaving the vertical spacing edit raises -70 to -50, the text checked once focus has moved
    // on.
    QTest::keyClicks(vertical, "-70");
    enter(dialog.HorizontalEdit());
    EXPECT_EQ(vertical->text().toStdString(), "-50");

    // Spacings are read back as 1000 plus the edit's value, so 5 gives 1005 and the untouched 0
    // gives 1000. Button1 also accepts the dialog.
    vertical->setText(QStringLiteral("5"));
    dialog.findChild<QPushButton*>("Button1")->click();
    EXPECT_EQ(dialog.VerticalSpacing(), 1005);
    EXPECT_EQ(dialog.HorizontalSpacing(), 1000);
    EXPECT_EQ(dialog.TopShift(), 100);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST_F(MarginDialogTest, ValuesPutIntoTheDialog) {
    // The setters take the same 1000-based spacing, so 990 shows as -10 while 1100 shows as 0. A
    // left shift of -250 is limited to -100, which Button1Click then reads back.
    dialog.SetVerticalSpacing(990);
    EXPECT_EQ(dialog.VerticalEdit()->text().toStdString(), "-10");
    EXPECT_EQ(dialog.VerticalSpacing(), 990);
    dialog.SetHorizontalSpacing(1100);
    EXPECT_EQ(dialog.HorizontalEdit()->text().toStdString(), "0");
    dialog.SetTopShift(30);
    EXPECT_EQ(dialog.TopEdit()->text().toStdString(), "30");
    dialog.SetLeftShift(-250);
    EXPECT_EQ(dialog.LeftEdit()->text().toStdString(), "-100");
    dialog.Button1Click();
    EXPECT_EQ(dialog.LeftShift(), -100);
    EXPECT_EQ(dialog.VerticalSpacing(), 990);
}

// With CursorPos set to cpRight, tab focus puts the caret after the last of the five characters
// and selects nothing.
TEST(TEditQuillmar, CaretLastWithCpRight) {
    QWidget window;
    auto* first = new QPushButton(&window);
    auto* edit = new TEditQuillmar(&window);
    edit->move(0, 40);
    edit->setText(QStringLiteral("12345"));
    edit->CursorPos = cpRight;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    first->setFocus();
    edit->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    EXPECT_EQ(edit->cursorPosition(), 5);
    EXPECT_FALSE(edit->hasSelectedText());
}
