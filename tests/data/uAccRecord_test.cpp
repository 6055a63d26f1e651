#include "data/uAccRecord.h"

#include <gtest/gtest.h>

using namespace zr;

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
    ASSERT_FALSE(static_cast<bool>(OnHostDataOpened));
    CallHostDataOpened(5);
    CallHostDataCaption(1, "x", 2, "y");
    CallHostDataRefresh(1, 2);

    int seen = 0;
    OnHostDataRefresh = [&](std::int32_t a, std::int32_t b) { seen = a * 10 + b; };
    CallHostDataRefresh(4, 2);
    OnHostDataRefresh = nullptr;
    EXPECT_EQ(seen, 42);
}

TEST(AccRecord, DefaultColoursAreStoredRedInTheLowByte) {
    EXPECT_EQ(RGBColor(255, 240, 225), 0x00E1F0FF);
    EXPECT_EQ(DefaultColors.ClientColor2, 0x00E1F0FF);
    EXPECT_EQ(DefaultColors.TotalColor, 0x008EC7FF);
    EXPECT_EQ(DefaultColors.ActiveColor, 0x00246BFF);
    EXPECT_EQ(DefaultColors.ColHeaderColor, 0x00DBDBDB);
}

TEST(AccRecord, ProcessingLogKeepsEntriesInOrder) {
    TTorveliSyoriLog log;
    for (int i = 0; i < 300; ++i)
        log.push_back({"", static_cast<byte>(i % 4), i, "m" + std::to_string(i)});
    ASSERT_EQ(log.size(), 300u);
    EXPECT_EQ(log[299].Code, 299);
    EXPECT_EQ(TorveliSyoriKindText(0), "");
    EXPECT_EQ(TorveliSyoriKindText(1), "情報");
    EXPECT_EQ(TorveliSyoriKindText(2), "警告");
    EXPECT_EQ(TorveliSyoriKindText(3), "エラー");
    EXPECT_EQ(TorveliSyoriKindText(9), "");
}
