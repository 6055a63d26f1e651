#pragma once
// One way to open a database. A connection is a name (a local file for this computer's engine, or
// "host:file" on a server) and its parameters; the parameters come from a few options here instead of
// being written at every connection, so that a change to what connections pass (a small page cache for
// short-lived ones, another user) is made once. By default a connection logs on as the system
// definition's database user and uses the SJIS_0208 character set, as design.md §7 fixes.
#include <optional>
#include <string>
#include <vector>

namespace zr {

namespace fb {
class Database;
}

struct TConnectOptions {
    std::optional<std::string> User;       // the system definition's DbUser when not given
    std::optional<std::string> Password;   // the system definition's DbPassword when not given
    // lc_ctype=SJIS_0208. Without it the client layer still connects with SJIS_0208; the parameter is
    // left out only where a connection has always gone without it.
    bool CharacterSet = true;
    int PageBuffers = 0;   // the connection's page cache in pages; 0 leaves the database's own
};

// "Host:File" on a server; File itself for this computer's engine (Host empty). TDM::DatabaseName
// gives the name by connection mode instead.
std::string ConnectionName(const std::string& Host, const std::string& File);

// The connection's parameters for Options, in the order the client layer is given them.
std::vector<std::string> ConnectionParams(const TConnectOptions& Options = {});

// Names Db, replaces its parameters with those of Options and connects (nothing more when Db is already
// connected). The parameters, the password among them, stay on Db until its parameters are cleared.
void OpenDatabase(fb::Database& Db, const std::string& Name, const TConnectOptions& Options = {});

} // namespace zr
