/*
 * Maps UTF-8 text to full-width forms by decoding it into code points, rewriting each one and
 * encoding the result back to UTF-8; ZenkakuUpperCase uses the same decode and encode around a
 * single shift of the full-width small letters.
 */
#include "data/uAccFunction2Width.h"

#include <vector>

namespace zr::uAccFunction2 {

namespace {

// The lead byte chooses a length of 1 to 4; a byte that is no valid lead, or a sequence cut off by
// the end of the text, is taken alone as its own value.
std::vector<char32_t> decode(std::string_view s) {
    std::vector<char32_t> out;
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        int n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
        if (i + n > s.size())
            n = 1;
        char32_t cp = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
        for (int k = 1; k < n; ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        out.push_back(cp);
        i += n;
    }
    return out;
}

void encode(char32_t cp, std::string& out) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Full-width forms of U+FF61 .. U+FF9F.
constexpr char16_t kKana[] = {
    0x3002, 0x300C, 0x300D, 0x3001, 0x30FB, 0x30F2, 0x30A1, 0x30A3, 0x30A5, 0x30A7, 0x30A9, 0x30E3, 0x30E5,
    0x30E7, 0x30C3, 0x30FC, 0x30A2, 0x30A4, 0x30A6, 0x30A8, 0x30AA, 0x30AB, 0x30AD, 0x30AF, 0x30B1, 0x30B3,
    0x30B5, 0x30B7, 0x30B9, 0x30BB, 0x30BD, 0x30BF, 0x30C1, 0x30C4, 0x30C6, 0x30C8, 0x30CA, 0x30CB, 0x30CC,
    0x30CD, 0x30CE, 0x30CF, 0x30D2, 0x30D5, 0x30D8, 0x30DB, 0x30DE, 0x30DF, 0x30E0, 0x30E1, 0x30E2, 0x30E4,
    0x30E6, 0x30E8, 0x30E9, 0x30EA, 0x30EB, 0x30EC, 0x30ED, 0x30EF, 0x30F3, 0x309B, 0x309C};

// Decide which table values take a voiced or semi-voiced mark; LCMapStr then uses the next code
// point for a voiced form and the one two above for a semi-voiced form.
bool takesVoiced(char32_t k) { return (k >= 0x30AB && k <= 0x30C8) || (k >= 0x30CF && k <= 0x30DB && (k - 0x30CF) % 3 == 0); }
bool takesSemiVoiced(char32_t k) { return k >= 0x30CF && k <= 0x30DB && (k - 0x30CF) % 3 == 0; }

} // namespace

std::string LCMapStr(std::uint32_t Flags, std::string_view Text) {
    if (!(Flags & LCMAP_FULLWIDTH))
        return std::string(Text);
    const std::vector<char32_t> cps = decode(Text);
    std::string out;
    out.reserve(Text.size() * 3);
    for (std::size_t i = 0; i < cps.size(); ++i) {
        const char32_t c = cps[i];
        // An ASCII space becomes U+3000 and 0x21..0x7E shift into the full-width block: 'A' 0x41
        // becomes 0x41 - 0x21 + 0xFF01 = 0xFF21.
        if (c == 0x20) {
            encode(0x3000, out);
        } else if (c >= 0x21 && c <= 0x7E) {
            encode(c - 0x21 + 0xFF01, out);
        } else if (c >= 0xFF61 && c <= 0xFF9F) {
            char32_t k = kKana[c - 0xFF61];
            // A following mark U+FF9E or U+FF9F is merged into this character and skipped; 0x30A6
            // is tested first because its voiced form is not the next code point.
            const char32_t next = i + 1 < cps.size() ? cps[i + 1] : 0;
            if (next == 0xFF9E && k == 0x30A6) {   // ｳﾞ
                k = 0x30F4;
                ++i;
            } else if (next == 0xFF9E && takesVoiced(k)) {
                k += 1;
                ++i;
            } else if (next == 0xFF9F && takesSemiVoiced(k)) {
                k += 2;
                ++i;
            }
            encode(k, out);
        } else {
            encode(c, out);
        }
    }
    return out;
}

std::string ZenkakuUpperCase(std::string_view Text) {
    std::string out;
    out.reserve(Text.size());
    for (char32_t c : decode(Text))
        encode(c >= 0xFF41 && c <= 0xFF5A ? c - 0x20 : c, out);
    return out;
}

} // namespace zr::uAccFunction2
