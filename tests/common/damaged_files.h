#pragma once
// The ways a settings file arrives damaged: empty, random bytes, written as UTF-8 instead of CP932,
// cut off inside a double-byte character, and NUL bytes inside the lines. Built from the file's good
// text (UTF-8), so each kind damages a file that would otherwise be read.
#include "platform/cp932.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zr::test {

struct DamagedFile {
    std::string kind;
    std::string bytes;
};

inline std::vector<DamagedFile> damagedVersionsOf(const std::string& goodUtf8) {
    const std::string good = cp932::fromUtf8(goodUtf8);
    std::string random(512, '\0');
    std::uint32_t x = 2463534242u;
    for (char& c : random) {
        x ^= x << 13, x ^= x >> 17, x ^= x << 5;
        c = static_cast<char>(x);
    }
    // Cut right after the first lead byte of a double-byte character.
    std::string cut = good;
    for (std::size_t i = 0; i < good.size(); ++i)
        if (static_cast<unsigned char>(good[i]) >= 0x81 && static_cast<unsigned char>(good[i]) != 0xa0 &&
            !(static_cast<unsigned char>(good[i]) >= 0xa1 && static_cast<unsigned char>(good[i]) <= 0xdf)) {
            cut = good.substr(0, i + 1);
            break;
        }
    std::string nul;
    for (char c : good) {
        nul += c;
        if (c == '=')
            nul += '\0';
    }
    return {{"empty", ""}, {"random", random}, {"utf8", goodUtf8}, {"cut", cut}, {"nul", nul}};
}

} // namespace zr::test
