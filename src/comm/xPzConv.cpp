/*
 * Converts between raw bytes and Base64 text. The encoder turns each group of three bytes into
 * four alphabet characters and pads a short last group with "=". The decoder looks up each
 * character with valueOf and counts anything outside the alphabet as six zero bits. It rebuilds
 * three bytes per group of four, always keeping the first and dropping a zero second or third.
 */
#include "comm/xPzConv.h"

namespace zr {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Value of one character, 64 for any character outside the alphabet.
unsigned valueOf(char c) {
    if (c >= 'A' && c <= 'Z')
        return static_cast<unsigned>(c - 'A');
    if (c >= 'a' && c <= 'z')
        return static_cast<unsigned>(c - 'a') + 26;
    if (c >= '0' && c <= '9')
        return static_cast<unsigned>(c - '0') + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return 64;
}

} // namespace

std::string TxPzConv::Base64Encode(std::string_view bytes) {
    std::string out;
    // Four characters for each started group of three bytes: 2 bytes reserve 4, 4 bytes reserve 8.
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const unsigned v = static_cast<unsigned char>(bytes[i]) << 16 | static_cast<unsigned char>(bytes[i + 1]) << 8 |
                           static_cast<unsigned char>(bytes[i + 2]);
        out += kAlphabet[v >> 18 & 63];
        out += kAlphabet[v >> 12 & 63];
        out += kAlphabet[v >> 6 & 63];
        out += kAlphabet[v & 63];
    }
    // Example: "Ma" leaves rest 2, so v holds 0x4D and 0x61 in its top two bytes and gives "TWE=".
    // "M" alone leaves rest 1 and gives "TQ==".
    const std::size_t rest = bytes.size() - i;
    if (rest > 0) {
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        if (rest == 2)
            v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        out += kAlphabet[v >> 18 & 63];
        out += kAlphabet[v >> 12 & 63];
        out += rest == 2 ? kAlphabet[v >> 6 & 63] : '=';
        out += '=';
    }
    return out;
}

std::string TxPzConv::Base64Decode(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i + 4 <= text.size(); i += 4) {
        unsigned bits[4];
        for (int k = 0; k < 4; ++k) {
            const unsigned v = valueOf(text[i + k]);
            bits[k] = v == 64 ? 0 : v;
        }
        // Example: "TQ==" gives bits 19, 16, 0, 0, so b1 is 19<<2 | 16>>4 = 77 ("M"); b2 and b3
        // come out 0 and are not appended.
        const unsigned char b1 = static_cast<unsigned char>(bits[0] << 2 | bits[1] >> 4);
        const unsigned char b2 = static_cast<unsigned char>((bits[1] & 15) << 4 | bits[2] >> 2);
        const unsigned char b3 = static_cast<unsigned char>((bits[2] & 3) << 6 | bits[3]);
        out += static_cast<char>(b1);
        if (b2 != 0)
            out += static_cast<char>(b2);
        if (b3 != 0)
            out += static_cast<char>(b3);
    }
    return out;
}

} // namespace zr
