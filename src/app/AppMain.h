#pragma once
// The program's entry routine once the application object exists: single-instance check, main form,
// initialisation step, message loop, and the order in which things are freed at the end.
#include <string>
#include <vector>

namespace zr::app {

// Args: the command-line arguments without the program itself; ExeFile: the program file (the
// application information file is read beside it). Answers the exit status: the result for a caller
// (0 created, 1 cancelled, 2 failed), also for a stand-alone run.
int RunProgram(const std::vector<std::string>& Args, const std::string& ExeFile);

// The single-instance check of the start: when the accounting product, its tools or another copy of
// this program runs, its message (information, OK), a caller named in Args is told 2, and true.
bool RefuseWhileRunning(const std::vector<std::string>& Args);

// The Firebird root the program runs with: FIREBIRD when it names a root, else the build's or the
// installation's "firebird" folder beside the program's folder.
std::string FirebirdRootFor(const std::string& ExecutableDir);

} // namespace zr::app
