#pragma once
// Write safety of a data set's folder, for every worker that replaces or removes what a data set is made
// of. Nothing is changed in place:
// - new content (a file or a folder) is made in a hidden sibling "." + name + ".new-<pid>-<n>" on the
//   same file system and takes the target's place by rename: a file by one rename over it, a folder by
//   two (the target to ".old-…", the new one to the target), the parent flushed after each; the old
//   content goes afterwards;
// - a folder is retired by one rename to "." + name + ".del-<pid>-<n>" and then removed;
// - an intent file records a step that has to follow a swap once the swap has been committed (written
//   under a work name and renamed, so it is whole or absent).
// SettleFolder puts right what a killed process left in a folder: a target missing beside its ".old-"
// is put back, ".new-" and ".del-" entries and an ".old-" beside its target are removed; an owner's work
// names (OwnerWorkName) are left to that owner's own recovery. The caller
// holds the data set's owner lock (uDataSetOwner.h) while it settles, so no living writer's work names
// are touched.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zr::dataswap {

// The hidden work names of Target in its own folder for one use (pid and a counter of this process).
enum class WorkKind { New, Old, Del };
std::string WorkName(const std::string& Target, WorkKind Kind);
// The one work name of Target of that kind for the writer that owns the target (the data set's owner
// lock): the same in every process, so that a recovery that cannot list the folder (on the server)
// still finds it. Use tells apart an owner's names of one kind that its recoveries judge differently:
// kOwnerReplace the new content or old file of a replacement or restore, kOwnerKept the copy a receive
// keeps of what it replaces until it ends. SettleFolder leaves these names to those recoveries, which
// take the data set's own lock (the one a member's or the system database's writer holds).
inline constexpr unsigned kOwnerReplace = 0, kOwnerKept = 1;
std::string OwnerWorkName(const std::string& Target, WorkKind Kind, unsigned Use = kOwnerReplace);
// Which work name an entry of a folder is, and whose target it names; unset for any other entry.
struct WorkEntry {
    WorkKind Kind;
    std::string TargetName;   // the name of the target in the same folder
    bool Owner = false;       // an owner's work name (OwnerWorkName)
};
std::optional<WorkEntry> ParseWorkName(const std::string& FileName);

// New content for Target. Fill Path() (a file or a folder; nothing exists there at first), then
// Commit(). Destroyed uncommitted, the new content is removed and the target stays as it was.
class TNewContent {
public:
    explicit TNewContent(std::string Target);
    ~TNewContent();
    TNewContent(const TNewContent&) = delete;
    TNewContent& operator=(const TNewContent&) = delete;
    const std::string& Path() const { return path_; }
    // Puts the new content in the target's place; throws std::runtime_error (the target as it was) when
    // it cannot. The old content is removed afterwards (a failure there is only logged: the settlement
    // removes it later).
    void Commit();

private:
    std::string target_;
    std::string path_;
    bool committed_ = false;
};

// Retires Folder: renamed to its ".del-" name (from then on it is gone for everyone), then removed.
// False when the rename failed; a folder that does not exist counts as retired.
bool RetireFolder(const std::string& Folder);

// Removes a file or a folder tree whatever it holds; false when something stayed.
bool RemoveTree(const std::string& Path);

// Flushes a folder's entries to disk.
bool SyncFolder(const std::string& Folder);

// Intent files: Name is the intent's file name in Folder (hidden, e.g. ".restore.intent"), Values its
// lines "key=value" (UTF-8, no line breaks in values).
using TIntent = std::map<std::string, std::string>;
void WriteIntent(const std::string& Folder, const std::string& Name, const TIntent& Values);
std::optional<TIntent> ReadIntent(const std::string& Folder, const std::string& Name);
void DropIntent(const std::string& Folder, const std::string& Name);

// The intent a restore onto a combined data set leaves in the target folder before the restore runs:
// once the restored database, of the company Shougou, stands in the folder, the members (their folders
// and the catalogue's member rows of entry Rec) go. Start-up recovery finishes it when the database there
// is of that company and drops it otherwise.
inline constexpr const char* kMembersIntent = ".restore-members.intent";
struct TMembersIntent {
    std::string Shougou;
    std::int32_t Rec = 0;
    std::vector<std::string> Members;   // folders
};
void WriteMembersIntent(const std::string& Folder, const TMembersIntent& Intent);
std::optional<TMembersIntent> ReadMembersIntent(const std::string& Folder);

// What SettleFolder did, for the log and the tests.
struct TSettled {
    std::vector<std::string> PutBack;   // targets put back from their ".old-"
    std::vector<std::string> Removed;   // work entries removed
};
// Settles the work entries directly in Folder (not below it). With Settles, only the entries of the
// targets (names in Folder) it accepts, e.g. those whose owner lock could be taken.
TSettled SettleFolder(const std::string& Folder,
                      const std::function<bool(const std::string& TargetName)>& Settles = {});

} // namespace zr::dataswap
