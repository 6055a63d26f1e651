#pragma once
// The link to the program that started the wizard: field 1 of the command line is the caller's X11
// window. The wizard tells that window to disable and re-enable itself, asks the window manager to
// bring it forward and posts it the result, each as a format-32 ClientMessage:
//   _ZARUMI_RENDO_DISABLE, _ZARUMI_RENDO_ENABLE   (no data)
//   _NET_ACTIVE_WINDOW                             (sent to the root window, as EWMH asks)
//   _ZARUMI_RENDO_RESULT                           l[0] message number, l[1] parameter, l[2] result
// A window that has gone away, or no display at all, is ignored: the exit status carries the result too.
// The wizard also asks where the caller's window is, to open over it.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace zr {

using CallerWindow = std::uint32_t;

inline constexpr const char* CallerDisableAtom = "_ZARUMI_RENDO_DISABLE";
inline constexpr const char* CallerEnableAtom = "_ZARUMI_RENDO_ENABLE";
inline constexpr const char* CallerResultAtom = "_ZARUMI_RENDO_RESULT";

// Where a window is on the screen, frame included: root-window pixels.
struct CallerGeometry {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const CallerGeometry&) const = default;
};

class CallerLink {
public:
    virtual ~CallerLink() = default;
    virtual void disable(CallerWindow window) = 0;
    virtual void enable(CallerWindow window) = 0;
    // Brings the window to the foreground.
    virtual void activate(CallerWindow window) = 0;
    virtual void postResult(CallerWindow window, std::int32_t message, std::int32_t param, std::int32_t result) = 0;
    // The window's place with its window manager's frame; nothing when it is gone or not shown.
    virtual std::optional<CallerGeometry> geometry(CallerWindow window) = 0;
};

// The link over the X display of $DISPLAY (connected on first use; without a display nothing is sent).
class X11CallerLink : public CallerLink {
public:
    X11CallerLink();
    ~X11CallerLink() override;
    void disable(CallerWindow window) override;
    void enable(CallerWindow window) override;
    void activate(CallerWindow window) override;
    void postResult(CallerWindow window, std::int32_t message, std::int32_t param, std::int32_t result) override;
    std::optional<CallerGeometry> geometry(CallerWindow window) override;
    // Whether a top-level window (a child of the root, or the client inside a window manager's frame)
    // carries exactly this name in _NET_WM_NAME (UTF-8) or WM_NAME.
    bool topLevelWindowExists(const std::string& title);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The link in force through Service<CallerLink> (platform/service.h), else one X11CallerLink of the
// process.
CallerLink& callerLink();

// Whether the X display holds a top-level window of exactly this title, asked over the process's X11
// link; without a display (offscreen) there is none.
bool TopLevelWindowExists(const std::string& Title);

} // namespace zr
