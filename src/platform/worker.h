#pragma once
// Long work off the window thread. RunOnWorker runs the work on a thread of its own and hands its
// result, or the exception it let pass, back to the caller; the window thread meanwhile waits in an
// event loop that keeps painting, runs its timers and answers the window manager, while no mouse, key
// or close request reaches the application's windows (they are dropped, not kept for later). A step of
// the work that touches widgets (a message box, a progress text) goes back to the window thread through
// RunOnWindowThread; the windows take input again for as long as that step runs, so its box can be
// answered. Qt hands a top-level window's own close() over in the same way as the window manager's
// close request: outside such a step it is dropped as well.
//
// Where the caller offers a cancel button, the work reads a CancelFlag between its steps and the
// window holding the button is named as the one window that keeps its input.
#include <QPointer>
#include <QWidget>

#include <atomic>
#include <functional>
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
} // namespace worker_detail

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

// Runs Step on the window thread and waits for it: at once when the caller is the window thread (or
// no application exists), else handed over to the window thread's event loop. An exception of Step is
// rethrown to the caller.
void RunOnWindowThread(const std::function<void()>& Step);

// True on the window thread, and everywhere while no application exists.
bool OnWindowThread();

} // namespace zr
