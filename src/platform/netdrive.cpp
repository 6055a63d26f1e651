/*
 * Answers whether a path lies on a network drive from two sources: the configured drive table
 * (letter to mount point) and the process's mount table parsed from mountinfo text. Paths are only
 * normalised lexically, and containment is a prefix test that must end at a slash. mountOf picks
 * the longest mount point that contains the path. universalName builds "//server/share" from that
 * mount's source and root, then adds the rest of the path. The mount-table path is shared state
 * under a mutex, set by configure with the drive table, and each lookup reads the file again.
 */
#include "platform/netdrive.h"

#include "platform/paths.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <system_error>

namespace zr::netdrive {

namespace {

// Guards g_mountInfoPath; an empty value selects kDefaultMountInfo.
std::mutex g_mutex;
std::string g_mountInfoPath;

constexpr const char* kDefaultMountInfo = "/proc/self/mountinfo";

// mountinfo escapes blanks, tabs, newlines and backslashes as three octal digits.
std::string unescape(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        auto oct = [](char c) { return c >= '0' && c <= '7'; };
        // A backslash is decoded only when three octal digits follow it: "a\040b" gives 0*64+4*8+0
        // = 32, a blank, so "a b". Any other backslash is copied as is.
        if (s[i] == '\\' && i + 3 < s.size() && oct(s[i + 1]) && oct(s[i + 2]) && oct(s[i + 3])) {
            out += static_cast<char>((s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0'));
            i += 3;
            continue;
        }
        out += s[i];
    }
    return out;
}

// Splits on runs of blanks only, so no empty field is pushed.
std::vector<std::string_view> splitBlanks(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && line[i] == ' ') ++i;
        std::size_t start = i;
        while (i < line.size() && line[i] != ' ') ++i;
        if (i > start) fields.push_back(line.substr(start, i - start));
    }
    return fields;
}

} // namespace

void setMountInfoPath(std::string path) {
    std::lock_guard lock(g_mutex);
    g_mountInfoPath = std::move(path);
}

std::string mountInfoPath() {
    std::lock_guard lock(g_mutex);
    return g_mountInfoPath.empty() ? std::string(kDefaultMountInfo) : g_mountInfoPath;
}

std::vector<MountEntry> parseMountInfo(std::string_view text) {
    std::vector<MountEntry> mounts;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        // A last line without LF still counts; pos then passes the end and the loop stops.
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        // id parent major:minor root mount-point options [optional fields…] - type source super-options
        auto f = splitBlanks(line);
        // Six fixed fields plus the "-" separator are the least a usable line has.
        if (f.size() < 7) continue;
        // Optional fields of any count sit between, so the search starts after the six fixed ones:
        // with one optional field, dash is 7, type f[8], source f[9].
        std::size_t dash = 6;
        while (dash < f.size() && f[dash] != "-") ++dash;
        // A line without "-", or without both type and source after it, is skipped.
        if (dash + 2 >= f.size()) continue;
        MountEntry e;
        e.root = unescape(f[3]);
        e.mountPoint = unescape(f[4]);
        e.fsType = unescape(f[dash + 1]);
        e.source = unescape(f[dash + 2]);
        mounts.push_back(std::move(e));
    }
    return mounts;
}

std::vector<MountEntry> readMountInfo() {
    const std::string path = mountInfoPath();
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        // A failed open may leave errno at zero; ENOENT is reported then, so the error code is
        // never 0.
        int err = errno ? errno : ENOENT;
        throw std::system_error(err, std::generic_category(), "マウント情報を読めません: " + path);
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    return parseMountInfo(ss.str());
}

// Exact, case-sensitive match; any type not listed, such as "ext4", counts as local.
bool isNetworkFsType(std::string_view t) {
    static constexpr std::string_view kTypes[] = {
        "cifs", "smb3", "smbfs", "nfs", "nfs4", "ncpfs", "afs", "ceph", "glusterfs", "davfs",
        "fuse.sshfs", "fuse.glusterfs", "fuse.davfs2", "fuse.rclone", "fuse.smbnetfs"};
    for (auto k : kTypes)
        if (t == k) return true;
    return false;
}

std::string lexicalPath(std::string_view path) {
    bool blank = true;
    // A path that is empty or only whitespace gives "", which callers treat as no path.
    for (unsigned char c : path) blank = blank && std::isspace(c);
    return blank ? std::string() : paths::normalize(std::string(path));
}

bool isInside(std::string_view path, std::string_view folder) {
    const std::string p = lexicalPath(path);
    const std::string f = lexicalPath(folder);
    if (p.empty() || f.empty()) return false;
    // The root holds every non-blank path; the slash test below cannot match it.
    if (f == "/") return true;
    // The character after the prefix must be '/', so "/mnt/share2" is not inside "/mnt/share",
    // while "/mnt/share/a" is.
    return p == f || (p.size() > f.size() && p.compare(0, f.size(), f) == 0 && p[f.size()] == '/');
}

std::optional<MountEntry> mountOf(std::string_view path) {
    const std::string p = lexicalPath(path);
    if (p.empty()) return std::nullopt;
    std::optional<MountEntry> best;
    // Reads the mount table on every call; its std::system_error passes to the caller.
    for (auto& m : readMountInfo()) {
        // A later line over the same mount point hides the earlier one, hence ">=".
        if (isInside(p, m.mountPoint) && (!best || m.mountPoint.size() >= best->mountPoint.size()))
            best = m;
    }
    return best;
}

bool DriveTable::set(char letter, std::string_view mountPoint) {
    // Folding comes before the range check, so 'z' and 'Z' name one entry; a later set replaces
    // the earlier mount point.
    const char up = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
    if (up < 'A' || up > 'Z') return false;
    std::string mp = lexicalPath(mountPoint);
    if (mp.empty()) return false;
    entries_[up] = std::move(mp);
    return true;
}

void DriveTable::remove(char letter) {
    entries_.erase(static_cast<char>(std::toupper(static_cast<unsigned char>(letter))));
}

void DriveTable::clear() { entries_.clear(); }

std::optional<std::string> DriveTable::mountPoint(char letter) const {
    auto it = entries_.find(static_cast<char>(std::toupper(static_cast<unsigned char>(letter))));
    if (it == entries_.end()) return std::nullopt;
    return it->second;
}

std::optional<char> DriveTable::letterOf(std::string_view path) const {
    std::optional<char> best;
    std::size_t bestLen = 0;
    for (auto& [letter, mp] : entries_) {
        // Strict ">" keeps the first of equal lengths; the map is ordered by letter, so with Y and
        // Z both on /mnt/s, Y is reported.
        if (isInside(path, mp) && (!best || mp.size() > bestLen)) {
            best = letter;
            bestLen = mp.size();
        }
    }
    return best;
}

DriveTable DriveTable::fromPairs(const std::vector<std::pair<std::string, std::string>>& pairs) {
    DriveTable t;
    for (auto& [key, value] : pairs) {
        std::string k = key;
        while (!k.empty() && std::isspace(static_cast<unsigned char>(k.back()))) k.pop_back();
        while (!k.empty() && std::isspace(static_cast<unsigned char>(k.front()))) k.erase(0, 1);
        if (!k.empty() && k.back() == ':') k.pop_back();  // "Z:" reads like "Z"
        // Only a one-character key reaches set, which rejects non-letters and blank values; later
        // pairs for a letter overwrite earlier ones.
        if (k.size() == 1) t.set(k[0], value);
    }
    return t;
}

std::vector<std::pair<std::string, std::string>> DriveTable::toPairs() const {
    std::vector<std::pair<std::string, std::string>> out;
    // Keys come out upper case in letter order, which fromPairs reads back unchanged.
    for (auto& [letter, mp] : entries_) out.emplace_back(std::string(1, letter), mp);
    return out;
}

DriveTable& driveTable() {
    static DriveTable table;
    return table;
}

void configure(const std::vector<std::pair<std::string, std::string>>& drivePairs) {
    // The table is replaced whole; an unset variable puts the mount-table path back to the
    // default.
    driveTable() = DriveTable::fromPairs(drivePairs);
    const char* file = std::getenv(MountInfoVariable);
    setMountInfoPath(file ? std::string(file) : std::string());
}

bool isNetworkPath(std::string_view path) {
    if (lexicalPath(path).empty()) return false;
    // A drive-table match answers without reading the mount table.
    if (driveTable().letterOf(path)) return true;
    auto m = mountOf(path);
    return m && isNetworkFsType(m->fsType);
}

std::string universalName(std::string_view path) {
    const std::string p = lexicalPath(path);
    // Blank or local paths come back exactly as given, not normalised.
    if (p.empty()) return std::string(path);
    auto m = mountOf(p);
    if (!m || !isNetworkFsType(m->fsType)) return std::string(path);

    std::string share = m->source;
    std::replace(share.begin(), share.end(), '\\', '/');
    // NFS names its export "server:/path"; the universal form is "//server/path".
    if (share.rfind("//", 0) != 0) {
        // "nas:/export" gives "//nas/export" and "nas:vol" gives "//nas/vol"; a source with no
        // colon, or one at index 0, is kept.
        auto colon = share.find(':');
        if (colon != std::string::npos && colon > 0) {
            std::string rest = share.substr(colon + 1);
            if (rest.empty() || rest[0] != '/') rest.insert(0, "/");
            share = "//" + share.substr(0, colon) + rest;
        }
    }
    while (share.size() > 2 && share.back() == '/') share.pop_back();
    // A mount whose root is not "/" adds that root, so the name points at the folder actually
    // mounted.
    if (m->root != "/" && !m->root.empty()) share += m->root;
    const std::string mp = lexicalPath(m->mountPoint);
    // Source //nas/data, mount point /mnt/d, path /mnt/d/x gives "//nas/data/x"; the path /mnt/d
    // itself gives "//nas/data".
    std::string rest = mp == "/" ? p : p.substr(mp.size());
    if (rest == "/") rest.clear();
    return share + rest;
}

bool isMounted(std::string_view mountPoint) {
    const std::string mp = lexicalPath(mountPoint);
    if (mp.empty()) return false;
    try {
        for (auto& m : readMountInfo())
            if (lexicalPath(m.mountPoint) == mp) return true;
    } catch (const std::system_error&) {
        // An unreadable mount table makes every mount point count as not mounted.
        return false;
    }
    return false;
}

bool isReachable(std::string_view path) {
    auto letter = driveTable().letterOf(path);
    // Paths outside the drive table count as reachable without reading the mount table.
    if (!letter) return true;
    return isMounted(*driveTable().mountPoint(*letter));
}

} // namespace zr::netdrive
