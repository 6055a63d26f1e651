// The one home of the small text and path helpers. Each table shows the cases where the private copies
// these replaced used to answer differently, and which answer the program now gives everywhere.
#include "platform/paths.h"
#include "platform/text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

using namespace zr;

TEST(Text, CaseFoldingTouchesAsciiLettersOnly) {
    struct Case { std::string in, upper, lower; };
    const Case cases[] = {
        {"abcXYZ09", "ABCXYZ09", "abcxyz09"},
        {"", "", ""},
        {"rarev.uvu", "RAREV.UVU", "rarev.uvu"},
        {"/Data/ｱｲｳ/データ", "/DATA/ｱｲｳ/データ", "/data/ｱｲｳ/データ"},   // multi-byte text passes unchanged
        {"\x82\xa0" "a", "\x82\xa0" "A", "\x82\xa0" "a"},                    // CP932 bytes too
        {"@[`{", "@[`{", "@[`{"},                                           // the neighbours of the letters
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(text::upperAscii(c.in), c.upper);
        EXPECT_EQ(text::lowerAscii(c.in), c.lower);
    }
}

TEST(Text, EqualsIgnoringAsciiCase) {
    struct Case { const char* a; const char* b; bool equal; };
    const Case cases[] = {
        {"Shift_JIS", "shift_jis", true}, {"SYSDIR", "SysDir", true}, {"", "", true},
        {"abc", "abcd", false},            {"a", "b", false},          {"@", "`", false},
        {"ＡＢ", "ａｂ", false}, // full-width letters are not folded
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        EXPECT_EQ(text::equalsIgnoreCaseAscii(c.a, c.b), c.equal);
        EXPECT_EQ(text::equalsIgnoreCaseAscii(c.b, c.a), c.equal);
    }
}

// The copies trimmed blanks and tabs (settings files), blanks, tabs and line breaks (engine parameters,
// the plug-in's configuration) or every control character (the data layer). Every control character
// is trimmed now: none of them belongs at either end of a name or value, and a byte of a multi-byte
// character is never one of them.
TEST(Text, TrimRemovesBlanksAndControlCharactersAtTheEnds) {
    struct Case { std::string in, out; };
    const Case cases[] = {
        {"  a b  ", "a b"},
        {"\tkey\t", "key"},
        {"\r\nvalue\r\n", "value"},
        {"\x01\x1f" "x" "\x0b\x0c", "x"},
        {"   ", ""},
        {"", ""},
        {" 全角　", "全角　"},                 // the full-width blank is text, not a blank
        {"\x83\x40 ", "\x83\x40"},            // a CP932 character keeps its second byte
        {"a\x7f", "a\x7f"},                   // DEL is above the blank
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(text::trim(c.in), c.out);
        EXPECT_EQ(text::trimView(c.in), c.out);
    }
}

// The settings reader read "$FFFFFFFF" as the 32-bit pattern -1 and allowed no leading blank; the data
// layer's parser skipped leading blanks and refused hexadecimal values above 7FFFFFFF. The one parser
// does both: the program's own texts never hold such values, and a leading blank reaches neither
// caller (the settings reader trims values before it parses them).
TEST(Text, AllDigitsWantsAtLeastOneAsciiDigitAndNothingElse) {
    const struct {
        const char* text;
        bool digits;
    } cases[] = {
        {"0", true}, {"0123456789", true}, {"", false}, {" 1", false}, {"1 ", false},
        {"-1", false}, {"+1", false}, {"1.5", false}, {"１２", false}, {"12a", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(text::allDigits(c.text), c.digits) << "\"" << c.text << "\"";
}

TEST(Text, ParseInt32) {
    struct Case { const char* in; bool ok; std::int32_t value; };
    const Case cases[] = {
        {"0", true, 0},
        {"42", true, 42},
        {"+42", true, 42},
        {"-42", true, -42},
        {"  7", true, 7},
        {"2147483647", true, INT32_MAX},
        {"-2147483648", true, INT32_MIN},
        {"2147483648", false, 0},
        {"-2147483649", false, 0},
        {"$10", true, 16},
        {"0x1f", true, 31},
        {"0XaB", true, 171},
        {"-$10", true, -16},
        {"$7FFFFFFF", true, INT32_MAX},
        {"$80000000", true, INT32_MIN},
        {"$FFFFFFFF", true, -1},
        {"$100000000", false, 0},
        {"-$80000000", true, INT32_MIN},
        {"-$80000001", false, 0},
        {"", false, 0},
        {" ", false, 0},
        {"+", false, 0},
        {"-", false, 0},
        {"$", false, 0},
        {"0x", false, 0},
        {"12 ", false, 0},
        {"1a", false, 0},
        {"1.0", false, 0},
        {"１２", false, 0}, // full-width digits are not digits
        {"99999999999999999999", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        std::int32_t v = 123;
        EXPECT_EQ(text::parseInt32(c.in, v), c.ok);
        EXPECT_EQ(v, c.ok ? c.value : 123); // a failure leaves the value alone
        EXPECT_EQ(text::toInt32Def(c.in, -7), c.ok ? c.value : -7);
    }
}

// The copies disagreed on an empty folder ("/name" or "name") and on a folder ending in several "/".
// An empty folder now gives the bare name: it means "no folder", never the root, into which the
// program writes nothing; no caller passes one where a file is made.
TEST(Paths, JoinPathPutsExactlyOneSlashBetween) {
    struct Case { const char* folder; const char* name; const char* out; };
    const Case cases[] = {
        {"/data/0001", "rarev.uvu", "/data/0001/rarev.uvu"},
        {"/data/0001/", "rarev.uvu", "/data/0001/rarev.uvu"},
        {"/data/0001//", "vqacc.ini", "/data/0001/vqacc.ini"},
        {"/", "etc", "/etc"},
        {"//", "etc", "/etc"},
        {"", "vqacc.ini", "vqacc.ini"},
        {"rel", "x", "rel/x"},
        {"/data", "", "/data"},
        {"/data", "a/b", "/data/a/b"},
        {"/データ", "年度", "/データ/年度"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.folder) + " + " + c.name);
        EXPECT_EQ(paths::joinPath(c.folder, c.name), c.out);
    }
}

TEST(Paths, ForwardSlashesTurnsEveryBackslash) {
    struct Case { const char* in; const char* out; };
    const Case cases[] = {{"quenda\\zuvudizizav", "quenda/zuvudizizav"}, {"\\a\\\\b\\", "/a//b/"}, {"", ""},
                          {"/already/posix", "/already/posix"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(paths::forwardSlashes(c.in), c.out);
    }
}

// The plug-in's normaliser read every path from "/"; the program's from the current folder. The one
// lexical routine reads from "/", and the program's normalize puts the current folder in front first.
TEST(Paths, LexicallyNormalReadsEveryPathFromTheRoot) {
    struct Case { const char* in; const char* out; };
    const Case cases[] = {
        {"/", "/"},         {"", "/"},           {"//a//b//", "/a/b"}, {"/a/./b/../c", "/a/c"},
        {"/../..", "/"},    {"rel/x", "/rel/x"}, {"./x/..", "/"},      {"/a/b/...", "/a/b/..."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(paths::lexicallyNormal(c.in), c.out);
        const std::string cwd = std::filesystem::current_path().string();
        EXPECT_EQ(paths::normalize(c.in),
                  c.in[0] == '/' ? std::string(c.out) : paths::lexicallyNormal(cwd + "/" + c.in));
    }
}
