#pragma once
// The step of the backup that puts a finished backup file in place, exposed so that tests can make it
// fail (a full disk, a vanished folder) and see the previous backup kept.
#include <functional>

namespace zr::uAccBackup {

// Renames a finished file over its final name (the C library's rename by default). Answers 0 or -1
// with errno set, as rename does. An empty function goes back to the default.
using RenameFunction = std::function<int(const char* from, const char* to)>;
void SetBackupRename(RenameFunction Rename);

} // namespace zr::uAccBackup
