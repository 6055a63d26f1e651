#pragma once
// Records the database error reporter's requests to end the program instead of leaving the event loops.
#include "data/uAccIBError.h"
#include "platform/service.h"

#include <vector>

namespace zr::test {

class RecordingEnding : public uAccFunction::IIBErrorEnding {
public:
    // One entry (1) per request into *endings; nullptr: the requests are only swallowed.
    explicit RecordingEnding(std::vector<int>* endings = nullptr) : endings_(endings) {}
    void RequestEnding() override {
        if (endings_)
            endings_->push_back(1);
    }

private:
    std::vector<int>* endings_;
};

} // namespace zr::test
