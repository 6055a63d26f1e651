#pragma once
// Guarded delete, copy and move of folders and files. The guard refuses the file-system root, mount
// points, the system folders and the data root, judged by identity (the path normalised and its links
// resolved), so that a wrong or empty data path, or a link to a protected folder or its parent, can
// never delete or overwrite a whole tree; a refusal is always shown to the user.
//
// Copies never leave a half-written file where a good one was: every file is copied to a temporary
// name beside its target and renamed into place, a new folder is built under a temporary name and
// renamed when complete, and a move deletes its source only after everything arrived.
#include <cstdint>
#include <string>

namespace zr::uAccFunction {

// Operation kinds, numbered as the shell numbers them.
enum : std::int32_t { FO_MOVE = 1, FO_COPY = 2, FO_DELETE = 3, FO_RENAME = 4 };

// The folder that stands for the system folder here.
std::string GetSystemDir();

// False for a blank path, the root, a mount point (or a mount point of the drive table), a system
// folder and the data root, each compared after normalising and after resolving symbolic links; false
// as well for a path whose links cannot be resolved.
bool IsOperableFolder(const std::string& Path);

// False where IsOperableFolder is, and also for the system data folder ("<data root>/data" and the
// SYSDIR in force) and for a path that is the system or file-manager database ("vqaccdef.fdb",
// "vqfileman.fdb") or a folder holding one anywhere below it: what no delete may remove. A folder that
// cannot be looked through counts as holding one.
bool IsDeletableFolder(const std::string& Path);

// Kind 3 deletes Path (a file, a folder with its contents, or the matches of a "*"/"?" pattern in
// the last component; each judged by IsDeletableFolder), to the trash when Recycle is set. Kind 4 renames Path to NewName (a bare
// name or a path); without NewName it does nothing and answers False. A refused path shows
// "ルート・システムディレクトリは、削除できません。<%s> " (kind 4: "…変更できません。…") whatever
// ShowErrors says; other failures are shown only when ShowErrors is not 0.
bool SafeFileOperation(const std::string& Path, std::int32_t Kind, std::uint8_t Recycle,
                       std::int32_t ShowErrors, const std::string& NewName = {});

// Kind 2 copies, kind 1 moves Source to Target, the way the shell does it: into Target when Target is
// an existing folder, as Target otherwise; "folder/*" stands for the folder's contents, which go into
// Target (made when missing). Existing files are replaced. Failures are shown in an error box.
bool SafeFolderCopyMove(const std::string& Source, const std::string& Target, std::int32_t Kind);

// Copies a file over an existing target (through a temporary file beside it).
bool CopyFileOverwrite(const std::string& Source, const std::string& Target);

// Removes from Folder the temporary files of copies whose process is gone (".~<name>.<pid>.<n>.tmp",
// left by a copy that was cut off). The caller owns the folder's data set.
void RemoveDeadCopyLeftovers(const std::string& Folder);

} // namespace zr::uAccFunction
