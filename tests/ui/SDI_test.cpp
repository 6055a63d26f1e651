/*
 * Drives the base form TBSDI through real Qt widgets and key events: option defaults by border
 * style, Esc and F12 acting only on key release, close actions, the failed-creation message, the
 * hint memo, first-show layout and menu registration, and window flags. SampleForm is built the
 * way the framework's dialogs are, controls first and InitOK last, with an F12 button whose
 * handler records what it saw. Self-freeing forms are watched through QPointer, and flushDeletes
 * runs the pending deferred deletes so a test can see them gone. Tests that change SysDef, AccInf
 * or the hooks keep the globals in a SavedGlobals.
 */
#include "ui/SDI.h"

#include "common/one_box.h"
#include "common/data/saved_globals.h"
#include "data/uAccFunction2Win.h"
#include "data/uAccRecord.h"
#include "platform/uiservice_double.h"
#include "ui/SDILayout.h"
#include "ui/xEdit.h"
#include "ui/xPlButton.h"
#include "ui/z5PlainForm.h"

#include <QApplication>
#include <QFontInfo>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <QWindow>
#include <gtest/gtest.h>

using namespace zr;

namespace {

// A descendant as the framework's dialogs are built: controls, options, then InitOK.
class SampleForm : public TBSDI {
public:
    // With initOk false, InitOK stays unset, so a test can reach the failed-creation path.
    explicit SampleForm(TFormBorderStyle style, bool initOk = true) : TBSDI(nullptr, style) {
        setObjectName("fmSample");
        setWindowTitle("テスト画面");
        edit = new TxEdit(this);
        edit->setGeometry(10, 10, 120, 22);
        F12 = new TxPlButton(this);
        F12->setObjectName("F12");
        F12->setGeometry(10, 40, 75, 26);
        // The button's own mrOk is never applied on F12: the F12 test expects the form to stay
        // open.
        F12->ModalResult = mrOk;
        // Records the sender and the widget focused at click time, which shows whether the form
        // moved the focus to the button before calling the handler.
        F12->OnClick = [this](QObject* sender) {
            ++f12Clicks;
            f12Sender = sender;
            focusAtClick = QApplication::focusWidget();
        };
        // The button the form presses for F12; null turns F12 off.
        F12Button = F12;
        InitOK = initOk;
    }
    TxEdit* edit;
    TxPlButton* F12;
    int f12Clicks = 0;
    QObject* f12Sender = nullptr;
    QWidget* focusAtClick = nullptr;
};

// The form acts on the release of a key that went down on it, so both events go to the same
// widget.
void keyUp(QWidget* w, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QTest::keyPress(w, key, mods);
    QTest::keyRelease(w, key, mods);
}

// Forms free themselves with a deferred delete, which runs only when posted events are sent.
void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

} // namespace

TEST(TBSDI, OptionsFollowTheBorderStyle) {
    SampleForm dialog(bsDialog), window(bsSizeable);
    for (bool v : {dialog.ProcRirekiSave, dialog.SkipScreenCheck, dialog.FormSizeSave, dialog.AccInfoRefresh,
                   dialog.ActivateFlag})
        EXPECT_FALSE(v);
    for (bool v : {window.ProcRirekiSave, window.SkipScreenCheck, window.FormSizeSave, window.AccInfoRefresh,
                   window.ActivateFlag})
        EXPECT_TRUE(v);
    EXPECT_FALSE(dialog.MenuRegister);
    EXPECT_TRUE(dialog.FirstSetup);
    EXPECT_TRUE(dialog.F12SetFocus);
    EXPECT_FALSE(dialog.ManualFree);
    EXPECT_EQ(dialog.ParentWindow(), &dialog);
}

TEST(TBSDI, EscClosesADialogStyleFormWithCancel) {
    QPointer<SampleForm> form = new SampleForm(bsDialog);
    form->show();
    // Esc goes to the focused edit, not to the form itself; the form still handles it.
    keyUp(form->edit, Qt::Key_Escape);
    ASSERT_TRUE(form);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->result(), mrCancel);
    flushDeletes();
    EXPECT_TRUE(form.isNull()) << "a closed form frees itself";
}

TEST(TBSDI, EscEndsTheModalLoopWithTwoOnKeyUpOnly) {
    QPointer<SampleForm> form = new SampleForm(bsDialog);
    bool openAfterPress = false;
    // Runs once exec's loop has started; with the form as its context, the call is dropped if the
    // form is deleted first.
    QTimer::singleShot(0, form, [&] {
        QTest::keyPress(form->edit, Qt::Key_Escape);
        openAfterPress = form->isVisible();
        QTest::keyRelease(form->edit, Qt::Key_Escape);
        if (form->isVisible())
            form->done(99); // fails the check below instead of waiting for ever
    });
    EXPECT_EQ(form->exec(), mrCancel);
    EXPECT_TRUE(openAfterPress) << "the key press alone must not close the form";
    delete form;
}

TEST(TBSDI, F12OnADialogStylePressesTheF12ButtonsHandlerOnly) {
    QPointer<SampleForm> form = new SampleForm(bsDialog);
    // setFocus only makes the edit the application's focus widget once its window is active, so
    // the test waits for activation.
    form->setModal(true);
    form->show();
    QApplication::setActiveWindow(form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    form->edit->setFocus();
    keyUp(form->edit, Qt::Key_F12);
    EXPECT_EQ(form->f12Clicks, 1);
    EXPECT_EQ(form->f12Sender, form->F12);
    EXPECT_EQ(form->focusAtClick, form->F12) << "the button takes the focus before its handler runs";
    EXPECT_TRUE(form->isVisible()) << "the button's own modal result is not applied";
    EXPECT_EQ(form->ModalResult, mrNone);

    form->F12SetFocus = false;
    form->edit->setFocus();
    keyUp(form->edit, Qt::Key_F12);
    EXPECT_EQ(form->f12Clicks, 2);
    // With F12SetFocus off, the focus stays on the edit while the handler runs.
    EXPECT_EQ(form->focusAtClick, form->edit);
    delete form;
}

TEST(TBSDI, F12DoesNothingForAHiddenDisabledOrHandlerlessButtonOrWithModifiers) {
    struct Case {
        const char* name;
        std::function<void(SampleForm&)> prepare;
        Qt::KeyboardModifiers mods;
    };
    const Case cases[] = {
        {"hidden", [](SampleForm& f) { f.F12->hide(); }, Qt::NoModifier},
        {"disabled", [](SampleForm& f) { f.F12->setEnabled(false); }, Qt::NoModifier},
        {"no handler", [](SampleForm& f) { f.F12->OnClick = nullptr; }, Qt::NoModifier},
        {"no button", [](SampleForm& f) { f.F12Button = nullptr; }, Qt::NoModifier},
        {"shift", [](SampleForm&) {}, Qt::ShiftModifier},
        {"ctrl", [](SampleForm&) {}, Qt::ControlModifier},
        {"alt", [](SampleForm&) {}, Qt::AltModifier},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SampleForm form(bsDialog);
        // On the stack, so ManualFree keeps a close from freeing it.
        form.ManualFree = true;
        form.show();
        c.prepare(form);
        // Sent straight to the form, synchronously; a key event starts out accepted, so an
        // unaccepted release means the form passed it on.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_F12, c.mods);
        QApplication::sendEvent(&form, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_F12, c.mods);
        QApplication::sendEvent(&form, &release);
        EXPECT_FALSE(release.isAccepted()) << "the key is not consumed";
        EXPECT_EQ(form.f12Clicks, 0);
        EXPECT_TRUE(form.isVisible());
        // Esc with a modifier does not close either.
        if (c.mods != Qt::NoModifier) {
            keyUp(form.edit, Qt::Key_Escape, c.mods);
            EXPECT_TRUE(form.isVisible());
        }
    }
}

TEST(TBSDI, AKeyUpActsOnlyForAKeyThatWentDownOnTheFormAndOnce) {
    enum Op { Press, Release, Forget };
    struct Step {
        Op op;
        int key;
        bool acts; // for a release
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"pressed and released here", {{Press, Qt::Key_Escape, false}, {Release, Qt::Key_Escape, true}}},
        {"released only (pressed in another window)", {{Release, Qt::Key_Escape, false}}},
        {"the same key-up a second time", {{Press, Qt::Key_F8, false}, {Release, Qt::Key_F8, true}, {Release, Qt::Key_F8, false}}},
        {"another key pressed", {{Press, Qt::Key_F5, false}, {Release, Qt::Key_Escape, false}, {Release, Qt::Key_F5, true}}},
        {"two keys held, released in turn",
         {{Press, Qt::Key_F1, false}, {Press, Qt::Key_F2, false}, {Release, Qt::Key_F1, true}, {Release, Qt::Key_F2, true}}},
        {"a press repeated by the keyboard is one", {{Press, Qt::Key_F3, false}, {Press, Qt::Key_F3, false}, {Release, Qt::Key_F3, true}, {Release, Qt::Key_F3, false}}},
        {"the form lost the keyboard in between", {{Press, Qt::Key_Escape, false}, {Forget, 0, false}, {Release, Qt::Key_Escape, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The gate remembers keys that went down on the form. Released answers true once per
        // remembered key and then forgets it, a repeated press counts once, and Forget drops
        // everything.
        sdi::TKeyUpGate gate;
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            const Step& s = c.steps[i];
            if (s.op == Press)
                gate.Pressed(s.key);
            else if (s.op == Forget)
                gate.Forget();
            else
                EXPECT_EQ(gate.Released(s.key), s.acts) << "step " << i;
        }
    }
}

// A window above the form that closes on a key's press (as the print preview does on Esc); the key's
// release then reaches the form, which must stay open: the key was not pressed on it.
TEST(TBSDI, AKeyUpWhosePressClosedAnotherWindowLeavesTheFormOpen) {
    // Closes at the press, so the release reaches the form's edit with no matching press recorded
    // there.
    class ClosesOnPress : public QDialog {
    public:
        using QDialog::QDialog;
        void keyPressEvent(QKeyEvent*) override { close(); }
    };
    QPointer<SampleForm> form = new SampleForm(bsDialog);
    form->show();
    struct Case {
        const char* name;
        Qt::Key key;
    };
    for (const Case& c : {Case{"Esc", Qt::Key_Escape}, Case{"F12", Qt::Key_F12}}) {
        SCOPED_TRACE(c.name);
        // Built afresh on each pass and destroyed at the end of it.
        ClosesOnPress above(form);
        // Application-modal, so the key press goes to this window above the form.
        above.setWindowModality(Qt::ApplicationModal);
        above.show();
        QTest::keyPress(&above, c.key);
        ASSERT_FALSE(above.isVisible());
        QTest::keyRelease(form->edit, c.key);
        ASSERT_TRUE(form);
        EXPECT_TRUE(form->isVisible());
        EXPECT_EQ(form->f12Clicks, 0);
    }
    // The form's own keys still act.
    keyUp(form->edit, Qt::Key_F12);
    EXPECT_EQ(form->f12Clicks, 1);
    keyUp(form->edit, Qt::Key_Escape);
    EXPECT_FALSE(form->isVisible());
    delete form;
}

TEST(TBSDI, OnAnotherFormStyleF12ClosesAndEscDoesNothing) {
    QPointer<SampleForm> form = new SampleForm(bsSizeable);
    form->show();
    // bsSizeable: Esc is ignored, and F12 closes the form without running the F12 button's
    // handler.
    keyUp(form->edit, Qt::Key_Escape);
    EXPECT_TRUE(form->isVisible());
    keyUp(form->edit, Qt::Key_F12);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->f12Clicks, 0);
    flushDeletes();
    EXPECT_TRUE(form.isNull());
}

TEST(TBSDI, AFormThatDidNotFinishItsCreationSaysSoAndCloses) {
    // The scripted UI answers the box with mrYes and records the boxes shown, which IsOneBox
    // compares against the single expected box.
    ScopedScriptedUi scripted;
    scripted->answer(mrYes);
    QPointer<SampleForm> form = new SampleForm(bsDialog, /*initOk=*/false);
    // exec with InitOK false shows the error and ends with mrCancel; the form's caption starts the
    // message text.
    const int result = form->exec();
    EXPECT_EQ(result, mrCancel);
    ASSERT_TRUE(IsOneBox(*scripted, {.kind = BoxKind::MessageBox,
                                     .type = MsgDlgType::Error,
                                     .text = "テスト画面画面の初期化に失敗しました。\r処理を終了します。",
                                     .buttons = std::vector<int>{mrYes}}));
    flushDeletes();
    EXPECT_TRUE(form.isNull());
}

TEST(TBSDI, HintMemoShowsTheLongPartOfTheFocusedControlsHintOrElseItsShortPart) {
    SampleForm form(bsDialog);
    form.ManualFree = true;
    auto* memo = new QPlainTextEdit(&form);
    memo->setGeometry(10, 80, 300, 60);
    // NoFocus keeps the memo from taking the focus itself, so each setFocus below lands on a
    // control with a hint.
    memo->setFocusPolicy(Qt::NoFocus);
    auto* plain = new TxEdit(&form);
    plain->setGeometry(140, 10, 100, 22);
    auto* none = new TxEdit(&form);
    none->setGeometry(250, 10, 100, 22);
    auto* shortOnly = new TxEdit(&form);
    shortOnly->setGeometry(360, 10, 100, 22);
    TBSDI::SetHint(shortOnly, "検索状態を解除します。|");
    // The short part becomes the tooltip, and the long part goes to the memo when the edit takes
    // the focus.
    TBSDI::SetHint(form.edit, "短|長い説明");
    TBSDI::SetHint(plain, "区切りのないヒント");
    form.HintMemo = memo;
    form.show();
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));

    form.edit->setFocus();
    EXPECT_EQ(memo->toPlainText(), QString("長い説明"));
    EXPECT_EQ(form.edit->toolTip(), QString("短"));
    plain->setFocus();
    EXPECT_EQ(memo->toPlainText(), QString("区切りのないヒント"));
    // A control with no hint clears the memo.
    none->setFocus();
    EXPECT_EQ(memo->toPlainText(), QString());
    // Nothing after the bar: the short part says what the control does.
    shortOnly->setFocus();
    EXPECT_EQ(memo->toPlainText(), QString("検索状態を解除します。"));
    form.edit->setFocus();
    TBSDI::ShowFocusHint(nullptr, memo); // focusing nothing leaves the memo as it is
    EXPECT_EQ(memo->toPlainText(), QString("長い説明"));
}

TEST(TBSDI, FirstShowWorkRunsOnceAndMenuRegistrationAtEveryShow) {
    test::SavedGlobals keep;
    std::vector<std::pair<int, std::string>> calls;
    int answer10 = 0;
    // Each call is recorded; the answer to code 10 comes from answer10, and code 11 answers 3,
    // which ends up in SysDef.MenuHostFlag.
    OnMenuCallback = [&](std::int32_t code, const std::string& text) {
        calls.emplace_back(code, text);
        return code == 10 ? answer10 : (code == 11 ? 3 : 0);
    };
    SampleForm form(bsDialog);
    form.ManualFree = true;
    form.MenuRegister = true;
    form.show();
    EXPECT_TRUE(form.ShowDone);
    // Sent in this order at every show; only code 11 carries text.
    const std::vector<std::pair<int, std::string>> registered{{10, ""}, {11, "TorveliMenu"}, {4, ""}};
    EXPECT_EQ(calls, registered);
    EXPECT_EQ(SysDef.MenuHostFlag, 3);
    const QSize shownSize = form.size();
    form.hide();
    // Resized while hidden: if the first-show layout ran again, it would change this size.
    form.resize(500, 300);
    calls.clear();
    form.show();
    EXPECT_EQ(calls, registered);
    EXPECT_EQ(form.size(), QSize(500, 300)) << "the first-show work does not run again";

    // Other work screens open: the form is not registered, and stays so.
    form.hide();
    calls.clear();
    // A nonzero answer to code 10 stops the registration after that call, clears MenuRegister and
    // sets MenuHostFlag to 0.
    answer10 = 1;
    form.show();
    EXPECT_EQ(calls, (std::vector<std::pair<int, std::string>>{{10, ""}}));
    EXPECT_FALSE(form.MenuRegister);
    EXPECT_EQ(SysDef.MenuHostFlag, 0);
    (void)shownSize;

    // Without the hook nothing is sent.
    OnMenuCallback = nullptr;
    form.hide();
    form.show();
}

TEST(TBSDI, ActivationHandsTheOptionsToTheHook) {
    test::SavedGlobals keep;
    std::vector<std::pair<int, int>> got;
    // At each DoFormActivate, the hook gets ActivateFlag as 1 or 0 and ActivateValue as it stands.
    OnFormActivate = [&](byte flag, std::int32_t value) { got.emplace_back(flag, value); };
    SampleForm form(bsSizeable);
    form.FormSizeSave = form.ProcRirekiSave = false;
    form.ManualFree = true;
    form.ActivateValue = 42;
    form.DoFormActivate();
    form.ActivateFlag = false;
    form.DoFormActivate();
    EXPECT_EQ(got, (std::vector<std::pair<int, int>>{{1, 42}, {0, 42}}));
}

TEST(TBSDI, CloseActionFreeHideOrManual) {
    // ManualFree: the close leaves the action (hide) alone.
    QPointer<SampleForm> manual = new SampleForm(bsDialog);
    manual->ManualFree = true;
    manual->show();
    manual->close();
    flushDeletes();
    ASSERT_FALSE(manual.isNull());
    EXPECT_FALSE(manual->isVisible());
    delete manual;

    // A descendant that is reused hides itself after the base handler.
    class Reused : public SampleForm {
    public:
        Reused() : SampleForm(bsDialog) {}
        // Calls the base handler first, then overrides its action with caHide, so the flushed
        // deletes leave the form alive.
        void FormClose(TCloseAction& Action) override {
            SampleForm::FormClose(Action);
            Action = caHide;
        }
    };
    QPointer<Reused> reused = new Reused;
    reused->show();
    reused->close();
    flushDeletes();
    ASSERT_FALSE(reused.isNull());
    delete reused;

    // A descendant that refuses the close keeps the form open.
    class Refusing : public SampleForm {
    public:
        Refusing() : SampleForm(bsDialog) {}
        // Does not call the base handler; caNone keeps the form open.
        void FormClose(TCloseAction& Action) override { Action = caNone; }
    };
    Refusing refusing;
    refusing.show();
    refusing.close();
    EXPECT_TRUE(refusing.isVisible());
    refusing.hide();
}

TEST(TBSDI, KeysActOnKeyUpNotOnPress) {
    SampleForm form(bsDialog);
    form.ManualFree = true;
    auto* push = new QPushButton("OK", &form);
    int clicks = 0;
    QObject::connect(push, &QPushButton::clicked, [&] { ++clicks; });
    // The show turns autoDefault off, so Return on the edit cannot click this button.
    push->setAutoDefault(true);
    form.show();
    EXPECT_FALSE(push->autoDefault());
    EXPECT_FALSE(push->isDefault());
    form.edit->setFocus();
    // Presses with no releases: neither Return nor Esc may act.
    QTest::keyPress(form.edit, Qt::Key_Return);
    QTest::keyPress(form.edit, Qt::Key_Escape);
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(clicks, 0);
}

TEST(TBSDI, CancelButtonTakesEscAsADialogKey) {
    QPointer<SampleForm> form = new SampleForm(bsDialog);
    auto* cancel = new TxPlButton(form);
    // With Cancel set, the button takes Esc on its press alone, unlike the bare Esc in the other
    // tests, and exec ends with mrCancel.
    cancel->Cancel = true;
    cancel->ModalResult = mrCancel;
    int clicks = 0;
    cancel->OnClick = [&](QObject*) { ++clicks; };
    QTimer::singleShot(0, form, [&] {
        QTest::keyPress(form->edit, Qt::Key_Escape);
        if (form->isVisible())
            form->done(99);
    });
    EXPECT_EQ(form->exec(), mrCancel);
    EXPECT_EQ(clicks, 1);
    delete form;
}

TEST(TBSDI, LayoutAtFirstShowMinimumSizeLabelsAndGrids) {
    test::SavedGlobals keep;
    // IryouHoujin 1 turns on the label rewording checked below.
    AccInf.IryouHoujin = 1;
    QFont standard = QApplication::font();
    standard.setPointSize(10);
    QFont display = standard;
    display.setPointSize(12);
    // Standard 10 pt and display 12 pt: at 96 dpi ComputeFormScale gives a target of 115, as in
    // the layout test's table.
    SysDef.AppFont = &standard;
    SysDef.DialogFont = &display;

    SampleForm form(bsSizeable);
    form.ManualFree = true;
    form.ProcRirekiSave = false;
    form.FormSizeSave = true;
    // The size before scaling, from which the minimum below is taken: 600 × 0.6 = 360 and 400 ×
    // 0.6 = 240.
    form.resize(600, 400);
    auto* label = new QLabel("本・支店コード", &form);
    auto* grid = new QTableWidget(3, 2, &form);
    grid->setGeometry(10, 100, 300, 200);
    grid->setColumnWidth(0, 100);
    grid->setColumnWidth(1, 50);
    grid->verticalHeader()->setDefaultSectionSize(20);
    form.show();

    EXPECT_EQ(label->text(), QString("施設コード"));
    // Expected values are worked from the screen's own density, so the checks hold at any dpi.
    const int ppi = form.logicalDpiY();
    const sdi::FormScale s = sdi::ComputeFormScale(10, 12, ppi);
    EXPECT_EQ(form.PixelsPerInch, s.target);
    // Column widths and row height are scaled from 96 dpi to the form's target.
    EXPECT_EQ(grid->columnWidth(0), uAccFunction2::ScaleByPPI(100, s.target, 96));
    EXPECT_EQ(grid->columnWidth(1), uAccFunction2::ScaleByPPI(50, s.target, 96));
    EXPECT_EQ(grid->verticalHeader()->defaultSectionSize(), uAccFunction2::ScaleByPPI(20, s.target, 96));
    // The minimum size is 60 % of the size before scaling.
    EXPECT_EQ(form.minimumSize(), QSize(360, 240));
    EXPECT_EQ(form.font().pointSize(), 12);
}

TEST(TBSDI, OtherDataSetsKeepTheirLabelsAndDialogsHaveNoMinimum) {
    test::SavedGlobals keep;
    AccInf.IryouHoujin = 0;
    SampleForm form(bsDialog);
    form.ManualFree = true;
    auto* label = new QLabel("支店", &form);
    form.show();
    EXPECT_EQ(label->text(), QString("支店"));
    EXPECT_EQ(form.minimumSize(), QSize(0, 0));
}

TEST(TBSDI, SetFormPositionCentresOnTheMainForm) {
    test::SavedGlobals keep;
    SysDef.FrameHeight = 4;
    QWidget main;
    main.setGeometry(100, 50, 800, 600);
    main.show();
    // Sets the form that mode 2 centres on; it is cleared again at the end.
    SetMainForm(&main);
    SampleForm form(bsDialog);
    form.ManualFree = true;
    form.resize(400, 300);
    form.SetFormPosition(0, 0, 0, 0, 2);
    // Mode 2 centres the form: (800 − 400) / 2 = 200 and (600 − 300) / 2 = 150 from the main
    // form's corner.
    EXPECT_EQ(form.pos(), QPoint(main.x() + 200, main.y() + 150));
    SetMainForm(nullptr);
}

// A dialog border, as the framework's dialogs and boxes have: a title with the system menu and the
// close box, no minimise and no maximise (Qt adds its own buttons unless the hints are customised); the
// framework's boxes are not resized while shown (a window manager offers to maximise what can be
// resized). A form that may be resized keeps its buttons.
TEST(TBSDI, ADialogBorderHasOnlyTheCloseBox) {
    const Qt::WindowFlags wanted = Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                   Qt::WindowCloseButtonHint;
    SampleForm dialog(bsDialog);
    dialog.resize(320, 200);
    dialog.show();
    EXPECT_EQ(dialog.windowFlags() & wanted, wanted);
    EXPECT_FALSE(dialog.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    // Its window asks for one size while shown; the form itself keeps no minimum, and hidden it may be
    // sized anew for its next showing.
    const QSize shown = dialog.size();
    ASSERT_NE(dialog.windowHandle(), nullptr);
    EXPECT_EQ(dialog.windowHandle()->minimumSize(), shown);
    EXPECT_EQ(dialog.windowHandle()->maximumSize(), shown);
    EXPECT_EQ(dialog.minimumSize(), QSize(0, 0));
    dialog.hide();
    // Hiding releases the pin, so a resize before the next show takes effect, and the new size is
    // pinned in turn.
    EXPECT_EQ(dialog.windowHandle()->minimumSize(), QSize(0, 0));
    dialog.resize(shown + QSize(40, 30));
    dialog.show();
    EXPECT_EQ(dialog.size(), shown + QSize(40, 30));
    EXPECT_EQ(dialog.windowHandle()->maximumSize(), shown + QSize(40, 30));
    dialog.hide();

    SampleForm window(bsSizeable);
    window.resize(320, 200);
    window.show();
    // A sizeable form keeps its maximise button, and its window's minimum differs from its
    // maximum.
    EXPECT_TRUE(window.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_NE(window.windowHandle()->minimumSize(), window.windowHandle()->maximumSize());
    window.hide();

    // TPlainForm pins the widget's own minimum and maximum, not only the window handle's.
    TPlainForm plain;
    plain.resize(300, 150);
    plain.show();
    EXPECT_EQ(plain.windowFlags() & wanted, wanted);
    EXPECT_FALSE(plain.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_EQ(plain.minimumSize(), plain.maximumSize());
    plain.hide();
    // Hidden, it may lay itself out anew for its next showing.
    plain.resize(300, 250);
    EXPECT_EQ(plain.size(), QSize(300, 250));
    plain.show();
    EXPECT_EQ(plain.maximumSize(), QSize(300, 250));
    plain.hide();
}

// A hint longer than its memo holds is shown whole in a smaller font; a short one keeps the memo's
// own size.
TEST(TBSDI, HintMemoShowsEveryLineOfALongHint) {
    SampleForm form(bsDialog);
    form.ManualFree = true;
    auto* memo = new QPlainTextEdit(&form);
    // The four-line hint does not fit this 56-pixel-high memo at pixel size 13. The test expects a
    // font no larger than 13 and a scroll bar with no range, so all lines are in view.
    memo->setGeometry(10, 80, 600, 56);
    memo->setFocusPolicy(Qt::NoFocus);
    QFont own = memo->font();
    own.setPixelSize(13);
    memo->setFont(own);
    auto* shortHint = new TxEdit(&form);
    shortHint->setGeometry(140, 10, 100, 22);
    TBSDI::SetHint(form.edit, "短|一行目の説明です。\r\n二行目の説明です。\r\n三行目の説明です。\r\n"
                               "四行目の説明は長く、行を選択すると元の画面に戻ります。新しい領域への作成は別の画面で行います。");
    TBSDI::SetHint(shortHint, "短|一行だけの説明です。");
    form.HintMemo = memo;
    form.resize(640, 160);
    form.show();
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));

    form.edit->setFocus();
    // Lets the memo lay out its text before the scroll bar's range is read.
    QCoreApplication::processEvents();
    EXPECT_TRUE(memo->toPlainText().startsWith(QStringLiteral("一行目")));
    EXPECT_EQ(memo->verticalScrollBar()->maximum(), 0) << "a line is out of view";
    EXPECT_LE(QFontInfo(memo->font()).pixelSize(), 13);
    shortHint->setFocus();
    QCoreApplication::processEvents();
    // A short hint puts the memo back to its own pixel size of 13.
    EXPECT_EQ(memo->font().pixelSize(), 13);
    EXPECT_EQ(memo->verticalScrollBar()->maximum(), 0);
}
