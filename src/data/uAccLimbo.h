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
// A replacement of a data file puts a checked copy beside it under its work name, renames the file to
// its backup name, the copy to the file, and removes the backup. Cut off, it is settled here: a work
// copy goes; a backup beside a file that opens goes, a backup that opens beside none comes back. False
// when a backup had to stay (neither opens) or the data set is held by a living owner.
bool RecoverDataFileReplace(std::uint8_t Location, const std::string& Host, const std::string& DatabaseFile);
// The names of that replacement: the work copy beside the file, and the file's own name with the
// extension ".f00" for the old file until the new one stands.
std::string DataFileReplaceWorkName(const std::string& DatabaseFile);
std::string DataFileReplaceBackupName(const std::string& DatabaseFile);

} // namespace zr
