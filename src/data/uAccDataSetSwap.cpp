/*
 * Builds the hidden sibling work names of a target and reads them back, commits new content by
 * rename, retires folders, keeps intent files and settles what killed processes left behind.
 * TNewContent takes a one-use WorkName when it is built, and Commit moves that path into the
 * target's place. RetireFolder, and Commit for a folder, use the same names. SettleFolder finds
 * these names through ParseWorkName, so any change to the name layout in WorkName or OwnerWorkName
 * must be matched there. Each rename is followed by SyncFolder on the parent, so the new entries
 * reach disk before the next step.
 */
#include "data/uAccDataSetSwap.h"

#include "platform/atomic_file.h"
#include "platform/errno_text.h"
#include "platform/log.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace zr::dataswap {

namespace fs = std::filesystem;

namespace {

// Shared by every thread of the process and atomic, so two callers never get the same one-use
// name; the first name ends in 1.
std::atomic<unsigned> counter{0};

// These words also mark the kind for ParseWorkName. The return after the switch is reached only
// for a value outside the enum.
const char* kindWord(WorkKind Kind) {
    switch (Kind) {
    case WorkKind::New: return ".new-";
    case WorkKind::Old: return ".old-";
    case WorkKind::Del: return ".del-";
    }
    return ".new-";
}

// A bare file name has an empty parent path; "." lets SyncFolder open the current folder instead
// of failing on "".
std::string parentOf(const std::string& Path) {
    const fs::path p = fs::path(Path).parent_path();
    return p.empty() ? std::string(".") : p.string();
}

// Uses symlink_status, so a dangling symlink counts as present. An error while reading the status
// is taken as absent rather than thrown.
bool exists(const std::string& Path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(Path, ec));
}

// An empty text is rejected, so "-3" or "12-" does not pass as pid and counter.
bool isDigits(const std::string& Text) {
    if (Text.empty())
        return false;
    for (char c : Text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

} // namespace

// Example: Target "/d/a/vqacc.ini", kind New, pid 812 and counter 5 give
// "/d/a/.vqacc.ini.new-812-5".
std::string WorkName(const std::string& Target, WorkKind Kind) {
    const fs::path t(Target);
    return (t.parent_path() / ("." + t.filename().string() + kindWord(Kind) + std::to_string(::getpid()) + "-" +
                               std::to_string(++counter)))
        .string();
}

std::string OwnerWorkName(const std::string& Target, WorkKind Kind, unsigned Use) {
    // Process id 0 is no process's: no one-use work name is ever one of these.
    const fs::path t(Target);
    // Example: "/d/a/db", Old, kOwnerKept gives "/d/a/.db.old-0-1", the same name in every
    // process.
    return (t.parent_path() / ("." + t.filename().string() + kindWord(Kind) + "0-" + std::to_string(Use))).string();
}

// Example: ".vqacc.ini.new-812-3" has ".new-" at 10, so the target is "vqacc.ini" and the tail is
// "812-3". rfind takes the last occurrence, so a target whose own name holds ".new-" still parses.
// The at < 2 test demands at least one character of target name. The kinds are tried in the order
// New, Old, Del.
std::optional<WorkEntry> ParseWorkName(const std::string& FileName) {
    if (FileName.size() < 2 || FileName[0] != '.')
        return std::nullopt;
    for (WorkKind kind : {WorkKind::New, WorkKind::Old, WorkKind::Del}) {
        const std::string word = kindWord(kind);
        const std::size_t at = FileName.rfind(word);
        if (at == std::string::npos || at < 2)
            continue;
        // "<pid>-<n>" after the word.
        const std::string tail = FileName.substr(at + word.size());
        const std::size_t dash = tail.find('-');
        // The tail must be digits, one dash, then digits; a second dash fails the test for the
        // counter part.
        if (dash == std::string::npos || !isDigits(tail.substr(0, dash)) || !isDigits(tail.substr(dash + 1)))
            continue;
        // Only a pid part of exactly "0" marks an owner's name; "00" does not.
        return WorkEntry{kind, FileName.substr(1, at - 1), tail.substr(0, dash) == "0"};
    }
    return std::nullopt;
}

// Opens the folder itself and fsyncs it, so renames and unlinks in it reach disk. False when it
// cannot be opened or the flush fails; most callers ignore the result.
bool SyncFolder(const std::string& Folder) {
    const int fd = ::open(Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// Errors of remove_all are ignored. The result is judged by whether anything still stands at Path,
// so a path that never existed gives true.
bool RemoveTree(const std::string& Path) {
    std::error_code ec;
    fs::remove_all(Path, ec);
    return !exists(Path);
}

// path_ is derived from target_, which works only because target_ is declared before path_ and so
// is set first.
TNewContent::TNewContent(std::string Target) : target_(std::move(Target)), path_(WorkName(target_, WorkKind::New)) {}

// After a failed Commit committed_ is still false, so whatever stands at Path() is removed here;
// failures of the removal are ignored.
TNewContent::~TNewContent() {
    if (!committed_)
        RemoveTree(path_);
}

void TNewContent::Commit() {
    const std::string parent = parentOf(target_);
    std::error_code ec;
    // A path_ that was never filled reads as not a folder, so it takes the single rename below,
    // which fails and throws.
    const bool folder = fs::is_directory(path_, ec);
    if (!folder || !exists(target_)) {
        // A file (or a target not there yet) takes the place in one rename: at every instant the target
        // is the old content or the new one.
        if (::rename(path_.c_str(), target_.c_str()) != 0)
            throw std::runtime_error("rename " + path_ + ": " + ErrnoText(errno));
        committed_ = true;
        SyncFolder(parent);
        return;
    }
    // A folder cannot be renamed over a folder that holds something: the old one steps aside first.
    const std::string old = WorkName(target_, WorkKind::Old);
    // Throws before anything has moved, so the target is untouched.
    if (::rename(target_.c_str(), old.c_str()) != 0)
        throw std::runtime_error("rename " + target_ + ": " + ErrnoText(errno));
    SyncFolder(parent);
    if (::rename(path_.c_str(), target_.c_str()) != 0) {
        // errno is saved first because the rename back can overwrite it.
        const int error = errno;
        ::rename(old.c_str(), target_.c_str());
        SyncFolder(parent);
        throw std::runtime_error("rename " + path_ + ": " + ErrnoText(error));
    }
    committed_ = true;
    SyncFolder(parent);
    // From here the new content stands as the target. An old content that cannot be removed is
    // only logged; SettleFolder later removes an ".old-" beside its target.
    if (!RemoveTree(old))
        qCWarning(lcData(), "old content left for the settlement: %s", old.c_str());
}

// Once the rename succeeds the folder is gone under its name. A removal that fails after that
// still returns true. False means the folder was not touched.
bool RetireFolder(const std::string& Folder) {
    if (!exists(Folder))
        return true;
    const std::string del = WorkName(Folder, WorkKind::Del);
    if (::rename(Folder.c_str(), del.c_str()) != 0)
        return false;
    SyncFolder(parentOf(Folder));
    if (!RemoveTree(del))
        qCWarning(lcData(), "retired folder left for the settlement: %s", del.c_str());
    return true;
}

// The lines come out in the map's sorted key order.
void WriteIntent(const std::string& Folder, const std::string& Name, const TIntent& Values) {
    std::string text;
    for (const auto& [key, value] : Values)
        text += key + "=" + value + "\n";
    // Written under a work name, flushed and renamed: the intent is whole or absent.
    writeFileAtomically((fs::path(Folder) / Name).string(), text);
    SyncFolder(Folder);
}

// A missing or unreadable file, including one whose read throws (logged), counts as no intent.
std::optional<TIntent> ReadIntent(const std::string& Folder, const std::string& Name) {
    std::string bytes;
    try {
        if (!readWholeFile((fs::path(Folder) / Name).string(), bytes))
            return std::nullopt;
    } catch (const std::exception& e) {
        logPassedOver(lcData(), "intent file", e);
        return std::nullopt;
    }
    TIntent values;
    std::istringstream in(bytes);
    // Lines without '=' are skipped. The value is everything after the first '=', so a value may
    // hold '='. A key given twice keeps its last line.
    for (std::string line; std::getline(in, line);)
        if (const std::size_t eq = line.find('='); eq != std::string::npos)
            values[line.substr(0, eq)] = line.substr(eq + 1);
    return values;
}

void DropIntent(const std::string& Folder, const std::string& Name) {
    // A missing file is not an error; the folder is flushed only when something was removed.
    if (::unlink((fs::path(Folder) / Name).c_str()) == 0)
        SyncFolder(Folder);
}

void WriteMembersIntent(const std::string& Folder, const TMembersIntent& Intent) {
    TIntent values{{"SHOUGOU", Intent.Shougou}, {"REC", std::to_string(Intent.Rec)}};
    // Members are numbered from MEMBER1 without gaps, because ReadMembersIntent stops at the first
    // missing number. Example: {"a","b"} gives MEMBER1=a and MEMBER2=b.
    for (std::size_t i = 0; i < Intent.Members.size(); ++i)
        values["MEMBER" + std::to_string(i + 1)] = Intent.Members[i];
    WriteIntent(Folder, kMembersIntent, values);
}

std::optional<TMembersIntent> ReadMembersIntent(const std::string& Folder) {
    const auto values = ReadIntent(Folder, kMembersIntent);
    // Both SHOUGOU and REC are required. A REC that std::stoi rejects or that overflows also gives
    // no intent.
    if (!values || !values->count("SHOUGOU") || !values->count("REC"))
        return std::nullopt;
    TMembersIntent intent;
    intent.Shougou = values->at("SHOUGOU");
    try {
        intent.Rec = std::stoi(values->at("REC"));
    } catch (const std::exception&) {
        return std::nullopt;
    }
    for (int i = 1;; ++i) {
        const auto it = values->find("MEMBER" + std::to_string(i));
        if (it == values->end())
            break;
        intent.Members.push_back(it->second);
    }
    return intent;
}

TSettled SettleFolder(const std::string& Folder, const std::function<bool(const std::string& TargetName)>& Settles) {
    TSettled done;
    std::error_code ec;
    std::vector<std::pair<std::string, WorkEntry>> entries;
    // If the folder cannot be listed, ec ends the iteration and nothing is settled. All entries
    // are collected before any change, so the renames and removals below cannot disturb the
    // listing. Owner names are always skipped.
    for (const auto& e : fs::directory_iterator(Folder, ec))
        if (auto work = ParseWorkName(e.path().filename().string());
            work && !work->Owner && (!Settles || Settles(work->TargetName)))
            entries.emplace_back(e.path().string(), *work);
    // Put back first: a target missing beside its old content is the half of a swap that was cut off.
    for (const auto& [path, work] : entries) {
        if (work.Kind != WorkKind::Old)
            continue;
        const std::string target = (fs::path(Folder) / work.TargetName).string();
        // If several ".old-" entries name the same missing target, the first one listed is put
        // back; the rest are removed below.
        if (!exists(target) && ::rename(path.c_str(), target.c_str()) == 0) {
            qCWarning(lcData(), "put back what a cut-off swap moved aside: %s", target.c_str());
            done.PutBack.push_back(target);
        }
    }
    for (const auto& [path, work] : entries) {
        // Every other entry is removed: ".new-", ".del-" and any ".old-" whose target still
        // stands.
        if (!exists(path))
            continue;   // put back above
        if (RemoveTree(path))
            done.Removed.push_back(path);
        else
            qCWarning(lcData(), "work entry could not be removed: %s", path.c_str());
    }
    // The folder is flushed only when something changed.
    if (!done.PutBack.empty() || !done.Removed.empty())
        SyncFolder(Folder);
    return done;
}

} // namespace zr::dataswap
