#pragma once
// Character-width mapping of texts that are compared the way the operator reads them: half-width
// letters, digits, signs and katakana become their full-width forms (a katakana followed by a
// half-width voiced or semi-voiced mark becomes the one voiced character), and full-width Latin
// letters can be upper-cased. Texts are UTF-8.
#include <cstdint>
#include <string>
#include <string_view>

namespace zr::uAccFunction2 {

inline constexpr std::uint32_t LCMAP_FULLWIDTH = 0x00800000;

// With LCMAP_FULLWIDTH the full-width form of Text; other flags leave it as it is.
std::string LCMapStr(std::uint32_t Flags, std::string_view Text);
// Full-width Latin small letters upper-cased; everything else unchanged.
std::string ZenkakuUpperCase(std::string_view Text);

} // namespace zr::uAccFunction2
