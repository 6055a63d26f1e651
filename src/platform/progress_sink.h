#pragma once
// What a long run without a window tells whoever shows its progress: the data communication's step
// boxes, the update run's gauge, a data-set run's wait window. Tests record the calls.

namespace zr {

// Step `index` (0 for the first) starts or ends.
enum class TStepState { Running, Done };

class TProgressSink {
public:
    virtual ~TProgressSink() = default;
    virtual void step(int index, TStepState state) = 0;
    // `done` of `total` units of the run are through (a gauge); a sink without a gauge ignores it.
    virtual void progress(int /*done*/, int /*total*/) {}
    // The run needs the window no more.
    virtual void close() = 0;
};

} // namespace zr
