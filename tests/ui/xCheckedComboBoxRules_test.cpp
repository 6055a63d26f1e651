// The checked combo box's selection text, check state, summary and drop-down geometry as plain values.
#include "ui/xCheckedComboBoxRules.h"

#include <gtest/gtest.h>

using namespace zr::chb;

namespace {

// Each case starts from its own text, adds or removes one item, and expects three things: the
// returned flag, the resulting text, and HasPart afterwards. Parts are compared whole, so adding
// "A" to "AB" appends it and gives "AB,A".
TEST(CheckedComboRules, PartsAreAddedOnceAndRemovedWhereverTheyStand) {
    // In each case, add chooses AddPart or RemovePart, changed is the expected return, and after
    // is the expected text.
    struct Case {
        const char* what;
        std::string text;
        bool add;
        std::string item;
        bool changed;
        std::string after;
    };
    const Case cases[] = {
        {"first item alone", "", true, "A", true, "A"},
        {"appended with a comma", "A", true, "B", true, "A,B"},
        {"already a part", "A,B", true, "B", false, "A,B"},
        {"exact comparison, not a prefix", "AB", true, "A", true, "AB,A"},
        {"exact comparison, not a suffix", "XA", true, "A", true, "XA,A"},
        {"remove at the start", "A,B,C", false, "A", true, "B,C"},
        {"remove in the middle", "A,B,C", false, "B", true, "A,C"},
        {"remove at the end", "A,B,C", false, "C", true, "A,B"},
        {"remove the only part", "A", false, "A", true, ""},
        {"remove what is not there", "A,B", false, "C", false, "A,B"},
        {"remove leaves a longer part alone", "AB,A", false, "B", false, "AB,A"},
        {"remove from nothing", "", false, "A", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases are const and both functions edit the string they are given, so each case
        // works on a copy.
        std::string text = c.text;
        EXPECT_EQ(c.add ? AddPart(text, c.item) : RemovePart(text, c.item), c.changed);
        EXPECT_EQ(text, c.after);
        // This holds even when nothing changed: "A,B" plus "B" still has B, and "A,B" without "C"
        // still lacks C.
        EXPECT_EQ(HasPart(text, c.item), c.add);
    }
}

// One click sequence and what the state and both summaries show afterwards.
struct Click {
    // Row of the clicked item; rows outside the list are expected to be ignored.
    int index;
    // The check state the click leaves on that row.
    bool checked;
};

// Fills only the style, the sort flag and the state's values, so the empty text and count format
// keep the input's own defaults; with those, 3 checked items give "3件選択" and none gives "未選択".
std::string summary(const TCheckedState& s, TCHBDispStyle style, bool sortDisplay) {
    SummaryInput in;
    in.dispStyle = style;
    in.sortDisplay = sortDisplay;
    in.checkedText = s.CheckedText();
    in.checkedCount = s.CheckedCount();
    in.items = s.Items();
    return SummaryText(in);
}

// The clicks run in order on a fresh state, so CheckedText lists items in check order; the
// summaries are then read in three styles. With one item checked, every style shows that item's
// text, and with none, every style shows the empty text.
TEST(CheckedComboRules, ClicksGiveTheSelectionTextCountAndSummaries) {
    struct Case {
        const char* what;
        std::vector<std::string> items;
        bool multiSelect;
        std::vector<Click> clicks;
        std::string text;
        int count;
        std::string itemsSummary;       // dsItems
        std::string sortedItemsSummary; // dsItems with SortDisplay
        std::string kensuSummary;       // dsKensu
        // Expected check state of each row, in list order.
        std::vector<bool> checked;
    };
    const std::vector<std::string> abc{"A", "B", "C"};
    const Case cases[] = {
        {"A, C, B in check order", abc, true, {{0, true}, {2, true}, {1, true}}, "A,C,B", 3, "A,C,B", "A,B,C",
         "3件選択", {true, true, true}},
        {"one item shows its text", abc, true, {{1, true}}, "B", 1, "B", "B", "B", {false, true, false}},
        {"nothing checked", abc, true, {}, "", 0, "未選択", "未選択", "未選択", {false, false, false}},
        {"checked and unchecked again", abc, true, {{0, true}, {0, false}}, "", 0, "未選択", "未選択", "未選択",
         {false, false, false}},
        {"unchecking the middle one", abc, true, {{2, true}, {1, true}, {0, true}, {1, false}}, "C,A", 2, "C,A",
         "A,C", "2件選択", {true, false, true}},
        {"single choice: B replaces A", abc, false, {{0, true}, {1, true}}, "B", 1, "B", "B", "B",
         {false, true, false}},
        {"single choice: unchecking the only one", abc, false, {{2, true}, {2, false}}, "", 0, "未選択", "未選択",
         "未選択", {false, false, false}},
        {"an uncheck of an unchecked item changes no count", abc, true, {{0, true}, {1, false}}, "A", 1, "A", "A",
         "A", {true, false, false}},
        {"a click outside the list is ignored", abc, true, {{5, true}, {-1, true}}, "", 0, "未選択", "未選択",
         "未選択", {false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new state for each case, so no checks carry over from the previous case.
        TCheckedState s;
        s.SetItems(c.items);
        // A single-choice click on B unchecks A, which is why that case ends with B alone.
        for (const Click& k : c.clicks)
            s.ClickCheck(k.index, k.checked, c.multiSelect);
        EXPECT_EQ(s.CheckedText(), c.text);
        EXPECT_EQ(s.CheckedCount(), c.count);
        EXPECT_EQ(summary(s, dsItems, false), c.itemsSummary);
        EXPECT_EQ(summary(s, dsItems, true), c.sortedItemsSummary);
        EXPECT_EQ(summary(s, dsKensu, false), c.kensuSummary);
        // Only the rows the case lists are compared.
        for (std::size_t i = 0; i < c.checked.size(); ++i)
            EXPECT_EQ(s.Checked(static_cast<int>(i)), c.checked[i]) << "item " << i;
    }
}

// New items drop every earlier check, check-all follows list order and needs MultiSelect, and
// uncheck-all clears everything.
TEST(CheckedComboRules, NewItemsCheckAllAndUncheckAll) {
    TCheckedState s;
    s.SetItems({"A", "B", "C"});
    s.ClickCheck(0, true, true);
    s.ClickCheck(2, true, true);
    // Row 0 exists again in the new list but is unchecked: checks do not survive SetItems.
    s.SetItems({"X", "Y"});
    EXPECT_EQ(s.CheckedText(), "");
    EXPECT_EQ(s.CheckedCount(), 0);
    EXPECT_FALSE(s.Checked(0));
    EXPECT_EQ(summary(s, dsItems, false), "未選択");
    EXPECT_EQ(summary(s, dsKensu, false), "未選択");

    // Y is checked first, yet check-all gives "X,Y", so the order comes from the list and not from
    // the clicks.
    s.ClickCheck(1, true, true);
    s.SelectAll(true);
    EXPECT_EQ(s.CheckedText(), "X,Y") << "list order, not check order";
    EXPECT_EQ(s.CheckedCount(), 2);
    EXPECT_TRUE(s.Checked(0) && s.Checked(1));

    s.DeselectAll();
    EXPECT_EQ(s.CheckedText(), "");
    EXPECT_EQ(s.CheckedCount(), 0);
    EXPECT_FALSE(s.Checked(0) || s.Checked(1));

    s.ClickCheck(0, true, false);
    // With false as the MultiSelect argument, SelectAll changes nothing and the single X stays.
    s.SelectAll(false);
    EXPECT_EQ(s.CheckedText(), "X") << "check all needs MultiSelect";
    EXPECT_FALSE(s.Checked(1));
}

// The texts come from the input: "%d" becomes the count and "%%" becomes one percent sign, so 4
// gives "全4件中(%)". No style is set before the first two checks, and the default style shows the
// count.
TEST(CheckedComboRules, SummaryUsesTheOwnersTexts) {
    SummaryInput in;
    in.emptyValue = "指定なし";
    in.kensuValueFormat = "全%d件中(%%)";
    EXPECT_EQ(SummaryText(in), "指定なし");
    in.checkedText = "A,B,C,D";
    in.checkedCount = 4;
    EXPECT_EQ(SummaryText(in), "全4件中(%)");
    in.dispStyle = dsItems;
    // An empty emptyValue does not matter here because items are checked.
    in.emptyValue = "";
    EXPECT_EQ(SummaryText(in), "A,B,C,D");
    // Every "%d" takes the count, so "%d/%d" gives "7/7"; a format without "%d" comes back
    // unchanged.
    EXPECT_EQ(FormatKensu("%d/%d", 7), "7/7");
    EXPECT_EQ(FormatKensu("件数", 7), "件数");
}

// With 0 or 1 column the result is the smaller of dropDownLines and items. With 2 or more columns
// it is items / columns + 1, not capped by dropDownLines: 30 / 2 + 1 = 16. The result is then kept
// within 1 to 20, so 60 / 2 + 1 = 31 becomes 20 and 0 items give 1.
TEST(CheckedComboRules, DropDownLines) {
    struct Case {
        int columns, dropDownLines, items, lines;
    };
    const Case cases[] = {
        {0, 15, 30, 15}, // the default
        {0, 15, 4, 4},   // fewer items than lines
        {1, 15, 30, 15}, // one column counts as none
        {0, 20, 30, 20},
        {0, 15, 0, 1},   // never fewer than one line
        {2, 15, 30, 16}, // items / columns + 1
        {3, 15, 10, 4},
        {2, 15, 60, 20}, // never more than 20
        {0, 25, 30, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.columns << " columns, " << c.dropDownLines << " lines, " << c.items
                                          << " items");
        EXPECT_EQ(DropDownLineCount(c.columns, c.dropDownLines, c.items), c.lines);
    }
    for (int v : {1, 15, 20})
        EXPECT_TRUE(ValidDropDownLines(v)) << v;
    for (int v : {0, -1, 21, 25})
        EXPECT_FALSE(ValidDropDownLines(v)) << v;
}

// The drop-down opens below the control, at controlTop + controlHeight, and is lines × itemHeight
// + 4 high: 15 × 16 + 4 = 244. Its width is the larger of the control's width and the drop-down
// width. When it would reach too low, it opens above instead, with top = controlTop − height.
TEST(CheckedComboRules, DropDownOpensBelowOrAboveTheControl) {
    struct Case {
        const char* what;
        DropDownPlacementInput in;
        DropDownRect out;
    };
    // A control at 100,200 of 120 × 20 with 16-pixel items.
    auto at = [](int top, int width, int dropDownWidth, int lines) {
        DropDownPlacementInput in;
        in.controlLeft = 100;
        in.controlTop = top;
        in.controlWidth = width;
        in.controlHeight = 20;
        in.dropDownWidth = dropDownWidth;
        in.itemHeight = 16;
        in.lines = lines;
        // A fixed screen height makes the limit cases exact: at top 484 the drop-down spans 504 to
        // 748 and opens below, and at 485 it would end at 749, so it opens above at 485 − 244 =
        // 241.
        in.screenHeight = 768;
        return in;
    };
    const Case cases[] = {
        {"below", at(200, 120, 120, 15), {100, 220, 120, 244}},
        {"wider than the least width", at(200, 200, 120, 15), {100, 220, 200, 244}},
        {"at least the drop-down width", at(200, 80, 120, 15), {100, 220, 120, 244}},
        {"ends exactly at the limit", at(484, 120, 120, 15), {100, 504, 120, 244}},
        {"one pixel lower opens above", at(485, 120, 120, 15), {100, 241, 120, 244}},
        {"near the bottom", at(740, 120, 120, 3), {100, 688, 120, 52}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const DropDownRect r = DropDownPlacement(c.in);
        // The fields are streamed so that a mismatch shows the numbers.
        EXPECT_EQ(r, c.out) << r.left << "," << r.top << " " << r.width << "x" << r.height;
    }
}

} // namespace
