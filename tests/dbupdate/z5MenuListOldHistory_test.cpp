// The old main menu's tables and the lookup that names the screen of a position, in ordinary and in
// distributor installations.
#include "common/data/saved_globals.h"
#include "data/uAccModes.h"
#include "dbupdate/z5MenuListOldHistory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zr::dbupdate::menu_list_old_history_test {
namespace {

// The tables are read as pages of 20 positions: row i sits at page i/20+1, position i%20. For
// example, row 45 is page 3, position 5. So the 200-row table spans pages 1 to 10 and the 240-row
// table spans pages 1 to 12.
TEST(OldMenuListTest, TablesHoldEveryPositionOfTheirPagesInOrder) {
    struct Table {
        const char* Name;
        const std::vector<TMenuListRec>& Rows;
        std::size_t Size;
    };
    for (const Table& T : {Table{"up to 1000", OldMenuListUpTo1000(), 200},
                           Table{"above 1000", OldMenuListAbove1000(), 240}}) {
        SCOPED_TRACE(T.Name);
        // ASSERT_EQ leaves the test at the first table whose length is off, so the row checks
        // never index a table of another size.
        ASSERT_EQ(T.Rows.size(), T.Size);
        for (std::size_t i = 0; i < T.Rows.size(); ++i) {
            const TMenuListRec& Rec = T.Rows[i];
            SCOPED_TRACE(i);
            EXPECT_EQ(Rec.PageNo, static_cast<std::int32_t>(i / 20 + 1));
            EXPECT_EQ(Rec.MenuNo, static_cast<std::int32_t>(i % 20));
            // A MenuId of -1 marks an empty position, and only an empty position has no screen
            // name; such a position must also carry no option.
            EXPECT_EQ(Rec.MenuId == -1, Rec.ProcId.empty());
            EXPECT_EQ(Rec.Reserve1, 0);
            EXPECT_EQ(Rec.Reserve2, "");
            EXPECT_EQ(Rec.Reserve3, 0);
            if (Rec.ProcId.empty()) {
                EXPECT_EQ(Rec.ProcOption, "");
            }
        }
    }
}

// By these cases level 1000 takes the lower table, as level 5 does. Case 1000 at 1.17 with oem 1
// gives a distributor screen, while 1500 at 1.19 gives none. Pages 11 and 12 name screens only
// above 1000, matching the 240-row table.
TEST(OldMenuListTest, LookupNamesTheScreenOfAPosition) {
    // OemKind is a global that the loop sets for each case, and Globals is held across the whole
    // loop.
    test::SavedGlobals Globals;
    struct Case {
        std::int32_t Level, Page, Menu;
        byte Oem;
        const char* ProcId;
        const char* ProcOption;
    };
    const std::vector<Case> Cases = {
        {5, 1, 0, 0, "XqSiwake", "SyoriType=1"},
        {1500, 1, 0, 0, "XqSiwake", "SyoriType=1"},
        {1000, 1, 1, 0, "XqSiwake", "SyoriType=0"},
        {1001, 1, 1, 0, "XqSiwake", "SyoriType=0"},
        {5, 2, 5, 0, "XqKojinKessansyo", ""},
        {1500, 2, 5, 0, "XqCashFlow", ""},
        {5, 2, 4, 0, "", ""},
        {1500, 2, 4, 0, "XqMBHokukuKansa", ""},
        {1500, 2, 10, 0, "XqNendoKousin", ""},
        {5, 4, 4, 0, "XqKeieiBunseki", ""},
        {1500, 4, 4, 0, "XqKeieiBunseki2", ""},
        {1500, 5, 2, 0, "XqMBKamoku2", ""},
        {5, 11, 0, 0, "", ""},
        {1500, 11, 0, 0, "XqFuzokuKikan", ""},
        {1500, 11, 9, 0, "XqFuzokuM09", ""},
        {1500, 11, 14, 0, "XqFuzokuR05", ""},
        {1500, 11, 15, 0, "", ""},
        {5, 6, 7, 0, "XqSiwakeText", "SyoriType=0"},
        {5, 7, 0, 0, "XqUtiwake01", ""},
        {5, 7, 16, 0, "XqUtiwake17", ""},
        {5, 7, 17, 0, "", ""},
        {1500, 7, 16, 0, "XqUtiwake17", ""},
        {5, 8, 13, 0, "XqDataTusin", "SyoriType=8"},
        {5, 10, 0, 0, "XqVelmora1", ""},
        {1500, 10, 0, 0, "", ""},
        {1500, 10, 10, 0, "XqHikakuSuiihyo", ""},
        {1500, 12, 0, 0, "XqGenkaHaifuSettei", ""},
        {1500, 12, 11, 0, "XqGenkaKeisan11", ""},
        {1500, 12, 12, 0, "", ""},
        // Four positions of page 1 are the distributor's own, below level 1000 only.
        {5, 1, 15, 0, "", ""},
        {5, 1, 15, 1, "XqHalvorenSiwake", "SyoriType=1"},
        {5, 1, 15, 2, "XqHalvorenSiwake", "SyoriType=1"},
        {1000, 1, 17, 1, "XqKobetuIchiranhyo", ""},
        {5, 1, 18, 1, "XqKobetuMeisaihyo", ""},
        {5, 1, 19, 1, "XqKobetuMotocho", ""},
        {5, 1, 16, 1, "", ""},
        {5, 1, 0, 1, "XqSiwake", "SyoriType=1"},
        {1500, 1, 15, 0, "", ""},
        {1500, 1, 15, 1, "", ""},
        {1500, 1, 19, 1, "", ""},
        // Outside the pages.
        {5, 0, 0, 0, "", ""},
        {5, 13, 0, 0, "", ""},
        {1500, 13, 0, 0, "", ""},
        {5, 1, 20, 0, "", ""},
        {5, 2, -1, 0, "", ""},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(std::to_string(C.Level) + " " + std::to_string(C.Page) + "." + std::to_string(C.Menu) +
                     " oem " + std::to_string(C.Oem));
        // The installation kind reaches the lookup only through the global OemKind, so it is set
        // before each call.
        OemKind = C.Oem;
        // Both outputs start as "old", so a case expecting "" shows that the lookup cleared them
        // rather than leaving them untouched.
        std::string ProcId = "old", ProcOption = "old";
        GetOldMenuProcId(C.Level, C.Page, C.Menu, ProcId, ProcOption);
        EXPECT_EQ(ProcId, C.ProcId);
        EXPECT_EQ(ProcOption, C.ProcOption);
    }
}

} // namespace
} // namespace zr::dbupdate::menu_list_old_history_test
