/*
 * Builds the work steps 8.0.2 and 8.0.3 do after their script, on the data set. Each step chooses
 * its files by the medical flag. Its Post then runs SQL built here: budget groups, evaluation
 * rules and account rate settings. For 8.0.2, the menu slots of JOBCONTROL are also turned into
 * procedure IDs in JOBCONTROL2. The screen tables map a page and menu number to a procedure.
 * DatasetMenuProcId layers them: breakdown page or base table first, then the medical page 3, then
 * the distributor's page 2.
 */
#include "dbupdate/dataset/Step_8_0_0.h"

#include "data/uAccDM.h"
#include "data/uAccRecord.h"
#include "platform/fb/statement.h"

#include <algorithm>
#include <cstdio>

namespace zr::dbupdate::dataset {

namespace {

// These values are compared with AccInf.DATATYPE.
constexpr std::int32_t kCorporation = 1, kIndividual = 2, kMedical = 3;

// One menu slot, given by page and menu number, and the procedure ID and option it runs.
struct TScreen {
    std::int32_t PageNo;
    std::int32_t MenuNo;
    const char* ProcId;
    const char* ProcOption;
};

// Lookup scans in order, and the first entry whose page and menu match wins.
constexpr TScreen kBaseMenu[] = {
    {0, 0, "XqVelmora1", ""},
    {0, 1, "XqYojituHendoPL", ""},
    {0, 10, "XqHikakuSuiihyo", ""},
    {0, 19, "XqTusinSettei", ""},
    {1, 0, "XqSimulation", ""},
    {1, 1, "XqGetujiHikakuGraph", ""},
    {1, 2, "XqSankiHikakuGraph", ""},
    {1, 3, "XqSankiKamokuGraph", ""},
    {1, 4, "XqKeieiBunseki2", ""},
    {1, 5, "XqSogoHikakuPL", ""},
    {1, 6, "XqYojitutaihi", ""},
    {1, 7, "XqYosoku2", ""},
    {1, 8, "XqGetujiHikaku", ""},
    {1, 9, "XqSankiHikaku", ""},
    {1, 10, "XqBumonHikakuBL", ""},
    {1, 11, "XqSikinguri", ""},
    {1, 12, "XqSitenHikakuBL", ""},
    {1, 19, "XqZenkamoku2", ""},
    {2, 0, "XqSiwake", "SyoriType=0"},
    {2, 1, "XqMonitor", ""},
    {2, 2, "XqMotocho", "SyoriType=0"},
    {2, 3, "XqSisanhyo", ""},
    {3, 0, "XqHojinKessansyo", ""},
    {3, 1, "XqCashFlow", ""},
    {3, 2, "XqIkkatuPrint", ""},
    {3, 3, "XqGaikyosyo", ""},
    {3, 5, "XqKojinKessansyo", ""},
    {3, 6, "XqGenkaSyokyaku", ""},
    {3, 7, "XqTouzaChoseihyo", ""},
    {3, 10, "XqTaxSinkokusyo", ""},
    {3, 11, "XqTaxUtiwakesyo", ""},
    {3, 12, "XqTaxSyukeihyo", ""},
    {3, 13, "XqTaxSisanhyo", ""},
    {3, 15, "XqTaxSinkokusyoSyusei", ""},
    {4, 19, "XqUtiwakeAll", ""},
};

// Page 3 of a medical corporation.
constexpr TScreen kMedicalMenu[] = {
    {3, 0, "XqMBKessansyo", ""},     {3, 1, "XqMBKessansyoSisetsu", ""}, {3, 2, "XqMBHokukuJigyo", ""},
    {3, 3, "XqMBHokukuZaisan", ""},  {3, 4, "XqMBHokukuKansa", ""},      {3, 5, "XqCashFlow", ""},
    {3, 6, "XqIkkatuPrint", ""},     {3, 7, "XqGaikyosyo", ""},          {3, 8, "XqGenkaSyokyaku", ""},
    {3, 9, "XqTouzaChoseihyo", ""},  {3, 10, "XqTaxSinkokusyo", ""},     {3, 11, "XqTaxUtiwakesyo", ""},
    {3, 12, "XqTaxSyukeihyo", ""},   {3, 13, "XqTaxSisanhyo", ""},       {3, 15, "XqTaxSinkokusyoSyusei", ""},
};

// Page 2 of a distributor installation: its own ledger screens.
constexpr TScreen kDistributorMenu[] = {
    {2, 17, "XqKobetuIchiranhyo", ""},
    {2, 18, "XqKobetuMeisaihyo", ""},
    {2, 19, "XqKobetuMotocho", ""},
};

// The breakdown statements 01 to 17 on page 4, items 0 to 16.
constexpr std::int32_t kBreakdownPage = 4, kBreakdownCount = 17;

// On a miss the outputs are left as they were; the distributor overlay relies on this to keep the
// base result.
template <std::size_t N>
bool Lookup(const TScreen (&Table)[N], std::int32_t PageNo, std::int32_t MenuNo, std::string& ProcId,
            std::string& ProcOption) {
    for (const TScreen& S : Table)
        if (S.PageNo == PageNo && S.MenuNo == MenuNo) {
            ProcId = S.ProcId;
            ProcOption = S.ProcOption;
            return true;
        }
    return false;
}

// A budget group name and its account codes, each code inserted as its own row.
struct TGroup {
    const char* Name;
    std::vector<const char*> Codes;
};

struct TRule {
    const char* Code;
    const char* Name;
    bool Income;   // income and profit lines: 0.95/0 unfavourable, 1.05/1 favourable; costs the reverse
};

// Each code gives one KAMOKU_KOSEI_GROUP row whose third value is a single space. A group with two
// codes yields two INSERTs.
void AddGroups(std::vector<std::string>& Out, const std::vector<TGroup>& Groups) {
    for (const TGroup& G : Groups)
        for (const char* Code : G.Codes)
            Out.push_back(std::string("INSERT INTO KAMOKU_KOSEI_GROUP VALUES('") + G.Name + "','" + Code + "',' ')");
}

void AddRules(std::vector<std::string>& Out, const std::vector<TRule>& Rules) {
    for (const TRule& R : Rules)
        Out.push_back(EvaluationRuleInsert(R.Code, R.Name, R.Income));
}

// The first nine evaluation lines, shared by corporations and individuals.
const std::vector<TRule>& OrdinaryRules() {
    // Built once on first use and shared by both budget builders.
    static const std::vector<TRule> Rules{
        {"4800", "売上", true},     {"5100", "変動費", false},   {"5400", "限界利益", true},
        {"5600", "人件費", false},  {"5700", "固定費", false},   {"6200", "営業利益", true},
        {"7180", "営業外収益", true}, {"7280", "営業外費用", false}, {"7300", "経常利益", true},
    };
    return Rules;
}

} // namespace

// The lists are moved into the predicate and IryouHoujin is read at each call, not when the
// predicate is set. A file in the chosen list is left out, and an empty list leaves out nothing.
void LeaveOutByMedicalFlag(TFileStep& Step, std::vector<std::string> OnMedical, std::vector<std::string> OffMedical) {
    Step.Wanted = [On = std::move(OnMedical), Off = std::move(OffMedical)](const std::string& File) {
        const std::vector<std::string>& Out = AccInf.IryouHoujin == 1 ? On : Off;
        return std::find(Out.begin(), Out.end(), File) == Out.end();
    };
}

// For example, "4800","売上",true gives INSERT INTO VELMORA_YOJITU_HYOKARULE
// VALUES('4800','売上',0.95,0,1.05,1).
std::string EvaluationRuleInsert(const std::string& Code, const std::string& Name, bool Income) {
    return "INSERT INTO VELMORA_YOJITU_HYOKARULE VALUES('" + Code + "','" + Name + "'," +
           (Income ? "0.95,0,1.05,1)" : "1.05,1,0.95,0)");
}

// For example, "7200",false sets RATE1=1.05,KIND1=1,RATE2=0.95,KIND2=0 WHERE GROUPM1='7200'.
std::string AccountSettingUpdate(const std::string& GroupM1, bool Income) {
    return std::string("UPDATE KAMOKUMST SET ") +
           (Income ? "VELMORA_YOJITU_RATE1=0.95,VELMORA_YOJITU_KIND1=0,VELMORA_YOJITU_RATE2=1.05,VELMORA_YOJITU_KIND2=1"
                   : "VELMORA_YOJITU_RATE1=1.05,VELMORA_YOJITU_KIND1=1,VELMORA_YOJITU_RATE2=0.95,VELMORA_YOJITU_KIND2=0") +
           " WHERE GROUPM1='" + GroupM1 + "'";
}

void DatasetMenuProcId(std::int32_t DataType, bool Distributor, std::int32_t PageNo, std::int32_t MenuNo,
                       std::string& ProcId, std::string& ProcOption) {
    // Both outputs are cleared first, so an empty ProcId tells the caller the slot has no screen.
    ProcId.clear();
    ProcOption.clear();
    // Breakdown menus 0 to 16 on page 4 become XqUtiwake01 to XqUtiwake17; menu 4 gives
    // XqUtiwake05. Page 4 menu 19 falls through to the base table and gives XqUtiwakeAll.
    if (PageNo == kBreakdownPage && MenuNo >= 0 && MenuNo < kBreakdownCount) {
        char Name[16];
        // "XqUtiwake" plus two digits and the terminator fits in 16 bytes.
        std::snprintf(Name, sizeof Name, "XqUtiwake%02d", MenuNo + 1);
        ProcId = Name;
    } else {
        Lookup(kBaseMenu, PageNo, MenuNo, ProcId, ProcOption);
    }
    // For a medical data set, page 3 comes only from the medical table. For example, (3,5) gives
    // XqCashFlow instead of XqKojinKessansyo, and a slot missing from that table stays empty.
    if (DataType == kMedical && PageNo == 3) {
        ProcId.clear();
        ProcOption.clear();
        Lookup(kMedicalMenu, PageNo, MenuNo, ProcId, ProcOption);
    }
    // Only page 2 menus 17 to 19 match here, and a hit replaces the base entry.
    if (Distributor)
        Lookup(kDistributorMenu, PageNo, MenuNo, ProcId, ProcOption);
}

std::vector<std::string> BudgetStatements802(std::int32_t DataType, bool Distributor) {
    std::vector<std::string> Out;
    // Only corporations get statements; any other data type gets an empty list.
    if (DataType != kCorporation)
        return Out;
    // The distributor installation uses its own five-digit account codes for the same group names.
    if (Distributor)
        AddGroups(Out, {{"法人税等", {"98100", "98300", "98400", "98500"}},
                        {"減価償却費", {"55400", "68400"}},
                        {"短期借入金返済", {"31100"}},
                        {"長期借入金返済", {"37100"}},
                        {"期首期末棚卸",
                         {"49700", "49800", "50800", "50900", "59400", "59500", "59600", "59300", "59700", "59800",
                          "59900"}}});
    else
        AddGroups(Out, {{"法人税等", {"8301", "8302"}},
                        {"減価償却費", {"5606", "6204"}},
                        {"短期借入金返済", {"2103"}},
                        {"長期借入金返済", {"2202"}},
                        {"期首期末棚卸", {"5101", "5301", "5401", "5411", "5701", "5801"}}});
    AddRules(Out, OrdinaryRules());
    // These follow the nine ordinary rules, giving twelve rule rows in all.
    AddRules(Out, {{"8180", "特別利益", true}, {"8280", "特別損失", false}, {"8290", "税引前当期純利益", true}});
    // Groups 7100 and 8100 get income rates; 7200 and 8200 get cost rates.
    for (const auto& [Group, Income] : {std::pair{"7100", true}, {"7200", false}, {"8100", true}, {"8200", false}})
        Out.push_back(AccountSettingUpdate(Group, Income));
    return Out;
}

std::vector<std::string> BudgetStatements803(std::int32_t DataType, std::int32_t CodeType, bool Distributor) {
    std::vector<std::string> Out;
    // Only individuals get statements; any other data type gets an empty list.
    if (DataType != kIndividual)
        return Out;
    const TGroup Loans[] = {{"短期借入金返済", {Distributor ? "31100" : "2103"}},
                            {"長期借入金返済", {Distributor ? "37100" : "2202"}}};
    std::vector<TGroup> Groups;
    // Groups are added in this order: depreciation, then the two loan groups, then any further
    // groups.
    const auto WithLoans = [&](TGroup Depreciation, std::vector<TGroup> After) {
        Groups.push_back(std::move(Depreciation));
        Groups.insert(Groups.end(), std::begin(Loans), std::end(Loans));
        Groups.insert(Groups.end(), After.begin(), After.end());
    };
    // A code type not handled below, such as 3 for a distributor, adds no groups, but the rules
    // and rate settings are still added.
    if (!Distributor) {
        if (CodeType == 1 || CodeType == 3)
            WithLoans({"減価償却費", {"5606", "6202"}},
                      {{"期首期末棚卸", {"5101", "5301", "5401", "5411", "5701", "5801"}}});
        else if (CodeType == 2)
            WithLoans({"減価償却費", {"6202"}}, {});
        else if (CodeType == 4)
            WithLoans({"減価償却費", {"6204"}}, {{"期首期末棚卸", {"5101", "5301", "6301", "6302"}}});
    } else {
        if (CodeType == 1)
            WithLoans({"減価償却費", {"55400", "68400"}},
                      {{"期首期末棚卸",
                        {"49700", "49800", "50800", "50900", "59400", "59500", "59600", "59300", "59700", "59800",
                         "59900"}}});
        else if (CodeType == 2)
            WithLoans({"減価償却費", {"68400"}}, {});
        else if (CodeType == 4)
            WithLoans({"減価償却費", {"68400"}}, {{"期首期末棚卸", {"49700", "49800", "69300", "69400"}}});
    }
    AddGroups(Out, Groups);
    AddRules(Out, OrdinaryRules());
    AddRules(Out, {{"8400", "青申特別控除前所得", true}});
    Out.push_back(AccountSettingUpdate("7100", true));
    Out.push_back(AccountSettingUpdate("7200", false));
    return Out;
}

// Reads the menu slots of level 1200 for a medical data set and 200 for others. Every row is
// inserted at level 200, whatever level was read. The work runs on DM's DAT database and
// transaction, not on the step's statement, and does not commit.
void ConvertDatasetJobControl(std::int32_t DataType, bool Distributor) {
    fb::Statement Query(DM->IBDatabaseDAT, DM->IBTransactionDAT);
    fb::Statement Insert(DM->IBDatabaseDAT, DM->IBTransactionDAT);
    Query.setSql("SELECT LEVELNO,PAGENO,MENUNO FROM JOBCONTROL\nWHERE LEVELNO=:LEVELNO\nORDER BY PAGENO,MENUNO");
    Query.setInteger("LEVELNO", DataType == kMedical ? 1200 : 200);
    Insert.setSql("INSERT INTO JOBCONTROL2(LEVELNO,PROC_ID,PROC_OPTION)\nVALUES(:LEVELNO,:PROC_ID,:PROC_OPTION)");
    // Slots are read in page and menu order, so JOBCONTROL2 rows are inserted in that order.
    for (Query.open(); !Query.eof(); Query.next()) {
        std::string ProcId, ProcOption;
        DatasetMenuProcId(DataType, Distributor, Query.field("PAGENO").asInteger(), Query.field("MENUNO").asInteger(),
                          ProcId, ProcOption);
        // Slots with no known screen are skipped rather than inserted with an empty ID.
        if (ProcId.empty())
            continue;
        Insert.setInteger("LEVELNO", 200);
        Insert.setString("PROC_ID", ProcId);
        Insert.setString("PROC_OPTION", ProcOption);
        Insert.execute();
    }
    Query.close();
    Insert.close();
}

// Runs each statement in list order through the one Sql. Sql is closed only after the last one
// succeeds.
void ExecuteAll(fb::Statement& Sql, const std::vector<std::string>& Statements) {
    for (const std::string& Text : Statements) {
        Sql.setSql(Text);
        Sql.execute();
    }
    Sql.close();
}

void Step_8_0_2(TFileStep& Step) {
    LeaveOutByMedicalFlag(Step, {"vqzup01.sql", "vqzup02.sql"}, {"vqzup03.sql", "vqzup04.sql"});
    // PostOnDataSet marks Post to run against the data set after the script files.
    Step.PostOnDataSet = true;
    Step.Post = [](fb::Statement& Sql) {
        // The budget statements run before the job-control conversion, and all of them go through
        // the step's Sql.
        ExecuteAll(Sql, BudgetStatements802(AccInf.DATATYPE, IsDistributor()));
        ConvertDatasetJobControl(AccInf.DATATYPE, IsDistributor());
    };
}

void Step_8_0_3(TFileStep& Step) {
    // A medical data set leaves out vqzup01.sql; every other data set takes all files.
    LeaveOutByMedicalFlag(Step, {"vqzup01.sql"}, {});
    Step.PostOnDataSet = true;
    Step.Post = [](fb::Statement& Sql) {
        // Only an individual gets statements here, picked by its code type and the installation.
        ExecuteAll(Sql, BudgetStatements803(AccInf.DATATYPE, AccInf.CODETYPE, IsDistributor()));
    };
}

} // namespace zr::dbupdate::dataset
