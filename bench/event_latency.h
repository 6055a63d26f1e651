#pragma once
// The window thread's worst latency while a step runs: how late the event loop serves a timer that
// asks every 5 ms. The program's long work runs on a worker while the window thread waits in an event
// loop that paints; a late tick is a window that does not repaint for that long. Start before the step
// and read after it, on the window thread (an application must exist).
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <vector>

namespace zr::bench {

class EventLoopLatency {
public:
    EventLoopLatency() {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(kIntervalMs);
        QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
    }
    void start() {
        worst_ = 0;
        clock_.start();
        last_ = 0;
        timer_.start();
    }
    // The worst lateness in milliseconds since start, the wait from the last tick to now included.
    double stop() {
        tick();
        timer_.stop();
        return worst_;
    }

private:
    static constexpr int kIntervalMs = 5;
    void tick() {
        const double now = static_cast<double>(clock_.nsecsElapsed()) / 1e6;
        worst_ = std::max(worst_, now - last_ - kIntervalMs);
        last_ = now;
    }
    QTimer timer_;
    QElapsedTimer clock_;
    double last_ = 0;
    double worst_ = 0;
};

// Worst latencies of one step over the rounds.
struct LatencySeries {
    std::vector<double> ms;
    double median() const {
        std::vector<double> v = ms;
        std::sort(v.begin(), v.end());
        return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
    }
    double worst() const { return ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end()); }
};

} // namespace zr::bench
