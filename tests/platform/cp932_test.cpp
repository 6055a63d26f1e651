#include "platform/cp932.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <iconv.h>
#include <thread>
#include <vector>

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

namespace {

// The conversion as a converter opened for this one call does it: what the kept converters must
// match byte for byte, and refuse where it refuses, with the same message.
struct Reference {
    bool ok = false;
    std::string out;   // the bytes, or the error text
};

Reference referenceConvert(std::string_view in, const char* to, const char* from) {
    iconv_t cd = iconv_open(to, from);
    std::string out(in.size() * 4 + 16, '\0');
    char* src = const_cast<char*>(in.data());
    std::size_t srcLeft = in.size();
    char* dst = out.data();
    std::size_t dstLeft = out.size();
    const std::size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    const int error = errno;
    iconv_close(cd);
    if (r == static_cast<std::size_t>(-1))
        return {false, std::string(error == EILSEQ ? "character not representable" : "incomplete character") +
                           " at byte " + std::to_string(in.size() - srcLeft) + " (" + from + " -> " + to + ")"};
    out.resize(out.size() - dstLeft);
    return {true, out};
}

template <typename F>
Reference actual(F convert, std::string_view in) {
    try {
        return {true, convert(in)};
    } catch (const cp932::ConversionError& e) {
        return {false, e.what()};
    }
}

void expectSame(std::string_view in, bool toUtf8) {
    const Reference want = toUtf8 ? referenceConvert(in, "UTF-8", "CP932") : referenceConvert(in, "CP932", "UTF-8");
    const Reference got = toUtf8 ? actual(cp932::toUtf8, in) : actual(cp932::fromUtf8, in);
    ASSERT_EQ(got.ok, want.ok) << (toUtf8 ? "toUtf8 " : "fromUtf8 ") << testing::PrintToString(std::string(in));
    ASSERT_EQ(got.out, want.out) << (toUtf8 ? "toUtf8 " : "fromUtf8 ") << testing::PrintToString(std::string(in));
}

} // namespace

// Every single byte and every lead/trail pair of the code page, each alone and behind a refused
// input (a converter kept between calls must not carry anything over), in both directions.
TEST(Cp932, KeptConvertersGiveTheBytesAndRefusalsOfAFreshConverter) {
    std::vector<std::string> inputs;
    for (int b = 0; b < 256; ++b)
        inputs.push_back(std::string(1, static_cast<char>(b)) + "x");
    for (int lead = 0x81; lead <= 0xFC; ++lead)
        for (int trail = 0x40; trail <= 0xFC; ++trail)
            inputs.push_back({static_cast<char>(lead), static_cast<char>(trail)});
    for (const std::string& in : inputs) {
        expectSame(in, true);
        expectSame("\x81", true);              // an incomplete character between two conversions
        const Reference utf8 = referenceConvert(in, "UTF-8", "CP932");
        if (utf8.ok) {
            expectSame(utf8.out, false);
            expectSame("a\xF0\x9F\x98\x80", false);   // not representable
        }
        if (HasFatalFailure())
            return;
    }
    // Texts as the program meets them, ASCII only and mixed, and the same from other threads.
    const std::vector<std::string> texts = {"", "KANRI-0001", "\\~", "A&B商事㈱のパソコン", "ｱｶﾞ①～－髙",
                                            "abc\xE3\x81", "한국어"};
    for (const std::string& t : texts)
        expectSame(t, false);
    // CP932 texts of several characters: ASCII, half-width and double-byte mixed, and refusals after
    // whole characters (a cut character at the end, a lead byte before a byte that is no trail).
    const std::vector<std::string> bytes = {"KANRI-0001 \x5C~", "\x8E\xE6\x88\xF8" "49951", "\x83\x5C\x83\x74\x83\x67",
                                            "a\xB1\xB6\xDE\x87\x40\xFA\xB1z", "\x8C\xBB\x8B\xE0\x81",
                                            "\x8C\xBB\x81\x20\x8B\xE0", "\x80\xA0\xFD\xFE\xFF", "\x82\xA0\xA0\x81"};
    for (const std::string& b : bytes)
        expectSame(b, true);
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    for (int k = 0; k < 4; ++k)
        threads.emplace_back([&] {
            for (int i = 0; i < 300; ++i) {
                for (const std::string& t : texts)
                    if (referenceConvert(t, "CP932", "UTF-8").out != actual(cp932::fromUtf8, t).out)
                        ++wrong;
                for (const std::string& b : bytes)
                    if (referenceConvert(b, "UTF-8", "CP932").out != actual(cp932::toUtf8, b).out)
                        ++wrong;
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(wrong.load(), 0);
}

// Every code point of the basic plane, alone and between other text, and sequences that are not
// well-formed UTF-8: the text's bytes, or its refusal with the converter's message, as a fresh
// converter gives them.
TEST(Cp932, EveryCharacterOfTheBasicPlaneEncodesAsAFreshConverterDoes) {
    auto utf8 = [](char32_t cp) {
        std::string s;
        if (cp < 0x80) {
            s += static_cast<char>(cp);
        } else if (cp < 0x800) {
            s += static_cast<char>(0xC0 | (cp >> 6));
            s += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            s += static_cast<char>(0xE0 | (cp >> 12));
            s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            s += static_cast<char>(0x80 | (cp & 0x3F));
        }
        return s;
    };
    // Its length in bytes as well: the length of the converter's bytes, or its refusal. Written into
    // a buffer: the converter's bytes, or nothing known (a refusal is never written).
    const auto expectLength = [](const std::string& text) {
        const Reference want = referenceConvert(text, "CP932", "UTF-8");
        if (want.ok)
            ASSERT_EQ(cp932::byteLength(text), want.out.size()) << testing::PrintToString(text);
        else
            ASSERT_THROW(cp932::byteLength(text), cp932::ConversionError) << testing::PrintToString(text);
        std::string into(text.size(), '\0');
        const std::size_t n = cp932::fromUtf8Into(text, into.data());
        if (n != std::string_view::npos) {
            ASSERT_TRUE(want.ok) << testing::PrintToString(text);
            ASSERT_EQ(into.substr(0, n), want.out) << testing::PrintToString(text);
        }
    };
    for (char32_t cp = 0x80; cp <= 0xFFFF; ++cp) {
        expectSame("a" + utf8(cp) + "表", false);
        expectLength("a" + utf8(cp) + "表");
        if (HasFatalFailure())
            return;
    }
    const std::vector<std::string> malformed = {
        "表\xC0\x80",             // overlong NUL
        "表\xC1\xBF",             // overlong
        "表\xE0\x80\x80",         // overlong three-byte
        "表\xE0\x9F\xBF",         // overlong three-byte, highest
        "表\xED\xA0\x80",         // a surrogate
        "表\xED\xBF\xBF",         // the last surrogate
        "表\xF0\x9F\x98\x80",     // another plane
        "表\xF4\x90\x80\x80",     // beyond the last plane
        "表\xE8\xA1",             // cut at the end
        "表\xE8\xA1" "a",         // cut before ASCII
        "表\x80",                 // a lone trail byte
        "表\xC3",                 // a lone lead byte
        "\xFF\xFE",               // bytes UTF-8 never uses
    };
    for (const std::string& m : malformed) {
        expectSame(m, false);
        expectLength(m);
    }
}

// Texts appended to what a string holds: short and long ones (past the decoder's own buffer), ones that
// grow threefold (half-width kana), and refusals, which leave the string as it was.
TEST(Cp932, AppendedTextsMatchAFreshConverterAndRefusalsLeaveTheStringAlone) {
    const std::string halfWidth(256, '\xB1');                       // exactly fills the buffer when tripled
    std::string doubleByte;
    for (int i = 0; i < 300; ++i)
        doubleByte += "\x8E\xE6";                                   // 600 bytes: past the buffer
    const std::vector<std::string> inputs = {"", "KANRI-0001", "\x8A\x94\x8E\xAE\x89\xEF\x8E\xD0" "1234",
                                             halfWidth, halfWidth + "\xB1", doubleByte, doubleByte + "\x81",
                                             "\x8C\xBB\x81\x20", std::string(300, 'a') + "\xFF"};
    for (const std::string& in : inputs) {
        const Reference want = referenceConvert(in, "UTF-8", "CP932");
        std::string out = "前の";
        bool ok = true;
        try {
            cp932::appendUtf8(out, in);
        } catch (const cp932::ConversionError&) {
            ok = false;
        }
        ASSERT_EQ(ok, want.ok) << testing::PrintToString(in);
        EXPECT_EQ(out, ok ? "前の" + want.out : std::string("前の")) << testing::PrintToString(in);
    }
}
