#include "platform/atomic_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <ostream>

#include <ext/stdio_filebuf.h>

#include <fcntl.h>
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

// Closes a descriptor and removes a temporary file unless released.
struct TempFile {
    int fd = -1;
    std::string name;
    ~TempFile() {
        if (fd >= 0)
            ::close(fd);
        if (!name.empty())
            ::unlink(name.c_str());
    }
};

} // namespace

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
    if (existed && !S_ISREG(old.st_mode))
        throw FileWriteError(path, "cannot replace", EISDIR);

    TempFile tmp;
    std::string pattern = folder + "/." + base + ".tmp-XXXXXX";
    tmp.fd = ::mkstemp(pattern.data());
    if (tmp.fd < 0)
        throw FileWriteError(path, "cannot create a temporary file for", errno);
    tmp.name = pattern;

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
