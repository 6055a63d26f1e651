#pragma once
// What the program does before its application object exists: the options a person gives on a
// terminal (--help, -h, --version, an unknown option), the check that a display can be reached
// (without one the window system layer would abort the process), and the runtime folder when the
// desktop session names none.
#include <optional>
#include <string>
#include <vector>

namespace zr::app {

// Args: the arguments without the program itself. The text to print and the exit status when the
// arguments are one option alone: "--help" or "-h" (the usage, 0), "--version" (0), any other option
// (the usage on the standard error, 2). Nothing otherwise (a caller's argument, or more than one
// argument, which is the command line's refusal).
struct TTerminalAnswer {
    std::string Text;
    int ExitCode = 0;
    bool ToStandardError = false;
};
std::optional<TTerminalAnswer> TerminalOption(const std::vector<std::string>& Args);

std::string UsageText();
std::string VersionText();

// The one line said when no display can be reached; exit status 2 follows.
std::string NoDisplayMessage(const char* Display);
inline constexpr int NoDisplayExitCode = 2;
// True when the window system the program will use can be reached: the X display named by DISPLAY,
// or a platform of Qt's other than X chosen through QT_QPA_PLATFORM (which then answers for itself).
bool DisplayReachable();

// Without XDG_RUNTIME_DIR the program's private lock folder (NamedMutex::lockFolder) serves as the
// runtime folder of the process, so the lock files and Qt's runtime files share one 0700 folder and Qt
// has nothing to warn about.
void EnsureRuntimeFolder();

} // namespace zr::app
