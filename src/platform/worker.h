#pragma once
// Long work off the window thread. RunOnWorker runs the work on a thread of its own and hands its
// result, or the exception it let pass, back to the caller; the window thread meanwhile waits in an
// event loop that keeps painting, runs its timers and answers the window manager, while no mouse, key
// or close request reaches the application's windows (they are dropped, not kept for later). A step of
// the work that touches widgets (a message box, a progress text) goes back to the window thread through
// RunOnWindowThread; the windows take input again for as long as that step runs, so its box can be
// answered, except while the step itself waits for long work of its own in the same way. Qt hands a top-level window's own close() over in the same way as the window manager's
// close request: outside such a step it is dropped as well.
//
// Where the caller offers a cancel button, the work reads a CancelFlag between its steps and the
// window holding the button is named as the one window that keeps its input; of waits inside one
// another, the innermost decides.
//
// StartOnWorker is the same without the wait: it returns at once, the window thread goes on with its
// own event loop (a modal window's, say) instead of nesting one, and the work's outcome arrives later
// in a callback on the window thread. Input is dropped in the same way until that callback runs.
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace zr {

// Set by the caller (a cancel button), read by the work between its steps.
class CancelFlag {
public:
    void cancel() { set_.store(true); }
    bool cancelled() const { return set_.load(); }

private:
    std::atomic<bool> set_{false};
};

struct WorkerOptions {
    // The window (with its controls) that keeps its input while the work runs: the progress window
    // whose cancel button sets the work's flag. Null: no window takes input.
    QPointer<QWidget> inputWindow;
};

namespace worker_detail {
// Runs Body on a worker thread and waits for its end as described above; Body's exception is rethrown
// here. Off the window thread (or without an application) Body runs in place.
void RunAndWait(const std::function<void()>& Body, const WorkerOptions& Options);
// Starts Body on a worker thread and returns; Ended runs on the window thread once Body has ended,
// with the exception it let pass, unless Context has been destroyed by then. Off the window thread
// (or without an application) both run in place.
void StartDetached(std::function<void()> Body, std::function<void(std::exception_ptr)> Ended, QObject* Context,
                   const WorkerOptions& Options);
} // namespace worker_detail

// What a work started by StartOnWorker came to: its result, or the exception it let pass.
template <class Result>
class WorkerOutcome {
public:
    WorkerOutcome(std::optional<Result> result, std::exception_ptr error)
        : result_(std::move(result)), error_(std::move(error)) {}
    bool failed() const { return error_ != nullptr; }
    // The result; rethrows the work's exception.
    Result take() {
        if (error_)
            std::rethrow_exception(error_);
        return std::move(*result_);
    }

private:
    std::optional<Result> result_;
    std::exception_ptr error_;
};

template <>
class WorkerOutcome<void> {
public:
    explicit WorkerOutcome(std::exception_ptr error) : error_(std::move(error)) {}
    bool failed() const { return error_ != nullptr; }
    void take() {
        if (error_)
            std::rethrow_exception(error_);
    }

private:
    std::exception_ptr error_;
};

// Runs Work() on a worker thread and returns what it returned; an exception it let pass is rethrown to
// the caller. The caller's window thread keeps painting and takes no input meanwhile.
template <class Work>
auto RunOnWorker(Work&& work, const WorkerOptions& options = {}) -> std::invoke_result_t<Work&> {
    using Result = std::invoke_result_t<Work&>;
    if constexpr (std::is_void_v<Result>) {
        worker_detail::RunAndWait([&] { work(); }, options);
    } else {
        std::optional<Result> result;
        worker_detail::RunAndWait([&] { result.emplace(work()); }, options);
        return std::move(*result);
    }
}

// Starts Work() on a worker thread and returns at once; Done(WorkerOutcome<result of Work>) runs on the
// window thread after the work has ended. The windows take no input in between (options as for
// RunOnWorker). Work outlives the caller's frame: it must own, or be sure of, everything it uses.
// Done is dropped when `context` has been destroyed before the end, as with Qt's own connections.
template <class Work, class Done>
void StartOnWorker(QObject* context, Work work, Done done, const WorkerOptions& options = {}) {
    using Result = std::invoke_result_t<Work&>;
    auto w = std::make_shared<Work>(std::move(work));
    auto d = std::make_shared<Done>(std::move(done));
    if constexpr (std::is_void_v<Result>) {
        worker_detail::StartDetached([w] { (*w)(); },
                                     [d](std::exception_ptr error) { (*d)(WorkerOutcome<void>(error)); }, context,
                                     options);
    } else {
        auto result = std::make_shared<std::optional<Result>>();
        worker_detail::StartDetached(
            [w, result] { result->emplace((*w)()); },
            [d, result](std::exception_ptr error) { (*d)(WorkerOutcome<Result>(std::move(*result), error)); },
            context, options);
    }
}

// Holds the window thread in an event loop for `milliseconds`, as RunOnWorker's wait does: it keeps
// painting and running its timers, and takes no input. A pause between retries that must not freeze
// the windows; it neither polls nor sleeps. Off the window thread (or without an application) the
// caller's thread sleeps instead.
void PauseWindowThread(int milliseconds);

// Runs Step on the window thread and waits for it: at once when the caller is the window thread (or
// no application exists), else handed over to the window thread's event loop. An exception of Step is
// rethrown to the caller.
void RunOnWindowThread(const std::function<void()>& Step);

// True on the window thread, and everywhere while no application exists.
bool OnWindowThread();

} // namespace zr
