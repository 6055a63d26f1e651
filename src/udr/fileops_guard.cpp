#include "fileops_guard.h"

#include "platform/paths.h"
#include "platform/text.h"

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <tuple>

namespace zr::udr {

using paths::joinPath;
using text::trim;

std::string normalize(const std::string& path) { return paths::lexicallyNormal(path); }

namespace {

const char kConfigName[] = "zarumi_fileops.conf";

std::string realPath(const std::string& p)
{
    char buf[PATH_MAX];
    if (!::realpath(p.c_str(), buf))
        return {};
    return buf;
}

bool within(const std::string& path, const std::string& root)
{
    if (path == root)
        return true;
    return path.size() > root.size() && path.compare(0, root.size(), root) == 0 && path[root.size()] == '/';
}

std::string homeDir()
{
    const char* h = ::getenv("HOME");
    std::string home = h ? h : "";
    if (home.empty())
        if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir)
            home = pw->pw_dir;
    return home.empty() || home[0] != '/' ? std::string("/") : normalize(home);
}

// The path as a refusal shows it: a control byte (a NUL would end the text) as "?".
std::string shown(std::string path)
{
    for (char& c : path)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = '?';
    return path;
}

[[noreturn]] void refuse(const char* why, const std::string& path)
{
    throw Refused(std::string(why) + "<" + shown(path) + ">");
}

const char kOutside[] = "許可されていない場所のため、サーバーのファイル操作は行えません。";
const char kNoDelete[] = "ルート・システムディレクトリは、削除できません。";

// The numbered places beside a data root lie in the folder holding it as configured; a path may
// name that folder as configured or resolved.
void addNumbered(Roots& roots, const std::string& spelled)
{
    const auto slash = spelled.rfind('/');
    const std::string name = spelled.substr(slash + 1);
    const std::string parentSpelled = slash == 0 ? std::string("/") : spelled.substr(0, slash);
    const std::string parent = realPath(parentSpelled);
    if (parent.empty() || name.empty())
        return;
    const auto prefix = [&](const std::string& folder) { return (folder == "/" ? std::string() : folder) + "/" + name; };
    roots.numbered.push_back({prefix(parentSpelled), parent, name});
    if (parent != parentSpelled)
        roots.numbered.push_back({prefix(parent), parent, name});
}

// The two digits 01-99 after `prefix` at the start of `path`, ending it or followed by "/";
// "" when `path` names no numbered place.
std::string placeNumber(const std::string& path, const std::string& prefix)
{
    const std::size_t k = prefix.size();
    if (path.size() < k + 2 || path.compare(0, k, prefix) != 0)
        return {};
    const char a = path[k], b = path[k + 1];
    if (a < '0' || a > '9' || b < '0' || b > '9' || (a == '0' && b == '0'))
        return {};
    if (path.size() > k + 2 && path[k + 2] != '/')
        return {};
    return std::string{a, b};
}

} // namespace

std::string configPath()
{
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(&configPath), &info) == 0 || !info.dli_fname)
        return {};
    const std::string self = info.dli_fname;
    const auto slash = self.rfind('/');
    return (slash == std::string::npos ? std::string(".") : self.substr(0, slash)) + "/" + kConfigName;
}

namespace {

// One "DataRoot=" or "WorkRoot=" line of the configuration, as written (normalised).
struct RootLine {
    bool data;
    std::string spelled;
    bool operator<(const RootLine& o) const { return std::tie(data, spelled) < std::tie(o.data, o.spelled); }
};

std::vector<RootLine> rootLines(std::istream& in)
{
    std::vector<RootLine> lines;
    for (std::string line; std::getline(in, line);) {
        line = trim(line);
        if (line.empty() || line[0] == '#')
            continue;
        const auto eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        const std::string key = trim(line.substr(0, eq));
        const std::string value = trim(line.substr(eq + 1));
        if ((key != "DataRoot" && key != "WorkRoot") || value.empty() || value[0] != '/')
            continue;
        lines.push_back({key == "DataRoot", normalize(value)});
    }
    return lines;
}

// A root line resolved: its folder (empty when it counts for nothing) and, for a data root, its
// numbered places.
struct Resolved {
    std::string folder;
    std::vector<Numbered> numbered;
};

Resolved resolve(const RootLine& line)
{
    Resolved r;
    const std::string real = realPath(line.spelled);
    // A root as wide as a system folder would open the whole system: such a line counts for nothing.
    if (real.empty() || isSystemFolder(real) || isSystemFolder(line.spelled))
        return r;
    r.folder = real;
    if (line.data) {
        Roots numbered;
        addNumbered(numbered, line.spelled);
        r.numbered = std::move(numbered.numbered);
    }
    return r;
}

void add(Roots& roots, const RootLine& line, const Resolved& r)
{
    if (r.folder.empty())
        return;
    roots.folders.push_back(r.folder);
    roots.spelled.push_back(line.spelled);
    roots.numbered.insert(roots.numbered.end(), r.numbered.begin(), r.numbered.end());
}

} // namespace

Roots loadRoots(const std::string& file)
{
    Roots roots;
    std::ifstream in(file);
    for (const RootLine& line : rootLines(in))
        add(roots, line, resolve(line));
    return roots;
}

Roots heldRoots(const std::string& file)
{
    static std::mutex mutex;
    static std::string heldText;
    static std::map<RootLine, Resolved> held;

    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::istringstream lines(text.str());
    Roots roots;
    std::lock_guard lock(mutex);
    if (text.str() != heldText) {
        heldText = text.str();
        held.clear();
    }
    for (const RootLine& line : rootLines(lines)) {
        auto it = held.find(line);
        if (it == held.end()) {
            Resolved r = resolve(line);
            if (r.folder.empty())
                continue;   // looked for again on the next call
            it = held.emplace(line, std::move(r)).first;
        }
        add(roots, line, it->second);
    }
    return roots;
}

bool isSystemFolder(const std::string& normalized)
{
    static const char* const fixed[] = {"/",     "/bin",  "/boot", "/dev", "/etc", "/home", "/lib",
                                        "/lib64", "/opt", "/proc", "/root", "/run", "/sbin", "/srv",
                                        "/sys",  "/tmp",  "/usr",  "/var"};
    for (const char* f : fixed)
        if (normalized == f)
            return true;
    return normalized == homeDir();
}

Fd::~Fd()
{
    if (fd_ >= 0)
        ::close(fd_);
}

Fd& Fd::operator=(Fd&& other) noexcept
{
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = other.release();
    }
    return *this;
}

namespace {

// Where an open descriptor really leads, as the kernel records it: "" when that cannot be told.
std::string reachedPath(int fd)
{
    char link[40];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char buf[PATH_MAX];
    const ssize_t n = ::readlink(link, buf, sizeof buf);
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof buf)
        return {};
    return std::string(buf, static_cast<std::size_t>(n));
}

bool isSystemDatabaseName(const char* name)
{
    return ::strcasecmp(name, "vqaccdef.fdb") == 0 || ::strcasecmp(name, "vqfileman.fdb") == 0;
}

// Whether the entry `name` of `dir` is a system or file-manager database, or a folder holding one
// anywhere below it (links not followed, no other file system entered). A folder that cannot be read
// counts as holding one: what cannot be looked into is not deleted.
bool holdsSystemDatabase(int dir, const char* name, dev_t device, int depth = 0)
{
    if (isSystemDatabaseName(name))
        return true;
    struct stat st;
    if (::fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode) || st.st_dev != device)
        return false;
    const int fd = ::openat(dir, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    DIR* d = fd < 0 ? nullptr : ::fdopendir(fd);
    if (!d) {
        if (fd >= 0)
            ::close(fd);
        return true;
    }
    bool found = depth > 64;
    while (!found)
        if (const dirent* e = ::readdir(d)) {
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                found = holdsSystemDatabase(::dirfd(d), e->d_name, device, depth + 1);
        } else {
            break;
        }
    ::closedir(d);
    return found;
}

bool isLink(int dir, const std::string& name)
{
    struct stat st;
    return ::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
}

// Walks from the root's descriptor through `folders` without following links. An empty result (with
// errno set) when one is missing or not a folder; a link is refused.
Fd walk(Fd dir, const std::vector<std::string>& folders, bool makeFolders, const std::string& path)
{
    for (const std::string& name : folders) {
        // The lexical form has no such names; one that gets here anyway is never opened.
        if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
            refuse(kOutside, path);
        if (makeFolders)
            ::mkdirat(dir.get(), name.c_str(), 0777);   // an existing entry is judged by the open below
        const int next = ::openat(dir.get(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0) {
            const int err = errno;
            if (isLink(dir.get(), name))
                refuse(kOutside, path);
            errno = err;
            return Fd();
        }
        dir = Fd(next);
    }
    return dir;
}

std::vector<std::string> components(const std::string& relative)
{
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < relative.size()) {
        std::size_t j = relative.find('/', i);
        if (j == std::string::npos)
            j = relative.size();
        if (j > i)
            out.push_back(relative.substr(i, j - i));
        i = j + 1;
    }
    return out;
}

} // namespace

Place open(const Roots& roots, const std::string& path, Access access, bool makeFolders)
{
    // A NUL ends the name the system sees while the text goes on ("..<NUL>" passes for a name and
    // opens ".."); a control byte or a backslash is in no path of the program, and a path longer than
    // the system takes names something else than it says.
    if (path.empty() || path[0] != '/' || paths::hasControlByte(path) || path.find('\\') != std::string::npos ||
        path.size() >= PATH_MAX)
        refuse(kOutside, path);
    const std::string p = normalize(path);
    const bool deleting = access == Access::Delete;
    if (deleting && isSystemFolder(p))
        refuse(kNoDelete, path);
    // The root the path lies in, by either spelling; the narrowest one when roots nest. A numbered
    // place beside a data root is opened from the folder holding it, by its own name first.
    std::string root, rest;
    std::vector<std::string> names;
    for (std::size_t i = 0; i < roots.folders.size(); ++i)
        for (const std::string* spelling : {&roots.folders[i], roots.spelled.size() > i ? &roots.spelled[i] : nullptr})
            if (spelling && within(p, *spelling) && (root.empty() || roots.folders[i].size() > root.size())) {
                root = roots.folders[i];
                rest = p.substr(spelling->size());
                names.clear();
            }
    std::string openFrom = root;
    for (const Numbered& n : roots.numbered) {
        const std::string number = placeNumber(p, n.prefix);
        if (number.empty())
            continue;
        const std::string folder = joinPath(n.parent, n.name + number);
        if (root.empty() || folder.size() > root.size()) {
            root = folder;
            rest = p.substr(n.prefix.size() + 2);
            names = {n.name + number};
            openFrom = n.parent;
        }
    }
    if (root.empty())
        refuse(kOutside, path);
    const bool numberedPlace = !names.empty();
    Place place;
    place.path = normalize(root + rest);
    for (std::string& name : components(rest)) {
        if (name.size() > NAME_MAX)
            refuse(kOutside, path);
        names.push_back(std::move(name));
    }
    const bool itself = names.size() == (numberedPlace ? 1u : 0u);
    if (deleting && (itself || isSystemFolder(place.path)))
        refuse(kNoDelete, path);
    // Written itself, a numbered place may only be made as a folder, never replaced by a file.
    if (access == Access::Write && itself && numberedPlace && !makeFolders)
        refuse(kOutside, path);
    // The root itself is opened without following a link, and must be the folder it was resolved to:
    // a root swapped for a link since leads nowhere.
    Fd rootFd(::open(openFrom.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!rootFd || reachedPath(rootFd.get()) != openFrom)
        refuse(kOutside, path);
    place.name = names.empty() ? std::string(".") : names.back();
    if (!names.empty())
        names.pop_back();
    place.parent = walk(std::move(rootFd), names, makeFolders, path);
    // Judged by what was reached, not by how it was spelt: the folder opened must be the very folder
    // the names lead to beneath the root.
    if (place.parent) {
        std::string expected = openFrom;
        for (const std::string& name : names)
            expected = joinPath(expected, name);
        if (reachedPath(place.parent.get()) != expected)
            refuse(kOutside, path);
    }
    if (deleting && place.parent) {
        // A mount point below a root is the root of another file system: never deleted from here.
        struct stat self, parent;
        if (::fstatat(place.parent.get(), place.name.c_str(), &self, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISDIR(self.st_mode) && ::fstat(place.parent.get(), &parent) == 0 && self.st_dev != parent.st_dev)
            refuse(kNoDelete, path);
        // The system and file-manager databases, and every folder holding one, stay.
        if (::fstat(place.parent.get(), &parent) == 0 &&
            holdsSystemDatabase(place.parent.get(), place.name.c_str(), parent.st_dev))
            refuse(kNoDelete, path);
    }
    return place;
}

std::string check(const Roots& roots, const std::string& path, Access access)
{
    const Place place = open(roots, path, access);
    if (access != Access::Delete && place.parent && isLink(place.parent.get(), place.name))
        refuse(kOutside, path);
    return place.path;
}

} // namespace zr::udr
