#pragma once
// Encryption of a whole file under a pass phrase, for the transfer file that travels through the relay
// server. AES-256-GCM with a key derived by PBKDF2-HMAC-SHA256 from the pass phrase's CP932 bytes; the
// file is: magic "ZRFC", format version, iteration count (4 bytes, big-endian), 16-byte salt, 12-byte
// nonce, ciphertext, 16-byte tag. The header is authenticated with the data, so any changed byte or a
// wrong pass phrase fails. Both directions stream in fixed chunks and write the destination under a
// temporary name in its folder, renamed into place only when everything (the tag included) is good:
// a failure never leaves a partial destination, and an older destination stays as it was.
#include <stdexcept>
#include <string>

namespace zr::file_cipher {

class CipherError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

constexpr unsigned kDefaultIterations = 600000;

// Throw CipherError (a pass phrase that CP932 cannot represent included).
void EncryptFile(const std::string& source, const std::string& destination, const std::string& passPhrase);
void DecryptFile(const std::string& source, const std::string& destination, const std::string& passPhrase);

// The same with another iteration count (kept in the header, so DecryptFile needs none).
void EncryptFile(const std::string& source, const std::string& destination, const std::string& passPhrase,
                 unsigned iterations);

} // namespace zr::file_cipher
