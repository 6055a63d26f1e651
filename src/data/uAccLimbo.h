#pragma once
// Start-up settling of transactions left prepared in two databases (an import over the received
// database and the data set, cut off in its commit): before anything opens a data set or the received
// database, each is finished in both databases as its commit decided.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace zr {

namespace fb {
class Database;
}

// The folders (first column) one catalogue query over Def names, added to Into unless Known holds them; a
// table that cannot be read is logged as What and passed over.
void ReadCatalogueFolders(fb::Database& Def, const char* Sql, const char* What, std::set<std::string>& Into,
                          const std::set<std::string>& Known = {});

// The databases the limbo recovery looks at: the data sets of the system folder (its sub-folders on this
// computer, the catalogue's folders of every data place and its distributed members' folders) and the
// received database of the data root's "temp".
std::vector<std::string> LimboRecoveryDatabases();
// Settles first what a replacement of a data file by a received database left when it was cut off (see
// RecoverDataFileReplace), then recovers the limbo transactions of those databases; a database that
// cannot be reached is passed over.
void RecoverLimboTransactions();

// Whether a database file opens and its version row reads (Host empty: this computer's engine).
bool DataFileOpens(const std::string& Host, const std::string& File);
// A replacement of a data file puts a checked copy beside it under its work name and renames it over
// the file. Cut off, it is settled here: a work copy goes; an old file set aside (Backup) beside a file
// that opens goes, one that opens beside none comes back. False when an old file had to stay (neither
// opens) or the data set is held by a living owner.
bool RecoverDataFileReplace(std::uint8_t Location, const std::string& Host, const std::string& DatabaseFile);
bool SettleDataFileReplace(std::uint8_t Location, const std::string& Host, const std::string& DatabaseFile,
                           const std::string& Work, const std::string& Backup);
// The names of that replacement, the data-set swap's work names of the file for its owner: the work
// copy beside the file, and the old file set aside.
std::string DataFileReplaceWorkName(const std::string& DatabaseFile);
std::string DataFileReplaceBackupName(const std::string& DatabaseFile);
// The data-set folders the start-up settles: the catalogue's of every data place and its members', and
// on this computer every sub-folder of the system folder.
std::set<std::string> RecoveryDataSetFolders();

} // namespace zr
