#pragma once
// Services of the engine (backup, restore, validation, attached databases). Host empty: the embedded
// engine of this process (the in-process service manager); otherwise "host" or "host/port" of a
// server. Each operation attaches for its own duration, hands every output line to the callback as it
// arrives (UTF-8, without the line break) and raises FbError when the service reports a failure. A
// wait callback, when given, is also called about once a second while the service works silently.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zr::fb {

using LineCallback = std::function<void(const std::string& line)>;
using WaitCallback = std::function<void()>;

struct BackupOptions {
    bool ignoreLimbo = true;
    bool noGarbageCollect = true;
    bool nonTransportable = true;
    bool verbose = true;
};

struct RestoreOptions {
    bool replace = true;             // replace an existing database
    bool create = true;              // create it when missing
    bool deactivateIndexes = false;
    int pageBuffers = 4096;          // 0: the engine's default
    int pageSize = 16384;            // 0: the page size of the backup
    bool verbose = true;
};

struct ValidateOptions {
    bool full = true;
    bool ignoreChecksum = true;
};

// A transaction left prepared in a database (a two-phase commit cut off): multi when its description
// names the other databases, so that the two-phase recovery can finish it everywhere.
struct LimboTransaction {
    struct Side {
        std::string path;   // the database file as its engine names it
        std::int64_t id = 0;
    };
    std::int64_t id = 0;
    bool multi = false;
    std::vector<Side> sides;   // in the order of the description
};

struct AttachedDatabases {
    int attachments = 0;
    int databases = 0;
    std::vector<std::string> names;   // database files as the engine names them
};

class Services {
public:
    // attachedDatabases() is refused to every user but SYSDBA (even to holders of RDB$ADMIN).
    Services(std::string host, std::string user, std::string password, std::string role = {});

    void backup(const std::string& database, const std::string& backupFile, const BackupOptions& options,
                const LineCallback& onLine = {}, const WaitCallback& onWait = {});
    void restore(const std::string& backupFile, const std::string& database, const RestoreOptions& options,
                 const LineCallback& onLine = {}, const WaitCallback& onWait = {});
    // Validation writes nothing for a sound database; damage ends it with FbError validationErrors.
    void validate(const std::string& database, const ValidateOptions& options, const LineCallback& onLine = {});
    AttachedDatabases attachedDatabases();
    std::vector<LimboTransaction> limboTransactions(const std::string& database);
    // Finishes every limbo transaction of the database on every database its description names:
    // committed when all sides had been prepared, else rolled back (see the .cpp for how that is told).
    // Returns how many were found.
    int recoverLimbo(const std::string& database);
    // Commits or rolls back one limbo transaction of one database.
    void settleLimbo(const std::string& database, std::int64_t id, bool commit);

private:
    std::string host_;
    std::string user_;
    std::string password_;
    std::string role_;
};

} // namespace zr::fb
