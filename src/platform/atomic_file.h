#pragma once
// Writing a file for others without ever leaving a half-written one where a good one was: the bytes go
// to a temporary name in the same folder, are flushed to disk and then renamed over the target.
#include <functional>
#include <iosfwd>
#include <stdexcept>
#include <string>
#include <string_view>

#include <sys/types.h>

namespace zr {

// Raised when a file cannot be written; the old file (if any) is then unchanged.
class FileWriteError : public std::runtime_error {
public:
    FileWriteError(const std::string& path, const std::string& what, int error);
    const std::string& path() const { return path_; }
    int error() const { return error_; } // errno of the failed step
private:
    std::string path_;
    int error_;
};

// The rename step (the C library's rename by default); tests give one that fails.
using RenameFunction = std::function<int(const char* from, const char* to)>;

// Writes `bytes` as the whole new content of `path`. An existing file keeps its permissions; a new one
// gets the usual permissions for a new file (0666 less the umask). Anything at `path` that is not a
// regular file (a folder: EISDIR, a FIFO or a device: EEXIST) is refused. Temporary files of `path`
// that an interrupted write left behind are removed first. Throws FileWriteError.
void writeFileAtomically(const std::string& path, std::string_view bytes, const RenameFunction& rename = {});
// The same for content that `write` puts into a stream (large files are never held whole in memory).
// The stream throws on a failed write; any exception of `write` leaves the old file as it was and is
// passed on, a failed write or flush as FileWriteError.
void writeFileAtomically(const std::string& path, const std::function<void(std::ostream&)>& write,
                         const RenameFunction& rename = {});

// Removes the temporary files that writes of `path` cut off left beside it, those no live writer holds.
// The next write of `path` does the same; a start-up calls it so that none outlives the next start.
void removeInterruptedWrites(const std::string& path);
// The same for every file of `folder` whose name `whose` accepts (the name the write was to give, e.g.
// every intent file of a data set's folder), so that names a sweep does not know one by one are swept too.
void removeInterruptedWritesIn(const std::string& folder, const std::function<bool(const std::string& name)>& whose);

// For files that another tool writes under a temporary name: gives `replacement` the permissions of
// `existing` before it is renamed over it, so a replaced file keeps its permissions here too. Nothing
// happens when `existing` does not exist; false when the permissions could not be set.
bool keepPermissions(const std::string& existing, const std::string& replacement);

// The process's file creation mask, read without changing it (other threads may be creating files).
mode_t processUmask();

// Reads a whole file. False when it does not exist; throws std::runtime_error
// on any other failure.
bool readWholeFile(const std::string& path, std::string& bytes);

} // namespace zr
