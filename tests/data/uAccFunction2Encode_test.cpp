/*
 * Tests the reversible text encoder behind stored data passwords. Each case fills a
 * TEasyEncodeInfo with a key, pad and text lengths and a plain or coded text, runs EasyEncode or
 * EasyDecode, and compares the texts it leaves behind. The round-trip tests cover every
 * two-character text, every character at every position up to length eight, and random texts. They
 * check that coded text keeps the plain length and uses only letters and digits. Pinned coded
 * forms guard stored values, and table cases fix the padding, truncation and stop-character rules,
 * the empty-key identity and the 255-byte cap.
 */
#include "data/uAccFunction2Encode.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>

using namespace zr::uAccFunction2;

namespace {

// The 62 letters and digits; the encoder's alphabet must hold exactly these, and every coded
// character is checked against this string.
const std::string Letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

// InitEasyEncodeInfo runs after the key is set and before the lengths, because it resets the
// lengths and texts but keeps the key (see InitClearsEverythingButTheKey).
TEasyEncodeInfo passwordInfo(const std::string& plain) {
    TEasyEncodeInfo info;
    info.Key = std::string(DataPasswordKey);
    InitEasyEncodeInfo(info);
    info.PadLen = DataPasswordLen;
    info.TextLen = DataPasswordLen;
    info.PlainText = plain;
    return info;
}

std::string encodePassword(const std::string& plain) {
    auto info = passwordInfo(plain);
    // EXPECT rather than ASSERT because gtest's ASSERT macros only work in void functions; a
    // failure is recorded and the coded text is still returned.
    EXPECT_TRUE(EasyEncode(info));
    return info.CodedText;
}

std::string decodePassword(const std::string& coded) {
    auto info = passwordInfo("");
    info.CodedText = coded;
    EXPECT_TRUE(EasyDecode(info));
    return info.PlainText;
}

// passwordInfo sets PadLen equal to TextLen, which per the padding table adds no filler, so the
// coded text must have exactly the plain length.
void expectRoundTrip(const std::string& plain) {
    const std::string coded = encodePassword(plain);
    ASSERT_EQ(coded.size(), plain.size()) << plain;
    for (char c : coded)
        ASSERT_NE(Letters.find(c), std::string::npos) << plain << " -> " << coded;
    ASSERT_EQ(decodePassword(coded), plain) << plain << " -> " << coded;
}

} // namespace

TEST(EasyEncode, AlphabetIsAPermutationOfLettersAndDigits) {
    // A set equal to Letters from a 62-character string means the alphabet is a reordering of them
    // with no repeats; the key is seven lower-case letters.
    ASSERT_EQ(EasyEncodeAlphabet.size(), 62u);
    const std::set<char> chars(EasyEncodeAlphabet.begin(), EasyEncodeAlphabet.end());
    EXPECT_EQ(chars, std::set<char>(Letters.begin(), Letters.end()));
    EXPECT_EQ(DataPasswordKey.size(), 7u);
    for (char c : DataPasswordKey)
        EXPECT_TRUE(c >= 'a' && c <= 'z');
}

TEST(EasyEncode, EveryTwoCharacterTextRoundTrips) {
    // All 62*62 = 3844 two-character texts, so every pair of characters the coding can combine is
    // exercised.
    for (char a : Letters)
        for (char b : Letters)
            expectRoundTrip(std::string{a, b});
}

TEST(EasyEncode, EveryCharacterAtEveryPositionRoundTrips) {
    // Lengths 1 to 8 with one varied character among 'a's: 36 positions times 62 characters give
    // 2232 round trips.
    for (std::size_t len = 1; len <= 8; ++len)
        for (std::size_t pos = 0; pos < len; ++pos)
            for (char c : Letters) {
                std::string text(len, 'a');
                text[pos] = c;
                expectRoundTrip(text);
            }
}

TEST(EasyEncode, RandomTextsOfOneToEightCharactersRoundTrip) {
    // A fixed seed makes a failing text reproducible; 1 + n % 8 cycles the lengths 1 through 8.
    std::mt19937 rng(7);
    std::uniform_int_distribution<std::size_t> pick(0, Letters.size() - 1);
    for (int n = 0; n < 20000; ++n) {
        std::string text(1 + n % 8, ' ');
        for (char& c : text)
            c = Letters[pick(rng)];
        expectRoundTrip(text);
    }
}

// Stored passwords must keep decoding: the coded form of a few values is pinned here (computed
// independently of this code from the alphabet, the key and the running-sum rule).
TEST(EasyEncode, CodedFormOfStoredPasswordsStaysTheSame) {
    struct Case { const char* plain; const char* coded; };
    // The pins include a full eight-character text and a short mixed-case one, and the empty text
    // must stay empty in both directions.
    const Case cases[] = {{"abc12345", "3rEdMRGn"}, {"Zz9", "myQ"}, {"", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.plain);
        EXPECT_EQ(encodePassword(c.plain), c.coded);
        EXPECT_EQ(decodePassword(c.coded), c.plain);
    }
}

TEST(EasyEncode, PaddingAndLengthRules) {
    struct Case {
        const char* name;
        int padLen, textLen;
        std::string key, plain;
        std::string plainAfter;   // PlainText after encoding (filler appended)
        std::size_t codedLen;
        int decodeLen;            // TextLen used for decoding
        std::string decoded;
    };
    const std::string key(DataPasswordKey);
    // Filler is appended only when PadLen is above TextLen (8 and 8 on an empty text add nothing).
    // It runs A, B, C… from A, wraps after Z, and fills up to PadLen bytes, and decoding does not
    // strip it. Encoding stops at the first blank, symbol or non-ASCII byte, while PlainText keeps
    // the whole input. Decoding returns at most TextLen characters, and none when TextLen is 0 or
    // negative.
    const Case cases[] = {
        {"filler ABCDE after abc", 8, 3, key, "abc", "abcABCDE", 8, 8, "abcABCDE"},
        {"decoding stops at TextLen", 8, 3, key, "abc", "abcABCDE", 8, 3, "abc"},
        {"filler wraps after Z", 30, 0, key, "", "ABCDEFGHIJKLMNOPQRSTUVWXYZABCD", 30, 30,
         "ABCDEFGHIJKLMNOPQRSTUVWXYZABCD"},
        {"PadLen below TextLen adds nothing", 2, 8, key, "xyz", "xyz", 3, 8, "xyz"},
        {"empty text", 8, 8, key, "", "", 0, 8, ""},
        {"TextLen 0 decodes nothing", 0, 0, key, "abc", "abc", 3, 0, ""},
        {"negative TextLen decodes nothing", 0, 0, key, "abc", "abc", 3, -1, ""},
        {"blank ends the text", 8, 8, key, "ab cd", "ab cd", 2, 8, "ab"},
        {"symbol ends the text", 8, 8, key, "a-b", "a-b", 1, 8, "a"},
        {"double-byte character ends the text", 8, 8, key, "a\xe3\x81\x82" "b", "a\xe3\x81\x82" "b", 1, 8,
         "a"},
        {"leading blank gives nothing", 8, 8, key, " a", " a", 0, 8, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TEasyEncodeInfo info;
        info.Key = c.key;
        info.PadLen = c.padLen;
        info.TextLen = c.textLen;
        info.PlainText = c.plain;
        ASSERT_TRUE(EasyEncode(info));
        EXPECT_EQ(info.PlainText, c.plainAfter);
        EXPECT_EQ(info.CodedText.size(), c.codedLen);

        TEasyEncodeInfo back;
        back.Key = c.key;
        back.TextLen = c.decodeLen;
        back.CodedText = info.CodedText;
        ASSERT_TRUE(EasyDecode(back));
        EXPECT_EQ(back.PlainText, c.decoded);
    }
}

// Without a key both directions leave every character as it is; the decode rebuilds PlainText from
// the untouched CodedText.
TEST(EasyEncode, EmptyKeyIsTheIdentity) {
    TEasyEncodeInfo info;
    info.PadLen = info.TextLen = 8;
    info.PlainText = "Abc09xyZ";
    EasyEncode(info);
    EXPECT_EQ(info.CodedText, "Abc09xyZ");
    info.PlainText.clear();
    EasyDecode(info);
    EXPECT_EQ(info.PlainText, "Abc09xyZ");
}

TEST(EasyEncode, KeyChangesTheCodedText) {
    auto a = passwordInfo("password");
    EasyEncode(a);
    EXPECT_NE(a.CodedText, "password");
    auto b = passwordInfo("password");
    // Same settings as a except for the key, so any difference in the coded text comes from the
    // key alone.
    b.Key = "qendusq";
    EasyEncode(b);
    EXPECT_NE(b.CodedText, a.CodedText);
    // Decoding with another key does not give the password back.
    b.CodedText = a.CodedText;
    EasyDecode(b);
    EXPECT_NE(b.PlainText, "password");
}

TEST(EasyEncode, InitClearsEverythingButTheKey) {
    // The aggregate order is PadLen, TextLen, Key, PlainText, CodedText, so every field starts
    // non-empty and the init must zero both lengths and empty both texts.
    TEasyEncodeInfo info{5, 6, "key", "plain", "coded"};
    InitEasyEncodeInfo(info);
    EXPECT_EQ(info.PadLen, 0);
    EXPECT_EQ(info.TextLen, 0);
    EXPECT_EQ(info.Key, "key");
    EXPECT_TRUE(info.PlainText.empty());
    EXPECT_TRUE(info.CodedText.empty());
}

// PadLen 400 asks for more than the cap, so the plain text is filled only to EasyEncodeMaxLen,
// with the filler starting right after the 100 input bytes, and the coded text has the same
// length.
TEST(EasyEncode, TextsAreLimitedTo255Bytes) {
    TEasyEncodeInfo info;
    info.Key = std::string(DataPasswordKey);
    info.PadLen = 400;
    info.TextLen = 100;
    info.PlainText = std::string(100, 'q');
    EasyEncode(info);
    EXPECT_EQ(info.PlainText.size(), EasyEncodeMaxLen);
    EXPECT_EQ(info.PlainText.substr(100, 3), "ABC");
    EXPECT_EQ(info.CodedText.size(), EasyEncodeMaxLen);

    // Decoding with TextLen 1000 and three extra coded bytes still yields only the capped bytes,
    // so the limit holds for decoding too.
    TEasyEncodeInfo back;
    back.Key = info.Key;
    back.TextLen = 1000;
    back.CodedText = info.CodedText + "abc";
    EasyDecode(back);
    EXPECT_EQ(back.PlainText, info.PlainText);
}
