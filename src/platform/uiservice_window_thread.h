#pragma once
// Boxes of work that runs on a worker thread: while a WindowThreadBoxes scope is alive, every box and
// dialog asked for through ui(), on any thread, is shown on the window thread by the service that was
// in force when the scope began (RunOnWindowThread: the asking thread waits for the answer). Work
// that calls into layers which show their own error boxes runs on a worker inside such a scope.
#include "platform/service.h"
#include "platform/uiservice.h"

#include <memory>

namespace zr {

class WindowThreadBoxes {
public:
    WindowThreadBoxes();
    ~WindowThreadBoxes();
    WindowThreadBoxes(const WindowThreadBoxes&) = delete;
    WindowThreadBoxes& operator=(const WindowThreadBoxes&) = delete;

private:
    std::unique_ptr<ScopedService<UiService>> scope_;
};

} // namespace zr
