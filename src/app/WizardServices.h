#pragma once
// Services of the wizard's main form that tests replace: how the process ends "at once" from the
// creation handler, and the login dialog's run on the first show. The composition root installs the
// real ones (platform/service.h).
#include <memory>
#include <string>

namespace zr {

class THojinZeiGenkaDataExport;
struct TExportEnvironment;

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

// Makes the wizard's export object at creation. The program's own makes the depreciation export of
// its one data kind; nothing else is installed by the program.
class IExportFactory {
public:
    virtual ~IExportFactory() = default;
    // The arguments of the export object's constructor (ExportFile: the caller's file; StandAlone: no
    // caller's parameter was given). May throw what the constructor throws.
    virtual std::unique_ptr<THojinZeiGenkaDataExport> Make(const TExportEnvironment& Env, const std::string& ExportFile,
                                                           int FunctionParam, bool StandAlone) = 0;
};

class TExportFactory : public IExportFactory {
public:
    std::unique_ptr<THojinZeiGenkaDataExport> Make(const TExportEnvironment& Env, const std::string& ExportFile,
                                                   int FunctionParam, bool StandAlone) override;
};

} // namespace zr
