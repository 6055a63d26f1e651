/*
 * Tests TxAnimeProgressDialog, a progress window that Execute opens over an owner form. Caption,
 * info line, label position, cancel button and animation are set beforehand; Execute lays the
 * controls out, centres the window, disables the owner, paints, and drops waiting input before it
 * returns. Without OnShow the window stays up until Close or the dialog's destruction gives the
 * owner its input back; with OnShow, Execute runs the handler modally and closes the window
 * afterwards, passing on any exception. Cancelled stays set until the next Execute.
 */
#include "ui/xAnimeProgressDialog.h"
#include "common/test_support.h"

#include <QDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <stdexcept>

using namespace zr;

namespace {

// A screen of the program with a field the operator could type into.
struct OwnerForm {
    // Shown and activated so that keys typed into field would reach it if the form were enabled.
    QDialog form;
    QLineEdit* field = new QLineEdit(&form);
    OwnerForm() {
        form.setGeometry(200, 150, 600, 400);
        form.show();
        form.activateWindow();
    }
};

// Counts the paint events a widget receives.
struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint)
            ++paints;
        // False passes the event on, so counting never changes what is painted.
        return false;
    }
};

} // namespace

TEST(TxAnimeProgressDialog, TheOwnerTakesNoInputWhileItShowsAndCloseGivesItBack) {
    OwnerForm owner;
    TxAnimeProgressDialog progress;
    progress.setCaption(QStringLiteral("データ書き出し"));
    progress.setInfoLabel(QStringLiteral("準備しています"));
    // With an owner, Execute returns with the window open and the owner disabled.
    progress.Execute(&owner.form);

    ASSERT_NE(progress.Handle(), nullptr);
    EXPECT_TRUE(progress.Handle()->isVisible());
    EXPECT_TRUE(progress.Handle()->isEnabled());
    EXPECT_TRUE(progress.Showing());
    EXPECT_EQ(progress.ParentHandle(), &owner.form);
    EXPECT_EQ(progress.Handle()->windowTitle(), QStringLiteral("データ書き出し"));
    EXPECT_EQ(progress.infoLabelControl()->text(), QStringLiteral("準備しています"));
    EXPECT_EQ(progress.Handle()->size(), QSize(380, 100));

    // Keys sent to the disabled owner's field are lost.
    QTest::keyClicks(owner.field, "abc");
    EXPECT_EQ(owner.field->text(), QString());
    EXPECT_FALSE(owner.form.isEnabled());

    // Close answers 0, frees the window and enables the owner again.
    EXPECT_EQ(progress.Close(), 0);
    EXPECT_EQ(progress.Handle(), nullptr);
    EXPECT_FALSE(progress.Showing());
    EXPECT_TRUE(owner.form.isEnabled());
    QTest::keyClicks(owner.field, "abc");
    EXPECT_EQ(owner.field->text(), QStringLiteral("abc"));
}

TEST(TxAnimeProgressDialog, TheInformationLineChangesAndPaintsAtOnce) {
    OwnerForm owner;
    TxAnimeProgressDialog progress;
    progress.Execute(&owner.form);
    PaintCounter counter;
    progress.infoLabelControl()->installEventFilter(&counter);
    // No event processing between the change and the checks: the caller is busy on this thread.
    progress.setInfoLabel(QStringLiteral("固定資産を書き出しています（3/10）"));
    EXPECT_EQ(progress.infoLabelControl()->text(), QStringLiteral("固定資産を書き出しています（3/10）"));
    // The label repainted inside setInfoLabel itself, since no events were processed after it.
    EXPECT_GE(counter.paints, 1);
    progress.Close();
}

// Before the caller's work begins the window has painted, while a click on another window waiting
// meanwhile was dropped, not kept for later.
TEST(TxAnimeProgressDialog, ExecutePaintsTheWindowAndDropsInputBeforeTheWorkBegins) {
    OwnerForm owner;
    QLineEdit elsewhere;
    elsewhere.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&elsewhere));
    // Counts paints of any widget whose window carries the given title; installed on the
    // application, it sees every widget's events.
    struct WindowPaints : QObject {
        QString title;
        int paints = 0;
        bool eventFilter(QObject* o, QEvent* e) override {
            auto* w = qobject_cast<QWidget*>(o);
            paints += e->type() == QEvent::Paint && w && w->window()->windowTitle() == title;
            return false;
        }
    } counter;
    counter.title = QStringLiteral("保存中");
    qApp->installEventFilter(&counter);
    TxAnimeProgressDialog progress;
    progress.setCaption(counter.title);
    // The timer fires at the first event processing, which happens inside Execute, so its keys
    // arrive while the window comes up.
    QTimer::singleShot(0, &elsewhere, [&] { QTest::keyClicks(&elsewhere, "abc"); });
    progress.Execute(&owner.form);
    // Removed before the checks, because the counter lives only in this test.
    qApp->removeEventFilter(&counter);
    EXPECT_GE(counter.paints, 1) << "nothing of the window was painted before the work";
    EXPECT_EQ(elsewhere.text(), QString()) << "keys reached a window while the progress window came up";
    progress.Close();
}

TEST(TxAnimeProgressDialog, AnExceptionFromTheShowHandlerReachesTheCallerAfterTheWindowClosed) {
    OwnerForm owner;
    TxAnimeProgressDialog progress;
    QPointer<QWidget> window;
    bool closedEvent = false;
    progress.OnClose = [&](TxAnimeProgressDialog* sender) { closedEvent = sender == &progress; };
    // The handler runs with the window already visible and modal.
    progress.OnShow = [&](QWidget* sender) {
        window = sender;
        EXPECT_TRUE(sender->isVisible());
        EXPECT_TRUE(sender->isModal());
        throw std::runtime_error("書き出しに失敗しました");
    };
    try {
        progress.Execute(&owner.form);
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "書き出しに失敗しました");
        // By the time the exception reaches the caller the window is destroyed and OnClose has
        // run.
        EXPECT_TRUE(window.isNull()) << "the window still existed";
        EXPECT_EQ(progress.Handle(), nullptr);
    }
    EXPECT_TRUE(closedEvent);

    // A handler that completes ends the modal run the same way, without an exception.
    int calls = 0;
    progress.OnShow = [&](QWidget*) { ++calls; };
    progress.Execute(&owner.form);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(progress.Handle(), nullptr);
}

TEST(TxAnimeProgressDialog, ControlsArrangeByLabelPositionAndCancelButton) {
    // With the cancel button the animation sits at top 16 and the label at 24 beside it or 52
    // below it; without it all move down, the animation by 14 to 30 and the label by 18 to 42 or
    // 70.
    struct Case {
        TxLabelPosition position;
        bool cancel;
        int animeTop, labelLeft, labelTop;
    } cases[] = {
        {TxLabelPosition::xlpRight, true, 16, 60, 24},
        {TxLabelPosition::xlpBottom, true, 16, 20, 52},
        {TxLabelPosition::xlpRight, false, 30, 60, 42},
        {TxLabelPosition::xlpBottom, false, 30, 20, 70},
    };
    OwnerForm owner;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << int(c.position) << c.cancel);
        TxAnimeProgressDialog progress;
        progress.setLabelPosition(c.position);
        progress.setCancelBtnShow(c.cancel);
        progress.Execute(&owner.form);
        // The animation is always 32 by 32 at left 20, and the label always 300 wide, at left 60
        // beside it or 20 below it.
        EXPECT_EQ(progress.animation()->geometry(), QRect(20, c.animeTop, 32, 32));
        EXPECT_EQ(progress.infoLabelControl()->x(), c.labelLeft);
        EXPECT_EQ(progress.infoLabelControl()->y(), c.labelTop);
        EXPECT_EQ(progress.infoLabelControl()->width(), 300);
        EXPECT_EQ(progress.cancelButton() != nullptr, c.cancel);
        if (c.cancel) {
            EXPECT_EQ(progress.cancelButton()->geometry(), QRect(152, 67, 76, 23));
        }
        progress.Close();
    }
}

TEST(TxAnimeProgressDialog, CancelMarksWithoutClosingAndTheNextRunClearsIt) {
    OwnerForm owner;
    TxAnimeProgressDialog progress;
    progress.Execute(&owner.form);
    EXPECT_FALSE(progress.Cancelled());
    // A click sets Cancelled without closing the window.
    QTest::mouseClick(progress.cancelButton(), Qt::LeftButton);
    EXPECT_TRUE(progress.Cancelled());
    EXPECT_TRUE(progress.Handle()->isVisible());

    // Hiding the button now changes nothing until the next run.
    progress.setCancelBtnShow(false);
    // The button made for the current run stays until Close.
    EXPECT_NE(progress.cancelButton(), nullptr);
    progress.Close();
    progress.Execute(&owner.form);
    // Execute clears the flag and builds the controls anew, this time without a button.
    EXPECT_FALSE(progress.Cancelled());
    EXPECT_EQ(progress.cancelButton(), nullptr);
    progress.Close();
}

TEST(TxAnimeProgressDialog, AMissingAnimationFileIsKeptWhileClosedAndDroppedWhileOpen) {
    OwnerForm owner;
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("progress.avi"));
    TxAnimeProgressDialog progress;
    // While closed any path is kept, even one that does not exist.
    progress.setAviFile(missing);
    EXPECT_EQ(progress.AviFile(), missing);
    progress.Execute(&owner.form);
    EXPECT_EQ(progress.AviFile(), QString()); // dropped by Execute, which sets it through the setter
    EXPECT_FALSE(progress.AnimeActive());
    // While open, a missing file is refused again.
    progress.setAviFile(missing);
    EXPECT_EQ(progress.AviFile(), QString());
    progress.Close();

    // An existing file, or a system animation, runs the busy indicator.
    QFile file(missing);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // Once the file exists Execute keeps the path and starts the animation; setAnimeActive(false)
    // stops it while the window is open.
    progress.setAviFile(missing);
    progress.Execute(&owner.form);
    EXPECT_EQ(progress.AviFile(), missing);
    EXPECT_TRUE(progress.AnimeActive());
    progress.setAnimeActive(false);
    EXPECT_FALSE(progress.AnimeActive());
    progress.Close();

    TxAnimeProgressDialog common;
    // A common animation needs no file to run.
    common.setCommonAVI(TCommonAVI::aviFindFolder);
    common.Execute(&owner.form);
    EXPECT_TRUE(common.AnimeActive());
    // The indicator turns with the event loop, as when the caller processes events: waited for, since a
    // loaded machine serves the turning timer late.
    const int before = common.animation()->step();
    EXPECT_TRUE(QTest::qWaitFor([&] { return common.animation()->step() != before; }, 30000));
    common.Close();
}

// The program folder's animation is the program's own: it plays although no such file exists, while
// the same name in any other folder is dropped as above.
TEST(TxAnimeProgressDialog, TheProgramFoldersAnimationPlaysWithoutAFile) {
    OwnerForm owner;
    QTemporaryDir programDir;
    // The program folder is pointed at an empty temporary folder for this test only.
    test::ScopedEnv program("ZARUMI_PROGRAM_DIR", programDir.path().toStdString());
    // The program's own animation name in that folder, checked to be absent.
    const QString own = programDir.filePath(QString::fromLatin1(kProgramAnimationFile));
    ASSERT_FALSE(QFileInfo::exists(own));
    TxAnimeProgressDialog progress;
    progress.setCancelBtnShow(false);
    progress.setAviFile(own);
    progress.Execute(&owner.form);
    EXPECT_EQ(progress.AviFile(), own);
    EXPECT_TRUE(progress.AnimeActive());
    const int before = progress.animation()->step();
    EXPECT_TRUE(QTest::qWaitFor([&] { return progress.animation()->step() != before; }, 30000))
        << "the indicator does not turn with the event loop";
    progress.Close();
}

TEST(TxAnimeProgressDialog, WithoutAnOwnerTheWindowStaysOnTopAndNothingIsDisabled) {
    OwnerForm bystander;
    TxAnimeProgressDialog progress;
    // Execute(nullptr) leaves every window enabled and keeps the progress window above them
    // instead.
    progress.Execute(nullptr);
    EXPECT_EQ(progress.ParentHandle(), nullptr);
    ASSERT_NE(progress.Handle(), nullptr);
    EXPECT_TRUE(progress.Handle()->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(bystander.form.isEnabled());
    const QRect screen = progress.Handle()->screen()->availableGeometry();
    // Centred on the available screen area within 1 pixel, which allows for an odd width or
    // height.
    EXPECT_NEAR(progress.Handle()->frameGeometry().center().x(), screen.center().x(), 1);
    EXPECT_NEAR(progress.Handle()->frameGeometry().center().y(), screen.center().y(), 1);
    progress.Close();
    EXPECT_TRUE(bystander.form.isEnabled());
}

TEST(TxAnimeProgressDialog, TheWindowIsCentredOverItsOwnerAndKeptInsideTheScreen) {
    OwnerForm owner;
    TxAnimeProgressDialog progress;
    progress.Execute(&owner.form);
    const QRect o = owner.form.frameGeometry();
    const QRect w = progress.Handle()->frameGeometry();
    // Centred over the owner's frame within 1 pixel.
    EXPECT_NEAR(w.center().x(), o.center().x(), 1);
    EXPECT_NEAR(w.center().y(), o.center().y(), 1);
    progress.Close();

    // An owner mostly off the screen's edge: the window stays whole on the screen.
    const QRect screen = owner.form.screen()->availableGeometry();
    // The 600 by 400 owner now starts 100 pixels left of the right edge and 60 above the bottom,
    // so its centre lies about 200 pixels past the right edge and 140 below the bottom; centring
    // there would leave the window off the screen, so it is moved back inside the available area.
    owner.form.move(screen.right() - 100, screen.bottom() - 60);
    progress.Execute(&owner.form);
    const QRect edge = progress.Handle()->frameGeometry();
    EXPECT_TRUE(screen.contains(edge)) << edge.x() << "," << edge.y();
    progress.Close();
}

TEST(TxAnimeProgressDialog, DestroyingItWhileOpenGivesTheOwnerBack) {
    OwnerForm owner;
    QPointer<QWidget> window;
    {
        TxAnimeProgressDialog progress;
        progress.Execute(&owner.form);
        // Handle is held in a QPointer so the window's destruction with the dialog can be checked.
        window = progress.Handle();
        EXPECT_FALSE(owner.form.isEnabled());
    }
    // The dialog's destructor enabled the owner and destroyed the open window.
    EXPECT_TRUE(owner.form.isEnabled());
    EXPECT_TRUE(window.isNull());
}
