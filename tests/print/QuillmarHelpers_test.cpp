/*
 * Tests the field splitter, the single-field reader, the float parser that returns 0 instead of
 * failing, and the shell folder lookup, each with a table of inputs and expected results.
 */
#include "print/QuillmarHelpers.h"

#include "common/test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zr::quillmar {
using zr::test::ScopedEnv;
using zr::test::TempFolder;

TEST(QuillmarHelpers, SplitFieldsCutsTheCommentAndCountsSeparators) {
    struct Case {
        const char* line;
        int last;
        std::vector<std::string> fields;
    };
    // A // cuts off the rest of the line even when separators follow it, and the text before it
    // keeps its spaces, so C //x gives "C ". The return value is the index of the last field, and
    // every slot after it must be emptied, which the "stale" fill checks.
    const Case cases[] = {
        {"A;B;;C //x", 3, {"A", "B", "", "C "}},
        {"//whole line", 0, {""}},
        {"", 0, {""}},
        {"single", 0, {"single"}},
        {";lead", 1, {"", "lead"}},
        {"trail;", 1, {"trail", ""}},
        {"A//B;C", 0, {"A"}},
        {"全角;項目", 1, {"全角", "項目"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        SplitFieldArray fields;
        fields.fill("stale");
        EXPECT_EQ(SplitFields(c.line, ';', fields), c.last);
        for (std::size_t i = 0; i < c.fields.size(); ++i)
            EXPECT_EQ(fields[i], c.fields[i]) << "field " << i;
        for (std::size_t i = c.fields.size(); i < fields.size(); ++i)
            EXPECT_EQ(fields[i], "") << "field " << i;
    }
}

TEST(QuillmarHelpers, SplitFieldsKeepsAtMost101Fields) {
    struct Case {
        int separators;
        int last;
    };
    // The array holds fields 0 to 100. With 101 or 150 separators the last index stays 100, and
    // field 100 is only f100, not the rest of the line.
    for (const Case c : {Case{99, 99}, Case{100, 100}, Case{101, 100}, Case{150, 100}}) {
        SCOPED_TRACE(c.separators);
        std::string line = "f0";
        for (int i = 1; i <= c.separators; ++i)
            line += ";f" + std::to_string(i);
        SplitFieldArray fields;
        EXPECT_EQ(SplitFields(line, ';', fields), c.last);
        EXPECT_EQ(fields[0], "f0");
        EXPECT_EQ(fields[c.last], "f" + std::to_string(c.last)) << "the last field kept ends at its separator";
    }
}

TEST(QuillmarHelpers, NthFieldTrimsAndAnswersEmptyPastTheEnd) {
    struct Case {
        const char* line;
        int n;
        const char* field;
    };
    // Unlike SplitFields, the field is trimmed of spaces, and a negative or out-of-range index
    // gives empty text.
    const Case cases[] = {
        {"A;B;;C //x", 3, "C"}, {"A;B;;C //x", 4, ""},  {"A;B;;C //x", 0, "A"},
        {"A;B;;C //x", 2, ""},  {"  a  ; b ", 1, "b"},  {"//x;y", 0, ""},
        {"a;b", -1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.line) + " n=" + std::to_string(c.n));
        EXPECT_EQ(NthField(c.line, ';', c.n), c.field);
    }
}

TEST(QuillmarHelpers, SafeStrToFloatNeverFails) {
    struct Case {
        const char* text;
        double value;
    };
    // The whole trimmed text must be a decimal number with an optional sign and exponent. A comma,
    // trailing letters, inf, nan and hex all give 0.
    const Case cases[] = {
        {"1.5", 1.5}, {"  2.25  ", 2.25}, {"-3", -3}, {"1,5", 0}, {"", 0},     {"abc", 0},
        {"1.5x", 0},  {"1e2", 100},       {"inf", 0}, {"nan", 0}, {"0x10", 0}, {"+7", 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_DOUBLE_EQ(SafeStrToFloat(c.text), c.value);
    }
}

TEST(QuillmarHelpers, ShellFolderFiveIsTheDocumentsFolder) {
    TempFolder documents;
    ScopedEnv env("ZARUMI_DOCUMENTS", documents.path());
    EXPECT_EQ(GetShellFolderPath(5), documents.path());
    // Only code 5 is answered, from ZARUMI_DOCUMENTS; every other code tried gives empty text.
    for (int other : {0, 4, 6, 26, -1}) {
        SCOPED_TRACE(other);
        EXPECT_EQ(GetShellFolderPath(other), "");
    }
}

} // namespace zr::quillmar
