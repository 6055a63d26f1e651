// The receive side's rules without a database: transfer names, the catalogue table and row of a data
// folder, the combined-kind refusals, the combined-data settings after a receive and the lines of the
// received-data comparison.
#include "comm/z5DataTusinReceiveRules.h"
#include "common/data/saved_globals.h"
#include "data/uAccDM.h"
#include "data/uAccModes.h"

#include <gtest/gtest.h>

namespace zr::tusin {
namespace {

// Checks the receive side's rules as tables of inputs and expected results: which transfer names a
// kind uses, which catalogue table and row a data folder gives, when a combined data set refuses
// another kind, which combined settings a receive writes back, and which comparison lines and
// refusals two data-information records give. SCOPED_TRACE tags each failed expectation with its
// case. Only the catalogue-row test touches a global, SysDef.DataRoot, which it sets before its
// cases run.
TEST(ReceiveRules, TransferNamesByKind) {
    struct Case {
        int kind;
        TTransferNames names;
    } cases[] = {
        {2, {"vqacc.fbk", "vqacc.lzh", "vqacc.wen"}},
        {4, {"vqacc.fbk", "vqacc.lzh", "vqacc.wen"}},
        {20, {"vuzaz.fbk", "vuzaz.lzh", "vuzaz.wen"}},
        {21, {"vuzaz.fbk", "vuzaz.lzh", "vuzaz.wen"}},
        {22, {"vuzaz.fbk", "vuzaz.lzh", "vuzaz.wen"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // The second argument is the same in every case, yet kinds 2 and 4 give the vqacc names
        // while 20 to 22 give the vuzaz names, so across these cases the kind chooses the stem of
        // all three names.
        const TTransferNames n = TransferNamesOf(c.kind, "vqacc.fbk");
        EXPECT_EQ(n.Backup, c.names.Backup);
        EXPECT_EQ(n.Archive, c.names.Archive);
        EXPECT_EQ(n.Transfer, c.names.Transfer);
    }
}

TEST(ReceiveRules, ClientServerCatalogueTable) {
    struct Case {
        const char* folder;
        const char* sysDir;
        const char* table;
    } cases[] = {
        {"/srv/zr/data/0012", "/srv/zr/data", "DATALIST"},
        {"/SRV/ZR/Data/0012", "/srv/zr/data/", "DATALIST"},       // case folded, trailing "/" ignored
        {"/srv/zr/data/0012/03", "/srv/zr/data", "DATALIST"},
        {"/srv/zr/data", "/srv/zr/data", "DATALIST_EX"},          // the folder itself is no data set below it
        {"/srv/zr/database/0012", "/srv/zr/data", "DATALIST_EX"}, // a sibling that starts alike
        {"/home/office/books/0001", "/srv/zr/data", "DATALIST_EX"},
        {"/srv/zr/data/0012", "", "DATALIST_EX"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        // A folder gives DATALIST only when it lies strictly below sysDir as whole path
        // components; a sibling such as /srv/zr/database shares the text prefix but not the
        // component, so it, sysDir itself and an empty sysDir all give DATALIST_EX.
        EXPECT_EQ(CatalogueTableOf(c.folder, c.sysDir), c.table);
    }
}

TEST(ReceiveRules, StandAloneCatalogueRowOfADataFolder) {
    test::SavedGlobals globals;
    SysDef.DataRoot = "/root/zr";
    struct Case {
        const char* folder;
        bool distributed;
        TCatalogueKey::TKind kind;
        int rec;
        const char* member;
    } cases[] = {
        {"/root/zr/data/0012", false, TCatalogueKey::Entry, 12, ""},
        {"/root/zr/data/0012", true, TCatalogueKey::Invalid, 0, ""},      // no member below the entry
        {"/root/zr/data/0012/03", true, TCatalogueKey::Member, 12, "03"},
        {"/root/zr/data/0012/003", true, TCatalogueKey::Member, 12, "003"},
        {"/root/zr/data/0012/0003x", true, TCatalogueKey::Invalid, 0, ""},
        {"/root/zr/data/0012/3", true, TCatalogueKey::Invalid, 0, ""},
        {"/root/zr/data/00a2/03", true, TCatalogueKey::Invalid, 0, ""},   // a parent that is no number
        {"/root/zr/data/ab12", false, TCatalogueKey::Invalid, 0, ""},
        {"/root/zr/other/0012", false, TCatalogueKey::Invalid, 0, ""},    // no "data" component
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        std::string first, second;
        TDM::SplitDataPath(c.folder, first, second);
        // A bare four-digit folder is an Entry only when not distributed. A distributed one needs
        // a member of two or three digits below a numeric parent, so 03 and 003 pass while 3,
        // 0003x and a parent of 00a2 give Invalid.
        const TCatalogueKey key = StandAloneCatalogueKey(first, second, c.distributed);
        EXPECT_EQ(key.Kind, c.kind);
        // Rec and MemberName are compared only for valid keys, because the table states nothing
        // about what an Invalid key holds.
        if (c.kind != TCatalogueKey::Invalid) {
            EXPECT_EQ(key.Rec, c.rec);
            EXPECT_EQ(key.MemberName, c.member);
        }
    }
}

TEST(ReceiveRules, CombinedDataSetsRefuseOtherKinds) {
    struct Case {
        int open, received;
        const char* warning;
    } cases[] = {
        {gkCombined, gkNormal, "現在の処理データは、合算データですが、受信したデータは、通常データなので、復元出来ません。"},
        {gkCombined, gkCombinedBranch,
         "現在の処理データは、合算データですが、受信したデータは、合算本支店データなので、復元出来ません。"},
        {gkCombined, gkMember, "現在の処理データは、合算データですが、受信したデータは、分散データなので、復元出来ません。"},
        {gkCombinedBranch, gkNormal,
         "現在の処理データは、合算本支店データですが、受信したデータは、通常データなので、復元出来ません。"},
        {gkCombinedBranch, gkCombined,
         "現在の処理データは、合算本支店データですが、受信したデータは、合算データなので、復元出来ません。"},
        {gkCombinedBranch, gkMember,
         "現在の処理データは、合算本支店データですが、受信したデータは、分散データなので、復元出来ません。"},
        {gkCombined, gkCombined, ""},
        {gkCombinedBranch, gkCombinedBranch, ""},
        {gkNormal, gkNormal, ""},
        {gkNormal, gkCombined, ""},
        {gkNormal, gkCombinedBranch, ""},
        {gkNormal, gkMember, ""},
        {gkMember, gkNormal, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.open) + " <- " + std::to_string(c.received));
        // Only an open combined or combined-branch data set refuses, and only a received kind
        // other than its own. A normal or member data set takes any kind, and an empty string
        // means no refusal.
        EXPECT_EQ(CombinedKindRefusal(c.open, c.received), c.warning);
    }
}

TEST(ReceiveRules, CombinedSettingsAfterAReceive) {
    struct Case {
        bool standAlone;
        const char* savedKind;
        const char* savedCount;
        const char* receivedKind;
        bool write;
        const char* kind;
        const char* count;
    } cases[] = {
        {true, "1", "3", "0", true, "1", "3"},
        {true, "2", "4", "10", true, "2", "4"},
        {true, "10", "2", "0", true, "10", "2"},
        {true, "0", "0", "10", true, "0", "0"},
        {true, "0", "0", "1", false, "", ""},
        {true, "0", "0", "0", false, "", ""},
        {true, "", "", "10", false, "", ""},   // nothing was saved
        {true, "7", "1", "10", false, "", ""},
        {false, "1", "3", "10", true, "0", "0"},
        {false, "", "", "2", true, "0", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.standAlone ? "stand-alone " : "client/server ") + c.savedKind + "/" + c.receivedKind);
        // In stand-alone mode the saved pair is written back when the saved kind is 1, 2 or 10, or
        // when it is 0 and the received kind is 10; an empty saved kind, or one such as 7, writes
        // nothing. Both client/server rows write 0 and 0 whatever was saved.
        const TCombinedWrite w = CombinedSettingsAfterReceive(c.standAlone, c.savedKind, c.savedCount, c.receivedKind);
        EXPECT_EQ(w.Write, c.write);
        if (c.write) {
            EXPECT_EQ(w.Kind, c.kind);
            EXPECT_EQ(w.Count, c.count);
        }
    }
    // The received kind is needed only in stand-alone mode with a saved kind of 0, the one saved
    // kind above whose outcome turns on what was received.
    EXPECT_TRUE(NeedsReceivedCombinedKind(true, "0"));
    EXPECT_FALSE(NeedsReceivedCombinedKind(true, "1"));
    EXPECT_FALSE(NeedsReceivedCombinedKind(false, "0"));
}

// Fills only the company name, the start and end of the term and the journal count; every other
// field keeps its default.
TDataInfomationRec info(const std::string& name, const std::string& start, const std::string& end, int journals) {
    TDataInfomationRec r;
    r.SHOUGOU = name;
    r.KISHU = start;
    r.KIMATU = end;
    r.TOTALSIWAKE = journals;
    return r;
}

TEST(ReceiveRules, ComparisonLinesAndRefusals) {
    const TDataInfomationRec local = info("ザルミ商事株式会社", "2024/04/01", "2025/03/31", 1200);
    struct Case {
        const char* name;
        TDataInfomationRec source;
        std::vector<std::string> lines;
    } cases[] = {
        {"same", local, {}},
        {"more journals", info("ザルミ商事株式会社", "2024/04/01", "2025/03/31", 1500), {}},
        {"other company",
         info("別会社", "2024/04/01", "2025/03/31", 1200),
         {"会社名に違いがありました。", "　【復元元】：別会社", "　【復元先】：ザルミ商事株式会社", ""}},
        {"fewer journals",
         info("ザルミ商事株式会社", "2024/04/01", "2025/03/31", 999),
         {"仕訳件数(修正・削除仕訳含む)が減っています。", "　【復元元】：999 件", "　【復元先】：1,200 件", ""}},
        {"every item",
         info("別会社", "2023/04/01", "2024/03/31", 0),
         {"会社名に違いがありました。", "　【復元元】：別会社", "　【復元先】：ザルミ商事株式会社", "",
          "期首に違いがありました。", "　【復元元】：2023/04/01", "　【復元先】：2024/04/01", "",
          "期末に違いがありました。", "　【復元元】：2024/03/31", "　【復元先】：2025/03/31", "",
          "仕訳件数(修正・削除仕訳含む)が減っています。", "　【復元元】：0 件", "　【復元先】：1,200 件", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every source and target here carries information, so none is refused.
        EXPECT_EQ(InfoRecordRefusal("復元", c.source, local), "");
        // Each difference adds a heading, the source value, the target value and an empty line, in
        // the order name, start, end, journals. Journals count only when the source has fewer, so
        // 1500 against 1200 adds nothing. Counts get thousands separators: 1200 shows as 1,200
        // while 999 stays as it is.
        EXPECT_EQ(DifferenceLines("復元", c.source, local, false), c.lines);
    }
    const TDataInfomationRec empty;
    // An empty source is reported before the target even when both are empty, and only the
    // source's message ends with \r.
    EXPECT_EQ(InfoRecordRefusal("復元", empty, local), "復元処理元のデータ情報が不正です。\r");
    EXPECT_EQ(InfoRecordRefusal("復元", local, empty), "復元処理先のデータ情報が不正です。");
    EXPECT_EQ(InfoRecordRefusal("復元", empty, empty), "復元処理元のデータ情報が不正です。\r");
    // One of the three is enough to count as information.
    EXPECT_EQ(InfoRecordRefusal("復元", info("", "", "2025/03/31", 0), local), "");
}

} // namespace
} // namespace zr::tusin
