#pragma once
// Network drives on Linux: a drive table (letter -> mount point) kept in the settings, the question
// "is this path on a network drive", the universal name of such a path, and whether a configured
// mount point is mounted at all. Mounts are read from /proc/self/mountinfo, or from the file that
// ZARUMI_MOUNTINFO names; tests point the reader at a fixture file instead.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zr::netdrive {

// One line of mountinfo, escapes (\040 and friends) decoded.
struct MountEntry {
    std::string root;        // path inside the mounted file system that is mounted here
    std::string mountPoint;  // where it is mounted
    std::string fsType;      // "cifs", "nfs4", "ext4" …
    std::string source;      // "//server/share", "server:/export", "/dev/sda1" …
};

// Where the mounts are read from; "" restores /proc/self/mountinfo.
void setMountInfoPath(std::string path);
std::string mountInfoPath();

// All mounts of the process in file order. Throws std::system_error when the file cannot be read.
std::vector<MountEntry> readMountInfo();
// Parses the text of a mountinfo file; malformed lines are skipped.
std::vector<MountEntry> parseMountInfo(std::string_view text);

// True for the file-system types that reach another machine (SMB/CIFS, NFS, sshfs …).
bool isNetworkFsType(std::string_view fsType);

// The path normalised lexically (paths::normalize), so a dead network mount cannot hang the caller;
// "" for a blank path.
std::string lexicalPath(std::string_view path);

// True when `path` is `folder` or lies below it (both lexically normalised first).
bool isInside(std::string_view path, std::string_view folder);

// The mount that holds `path` (longest mount point that contains it), if any.
std::optional<MountEntry> mountOf(std::string_view path);

// Drive table: letter (A–Z, upper case) -> mount point. The settings hold it as "Z=/mnt/share" lines.
class DriveTable {
public:
    // False (and nothing set) for a letter outside A–Z or a blank mount point. Lower case is folded.
    bool set(char letter, std::string_view mountPoint);
    void remove(char letter);
    void clear();
    std::optional<std::string> mountPoint(char letter) const;
    // Letter whose mount point holds `path` (the longest one when they nest), if any.
    std::optional<char> letterOf(std::string_view path) const;
    const std::map<char, std::string>& entries() const { return entries_; }

    // Reads "letter=mount point" pairs (as an ini section gives them); bad pairs are skipped.
    static DriveTable fromPairs(const std::vector<std::pair<std::string, std::string>>& pairs);
    std::vector<std::pair<std::string, std::string>> toPairs() const;

private:
    std::map<char, std::string> entries_;
};

// The program's drive table, loaded from the settings at start-up.
DriveTable& driveTable();

// Names the file read in place of /proc/self/mountinfo (a mount table of another machine's layout,
// or of shares a test or demo pretends to have mounted).
constexpr const char* MountInfoVariable = "ZARUMI_MOUNTINFO";

// Start-up: the drive table from the settings' "letter=mount point" pairs (bad pairs skipped) and the
// mount table from the file ZARUMI_MOUNTINFO names (unset or empty: /proc/self/mountinfo).
void configure(const std::vector<std::pair<std::string, std::string>>& drivePairs);

// True when `path` lies inside a mount point of the drive table or on a network file system.
bool isNetworkPath(std::string_view path);

// The universal name "//server/share/rest" of a path on a network file system; the path itself for a
// blank path or a path on a local file system. Throws std::system_error when the mounts cannot be read.
std::string universalName(std::string_view path);

// True when `mountPoint` is itself a mount point in the mount table (a configured mount point that is
// not mounted is unreachable: its folder is only an empty local directory).
bool isMounted(std::string_view mountPoint);

// A path is reachable unless it lies in a configured mount point that is not mounted.
bool isReachable(std::string_view path);

} // namespace zr::netdrive
