/*
 * Tests TxPzConv's defaults and its static Base64Encode and Base64Decode on bytes and on CP932
 * text made by cp932::fromUtf8. Encoding follows standard Base64 with = padding. The decode cases
 * pin where decoding differs from the standard: a zero byte after the first byte of a group is
 * dropped, an incomplete last group is ignored, and characters outside the alphabet count as zero.
 */
#include "comm/xPzConv.h"
#include "platform/cp932.h"

#include <gtest/gtest.h>

using namespace zr;

TEST(PzConv, DefaultsAreAsciiAndKanaWithVoicedMarks) {
    const TxPzConv conv;
    EXPECT_EQ(conv.JisByteCodeType, btAscii);
    EXPECT_EQ(conv.JisKanaConvType, ktZenWithDaku);
    // The enum values are pinned as numbers, so their order must not change.
    EXPECT_EQ(static_cast<int>(btRoman), 1);
    EXPECT_EQ(static_cast<int>(ktNone), 0);
    EXPECT_EQ(static_cast<int>(ktZenSepaDaku), 2);
}

TEST(PzConv, EncodesBytesAsGiven) {
    struct Case { std::string bytes; const char* base64; };
    const Case cases[] = {
        {"", ""},
        {"M", "TQ=="},
        {"Ma", "TWE="},
        {"Man", "TWFu"},
        {std::string("\0", 1), "AA=="},
        {std::string("\xff\xfe\xfd\xfc", 4), "//79/A=="},
        {"any carnal pleasure.", "YW55IGNhcm5hbCBwbGVhc3VyZS4="},
        {cp932::fromUtf8("あ"), "gqA="},
        {cp932::fromUtf8("ザルミ商事"), "g1WDi4N+j6SOlg=="},
    };
    // "Man" is the bytes 77, 97 and 110; their 24 bits split into the 6-bit values 19, 22, 5 and
    // 46, which give TWFu. Shorter input is padded with = to four characters.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.base64);
        EXPECT_EQ(TxPzConv::Base64Encode(c.bytes), c.base64);
    }
}

TEST(PzConv, DecodesWithTheServicesDeviations) {
    struct Case { const char* why; std::string text; std::string bytes; };
    const Case cases[] = {
        {"empty", "", ""},
        {"one group", "TWFu", "Man"},
        {"padding adds no bytes", "TQ==", "M"},
        {"one padding character", "TWE=", "Ma"},
        {"QQ==", "QQ==", "A"},
        {"four A give one zero byte", "AAAA", std::string("\0", 1)},
        {"incomplete last group is dropped", "TWFuTW", "Man"},
        {"three characters are no group", "TWF", ""},
        {"a zero second byte is lost", "QQBB", "AA"},
        {"a zero third byte is lost", "QUEA", "AA"},
        {"a character outside the alphabet keeps its place", "Q*==", "@"},
        {"CR LF takes two places", "QUJD\r\nREVG", std::string("ABC\0\x04" "D", 6)},
        {"the same text without the line break", "QUJDREVG", "ABCDEF"},
        {"CP932 name", "g1WDi4N+j6SOlg==", cp932::fromUtf8("ザルミ商事")},
    };
    // "Q*==" decodes with Q as 16 and '*' as 0, so the bits 010000 000000 give byte 0x40, '@'. CR
    // and LF likewise fill two places as zeros, which shifts the following group.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(TxPzConv::Base64Decode(c.text), c.bytes);
    }
}

// The round trip holds only because these CP932 names contain no zero byte, which decoding could
// drop.
TEST(PzConv, NamesWithoutZeroBytesSurviveTheRoundTrip) {
    const char* names[] = {"中継サーバー", "ｱｲｳｴｵ", "A", "AB", "株式会社ザルミ①", "~\\|"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        const std::string bytes = cp932::fromUtf8(name);
        EXPECT_EQ(TxPzConv::Base64Decode(TxPzConv::Base64Encode(bytes)), bytes);
    }
}
