#pragma once
// Keyed letter-and-digit substitution for short settings values (the data set's password is stored
// only in this coded form). Same length in and out, over the 62 characters A-Z, a-z and 0-9.
//
// The alphabet order and the key are this program's own: values coded by programs with another
// order or key cannot be decoded here.
#include <string>
#include <string_view>

namespace zr::uAccFunction2 {

struct TEasyEncodeInfo {
    int PadLen = 0;          // length to which PlainText is filled up before encoding
    int TextLen = 0;         // length of the plain text proper; decoding recovers at most this many
    std::string Key;         // its bytes drive the shifts
    std::string PlainText;   // input of encoding, output of decoding
    std::string CodedText;   // output of encoding, input of decoding
};

// The fixed arrangement of the 62 characters used by both directions.
inline constexpr std::string_view EasyEncodeAlphabet =
    "4cRSPlKfoC5ZqYEgIiebkyn8GhNpd3jAUM7uLFv1WaDH9TrsOB62wtXJzQVx0m";

// Key and lengths under which the data password ("データパスワードV2") is stored.
inline constexpr std::string_view DataPasswordKey = "pendusq";
inline constexpr int DataPasswordLen = 8;

// Texts, key and results are limited to this many bytes; longer ones are cut.
inline constexpr std::size_t EasyEncodeMaxLen = 255;

// PadLen = TextLen = 0, both texts emptied; the key is kept.
void InitEasyEncodeInfo(TEasyEncodeInfo& info);

// Fills CodedText from PlainText (plus filler letters up to PadLen) and Key. Always true.
bool EasyEncode(TEasyEncodeInfo& info);

// Fills PlainText from CodedText and Key, at most TextLen characters. Always true.
bool EasyDecode(TEasyEncodeInfo& info);

} // namespace zr::uAccFunction2
