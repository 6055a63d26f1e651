#pragma once
// The owner of a write of a data set. Every operation that replaces a database or keeps copies of it
// beside it (receive, restore, save, update, copy ...) holds an advisory lock (flock) on a lock file
// beside the database for as long as it runs. The lock tells a living owner from the leftovers of a dead
// one: the start-up recovery settles only what no living process holds, and a second operation on a
// held data set is refused. The kernel drops the lock of a process that dies, so a stale lock file never
// blocks; the file is removed when its owner lets go.
//
// Ownership is by process: an operation that runs inside another of the same process (the restore
// under a receive, the recovery a restore runs first) shares its lock.
//
// The lock behind the write scope (uDataSetWrite.h): writers take the scope, never this directly.
#include "data/uAccRecord.h"
#include "data/uDataSetWrite.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zr {

class TDataSetOwner {
public:
    // Takes the owner lock of DatabaseFile without waiting. Null when another living process holds
    // it. Where no lock file can be made (the folder does not exist yet or cannot be written) nothing
    // else can have made one either: the answer is an owner that holds nothing.
    // Location as for the file operations: the lock of a database on the server is taken by the
    // server's file-operation module and held for the owner's own attachment, which ends with the
    // owner or with its process.
    static std::unique_ptr<TDataSetOwner> Take(byte Location, const std::string& DatabaseFile);
    ~TDataSetOwner();
    TDataSetOwner(const TDataSetOwner&) = delete;
    TDataSetOwner& operator=(const TDataSetOwner&) = delete;

    const std::string& DatabaseFile() const { return database_; }

    // The attachments this process's owner locks on servers are held on: the host the lock was taken
    // through, the attachment's id and the database as that server names it (MON$DATABASE_NAME). They
    // are no other operator's; any other attachment, even a second one of this process, still is.
    using TOwnAttachment = TDataSetWrite::TOwnAttachment;
    static std::vector<TOwnAttachment> OwnAttachments();

    // The lock file of a database: beside it, under its name.
    static std::string LockFileName(const std::string& DatabaseFile) { return DatabaseFile + ".lck"; }

private:
    TDataSetOwner(std::string key, std::string database);
    std::string key_;        // the entry of this process's table of held locks; empty: holds nothing
    std::string database_;
};

} // namespace zr
