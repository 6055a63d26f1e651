#include "fileops_guard.h"

#include "platform/paths.h"
#include "platform/text.h"

#include <dlfcn.h>
#include <limits.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

namespace zr::udr {

using paths::joinPath;
using text::trim;

std::string normalize(const std::string& path) { return paths::lexicallyNormal(path); }

namespace {

const char kConfigName[] = "zarumi_fileops.conf";

bool lexists(const std::string& p)
{
    struct stat st;
    return ::lstat(p.c_str(), &st) == 0;
}

std::string realPath(const std::string& p)
{
    char buf[PATH_MAX];
    if (!::realpath(p.c_str(), buf))
        return {};
    return buf;
}

std::string parentOf(const std::string& p)
{
    const auto slash = p.rfind('/');
    return slash == 0 ? "/" : p.substr(0, slash);
}

// Where the path really leads: the existing part resolved through its links, the missing rest
// appended. With followLast off, an existing last component is not resolved itself (a delete
// removes a link, not what it points to).
std::string effectivePath(const std::string& normalized, bool followLast)
{
    std::string existing = normalized;
    std::string rest;
    if (!followLast && normalized != "/" && lexists(normalized)) {
        rest = normalized.substr(normalized.rfind('/') + 1);
        existing = parentOf(normalized);
    }
    while (existing != "/" && !lexists(existing)) {
        const std::string name = existing.substr(existing.rfind('/') + 1);
        rest = rest.empty() ? name : name + "/" + rest;
        existing = parentOf(existing);
    }
    const std::string real = realPath(existing);
    if (real.empty())
        return {};
    return normalize(joinPath(real, rest));
}

bool within(const std::string& path, const std::string& root)
{
    if (path == root)
        return true;
    return path.size() > root.size() && path.compare(0, root.size(), root) == 0 && path[root.size()] == '/';
}

bool isMountPoint(const std::string& p)
{
    struct stat self, parent;
    if (p == "/" || ::lstat(p.c_str(), &self) != 0 || !S_ISDIR(self.st_mode))
        return p == "/";
    if (::stat(parentOf(p).c_str(), &parent) != 0)
        return false;
    return self.st_dev != parent.st_dev;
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

[[noreturn]] void refuse(const char* why, const std::string& path)
{
    throw Refused(std::string(why) + "<" + path + ">");
}

const char kOutside[] = "許可されていない場所のため、サーバーのファイル操作は行えません。";
const char kNoDelete[] = "ルート・システムディレクトリは、削除できません。";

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

Roots loadRoots(const std::string& file)
{
    Roots roots;
    std::ifstream in(file);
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
        const std::string real = realPath(normalize(value));
        // A root as wide as a system folder would open the whole system: such a line counts for nothing.
        if (real.empty() || isSystemFolder(real) || isSystemFolder(normalize(value)))
            continue;
        roots.folders.push_back(real);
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

std::string check(const Roots& roots, const std::string& path, Access access)
{
    if (path.empty() || path[0] != '/')
        refuse(kOutside, path);
    const std::string p = normalize(path);
    const bool deleting = access == Access::Delete;
    if (deleting && isSystemFolder(p))
        refuse(kNoDelete, path);
    const std::string real = effectivePath(p, !deleting);
    if (real.empty())
        refuse(kOutside, path);
    const std::string* root = nullptr;
    for (const auto& r : roots.folders)
        if (within(real, r))
            root = &r;
    if (!root)
        refuse(kOutside, path);
    if (deleting && (real == *root || isSystemFolder(real) || isMountPoint(real)))
        refuse(kNoDelete, path);
    return p;
}

} // namespace zr::udr
