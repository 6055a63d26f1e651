/*
 * Wraps a POSIX file descriptor in a stream that reads through a fixed buffer and writes straight
 * to the descriptor, then builds the trailer routines on it. FindStrInFile scans the file in
 * 512-byte blocks for the CP932 form of a marker and converts the bytes from there to UTF-8.
 * ReadFileTrailer calls it and, when asked, shortens the file to the marker's offset by copying
 * into a work file, syncing it and renaming it over the original. Failing system calls become
 * EFOpenError or EStreamError carrying the path and the errno text.
 */
#include "data/uAccFunction2Stream.h"

#include "platform/cp932.h"
#include "platform/errno_text.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace zr {

namespace {

std::string sysReason(int err) { return ErrnoText(err); }

// Reads until `want` bytes came or the file ended; retries interrupted calls.
std::int64_t readFullyChars(int fd, char* dst, std::size_t want) {
    std::size_t got = 0;
    while (got < want) {
        ssize_t r = ::read(fd, dst + got, want - got);
        if (r < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (r == 0) break;
        got += static_cast<std::size_t>(r);
    }
    return static_cast<std::int64_t>(got);
}

bool writeFully(int fd, const char* src, std::size_t n) {
    std::size_t done = 0;
    while (done < n) {
        ssize_t w = ::write(fd, src + done, n - done);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(w);
    }
    return true;
}

} // namespace

TBufFileStream::TBufFileStream(const std::string& fileName, std::uint8_t bufSizeKiB, std::uint16_t mode)
    : FFileName(fileName) {
    int flags = O_CLOEXEC;
    // fmCreate is tested whole first, because its low two bits are 0 and masked it would read as
    // fmOpenRead; only those two bits choose the access, and the share bits have no effect.
    if (mode == fmCreate) {
        flags |= O_RDWR | O_CREAT | O_TRUNC;
    } else {
        switch (mode & 0x0003) {
        case fmOpenWrite: flags |= O_WRONLY; break;
        case fmOpenReadWrite: flags |= O_RDWR; break;
        default: flags |= O_RDONLY; break;
        }
    }
    FHandle = ::open(fileName.c_str(), flags, 0644);
    if (FHandle < 0) {
        // errno is saved at once, before building the message can change it.
        const int err = errno;
        throw EFOpenError((mode == fmCreate ? "ファイルを作成できません。" : "ファイルを開けません。") +
                          std::string("<") + fileName + "> " + sysReason(err));
    }
    // A 16 KiB stream gets a 16384-byte buffer; a size of 0 gives an empty buffer on which every
    // Read with a positive count throws.
    FBufSize = static_cast<std::int32_t>(bufSizeKiB) * 1024;
    FBuffer.assign(static_cast<std::size_t>(FBufSize), 0);
}

TBufFileStream::~TBufFileStream() {
    if (FHandle >= 0) ::close(FHandle);
}

std::size_t TBufFileStream::fillFrom(std::size_t at, std::size_t want) {
    std::int64_t got = readFullyChars(FHandle, FBuffer.data() + at, want);
    if (got < 0) {
        const int err = errno;
        throw EStreamError("ファイルの読み込みに失敗しました。<" + FFileName + "> " + sysReason(err));
    }
    return static_cast<std::size_t>(got);
}

// FPosition counts bytes delivered to callers, so it trails the descriptor's position by the bytes
// still unread in the buffer.
std::int32_t TBufFileStream::Read(void* dest, std::int32_t count) {
    if (count > FBufSize) throw EStreamError("バッファの大きさを越えています。");
    if (count <= 0) return 0;
    std::int32_t n = count;
    if (FBufCount == 0) {
        FBufCount = static_cast<std::int32_t>(fillFrom(0, static_cast<std::size_t>(FBufSize)));
        FBufPos = 0;
        if (FBufCount == 0) return 0;
        if (FBufCount < n) n = FBufCount;
    } else {
        // Unread bytes fewer than count are moved to the front and the buffer is refilled behind
        // them. Example: buffer 16384, FBufPos 16000, count 512: 384 bytes move, up to 16000 are
        // read after them, and 512 are copied from index 0.
        const std::int32_t rest = FBufCount - FBufPos;
        if (rest < n) {
            std::memmove(FBuffer.data(), FBuffer.data() + FBufPos, static_cast<std::size_t>(rest));
            FBufPos = 0;
            FBufCount = rest + static_cast<std::int32_t>(
                                   fillFrom(static_cast<std::size_t>(rest), static_cast<std::size_t>(FBufSize - rest)));
            if (FBufCount == 0) return 0;
            if (FBufCount < n) n = FBufCount;
        }
    }
    std::memcpy(dest, FBuffer.data() + FBufPos, static_cast<std::size_t>(n));
    FBufPos += n;
    FPosition += n;
    return n;
}

// The bytes go to the descriptor's current position; FPosition and the read buffer are left as
// they are.
std::int32_t TBufFileStream::Write(const void* src, std::int32_t count) {
    if (count <= 0) return 0;
    if (!writeFully(FHandle, static_cast<const char*>(src), static_cast<std::size_t>(count))) {
        const int err = errno;
        throw EStreamError("ファイルの書き込みに失敗しました。<" + FFileName + "> " + sysReason(err));
    }
    return count;
}

std::int64_t TBufFileStream::Seek(std::int64_t offset, int origin) {
    int whence = SEEK_SET;
    // The current position is the logical one, FPosition, so the offset is made absolute and
    // sought with SEEK_SET; FPosition 100 and offset 20 seek to 120.
    if (origin == soFromCurrent) {
        offset += FPosition;
    } else if (origin == soFromEnd) {
        whence = SEEK_END;
    }
    off_t r = ::lseek(FHandle, static_cast<off_t>(offset), whence);
    if (r < 0) {
        const int err = errno;
        throw EStreamError("ファイルの位置付けに失敗しました。<" + FFileName + "> " + sysReason(err));
    }
    FBufPos = 0;
    FBufCount = 0;
    FPosition = static_cast<std::int64_t>(r);
    return FPosition;
}

std::int64_t TBufFileStream::Size() const {
    struct stat st {};
    if (::fstat(FHandle, &st) != 0) return -1;
    return static_cast<std::int64_t>(st.st_size);
}

namespace uAccFunction2 {

namespace {

constexpr std::int32_t kBlock = 512;

// CP932 bytes -> UTF-8, without a lead byte that lost its trail byte at the cut.
std::string trailerText(std::string bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        if (cp932::isLeadByte(static_cast<unsigned char>(bytes[i]))) {
            if (i + 1 >= bytes.size()) {
                bytes.resize(i);
                break;
            }
            i += 2;
        } else {
            ++i;
        }
    }
    return cp932::toUtf8(bytes);
}

} // namespace

// The file is opened without O_CREAT, so it must already exist or EFOpenError is raised.
void AppendStrToFile(const std::string& fileName, const std::string& text) {
    const std::string bytes = cp932::fromUtf8(text);
    TBufFileStream s(fileName, 16, fmOpenReadWrite | fmShareDenyNone);
    s.Seek(0, soFromEnd);
    s.Write(bytes.data(), static_cast<std::int32_t>(bytes.size()));
}

std::int64_t FindStrInFile(const std::string& fileName, const std::string& marker, std::string& outText) {
    outText.clear();
    const std::string m = cp932::fromUtf8(marker);
    // The file is opened before the marker is checked, so a missing file throws even for an empty
    // marker.
    TBufFileStream s(fileName, 16, fmOpenRead | fmShareCompat);
    // A marker longer than two blocks could never fit in the window, so it is reported as not
    // found.
    if (m.empty() || m.size() > 2 * static_cast<std::size_t>(kBlock)) return -1;

    // The window holds the previous block and the current one, so a marker that straddles a block
    // boundary is seen whole.
    std::string window;
    window.reserve(2 * kBlock);
    char block[kBlock];
    std::int64_t p = 0;  // file offset of the current block
    std::size_t prevLen = 0;
    std::int64_t result = -1;
    for (;;) {
        const std::int32_t n = s.Read(block, kBlock);
        if (n <= 0) break;
        // Keeps only the previous block before appending the new one; with 512-byte blocks the
        // third pass holds file bytes 512..1535 and base is 512.
        window.erase(0, window.size() - prevLen);
        window.append(block, static_cast<std::size_t>(n));
        // base is the file offset of window[0], turning a window index into a file offset.
        const std::int64_t base = p - static_cast<std::int64_t>(prevLen);
        std::string_view w(window);
        // Offset 0 does not count: a file that begins with the marker has no trailer there.
        std::size_t from = base == 0 ? 1 : 0;
        std::size_t i = w.find(m, from);
        if (i != std::string_view::npos) {
            result = base + static_cast<std::int64_t>(i);
            break;
        }
        p += n;
        prevLen = static_cast<std::size_t>(n);
    }
    // Result is never 0 here, since offset 0 is skipped; the text is read afresh from the marker's
    // offset, so it begins with the marker bytes.
    if (result > 0) {
        s.Seek(result, soFromBeginning);
        const std::int32_t n = s.Read(block, kBlock);
        std::string bytes(block, static_cast<std::size_t>(n > 0 ? n : 0));
        if (auto z = bytes.find('\0'); z != std::string::npos) bytes.resize(z);
        outText = trailerText(std::move(bytes));
    }
    return result;
}

std::int64_t ReadFileTrailer(const std::string& fileName, const std::string& marker, std::string& outText,
                             bool cut) {
    outText.clear();
    const std::int64_t pos = FindStrInFile(fileName, marker, outText);
    if (pos <= 0 || !cut) return pos;

    namespace fs = std::filesystem;
    // The work file sits beside the original with its extension replaced, "d/x.bak" becoming
    // "d/x.wk_", so the rename stays within one directory.
    const std::string work = fs::path(fileName).replace_extension(".wk_").string();
    std::error_code ec;
    fs::remove(work, ec);

    // Copy exactly the bytes before the marker into the work file, then rename it over the original.
    try {
        TBufFileStream in(fileName, 16, fmOpenRead | fmShareDenyNone);
        TBufFileStream out(work, 16, fmCreate);
        std::vector<char> buf(16 * 1024);
        std::int64_t left = pos;
        while (left > 0) {
            // Chunks never exceed the 16384-byte buffer, so Read cannot throw for size; pos 40000
            // copies 16384, 16384 and 7232 bytes.
            const auto want = static_cast<std::int32_t>(std::min<std::int64_t>(left, 16 * 1024));
            const std::int32_t n = in.Read(buf.data(), want);
            if (n <= 0) throw EStreamError("ファイルが途中で終わっています。<" + fileName + ">");
            out.Write(buf.data(), n);
            left -= n;
        }
        struct stat st {};
        if (::stat(fileName.c_str(), &st) == 0) fs::permissions(work, fs::perms(st.st_mode & 07777), ec);
    } catch (...) {
        fs::remove(work, ec);
        throw;
    }
    {
        // The cut file must be on disk before it replaces the original.
        int fd = ::open(work.c_str(), O_RDONLY | O_CLOEXEC);
        const bool synced = fd >= 0 && ::fsync(fd) == 0;
        if (fd >= 0) ::close(fd);
        if (!synced) {
            const int err = errno;
            fs::remove(work, ec);
            throw EStreamError("ファイルの書き込みに失敗しました。<" + work + "> " + sysReason(err));
        }
    }
    // rename replaces the original in one step, so the path names either the whole old file or the
    // cut one.
    if (::rename(work.c_str(), fileName.c_str()) != 0) {
        const int err = errno;
        fs::remove(work, ec);
        throw EStreamError("ファイルの名前を変更できません。<" + fileName + "> " + sysReason(err));
    }
    return pos;
}

bool CompareBytes(const void* a, const void* b, std::int64_t length) {
    if (length <= 0) return true;
    return std::memcmp(a, b, static_cast<std::size_t>(length)) == 0;
}

std::int64_t GetFileSizeByName(const std::string& fileName) {
    struct stat st {};
    // A missing path or a non-directory in its prefix counts as size 0; any other stat failure
    // gives -1, and non-regular entries also give 0.
    if (::stat(fileName.c_str(), &st) != 0) return (errno == ENOENT || errno == ENOTDIR) ? 0 : -1;
    if (!S_ISREG(st.st_mode)) return 0;
    return static_cast<std::int64_t>(st.st_size);
}

} // namespace uAccFunction2
} // namespace zr
