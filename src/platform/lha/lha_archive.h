#pragma once
// LHA archives of the transfer file: one member, the source's base name, in a level-2 header, compressed
// as "-lh5-" or stored as "-lh0-" when compressing would not make it smaller. Reading and checking go
// through liblhasa. Archive and extracted file are written under a temporary name and renamed into
// place when complete, so a failure leaves neither a partial file nor a changed older one.
#include <cstdint>
#include <string>

namespace zr::lha {

enum class Result : int {
    Ok = 0,
    SourceUnreadable = 1,  // missing, not a plain file, or a read error
    MemberTooLarge = 2,    // above 4 GiB, which a level-2 header cannot hold
    ArchiveUnwritable = 3, // the archive (or its temporary file) cannot be written
    ArchiveUnreadable = 4, // the archive cannot be opened
    MemberMissing = 5,     // no plain file of that name in the archive
    Damaged = 6,           // the member's data does not match its CRC or length
    TargetUnwritable = 7,  // the extracted file cannot be written or renamed into place
};

// The largest member a level-2 header can describe.
constexpr std::uint64_t kMaxMemberSize = 0xFFFFFFFFull;

// Writes `archive` (replacing one that exists) holding `source` under its base name.
Result createArchive(const std::string& archive, const std::string& source);

// True only for a sound archive: at least one member, every header well formed (level-2 header CRCs
// included), every member's data matching its CRC, nothing after the end mark.
bool checkArchive(const std::string& archive);

// Writes the first plain-file member whose name without folders is `member` as `targetFolder`/`member`
// after its CRC matched. Other members, folders and links are skipped; a member with folders in its name
// is written under the base name only, so nothing lands outside the target folder.
Result extractMember(const std::string& archive, const std::string& member, const std::string& targetFolder);

// CRC-16 of the format (polynomial 0xA001 reflected, start 0), continued from `crc`.
std::uint16_t crc16(const void* data, std::size_t size, std::uint16_t crc = 0);

} // namespace zr::lha
