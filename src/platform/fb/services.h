#pragma once
// Services of the engine (backup, restore, validation, attached databases). Host empty: the embedded
// engine of this process (the in-process service manager); otherwise "host" or "host/port" of a
// server. Each operation attaches for its own duration, hands every output line to the callback as it
// arrives (UTF-8, without the line break) and raises FbError when the service reports a failure. A
// wait callback, when given, is also called about once a second while the service works silently.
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

private:
    std::string host_;
    std::string user_;
    std::string password_;
    std::string role_;
};

} // namespace zr::fb
