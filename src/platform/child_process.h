#pragma once
// What a child process the program starts may inherit. The database engine opens its lock files and
// databases without close-on-exec; a child that kept them would hold the engine's file locks after the
// program has let them go, and could write to a database it was never meant to see.

namespace zr {

// Marks every descriptor above standard error close-on-exec. Runs in the child, between fork and
// exec (a QProcess child process modifier), so it only makes system calls.
void KeepOpenFilesFromChild() noexcept;

} // namespace zr
