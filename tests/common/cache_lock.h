#pragma once
// ctest starts a binary's tests together, and each used to build the same cached database or data
// root at once. This lock lets one process build it while the others wait and then find it kept.
#include <filesystem>
#include <string>

namespace zr::test {

class CacheBuildLock {
public:
    // Blocks until no other process holds the lock named `name` in `cache` (made when missing).
    CacheBuildLock(const std::filesystem::path& cache, const std::string& name);
    ~CacheBuildLock();
    CacheBuildLock(const CacheBuildLock&) = delete;
    CacheBuildLock& operator=(const CacheBuildLock&) = delete;

private:
    int fd_ = -1;
};

} // namespace zr::test
