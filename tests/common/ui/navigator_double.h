#pragma once
// Records the addresses handed to the browser instead of starting one, and answers as told.
#include "platform/service.h"
#include "ui/z5HtmlHelp.h"

#include <string>
#include <vector>

namespace zr::test {

class RecordingNavigator : public IHyperlinkNavigator {
public:
    explicit RecordingNavigator(std::vector<std::string>& opened, int answer = 0) : opened_(opened), answer_(answer) {}
    int Navigate(const std::string& Target) override {
        opened_.push_back(Target);
        return answer_;
    }

private:
    std::vector<std::string>& opened_;
    int answer_;
};

} // namespace zr::test
