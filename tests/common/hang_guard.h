#pragma once
// A bound on a call that must return: the test process ends with a failure when the guard is still alive
// after its time, so that a wait that never returns fails its test instead of hanging the run. Never
// fires when the code under test works; it measures nothing.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace zr::test {

class HangGuard {
public:
    HangGuard(int seconds, const char* what) : what_(what) {
        thread_ = std::thread([this, seconds] {
            std::unique_lock lock(mutex_);
            if (!ended_.wait_for(lock, std::chrono::seconds(seconds), [this] { return done_; })) {
                std::fprintf(stderr, "FAILED: %s did not return within %d s\n", what_, seconds);
                std::_Exit(3);
            }
        });
    }
    ~HangGuard() {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        ended_.notify_all();
        thread_.join();
    }
    HangGuard(const HangGuard&) = delete;
    HangGuard& operator=(const HangGuard&) = delete;

private:
    const char* what_;
    std::mutex mutex_;
    std::condition_variable ended_;
    bool done_ = false;
    std::thread thread_;
};

} // namespace zr::test
