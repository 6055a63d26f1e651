#include "platform/cp932.h"

#include <gtest/gtest.h>

using namespace zr;

TEST(Cp932, RoundTripsCharactersThatShiftJisMapsDifferently) {
    const std::string text = "①㈱～－ｱｶﾞ表ソ\\~";
    const std::string bytes = cp932::fromUtf8(text);
    // "～" and "－" take the CP932 code points, 0x5C and 0x7E stay ASCII.
    EXPECT_NE(bytes.find("\x81\x60"), std::string::npos);
    EXPECT_NE(bytes.find("\x81\x7C"), std::string::npos);
    EXPECT_NE(bytes.find("\x87\x40"), std::string::npos); // ①
    EXPECT_EQ(bytes.substr(bytes.size() - 2), "\\~");
    EXPECT_EQ(cp932::toUtf8(bytes), text);
}

TEST(Cp932, RefusesTextOutsideTheCodePage) {
    EXPECT_THROW(cp932::fromUtf8("abc😀"), cp932::ConversionError);
    EXPECT_THROW(cp932::fromUtf8("한국어"), cp932::ConversionError);
    EXPECT_THROW(cp932::toUtf8("\x81"), cp932::ConversionError); // lone lead byte
}

TEST(Cp932, CountsAndCutsBytes) {
    struct Case { const char* text; std::size_t n; const char* cut; std::size_t len; };
    const Case cases[] = {
        {"ＡＢ", 3, "Ａ ", 4},
        {"ＡＢ", 4, "ＡＢ", 4},
        {"ＡＢ", 1, " ", 4},
        {"ＡＢ", 0, "", 4},
        {"aＢc", 2, "a ", 4},
        {"ｱｲｳ", 2, "ｱｲ", 3},       // half-width katakana are single bytes
        {"abc", 10, "abc", 3},
        {"", 5, "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(cp932::byteLength(c.text), c.len);
        EXPECT_EQ(cp932::leftBytes(c.text, c.n), c.cut);
    }
}

TEST(Cp932, LeadBytes) {
    EXPECT_TRUE(cp932::isLeadByte(0x81));
    EXPECT_TRUE(cp932::isLeadByte(0x9F));
    EXPECT_TRUE(cp932::isLeadByte(0xE0));
    EXPECT_TRUE(cp932::isLeadByte(0xFC));
    EXPECT_FALSE(cp932::isLeadByte(0x80));
    EXPECT_FALSE(cp932::isLeadByte(0xA0));
    EXPECT_FALSE(cp932::isLeadByte(0xB1)); // ｱ
    EXPECT_FALSE(cp932::isLeadByte('A'));
}
