// The cash-book receive's decisions: the row each kind takes, what stops it, and the seven layouts of
// the refusal window with the master row's name question.
#include "comm/z5DataTusinCashBookRules.h"

#include <gtest/gtest.h>

namespace zr::tusin {
namespace {

// Each case gives the kind, which of the three rows hold data, and the expected row (-1 for none).
// Kind 4 takes only row 0, so rows 1 and 2 alone give -1. Kinds 6 and 10 prefer row 2 and fall
// back to row 1. Kind 6 with only row 0 filled still gives -1.
TEST(CashReceiveRow, KindsFourSixAndTenTakeTheirRows) {
    struct Case {
        int kind;
        bool filled[3];
        int row;
    } cases[] = {
        {4, {true, true, true}, 0},    {4, {false, true, true}, -1}, {6, {true, true, true}, 2},
        {6, {true, true, false}, 1},   {6, {true, false, false}, -1}, {10, {false, true, true}, 2},
        {10, {false, true, false}, 1}, {10, {false, false, false}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.kind << " " << c.filled[0] << c.filled[1] << c.filled[2]);
        EXPECT_EQ(CashReceiveRow(c.kind, c.filled), c.row);
    }
}

// A wrong password wins over every difference. On rows 0 and 1, any difference refuses (name alone
// on row 0, period alone on row 1). On row 2, a name difference alone asks, but adding a period
// difference refuses.
TEST(CashReceiveCheck, PasswordFirstThenThePeriodOfTheMasterRowOrAnyDifference) {
    using C = TCashReceiveCheck;
    struct Case {
        int row;
        bool password, name, period;
        C check;
    } cases[] = {
        {0, false, false, false, C::Go},    {0, true, true, true, C::WrongPassword}, {0, false, true, false, C::Refuse},
        {1, false, false, true, C::Refuse}, {2, false, false, false, C::Go},         {2, false, true, false, C::AskName},
        {2, false, true, true, C::Refuse},  {2, true, false, false, C::WrongPassword},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.row << c.password << c.name << c.period);
        EXPECT_EQ(CashReceiveCheck(c.row, c.password, c.name, c.period), c.check);
    }
}

// Each layout lists whether label 2 shows, the hidden labels, (label, top) pairs, the button top
// and the height. With both differences, kind 6 (label 2 shown) starts at 69 and is 300 high,
// while kind 4 starts 30 higher at 39 and is 270 high.
TEST(CashReceiveRefusalLayout, SevenLayoutsByKindRowAndDifference) {
    struct Case {
        const char* name;
        int kind, row;
        bool nameDiffers, periodDiffers;
        THikakuLayout layout;
    } cases[] = {
        {"master row, period", 10, 2, false, true, {true, {4, 5, 6}, {{7, 69}, {8, 90}, {9, 106}}, 150, 230}},
        {"name and period, kind 6", 6, 1, true, true,
         {true, {}, {{4, 69}, {5, 90}, {6, 106}, {7, 133}, {8, 154}, {9, 170}}, 220, 300}},
        {"name and period, kind 4", 4, 0, true, true,
         {false, {}, {{4, 39}, {5, 60}, {6, 76}, {7, 103}, {8, 124}, {9, 140}}, 190, 270}},
        {"name, kind 6", 6, 1, true, false, {true, {7, 8, 9}, {{4, 69}, {5, 90}, {6, 106}}, 150, 230}},
        {"name, kind 4", 4, 0, true, false, {false, {7, 8, 9}, {{4, 49}, {5, 70}, {6, 86}}, 130, 210}},
        {"period, kind 6", 6, 1, false, true, {true, {4, 5, 6}, {{7, 69}, {8, 90}, {9, 106}}, 150, 230}},
        {"period, kind 10", 10, 1, false, true, {false, {4, 5, 6}, {{7, 49}, {8, 70}, {9, 86}}, 130, 210}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const THikakuLayout l = CashReceiveRefusalLayout(c.kind, c.row, c.nameDiffers, c.periodDiffers);
        EXPECT_EQ(l.Label2Visible, c.layout.Label2Visible);
        EXPECT_EQ(l.Hidden, c.layout.Hidden);
        EXPECT_EQ(l.Tops, c.layout.Tops);
        EXPECT_EQ(l.ButtonTop, c.layout.ButtonTop);
        EXPECT_EQ(l.Height, c.layout.Height);
    }
    // The master-row name question has the same geometry as the kind-4 name refusal (tops
    // 49/70/86, button 130, height 210) but also hides label 3.
    const THikakuLayout q = CashMasterNameLayout();
    EXPECT_FALSE(q.Label2Visible);
    EXPECT_EQ(q.Hidden, (std::vector<int>{3, 7, 8, 9}));
    EXPECT_EQ(q.Tops, (std::vector<std::pair<int, int>>{{4, 49}, {5, 70}, {6, 86}}));
    EXPECT_EQ(q.ButtonTop, 130);
    EXPECT_EQ(q.Height, 210);
}

} // namespace
} // namespace zr::tusin
