// The ending on a terminating signal: where the event loop counts as at rest, and what a step does there.
#include "app/SignalEnding.h"

#include <QDialog>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

namespace zr::app {
namespace {

TEST(SignalEnding, NextStepDependsOnWhatRunsBelowTheEventLoop) {
    struct Case {
        const char* name;
        TEndingState state;
        TEndingStep step;
    };
    const Case cases[] = {
        {"main loop at rest", {1, 1, 0, true}, TEndingStep::CloseMain},
        {"main loop, main form gone", {1, 1, 0, false}, TEndingStep::Wait},
        {"handler processing events in the main loop", {2, 1, 0, true}, TEndingStep::Wait},
        {"a box's loop at rest", {1, 2, 1, true}, TEndingStep::AnswerModal},
        {"a box over a box", {1, 3, 2, true}, TEndingStep::AnswerModal},
        {"a box's handler processing events", {2, 2, 1, true}, TEndingStep::Wait},
        {"waiting for a worker from the main loop", {1, 2, 0, true}, TEndingStep::Wait},
        {"waiting for a worker from a box's handler", {1, 3, 1, true}, TEndingStep::Wait},
        {"a box before the main loop runs", {1, 1, 1, false}, TEndingStep::AnswerModal},
        {"events processed outside any loop", {1, 0, 0, true}, TEndingStep::Wait},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(NextEndingStep(c.state), c.step);
    }
}

// The whole way from the main loop: a box open from a handler is answered as by Esc, the handler ends,
// the main form is marked cancelled and closed.
TEST(SignalEnding, AnswersTheOpenBoxThenClosesTheMainForm) {
    QWidget main;
    main.show();
    int result = 0;
    int boxAnswer = -1;
    bool closedAfterTheBox = false;
    // Offscreen, the events of the innermost loop are delivered one by one: the step's own is the only one.
    TSignalEnding ending([] { return 1; });
    ending.setMainForm(&main, [&] { result = 1; });
    // Every timer of the test is bound to the main form, so none outlives the test.
    QTimer::singleShot(0, &main, [&] {
        QDialog box(&main);
        box.setModal(true);
        QTimer::singleShot(0, &main, [&] { ending.request(); });
        boxAnswer = box.exec();
        closedAfterTheBox = main.isVisible();
    });
    QTimer::singleShot(5000, &main, [] { QCoreApplication::exit(1); });
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!main.isVisible())
            QCoreApplication::exit(0);
    });
    watch.start(10);
    EXPECT_EQ(QCoreApplication::exec(), 0) << "the main form stayed open";
    EXPECT_EQ(boxAnswer, QDialog::Rejected);
    EXPECT_TRUE(closedAfterTheBox) << "the main form waited for the box's handler";
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(ending.requested());
}

} // namespace
} // namespace zr::app
