/*
 * Rebuilds the old main menu as two tables of screen names by page and position, and answers which
 * screen a position started for a given job level. EmptyPages lays out numbered rows, Put fills
 * one row by its computed index, and PutAll applies a list of single positions and then runs of
 * numbered screens. The table for levels above 1000 starts as a copy of the lower table, grows to
 * 12 pages and is overlaid with its own differences. Each table is built once on first use and
 * kept in a function-local static. GetOldMenuProcId picks a table by level, finds the row, and
 * lets distributor installations override four page-1 positions.
 */
#include "dbupdate/z5MenuListOldHistory.h"

#include "data/uAccFunction2.h"
#include "dbupdate/DbUpdateList.h"

#include <array>
#include <cstdio>

namespace zr::dbupdate {

namespace {

// Every row index depends on this: the row of page p and position m is (p - 1) x 20 + m.
constexpr std::int32_t kPositionsPerPage = 20;

// A screen at a page and position; the menu's numbers, kinds and captions are not needed here.
struct TPosition {
    std::int32_t PageNo;
    std::int32_t MenuNo;
    const char* ProcId;
    const char* ProcOption;
};

// The menu of job levels up to 1000.
constexpr TPosition kUpTo1000[] = {
    {1, 0, "XqSiwake", "SyoriType=1"},
    {1, 1, "XqSiwake", "SyoriType=0"},
    {1, 2, "XqMonitor", ""},
    {1, 3, "XqMotocho", "SyoriType=0"},
    {1, 4, "XqSisanhyo", ""},
    {1, 5, "XqNippou", ""},
    {1, 10, "XqDataGassan", ""},
    {2, 0, "XqHojinKessansyo", ""},
    {2, 1, "XqCashFlow", ""},
    {2, 2, "XqIkkatuPrint", ""},
    {2, 3, "XqGaikyosyo", ""},
    {2, 5, "XqKojinKessansyo", ""},
    {2, 6, "XqGenkaSyokyaku", ""},
    {2, 7, "XqTouzaChoseihyo", "SyoriType=0"},
    {2, 10, "XqNendoKousin", ""},
    {2, 11, "XqKurikosiChosei", ""},
    {2, 14, "XqIkkatuZeinuki", ""},
    {2, 15, "XqDensiChoubo", ""},
    {3, 0, "XqTaxKazeiSet", ""},
    {3, 1, "XqTaxSinkokusyo", ""},
    {3, 2, "XqTaxUtiwakesyo", ""},
    {3, 3, "XqTaxSyukeihyo", ""},
    {3, 4, "XqTaxSisanhyo", ""},
    {3, 5, "XqTaxSinkokusyoSyusei", ""},
    {4, 0, "XqSimulation", ""},
    {4, 1, "XqGetujiHikakuGraph", ""},
    {4, 2, "XqSankiHikakuGraph", ""},
    {4, 3, "XqSankiKamokuGraph", ""},
    {4, 4, "XqKeieiBunseki", ""},
    {4, 5, "XqSogoHikakuPL", ""},
    {4, 6, "XqYojitutaihi", ""},
    {4, 7, "XqYosoku", ""},
    {4, 8, "XqGetujiHikaku", ""},
    {4, 9, "XqSankiHikaku", ""},
    {4, 10, "XqBumonHikakuBL", ""},
    {4, 11, "XqSikinguri", ""},
    {4, 12, "XqSitenHikakuBL", ""},
    {4, 17, "XqKanendoZan", ""},
    {4, 18, "XqYosan", ""},
    {4, 19, "XqZenkamoku2", ""},
    {5, 0, "XqKihon2", ""},
    {5, 1, "XqBumon2", ""},
    {5, 2, "XqKamoku2", ""},
    {5, 3, "XqKaisizan2", ""},
    {5, 4, "XqBumKaisizan2", ""},
    {5, 5, "XqSitenGroup", ""},
    {5, 15, "XqCodeHenkou", ""},
    {6, 0, "XqCodeTaikei", ""},
    {6, 1, "XqOperator", ""},
    {6, 5, "XqSiwakeText", "SyoriType=2"},
    {6, 6, "XqSiwakeText", "SyoriType=1"},
    {6, 7, "XqSiwakeText", "SyoriType=0"},
    {6, 10, "XqSiwakeJisyoCP", ""},
    {6, 11, "XqSiwakeJisyoEx", "SyoriType=0"},
    {6, 12, "XqSiwakeJisyoEx", "SyoriType=1"},
    {6, 13, "XqBookmarkSet", ""},
    {6, 15, "XqSiwakeSyufuku", ""},
    {6, 19, "XqChouboSet", ""},
    {7, 19, "XqUtiwakeAll", ""},
    {8, 0, "XqDataTusin", "SyoriType=1"},
    {8, 1, "XqDataTusin", "SyoriType=2"},
    {8, 2, "XqTusinSettei", "SyoriType=1"},
    {8, 5, "XqOmuHozn", "SyoriType=1"},
    {8, 6, "XqOmuHozn", "SyoriType=2"},
    {8, 10, "XqDataTusin", "SyoriType=3"},
    {8, 11, "XqDataTusin", "SyoriType=4"},
    {8, 12, "XqTusinSettei", "SyoriType=2"},
    {8, 13, "XqDataTusin", "SyoriType=8"},
    {8, 14, "XqDataTusin", "SyoriType=5"},
    {9, 0, "XqKansa", ""},
    {9, 1, "XqOASettei", ""},
    {9, 2, "XqAoInfo", ""},
    {9, 3, "XqVelmoMenuCtl", ""},
    {9, 4, "XqAoProMenu", ""},
    {10, 0, "XqVelmora1", ""},
    {10, 1, "XqVelmora_HendouSoneki", ""},
    {10, 10, "XqHikakuSuiihyo", ""},
};

// Where the menu of job levels above 1000 differs from the one below; an empty name empties the
// position.
constexpr TPosition kAbove1000[] = {
    {2, 0, "XqMBKessansyo", ""},
    {2, 1, "XqMBKessansyoSisetsu", ""},
    {2, 2, "XqMBHokukuJigyo", ""},
    {2, 3, "XqMBHokukuZaisan", ""},
    {2, 4, "XqMBHokukuKansa", ""},
    {2, 5, "XqCashFlow", ""},
    {2, 6, "XqIkkatuPrint", ""},
    {2, 7, "XqGaikyosyo", ""},
    {2, 8, "XqGenkaSyokyaku", ""},
    {2, 9, "XqTouzaChoseihyo", "SyoriType=0"},
    {4, 4, "XqKeieiBunseki2", ""},
    {4, 7, "XqYosoku2", ""},
    {4, 18, "XqYosan2", ""},
    {5, 2, "XqMBKamoku2", ""},
    {10, 0, "", ""},
    {10, 1, "", ""},
    {11, 0, "XqFuzokuKikan", ""},
    {11, 19, "XqFuzokuIkkatu", ""},
    {12, 0, "XqGenkaHaifuSettei", ""},
};

// The positions distributor installations started their own screens from (levels up to 1000).
constexpr TPosition kDistributor[] = {
    {1, 15, "XqHalvorenSiwake", "SyoriType=1"},
    {1, 17, "XqKobetuIchiranhyo", ""},
    {1, 18, "XqKobetuMeisaihyo", ""},
    {1, 19, "XqKobetuMotocho", ""},
};

// "<Prefix>01" … : a run of numbered screens from a position on.
struct TNumberedRun {
    std::int32_t PageNo;
    std::int32_t FirstMenuNo;
    const char* Prefix;
    std::int32_t Count;
};
constexpr TNumberedRun kUpTo1000Runs[] = {{7, 0, "XqUtiwake", 17}};
constexpr TNumberedRun kAbove1000Runs[] = {
    {11, 1, "XqFuzokuM", 9}, {11, 10, "XqFuzokuR", 5}, {12, 1, "XqGenkaKeisan", 11}};

std::vector<TMenuListRec> EmptyPages(std::int32_t Pages) {
    std::vector<TMenuListRec> Table(static_cast<std::size_t>(Pages * kPositionsPerPage));
    for (std::size_t i = 0; i < Table.size(); ++i) {
        // Pages count from 1 and positions from 0: row 0 is page 1 position 0, row 19 is page 1
        // position 19, row 20 is page 2 position 0.
        Table[i].PageNo = static_cast<std::int32_t>(i) / kPositionsPerPage + 1;
        Table[i].MenuNo = static_cast<std::int32_t>(i) % kPositionsPerPage;
    }
    return Table;
}

void Put(std::vector<TMenuListRec>& Table, std::int32_t PageNo, std::int32_t MenuNo, std::string ProcId,
         std::string ProcOption) {
    // Page 2 position 5 lands on row 25. A page or position outside the table makes at() throw
    // std::out_of_range instead of writing elsewhere.
    TMenuListRec& Rec = Table.at(static_cast<std::size_t>((PageNo - 1) * kPositionsPerPage + MenuNo));
    // A named screen gets menu number 0 and an empty name gets -1, so an overlay entry with an
    // empty name turns the row back into an empty position.
    Rec.MenuId = ProcId.empty() ? -1 : 0;
    Rec.ProcId = std::move(ProcId);
    Rec.ProcOption = std::move(ProcOption);
}

// Single positions go first and numbered runs after, so a run overwrites any single entry at the
// same position.
template <std::size_t N, std::size_t R>
void PutAll(std::vector<TMenuListRec>& Table, const TPosition (&Positions)[N], const TNumberedRun (&Runs)[R]) {
    for (const TPosition& P : Positions)
        Put(Table, P.PageNo, P.MenuNo, P.ProcId, P.ProcOption);
    for (const TNumberedRun& Run : Runs) {
        for (std::int32_t n = 1; n <= Run.Count; ++n) {
            char Name[48];
            // %02d pads to two digits, so the run of 17 on page 7 yields XqUtiwake01 to
            // XqUtiwake17 at positions 0 to 16.
            std::snprintf(Name, sizeof Name, "%s%02d", Run.Prefix, n);
            Put(Table, Run.PageNo, Run.FirstMenuNo + n - 1, Name, "");
        }
    }
}

std::vector<TMenuListRec> MakeUpTo1000() {
    // Ten pages give the 200 rows of the lower table.
    std::vector<TMenuListRec> Table = EmptyPages(10);
    PutAll(Table, kUpTo1000, kUpTo1000Runs);
    return Table;
}

std::vector<TMenuListRec> MakeAbove1000() {
    std::vector<TMenuListRec> Table = MakeUpTo1000();
    const std::vector<TMenuListRec> More = EmptyPages(12);
    // More has 240 rows; skipping its first 200 appends only pages 11 and 12, so the first ten
    // pages keep the lower table's screens.
    Table.insert(Table.end(), More.begin() + static_cast<std::ptrdiff_t>(Table.size()), More.end());
    // The overlay then replaces or empties rows in place. Page 10 positions 0 and 1 become empty,
    // and pages 11 and 12 get their screens and numbered runs.
    PutAll(Table, kAbove1000, kAbove1000Runs);
    return Table;
}

// The first row of the table at that page and position, or none.
const TMenuListRec* Find(const std::vector<TMenuListRec>& Table, std::int32_t PageNo, std::int32_t MenuNo) {
    // This is a linear scan rather than index arithmetic, so a page or position outside the table
    // yields null instead of throwing.
    for (const TMenuListRec& Rec : Table)
        if (Rec.PageNo == PageNo && Rec.MenuNo == MenuNo)
            return &Rec;
    return nullptr;
}

} // namespace

const std::vector<TMenuListRec>& OldMenuListUpTo1000() {
    // Built on the first call only; C++ guarantees the static is initialized once even with
    // concurrent callers.
    static const std::vector<TMenuListRec> Table = MakeUpTo1000();
    return Table;
}

const std::vector<TMenuListRec>& OldMenuListAbove1000() {
    static const std::vector<TMenuListRec> Table = MakeAbove1000();
    return Table;
}

void GetOldMenuProcId(std::int32_t LevelNo, std::int32_t PageNo, std::int32_t MenuNo, std::string& ProcId,
                      std::string& ProcOption) {
    // Clearing first means a position absent from the table returns two empty strings rather than
    // the caller's earlier values.
    ProcId.clear();
    ProcOption.clear();
    // Level 1000 itself uses the lower table; only levels strictly above 1000 use the 12-page one.
    const bool High = LevelNo > 1000;
    if (const TMenuListRec* Rec = Find(High ? OldMenuListAbove1000() : OldMenuListUpTo1000(), PageNo, MenuNo)) {
        ProcId = Rec->ProcId;
        // Only what FindNameValueLine returns for the SyoriType name is passed on, not the whole
        // option text.
        ProcOption = uAccFunction2::FindNameValueLine(Rec->ProcOption, "SyoriType");
    }
    // The distributor positions apply only below or at level 1000 and only when IsDistributor() is
    // true. Otherwise the table's answer stands.
    if (High || !IsDistributor())
        return;
    for (const TPosition& P : kDistributor) {
        if (P.PageNo == PageNo && P.MenuNo == MenuNo) {
            // A match replaces both outputs, and the option is taken as written rather than
            // through FindNameValueLine. For example, page 1 position 15 yields XqHalvorenSiwake
            // with "SyoriType=1".
            ProcId = P.ProcId;
            ProcOption = P.ProcOption;
        }
    }
}

} // namespace zr::dbupdate
