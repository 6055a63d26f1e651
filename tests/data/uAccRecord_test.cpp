/*
 * Checks the starting state of the uAccRecord globals and hooks, the CallHost* wrappers that pass
 * their arguments on to optional host hooks, how RGBColor packs a colour, and the kind texts of
 * the processing log.
 */
#include "data/uAccRecord.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace zr;

// The hooks are checked empty through their conversion to bool, the state the hook test puts back
// by assigning nullptr.
TEST(AccRecord, GlobalsStartEmptyAndHooksUnassigned) {
    EXPECT_EQ(RunMode, 0);
    EXPECT_EQ(ConnectMode, 0);
    EXPECT_EQ(OemKind, 0);
    EXPECT_FALSE(static_cast<bool>(OnFormActivate));
    EXPECT_FALSE(static_cast<bool>(OnDataHasonCheck));
    EXPECT_TRUE(VersionGroups[0].Text.empty());
    EXPECT_EQ(AccInf.PlusName5880, "5880");
    EXPECT_EQ(AccInf.PlusName5790, "5790");
    EXPECT_EQ(DataListCount, 120);
}

TEST(AccRecord, HostDataHooksDoNothingWithoutAHost) {
    ASSERT_FALSE(static_cast<bool>(OnHostDataReset));
    // With no hook assigned each wrapper must return quietly; these calls pass only if none of
    // them throws.
    CallHostDataReset(5);
    CallHostDataInfo(1, "x", 2, "y");
    CallHostDataState(1, true);

    // A host assigned to the names and arguments the hooks carry hears each call as made.
    std::vector<std::string> seen;
    OnHostDataReset = [&](std::int32_t Code) { seen.push_back("reset " + std::to_string(Code)); };
    OnHostDataInfo = [&](std::int32_t Code, const std::string& Text, std::int32_t Value, const std::string& Text2) {
        seen.push_back("info " + std::to_string(Code) + " " + Text + " " + std::to_string(Value) + " " + Text2);
    };
    OnHostDataState = [&](std::int32_t Code, bool Flag) {
        seen.push_back("state " + std::to_string(Code) + (Flag ? " on" : " off"));
    };
    CallHostDataReset(0);
    CallHostDataInfo(0, "商号", 3, "2024/04/01 ～ 2025/03/31");
    CallHostDataState(4, true);
    // Putting the hooks back before the check keeps later tests, such as the one expecting them
    // unassigned, from calling lambdas that capture this test's local vector.
    OnHostDataReset = nullptr;
    OnHostDataInfo = nullptr;
    OnHostDataState = nullptr;
    EXPECT_EQ(seen, (std::vector<std::string>{"reset 0", "info 0 商号 3 2024/04/01 ～ 2025/03/31", "state 4 on"}));
}

TEST(AccRecord, DefaultColoursAreStoredRedInTheLowByte) {
    // RGBColor puts red in the lowest byte: red 255 gives 0xFF, green 240 gives 0xF0 in the next
    // byte, blue 225 gives 0xE1 in the third, and the top byte stays zero.
    EXPECT_EQ(RGBColor(255, 240, 225), 0x00E1F0FF);
    EXPECT_EQ(DefaultColors.ClientColor2, 0x00E1F0FF);
    EXPECT_EQ(DefaultColors.TotalColor, 0x008EC7FF);
    EXPECT_EQ(DefaultColors.ActiveColor, 0x00246BFF);
    EXPECT_EQ(DefaultColors.ColHeaderColor, 0x00DBDBDB);
}

TEST(AccRecord, ProcessingLogKeepsEntriesInOrder) {
    TTorveliSyoriLog log;
    // Kinds cycle 0 to 3 through i % 4 and each code equals its index, so the last entry's code
    // shows no entry was dropped or reordered.
    for (int i = 0; i < 300; ++i)
        log.push_back({"", static_cast<byte>(i % 4), i, "m" + std::to_string(i)});
    ASSERT_EQ(log.size(), 300u);
    EXPECT_EQ(log[299].Code, 299);
    // Kind texts exist only for 1 to 3; kind 0 and an out-of-range 9 both give an empty text.
    EXPECT_EQ(TorveliSyoriKindText(0), "");
    EXPECT_EQ(TorveliSyoriKindText(1), "情報");
    EXPECT_EQ(TorveliSyoriKindText(2), "警告");
    EXPECT_EQ(TorveliSyoriKindText(3), "エラー");
    EXPECT_EQ(TorveliSyoriKindText(9), "");
}
