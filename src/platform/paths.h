#pragma once
// Where things are: the program's own folders, the user's special folders and the process's private
// work folder. Every folder comes back without a trailing "/". Each lookup can be redirected by an
// environment variable, which the tests and the demo use.
#include <functional>
#include <string>
#include <vector>

namespace zr::paths {

// Folder of the executable (the application information file lies beside it).
// ZARUMI_PROGRAM_DIR, else the folder given to setProgramDir, else the executable's folder.
std::string programDir();
void setProgramDir(const std::string& folder); // empty: back to the executable's folder
// The installation folder: the program folder's parent (its print, help and sql folders).
std::string installDir();

// The all-users application-data folder under which the program's data lives (the data root is this
// folder plus the home folder of the application information). ZARUMI_DATA_ROOT, else the XDG data
// folder + "/zarumi-rendo".
std::string dataRoot();
// The user's Documents folder. ZARUMI_DOCUMENTS, else XDG documents.
std::string documentsDir();
// The temporary folder. ZARUMI_TEMP, else TMPDIR / "/tmp".
std::string tempDir();
// The user's own application-data folder. ZARUMI_APPDATA, else the XDG data folder.
std::string appDataDir();
// Each falls back to the program folder when the system has no such folder.

// A folder of this process alone (mode 0700) below the temporary folder: made on first use, removed
// with its contents when the process ends normally. Its name carries the process id, and the process
// holds a lock on a file in it for its whole life.
std::string privateWorkDir();
// Removes the private work folders that processes which are gone left behind (killed, crashed): their
// lock is free, or, without a lock file, their process id no longer runs. They may hold unencrypted
// copies of the books. Folders of living processes and of other users stay. Settle, when given, is called
// with each dead folder first; the folder stays (for a later start) when it answers false.
void removeDeadWorkDirs(const std::function<bool(const std::string& Folder)>& Settle = {});
// The name of the lock file in a private work folder: a folder kept by Settle keeps it, so that a later
// start still judges the folder by its lock.
std::string workDirOwnerFileName();
// Whether the process `pid` runs (a process of another user counts).
bool processRuns(long pid);

// Absolute form of a path: relative paths are taken from the current folder, repeated "/" collapse,
// "." and ".." are resolved lexically (no links followed), no trailing "/" except for "/" itself.
std::string normalize(const std::string& path);

// The lexical part of normalize, for a path already taken as absolute (a relative one is read from
// "/"). Needs no Qt and no current folder: the server-side plug-in uses it as well.
std::string lexicallyNormal(const std::string& path);

// `name` inside `folder`, with exactly one "/" between them whatever the folder ends in ("/" stays the
// root). An empty folder gives the name alone, an empty name the folder.
std::string joinPath(const std::string& folder, const std::string& name);

// Every "\" turned into "/" (paths that files written for the original platform carry).
std::string forwardSlashes(std::string path);

// Whether a path holds NUL or another control byte (below 0x20, or 0x7F). No file name of the program
// holds one, and a NUL ends the name the system sees while the text goes on: such a path is refused
// before it reaches a file operation. Needs no Qt (the server-side plug-in uses it as well).
bool hasControlByte(const std::string& path);

// Where a path really leads: its existing part with every symbolic link resolved, the missing rest
// appended. Empty when the existing part cannot be resolved (a loop of links, a folder that may not
// be searched): a path whose identity is unknown must be treated as the worst case.
std::string resolvedPath(const std::string& path);

// Folders that no delete may touch: /, the system's top folders, the user's home folder, the data root
// and any folder added with addProtectedFolder. Compared by identity: after normalising and after
// resolving symbolic links on both sides, so a link to a folder's parent cannot hide it. An empty
// path, and a path that cannot be resolved, count too.
bool isSystemFolder(const std::string& path);
// The program adds its own data root (which includes the home folder) at start-up.
void addProtectedFolder(const std::string& folder);

// The user's home folder.
std::string homeDir();

} // namespace zr::paths
