// Type words of the typed settings stores: reading stored texts and forming the texts to store.
#include "data/uAccRegValue.h"

#include <gtest/gtest.h>

using namespace zr;
namespace {

using K = TAccValue::Kind;

// Shared by the reading, writing and round-trip cases; a day fraction is added to it for times, so
// +0.5 is 12:00:00 and +0.75 is 18:00:00.
const double k20240229 = 45351;   // serial of 2024/02/29

// One reading case: the type word, the stored text, and the value TypeWordTextToValue must give
// for them.
struct ReadCase {
    const char* word;
    const char* text;
    TAccValue expected;
};

// In the AccReg store a text that does not parse gives the type's zero value, not an error: "1" is
// false, 29 February of a non-leap year is date 0, "12x" and 99999999999 (beyond the 32-bit range)
// are 0, and money with a thousands comma is 0. Money keeps four decimals, so "-0.5" reads as
// -5000. Only an unknown type word gives the text value "Data Type Error".
TEST(TypeWords, ReadingTheDataSetStore) {
    const ReadCase cases[] = {
        {"文字", "abc", TAccValue::Text("abc")},
        {"文字", " ", TAccValue::Text(" ")},
        {"論理", "TRUE", TAccValue::Bool(true)},
        {"論理", "true", TAccValue::Bool(true)},
        {"論理", "1", TAccValue::Bool(false)},
        {"論理", " ", TAccValue::Bool(false)},
        {"日付", "2024/02/29", TAccValue::Date(k20240229)},
        {"日付", "2024/2/29", TAccValue::Date(k20240229)},
        {"日付", "2023/02/29", TAccValue::Date(0)},
        {"日付", "", TAccValue::Date(0)},
        {"日付", " ", TAccValue::Date(0)},
        {"整数", "42", TAccValue::Int(42)},
        {"整数", "-7", TAccValue::Int(-7)},
        {"整数", "12x", TAccValue::Int(0)},
        {"整数", "99999999999", TAccValue::Int(0)},
        {"整数", " ", TAccValue::Int(0)},
        {"金額", "1234.5678", TAccValue::Money(12345678)},
        {"金額", "-0.5", TAccValue::Money(-5000)},
        {"金額", "1,000", TAccValue::Money(0)},
        {"実数", "2.5e3", TAccValue::Double(2500)},
        {"実数", "abc", TAccValue::Double(0)},
        {"日時", "2024/02/29 12:00:00", TAccValue::DateTime(k20240229 + 0.5)},
        {"日時", "2024/02/29", TAccValue::DateTime(k20240229)},
        {"日時", "2024/02/29 25:00:00", TAccValue::DateTime(0)},
        {"数値", "12", TAccValue::Text("Data Type Error")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.word) + " " + c.text);
        EXPECT_EQ(TypeWordTextToValue(c.word, c.text, TypeWordStore::AccReg), c.expected);
    }
}

// The SysReg store reads only the exact text "TRUE" as true, and does not know 実数 or 日時: reading
// them gives "Data Type Error" and forming a text gives nullopt.
TEST(TypeWords, TheSystemStoreReadsBooleansExactlyAndKnowsFiveWords) {
    EXPECT_EQ(TypeWordTextToValue("論理", "TRUE", TypeWordStore::SysReg), TAccValue::Bool(true));
    EXPECT_EQ(TypeWordTextToValue("論理", "true", TypeWordStore::SysReg), TAccValue::Bool(false));
    EXPECT_EQ(TypeWordTextToValue("実数", "1.5", TypeWordStore::SysReg), TAccValue::Text("Data Type Error"));
    EXPECT_EQ(TypeWordTextToValue("日時", "2024/02/29", TypeWordStore::SysReg), TAccValue::Text("Data Type Error"));
    EXPECT_EQ(TypeWordValueToText("実数", TAccValue::Double(1.5), TypeWordStore::SysReg), std::nullopt);
    EXPECT_EQ(TypeWordValueToText("整数", TAccValue::Int(3), TypeWordStore::SysReg), "3");
}

struct WriteCase {
    const char* word;
    TAccValue value;
    std::optional<std::string> expected;
};

// Texts are formed with the store left to its default. 文字 takes a non-text value, date 0 becomes
// an empty text, money drops trailing zeros (1234500 gives 123.45, -50000 gives -5), 1e21 keeps
// exponent form, and an unknown word gives nullopt.
TEST(TypeWords, FormingTheStoredText) {
    const WriteCase cases[] = {
        {"文字", TAccValue::Text("値"), "値"},
        {"文字", TAccValue::Int(5), "5"},
        {"論理", TAccValue::Bool(true), "TRUE"},
        {"論理", TAccValue::Bool(false), "FALSE"},
        {"日付", TAccValue::Date(k20240229), "2024/02/29"},
        {"日付", TAccValue::Date(0), ""},
        {"整数", TAccValue::Int(-12), "-12"},
        {"整数", TAccValue::Text("34"), "34"},
        {"金額", TAccValue::Money(12345678), "1234.5678"},
        {"金額", TAccValue::Money(-50000), "-5"},
        {"金額", TAccValue::Money(1234500), "123.45"},
        {"実数", TAccValue::Double(0.1), "0.1"},
        {"実数", TAccValue::Double(1e21), "1e+21"},
        {"日時", TAccValue::DateTime(k20240229 + 0.75), "2024/02/29 18:00:00"},
        {"不明", TAccValue::Text("x"), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        EXPECT_EQ(TypeWordValueToText(c.word, c.value), c.expected);
    }
}

// Each value written and read back must compare equal; the smallest negative money unit, the
// largest 32-bit integer and a double needing 16 significant digits test the edges. Every word
// here is known, so each optional holds a text when dereferenced.
TEST(TypeWords, StoredTextsReadBackToTheSameValue) {
    const WriteCase cases[] = {
        {"日付", TAccValue::Date(k20240229), {}},
        {"金額", TAccValue::Money(-1), {}},
        {"実数", TAccValue::Double(3.141592653589793), {}},
        {"日時", TAccValue::DateTime(k20240229 + 0.25), {}},
        {"整数", TAccValue::Int(2147483647), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        EXPECT_EQ(TypeWordTextToValue(c.word, *TypeWordValueToText(c.word, c.value)), c.value);
    }
}

TEST(TypeWords, BooleanText) {
    // TextToBool ignores case but not a trailing blank, and BoolToText writes upper case for both
    // values.
    EXPECT_TRUE(TextToBool("True"));
    EXPECT_FALSE(TextToBool("TRUE "));
    EXPECT_EQ(BoolToText(true), "TRUE");
    EXPECT_EQ(BoolToText(false), "FALSE");
}

} // namespace
