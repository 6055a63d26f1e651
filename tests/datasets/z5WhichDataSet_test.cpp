// The take-out choice dialog: its radio states for a row at home or taken out, its hints, and its keys
// (OK only by its button or Enter on it; F12 does nothing; Esc cancels).
#include "common/press_key.h"
#include "datasets/z5WhichDataSet.h"
#include "common/forms_test_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace zr {
namespace {

using test::pressKey;
using test::widget;

// These helpers fetch the take-out and bring-back radios of a dialog by object name.
QRadioButton& out(TWhichDataSetBox& d) { return widget<QRadioButton>(d, "btnMochidashi"); }
QRadioButton& back(TWhichDataSetBox& d) { return widget<QRadioButton>(d, "btnMochikaeri"); }

// For a row at home (TakenOut 0), both radios stay enabled and the one named by Choice is checked.
// For a taken-out row, take-out is disabled and bring-back is checked even though Choice is 0. OK
// writes the checked radio back into Choice: 0 for take-out and 1 for bring-back.
TEST(WhichDataSetBox, TheRadiosFollowTheTakenOutFlagAndOkReadsThem) {
    struct Case {
        const char* name;
        std::int32_t takenOut;
        std::int32_t choice;
        bool outEnabled;
        bool backChecked;
        bool clickBack;   // the operator picks the bring-back radio before OK
        std::int32_t result;
    } cases[] = {
        {"at home", 0, 0, true, false, false, 0},
        {"at home, bring-back picked", 0, 0, true, false, true, 1},
        {"at home, caller preset bring-back", 0, 1, true, true, false, 1},
        {"taken out", 1, 0, false, true, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TWhichDataSetBox box;
        // Choice and TakenOut are assigned before Setup(1), the order in which this test expects
        // the radios to show them.
        box.Choice = c.choice;
        box.TakenOut = c.takenOut;
        box.Setup(1);
        // The lambda runs while execWith has the dialog open, and r is the code the dialog closed
        // with.
        const int r = test::execWith<TWhichDataSetBox>(box, [&](TWhichDataSetBox& d) {
            EXPECT_EQ(d.windowTitle().toStdString(), "データの持ち出し／持ち帰り");
            EXPECT_EQ(out(d).isEnabled(), c.outEnabled);
            EXPECT_TRUE(back(d).isEnabled());
            EXPECT_EQ(back(d).isChecked(), c.backChecked);
            EXPECT_EQ(out(d).isChecked(), !c.backChecked);
            // The checked radio has the focus.
            EXPECT_EQ(d.focusWidget(), c.backChecked ? &back(d) : &out(d));
            if (c.clickBack)
                back(d).click();
            widget<QPushButton>(d, "btnOK").click();
        });
        EXPECT_EQ(r, mrOk);
        EXPECT_EQ(box.Choice, c.result);
        EXPECT_FALSE(box.isVisible());
    }
}

// Function keys, and Return on the focused radio, leave the dialog open, so those cases end with
// Esc to close it with mrCancel. Only Return with OK focused, or a click on a button, closes it.
TEST(WhichDataSetBox, OnlyTheOkButtonConfirms) {
    struct Case {
        const char* name;
        std::function<void(TWhichDataSetBox&)> act;
        int result;
    } cases[] = {
        {"F12, then Esc", [](TWhichDataSetBox& d) {
             for (const char* k : {"F1", "F5", "F8", "F12"})
                 pressKey(d, k);
             EXPECT_TRUE(d.isVisible());
             pressKey(d, "Esc");
         }, mrCancel},
        {"Enter on a radio, then Esc", [](TWhichDataSetBox& d) {
             pressKey(d, "Return");
             EXPECT_TRUE(d.isVisible());
             pressKey(d, "Esc");
         }, mrCancel},
        {"Enter on OK", [](TWhichDataSetBox& d) {
             widget<QPushButton>(d, "btnOK").setFocus();
             pressKey(d, "Return");
         }, mrOk},
        {"the cancel button", [](TWhichDataSetBox& d) { widget<QPushButton>(d, "btnCancel").click(); }, mrCancel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TWhichDataSetBox box;
        box.Setup(1);
        const int r = test::execWith<TWhichDataSetBox>(box, [&](TWhichDataSetBox& d) {
            // The dialog is made the active window and the test waits for it, so the pressed keys
            // reach it rather than another window.
            QApplication::setActiveWindow(&d);
            ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
            c.act(d);
        });
        EXPECT_EQ(r, c.result);
    }
}

// Each expected hint is two texts joined by "|". For OK and Cancel both halves are the same.
TEST(WhichDataSetBox, Hints) {
    TWhichDataSetBox box;
    box.Setup(1);
    struct Case {
        const char* control;
        const char* hint;
    } cases[] = {
        {"btnMochidashi", "データの処理方法を選択します。|データを持ち出すため、「データ選択（サーバ）」画面で選択した場所にあるデータを"
                          "コンピュータ内のデータエリアへコピーします。"},
        {"btnMochikaeri", "データの処理方法を選択します。|データを持ち帰ったため、「データ選択（サーバ）」画面で選択した場所へコンピュータ内の"
                          "データエリアよりコピーします。"},
        {"btnOK", "内容を登録して画面を閉じます。|内容を登録して画面を閉じます。"},
        {"btnCancel", "画面を閉じます。|画面を閉じます。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control);
        EXPECT_EQ(TBSDI::Hint(&widget<QWidget>(box, c.control)), c.hint);
    }
    // Label1 is read through its "text" property, so the check does not depend on the label's
    // widget class.
    EXPECT_EQ(widget<QWidget>(box, "Label1").property("text").toString().toStdString(), "データの処理方法:");
}

} // namespace
} // namespace zr
