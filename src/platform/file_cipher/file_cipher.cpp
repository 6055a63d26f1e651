/*
 * Encrypts and decrypts whole files with AES-256-GCM. EncryptFile fills a header with the magic,
 * version, iteration count, random salt and nonce, and data length. It derives the key from the
 * pass phrase with deriveKey, then lets newContext authenticate the header. It streams the data in
 * 64 KiB chunks into a StagedFile, appends the tag and commits. DecryptFile checks that header
 * step by step, so it can tell a cut-short file (IncompleteFileError) from a foreign or damaged
 * one (CipherError). Only after the tag verifies does it commit its output.
 */
#include "platform/file_cipher/file_cipher.h"

#include "platform/cp932.h"
#include "platform/staged_file/staged_file.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zr::file_cipher {

namespace {

constexpr char kMagic[4] = {'Z', 'R', 'F', 'C'};
// Version 2 carries the length of the data, so that a file that was cut short tells itself from one
// that was changed or sealed under another pass phrase; version 1 files are still read.
constexpr unsigned char kVersion = 2;
constexpr std::size_t kSaltSize = 16;
constexpr std::size_t kNonceSize = 12;
constexpr std::size_t kTagSize = 16;
constexpr std::size_t kLengthSize = 8;
// Version 1 header: 4 magic + 1 version + 4 count + 16 salt + 12 nonce = 37 bytes; version 2 adds
// the 8-byte length at offset 37, giving 45.
constexpr std::size_t kHeaderSizeV1 = sizeof kMagic + 1 + 4 + kSaltSize + kNonceSize;
constexpr std::size_t kHeaderSize = kHeaderSizeV1 + kLengthSize;
// Offset 9: the salt is at 9..24 and the nonce at 25..36 in both versions.
constexpr std::size_t kSaltAt = sizeof kMagic + 1 + 4;   // both versions: the salt, then the nonce
constexpr std::size_t kChunk = 64 * 1024;
// A header whose count lies outside these bounds is damaged; the upper bound also keeps a changed
// byte from making the key derivation run for minutes.
constexpr unsigned kMinIterations = 1000;
constexpr unsigned kMaxIterations = 10000000;

struct CtxFree {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using Ctx = std::unique_ptr<EVP_CIPHER_CTX, CtxFree>;

// The constructor throws when open fails, so every Fd that exists holds a descriptor for the
// destructor to close.
class Fd {
public:
    explicit Fd(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
        if (fd_ < 0)
            throw CipherError("cannot open \"" + path + "\": " + std::strerror(errno));
    }
    ~Fd() { ::close(fd_); }
    int get() const { return fd_; }

private:
    int fd_;
};

// Wipes the key when it goes out of scope.
struct Key {
    unsigned char bytes[32];
    ~Key() { OPENSSL_cleanse(bytes, sizeof bytes); }
};

// The phrase is hashed as its CP932 bytes, and that copy is wiped before any error is thrown. The
// 32 bytes fill an AES-256 key.
void deriveKey(const std::string& passPhrase, const unsigned char* salt, unsigned iterations, Key& key) {
    std::string phrase;
    try {
        phrase = cp932::fromUtf8(passPhrase);
    } catch (const cp932::ConversionError&) {
        throw CipherError("the pass phrase holds a character outside CP932");
    }
    const int ok = PKCS5_PBKDF2_HMAC(phrase.data(), static_cast<int>(phrase.size()), salt, kSaltSize,
                                     static_cast<int>(iterations), EVP_sha256(), sizeof key.bytes, key.bytes);
    OPENSSL_cleanse(phrase.data(), phrase.size());
    if (ok != 1)
        throw CipherError("key derivation failed");
}

// The final update passes the header as additional authenticated data, with no output buffer. It
// runs before any file data, so a change to any header byte makes the tag check fail.
Ctx newContext(bool encrypt, const Key& key, const unsigned char* nonce, const unsigned char* header,
               std::size_t headerSize) {
    Ctx ctx(EVP_CIPHER_CTX_new());
    int len = 0;
    if (!ctx || EVP_CipherInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr, encrypt) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) != 1 ||
        EVP_CipherInit_ex(ctx.get(), nullptr, nullptr, key.bytes, nonce, encrypt) != 1 ||
        EVP_CipherUpdate(ctx.get(), nullptr, &len, header, static_cast<int>(headerSize)) != 1)
        throw CipherError("cipher set-up failed");
    return ctx;
}

// Turns readFully's runtime_error into CipherError, so callers see one error type. Callers treat a
// count below size as the end of the file.
std::size_t readChunk(int fd, void* buffer, std::size_t size) {
    try {
        return readFully(fd, buffer, size);
    } catch (const std::runtime_error& e) {
        throw CipherError(e.what());
    }
}

} // namespace

void EncryptFile(const std::string& source, const std::string& destination, const std::string& passPhrase) {
    EncryptFile(source, destination, passPhrase, kDefaultIterations);
}

void EncryptFile(const std::string& source, const std::string& destination, const std::string& passPhrase,
                 unsigned iterations) {
    // The range is checked before any file is opened, so the header can only hold a count that
    // DecryptFile accepts.
    if (iterations < kMinIterations || iterations > kMaxIterations)
        throw CipherError("iteration count out of range");
    Fd in(source);
    struct stat st{};
    if (::fstat(in.get(), &st) != 0)
        throw CipherError("cannot read \"" + source + "\"");
    // The size at fstat time. It bounds the reading below and is written into the header, so the
    // sealed length always matches the header's length.
    std::uint64_t left = static_cast<std::uint64_t>(st.st_size);
    try {
        StagedFile out(destination);
        unsigned char header[kHeaderSize];
        std::memcpy(header, kMagic, sizeof kMagic);
        header[4] = kVersion;
        // Big-endian: 600000 = 0x000927C0 is stored as 00 09 27 C0.
        for (int i = 0; i < 4; ++i)
            header[5 + i] = static_cast<unsigned char>(iterations >> (24 - 8 * i));
        unsigned char* salt = header + kSaltAt;
        unsigned char* nonce = salt + kSaltSize;
        for (std::size_t i = 0; i < kLengthSize; ++i)
            header[kHeaderSizeV1 + i] = static_cast<unsigned char>(left >> (56 - 8 * i));
        // The salt and nonce sit side by side, so one call fills all 28 bytes. This must precede
        // deriveKey and newContext, which read them, and the header write.
        if (RAND_bytes(salt, kSaltSize + kNonceSize) != 1)
            throw CipherError("no random bytes");
        Key key;
        deriveKey(passPhrase, salt, iterations, key);
        Ctx ctx = newContext(true, key, nonce, header, kHeaderSize);
        out.write(header, sizeof header);

        std::vector<unsigned char> plain(kChunk), sealed(kChunk + 16);
        for (;;) {
            // Never reads past left: bytes appended after fstat are not sealed. With 100000 bytes,
            // the reads ask for 65536, then 34464, then 0.
            const std::size_t n = readChunk(in.get(), plain.data(), left < kChunk ? static_cast<std::size_t>(left) : kChunk);
            if (n == 0)
                break;
            left -= n;
            int len = 0;
            if (EVP_EncryptUpdate(ctx.get(), sealed.data(), &len, plain.data(), static_cast<int>(n)) != 1)
                throw CipherError("encryption failed");
            out.write(sealed.data(), static_cast<std::size_t>(len));
        }
        // The source shrank after fstat, so the header's length would be wrong.
        if (left != 0)
            throw CipherError("\"" + source + "\" changed while being read");
        int len = 0;
        unsigned char tag[kTagSize];
        if (EVP_EncryptFinal_ex(ctx.get(), sealed.data(), &len) != 1 ||
            EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, tag) != 1)
            throw CipherError("encryption failed");
        out.write(sealed.data(), static_cast<std::size_t>(len));
        // The tag follows the last ciphertext bytes; DecryptFile reads it from the last 16 bytes
        // of the file.
        out.write(tag, sizeof tag);
        out.commit();
    } catch (const StagedFileError& e) {
        throw CipherError(e.what());
    }
}

void DecryptFile(const std::string& source, const std::string& destination, const std::string& passPhrase) {
    Fd in(source);
    struct stat st{};
    if (::fstat(in.get(), &st) != 0)
        throw CipherError("cannot read \"" + source + "\"");
    const std::uint64_t size = static_cast<std::uint64_t>(st.st_size);
    unsigned char header[kHeaderSize];
    // Reads at most the file's size, so a file shorter than a header can still be examined.
    const std::size_t got = readChunk(in.get(), header, size < kHeaderSize ? static_cast<std::size_t>(size) : kHeaderSize);
    // The beginning of a file of this format that ends before its header does is a file cut short.
    const bool ours = got >= sizeof kMagic ? std::memcmp(header, kMagic, sizeof kMagic) == 0
                                           : std::memcmp(header, kMagic, got) == 0;
    if (!ours)
        throw CipherError("\"" + source + "\" is not an encrypted file");
    // The version byte at offset 4 is needed before the header size is known.
    if (got < sizeof kMagic + 1)
        throw IncompleteFileError("\"" + source + "\" ends inside its header");
    if (header[4] != 1 && header[4] != kVersion)
        throw CipherError("\"" + source + "\" is not an encrypted file of a known version");
    const std::size_t headerSize = header[4] == 1 ? kHeaderSizeV1 : kHeaderSize;
    // A version 1 header carries no length, so a short version 1 file cannot be told apart as cut
    // short.
    if (got < headerSize || size < headerSize + kTagSize) {
        if (header[4] == 1)
            throw CipherError("\"" + source + "\" is too short for an encrypted file");
        throw IncompleteFileError("\"" + source + "\" ends before its data does");
    }
    // The ciphertext length is the file size less the header and the tag.
    std::uint64_t left = size - headerSize - kTagSize;
    if (header[4] != 1) {
        std::uint64_t length = 0;
        for (std::size_t i = 0; i < kLengthSize; ++i)
            length = length << 8 | header[kHeaderSizeV1 + i];
        // For example, a header of 1000 in a file of 45 + 600 + 16 bytes gives left 600 < 1000:
        // incomplete.
        if (left < length)
            throw IncompleteFileError("\"" + source + "\" holds " + std::to_string(left) + " of its " +
                                      std::to_string(length) + " bytes of data");
        if (left != length)
            throw CipherError("\"" + source + "\" has bytes after its end");
    }
    // The header read took up to 45 bytes, which overruns a 37-byte version 1 header, so the
    // position is reset to the data's start.
    if (::lseek(in.get(), static_cast<off_t>(headerSize), SEEK_SET) < 0)
        throw CipherError("cannot read \"" + source + "\"");
    unsigned iterations = 0;
    for (int i = 0; i < 4; ++i)
        iterations = iterations << 8 | header[5 + i];
    // Checked before deriveKey, so a damaged count cannot start a very long derivation.
    if (iterations < kMinIterations || iterations > kMaxIterations)
        throw CipherError("\"" + source + "\" has a damaged header");
    Key key;
    deriveKey(passPhrase, header + kSaltAt, iterations, key);
    Ctx ctx = newContext(false, key, header + kSaltAt + kSaltSize, header, headerSize);

    try {
        StagedFile out(destination);
        std::vector<unsigned char> sealed(kChunk), plain(kChunk + 16);
        while (left > 0) {
            const std::size_t want = left < kChunk ? static_cast<std::size_t>(left) : kChunk;
            const std::size_t n = readChunk(in.get(), sealed.data(), want);
            // The file shrank after fstat.
            if (n != want)
                throw CipherError("\"" + source + "\" was cut while being read");
            int len = 0;
            if (EVP_DecryptUpdate(ctx.get(), plain.data(), &len, sealed.data(), static_cast<int>(n)) != 1)
                throw CipherError("decryption failed");
            out.write(plain.data(), static_cast<std::size_t>(len));
            left -= n;
        }
        unsigned char tag[kTagSize];
        if (readChunk(in.get(), tag, sizeof tag) != sizeof tag)
            throw CipherError("\"" + source + "\" was cut while being read");
        int len = 0;
        // The tag must be set before DecryptFinal_ex, which verifies it. Plaintext written before
        // this point stays in the staged file, which is committed only after a match.
        if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, tag) != 1 ||
            EVP_DecryptFinal_ex(ctx.get(), plain.data(), &len) != 1)
            throw CipherError("wrong pass phrase, or \"" + source + "\" was changed");
        out.write(plain.data(), static_cast<std::size_t>(len));
        out.commit();
    } catch (const StagedFileError& e) {
        // Staging errors reach the caller as CipherError, like every other failure here.
        throw CipherError(e.what());
    }
}

} // namespace zr::file_cipher
