/*
 * Tests the list of product versions, which is built from names built into the edition, major
 * versions generated up to SysDef.AppVersion, and installed products read from a registry file.
 * Lookup, text output and sorting are checked against that list. The fixture saves the globals
 * RunMode, OemKind and SysDef.AppVersion, sets them for a standard run, and restores them
 * afterwards. Each test writes its own registry file into a temporary directory and passes it to
 * the list.
 */
#include "data/uSeihinVersionList.h"

#include "data/uAccRecord.h"
#include "platform/cp932.h"
#include "platform/registry.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <fstream>

using namespace zr;

namespace {

using Entry = std::tuple<int, int, std::string>;

// Flattens the list into tuples and checks on each call that Spare is zero, that Count matches the
// size and that Names runs parallel to Versions.
std::vector<Entry> entries(const TSeihinVersionList& l) {
    std::vector<Entry> out;
    for (const auto& v : l.Versions) {
        EXPECT_EQ(v.Spare, 0);
        out.emplace_back(v.Major, v.Minor, v.Name);
    }
    EXPECT_EQ(l.Count, static_cast<std::int32_t>(l.Versions.size()));
    EXPECT_EQ(l.Names.size(), l.Versions.size());
    return out;
}

class SeihinVersionListTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // TearDown puts these back, so the other tests see the values they started with.
        saved = {RunMode, OemKind, SysDef.AppVersion};
        RunMode = 0;
        OemKind = 0;
        SysDef.AppVersion = 6;
    }
    void TearDown() override {
        RunMode = std::get<0>(saved);
        OemKind = std::get<1>(saved);
        SysDef.AppVersion = std::get<2>(saved);
    }
    Registry registry(const std::string& text) {
        const std::string f = dir.filePath("registry.ini").toStdString();
        // The text is converted to CP932, and trunc replaces any earlier file of the same name.
        std::ofstream(f, std::ios::binary | std::ios::trunc) << cp932::fromUtf8(text);
        return Registry(f);
    }
    QTemporaryDir dir;
    std::tuple<byte, byte, std::int32_t> saved;
};

TEST_F(SeihinVersionListTest, StandardEditionWithoutInstalledProducts) {
    const Registry reg = registry("");
    TSeihinVersionList l({}, &reg);
    l.Execute(0);
    // An empty registry yields only the entries 1.0 to 6.0 in ascending order, each with minor 0.
    EXPECT_EQ(entries(l), (std::vector<Entry>{{1, 0, "09版"}, {2, 0, "10版"}, {3, 0, "11版"},
                                              {4, 0, "12版"}, {5, 0, "13版"}, {6, 0, "14版"}}));
    // Every name, the last one included, is followed by CRLF.
    EXPECT_EQ(l.GetText(), "09版\r\n10版\r\n11版\r\n12版\r\n13版\r\n14版\r\n");
    std::string t;
    // GetVersion formats "Major.Minor", and an index out of range clears the output.
    l.GetVersion(5, t);
    EXPECT_EQ(t, "6.0");
    l.GetVersion(6, t);
    EXPECT_EQ(t, "");
    l.GetVersion(-1, t);
    EXPECT_EQ(t, "");
    l.GetSeihinName(0, t);
    EXPECT_EQ(t, "09版");
    l.GetSeihinName(99, t);
    EXPECT_EQ(t, "");
    // IndexOf matches whole names only.
    EXPECT_EQ(l.IndexOf("13版"), 4);
    EXPECT_EQ(l.IndexOf("13"), -1);
}

TEST_F(SeihinVersionListTest, InstalledProductsJoinUnlessTheirVersionIsListed) {
    SysDef.AppVersion = 0;  // the program leaves it unset: no generated majors
    const Registry reg = registry(
        "[SOFTWARE\\QUENDA\\ZUVUDIZIZAV05]\r\nVersion=5.0.3\r\nType=財務五\r\n"
        "[SOFTWARE\\QUENDA\\zuvudizizav06]\r\nVersion=6.1.0\r\nType=財務六\r\n"
        "[SOFTWARE\\QUENDA\\ZUVUDIZIZAV06B]\r\nVersion=6.1.2\r\nType=財務六別\r\n"   // same 6.1: first wins
        "[SOFTWARE\\QUENDA\\ZUVUDIZIZAV07]\r\nVersion=7.0\r\nType=二つだけ\r\n"      // two parts: ignored
        "[SOFTWARE\\QUENDA\\ZUVUDIZIZAV08]\r\nVersion=2.0.1\r\nType=既知\r\n"        // 2.0 is built in
        "[SOFTWARE\\QUENDA\\VELMORA01]\r\nVersion=9.0.0\r\nType=別製品\r\n");        // other product
    // Entries 1 to 3 are built in even with AppVersion 0. Subkeys match the product key without
    // regard to case, and the version must have three parts, of which only Major.Minor is used. A
    // Major.Minor that is already listed, or seen earlier, is skipped, and installed entries take
    // their place in version order.
    TSeihinVersionList l({}, &reg);
    l.Execute(0);
    EXPECT_EQ(entries(l), (std::vector<Entry>{{1, 0, "09版"}, {2, 0, "10版"}, {3, 0, "11版"},
                                              {5, 0, "財務五"}, {6, 1, "財務六"}}));

    // With 5.0 generated, the installed 5.0.3 adds nothing.
    SysDef.AppVersion = 5;
    l.Execute(0);
    EXPECT_EQ(l.IndexOf("財務五"), -1);
    EXPECT_EQ(l.IndexOf("13版"), 4);
    // AppVersion 5 generates 4.0 and 5.0, which with 1.0 to 3.0 and the installed 6.1 gives 6
    // entries.
    EXPECT_EQ(l.Count, 6);  // 09–11版, 12版, 13版 and the installed 6.1

    // Cloud analysis looks for its own product key.
    RunMode = 2;
    TSeihinVersionList v({}, &reg);
    EXPECT_EQ(v.ProductKey, "VELMORA");
    v.Execute(0);
    EXPECT_EQ(v.IndexOf("別製品"), v.Count - 1);
}

TEST_F(SeihinVersionListTest, TopNameStaysFirstWhenSortedNewestFirst) {
    const Registry reg = registry("[SOFTWARE\\QUENDA\\ZUVUDIZIZAV09]\r\nVersion=3.5.0\r\nType=特別版\r\n");
    TSeihinVersionList l({}, &reg);
    l.TopName = "選択なし";
    // Execute(1) sorts newest first, but the TopName entry, with version 0.0, stays at index 0,
    // and the installed 3.5 falls between 4.0 and 3.0.
    l.Execute(1);
    EXPECT_EQ(entries(l), (std::vector<Entry>{{0, 0, "選択なし"}, {6, 0, "14版"}, {5, 0, "13版"},
                                              {4, 0, "12版"}, {3, 5, "特別版"}, {3, 0, "11版"},
                                              {2, 0, "10版"}, {1, 0, "09版"}}));
    std::string t = "x";
    // The TopName entry has no version, so the output is cleared.
    l.GetVersion(0, t);
    EXPECT_EQ(t, "");
    // Sort(0) gives ascending order, and TopName still stays first.
    l.Sort(0);
    EXPECT_EQ(l.Names.front(), "選択なし");
    EXPECT_EQ(l.Names[1], "09版");
    EXPECT_EQ(l.Names.back(), "14版");
    l.Sort(7);  // any other value leaves the order
    EXPECT_EQ(l.Names.back(), "14版");
}

TEST_F(SeihinVersionListTest, OtherEditionsHaveNoBuiltInNamesAndNoKeyMeansNoProducts) {
    OemKind = 1;
    // This key is under another path, so it matches nothing, and OemKind 1 has no built-in entries
    // 1 to 3.
    const Registry reg = registry("[SOFTWARE\\OTHER\\ZUVUDIZIZAV]\r\nVersion=8.0.0\r\nType=x\r\n");
    TSeihinVersionList l({}, &reg);
    l.Execute(0);
    EXPECT_EQ(entries(l), (std::vector<Entry>{{4, 0, "12版"}, {5, 0, "13版"}, {6, 0, "14版"}}));
    l.Clear();
    EXPECT_EQ(l.Count, 0);
    EXPECT_TRUE(l.Names.empty());

    // A registry file that is not CP932 text leaves the installed products out, nothing more.
    OemKind = 0;
    const std::string f = dir.filePath("broken.ini").toStdString();
    std::ofstream(f, std::ios::binary) << "[SOFTWARE\\QUENDA\\ZUVUDIZIZAV1]\r\nVersion=7.0.0\r\nType=\x82\r\n";
    const Registry broken(f);
    TSeihinVersionList b({}, &broken);
    b.Execute(0);
    // Six entries are only the built-in and generated ones.
    EXPECT_EQ(b.Count, 6);
    EXPECT_TRUE(l.Names.empty());
}

} // namespace
