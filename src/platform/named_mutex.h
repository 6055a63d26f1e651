#pragma once
// Named mutexes between processes of the same user, as lock files in the user's runtime folder. A
// holder keeps a shared flock on the file for the life of its object; the mutex "exists" while any live
// process holds it. The kernel drops the lock of a process that dies, so a file left behind by a crash
// never blocks the next start.
#include <string>

namespace zr {

class NamedMutex {
public:
    // Creates the mutex, or joins it when it exists, without owning it. Throws std::runtime_error when
    // the lock file cannot be made.
    explicit NamedMutex(const std::string& name);
    ~NamedMutex();
    NamedMutex(const NamedMutex&) = delete;
    NamedMutex& operator=(const NamedMutex&) = delete;

    const std::string& name() const { return name_; }

    // True while some live process (this one included) holds the mutex.
    static bool exists(const std::string& name);

    // XDG_RUNTIME_DIR, else a folder of this user alone below /tmp (made with mode 0700).
    static std::string lockFolder();
    static std::string lockFile(const std::string& name);

private:
    std::string name_;
    int fd_ = -1;
};

// flock(2) taken again when a signal cut it short; 0 or -1 with errno as flock sets it.
int FlockRetrying(int fd, int operation);

} // namespace zr
