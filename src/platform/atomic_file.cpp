#include "platform/atomic_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <vector>

#include <ext/stdio_filebuf.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zr {

namespace {

std::string folderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

mode_t newFileMode() { return 0666 & ~processUmask(); }

// Closes a descriptor and removes a temporary file unless released. `lock` holds the file's lock
// until the file is renamed or removed: a temporary file nobody holds is a leftover.
struct TempFile {
    int fd = -1;
    int lock = -1;
    std::string name;
    ~TempFile() {
        if (fd >= 0)
            ::close(fd);
        if (!name.empty())
            ::unlink(name.c_str());
        if (lock >= 0)
            ::close(lock);
    }
};

const char kTempMark[] = ".tmp-";
const std::size_t kTempRandom = 6; // the "XXXXXX" that mkstemp fills

// The name a temporary file of this module was to give ("." + name + ".tmp-XXXXXX"); empty for any
// other name.
std::string targetOfTemp(const std::string& temp) {
    const std::size_t markLength = sizeof kTempMark - 1;
    if (temp.size() < 1 + 1 + markLength + kTempRandom || temp[0] != '.')
        return {};
    const std::size_t mark = temp.size() - kTempRandom - markLength;
    if (temp.compare(mark, markLength, kTempMark) != 0)
        return {};
    return temp.substr(1, mark - 1);
}

// Removes the temporary files that interrupted writes left in `folder` for the names `whose` accepts:
// those that no live writer holds locked. Other files, and a write under way, stay.
void removeLeftoversOf(const std::string& folder, const std::function<bool(const std::string&)>& whose) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    std::vector<std::string> names;
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (const std::string target = targetOfTemp(name); !target.empty() && whose(target))
            names.push_back(name);
    }
    for (const std::string& name : names) {
        const int fd = ::openat(::dirfd(dir), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st{};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlinkat(::dirfd(dir), name.c_str(), 0);
        ::close(fd);
    }
    ::closedir(dir);
}

// Those of one name.
void removeLeftovers(const std::string& folder, const std::string& base) {
    removeLeftoversOf(folder, [&base](const std::string& target) { return target == base; });
}

} // namespace

void removeInterruptedWrites(const std::string& path) {
    const auto slash = path.rfind('/');
    const std::string base = path.substr(slash == std::string::npos ? 0 : slash + 1);
    if (!base.empty())
        removeLeftovers(folderOf(path), base);
}

void removeInterruptedWritesIn(const std::string& folder, const std::function<bool(const std::string& name)>& whose) {
    if (!folder.empty() && whose)
        removeLeftoversOf(folder, whose);
}

FileWriteError::FileWriteError(const std::string& path, const std::string& what, int error)
    : std::runtime_error(what + " \"" + path + "\": " + std::strerror(error)), path_(path), error_(error) {}

void writeFileAtomically(const std::string& path, const std::function<void(std::ostream&)>& write,
                         const RenameFunction& rename) {
    const auto slash = path.rfind('/');
    const std::string folder = folderOf(path);
    const std::string base = path.substr(slash == std::string::npos ? 0 : slash + 1);
    if (base.empty())
        throw FileWriteError(path, "cannot write", path.empty() ? ENOENT : EISDIR);

    struct stat old{};
    const bool existed = ::stat(path.c_str(), &old) == 0;
    // Only a regular file is ever replaced: a folder, a FIFO or a device stays what it is.
    if (existed && !S_ISREG(old.st_mode))
        throw FileWriteError(path, "cannot replace", S_ISDIR(old.st_mode) ? EISDIR : EEXIST);

    removeLeftovers(folder, base);
    TempFile tmp;
    std::string pattern = folder + "/." + base + kTempMark + std::string(kTempRandom, 'X');
    tmp.fd = ::mkstemp(pattern.data());
    if (tmp.fd < 0)
        throw FileWriteError(path, "cannot create a temporary file for", errno);
    tmp.name = pattern;
    tmp.lock = ::fcntl(tmp.fd, F_DUPFD_CLOEXEC, 0);
    if (tmp.lock < 0 || ::flock(tmp.lock, LOCK_EX) != 0)
        throw FileWriteError(path, "cannot lock the temporary file for", errno);

    const mode_t mode = existed ? (old.st_mode & 07777) : newFileMode();
    if (::fchmod(tmp.fd, mode) != 0)
        throw FileWriteError(path, "cannot set the permissions of", errno);

    {
        // The buffer owns the descriptor from here on and closes it on every path.
        const int fd = tmp.fd;
        __gnu_cxx::stdio_filebuf<char> buf(fd, std::ios::out | std::ios::binary, 1 << 16);
        tmp.fd = -1;
        std::ostream out(&buf);
        out.exceptions(std::ios::badbit | std::ios::failbit);
        try {
            write(out);
            out.flush();
        } catch (const std::ios_base::failure&) {
            throw FileWriteError(path, "cannot write", errno ? errno : EIO);
        }
        if (::fsync(fd) != 0)
            throw FileWriteError(path, "cannot flush", errno);
        if (buf.close() == nullptr)
            throw FileWriteError(path, "cannot write", errno ? errno : EIO);
    }

    const int r = rename ? rename(tmp.name.c_str(), path.c_str()) : std::rename(tmp.name.c_str(), path.c_str());
    if (r != 0)
        throw FileWriteError(path, "cannot replace", errno ? errno : EIO);
    tmp.name.clear(); // renamed: nothing left to remove

    // Make the rename itself durable.
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

void writeFileAtomically(const std::string& path, std::string_view bytes, const RenameFunction& rename) {
    writeFileAtomically(
        path, [bytes](std::ostream& out) { out.write(bytes.data(), static_cast<std::streamsize>(bytes.size())); },
        rename);
}

mode_t processUmask() {
    // Read from the kernel's status of the process: setting the mask to learn it would leave every
    // other thread (the database engine's among them) creating files with no mask for that moment.
    if (std::FILE* f = std::fopen("/proc/self/status", "re")) {
        char line[256];
        unsigned mask = 0;
        bool found = false;
        while (!found && std::fgets(line, sizeof line, f))
            found = std::sscanf(line, "Umask: %o", &mask) == 1;
        std::fclose(f);
        if (found)
            return static_cast<mode_t>(mask & 0777);
    }
    return 022;   // the usual mask, for a kernel that does not say
}

bool keepPermissions(const std::string& existing, const std::string& replacement) {
    struct stat old{};
    if (::stat(existing.c_str(), &old) != 0 || !S_ISREG(old.st_mode))
        return true;
    return ::chmod(replacement.c_str(), old.st_mode & 07777) == 0;
}

bool readWholeFile(const std::string& path, std::string& bytes) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return false;
        throw std::runtime_error("cannot read \"" + path + "\": " + std::strerror(errno));
    }
    bytes.clear();
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int e = errno;
            ::close(fd);
            throw std::runtime_error("cannot read \"" + path + "\": " + std::strerror(e));
        }
        if (n == 0)
            break;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return true;
}

} // namespace zr
