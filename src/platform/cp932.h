#pragma once
// Conversion between the program's UTF-8 text and the CP932 bytes used at every file, database and
// network boundary. Byte rules ("40 bytes", fixed-width fields) count CP932 bytes.
#include <stdexcept>
#include <string>
#include <string_view>

namespace zr::cp932 {

// Raised when a text holds a character that CP932 cannot represent (or invalid input bytes).
class ConversionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

std::string fromUtf8(std::string_view utf8);   // UTF-8 -> CP932 bytes; throws ConversionError
// fromUtf8's bytes written to out, which has room for utf8.size() bytes (CP932 is never longer), for
// callers that convert many texts; their number, or npos when fromUtf8 has to decide (it then
// converts the text or refuses it).
std::size_t fromUtf8Into(std::string_view utf8, char* out);
std::string toUtf8(std::string_view cp932);    // CP932 bytes -> UTF-8; throws ConversionError
// toUtf8's text appended to out (out as it was when the bytes are refused), for readers of many texts.
void appendUtf8(std::string& out, std::string_view cp932);

// True for the first byte of a CP932 double-byte character.
constexpr bool isLeadByte(unsigned char c) {
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

// Number of CP932 bytes of a UTF-8 text.
std::size_t byteLength(std::string_view utf8);

// First n CP932 bytes of a CP932 byte string; a double-byte character split by the cut becomes a blank.
std::string leftBytesRaw(std::string_view cp932, std::size_t n);

// The same on UTF-8 text: the result's CP932 form is the first n bytes of the text's CP932 form.
std::string leftBytes(std::string_view utf8, std::size_t n);

} // namespace zr::cp932
