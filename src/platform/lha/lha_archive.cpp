/*
 * Writes, checks and extracts one-member LHA archives. createArchive streams the source through
 * Lh5Encoder into a staged file behind a placeholder header of the final length. It stores the
 * bytes raw when compressing does not make them smaller, then rewrites the header at offset 0 with
 * the real sizes and CRC. checkArchive first walks the raw headers with headersSound, then decodes
 * every member through liblhasa, and both walks must count the same members. extractMember finds a
 * member through liblhasa and keeps it only when the length and CRC of the decoded bytes match its
 * header.
 */
#include "platform/lha/lha_archive.h"

#include "platform/lha/lh5_encoder.h"
#include "platform/staged_file/staged_file.h"

#include <lhasa.h>

#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zr::lha {

namespace {

// Size of each read from the source, 1 MiB; the buffer is allocated once per createArchive call.
constexpr std::size_t kChunk = 1 << 20;
// headersSound reads this many bytes of a header of any level before it knows the header's length.
constexpr std::size_t kBaseHeader = 26; // up to and with the size of the first extended header

// Built once on first use by the static initialiser. Each entry is the remainder for one byte
// value after eight shift steps, XORing in 0xA001 whenever the bit shifted out is 1.
const std::array<std::uint16_t, 256>& crcTable() {
    static const auto table = [] {
        std::array<std::uint16_t, 256> t{};
        for (unsigned i = 0; i < 256; ++i) {
            unsigned c = i;
            for (int k = 0; k < 8; ++k)
                c = c & 1 ? (c >> 1) ^ 0xA001 : c >> 1;
            t[i] = static_cast<std::uint16_t>(c);
        }
        return t;
    }();
    return table;
}

// Little-endian writers and readers, used for every multi-byte header field.
void put16(std::uint8_t* p, unsigned v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
void put32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
unsigned get16(const std::uint8_t* p) { return p[0] | unsigned(p[1]) << 8; }
std::uint32_t get32(const std::uint8_t* p) {
    return p[0] | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

// Level-2 header: base fields, a common extended header holding the header's CRC, the file name.
std::vector<std::uint8_t> buildHeader(const char* method, std::uint32_t packed, std::uint32_t original,
                                      std::uint32_t mtime, std::uint16_t dataCrc, const std::string& name) {
    // 26 base bytes, 5 for the common extended header (type, CRC, next size) and 3 plus the name
    // for the file-name header (type, name, next size); a 10-byte name gives 44. The length
    // depends only on the name, so the placeholder and the final header are the same size.
    std::size_t total = kBaseHeader + 5 + 3 + name.size();
    // A header may not start with a zero byte (that byte marks the end of the archive): pad it.
    const bool pad = (total & 0xFF) == 0;
    // A 222-byte name gives 256, whose low byte 0 would become the header's first byte; one zero
    // byte is then appended, making 257, and the size field counts it.
    if (pad)
        ++total;
    std::vector<std::uint8_t> h(total, 0);
    put16(&h[0], static_cast<unsigned>(total));
    std::memcpy(&h[2], method, 5);
    put32(&h[7], packed);
    put32(&h[11], original);
    put32(&h[15], mtime);
    h[19] = 0x20;
    // Header level 2, the byte headersSound reads at offset 20.
    h[20] = 2;
    put16(&h[21], dataCrc);
    h[23] = 'U';
    // The 5 bytes at 26..30 form the first extended header, and their size is given here.
    put16(&h[24], 5);
    h[26] = 0x00; // common header: CRC of the whole header, filled in below
    put16(&h[29], static_cast<unsigned>(3 + name.size()));
    h[31] = 0x01; // file name
    std::memcpy(&h[32], name.data(), name.size());
    // A next size of 0 ends the chain of extended headers.
    put16(&h[32 + name.size()], 0);
    // The CRC is taken while its own field is still zero from the vector's initialisation;
    // headersSound zeroes the field the same way before it compares.
    put16(&h[27], crc16(h.data(), h.size()));
    return h;
}

class InputFile {
public:
    // A failed open leaves fd_ negative; callers test fd() and the destructor skips the close.
    explicit InputFile(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~InputFile() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    int fd() const { return fd_; }

private:
    int fd_;
};

// NotSmaller switches createArchive to storing the data; ReadFailed carries a source read error
// out to SourceUnreadable.
struct NotSmaller {};
struct ReadFailed {};

std::size_t readSource(int fd, std::uint8_t* buffer, std::size_t size) {
    try {
        return readFully(fd, buffer, size);
    } catch (const std::runtime_error&) {
        throw ReadFailed{};
    }
}

// Walks the member headers without decoding: every header well formed and inside the file, level-2
// header CRCs and level-0/1 header sums right, the members followed by nothing but an end mark.
bool headersSound(int fd, std::size_t& members) {
    struct stat st{};
    if (::fstat(fd, &st) != 0)
        return false;
    const std::uint64_t size = static_cast<std::uint64_t>(st.st_size);
    std::uint64_t pos = 0;
    members = 0;
    std::vector<std::uint8_t> h;
    for (;;) {
        // A file that ends right after a member, without an end mark, is accepted; an empty file
        // is not.
        if (pos == size)
            return members > 0;
        std::uint8_t first = 0;
        if (::pread(fd, &first, 1, static_cast<off_t>(pos)) != 1)
            return false;
        // A zero byte is the end mark and must be the file's last byte.
        if (first == 0)
            return pos + 1 == size && members > 0;
        std::uint8_t base[kBaseHeader];
        // 22 bytes is the shortest header accepted. Only bytes 0..20 of base are used below, and
        // level-2 fields past them are read from h.
        if (size - pos < 22 || ::pread(fd, base, sizeof base, static_cast<off_t>(pos)) < 22)
            return false;
        if (base[2] != '-' || base[3] != 'l' || (base[4] != 'h' && base[4] != 'z') || base[6] != '-')
            return false;
        const unsigned level = base[20];
        std::uint64_t headerSize = 0;
        // Levels 0 and 1 keep in byte 0 the size without the size and checksum bytes, hence + 2;
        // level 2 keeps the full size in bytes 0..1.
        if (level == 0 || level == 1)
            headerSize = std::uint64_t(base[0]) + 2;
        else if (level == 2)
            headerSize = get16(base);
        else
            return false;
        if (headerSize < 22 || headerSize > size - pos)
            return false;
        h.resize(headerSize);
        if (::pread(fd, h.data(), h.size(), static_cast<off_t>(pos)) != static_cast<ssize_t>(h.size()))
            return false;
        if (level < 2) {
            unsigned sum = 0;
            // The low byte of the sum of every byte after the first two must equal the checksum in
            // byte 1.
            for (std::size_t i = 2; i < h.size(); ++i)
                sum += h[i];
            if ((sum & 0xFF) != h[1])
                return false;
        } else {
            if (headerSize < kBaseHeader)
                return false;
            std::size_t p = kBaseHeader;
            unsigned next = get16(&h[24]);
            bool sawCrc = false;
            unsigned headerCrc = 0;
            std::size_t crcAt = 0;
            // Each extended header spans `next` bytes, and its last two bytes give the next one's
            // size. A size below 3 could not hold a type and a next size and would make p - 2
            // point back into the previous header.
            while (next != 0) {
                if (next < 3 || p + next > h.size())
                    return false;
                // A type-0 header of at least 5 bytes holds the header CRC in its bytes 1..2; when
                // several appear, the last one is checked.
                if (h[p] == 0x00 && next >= 5) {
                    sawCrc = true;
                    crcAt = p + 1;
                    headerCrc = get16(&h[crcAt]);
                }
                p += next;
                next = get16(&h[p - 2]);
            }
            if (sawCrc) {
                // Without a CRC header, a level-2 header passes unchecked.
                h[crcAt] = h[crcAt + 1] = 0;
                if (crc16(h.data(), h.size()) != headerCrc)
                    return false;
            }
        }
        // The packed data must fit in what follows the header; pos then jumps to the next header.
        const std::uint64_t packed = get32(&base[7]);
        if (packed > size - pos - headerSize)
            return false;
        pos += headerSize + packed;
        ++members;
    }
}

// Owns a liblhasa input stream and the reader on it, and frees the reader first; ok() is true only
// when both were created.
struct Lhasa {
    LHAInputStream* stream = nullptr;
    LHAReader* reader = nullptr;
    explicit Lhasa(const std::string& path) {
        // lha_input_stream_from takes a non-const char*, hence the writable string.
        std::string name = path;
        stream = lha_input_stream_from(name.data());
        if (stream)
            reader = lha_reader_new(stream);
    }
    ~Lhasa() {
        if (reader)
            lha_reader_free(reader);
        if (stream)
            lha_input_stream_free(stream);
    }
    bool ok() const { return reader != nullptr; }
};

// Only members with file data count as plain files: symlinks, directory entries and nameless
// entries are excluded.
bool isPlainFile(const LHAFileHeader* h) {
    return h->symlink_target == nullptr && std::strcmp(h->compress_method, LHA_COMPRESS_TYPE_DIR) != 0 &&
           h->filename != nullptr;
}

} // namespace

// The byte is XORed into the low byte of crc to pick an entry, and the rest shifts down 8 bits.
// Passing the last result back continues the CRC over the next buffer.
std::uint16_t crc16(const void* data, std::size_t size, std::uint16_t crc) {
    const auto& table = crcTable();
    const auto* p = static_cast<const std::uint8_t*>(data);
    for (std::size_t i = 0; i < size; ++i)
        crc = static_cast<std::uint16_t>((crc >> 8) ^ table[(crc ^ p[i]) & 0xFF]);
    return crc;
}

Result createArchive(const std::string& archive, const std::string& source) {
    InputFile in(source);
    struct stat st{};
    // Only an openable regular file is accepted; its stat size is both the size-limit check and
    // the bound the compressed output must stay under.
    if (in.fd() < 0 || ::fstat(in.fd(), &st) != 0 || !S_ISREG(st.st_mode))
        return Result::SourceUnreadable;
    if (static_cast<std::uint64_t>(st.st_size) > kMaxMemberSize)
        return Result::MemberTooLarge;
    const auto slash = source.rfind('/');
    // The base name after the last slash, or the whole path when there is none.
    const std::string name = slash == std::string::npos ? source : source.substr(slash + 1);
    const std::uint32_t mtime = static_cast<std::uint32_t>(st.st_mtime);
    const std::uint64_t expected = static_cast<std::uint64_t>(st.st_size);

    try {
        StagedFile out(archive);
        // Zero sizes and CRC only reserve the space; the real header written at the end has the
        // same length and covers it exactly.
        const auto placeholder = buildHeader("-lh5-", 0, 0, mtime, 0, name);
        out.write(placeholder.data(), placeholder.size());

        std::vector<std::uint8_t> buffer(kChunk);
        std::uint64_t original = 0, packed = 0;
        std::uint16_t crc = 0;
        const char* method = "-lh5-";
        // Reads the whole source into `take`, counting its size and CRC; false when it grows too large.
        const auto readWhole = [&](auto&& take) {
            // Reset so that the stored pass after a failed compression counts from zero again.
            original = 0;
            crc = 0;
            for (;;) {
                const std::size_t n = readSource(in.fd(), buffer.data(), buffer.size());
                if (n == 0)
                    return true;
                original += n;
                // Checked before the CRC and `take`, so a source that grew past the limit stops
                // without handing on the extra bytes.
                if (original > kMaxMemberSize)
                    return false;
                crc = crc16(buffer.data(), n, crc);
                take(buffer.data(), n);
            }
        };
        try {
            // An empty source cannot shrink, so it goes straight to the stored form with no data.
            if (expected == 0)
                throw NotSmaller{};
            Lh5Encoder encoder([&](const std::uint8_t* bytes, std::size_t size) {
                packed += size;
                // Throws out of push or finish before writing the bytes that reach the source's
                // stat size, so a poor compression stops early instead of running to the end of
                // the file.
                if (packed >= expected)
                    throw NotSmaller{};
                out.write(bytes, size);
            });
            if (!readWhole([&](const std::uint8_t* bytes, std::size_t n) { encoder.push(bytes, n); }))
                return Result::MemberTooLarge;
            encoder.finish();
            // Compared again with the bytes actually read, which differ from the stat size when
            // the file changed meanwhile.
            if (packed >= original)
                throw NotSmaller{};
        } catch (const NotSmaller&) {
            // Stored as it is: start the data again after the header.
            method = "-lh0-";
            // Drops any compressed bytes already written after the placeholder, keeping the header
            // space.
            out.truncate(placeholder.size());
            if (::lseek(in.fd(), 0, SEEK_SET) != 0)
                return Result::SourceUnreadable;
            if (!readWhole([&](const std::uint8_t* bytes, std::size_t n) { out.write(bytes, n); }))
                return Result::MemberTooLarge;
            packed = original;
        }
        // One zero byte after the member marks the end of the archive.
        const std::uint8_t endMark = 0;
        out.write(&endMark, 1);
        // The casts keep every bit, because both counts were held at or below kMaxMemberSize.
        const auto header = buildHeader(method, static_cast<std::uint32_t>(packed),
                                        static_cast<std::uint32_t>(original), mtime, crc, name);
        out.writeAt(0, header.data(), header.size());
        out.commit();
        return Result::Ok;
    } catch (const ReadFailed&) {
        return Result::SourceUnreadable;
    } catch (const StagedFileError&) {
        return Result::ArchiveUnwritable;
    }
}

bool checkArchive(const std::string& archive) {
    std::size_t members = 0;
    {
        InputFile in(archive);
        if (in.fd() < 0 || !headersSound(in.fd(), members))
            return false;
    }
    Lhasa lhasa(archive);
    if (!lhasa.ok())
        return false;
    std::size_t seen = 0;
    while (LHAFileHeader* h = lha_reader_next_file(lhasa.reader)) {
        ++seen;
        // Directories and links carry no data to check, but they still count towards seen.
        if (isPlainFile(h) && !lha_reader_check(lhasa.reader, nullptr, nullptr))
            return false;
    }
    // Both walks must agree on the member count, so a member that liblhasa skips or stops before
    // fails the check.
    return seen == members;
}

Result extractMember(const std::string& archive, const std::string& member, const std::string& targetFolder) {
    // A name with a slash, or "." or "..", could resolve outside targetFolder, so it matches
    // nothing.
    if (member.empty() || member.find('/') != std::string::npos || member == "." || member == "..")
        return Result::MemberMissing;
    Lhasa lhasa(archive);
    if (!lhasa.ok())
        return Result::ArchiveUnreadable;
    while (LHAFileHeader* h = lha_reader_next_file(lhasa.reader)) {
        if (!isPlainFile(h) || member != h->filename)
            continue;
        try {
            // The path uses the caller's checked name, not the one in the archive.
            StagedFile out(targetFolder + "/" + member);
            std::vector<std::uint8_t> buffer(1 << 16);
            std::uint64_t length = 0;
            std::uint16_t crc = 0;
            for (;;) {
                // A return of 0 ends the loop both at the member's end and on a decoding failure;
                // the length check below tells the two apart.
                const std::size_t n = lha_reader_read(lhasa.reader, buffer.data(), buffer.size());
                if (n == 0)
                    break;
                length += n;
                crc = crc16(buffer.data(), n, crc);
                out.write(buffer.data(), n);
            }
            // Returns before commit, so the target is not put in place.
            if (length != h->length || crc != h->crc)
                return Result::Damaged;
            out.commit();
            return Result::Ok;
        } catch (const StagedFileError&) {
            return Result::TargetUnwritable;
        }
    }
    // Also reached for an archive without members.
    return Result::MemberMissing;
}

} // namespace zr::lha
