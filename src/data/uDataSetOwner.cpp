#include "data/uDataSetOwner.h"

#include "data/uAccConnection.h"
#include "data/uAccDM.h"
#include "data/uAccModes.h"
#include "platform/fb/transaction.h"
#include "platform/log.h"
#include "platform/named_mutex.h"
#include "platform/paths.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <mutex>

namespace zr {

namespace {

// The lock of a database on the server: the attachment it is held for.
struct Remote {
    fb::Database db;
    std::string database;
    TDataSetOwner::TOwnAttachment own;   // the attachment db is, for the in-use checks to leave out
    // Unknown (nothing left out, as before) when the server cannot say: the lock itself still counts.
    void identify() {
        try {
            fb::Transaction tx(db);
            fb::Statement st(db, tx);
            fb::inTransaction(tx, st, [&] {
                st.setSql("SELECT CURRENT_CONNECTION, MON$DATABASE_NAME FROM MON$DATABASE");
                st.open();
                own.Id = st.field(0u).asInt64();
                own.Database = st.field(1u).asString();
                st.close();
            });
        } catch (const std::exception& e) {
            own.Database.clear();
            logPassedOver(lcData(), "attachment of the owner lock on the server", e);
        }
    }
    bool call(const char* mode) {
        fb::Transaction tx(db);
        fb::Statement st(db, tx);
        return fb::inTransaction(tx, st, [&] {
            st.setSql("SELECT WBOOL FROM FILEOPERATION(:MODE,:FILEPATH1,:FILEPATH2)");
            st.setString("MODE", mode);
            st.setString("FILEPATH1", database);
            st.setString("FILEPATH2", "");
            st.open();
            const bool done = !st.eof() && st.field(0u).asInteger() == 1;
            st.close();
            return done;
        });
    }
};

struct Held {
    int fd = -1;
    int owners = 0;
    std::unique_ptr<Remote> remote;
};

// The locks this process holds, by database: an operation nested in another shares its lock.
std::mutex heldMutex;
std::map<std::string, Held>& held() {
    static std::map<std::string, Held> table;
    return table;
}

enum class Outcome { Taken, Busy, NoFile };

// Locks the file at path exclusively without waiting. A holder removes the file when it lets go; a
// locker that opened the file just before that holds a lock on a name that is gone, so the lock
// counts only when the name still leads to the file that was locked.
Outcome lockFile(const std::string& path, int& fd) {
    for (;;) {
        fd = ::open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (fd < 0)
            return Outcome::NoFile;
        if (FlockRetrying(fd, LOCK_EX | LOCK_NB) != 0) {
            const int e = errno;
            ::close(fd);
            fd = -1;
            return e == EWOULDBLOCK ? Outcome::Busy : Outcome::NoFile;
        }
        struct stat opened {};
        struct stat named {};
        if (::fstat(fd, &opened) == 0 && ::stat(path.c_str(), &named) == 0 && opened.st_dev == named.st_dev &&
            opened.st_ino == named.st_ino)
            return Outcome::Taken;
        ::close(fd);
    }
}

// Asks the server's file-operation module for the lock on an attachment of the owner's own. Null when
// another owner holds it; an owner that holds nothing when the server cannot be asked (it then
// reports that itself when the operation reaches it).
std::unique_ptr<Remote> takeOnServer(const std::string& DatabaseFile, bool& busy) {
    busy = false;
    // A path the server's module refuses outright (a control byte in it) is not sent at all.
    if (paths::hasControlByte(DatabaseFile))
        return nullptr;
    auto remote = std::make_unique<Remote>();
    remote->database = DatabaseFile;
    try {
        OpenDatabase(remote->db, TDM::DatabaseName(SysDef.HostName, SysDef.SysDir, SysDbFileName));
        remote->own.Host = SysDef.HostName;
        remote->identify();
        busy = !remote->call("FLOCK");
        return busy ? nullptr : std::move(remote);
    } catch (const std::exception& e) {
        logPassedOver(lcData(), "owner lock on the server", e);
        return nullptr;
    }
}

} // namespace

std::unique_ptr<TDataSetOwner> TDataSetOwner::Take(byte Location, const std::string& DatabaseFile) {
    if (Location != cmStandAlone) {
        const std::string key = SysDef.HostName + ":" + DatabaseFile;
        std::lock_guard guard(heldMutex);
        if (auto it = held().find(key); it != held().end()) {
            ++it->second.owners;
            return std::unique_ptr<TDataSetOwner>(new TDataSetOwner(key, DatabaseFile));
        }
        bool busy = false;
        auto remote = takeOnServer(DatabaseFile, busy);
        if (busy) {
            qCDebug(lcData(), "data set on the server owned by another: %s", DatabaseFile.c_str());
            return nullptr;
        }
        if (!remote)
            return std::unique_ptr<TDataSetOwner>(new TDataSetOwner({}, DatabaseFile));
        held()[key] = Held{-1, 1, std::move(remote)};
        return std::unique_ptr<TDataSetOwner>(new TDataSetOwner(key, DatabaseFile));
    }
    std::error_code ec;
    std::string key = std::filesystem::weakly_canonical(DatabaseFile, ec).string();
    if (ec || key.empty())
        key = std::filesystem::path(DatabaseFile).lexically_normal().string();
    std::lock_guard guard(heldMutex);
    if (auto it = held().find(key); it != held().end()) {
        ++it->second.owners;
        return std::unique_ptr<TDataSetOwner>(new TDataSetOwner(key, DatabaseFile));
    }
    int fd = -1;
    switch (lockFile(LockFileName(key), fd)) {
    case Outcome::Busy:
        qCDebug(lcData(), "data set owned by another process: %s", DatabaseFile.c_str());
        return nullptr;
    case Outcome::NoFile:
        return std::unique_ptr<TDataSetOwner>(new TDataSetOwner({}, DatabaseFile));
    case Outcome::Taken:
        break;
    }
    held()[key] = Held{fd, 1, nullptr};
    return std::unique_ptr<TDataSetOwner>(new TDataSetOwner(key, DatabaseFile));
}

std::vector<TDataSetOwner::TOwnAttachment> TDataSetOwner::OwnAttachments() {
    std::vector<TOwnAttachment> own;
    std::lock_guard guard(heldMutex);
    for (const auto& [key, lock] : held())
        if (lock.remote && !lock.remote->own.Database.empty())
            own.push_back(lock.remote->own);
    return own;
}

TDataSetOwner::TDataSetOwner(std::string key, std::string database)
    : key_(std::move(key)), database_(std::move(database)) {}

TDataSetOwner::~TDataSetOwner() {
    if (key_.empty())
        return;
    std::lock_guard guard(heldMutex);
    auto it = held().find(key_);
    if (it == held().end() || --it->second.owners > 0)
        return;
    if (Remote* remote = it->second.remote.get()) {
        // Letting go is a courtesy: the server frees the lock of an attachment that is gone anyway.
        try {
            remote->call("FUNLOCK");
            remote->db.disconnect();
        } catch (const std::exception& e) {
            logPassedOver(lcData(), "owner lock on the server let go", e);
        }
    } else {
        // Removed while still locked: a process waiting for the name then finds a new file.
        ::unlink(LockFileName(key_).c_str());
        ::close(it->second.fd);
    }
    held().erase(it);
}

} // namespace zr
