#pragma once
// Records what the program sends the calling program's window, in order.
#include "platform/caller_link.h"
#include "platform/service.h"

#include <optional>
#include <string>
#include <vector>

namespace zr::test {

class RecordingCallerLink : public CallerLink {
public:
    void disable(CallerWindow w) override { log.push_back("DISABLE " + std::to_string(w)); }
    void enable(CallerWindow w) override { log.push_back("ENABLE " + std::to_string(w)); }
    void activate(CallerWindow w) override { log.push_back("ACTIVATE " + std::to_string(w)); }
    void postResult(CallerWindow w, std::int32_t m, std::int32_t p, std::int32_t r) override {
        log.push_back("RESULT " + std::to_string(w) + " " + std::to_string(m) + " " + std::to_string(p) + " " +
                      std::to_string(r));
    }
    std::optional<CallerGeometry> geometry(CallerWindow) override { return place; }
    std::vector<std::string> log;
    // Where the caller's window is said to be; nothing: gone or not shown.
    std::optional<CallerGeometry> place;

private:
    // In force for the double's life.
    ScopedService<CallerLink> scope_{*this};
};

} // namespace zr::test
