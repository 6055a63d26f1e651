#pragma once
// Base64 of request parameters and of the area names in the membership service's replies. The coder works
// on bytes as given: callers convert names to CP932 before encoding and back after decoding. The two JIS
// settings are carried for the form's resource; no operation reads them.
#include <string>
#include <string_view>

namespace zr {

enum TJisByteCodeType : int { btAscii = 0, btRoman = 1 };
enum TJisKanaConvType : int { ktNone = 0, ktZenWithDaku = 1, ktZenSepaDaku = 2 };

class TxPzConv {
public:
    TJisByteCodeType JisByteCodeType = btAscii;
    TJisKanaConvType JisKanaConvType = ktZenWithDaku;

    // Standard alphabet, "=" padding, no line breaks.
    static std::string Base64Encode(std::string_view bytes);

    // The service's own decoder, kept as it is because the names it reads hold no zero byte: groups of
    // four characters (an incomplete last group is dropped); a character outside the alphabet, "="
    // included, keeps its place in the group but adds no bits; a group's second and third bytes are
    // output only when they are not zero.
    static std::string Base64Decode(std::string_view text);
};

} // namespace zr
