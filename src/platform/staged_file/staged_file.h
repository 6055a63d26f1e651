#pragma once
// A file written piece by piece for others (an archive, a decrypted or extracted file): the bytes go to a
// name created exclusively in the target's folder and reach the target's name only by commit(), which
// flushes and renames. Dropped without commit, the temporary file is removed, so a failure never leaves
// a partial file and an older file of the target's name stays as it was. The rename replaces whatever
// entry holds the name (a link planted there is replaced, never written through).
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace zr {

class StagedFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class StagedFile {
public:
    // Creates the temporary file (mode 0666 less the umask); throws StagedFileError.
    explicit StagedFile(const std::string& target);
    ~StagedFile();
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

    int fd() const { return fd_; }
    const std::string& temporaryName() const { return temp_; }
    // Appends all bytes, or at `offset` without moving the end; throw StagedFileError.
    void write(const void* data, std::size_t size);
    void writeAt(std::uint64_t offset, const void* data, std::size_t size);
    // Cuts the file to `size` bytes and continues writing there.
    void truncate(std::uint64_t size);
    // Flushes, closes and renames over the target; throws StagedFileError (the temporary file is then gone).
    void commit();

private:
    std::string target_;
    std::string temp_;
    int fd_ = -1;
};

// Reads up to `size` bytes, retrying short reads; returns the count (less only at the end of the file).
// Throws std::runtime_error on a read error.
std::size_t readFully(int fd, void* buffer, std::size_t size);

} // namespace zr
