/*
 * Holds an exclusive flock on <name>.lock in the cache folder for the object's lifetime; other
 * processes block in the constructor until it is released.
 */
#include "common/cache_lock.h"

#include "platform/named_mutex.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <stdexcept>

namespace zr::test {

CacheBuildLock::CacheBuildLock(const std::filesystem::path& cache, const std::string& name) {
    std::filesystem::create_directories(cache);
    const std::string path = (cache / (name + ".lock")).string();
    fd_ = ::open(path.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
    // On failure the descriptor is closed before throwing, since no destructor runs.
    if (fd_ < 0 || FlockRetrying(fd_, LOCK_EX) != 0) {
        if (fd_ >= 0)
            ::close(fd_);
        throw std::runtime_error("cannot lock " + path);
    }
}

CacheBuildLock::~CacheBuildLock() {
    ::close(fd_);   // closing the only descriptor frees the flock
}

} // namespace zr::test
