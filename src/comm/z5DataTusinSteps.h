#pragma once
// How the data communication form runs the long steps of a transfer and the pauses between them.
//
// RunBlocking(step) runs one network, archiver or cipher call on the worker facility (platform/worker.h):
// the step runs on a worker thread while the window thread waits in an event loop that keeps every
// window painting and lets no input through, so no handler of the form or of a dialog can start again
// underneath the transfer. The step's value, or the exception it let pass, comes back to the caller.
// RunBlocking is a callable object, so it can also be handed over as a "run this void step" function
// (a `std::function<void(const std::function<void()>&)>` member of a transfer object takes it as it is).
//
// The archiver step runs through RunArchiverStep: the same, with Esc presses and releases swallowed by an
// application event filter for as long as it runs, so Esc can never end the archiver halfway.
//
// The pauses between visible steps go through a TStepClock: the real one waits off the window thread
// (windows paint, nothing takes input); tests install one that records each pause and returns at once.
#include "platform/progress_sink.h"
#include "platform/worker.h"

#include <QObject>

#include <type_traits>
#include <utility>
#include <vector>

namespace zr::tusin {

// Swallows Esc key presses and releases to every object of the application while it lives.
class TEscKeySwallower : public QObject {
public:
    TEscKeySwallower();
    ~TEscKeySwallower() override;
    TEscKeySwallower(const TEscKeySwallower&) = delete;
    TEscKeySwallower& operator=(const TEscKeySwallower&) = delete;

    bool eventFilter(QObject* watched, QEvent* event) override;
};

struct TRunBlocking {
    bool SwallowEsc = false;

    template <class Step>
    auto operator()(Step&& step) const -> std::invoke_result_t<Step&> {
        if (!SwallowEsc)
            return RunOnWorker(step);
        TEscKeySwallower swallower;
        return RunOnWorker(step);
    }
};

inline constexpr TRunBlocking RunBlocking{};
inline constexpr TRunBlocking RunArchiverStep{true};

// The form's pauses: WaitBetweenSteps, the pauses before a size check and after an FTP disconnect, the
// poll of a backup or restore thread.
class TStepClock {
public:
    virtual ~TStepClock() = default;
    virtual void Pause(int Milliseconds) = 0;
};

// Waits off the window thread through the worker facility: windows paint, no input is taken.
class TRealStepClock : public TStepClock {
public:
    void Pause(int Milliseconds) override;
};

// For tests: records every pause and returns at once.
class TRecordingStepClock : public TStepClock {
public:
    void Pause(int Milliseconds) override { Pauses.push_back(Milliseconds); }
    std::vector<int> Pauses;
};

// The step boxes of a transfer's wait window as a run sees them; the form's wait window implements it.
using zr::TProgressSink;
using zr::TStepState;

// The pause between two visible steps of a transfer.
inline constexpr int StepPauseMilliseconds = 480;

} // namespace zr::tusin
