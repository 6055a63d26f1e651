#pragma once
#include <stdexcept>
#include <string>

// The step of the backup that puts a finished backup file in place, a service (platform/service.h) so
// that tests can make it fail (a full disk, a vanished folder) and see the previous backup kept.
namespace zr::uAccBackup {

// Renames a finished file over its final name. Answers 0 or -1 with errno set, as rename does.
class IBackupRename {
public:
    virtual ~IBackupRename() = default;
    virtual int Rename(const char* from, const char* to) = 0;
};

// The C library's rename; used when no other is in force.
class TStdRename : public IBackupRename {
public:
    int Rename(const char* from, const char* to) override;
};

// Proves a backup before a server reads it: the command-line tool restores its metadata into a
// throwaway database of the process's work folder, in a process of its own, where damage ends only the
// trial. Answers "" for a sound backup, else the refusal's detail (the damage named, the tool's last
// words). A tool that does not start proves nothing and refuses nothing.
std::string BackupDamage(const std::string& Backup);

// A restore refused because the backup holds another database than the kind it is to replace (a data
// set's restore from a backup that is no data set of this system). The data module's restores report
// nothing for it and answer False: the caller that raised it says so in its own words.
class TNotOurBackup : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace zr::uAccBackup
