// Long work on the worker: what it returns and throws reaches the caller, the window thread keeps
// running its timers and painting while it waits, input to the windows is dropped meanwhile (except in
// the window named for a cancel button and while a step handed back to the window thread runs), and a
// cancel button sets the flag the work reads. Started without a wait, the work's outcome reaches a
// callback on the window thread while the caller's own event loop runs; the pause holds the window
// thread in a loop that paints and takes no input.
#include "platform/worker.h"

#include "common/hang_guard.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSemaphore>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace zr {
namespace {

// A bound for waits between the two threads, so that a broken facility fails a test instead of hanging
// it; never reached when the facility works.
constexpr int kBoundMs = 10000;

QThread* windowThread() { return QCoreApplication::instance()->thread(); }

// A window with a button and an edit, counting clicks and paints.
class TestWindow : public QWidget {
public:
    TestWindow() {
        auto* layout = new QVBoxLayout(this);
        button = new QPushButton(QStringLiteral("押す"), this);
        edit = new QLineEdit(this);
        layout->addWidget(button);
        layout->addWidget(edit);
        connect(button, &QPushButton::clicked, this, [this] { ++clicks; });
        resize(200, 100);
    }
    QPushButton* button;
    QLineEdit* edit;
    int clicks = 0;
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override {
        ++paints;
        QPainter(this).fillRect(rect(), Qt::white);
    }
};

// A close request as the window manager's arrives: through the platform's window, which hands it to the
// application as an event of the window system.
void requestCloseLikeTheWindowManager(QWidget* w) { w->windowHandle()->close(); }

class WorkerTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = std::make_unique<TestWindow>();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    // Runs `onWindowThread` from the window thread's event loop while the work waits for it; the work
    // ends once it has run.
    void whileTheWorkRuns(const std::function<void()>& onWindowThread, const WorkerOptions& options = {}) {
        QSemaphore done;
        QTimer::singleShot(0, window.get(), [&] {
            onWindowThread();
            done.release();
        });
        const bool ran = RunOnWorker([&] { return done.tryAcquire(1, kBoundMs); }, options);
        EXPECT_TRUE(ran) << "the window thread did not run its events while the work waited";
    }
    std::unique_ptr<TestWindow> window;
};

TEST_F(WorkerTest, WhatTheWorkReturnsReachesTheCallerFromAThreadOfItsOwn) {
    struct Case {
        const char* name;
        std::function<std::string()> work;
        std::string expected;
    } cases[] = {
        {"text", [] { return std::string("連動データ"); }, "連動データ"},
        {"computed", [] { return std::to_string(6 * 7); }, "42"},
        {"empty", [] { return std::string(); }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QThread* ranOn = nullptr;
        const std::string got = RunOnWorker([&] {
            ranOn = QThread::currentThread();
            return c.work();
        });
        EXPECT_EQ(got, c.expected);
        EXPECT_NE(ranOn, windowThread());
        EXPECT_NE(ranOn, nullptr);
    }
    // A result that can only be moved, and a work without a result that leaves its mark.
    std::unique_ptr<int> moved = RunOnWorker([] { return std::make_unique<int>(7); });
    ASSERT_TRUE(moved);
    EXPECT_EQ(*moved, 7);
    int mark = 0;
    RunOnWorker([&] { mark = 3; });
    EXPECT_EQ(mark, 3);
}

TEST_F(WorkerTest, WorkStartedOnTheWorkerRunsInPlace) {
    QThread* outer = nullptr;
    QThread* inner = nullptr;
    RunOnWorker([&] {
        outer = QThread::currentThread();
        EXPECT_FALSE(OnWindowThread());
        RunOnWorker([&] { inner = QThread::currentThread(); });
    });
    EXPECT_TRUE(OnWindowThread());
    EXPECT_NE(outer, windowThread());
    EXPECT_EQ(inner, outer);
}

struct CodedError : std::runtime_error {
    CodedError(const std::string& text, int code) : std::runtime_error(text), code(code) {}
    int code;
};

TEST_F(WorkerTest, AnExceptionOfTheWorkReachesTheCallerAsItWasThrown) {
    struct Case {
        const char* name;
        std::function<void()> runAndCatch;   // runs a throwing work through the facility and checks the catch
    };
    const std::vector<Case> cases = {
        {"a standard error keeps its text",
         [] {
             try {
                 RunOnWorker([] { throw std::runtime_error("ファイルを作成できません。"); });
                 ADD_FAILURE() << "nothing thrown";
             } catch (const std::runtime_error& e) {
                 EXPECT_STREQ(e.what(), "ファイルを作成できません。");
             }
         }},
        {"a type of the program keeps its type and fields",
         [] {
             try {
                 RunOnWorker([]() -> int { throw CodedError("減価償却資産の取得に失敗しました。", 7); });
                 ADD_FAILURE() << "nothing thrown";
             } catch (const CodedError& e) {
                 EXPECT_EQ(e.code, 7);
                 EXPECT_STREQ(e.what(), "減価償却資産の取得に失敗しました。");
             }
         }},
        {"something not derived from std::exception",
         [] {
             try {
                 RunOnWorker([] { throw 42; });
                 ADD_FAILURE() << "nothing thrown";
             } catch (int v) {
                 EXPECT_EQ(v, 42);
             }
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.runAndCatch();
        // The wait is over: the windows take input again.
        window->edit->clear();
        QTest::keyClick(window->edit, Qt::Key_A);
        EXPECT_EQ(window->edit->text(), "a");
    }
}

TEST_F(WorkerTest, WindowThreadRunsItsTimersAndPaintsWhileTheWorkRuns) {
    int ticks = 0;
    QSemaphore seen;
    const int paintsBefore = window->paints;
    QTimer timer;
    timer.setInterval(5);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        ++ticks;
        window->update();
        if (ticks >= 5 && window->paints >= paintsBefore + 2 && seen.available() == 0)
            seen.release();
    });
    timer.start();
    const bool sawThem = RunOnWorker([&] { return seen.tryAcquire(1, kBoundMs); });
    timer.stop();
    EXPECT_TRUE(sawThem) << "ticks " << ticks << ", paints " << window->paints - paintsBefore;
}

// Input during the wait: each kind is dropped while the work runs and acts afterwards; a control the
// program closes is no input and goes.
TEST_F(WorkerTest, InputToTheWindowsIsDroppedWhileTheWorkRuns) {
    struct Case {
        const char* name;
        std::function<void(TestWindow&)> send;
        std::function<bool(TestWindow&)> acted;
        bool droppedWhileWaiting;
    } cases[] = {
        {"a click on a button", [](TestWindow& w) { QTest::mouseClick(w.button, Qt::LeftButton); },
         [](TestWindow& w) { return w.clicks == 1; }, true},
        {"a key in an edit", [](TestWindow& w) { QTest::keyClick(w.edit, Qt::Key_X); },
         [](TestWindow& w) { return w.edit->text() == "x"; }, true},
        {"Space on a focused button", [](TestWindow& w) {
             w.button->setFocus();
             QTest::keyClick(w.button, Qt::Key_Space);
         },
         [](TestWindow& w) { return w.clicks == 1; }, true},
        {"the window manager's close request", [](TestWindow& w) { requestCloseLikeTheWindowManager(&w); },
         [](TestWindow& w) { return !w.isVisible(); }, true},
        {"a close of a control, which is not input", [](TestWindow& w) { w.edit->close(); },
         [](TestWindow& w) { return w.edit->isHidden(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        ASSERT_FALSE(c.acted(*window));
        whileTheWorkRuns([&] { c.send(*window); });
        EXPECT_EQ(c.acted(*window), !c.droppedWhileWaiting) << "during the wait";
        if (c.droppedWhileWaiting) {
            c.send(*window);
            EXPECT_TRUE(c.acted(*window)) << "after the wait";
        }
    }
}

// A cancel button in the window named for it takes its click; the work reads the flag at its next step.
TEST_F(WorkerTest, CancelButtonOfTheNamedWindowSetsTheFlagTheWorkReads) {
    struct Case {
        const char* name;
        bool clickCancel;   // else the other window's button
        int stepsDone;
    } cases[] = {
        {"cancel clicked: the work stops before its next step", true, 1},
        {"a click elsewhere is dropped: the work runs to its end", false, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        CancelFlag flag;
        QWidget progress;
        auto* cancel = new QPushButton(QStringLiteral("キャンセル"), &progress);
        QObject::connect(cancel, &QPushButton::clicked, [&] { flag.cancel(); });
        progress.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&progress));
        WorkerOptions options;
        options.inputWindow = &progress;
        const int stepsDone = RunOnWorker(
            [&] {
                int done = 0;
                for (int step = 1; step <= 5 && !flag.cancelled(); ++step) {
                    if (step == 1) {
                        // The operator clicks while the work runs (the window thread waits for it).
                        QSemaphore clicked;
                        RunOnWindowThread([&] {
                            QTimer::singleShot(0, &progress, [&] {
                                QTest::mouseClick(c.clickCancel ? cancel : window->button, Qt::LeftButton);
                                clicked.release();
                            });
                        });
                        if (!clicked.tryAcquire(1, kBoundMs))
                            return -1;
                    }
                    ++done;
                }
                return done;
            },
            options);
        EXPECT_EQ(stepsDone, c.stepsDone);
        EXPECT_EQ(flag.cancelled(), c.clickCancel);
        EXPECT_EQ(window->clicks, 0) << "the other window took no click";
    }
}

// A step handed back runs on the window thread, where its box can be answered; afterwards the windows
// are closed to input again. Its exception reaches the work, and through it the caller.
TEST_F(WorkerTest, StepHandedBackRunsOnTheWindowThreadWithInputOpen) {
    QThread* stepThread = nullptr;
    QString typedInStep;
    QSemaphore keySentAfter;
    TestWindow other;
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    RunOnWorker([&] {
        RunOnWindowThread([&] {
            stepThread = QThread::currentThread();
            QTest::keyClick(window->edit, Qt::Key_S);
            typedInStep = window->edit->text();
            // A window the step closes goes, although Qt hands its close over as the window system's.
            other.close();
        });
        // Back on the worker: a key sent now is dropped again.
        RunOnWindowThread([&] {
            QTimer::singleShot(0, window.get(), [&] {
                QTest::keyClick(window->edit, Qt::Key_T);
                keySentAfter.release();
            });
        });
        EXPECT_TRUE(keySentAfter.tryAcquire(1, kBoundMs));
    });
    EXPECT_EQ(stepThread, windowThread());
    EXPECT_EQ(typedInStep, "s");
    EXPECT_EQ(window->edit->text(), "s");
    EXPECT_FALSE(other.isVisible());

    bool reachedWork = false;
    try {
        RunOnWorker([&] {
            try {
                RunOnWindowThread([] { throw CodedError("ﾃﾞｰﾀﾍﾞｰｽ ｴﾗｰ", 16); });
            } catch (const CodedError& e) {
                reachedWork = e.code == 16;
                throw;
            }
        });
        ADD_FAILURE() << "nothing thrown";
    } catch (const CodedError& e) {
        EXPECT_EQ(e.code, 16);
    }
    EXPECT_TRUE(reachedWork);

    // Called on the window thread itself, the step runs in place.
    QThread* inPlace = nullptr;
    RunOnWindowThread([&] { inPlace = QThread::currentThread(); });
    EXPECT_EQ(inPlace, windowThread());
}

// A handed-back step that waits for long work of its own closes the windows to input again for that
// wait (the window the inner wait names keeps it, though the outer wait named none) and has its input
// back once the wait is over.
TEST_F(WorkerTest, WaitInsideAHandedBackStepClosesInputAgainForItsLength) {
    QWidget progress;
    auto* cancel = new QPushButton(QStringLiteral("キャンセル"), &progress);
    int cancels = 0;
    QObject::connect(cancel, &QPushButton::clicked, [&] { ++cancels; });
    progress.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&progress));
    struct Case {
        const char* name;
        bool pause;   // else a worker wait naming the progress window
        int cancelsInWait;
    } cases[] = {{"a worker wait inside the step", false, 1}, {"a painting pause inside the step", true, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window->clicks = 0;
        cancels = 0;
        int clicksInWait = -1, cancelsInWait = -1, clicksAfter = -1;
        RunOnWorker([&] {
            RunOnWindowThread([&] {
                QSemaphore clicked;
                QTimer::singleShot(0, window.get(), [&] {
                    QTest::mouseClick(window->button, Qt::LeftButton);
                    QTest::mouseClick(cancel, Qt::LeftButton);
                    clicked.release();
                });
                if (c.pause) {
                    PauseWindowThread(50);
                } else {
                    WorkerOptions inner;
                    inner.inputWindow = &progress;
                    RunOnWorker([&] { clicked.tryAcquire(1, kBoundMs); }, inner);
                }
                clicksInWait = window->clicks;
                cancelsInWait = cancels;
                QTest::mouseClick(window->button, Qt::LeftButton);
                clicksAfter = window->clicks;
            });
        });
        EXPECT_EQ(clicksInWait, 0) << "a click reached a window during the step's own wait";
        EXPECT_EQ(cancelsInWait, c.cancelsInWait);
        EXPECT_EQ(clicksAfter, 1) << "the step's input stayed closed after its wait";
    }
}

// Started without a wait: the caller returns before the work ends, the outcome arrives on the window
// thread in the caller's own event loop, with the result or the exception the work let pass.
TEST_F(WorkerTest, StartedWorkHandsItsOutcomeToTheWindowThreadLater) {
    struct Seen {
        bool called = false;
        QThread* calledOn = nullptr;
        std::string value;
        std::string error;
    };
    struct Case {
        const char* name;
        std::function<std::unique_ptr<int>()> work;
        std::string value;
        std::string error;
    } cases[] = {
        {"a result that can only be moved", [] { return std::make_unique<int>(42); }, "42", ""},
        {"an exception keeps its type and text",
         []() -> std::unique_ptr<int> { throw CodedError("印刷を開始できません。", 3); }, "", "3:印刷を開始できません。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto release = std::make_shared<QSemaphore>();
        auto seen = std::make_shared<Seen>();
        QThread* ranOn = nullptr;
        StartOnWorker(
            window.get(),
            [release, &ranOn, work = c.work] {
                ranOn = QThread::currentThread();
                // Held until the caller has returned: the start does not wait for the work.
                if (!release->tryAcquire(1, kBoundMs))
                    throw std::runtime_error("never released");
                return work();
            },
            [seen](WorkerOutcome<std::unique_ptr<int>> outcome) {
                seen->called = true;
                seen->calledOn = QThread::currentThread();
                try {
                    seen->value = std::to_string(*outcome.take());
                } catch (const CodedError& e) {
                    seen->error = std::to_string(e.code) + ":" + e.what();
                }
            });
        EXPECT_FALSE(seen->called) << "the outcome came before the caller returned";
        release->release();
        ASSERT_TRUE(QTest::qWaitFor([&] { return seen->called; }, kBoundMs));
        EXPECT_EQ(seen->calledOn, windowThread());
        EXPECT_NE(ranOn, windowThread());
        EXPECT_EQ(seen->value, c.value);
        EXPECT_EQ(seen->error, c.error);
    }
}

// Until the outcome arrives the windows take no input except the named window's; in the callback
// they take it again (its box must be answerable). A destroyed context gets no callback.
TEST_F(WorkerTest, StartedWorkKeepsInputClosedUntilItsOutcome) {
    QWidget progress;
    auto* cancel = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"), &progress);
    CancelFlag flag;
    QObject::connect(cancel, &QPushButton::clicked, [&] { flag.cancel(); });
    progress.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&progress));
    WorkerOptions options;
    options.inputWindow = &progress;
    auto clicked = std::make_shared<QSemaphore>();
    bool done = false;
    int clicksInCallback = -1;
    StartOnWorker(
        window.get(),
        [&flag, clicked] {
            clicked->tryAcquire(1, kBoundMs);
            return flag.cancelled();
        },
        [&](WorkerOutcome<bool> outcome) {
            EXPECT_TRUE(outcome.take()) << "the cancel button's click reached the work";
            QTest::mouseClick(window->button, Qt::LeftButton);
            clicksInCallback = window->clicks;
            done = true;
        },
        options);
    QTest::mouseClick(window->button, Qt::LeftButton);
    QTest::mouseClick(cancel, Qt::LeftButton);
    EXPECT_EQ(window->clicks, 0) << "a click outside the named window was taken";
    clicked->release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, kBoundMs));
    EXPECT_EQ(clicksInCallback, 1);

    auto ended = std::make_shared<QSemaphore>();
    bool calledAfterDestroy = false;
    auto context = std::make_unique<QObject>();
    StartOnWorker(
        context.get(), [ended] { ended->tryAcquire(1, kBoundMs); },
        [&](WorkerOutcome<void>) { calledAfterDestroy = true; });
    context.reset();
    ended->release();
    // The end is seen when input opens again.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            QTest::mouseClick(window->button, Qt::LeftButton);
            return window->clicks > 1;
        },
        kBoundMs));
    EXPECT_FALSE(calledAfterDestroy);
}

// The pause runs the window thread's timers and paints, drops input, and ends after its time.
TEST_F(WorkerTest, PauseKeepsTheWindowsPaintedAndTakesNoInput) {
    int ticks = 0;
    QTimer timer;
    timer.setInterval(5);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        ++ticks;
        if (ticks == 1)
            QTest::mouseClick(window->button, Qt::LeftButton);
    });
    timer.start();
    QElapsedTimer clock;
    clock.start();
    PauseWindowThread(100);
    timer.stop();
    EXPECT_GE(clock.elapsed(), 100);
    EXPECT_GE(ticks, 1);
    EXPECT_EQ(window->clicks, 0);
    QTest::mouseClick(window->button, Qt::LeftButton);
    EXPECT_EQ(window->clicks, 1);
}


// Once the program has asked to end (the report of a lost server connection does, after its box), every
// event loop returns at once. A wait begun or going on then still serves the steps its work hands back and
// returns when the work has ended, so that the operation ends with its failure and the ending takes its
// course; it used to spin in place, handing nothing over, and never returned.
TEST_F(WorkerTest, WaitStillServesItsWorkAndReturnsAfterTheProgramAskedToEnd) {
    test::HangGuard guard(60, "a wait after the program asked to end");
    struct Case {
        const char* name;
        bool endAskedDuringTheWait;   // else before the wait begins
    } cases[] = {{"ending asked while the work runs", true}, {"ending asked before the wait", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QSemaphore endAsked;
        if (c.endAskedDuringTheWait) {
            QTimer::singleShot(0, window.get(), [&] {
                QCoreApplication::exit(0);
                endAsked.release();
            });
        } else {
            QCoreApplication::exit(0);
            endAsked.release();
        }
        int stepsOnWindowThread = 0;
        const int result = RunOnWorker([&] {
            if (!endAsked.tryAcquire(1, kBoundMs))
                return -1;
            for (int i = 0; i < 3; ++i)
                RunOnWindowThread([&] { stepsOnWindowThread += OnWindowThread() ? 1 : 0; });
            return 7;
        });
        EXPECT_EQ(result, 7);
        EXPECT_EQ(stepsOnWindowThread, 3);
        // A pause between retries keeps its length instead of returning at once.
        QElapsedTimer paused;
        paused.start();
        PauseWindowThread(50);
        EXPECT_GE(paused.elapsed(), 50);
        // The application's own loop ends the program later; here its flag is taken back for the next case.
        QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
        QCoreApplication::exec();
    }
}

} // namespace
} // namespace zr
