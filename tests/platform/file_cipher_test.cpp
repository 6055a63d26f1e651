/*
 * Tests the file cipher's encrypt and decrypt functions against a file layout pinned by direct
 * OpenSSL calls. The version-2 layout is a 45-byte header (magic, version, big-endian iteration
 * count, 16-byte salt, 12-byte nonce, 8-byte data length), then the AES-256-GCM ciphertext, then a
 * 16-byte tag. independentDecrypt and sealVersion1 share formatContext, so reading and writing key
 * the cipher in the same way. The cases cover round trips, version-1 files, wrong phrases, and
 * altered or cut files that must leave the destination untouched. They also check that a cut file
 * is told from a changed one, and that a 1 GiB file streams in a child process whose peak memory
 * is measured.
 */
#include "platform/cp932.h"
#include "platform/file_cipher/file_cipher.h"
#include "peak_memory.h"
#include "common/test_support.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

using namespace zr;
using namespace zr::file_cipher;
namespace fs = std::filesystem;

namespace {

constexpr unsigned kFast = 1000; // the lowest count accepted; keeps the many cases quick

// An AES-256-GCM context keyed as the format keys it: PBKDF2 over the CP932 pass phrase with the
// header's salt and count, the header's nonce, the whole header as associated data.
EVP_CIPHER_CTX* formatContext(int encrypt, const unsigned char* header, std::size_t headerSize,
                              const std::string& cp932Phrase) {
    // Bytes 5..8 hold the iteration count big-endian; for example 1000 is stored as 00 00 03 E8
    // and reassembled here as 0x3E8.
    const unsigned iterations = header[5] << 24 | header[6] << 16 | header[7] << 8 | header[8];
    unsigned char key[32];
    // The 16 salt bytes start at offset 9, right after the count; the 32 derived bytes are the
    // AES-256 key.
    PKCS5_PBKDF2_HMAC(cp932Phrase.data(), static_cast<int>(cp932Phrase.size()), header + 9, 16,
                      static_cast<int>(iterations), EVP_sha256(), 32, key);
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    // The cipher is chosen first without key or IV, so the 12-byte nonce length can be set before
    // the second init supplies the key and the nonce from offset 25.
    EVP_CipherInit_ex(ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr, encrypt);
    EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_IVLEN, 12, nullptr);
    EVP_CipherInit_ex(ctx, nullptr, nullptr, key, header + 25, encrypt);
    int len = 0;
    // A null output buffer makes this update take the whole header as associated data, so changing
    // any header byte, the version-2 length included, makes the tag check fail.
    EVP_CipherUpdate(ctx, nullptr, &len, header, static_cast<int>(headerSize));
    return ctx;
}

// Decrypts a file of this format with OpenSSL directly, so the layout itself is pinned: header fields,
// key from the CP932 bytes of the pass phrase, the header as associated data, the tag at the end.
// Version 2 carries the data's length after the nonce; version 1 has none.
std::optional<std::string> independentDecrypt(const std::string& file, const std::string& cp932Phrase) {
    const std::string f = test::readFile(file);
    // Files shorter than magic plus version, or with another magic or version, are refused before
    // any length is read from them.
    if (f.size() < 5 || f.compare(0, 4, "ZRFC") != 0 || (f[4] != 1 && f[4] != 2))
        return std::nullopt;
    // Version 1's 37 bytes are magic, version, count, salt and nonce; version 2 adds the 8-byte
    // length, giving 45.
    const std::size_t headerSize = f[4] == 1 ? 37 : 45;
    if (f.size() < headerSize + 16)
        return std::nullopt;
    const auto* u = reinterpret_cast<const unsigned char*>(f.data());
    // n is what lies between the header and the trailing tag; for example 5 plain bytes sealed as
    // version 2 make a 45+5+16=66-byte file, so n=5.
    const std::size_t n = f.size() - headerSize - 16;
    if (f[4] == 2) {
        // The stored length is read big-endian from offsets 37..44 and must equal n, so a file
        // with bytes added or missing is refused before decryption.
        std::uint64_t length = 0;
        for (int i = 0; i < 8; ++i)
            length = length << 8 | u[37 + i];
        if (length != n)
            return std::nullopt;
    }
    EVP_CIPHER_CTX* ctx = formatContext(0, u, headerSize, cp932Phrase);
    int len = 0;
    // The buffer has room beyond n; it is trimmed to the bytes actually produced once decryption
    // ends.
    std::string plain(n + 16, '\0');
    EVP_DecryptUpdate(ctx, reinterpret_cast<unsigned char*>(plain.data()), &len, u + headerSize, static_cast<int>(n));
    // The expected tag must be set before the final call, which compares it; a result other than 1
    // means key, header, data or tag did not match.
    EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, 16, const_cast<unsigned char*>(u + headerSize + n));
    int tail = 0;
    const bool ok = EVP_DecryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(plain.data()) + len, &tail) == 1;
    EVP_CIPHER_CTX_free(ctx);
    if (!ok)
        return std::nullopt;
    plain.resize(static_cast<std::size_t>(len + tail));
    return plain;
}

// A file of the first version (no length in its header), sealed with OpenSSL directly: what senders
// wrote before the length was added.
std::string sealVersion1(const std::string& plain, const std::string& cp932Phrase, unsigned iterations) {
    // Only magic and version 1 are set here; the remaining bytes start as zero and are filled
    // below.
    unsigned char header[37] = {'Z', 'R', 'F', 'C', 1};
    for (int i = 0; i < 4; ++i)
        header[5 + i] = static_cast<unsigned char>(iterations >> (24 - 8 * i));
    // Salt and nonce get a fixed pattern instead of random bytes, so this older-format file comes
    // out the same on every run.
    for (int i = 9; i < 37; ++i)
        header[i] = static_cast<unsigned char>(i * 7);
    EVP_CIPHER_CTX* ctx = formatContext(1, header, sizeof header, cp932Phrase);
    int len = 0;
    std::string sealed(plain.size() + 16, '\0');
    EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char*>(sealed.data()), &len,
                      reinterpret_cast<const unsigned char*>(plain.data()), static_cast<int>(plain.size()));
    int tail = 0;
    EVP_EncryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(sealed.data()) + len, &tail);
    unsigned char tag[16];
    EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, 16, tag);
    EVP_CIPHER_CTX_free(ctx);
    sealed.resize(static_cast<std::size_t>(len + tail));
    // Version 1 is header, ciphertext and tag, with no length field.
    return std::string(reinterpret_cast<const char*>(header), 37) + sealed + std::string(reinterpret_cast<const char*>(tag), 16);
}

} // namespace

TEST(FileCipher, RoundTripsAndWritesTheDocumentedLayout) {
    struct Case { const char* name; std::string plain; std::string phrase; unsigned iterations; };
    // The cases cover empty data, one byte, data across and exactly at 65536-byte boundaries, a
    // non-ASCII pass phrase and the default count.
    const Case cases[] = {
        {"empty", "", "AB1234secret", kFast},
        {"one byte", "x", "AB1234secret", kFast},
        {"chunk boundaries", test::randomBytes(2 * 65536 + 5, 1), "AB1234secret", kFast},
        {"exactly one chunk", test::randomBytes(65536, 2), "AB1234", kFast},
        {"Japanese pass phrase", "帳簿データ", "AB1234ザルミ①", kFast},
        {"default iteration count", test::randomBytes(1000, 3), "AB1234pw", kDefaultIterations},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempFolder dir;
        test::writeFile(dir / "plain", c.plain);
        // The default count is reached only through the overload without a count, so that overload
        // is exercised as well.
        if (c.iterations == kDefaultIterations)
            EncryptFile(dir / "plain", dir / "sealed", c.phrase);
        else
            EncryptFile(dir / "plain", dir / "sealed", c.phrase, c.iterations);
        const std::string sealed = test::readFile(dir / "sealed");
        // A sealed file is 45 header bytes plus the data plus 16 tag bytes; the 2*65536+5 case
        // gives 45+131077+16=131138.
        ASSERT_EQ(sealed.size(), 45 + c.plain.size() + 16);
        const auto* u = reinterpret_cast<const unsigned char*>(sealed.data());
        EXPECT_EQ(u[4], 2);
        EXPECT_EQ(static_cast<unsigned>(u[5] << 24 | u[6] << 16 | u[7] << 8 | u[8]), c.iterations);
        if (c.plain.size() >= 16) { // shorter ones may turn up in random bytes by chance
            // The first 16 plain bytes must not appear anywhere in the sealed output, so the data
            // is not stored as it is.
            EXPECT_EQ(sealed.find(c.plain.substr(0, 16)), std::string::npos);
        }
        // Passing the CP932 bytes pins that the key comes from the phrase converted to CP932, not
        // from its UTF-8 bytes.
        EXPECT_EQ(independentDecrypt(dir / "sealed", cp932::fromUtf8(c.phrase)), c.plain);

        DecryptFile(dir / "sealed", dir / "back", c.phrase);
        EXPECT_EQ(test::readFile(dir / "back"), c.plain);
        // Only the three named files remain, so neither call leaves other files in the folder.
        EXPECT_EQ(test::folderEntries(dir.path()), (std::vector<std::string>{"back", "plain", "sealed"}));

        // What a sender of the first version sealed is still read.
        test::writeFile(dir / "older", sealVersion1(c.plain, cp932::fromUtf8(c.phrase), c.iterations));
        EXPECT_EQ(independentDecrypt(dir / "older", cp932::fromUtf8(c.phrase)), c.plain);
        // This overwrites the earlier "back"; decrypting a version-1 file must give the same
        // bytes.
        DecryptFile(dir / "older", dir / "back", c.phrase);
        EXPECT_EQ(test::readFile(dir / "back"), c.plain);
    }
}

TEST(FileCipher, TwoEncryptionsOfOneFileDiffer) {
    test::TempFolder dir;
    const std::string plain = test::randomBytes(4096, 4);
    test::writeFile(dir / "plain", plain);
    EncryptFile(dir / "plain", dir / "a", "AB1234pw", kFast);
    EncryptFile(dir / "plain", dir / "b", "AB1234pw", kFast);
    const std::string a = test::readFile(dir / "a"), b = test::readFile(dir / "b");
    ASSERT_EQ(a.size(), b.size());
    // Salt is at 9..24, nonce at 25..36 and data from 45; a fresh salt and nonce make even the
    // ciphertext of the same input under the same phrase differ.
    EXPECT_NE(a.substr(9, 16), b.substr(9, 16));   // salt
    EXPECT_NE(a.substr(25, 12), b.substr(25, 12)); // nonce
    EXPECT_NE(a.substr(45, 64), b.substr(45, 64)); // ciphertext
}

TEST(FileCipher, RefusesWrongPhraseAndChangedFilesWithoutWritingTheDestination) {
    test::TempFolder src;
    const std::string plain = test::randomBytes(150000, 5);
    test::writeFile(src / "plain", plain);
    EncryptFile(src / "plain", src / "sealed", "AB1234pw", kFast);
    const std::string sealed = test::readFile(src / "sealed");
    // The 16 tag bytes start at tagAt; the data occupies offsets 45 to tagAt-1.
    const std::size_t tagAt = sealed.size() - 16;

    // Each case flips the lowest bit of one byte, so each header field, data in the first and in a
    // later chunk, and the tag are changed one at a time.
    auto flipped = [&](std::size_t at) { std::string s = sealed; s[at] ^= 0x01; return s; };
    struct Case { const char* name; std::string file; std::string phrase; };
    const Case cases[] = {
        {"wrong pass phrase", sealed, "AB1234pX"},
        {"pass phrase without its prefix", sealed, "pw"},
        {"magic", flipped(0), "AB1234pw"},
        {"version", flipped(4), "AB1234pw"},
        {"iteration count, high byte", flipped(5), "AB1234pw"},
        {"iteration count, low byte", flipped(8), "AB1234pw"},
        {"salt", flipped(12), "AB1234pw"},
        {"nonce", flipped(30), "AB1234pw"},
        {"length", flipped(44), "AB1234pw"},
        {"first data byte", flipped(45), "AB1234pw"},
        {"data in a later chunk", flipped(45 + 140000), "AB1234pw"},
        {"last data byte", flipped(tagAt - 1), "AB1234pw"},
        {"tag", flipped(tagAt + 7), "AB1234pw"},
        {"cut by one byte", sealed.substr(0, sealed.size() - 1), "AB1234pw"},
        {"cut inside the data", sealed.substr(0, 70000), "AB1234pw"},
        {"cut inside the header", sealed.substr(0, 20), "AB1234pw"},
        {"empty file", "", "AB1234pw"},
        {"pass phrase outside CP932", sealed, "AB1234😀"},
    };
    for (const auto& c : cases) {
        // Each case runs with and without an existing destination: a failed decrypt must leave an
        // existing file as it was and must not create a missing one.
        for (const bool older : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (older ? ", older destination" : ", no destination"));
            test::TempFolder dir;
            test::writeFile(dir / "in", c.file);
            if (older)
                test::writeFile(dir / "out", "older content");
            EXPECT_THROW(DecryptFile(dir / "in", dir / "out", c.phrase), CipherError);
            if (older) {
                EXPECT_EQ(test::readFile(dir / "out"), "older content");
                EXPECT_EQ(test::folderEntries(dir.path()), (std::vector<std::string>{"in", "out"}));
            } else {
                EXPECT_EQ(test::folderEntries(dir.path()), (std::vector<std::string>{"in"}));
            }
        }
    }
}

// A file cut short says so: it is not taken for one sealed under another pass phrase or changed, and
// one of those is not taken for a file cut short.
TEST(FileCipher, AFileCutShortIsToldFromAChangedOne) {
    test::TempFolder dir;
    test::writeFile(dir / "plain", test::randomBytes(150000, 6));
    EncryptFile(dir / "plain", dir / "sealed", "AB1234pw", kFast);
    const std::string sealed = test::readFile(dir / "sealed");
    struct Case { const char* name; std::string file; std::string phrase; bool cut; };
    const Case cases[] = {
        {"cut by one byte", sealed.substr(0, sealed.size() - 1), "AB1234pw", true},
        {"cut inside the data", sealed.substr(0, 70000), "AB1234pw", true},
        {"cut inside the header", sealed.substr(0, 20), "AB1234pw", true},
        {"empty file", "", "AB1234pw", true},
        {"cut, and another pass phrase", sealed.substr(0, 70000), "AB1234pX", true},
        {"whole, another pass phrase", sealed, "AB1234pX", false},
        {"whole, a byte changed", sealed.substr(0, 100) + char(sealed[100] ^ 1) + sealed.substr(101), "AB1234pw", false},
        {"longer than it says", sealed + "x", "AB1234pw", false},
        {"not an encrypted file", "PK\x03\x04 an archive", "AB1234pw", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::writeFile(dir / "in", c.file);
        bool cut = false;
        // The inner catch takes only IncompleteFileError, records it and rethrows, so EXPECT_THROW
        // still sees a CipherError; the test passes only if IncompleteFileError is a CipherError.
        EXPECT_THROW(
            try { DecryptFile(dir / "in", dir / "out", c.phrase); } catch (const IncompleteFileError&) {
                cut = true;
                throw;
            },
            CipherError);
        EXPECT_EQ(cut, c.cut);
        // The folder and "in" are reused across cases, so "out" must not have been created by any
        // of them.
        EXPECT_FALSE(fs::exists(dir / "out"));
    }
}

TEST(FileCipher, EncryptionFailuresLeaveAnOlderDestinationAlone) {
    struct Case { const char* name; bool sourceExists; std::string phrase; };
    const Case cases[] = {
        {"missing source", false, "AB1234pw"},
        {"pass phrase outside CP932", true, "AB1234😀"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempFolder dir;
        if (c.sourceExists)
            test::writeFile(dir / "plain", "data");
        test::writeFile(dir / "sealed", "older content");
        EXPECT_THROW(EncryptFile(dir / "plain", dir / "sealed", c.phrase, kFast), CipherError);
        EXPECT_EQ(test::readFile(dir / "sealed"), "older content");
        // After the failure only the older destination remains, plus the source when the case
        // wrote one.
        EXPECT_EQ(test::folderEntries(dir.path()).size(), c.sourceExists ? 2u : 1u);
    }
}

// The child process of the large case: encrypts and decrypts the file named by ZR_CIPHER_FILE and
// reports its own peak resident memory before and after.
TEST(FileCipher, LargeFileHelper) {
    if (!test::helperMode("cipher-large"))
        GTEST_SKIP() << "runs only as the child of the large-file case";
    const std::string file = std::getenv("ZR_CIPHER_FILE");
    // The figure taken before encrypting is the baseline, so growth during streaming can be told
    // from the process's starting size.
    const long before = test::peakResidentKb();
    EncryptFile(file, file + ".sealed", "AB1234pw", kFast);
    DecryptFile(file + ".sealed", file + ".back", "AB1234pw");
    const long after = test::peakResidentKb();
    // The parent finds this line by its "PEAK " prefix and reads the two KiB figures.
    std::printf("PEAK %ld %ld\n", before, after);
    std::fflush(stdout);
}

TEST(FileCipher, AGigabyteFileStreamsInLittleMemory) {
    test::TempFolder dir;
    const std::string file = dir / "big";
    // 2^30 bytes, one GiB.
    constexpr off_t kSize = off_t(1) << 30;
    {
        // Mostly a hole, with marked pages at the start, the middle and the end.
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, kSize), 0);
        // ftruncate makes a sparse file, so creating it takes little time or disk; the three marks
        // sit at the start, an unaligned middle offset and the last page.
        for (const off_t at : {off_t(0), kSize / 2 + 12345, kSize - 4096})
            ASSERT_EQ(::pwrite(fd, "marked page", 11, at), 11);
        ::close(fd);
    }
    test::ScopedEnv env("ZR_CIPHER_FILE", file);
    QProcess child;
    test::startHelper(child, "FileCipher.LargeFileHelper", "cipher-large");
    // Waits up to 600 seconds for the child's PEAK line.
    const auto peak = test::readHelperLine(child, "PEAK ", 600000);
    child.waitForFinished(60000);
    ASSERT_TRUE(peak.has_value()) << child.readAllStandardError().toStdString();
    long beforeKb = 0, afterKb = 0;
    std::istringstream(*peak) >> beforeKb >> afterKb;
    ASSERT_GT(beforeKb, 0) << "no memory figure from the child";
#if !defined(__SANITIZE_ADDRESS__) // the sanitizer's shadow memory would be measured, not the cipher's
    // A peak under 64 MiB and growth under 16 MiB while 1 GiB is encrypted and decrypted can only
    // be met if the data are streamed instead of held whole.
    EXPECT_LT(afterKb, 64 * 1024) << "peak resident memory in KiB";
    EXPECT_LT(afterKb - beforeKb, 16 * 1024) << "growth while streaming, KiB";
#endif
    std::printf("peak resident memory of the child: %ld KiB before, %ld KiB after\n", beforeKb, afterKb);

    // The sealed size follows the version-2 layout: data plus 45 header bytes plus 16 tag bytes.
    EXPECT_EQ(fs::file_size(file + ".sealed"), std::uintmax_t(kSize) + 45 + 16);
    ASSERT_EQ(fs::file_size(file + ".back"), std::uintmax_t(kSize));
    // Compare the decrypted file with the source block by block.
    std::ifstream a(file, std::ios::binary), b(file + ".back", std::ios::binary);
    std::vector<char> x(1 << 20), y(1 << 20);
    bool same = true;
    // Blocks of 1 MiB are compared until the first difference or a short read; 2^30 is a multiple
    // of 2^20, so every block read is full and compared.
    while (same && a.read(x.data(), x.size()) && b.read(y.data(), y.size()))
        same = x == y;
    EXPECT_TRUE(same);
}
