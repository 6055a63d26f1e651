/*
 * Checks the account-code tables that SetKamokuCodeTable rebuilds for the medical layout (flag 1)
 * or the normal layout (0 and the other flags tried here), and the cash-flow item list that
 * uAccSikinguriCmp::SetSikinguriList builds the same way. Both are global tables replaced on each
 * call. The fixture therefore puts both back to flag 0 after every test, and several tests switch
 * to medical and back to show nothing of the medical layout is left. IsIryouHoujin is checked on
 * its own and accepts only two exact kind names.
 */
#include "data/uAccKamokuCodeCmp.h"
#include "data/uAccSikinguriCmp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

using namespace zr;

namespace {

// Restores the normal layout, in which the program starts, after each test.
class KamokuCodeTable : public ::testing::Test {
protected:
    // Both calls are needed because the account-code tables and the cash-flow list are switched by
    // separate calls; a test that changed only one would otherwise leave it in the medical form
    // for the next test.
    void TearDown() override {
        SetKamokuCodeTable(0);
        uAccSikinguriCmp::SetSikinguriList(0);
    }
};

// Entries 6 and 18 are among those that differ from the medical layout, special codes 0 to 53 are
// all the placeholder "****", and 54 and 61 hold real codes. ASSERT inside the loop ends only this
// helper at the first mismatch instead of reporting up to 54 failures; the calling test carries
// on.
void expectNormalLayout() {
    EXPECT_EQ(LayoutKamokuCode[6], "6200");
    EXPECT_EQ(LayoutKamokuCode[18], "8400");
    for (std::size_t i = 0; i < 54; ++i)
        ASSERT_EQ(TokubetuKamokuCode[i], "****") << i;
    EXPECT_EQ(TokubetuKamokuCode[54], "1900");
    EXPECT_EQ(TokubetuKamokuCode[61], "5820");
}

} // namespace

TEST_F(KamokuCodeTable, StandardCodesAreTheSameInBothLayouts) {
    // Flag 2 is neither layout's flag; the 66 basic codes, their order and their four-character
    // width must not change with any of the three flags.
    for (std::uint8_t flag : {1, 0, 2}) {
        SCOPED_TRACE(int(flag));
        SetKamokuCodeTable(flag);
        ASSERT_EQ(KihonKamokuCode.size(), 66u);
        EXPECT_EQ(KihonKamokuCode.front(), "1100");
        EXPECT_EQ(KihonKamokuCode[35], "3380");   // 3380 stands before 3320 in this list
        EXPECT_EQ(KihonKamokuCode[36], "3320");
        EXPECT_EQ(KihonKamokuCode[64], "5780");
        EXPECT_EQ(KihonKamokuCode.back(), "5790");
        for (const auto& code : KihonKamokuCode)
            EXPECT_EQ(code.size(), 4u) << code;
    }
}

TEST_F(KamokuCodeTable, LayoutCodesByLayout) {
    struct Case { std::size_t index; const char* iryou; const char* normal; };
    // Each case gives the medical code and the normal code at one index; indices 0, 5, 8, 11, 17,
    // 19, 20 and 21 hold the same code in both, and the medical layout repeats "8300" at 16 and
    // 17.
    const Case cases[] = {
        {0, "5810", "5810"},  {5, "6180", "6180"},  {6, "6950", "6200"},  {7, "7110", "7100"},
        {8, "7180", "7180"},  {9, "7210", "7200"},  {11, "7300", "7300"}, {12, "8110", "8100"},
        {14, "8210", "8200"}, {16, "8300", "8290"}, {17, "8300", "8300"}, {18, "9280", "8400"},
        {19, "9900", "9900"}, {20, "5685", "5685"}, {21, "5688", "5688"},
    };
    SetKamokuCodeTable(1);
    for (const auto& c : cases)
        EXPECT_EQ(LayoutKamokuCode[c.index], c.iryou) << c.index;
    SetKamokuCodeTable(0);
    for (const auto& c : cases)
        EXPECT_EQ(LayoutKamokuCode[c.index], c.normal) << c.index;
}

TEST_F(KamokuCodeTable, SpecialCodesOfTheMedicalLayout) {
    struct Case { std::size_t index; const char* code; };
    // The medical special table repeats codes (6110 at 10 and 11, 6880 at 44 and 45, 9600 at 53
    // and 58) and ends with two placeholders, whereas the normal table has placeholders from 0 to
    // 53 and a real code at 61.
    const Case cases[] = {
        {0, "3450"},  {9, "4480"},  {10, "6110"}, {11, "6110"}, {18, "6210"}, {19, "6230"},
        {20, "6280"}, {43, "6810"}, {44, "6880"}, {45, "6880"}, {53, "9600"}, {54, "1900"},
        {58, "9600"}, {59, "7300"}, {60, "****"}, {61, "****"},
    };
    SetKamokuCodeTable(1);
    ASSERT_EQ(TokubetuKamokuCode.size(), 62u);
    for (const auto& c : cases)
        EXPECT_EQ(TokubetuKamokuCode[c.index], c.code) << c.index;
}

TEST_F(KamokuCodeTable, StartsNormalAndMedicalThenNormalLeavesTheNormalLayout) {
    // No SetKamokuCodeTable call has been made yet in this test, so this first check relies on the
    // tables being in the normal layout at its start.
    expectNormalLayout();
    SetKamokuCodeTable(1);
    EXPECT_EQ(TokubetuKamokuCode[0], "3450");
    SetKamokuCodeTable(0);
    expectNormalLayout();
    // Going from medical straight to an unusual flag must rebuild every table too, not only the
    // step from 1 to 0.
    SetKamokuCodeTable(1);
    SetKamokuCodeTable(7);   // any value other than 1 is the normal layout
    expectNormalLayout();
}

TEST(IsIryouHoujin, OnlyTheMedicalKindNames) {
    struct Case { const char* name; bool medical; };
    // Matching is exact: a trailing space or full-width parentheses in place of ASCII ones make
    // the same words fail, and an empty name is not medical.
    const Case cases[] = {
        {"医療法人", true},   {"個人(クリニック)", true}, {"法人", false},
        {"個人(一般)", false}, {"個人(不動産)", false},    {"個人(農業)", false},
        {"", false},          {"医療法人 ", false},       {"個人（クリニック）", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsIryouHoujin(c.name), c.medical) << c.name;
}

TEST_F(KamokuCodeTable, CashFlowItemsByLayout) {
    struct Case {
        std::uint8_t flag;
        std::size_t count;
        std::set<std::string> suffixed;   // codes of the items that carry a group suffix
        const char* second;
        const char* lastButOne;
    };
    // Flag 1 gives one item fewer than flags 0 and 3, so medical codes run 11 to 46 and normal
    // ones 11 to 47 before the closing "99"; six items in each list carry a group suffix.
    const Case cases[] = {
        {1, 38, {"17", "30", "32", "35", "40", "46"}, "窓口収入", "その他の支出"},
        {0, 39, {"18", "30", "32", "36", "42", "47"}, "現金売上", "その他の支出"},
        {3, 39, {"18", "30", "32", "36", "42", "47"}, "現金売上", "その他の支出"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.flag));
        uAccSikinguriCmp::SetSikinguriList(c.flag);
        const auto& list = uAccSikinguriCmp::SikinguriList;
        ASSERT_EQ(list.size(), c.count);
        EXPECT_EQ(list.front().Code, "0");
        EXPECT_EQ(list.front().Name, "－");
        EXPECT_EQ(list[1].Code, "11");
        EXPECT_EQ(list[1].Name, c.second);
        EXPECT_EQ(list[c.count - 2].Name, c.lastButOne);
        EXPECT_EQ(list.back().Code, "99");
        EXPECT_EQ(list.back().Name, "流動性現預金");
        // Codes run 11, 12, … without a gap between "0" and "99".
        for (std::size_t i = 1; i + 1 < list.size(); ++i)
            EXPECT_EQ(list[i].Code, std::to_string(10 + i));
        // Collects the codes of items with a non-empty Suffix, so a suffix on an unexpected item,
        // or one missing, shows up as a set difference.
        std::set<std::string> suffixed;
        for (const auto& item : list)
            if (!item.Suffix.empty())
                suffixed.insert(item.Code);
        EXPECT_EQ(suffixed, c.suffixed);
    }
}

TEST_F(KamokuCodeTable, CashFlowGroupSuffixesAndNames) {
    struct Case { std::uint8_t flag; const char* code; const char* name; const char* suffix; };
    // Items sharing a name such as "その他の収入" are told apart only by their suffix, and the same item
    // sits at different codes in the two layouts (17 medical, 18 normal). Items listed with ""
    // must have an empty suffix.
    const Case cases[] = {
        {1, "17", "その他の収入", "（経常収支）"},   {1, "18", "給与費", ""},
        {1, "30", "その他の支出", "（経常収支）"},   {1, "32", "その他の収入", "（設備等収支）"},
        {1, "35", "その他の支出", "（設備等収支）"}, {1, "40", "その他の収入", "（財務収支）"},
        {1, "45", "法人税等", ""},                 {1, "46", "その他の支出", "（財務収支）"},
        {0, "18", "その他の収入", "（経常収支）"},   {0, "19", "現金仕入", ""},
        {0, "27", "販売費・一般管理費", ""},        {0, "35", "法人税等", ""},
        {0, "36", "その他の支出", "（設備等収支）"}, {0, "37", "手形割引", ""},
        {0, "42", "その他の収入", "（財務収支）"},   {0, "47", "その他の支出", "（財務収支）"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.flag) + " " + c.code);
        uAccSikinguriCmp::SetSikinguriList(c.flag);
        const auto& list = uAccSikinguriCmp::SikinguriList;
        const auto it = std::find_if(list.begin(), list.end(), [&](const auto& r) { return r.Code == c.code; });
        ASSERT_NE(it, list.end());
        EXPECT_EQ(it->Name, c.name);
        EXPECT_EQ(it->Suffix, c.suffix);
    }
}

TEST_F(KamokuCodeTable, CashFlowMedicalThenNormalLeavesTheNormalList) {
    // Building the medical list and then the normal one must replace the list whole: a size of 39
    // and the normal second item show no medical item was kept or appended.
    uAccSikinguriCmp::SetSikinguriList(1);
    uAccSikinguriCmp::SetSikinguriList(0);
    ASSERT_EQ(uAccSikinguriCmp::SikinguriList.size(), 39u);
    EXPECT_EQ(uAccSikinguriCmp::SikinguriList[1].Name, "現金売上");
}
