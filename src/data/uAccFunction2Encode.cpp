/*
 * Implements the keyed substitution. Each character's alphabet index is shifted by the running sum
 * of the key bytes, modulo 62, forward to encode and backward to decode, through one shared
 * transform. Encoding first pads the plain text with filler letters, and decoding stops after
 * TextLen characters.
 */
#include "data/uAccFunction2Encode.h"

#include <algorithm>

namespace zr::uAccFunction2 {

namespace {

constexpr int AlphabetSize = static_cast<int>(EasyEncodeAlphabet.size());
static_assert(AlphabetSize == 62);

int alphabetIndex(char c) {
    const auto pos = EasyEncodeAlphabet.find(c);
    return pos == std::string_view::npos ? -1 : static_cast<int>(pos);
}

std::string_view capped(std::string_view text) {
    return text.substr(0, std::min(text.size(), EasyEncodeMaxLen));
}

// Shared walk of both directions: the running key sum S is added (encode) or taken off (decode);
// the result ends at the first character outside the alphabet.
std::string transform(std::string_view input, std::string_view key, std::size_t limit, int direction) {
    // A character outside the alphabet ends the output there, so the result can be shorter than
    // the input.
    std::string out;
    long long sum = 0;
    std::size_t j = 0;
    for (std::size_t p = 0; p < input.size() && p < limit; ++p) {
        if (j >= key.size())
            j = 0;
        // With an empty key the sum stays 0 and every character maps to itself.
        if (!key.empty())
            sum += static_cast<unsigned char>(key[j]);
        const int i = alphabetIndex(input[p]);
        if (i < 0)
            break;
        long long k = (i + direction * (sum % AlphabetSize)) % AlphabetSize;
        // A negative remainder while decoding is moved back into 0..61.
        if (k < 0)
            k += AlphabetSize;
        out.push_back(EasyEncodeAlphabet[static_cast<std::size_t>(k)]);
        ++j;
    }
    return out;
}

} // namespace

void InitEasyEncodeInfo(TEasyEncodeInfo& info) {
    info.PadLen = 0;
    info.TextLen = 0;
    info.PlainText.clear();
    info.CodedText.clear();
}

bool EasyEncode(TEasyEncodeInfo& info) {
    std::string plain(capped(info.PlainText));
    // Filler runs A, B, C… from the first padded position, wrapping after Z, and stops at the
    // length cap.
    for (int n = 0; n < info.PadLen - info.TextLen && plain.size() < EasyEncodeMaxLen; ++n)
        plain.push_back(static_cast<char>('A' + n % 26));
    info.PlainText = plain;
    info.CodedText = transform(plain, capped(info.Key), plain.size(), +1);
    return true;
}

bool EasyDecode(TEasyEncodeInfo& info) {
    const std::size_t limit = info.TextLen > 0 ? static_cast<std::size_t>(info.TextLen) : 0;
    info.PlainText = transform(capped(info.CodedText), capped(info.Key), limit, -1);
    return true;
}

} // namespace zr::uAccFunction2
