#include "platform/named_mutex.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zr {

namespace {

[[noreturn]] void fail(const std::string& what, int error) {
    throw std::runtime_error(what + ": " + std::strerror(error));
}

// The file name of a mutex name: letters, digits, "_", "-" and "." stay, everything else is %XX.
std::string fileNameOf(const std::string& name) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : name) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-'
            || (c == '.' && !out.empty())) {
            out += char(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out + ".lock";
}

} // namespace

int FlockRetrying(int fd, int operation) {
    int r;
    do {
        r = ::flock(fd, operation);
    } while (r != 0 && errno == EINTR);
    return r;
}

std::string NamedMutex::lockFolder() {
    if (const char* run = std::getenv("XDG_RUNTIME_DIR"); run && *run) {
        struct stat st{};
        if (::stat(run, &st) == 0 && S_ISDIR(st.st_mode))
            return run;
    }
    const std::string folder = "/tmp/zarumi-rendo-locks-" + std::to_string(::getuid());
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        fail("cannot create " + folder, errno);
    // Somebody else's folder of that name, or one open to others, would let them hold our mutexes.
    struct stat st{};
    if (::lstat(folder.c_str(), &st) != 0)
        fail("cannot use " + folder, errno);
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid() || (st.st_mode & 077) != 0)
        fail("cannot use " + folder, EPERM);
    return folder;
}

std::string NamedMutex::lockFile(const std::string& name) { return lockFolder() + "/" + fileNameOf(name); }

NamedMutex::NamedMutex(const std::string& name) : name_(name) {
    const std::string path = lockFile(name);
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0)
        fail("cannot create the lock " + path, errno);
    // Shared: any number of processes may hold the same mutex, as with a mutex opened without owning it.
    if (FlockRetrying(fd_, LOCK_SH) != 0) {
        const int e = errno;
        ::close(fd_);
        fail("cannot lock " + path, e);
    }
}

NamedMutex::~NamedMutex() {
    // The file stays: removing it could split a holder that just opened it from the next one.
    if (fd_ >= 0)
        ::close(fd_);
}

bool NamedMutex::exists(const std::string& name) {
    const std::string path = lockFile(name);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno != ENOENT; // a lock we may not even read belongs to somebody: count it
    // Only a file without any holder can be locked exclusively.
    const bool free = FlockRetrying(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return !free;
}

} // namespace zr
