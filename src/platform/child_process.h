#pragma once
// What a child process the program starts may inherit. The database engine opens its lock files and
// databases without close-on-exec; a child that kept them would hold the engine's file locks after the
// program has let them go, and could write to a database it was never meant to see.

class QProcess;
class QProcessEnvironment;

namespace zr {

// Marks every descriptor above standard error close-on-exec. Runs in the child, between fork and
// exec (a QProcess child process modifier), so it only makes system calls.
void KeepOpenFilesFromChild() noexcept;

// Sets up a command-line tool the program runs hidden (gbak, isql): its environment, its output on one
// channel, no input, none of the program's open files, and an end with the program, so that a run the
// program can no longer see through never goes on writing a database a later run tidies away. (The
// signal follows the thread that starts the tool, which waits for it to its end.)
void PrepareHiddenTool(QProcess& tool, const QProcessEnvironment& environment);

} // namespace zr
