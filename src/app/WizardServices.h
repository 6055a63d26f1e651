#pragma once
// Services of the wizard's main form that tests replace: how the process ends "at once" from the
// creation handler, and the login dialog's run on the first show. The composition root installs the
// real ones (platform/service.h).
namespace zr {

class IStartupHalt {
public:
    virtual ~IStartupHalt() = default;
    // Ends the start-up with the exit status; does not return.
    [[noreturn]] virtual void Halt(int ExitCode) = 0;
};

// Leaves the creation handler without a message loop; the entry routine turns it into the exit status.
class TThrowStartupHalt : public IStartupHalt {
public:
    [[noreturn]] void Halt(int ExitCode) override;
};

class ILogonDialog {
public:
    virtual ~ILogonDialog() = default;
    // True when the operator logged in.
    virtual bool Run() = 0;
};

// The login dialog of the data-set management.
class TLogonBoxDialog : public ILogonDialog {
public:
    bool Run() override;
};

} // namespace zr
