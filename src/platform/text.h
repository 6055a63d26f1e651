#pragma once
// Small text helpers that every layer uses: ASCII case folding, trimming and whole-text integers.
// They work on bytes, so UTF-8 and CP932 text pass through unharmed (no byte of a multi-byte character
// is an ASCII letter or a control character). Free of Qt: the server-side plug-in compiles this unit too.
#include <cstdint>
#include <string>
#include <string_view>

namespace zr::text {

// ASCII letters upper- or lower-cased; every other byte kept.
std::string upperAscii(std::string_view s);
std::string lowerAscii(std::string_view s);
// Equal when upper-casing the ASCII letters makes them equal (names of keys, parameters, folders).
bool equalsIgnoreCaseAscii(std::string_view a, std::string_view b);

// The text without the blanks and control characters (bytes up to 0x20) at either end.
// True for a non-empty text of ASCII digits only.
bool allDigits(std::string_view s);

std::string_view trimView(std::string_view s);
std::string trim(std::string_view s);

// A whole text as a 32-bit integer: leading blanks, an optional sign, decimal digits or "$"/"0x"
// followed by hexadecimal digits. A hexadecimal value up to FFFFFFFF is read as a 32-bit pattern
// ("$FFFFFFFF" is -1); anything else out of range, empty or with other characters fails and leaves
// `value` untouched.
bool parseInt32(std::string_view s, std::int32_t& value);
// The same, with `def` for a text that fails.
std::int32_t toInt32Def(std::string_view s, std::int32_t def);

// The length of the UTF-8 sequence that starts with `lead` (1 to 4); a stray byte stands alone.
std::size_t utf8Length(unsigned char lead);

} // namespace zr::text
