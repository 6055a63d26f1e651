// The plain decisions of the shared-data dialog's copy and paste: the copy's name cut at 40 CP932
// bytes, the collation lines of two information records, and which way a paste goes for a target.
#include "datasets/z5ServerSentakuCopy.h"

#include <gtest/gtest.h>

namespace zr::serverrules {
namespace {

TEST(ServerCopyRulesTest, TheCopysNameIsCutAtFortyBytesWithoutHalfACharacter) {
    const std::string nineteen = "あいうえおかきくけこさしすせそたちつて";   // 38 bytes
    struct Case {
        const char* label;
        std::string name, expected;
    };
    for (const Case& c : {Case{"short", "ＡＢＣ", "ＡＢＣ～コピー"},
                          Case{"38 bytes: one full-width character of the suffix fits", nineteen, nineteen + "～"},
                          Case{"39 bytes: the half suffix character becomes a blank and is trimmed", "a" + nineteen,
                               "a" + nineteen},
                          Case{"40 bytes: nothing of the suffix", nineteen + "ab", nineteen + "ab"},
                          Case{"blanks at both ends go, inner ones stay", "　共有 商事　", "共有 商事　～コピー"},
                          Case{"no name", "", "～コピー"}}) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(CopyName(c.name), c.expected);
    }
}

TEST(ServerCopyRulesTest, TheCollationListsEachDifferenceAndFewerJournalEntriesOnly) {
    TDataInfomationRec base;
    base.SHOUGOU = "共有商事株式会社";
    base.KISHU = "2024/04/01";
    base.KIMATU = "2025/03/31";
    base.TOTALSIWAKE = 1234;
    struct Case {
        const char* label;
        void (*change)(TDataInfomationRec& target);
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"nothing differs", [](TDataInfomationRec&) {}, {}},
        {"another company",
         [](TDataInfomationRec& t) { t.SHOUGOU = "別会社"; },
         {"会社名に違いがありました。", "　【貼り付け元】：共有商事株式会社", "　【貼り付け先】：別会社", ""}},
        {"another period",
         [](TDataInfomationRec& t) {
             t.KISHU = "2023/04/01";
             t.KIMATU = "2024/03/31";
         },
         {"期首に違いがありました。", "　【貼り付け元】：2024/04/01", "　【貼り付け先】：2023/04/01", "",
          "期末に違いがありました。", "　【貼り付け元】：2025/03/31", "　【貼り付け先】：2024/03/31", ""}},
        {"the target has more entries",
         [](TDataInfomationRec& t) { t.TOTALSIWAKE = 56789; },
         {"仕訳件数(修正・削除仕訳含む)が減っています。", "　【貼り付け元】：1,234 件", "　【貼り付け先】：56,789 件", ""}},
        {"the target has fewer entries", [](TDataInfomationRec& t) { t.TOTALSIWAKE = 12; }, {}},
        {"everything at once, in order",
         [](TDataInfomationRec& t) {
             t.SHOUGOU = "別";
             t.KIMATU = "2025/12/31";
             t.TOTALSIWAKE = 2000;
         },
         {"会社名に違いがありました。", "　【貼り付け元】：共有商事株式会社", "　【貼り付け先】：別", "",
          "期末に違いがありました。", "　【貼り付け元】：2025/03/31", "　【貼り付け先】：2025/12/31", "",
          "仕訳件数(修正・削除仕訳含む)が減っています。", "　【貼り付け元】：1,234 件", "　【貼り付け先】：2,000 件", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TDataInfomationRec target = base;
        c.change(target);
        EXPECT_EQ(CollateDataInfo("貼り付け", base, target), c.lines);
    }
}

TEST(ServerCopyRulesTest, APasteGoesOnlyToAnotherFreeOrDamagedAreaAndNeverOntoCloudShareData) {
    struct Case {
        const char* label;
        std::string source, target;
        bool restricted;
        std::int32_t cloud;
        PasteTarget expected;
    };
    for (const Case& c : {Case{"another area", "/m/z/r/sv0001/", "/m/z/r/sv0003", true, 0, PasteTarget::ReadState},
                          Case{"the source itself", "/m/z/r/sv0001/", "/m/z/r/sv0001", false, 0, PasteTarget::Nothing},
                          Case{"the source itself, written otherwise", "/m/z/r/sv0001/", "/m/z/r/./sv0001/", true, 1,
                               PasteTarget::Nothing},
                          Case{"a cloud-share target", "/m/z/r/sv0001/", "/m/z/r/sv0003", true, 1,
                               PasteTarget::RefuseCloud},
                          Case{"a cloud-share target without the restrictions", "/m/z/r/sv0001/", "/m/z/r/sv0003",
                               false, 1, PasteTarget::ReadState}}) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(DecidePasteTarget(c.source, c.target, c.restricted, c.cloud), c.expected);
    }
    struct State {
        std::int32_t status;
        PasteConsent expected;
    };
    for (const State& s : {State{1, PasteConsent::Collate}, State{10, PasteConsent::ConfirmDamaged},
                           State{2, PasteConsent::Stop}, State{6, PasteConsent::Stop}, State{7, PasteConsent::Stop},
                           State{0, PasteConsent::Stop}}) {
        SCOPED_TRACE(s.status);
        EXPECT_EQ(ConsentFor(s.status), s.expected);
    }
    EXPECT_TRUE(FetchesCloudCopy(true, 1));
    EXPECT_FALSE(FetchesCloudCopy(false, 1));
    EXPECT_FALSE(FetchesCloudCopy(true, 0));
}

} // namespace
} // namespace zr::serverrules
