#pragma once
// Read-buffered file stream and the file-marker routines built on it: the backup step appends an
// information block behind a finished backup file and later finds it and cuts it off again.
// Offsets are 64-bit throughout, since backups grow beyond 2 GiB.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace zr {

// A file could not be opened or created; carries the path and the system's reason.
class EFOpenError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A stream operation failed (read beyond the buffer, I/O error).
class EStreamError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Open modes, numbered as the class library numbers them. The share bits are accepted and ignored:
// Linux has no mandatory share locks.
enum : std::uint16_t {
    fmOpenRead = 0x0000,
    fmOpenWrite = 0x0001,
    fmOpenReadWrite = 0x0002,
    fmShareCompat = 0x0000,
    fmShareExclusive = 0x0010,
    fmShareDenyWrite = 0x0020,
    fmShareDenyRead = 0x0030,
    fmShareDenyNone = 0x0040,
    fmCreate = 0xFF00,
};

enum : int { soFromBeginning = 0, soFromCurrent = 1, soFromEnd = 2 };

class TBufFileStream {
public:
    // bufSizeKiB × 1024 bytes of read buffer. Throws EFOpenError when the file cannot be opened.
    TBufFileStream(const std::string& fileName, std::uint8_t bufSizeKiB, std::uint16_t mode);
    ~TBufFileStream();
    TBufFileStream(const TBufFileStream&) = delete;
    TBufFileStream& operator=(const TBufFileStream&) = delete;

    // Delivers `count` bytes, fewer only at the end of the file, 0 once nothing is left.
    // Throws EStreamError "バッファの大きさを越えています。" when count exceeds the buffer.
    std::int32_t Read(void* dest, std::int32_t count);
    // Writes at the handle's own position, bypassing the read buffer.
    std::int32_t Write(const void* src, std::int32_t count);
    // Positions the file (origin soFrom…), empties the buffer; returns the new logical position.
    std::int64_t Seek(std::int64_t offset, int origin);

    std::int64_t Position() const { return FPosition; }
    std::int64_t Size() const;
    const std::string& FileName() const { return FFileName; }

private:
    std::size_t fillFrom(std::size_t at, std::size_t want);

    int FHandle = -1;
    std::string FFileName;
    std::vector<char> FBuffer;
    std::int32_t FBufSize = 0;
    std::int32_t FBufPos = 0;
    std::int32_t FBufCount = 0;
    std::int64_t FPosition = 0;
};

namespace uAccFunction2 {

// Appends the text (written as CP932 bytes, no terminator) to the end of an existing file.
void AppendStrToFile(const std::string& fileName, const std::string& text);

// File offset of the first occurrence of `marker` at an offset above 0, or -1. `outText` receives up
// to 512 bytes from there, cut at the first zero byte, as UTF-8.
std::int64_t FindStrInFile(const std::string& fileName, const std::string& marker, std::string& outText);

// As FindStrInFile; with `cut` and the marker found, the file is rewritten to end exactly where the
// marker begins. The shortened file is built beside it and renamed into place, so a failure (full
// disk) leaves the original untouched and is raised as EStreamError. Returns the marker's offset.
std::int64_t ReadFileTrailer(const std::string& fileName, const std::string& marker, std::string& outText,
                             bool cut);

// True when the first `length` bytes are equal (length 0 gives True).
bool CompareBytes(const void* a, const void* b, std::int64_t length);

// Size of the file from its directory entry; 0 when there is none, -1 when the system call fails.
std::int64_t GetFileSizeByName(const std::string& fileName);

} // namespace uAccFunction2
} // namespace zr
