/*
 * Works out the program's folders on Linux and keeps a private work folder for each process. Every
 * path returned goes through normalize, which makes it absolute and lexically normal without
 * touching the disk. The data, documents, temp and app-data folders come from an environment
 * variable first, then from Qt's standard location, then from the program folder. The work folder
 * is made under the temp folder, named with the process id and held through a locked owner file.
 * removeDeadWorkDirs deletes such folders whose lock can be taken or whose process is gone.
 * isSystemFolder compares both the spelt and the resolved path with fixed, home, data-root and
 * added folders.
 */
#include "platform/paths.h"

#include "platform/named_mutex.h"

#include <QStandardPaths>
#include <QString>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <system_error>

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zr::paths {

namespace {

// Guards g_programDir, g_protectedFolders and the work-folder state in privateWorkDir.
std::mutex g_mutex;
std::string g_programDir;                  // set by setProgramDir
std::vector<std::string> g_protectedFolders; // added by addProtectedFolder

std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

std::string executableDir() {
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    // When /proc/self/exe cannot be read, the current directory is used.
    if (ec)
        return normalize(".");
    return normalize(exe.parent_path().string());
}

// The environment's folder when set, else the standard location, else the program folder.
std::string lookup(const char* variable, QStandardPaths::StandardLocation location, const char* below = nullptr) {
    std::string v = env(variable);
    if (!v.empty())
        return normalize(v);
    v = QStandardPaths::writableLocation(location).toStdString();
    // An empty standard location returns the program folder without the "below" suffix.
    if (v.empty())
        return programDir();
    if (below)
        v += below;
    return normalize(v);
}

// The private work folder, removed by the process that made it when that process ends.
struct PrivateFolder {
    std::string path;
    pid_t owner = 0;
    int lock = -1;   // the owner lock on kOwnerFile, held for the life of the process
    ~PrivateFolder() {
        // Only the process that made the folder removes it; a forked child has another pid, so its
        // exit leaves the folder alone.
        if (!path.empty() && owner == getpid()) {
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
        }
        if (lock >= 0)
            ::close(lock);
    }
};

const char kWorkPrefix[] = "zarumi-rendo-";
const char kOwnerFile[] = ".owner";

} // namespace

std::string normalize(const std::string& path) {
    if (!path.empty() && path[0] == '/')
        return lexicallyNormal(path);
    std::error_code ec;
    const std::string cwd = std::filesystem::current_path(ec).string();
    // A relative path is joined to the current directory, or to "/" when that cannot be read.
    return lexicallyNormal((ec ? std::string("/") : cwd) + "/" + path);
}

std::string programDir() {
    // The environment variable wins over setProgramDir, which wins over the executable's folder.
    std::string v = env("ZARUMI_PROGRAM_DIR");
    if (!v.empty())
        return normalize(v);
    {
        std::lock_guard lock(g_mutex);
        if (!g_programDir.empty())
            return g_programDir;
    }
    return executableDir();
}

void setProgramDir(const std::string& folder) {
    std::lock_guard lock(g_mutex);
    // An empty folder clears the setting, so programDir falls back to the executable's folder.
    g_programDir = folder.empty() ? std::string() : normalize(folder);
}

std::string installDir() {
    const std::string p = programDir();
    // The root is its own parent.
    return p == "/" ? p : normalize(p + "/..");
}

std::string dataRoot() {
    return lookup("ZARUMI_DATA_ROOT", QStandardPaths::GenericDataLocation, "/zarumi-rendo");
}

std::string documentsDir() { return lookup("ZARUMI_DOCUMENTS", QStandardPaths::DocumentsLocation); }

std::string tempDir() { return lookup("ZARUMI_TEMP", QStandardPaths::TempLocation); }

std::string appDataDir() { return lookup("ZARUMI_APPDATA", QStandardPaths::GenericDataLocation); }

std::string privateWorkDir() {
    static PrivateFolder folder;
    // tempDir is read before g_mutex is taken, because lookup may call programDir, which locks the
    // same non-recursive mutex.
    const std::string temp = tempDir();
    std::lock_guard lock(g_mutex);
    // The folder is made again when there is none, when a parent process made it (after fork), or
    // when it was deleted.
    if (folder.path.empty() || folder.owner != getpid() || !std::filesystem::is_directory(folder.path)) {
        // Pid 4242 gives "<temp>/zarumi-rendo-4242-" plus six characters from mkdtemp;
        // removeDeadWorkDirs reads the pid back from this name.
        std::string pattern = temp + "/" + kWorkPrefix + std::to_string(getpid()) + "-XXXXXX";
        if (!mkdtemp(pattern.data())) // mkdtemp makes the folder with mode 0700
            throw std::runtime_error("cannot create a work folder in " + temp);
        if (folder.lock >= 0)
            ::close(folder.lock);
        // The lock file takes its name only once it is locked: a start-up that finds the name unlocked
        // may remove the folder, and one that finds no lock file asks whether the process id runs.
        const std::string staged = pattern + "/" + kOwnerFile + ".new";
        folder.lock = ::open(staged.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        // Any failure throws before folder.path is set, so the next call tries again with a new
        // folder.
        if (folder.lock < 0 || FlockRetrying(folder.lock, LOCK_EX) != 0 ||
            ::rename(staged.c_str(), (pattern + "/" + kOwnerFile).c_str()) != 0)
            throw std::runtime_error("cannot lock the work folder " + pattern);
        folder.path = pattern;
        folder.owner = getpid();
    }
    return folder.path;
}

std::string workDirOwnerFileName() { return kOwnerFile; }

// Signal 0 only tests for the process; EPERM means it exists under another user.
bool processRuns(long pid) { return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM); }

void removeDeadWorkDirs(const std::function<bool(const std::string& Folder)>& Settle) {
    const std::string temp = tempDir();
    std::error_code ec;
    // An error, such as an unreadable temp folder, ends the scan quietly.
    for (std::filesystem::directory_iterator it(temp, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.rfind(kWorkPrefix, 0) != 0)
            continue;
        const std::string path = it->path().string();
        struct stat st{};
        // lstat leaves symlinks as links, so they fail the directory test; folders of other users
        // are skipped too.
        if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
            continue;
        // "<prefix><pid>-XXXXXX"; folders of other names are not ours to judge.
        char* endOfPid = nullptr;
        // sizeof counts the NUL, hence -1: "zarumi-rendo-4242-a1B2c3" gives 4242 with endOfPid at
        // the '-'.
        const long pid = std::strtol(name.c_str() + sizeof kWorkPrefix - 1, &endOfPid, 10);
        if (pid <= 0 || !endOfPid || *endOfPid != '-' || pid == getpid())
            continue;
        const int fd = ::open((path + "/" + kOwnerFile).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        // A live owner keeps its exclusive lock, so a lock taken without waiting means the owner
        // is gone; with no owner file, the pid is checked.
        const bool dead = fd >= 0 ? ::flock(fd, LOCK_EX | LOCK_NB) == 0 : !processRuns(pid);
        // Settle can refuse the removal; without it the folder is removed at once. Closing fd then
        // releases the lock taken here.
        if (dead && (!Settle || Settle(path))) {
            std::error_code ignore;
            std::filesystem::remove_all(path, ignore);
        }
        if (fd >= 0)
            ::close(fd);
    }
}

std::string homeDir() {
    // HOME wins over the password database; with neither, "/" is returned.
    std::string h = env("HOME");
    if (h.empty()) {
        if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir)
            h = pw->pw_dir;
    }
    return h.empty() ? std::string("/") : normalize(h);
}

void addProtectedFolder(const std::string& folder) {
    if (folder.empty())
        return;
    std::lock_guard lock(g_mutex);
    // Stored normalised, so isSystemFolder can compare them as strings.
    g_protectedFolders.push_back(normalize(folder));
}

std::string resolvedPath(const std::string& path) {
    // Walks up until realpath succeeds and keeps the missing tail: /home/u/new/f with only /home/u
    // existing gives realpath("/home/u") + "/new/f".
    std::string existing = normalize(path);
    std::string rest;
    for (;;) {
        if (char* real = ::realpath(existing.c_str(), nullptr)) {
            std::string out = real;
            std::free(real);
            return rest.empty() ? out : lexicallyNormal(out + "/" + rest);
        }
        // Only a missing part may be appended as spelt; any other failure leaves the path unknown.
        if ((errno != ENOENT && errno != ENOTDIR) || existing == "/")
            return {};
        const auto slash = existing.rfind('/');
        const std::string name = existing.substr(slash + 1);
        rest = rest.empty() ? name : name + "/" + rest;
        existing = slash == 0 ? std::string("/") : existing.substr(0, slash);
    }
}

bool isSystemFolder(const std::string& path) {
    static const char* const fixed[] = {"/",     "/bin",  "/boot", "/dev", "/etc", "/home", "/lib",
                                        "/lib64", "/opt", "/proc", "/root", "/run", "/sbin", "/srv",
                                        "/sys",  "/tmp",  "/usr",  "/var"};
    // An empty or unresolvable path answers true.
    if (path.empty())
        return true;
    const std::string p = normalize(path);
    const std::string real = resolvedPath(p);
    if (real.empty())
        return true;
    // The list is built again on each call, so changes to HOME, the data root or added folders
    // count at once.
    std::vector<std::string> protectedFolders;
    for (const char* f : fixed)
        protectedFolders.emplace_back(f);
    protectedFolders.push_back(homeDir());
    protectedFolders.push_back(dataRoot());
    {
        std::lock_guard lock(g_mutex);
        protectedFolders.insert(protectedFolders.end(), g_protectedFolders.begin(), g_protectedFolders.end());
    }
    for (const std::string& f : protectedFolders) {
        // Only exact matches count: /usr/local is not a system folder because /usr is.
        if (p == f || real == f)
            return true;
        // The protected folder may itself be spelt through a link (a data root below a linked folder).
        const std::string fReal = resolvedPath(f);
        if (!fReal.empty() && (p == fReal || real == fReal))
            return true;
    }
    return false;
}

} // namespace zr::paths
