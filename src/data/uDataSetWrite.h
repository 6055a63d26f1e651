#pragma once
// The write scope of a data set: every operation that writes a data set (copy, paste, save, restore,
// delete, take-out, combine, receive, cash-book replace, update) takes it before its first change and
// holds it to its end. Taking it takes the data set's owner lock (uDataSetOwner.cpp); while another
// living process holds that lock the scope is refused and the caller shows its own in-use text.
//
// The lock belongs to the process: a write that runs inside another of the same process (the restore
// under a receive, the recovery a restore runs first) takes a scope of its own that shares the outer
// one's lock. A start-up recovery takes the scope too: what a living writer holds is its own.
#include "data/uAccRecord.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zr {

class TDataSetOwner;

class TDataSetWrite {
public:
    // Takes the scope of the data set of DatabaseFile without waiting. Null: refused, another living
    // process writes the data set. Where no lock file can be made (the folder does not exist yet or
    // cannot be written) nothing else can have made one either: the scope is taken and holds nothing.
    // Location as for the file operations: a data set on the server is locked through the server's
    // file-operation module, for an attachment of the scope's own that ends with it or its process.
    static std::unique_ptr<TDataSetWrite> Take(byte Location, const std::string& DatabaseFile);
    ~TDataSetWrite();
    TDataSetWrite(const TDataSetWrite&) = delete;
    TDataSetWrite& operator=(const TDataSetWrite&) = delete;

    const std::string& DatabaseFile() const;

    // The attachments this process's scopes on servers hold their locks on: the host, the attachment's
    // id and the database as that server names it (MON$DATABASE_NAME). They are no other operator's;
    // any other attachment, even a second one of this process, still is.
    struct TOwnAttachment {
        std::string Host;
        std::int64_t Id = 0;
        std::string Database;
    };
    static std::vector<TOwnAttachment> OwnAttachments();

    // The lock file of a database: beside it, under its name.
    static std::string LockFileName(const std::string& DatabaseFile);

private:
    explicit TDataSetWrite(std::unique_ptr<TDataSetOwner> owner);
    std::unique_ptr<TDataSetOwner> owner_;
};

} // namespace zr
