/*
 * Tests the message dialog and the ShowMessageBox call. Each case fills the box's fields, lets
 * Setup apply them, and then runs the box modally through execWith with an action that clicks or
 * types inside the loop. The test compares the returned modal result with the expected one. Kind
 * picks the button layout and whether the agreement checkbox shows or gates OK. Detail lines
 * change the form's height.
 */
#include "ui/z5MessageDlg.h"

#include "common/one_box.h"
#include "platform/uiservice_double.h"
#include "ui/FormsUiService.h"
#include "common/forms_test_support.h"

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using namespace zr;
using zr::test::clickCheckBox;
using zr::test::execWith;

namespace {

// Setup is called after every field is set, so it applies this exact state. The default empty
// detail list leaves the detail area hidden.
void prepare(TMessageBox& box, std::int32_t kind, std::vector<std::string> details = {}) {
    box.Kind = kind;
    box.CaptionText = "選択データの状態";
    box.MessageText = "このデータは使用中です。";
    box.MessageColor = clRed;
    box.SetDetailLines(details);
    box.Setup();
}

// Escape goes to the focused widget, or to the box itself when nothing has focus, so the key
// always reaches the dialog.
void pressEsc(TMessageBox& b) { QTest::keyClick(b.focusWidget() ? b.focusWidget() : &b, Qt::Key_Escape); }

} // namespace

// Each case's action runs inside the modal loop, and its result is checked against the modal
// result that execWith returns.
TEST(TMessageBox, KindsButtonsAndResults) {
    struct Case {
        const char* name;
        std::int32_t kind;
        std::function<void(TMessageBox&)> act;
        int result;
    } cases[] = {
        {"OK", 0, [](TMessageBox& b) { QTest::mouseClick(b.btnOK(), Qt::LeftButton); }, mrOk},
        {"cancel", 0, [](TMessageBox& b) { QTest::mouseClick(b.btnCancel(), Qt::LeftButton); }, mrCancel},
        {"Enter on the focused cancel", 0, [](TMessageBox& b) { QTest::keyClick(b.focusWidget(), Qt::Key_Return); },
         mrCancel},
        {"Esc", 0, pressEsc, mrCancel},
        {"close box", 0, [](TMessageBox& b) { b.close(); }, mrCancel},
        {"single OK in the cancel place", 1, [](TMessageBox& b) { QTest::mouseClick(b.btnCancel(), Qt::LeftButton); },
         mrOk},
        {"single OK, Esc", 1, pressEsc, mrCancel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TMessageBox box;
        prepare(box, c.kind);
        // Kind 1 hides OK and relabels the cancel button "OK", so clicking it gives mrOk while
        // Escape still gives mrCancel.
        EXPECT_EQ(box.btnOK()->isHidden(), c.kind == 1);
        EXPECT_EQ(box.btnCancel()->text(), c.kind == 1 ? QStringLiteral("OK") : QStringLiteral("キャンセル"));
        EXPECT_EQ(box.windowTitle(), QStringLiteral("選択データの状態"));
        EXPECT_EQ(box.lblMain()->text(), QStringLiteral("このデータは使用中です。"));
        EXPECT_EQ(box.lblMain()->palette().color(QPalette::WindowText), QColor(255, 0, 0));
        EXPECT_EQ(execWith<TMessageBox>(box, [&](TMessageBox& b) {
                      // Focus starts on cancel, which is why the Enter case expects mrCancel.
                      EXPECT_EQ(b.focusWidget(), b.btnCancel());
                      c.act(b);
                  }),
                  c.result);
    }
}

TEST(TMessageBox, AgreementBoxGatesOkInKindTwoOnly) {
    TMessageBox box;
    box.AgreeText = "内容を確認しました";
    prepare(box, 2);
    EXPECT_TRUE(box.AgreeVisible);
    EXPECT_FALSE(box.cboxAgree()->isHidden());
    EXPECT_EQ(box.cboxAgree()->text(), QStringLiteral("内容を確認しました"));
    EXPECT_FALSE(box.btnOK()->isEnabled());
    const int result = execWith<TMessageBox>(box, [](TMessageBox& b) {
        // Reachable although the detail list is hidden and the form shrank.
        EXPECT_TRUE(b.cboxAgree()->isVisible());
        // Checks that the checkbox's bottom edge stays inside its parent after the form shrinks,
        // so it is not clipped.
        EXPECT_LE(b.cboxAgree()->geometry().bottom(), b.cboxAgree()->parentWidget()->height());
        // Three toggles take it from unchecked to checked, unchecked, then checked, and OK's
        // enabled state follows each toggle.
        clickCheckBox(b.cboxAgree());
        EXPECT_TRUE(b.btnOK()->isEnabled());
        clickCheckBox(b.cboxAgree());
        EXPECT_FALSE(b.btnOK()->isEnabled());
        clickCheckBox(b.cboxAgree());
        QTest::mouseClick(b.btnOK(), Qt::LeftButton);
    });
    EXPECT_EQ(result, mrOk);
    // After the box closes, Agreed still holds the checkbox state.
    EXPECT_TRUE(box.Agreed);

    // Kind 3 shows the checkbox without gating OK, and kind 0 hides it.
    TMessageBox ungated;
    prepare(ungated, 3);
    EXPECT_FALSE(ungated.cboxAgree()->isHidden());
    EXPECT_TRUE(ungated.btnOK()->isEnabled());
    TMessageBox none;
    prepare(none, 0);
    EXPECT_TRUE(none.cboxAgree()->isHidden());
}

TEST(TMessageBox, ADetailListShowsAgainAtTheDesignHeightWhenReused) {
    TMessageBox box;
    prepare(box, 0);
    EXPECT_TRUE(box.MessageArea()->isHidden());
    // With no details the form is the 293 design height minus 156, which is 137.
    EXPECT_EQ(box.size(), QSize(504, 293 - 156));
    // Reusing the same box with two lines shows the area again and restores the full 293.
    prepare(box, 0, {"データ1: 使用中（端末A）", "データ2: 使用中（端末B）"});
    EXPECT_FALSE(box.MessageArea()->isHidden());
    EXPECT_EQ(box.size(), QSize(504, 293));
    EXPECT_EQ(box.MessageArea()->toPlainText(), QStringLiteral("データ1: 使用中（端末A）\nデータ2: 使用中（端末B）"));
    EXPECT_TRUE(box.MessageArea()->isReadOnly());
}

TEST(ShowMessageBox, GoesThroughTheUiServiceAndTheProgramsServiceShowsTheDialog) {
    TMessageInfoRec info;
    InitMessageInfoRec(info);
    info.Kind = 1;
    info.Caption = "確認";
    info.Message = "処理を終了しました。";
    {
        // The scripted service answers mrOk without showing a window and records one
        // message-dialog box.
        ScopedScriptedUi scripted;
        scripted->answer(mrOk);
        EXPECT_EQ(ShowMessageBox(info), mrOk);
        ASSERT_TRUE(IsOneBox(*scripted, {.kind = BoxKind::MessageDialog, .text = "処理を終了しました。"}));
    }
    FormsUiService service;
    auto inForce = std::make_unique<ScopedService<UiService>>(service);
    bool sawDialog = false;
    zr::test::onNextModal([&](QWidget* w) {
        auto* box = qobject_cast<TMessageBox*>(w);
        sawDialog = box && box->btnOK()->isHidden() && box->lblMain()->text() == QStringLiteral("処理を終了しました。");
        // In kind 1 the cancel button is the OK button, so clicking it yields mrOk.
        if (box)
            QTest::mouseClick(box->btnCancel(), Qt::LeftButton);
        else
            w->close();
    });
    const int result = ShowMessageBox(info);
    // The override is reset before the checks, which puts the previous service back.
    inForce.reset();
    EXPECT_TRUE(sawDialog);
    EXPECT_EQ(result, mrOk);
}
