/*
 * Exercises TxPlButton on a small dialog: how clicks and keys end a modal loop through
 * ModalResult, how the HasFocus switch changes focus, tabbing and key handling, and how the face
 * is painted and laid out. ButtonForm builds the dialog, and execWith runs it modally with a test
 * action. The action is posted so it runs only once the loop is running, and a fallback result
 * keeps a hung dialog from blocking the suite. The static helpers GradientColor, EvenPositions and
 * CenteredCaptionTop are checked with worked numbers.
 */
#include "ui/xPlButton.h"

#include "ui/SDI.h"
#include "ui/xEdit.h"

#include <QApplication>
#include <QImage>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace zr;

namespace {

// The edit gives focus somewhere to sit other than the button, which the focus, tab and painting
// tests rely on. The OK button carries mrOk, so a click ends the modal loop with that result.
struct ButtonForm : TBSDI {
    ButtonForm() : TBSDI(nullptr, bsDialog) {
        edit = new TxEdit(this);
        edit->setGeometry(10, 10, 100, 22);
        ok = new TxPlButton(this);
        ok->setObjectName("OK");
        ok->setGeometry(10, 40, 75, 26);
        ok->ModalResult = mrOk;
        InitOK = true;
        ManualFree = true;
    }
    TxEdit* edit;
    TxPlButton* ok;
};

// Runs the form modally with `action` done inside its loop; a form the action left open ends with 99
// instead of waiting for ever.
int execWith(TBSDI& form, std::function<void()> action) {
    // A zero-delay timer fires only when the event loop started by exec() processes events, so the
    // action runs inside the modal loop. With the form as context, the call is dropped if the form
    // is gone first.
    QTimer::singleShot(0, &form, [&form, action] {
        QApplication::setActiveWindow(&form);
        action();
        // An action that did not close the form ends with 99. Expecting 99 therefore means no
        // click reached the form.
        if (form.isVisible())
            form.done(99);
    });
    return form.exec();
}

void activate(QWidget* w) {
    w->show();
    QApplication::setActiveWindow(w);
    // Waits until the window is really active, because the focus and key tests below depend on it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
}

} // namespace

TEST(TxPlButton, ClickingAButtonWithModalResultOneEndsTheModalLoopWithOne) {
    ButtonForm form;
    int clicks = 0;
    form.ok->OnClick = [&](QObject* sender) {
        ++clicks;
        EXPECT_EQ(sender, form.ok);
        EXPECT_EQ(form.ModalResult, mrOk) << "the form holds the result while the handler runs";
    };
    // The expected exec() result comes from the button's ModalResult, applied after OnClick
    // returns.
    EXPECT_EQ(execWith(form, [&] { QTest::mouseClick(form.ok, Qt::LeftButton); }), mrOk);
    EXPECT_EQ(clicks, 1);
}

TEST(TxPlButton, AHandlerThatTakesTheResultBackKeepsTheDialogOpen) {
    ButtonForm form;
    bool openAfterClick = false;
    // Putting mrNone back into the form from inside the handler cancels the close the click would
    // have made.
    form.ok->OnClick = [&](QObject*) { form.ModalResult = mrNone; };
    EXPECT_EQ(execWith(form,
                       [&] {
                           QTest::mouseClick(form.ok, Qt::LeftButton);
                           openAfterClick = form.isVisible();
                           // Closing with mrNo tells this path apart from both mrOk and the 99
                           // fallback.
                           form.done(mrNo);
                       }),
              mrNo);
    EXPECT_TRUE(openAfterClick);
}

TEST(TxPlButton, EnterOnTheFocusedButtonClicksAndWithoutHasFocusOnlyRunsTheHandler) {
    {
        ButtonForm form;
        EXPECT_EQ(execWith(form,
                           [&] {
                               form.ok->setFocus();
                               QTest::keyClick(form.ok, Qt::Key_Return);
                           }),
                  mrOk);
    }
    {
        // Without HasFocus the dialog key is not answered; the key-down still runs the handler, and the
        // modal result is not applied.
        ButtonForm form;
        form.ok->SetHasFocus(false);
        int clicks = 0;
        bool open = false;
        form.ok->OnClick = [&](QObject*) { ++clicks; };
        EXPECT_EQ(execWith(form,
                           [&] {
                               form.ok->setFocus();
                               QTest::keyClick(form.ok, Qt::Key_Return);
                               open = form.isVisible();
                               form.done(mrCancel);
                           }),
                  mrCancel);
        EXPECT_EQ(clicks, 1);
        EXPECT_TRUE(open);
    }
}

// Keys on the focused buttons of a form, as the operator uses them: Space and Enter press a panel
// button; Enter presses a plain push button too, which Qt leaves to default buttons of dialogs.
TEST(TxPlButton, KeysOnFocusedButtons) {
    // plain picks the Qt push button instead of the panel button. The result is mrOk when the
    // panel button's ModalResult closed the form, 77 when the push button's slot did, and 99 when
    // nothing closed it.
    struct Case { const char* what; bool plain; Qt::Key key; Qt::KeyboardModifiers mods; int clicks; int result; };
    const Case cases[] = {
        {"Space on a panel button", false, Qt::Key_Space, {}, 1, mrOk},
        {"Enter on a panel button", false, Qt::Key_Return, {}, 1, mrOk},
        {"Ctrl+Space on a panel button", false, Qt::Key_Space, Qt::ControlModifier, 0, 99},
        {"Enter on a push button", true, Qt::Key_Return, {}, 1, 77},
        {"keypad Enter on a push button", true, Qt::Key_Enter, Qt::KeypadModifier, 1, 77},
        {"Shift+Enter on a push button", true, Qt::Key_Return, Qt::ShiftModifier, 0, 99},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ButtonForm form;
        auto* push = new QPushButton(QStringLiteral("実行"), &form);
        push->setGeometry(100, 40, 75, 26);
        // Without auto-default, a focused push button is not made the dialog's default. Any Enter
        // that clicks it therefore comes from the form's own key handling.
        push->setAutoDefault(false);
        int clicks = 0;
        form.ok->OnClick = [&](QObject*) { ++clicks; };
        // The slot both counts the click and closes the form with 77, so one expected value checks
        // both.
        QObject::connect(push, &QPushButton::clicked, &form, [&] { ++clicks; form.done(77); });
        QWidget* target = c.plain ? static_cast<QWidget*>(push) : form.ok;
        EXPECT_EQ(execWith(form,
                           [&] {
                               target->setFocus();
                               QTest::keyClick(target, c.key, c.mods);
                           }),
                  c.result);
        EXPECT_EQ(clicks, c.clicks);
    }
}

// The focus mark shows on the button's light gradient: the focused face differs from the unfocused
// one along the inset frame, in dark pixels.
TEST(TxPlButton, FocusMarkShowsOnTheGradient) {
    ButtonForm form;
    form.resize(200, 100);
    activate(&form);
    form.edit->setFocus();
    // Lets the focus change and its repaint settle before grab() captures the face.
    QCoreApplication::processEvents();
    const QImage plain = form.ok->grab().toImage();
    form.ok->setFocus();
    QCoreApplication::processEvents();
    ASSERT_TRUE(form.ok->hasFocus());
    const QImage focused = form.ok->grab().toImage();
    int dark = 0;
    // Scans row 3, skipping 3 pixels at each edge, for pixels that changed and are dark. For the
    // 75-pixel button that is 69 pixels, and more than (75−6)/4 = 17 must qualify.
    for (int x = 3; x < focused.width() - 3; ++x) {
        const QColor c = focused.pixelColor(x, 3);
        if (c != plain.pixelColor(x, 3) && c.lightness() < 100)
            ++dark;
    }
    EXPECT_GT(dark, (focused.width() - 6) / 4) << "a dotted dark line along the top of the frame";
}

TEST(TxPlButton, WithoutHasFocusAClickTakesNoFocus) {
    ButtonForm form;
    form.setModal(false);
    form.ok->ModalResult = mrNone;
    activate(&form);
    form.edit->setFocus();
    form.ok->SetHasFocus(false);
    int clicks = 0;
    form.ok->OnClick = [&](QObject*) { ++clicks; };
    // Press and release are sent separately so the Pressed state can be checked between them.
    QTest::mousePress(form.ok, Qt::LeftButton);
    EXPECT_TRUE(form.ok->Pressed());
    QTest::mouseRelease(form.ok, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
    // With HasFocus off, the click fires OnClick but focus stays in the edit. Once HasFocus is
    // back on, a click moves focus to the button.
    EXPECT_TRUE(form.edit->hasFocus());
    EXPECT_FALSE(form.ok->Pressed());

    form.ok->SetHasFocus(true);
    QTest::mouseClick(form.ok, Qt::LeftButton);
    EXPECT_TRUE(form.ok->hasFocus());
    EXPECT_EQ(clicks, 2);
}

// Tab stops only where the focus shows: a button without HasFocus is passed by, one with it is reached.
TEST(TxPlButton, TabReachesOnlyAButtonThatShowsItsFocus) {
    for (const bool hasFocus : {false, true}) {
        SCOPED_TRACE(hasFocus);
        ButtonForm form;
        form.setModal(false);
        form.ok->SetHasFocus(hasFocus);
        auto* after = new TxEdit(&form);
        after->setGeometry(10, 80, 100, 22);
        activate(&form);
        // The edit takes focus first, then Tab moves on. The expected stop is the button, or the
        // later edit when the button is passed by.
        form.edit->setFocus(Qt::TabFocusReason);
        QTest::keyClick(form.edit, Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), hasFocus ? static_cast<QWidget*>(form.ok) : after);
    }
}

TEST(TxPlButton, ConstructionDefaultsAndCaptionFromName) {
    // Built without a parent, so only the control's own defaults show.
    TxPlButton b;
    EXPECT_EQ(b.size(), QSize(75, 26));
    EXPECT_TRUE(b.Gradation());
    EXPECT_EQ(b.GradBeginColor(), QColor(0xFF, 0xFF, 0xFF));
    EXPECT_EQ(b.GradEndColor(), QColor(0xC0, 0xC0, 0xC0));
    EXPECT_TRUE(b.HasFocus());
    EXPECT_EQ(b.CaptionLineSpace(), 4);
    EXPECT_TRUE(b.CaptionVertCenter());
    EXPECT_EQ(b.Image.Left(), 10);
    // The caption follows the object name only until one is set explicitly. After that, renaming
    // leaves it alone.
    b.setObjectName("F12");
    EXPECT_EQ(b.CaptionA.Caption(), "F12");
    b.CaptionA.SetCaption("F12:閉じる");
    b.setObjectName("Renamed");
    EXPECT_EQ(b.CaptionA.Caption(), "F12:閉じる") << "a given caption stays";
}

TEST(TxPlButton, GradientRowsRunFromBeginToEnd) {
    const QColor begin(0xFF, 0xFF, 0xFF), end(0xC0, 0xC0, 0xC0);
    // The first row gives the begin color and the last row (height − 1 = 25) gives the end color.
    // With height 1 the formula's divisor would be zero, and the expected color is begin.
    EXPECT_EQ(TxPlButton::GradientColor(0, 26, begin, end), begin);
    EXPECT_EQ(TxPlButton::GradientColor(25, 26, begin, end), end);
    // Row 10 of 26: 255 + 10 × (192 − 255) ÷ 25 = 255 − 25 (toward zero) = 230.
    EXPECT_EQ(TxPlButton::GradientColor(10, 26, begin, end), QColor(230, 230, 230));
    EXPECT_EQ(TxPlButton::GradientColor(0, 1, begin, end), begin);

    // The painted face shows it.
    TxPlButton b;
    b.resize(75, 26);
    const QImage face = b.grab().toImage();
    // Column 37 is mid-face, and row 10 shows the same 230 gray as GradientColor(10, 26, …), so
    // painting uses that function row by row.
    EXPECT_EQ(QColor(face.pixel(37, 10)), QColor(230, 230, 230));
}

TEST(TxPlButton, EvenCaptionSpreadsCharactersOverTheWidth) {
    // Two characters: the first starts at Left + 2, the second ends at width − Right − 2.
    const std::vector<int> xs = TxPlButton::EvenPositions({12, 12}, 100, 5, 7);
    ASSERT_EQ(xs.size(), 2u);
    EXPECT_EQ(xs[0], 7);
    EXPECT_EQ(xs[1] + 12, 100 - 7 - 2);
    // Three characters with an odd remainder: the first gap takes the extra pixel.
    const std::vector<int> ys = TxPlButton::EvenPositions({10, 10, 10}, 75, 0, 0); // span 71, free 41
    EXPECT_EQ(ys, (std::vector<int>{2, 2 + 10 + 20 + 1, 2 + 10 + 20 + 1 + 10 + 20}));
}

TEST(TxPlButton, SingleCentredLineSitsOnePixelBelowTheMiddle) {
    // With false, one 13-pixel line in 26 gives (26 − 13)/2 + 1 = 7. With true, two 13-pixel lines
    // plus the 4-pixel space in 40 gives (40 − 26 − 4)/2 = 5.
    EXPECT_EQ(TxPlButton::CenteredCaptionTop(26, 13, 4, false), (26 - 13) / 2 + 1);
    EXPECT_EQ(TxPlButton::CenteredCaptionTop(40, 13, 4, true), (40 - 26 - 4) / 2);
}

TEST(TxPlButton, RoundStyleShapesTheWindowAndLeavingItRemovesTheShape) {
    TxPlButton b;
    b.resize(75, 26);
    // The round style sets a window mask, and switching back to bsNormal clears it.
    b.SetButtonStyle(bsRoundRect);
    EXPECT_FALSE(b.mask().isEmpty());
    EXPECT_FALSE(b.mask().contains(QPoint(0, 0))) << "the corner is cut";
    b.SetButtonStyle(bsNormal);
    EXPECT_TRUE(b.mask().isEmpty());
}

TEST(TxPlButton, OnlyBitmapsAndIconsAreTakenAsPicture) {
    // The temporary directory and its files are removed when dir goes out of scope.
    QTemporaryDir dir;
    QImage img(8, 8, QImage::Format_RGB32);
    img.fill(Qt::red);
    const QString bmp = dir.filePath("a.bmp"), png = dir.filePath("a.png");
    ASSERT_TRUE(img.save(bmp, "BMP"));
    ASSERT_TRUE(img.save(png, "PNG"));
    TxPlButton b;
    EXPECT_TRUE(b.Image.LoadFromFile(bmp.toStdString()));
    EXPECT_EQ(b.Image.PictureSize(), QSize(8, 8));
    // The PNG is refused even after the BMP had loaded, and HasPicture then reports false, so a
    // failed load leaves no picture behind.
    EXPECT_FALSE(b.Image.LoadFromFile(png.toStdString()));
    EXPECT_FALSE(b.Image.HasPicture());
}
