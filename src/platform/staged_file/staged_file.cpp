/*
 * Stages a file beside its target and moves it into place only on commit. The constructor creates
 * the temporary file with mkostemp in the target's folder, so the rename stays within one file
 * system. The writers work on its descriptor, and commit flushes, closes, renames, then flushes
 * the folder. The destructor removes whatever commit did not finish.
 */
#include "platform/staged_file/staged_file.h"

#include "platform/atomic_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zr {

namespace {

// The folder part of a path: "a/b" gives "a", "/b" gives "/", and a bare name gives ".".
std::string stagedFolderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string failure(const char* what, const std::string& path, int error) {
    return std::string(what) + " \"" + path + "\": " + std::strerror(error);
}

} // namespace

StagedFile::StagedFile(const std::string& target) : target_(target) {
    const auto slash = target.rfind('/');
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    // For target "out/data.bin" the pattern is "out/.data.bin.part-XXXXXX"; mkostemp replaces the
    // six X in place with a unique suffix and opens the file exclusively.
    std::string pattern = stagedFolderOf(target) + "/." + base + ".part-XXXXXX";
    fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd_ < 0)
        throw StagedFileError(failure("cannot create a temporary file for", target, errno));
    temp_ = pattern;
    ::fchmod(fd_, 0666 & ~processUmask());
}

StagedFile::~StagedFile() {
    if (fd_ >= 0)
        ::close(fd_);
    if (!temp_.empty())
        ::unlink(temp_.c_str());
}

void StagedFile::write(const void* data, std::size_t size) {
    const char* p = static_cast<const char*>(data);
    // write may take fewer bytes than asked; the loop advances by the count and retries an
    // interrupted call.
    while (size > 0) {
        const ssize_t n = ::write(fd_, p, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw StagedFileError(failure("cannot write", target_, errno));
        }
        p += n;
        size -= static_cast<std::size_t>(n);
    }
}

void StagedFile::writeAt(std::uint64_t offset, const void* data, std::size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::pwrite(fd_, p, size, static_cast<off_t>(offset));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw StagedFileError(failure("cannot write", target_, errno));
        }
        p += n;
        offset += static_cast<std::uint64_t>(n);
        size -= static_cast<std::size_t>(n);
    }
}

void StagedFile::truncate(std::uint64_t size) {
    // Moving the offset too lets the next write continue at the new end instead of leaving a hole.
    if (::ftruncate(fd_, static_cast<off_t>(size)) != 0 || ::lseek(fd_, static_cast<off_t>(size), SEEK_SET) < 0)
        throw StagedFileError(failure("cannot write", target_, errno));
}

void StagedFile::commit() {
    if (::fsync(fd_) != 0)
        throw StagedFileError(failure("cannot flush", target_, errno));
    const int fd = fd_;
    // Cleared before close, so the destructor never closes the descriptor a second time, even when
    // close fails.
    fd_ = -1;
    if (::close(fd) != 0)
        throw StagedFileError(failure("cannot write", target_, errno));
    if (std::rename(temp_.c_str(), target_.c_str()) != 0)
        throw StagedFileError(failure("cannot replace", target_, errno));
    // Emptied after the rename so the destructor does not unlink the file now under the target's
    // name.
    temp_.clear();
    // Flushing the folder makes the rename itself durable; a failure here is not reported.
    const int dir = ::open(stagedFolderOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

std::size_t readFully(int fd, void* buffer, std::size_t size) {
    char* p = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, p + done, size - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw std::runtime_error(std::string("read error: ") + std::strerror(errno));
        }
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

} // namespace zr
