#pragma once
// The silent abort: an operation that has already told the operator what is wrong (a box shown, the
// focus put where the input is to be mended) leaves the code that asked for it without a further
// message. Only this exception is silent; whoever runs an operator's action catches it at the edge
// (a button's click handler, a dialog's OK) and lets the action end there.
#include <exception>

namespace zr {

class ESilentAbort : public std::exception {
public:
    const char* what() const noexcept override { return "operation aborted"; }
};

// Runs an action that may end in the silent abort; false when it did.
template <class F>
bool RunAbortable(F&& action) {
    try {
        action();
        return true;
    } catch (const ESilentAbort&) {
        return false;
    }
}

} // namespace zr
