#pragma once
// Encryption of a whole file under a pass phrase, for the transfer file that travels through the relay
// server. AES-256-GCM with a key derived by PBKDF2-HMAC-SHA256 from the pass phrase's CP932 bytes; the
// file is: magic "ZRFC", format version (2), iteration count (4 bytes, big-endian), 16-byte salt,
// 12-byte nonce, length of the data (8 bytes, big-endian), ciphertext, 16-byte tag; version 1 files
// (the same without the length) are still read. The header is authenticated with the data, so any
// changed byte or a wrong pass phrase fails, and a file that ends before its length says is told apart
// as one cut short. Both directions stream in fixed chunks and write the destination under a
// temporary name in its folder, renamed into place only when everything (the tag included) is good:
// a failure never leaves a partial destination, and an older destination stays as it was.
#include <stdexcept>
#include <string>

namespace zr::file_cipher {

class CipherError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The file ends before the data its header announces (a transfer cut off): not whole, rather than
// changed or sealed under another pass phrase.
class IncompleteFileError : public CipherError {
public:
    using CipherError::CipherError;
};

constexpr unsigned kDefaultIterations = 600000;

// Throw CipherError (a pass phrase that CP932 cannot represent included).
void EncryptFile(const std::string& source, const std::string& destination, const std::string& passPhrase);
void DecryptFile(const std::string& source, const std::string& destination, const std::string& passPhrase);

// The same with another iteration count (kept in the header, so DecryptFile needs none).
void EncryptFile(const std::string& source, const std::string& destination, const std::string& passPhrase,
                 unsigned iterations);

} // namespace zr::file_cipher
