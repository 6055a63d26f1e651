#include "data/uMojiBunkatu.h"

#include "platform/cp932.h"

#include <gtest/gtest.h>

using namespace zr;

namespace {
std::vector<std::string> split(const std::string& text, char sep = ',') {
    TMojiBunkatu m;
    m.Separator = sep;
    m.Execute(text);
    EXPECT_EQ(m.Count, static_cast<std::int32_t>(m.Items.size()));
    return m.Items;
}
using V = std::vector<std::string>;
} // namespace

TEST(MojiBunkatu, StartsWithCommaAndNothing) {
    TMojiBunkatu m;
    EXPECT_EQ(m.Separator, ',');
    EXPECT_EQ(m.Count, 0);
    EXPECT_EQ(m.GetMoji(0), "");
}

TEST(MojiBunkatu, ExecuteFollowsTheCommaTextRules) {
    struct Case { std::string text; char sep; V items; };
    const Case cases[] = {
        {"a,b,c", ',', {"a", "b", "c"}},
        {"a,,b", ',', {"a", "", "b"}},
        {"a,b,", ',', {"a", "b", ""}},
        {",a", ',', {"", "a"}},
        {"a b", ',', {"a", "b"}},                      // a blank separates as the comma does
        {"a , b", ',', {"a", "b"}},                    // blanks around the comma are absorbed
        {"\"x, y\",z", ',', {"x, y", "z"}},            // quotes keep commas and blanks
        {"\"say \"\"hi\"\"\",2", ',', {"say \"hi\"", "2"}},
        {"\"\",a", ',', {"", "a"}},                    // nothing between the quotes
        {"\"abc", ',', {"ab"}},                        // no closing quote: rest without its last char
        {"\"あいう", ',', {"あい"}},
        {"", ',', {""}},
        {"   ", ',', {""}},
        {"a\tb c", '\t', {"a", "b", "c"}},
        {"1.2.3", '.', {"1", "2", "3"}},
        {"表,ソ,能", ',', {"表", "ソ", "能"}},          // second bytes 0x5C in CP932 are no separator
        {"  lead,trail  ", ',', {"lead", "trail"}},
        {std::string("a,b\0,c", 6), ',', {"a", "b"}},  // a NUL ends the text
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(split(c.text, c.sep), c.items);
    }
}

TEST(MojiBunkatu, GetMojiOutsideTheItemsIsEmpty) {
    TMojiBunkatu m;
    m.Execute("a,b");
    std::string text = "old";
    m.GetMoji(1, text);
    EXPECT_EQ(text, "b");
    m.GetMoji(2, text);
    EXPECT_EQ(text, "");
    m.GetMoji(-1, text);
    EXPECT_EQ(text, "");
    m.Clear();
    EXPECT_EQ(m.Count, 0);
    EXPECT_EQ(m.GetMoji(0), "");
}

TEST(MojiBunkatu, ExecuteLengthCutsWholeCharacters) {
    struct Case { std::string text; int width; V pieces; };
    const Case cases[] = {
        {"abcdefghij", 4, {"abcd", "efgh", "ij"}},
        {"abcあいう", 4, {"abc", "あい", "う"}},                 // 4th byte starts a character
        {"abあいう", 4, {"abあ", "いう"}},
        {"", 4, {""}},
        {"ｱｲｳｴｵ", 2, {"ｱｲ", "ｳｴ", "ｵ"}},
        {"株式会社ザルミ商事株式会社", 16, {"株式会社ザルミ商", "事株式会社"}},
        {"a株式会社ザルミ商事", 16, {"a株式会社ザルミ", "商事"}},
        // Widths below 2 still move forward: a piece holds at least one character.
        {"aあb", 1, {"a", "あ", "b"}},
        {"aあb", 0, {"a", "あ", "b"}},
        {"aあb", -3, {"a", "あ", "b"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text + " / " + std::to_string(c.width));
        TMojiBunkatu m;
        m.ExecuteLength(c.text, c.width);
        EXPECT_EQ(m.Items, c.pieces);
        EXPECT_EQ(m.Count, static_cast<std::int32_t>(c.pieces.size()));
        for (const auto& p : m.Items) {
            if (c.width >= 2) {
                EXPECT_LE(cp932::byteLength(p), static_cast<std::size_t>(c.width));
            }
        }
    }
}
