#include "platform/worker.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QMetaObject>
#include <QThread>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <exception>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

namespace zr {

namespace {

// Steps handed back to the window thread that are running now; while one runs, the windows take input
// (its box must be answerable). Touched on the window thread only.
int handedBackSteps = 0;

class InputBlocker;
// The blockers alive now, oldest first; the newest alone decides (a nested wait names its own window).
// Touched on the window thread only.
std::vector<InputBlocker*> blockers;

// A wait that a handed-back step begins closes the windows to input again for as long as it lasts: the
// step's own long work must not take clicks and keys. The step's input is open again afterwards.
class StepInputClosed {
public:
    StepInputClosed() : outer_(std::exchange(handedBackSteps, 0)) {}
    ~StepInputClosed() { handedBackSteps = outer_; }
    StepInputClosed(const StepInputClosed&) = delete;
    StepInputClosed& operator=(const StepInputClosed&) = delete;

private:
    int outer_;
};

bool isUserInput(const QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::NonClientAreaMouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::InputMethod:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return true;
    // A close request from the window manager; the program's own close() is not spontaneous.
    case QEvent::Close:
        return event->spontaneous();
    default:
        return false;
    }
}

// Drops user input to every window of the application for its lifetime, except input to the one
// window named (and its controls) and input while a handed-back step runs.
class InputBlocker : public QObject {
public:
    InputBlocker(QCoreApplication* app, QWidget* open) : app_(app), open_(open) {
        app_->installEventFilter(this);
        blockers.push_back(this);
    }
    ~InputBlocker() override {
        app_->removeEventFilter(this);
        blockers.erase(std::find(blockers.begin(), blockers.end(), this));
    }
    InputBlocker(const InputBlocker&) = delete;
    InputBlocker& operator=(const InputBlocker&) = delete;

    bool eventFilter(QObject* receiver, QEvent* event) override {
        if (handedBackSteps > 0 || !isUserInput(event) || blockers.back() != this)
            return false;
        return !reachesOpenWindow(receiver);
    }

private:
    bool reachesOpenWindow(QObject* receiver) const {
        if (!open_)
            return false;
        if (auto* w = qobject_cast<QWidget*>(receiver))
            return w == open_ || open_->isAncestorOf(w);
        if (auto* window = qobject_cast<QWindow*>(receiver))
            return window == open_->window()->windowHandle();
        return false;
    }

    QCoreApplication* app_;
    QPointer<QWidget> open_;
};

// The window thread's side of one run: ends the wait when the worker reports its end.
struct WaitState {
    QEventLoop loop;
    bool done = false;
    std::exception_ptr error;
};

} // namespace

bool OnWindowThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

namespace worker_detail {

void RunAndWait(const std::function<void()>& Body, const WorkerOptions& Options) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) {
        Body();
        return;
    }
    WaitState state;
    StepInputClosed closed;
    InputBlocker blocker(app, Options.inputWindow.data());
    std::unique_ptr<QThread> thread(QThread::create([&state, &Body] {
        std::exception_ptr error;
        try {
            Body();
        } catch (...) {
            error = std::current_exception();
        }
        // The end is reported through the window thread's queue: the state is only touched there.
        QMetaObject::invokeMethod(
            &state.loop,
            [&state, error] {
                state.error = error;
                state.done = true;
                state.loop.quit();
            },
            Qt::QueuedConnection);
    }));
    thread->start();
    // The application's exit ends every loop of the thread: the wait goes on until the worker's end has
    // been seen, since the work still uses what the caller owns. Once the exit has been asked for, a loop
    // returns at once without running anything, so the wait runs the events itself, sleeping until the
    // next one (a step handed back, the work's end): it neither spins nor strands the work.
    while (!state.done) {
        state.loop.exec();
        if (!state.done)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    thread->wait();
    if (state.error)
        std::rethrow_exception(state.error);
}

void StartDetached(std::function<void()> Body, std::function<void(std::exception_ptr)> Ended, QObject* Context,
                   const WorkerOptions& Options) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) {
        std::exception_ptr error;
        try {
            Body();
        } catch (...) {
            error = std::current_exception();
        }
        Ended(error);
        return;
    }
    // Written by the worker before its end, read on the window thread after it.
    auto error = std::make_shared<std::exception_ptr>();
    auto blocker = std::make_shared<InputBlocker>(app, Options.inputWindow.data());
    const bool watched = Context != nullptr;
    QPointer<QObject> context(Context);
    QThread* thread = QThread::create([Body = std::move(Body), error] {
        try {
            Body();
        } catch (...) {
            *error = std::current_exception();
        }
    });
    QObject::connect(
        thread, &QThread::finished, app,
        [thread, error, blocker, watched, context, Ended = std::move(Ended)]() mutable {
            thread->wait();
            thread->deleteLater();
            // Input is open again before the outcome is shown: its box must be answerable.
            blocker.reset();
            if (!watched || context)
                Ended(*error);
        },
        Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
    thread->start();
}

} // namespace worker_detail

void PauseWindowThread(int milliseconds) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
        return;
    }
    StepInputClosed closed;
    InputBlocker blocker(app, nullptr);
    QEventLoop loop;
    bool over = false;
    QTimer::singleShot(milliseconds, &loop, [&] {
        over = true;
        loop.quit();
    });
    loop.exec();
    // After the application has asked to exit the loop returns at once; the pause keeps its length.
    while (!over)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void RunOnWindowThread(const std::function<void()>& Step) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) {
        Step();
        return;
    }
    std::exception_ptr error;
    QMetaObject::invokeMethod(
        app,
        [&] {
            ++handedBackSteps;
            try {
                Step();
            } catch (...) {
                error = std::current_exception();
            }
            --handedBackSteps;
        },
        Qt::BlockingQueuedConnection);
    if (error)
        std::rethrow_exception(error);
}

} // namespace zr
