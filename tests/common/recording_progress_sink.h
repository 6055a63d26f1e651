#pragma once
// A progress sink that records what a run told it, in order: "s0" step 0 running, "d2" step 2 done,
// "c" closed.
#include "platform/progress_sink.h"

#include <string>
#include <vector>

namespace zr::test {

class RecordingProgressSink : public TProgressSink {
public:
    void step(int index, TStepState state) override {
        calls.push_back((state == TStepState::Running ? "s" : "d") + std::to_string(index));
    }
    void close() override { calls.push_back("c"); }
    std::vector<std::string> calls;
};

} // namespace zr::test
