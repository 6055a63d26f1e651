#pragma once
// Start-up settling of transactions left prepared in two databases (an import over the received
// database and the data set, cut off in its commit): before anything opens a data set or the received
// database, each is finished in both databases as its commit decided.
#include <string>
#include <vector>

namespace zr {

// The databases the limbo recovery looks at: the data sets of the system folder (its sub-folders on this
// computer, the catalogue's folders on a server) and the received database of the data root's "temp".
std::vector<std::string> LimboRecoveryDatabases();
// Recovers the limbo transactions of those databases; a database that cannot be reached is passed over.
void RecoverLimboTransactions();

} // namespace zr
