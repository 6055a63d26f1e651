// Data-set steps 2.0.0 and 2.0.4 on data sets the chain brought to 1.0.5: the account, budget and
// dictionary changes, the budget, trial-balance and carry-forward procedures, the kana index of a new
// branch, and the journal update and settings of the cash-book exchange.
#include "common/test_database.h"
#include "data/uAccDM.h"
#include "data/uAccRecord.h"
#include "dbupdate/DbUpdateSteps.h"
#include "dbupdate/chain_harness.h"
#include "dbupdate/dataset/Step_2_0_0.h"
#include "dbupdate/dataset/Step_2_0_4.h"
#include "platform/fb/statement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace zr::dbupdate::dataset200_test {
namespace {

// The data sets of the root (folders 0001 ...): the same root as the 1.0.3 tests', built once.
const char* const kSets = "corp12,individual,realestate,medical377,medical567,bumon1,bumon2,convert1,convert4";
constexpr int kCorporation = 1, kGeneral = 2, kRealEstate = 3, kMedical = 4, kBranches = 6, kDepartments = 7;


class Dataset200Test : public chain::ChainTest {
protected:
    void SetUp() override { UseRoot(kSets, "", "0.1.0"); }

    // Data set Rec selected as the run selects it, its database as the chain leaves it before the slot
    // of Version. The chain starts from the data set as the builder made it and runs once per test run
    // (the other test processes take the databases the first one kept); within the process each start
    // is kept too, for a case that starts again after writing to the data set.
    void Use(int Rec, const TStepVersion& Version) {
        SysDef.DataDir = Folder(Rec);
        AccInf = TACCINF{};
        chain::ReadAccInf(SysDef.DataDir);
        const int Slot = SlotOf(Version);
        const std::string Key = std::to_string(Rec) + "@" + std::to_string(Slot);
        static QTemporaryDir Kept;
        static std::map<std::string, std::string> Copies;
        if (const auto It = Copies.find(Key); It != Copies.end()) {
            std::filesystem::copy_file(It->second, DataDb(), std::filesystem::copy_options::overwrite_existing);
            return;
        }
        const std::string Built = std::to_string(Rec) + "@built";
        if (const auto It = Copies.find(Built); It != Copies.end()) {
            std::filesystem::copy_file(It->second, DataDb(), std::filesystem::copy_options::overwrite_existing);
            AccInf = TACCINF{};
            chain::ReadAccInf(SysDef.DataDir);
        } else {
            Copies[Built] = Kept.path().toStdString() + "/" + Built;
            std::filesystem::copy_file(DataDb(), Copies[Built]);
        }
        ASSERT_NO_FATAL_FAILURE(chain::ReachDataSetSlot(Slot));
        Copies[Key] = Kept.path().toStdString() + "/" + Key;
        std::filesystem::copy_file(DataDb(), Copies[Key]);
    }
    // The step's result; a failure shows the isql log's end.
    std::int32_t Run(const TStepVersion& Version) {
        const std::int32_t Result = chain::RunSlot(TDbKind::DataSet, SlotOf(Version));
        if (Result != DBUP_OK) {
            std::ifstream Log(SysDef.LogFolder + "/ErrDataup.log");
            std::string Errors;
            for (std::string Line; std::getline(Log, Line);)
                if (Line.find("SQL") != std::string::npos || Line.find("failed") != std::string::npos ||
                    Line.find("unknown") != std::string::npos || Line.find("At line") != std::string::npos ||
                    Line.find("-") == 0)
                    Errors += Line + "\n";
            ADD_FAILURE() << Errors;
        }
        return Result;
    }

    std::string Version() const {
        return Value("SELECT MAJOR || '.' || MINOR1 || '.' || MINOR2 FROM ACCVERSION WHERE REC=1");
    }
    // Every row of a query, its columns joined by "|", the rows by ",".
    std::string Rows(const std::string& Sql) const {
        return chain::QueryRows(DataDb(), Sql);
    }
    // An account of the group with its sub-account " " and a row of the branch and department.
    void AddAccount(const std::string& Kcode, const std::string& Group, const char* Bpflg, int Dac,
                    const std::string& Scode = " ", const std::string& Bcode = " ") const {
        test::ExecAllOnDatabase(DataDb(), AccountSql(Kcode, Group, Bpflg, Dac, Scode, Bcode));
    }
    void AddBalanceRow(const std::string& Kcode, const std::string& Scode, const std::string& Bcode,
                       const std::string& Kaisizan, const std::string& Ratio = "100") const {
        Exec(BalanceRowSql(Kcode, Scode, Bcode, Kaisizan, Ratio));
    }
    // Period rows 1 to 16 of the account in the branch and department, all amounts 0.
    void AddPeriods(const std::string& Kcode, const std::string& Scode, const std::string& Bcode) const {
        Exec(PeriodsSql(Kcode, Scode, Bcode));
    }
    // The statements of the three above, for a fixture written in one go.
    static std::vector<std::string> AccountSql(const std::string& Kcode, const std::string& Group,
                                               const char* Bpflg, int Dac, const std::string& Scode = " ",
                                               const std::string& Bcode = " ") {
        return {"INSERT INTO KAMOKUMST (KCODE, USERCODE, GROUPM0, GROUPM1, GROUPM2, KNAME, BPFLG, DAC) VALUES ('" +
                    Kcode + "', '" + Kcode + "', '" + Group + "', '" + Group + "', '" + Group + "', '科目" + Kcode +
                    "', '" + Bpflg + "', " + std::to_string(Dac) + ")",
                BalanceRowSql(Kcode, Scode, Bcode, "0")};
    }
    static std::string BalanceRowSql(const std::string& Kcode, const std::string& Scode, const std::string& Bcode,
                                     const std::string& Kaisizan, const std::string& Ratio = "100") {
        return "UPDATE OR INSERT INTO KAMOKU_SZ (SCODE, KCODE, HCODE, BCODE, KAISIZAN, HAIBUN01, HAIBUN02, HAIBUN16) "
               "VALUES ('" + Scode + "', '" + Kcode + "', ' ', '" + Bcode + "', " + Kaisizan + ", " + Ratio + ", " +
               Ratio + ", " + Ratio + ") MATCHING (SCODE, KCODE, HCODE, BCODE)";
    }
    static std::string PeriodsSql(const std::string& Kcode, const std::string& Scode, const std::string& Bcode) {
        return "EXECUTE BLOCK AS DECLARE M INTEGER = 1; BEGIN WHILE (M <= 16) DO BEGIN UPDATE OR INSERT INTO "
               "KAMOKU_MS (SCODE, KCODE, HCODE, BCODE, MNUM) VALUES ('" + Scode + "', '" + Kcode + "', ' ', '" +
               Bcode + "', :M) MATCHING (SCODE, KCODE, HCODE, BCODE, MNUM); M = M + 1; END END";
    }
};

// Step 2.0.0 on each kind: the budget-test rates only on profit-and-loss groups, the cloud budget column,
// the dictionaries' department keys cleaned and let go with their department, the individual's
// depreciation settings, the variance items; the corporation's settings as they were.
TEST_F(Dataset200Test, SchemaChangesByKind) {
    struct Case {
        int Rec;
        bool Individual;
        bool Has6202; // the chart has the account the individual's depreciation goes to
    };
    for (const Case& C : {Case{kCorporation, false, true}, Case{kGeneral, true, true}, Case{kRealEstate, true, false}}) {
        SCOPED_TRACE("data set " + std::to_string(C.Rec));
        ASSERT_NO_FATAL_FAILURE(Use(C.Rec, {2, 0, 0}));
        if (C.Has6202)
            Exec("UPDATE OR INSERT INTO KAMOKUMST (KCODE, USERCODE, GROUPM0, GROUPM1, KNAME, BPFLG, DAC) VALUES "
                 "('6202', '6202', '6200', '6200', '減価償却費', 'P', 1) MATCHING (KCODE)");
        for (const char* Group : {"3000", "5000", "7100"}) {
            AddAccount(std::string("T") + Group, Group, "P", 1);
            Exec(std::string("UPDATE KAMOKUMST SET Velmora_BadRate=0.9, Velmora_BadKind=1, Velmora_GoodRate=1.2, "
                             "Velmora_GoodKind=1 WHERE KCODE='T") + Group + "'");
        }
        // An old data set whose key let a removed department's code stay in the dictionary.
        Exec("ALTER TABLE TEKDIC DROP CONSTRAINT TEKDIC_KAS_BCODE");
        Exec("ALTER TABLE TEKDIC ADD CONSTRAINT TEKDIC_KAS_BCODE CHECK (CREC IS NOT NULL)");
        Exec("INSERT INTO BUMONMST (BCODE, BNAME) VALUES ('D1', '営業')");
        Exec("INSERT INTO TEKDIC (CREC, KANA, TEXT, KAS_BCODE) VALUES (9001, 'a', '消えた部門', 'X9')");
        Exec("INSERT INTO TEKDIC (CREC, KANA, TEXT, KAS_BCODE) VALUES (9002, 'b', '営業部門', 'D1')");
        Exec("INSERT INTO TORDIC (CREC, KANA, TEXT, KAS_BCODE) VALUES (9003, 'c', '営業部門', 'D1')");
        const std::string SettingsBefore =
            Rows("SELECT REC, GSKEIJYO, SYOKYAKU1_KCODE FROM KS_SETSWK_INIT ORDER BY REC");
        const std::string Renamed = Value("SELECT COUNT(*) FROM KS_SETSWK_INIT WHERE ACCGROUP=2 AND "
                                          "SYOKYAKU1_KCODE='6204'");
        const std::string Booked = Value("SELECT COUNT(*) FROM KS_SETSWK_INIT WHERE ACCGROUP=2 AND GSKEIJYO<>0");
        const std::string OtherGroups = Rows("SELECT REC, GSKEIJYO, SYOKYAKU1_KCODE FROM KS_SETSWK_INIT "
                                             "WHERE ACCGROUP<>2 ORDER BY REC");

        ASSERT_EQ(Run({2, 0, 0}), DBUP_OK);
        EXPECT_TRUE(ui_->boxes().empty());
        EXPECT_EQ(Version(), "2.0.0");
        EXPECT_EQ(Rows("SELECT KCODE, VELMORA_YOJITU_RATE1, VELMORA_YOJITU_KIND1, VELMORA_YOJITU_RATE2, "
                       "VELMORA_YOJITU_KIND2 FROM KAMOKUMST WHERE KCODE STARTING WITH 'T' ORDER BY KCODE"),
                  "T3000|null|null|null|null,T5000|0.9|1|1.2|1,T7100|null|null|null|null");
        EXPECT_EQ(Value("SELECT COUNT(*) FROM KAMOKU_MS WHERE RYOSAN IS DISTINCT FROM 0"), "0");
        EXPECT_EQ(Value("SELECT COUNT(*) FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME IN ('ACCDEF1_BEFORE_UPDATE', "
                        "'SIWAKE_AFTER_DELETE')"),
                  "0");
        EXPECT_EQ(Rows("SELECT REC, MEISHOU, RATE1, KIND1, RATE2, KIND2 FROM VELMORA_YOJITUHENDOU ORDER BY REC"),
                  "1|売    上|0.95|0|1.05|1,2|変 動 費|1.05|1|0.95|0,3|限界利益|0.95|0|1.05|1,"
                  "4|固 定 費|1.05|1|0.95|0,5|営業利益|0.95|0|1.05|1");
        EXPECT_EQ(Rows("SELECT CREC, KAS_BCODE FROM TEKDIC WHERE CREC > 9000 ORDER BY CREC"), "9001|null,9002|D1");
        EXPECT_EQ(Rows("SELECT TRIM(RDB$CONSTRAINT_NAME), TRIM(RDB$UPDATE_RULE), TRIM(RDB$DELETE_RULE) FROM "
                       "RDB$REF_CONSTRAINTS WHERE RDB$CONSTRAINT_NAME IN ('TEKDIC_KAS_BCODE', 'TORDIC_KAS_BCODE') "
                       "ORDER BY 1"),
                  "TEKDIC_KAS_BCODE|CASCADE|SET NULL,TORDIC_KAS_BCODE|CASCADE|SET NULL");
        // the department goes; the dictionary rows stay without it
        Exec("DELETE FROM BUMONMST WHERE BCODE='D1'");
        EXPECT_EQ(Rows("SELECT CREC, COALESCE(NULLIF(TRIM(KAS_BCODE), ''), '-') FROM TEKDIC WHERE CREC > 9000 "
                       "UNION ALL SELECT CREC, COALESCE(NULLIF(TRIM(KAS_BCODE), ''), '-') FROM TORDIC WHERE CREC > "
                       "9000 ORDER BY 1"),
                  "9001|-,9002|-,9003|-");
        EXPECT_EQ(Value("SELECT COUNT(*) FROM GAIKYOSYO_ITEM"), "0");
        if (C.Individual) {
            EXPECT_NE(Renamed, "0");
            EXPECT_NE(Booked, "0");
            EXPECT_EQ(Value("SELECT COUNT(*) FROM KS_SETSWK_INIT WHERE ACCGROUP=2 AND GSKEIJYO<>0"), "0");
            // without the account the settings keep theirs
            EXPECT_EQ(Value("SELECT COUNT(*) FROM KS_SETSWK_INIT WHERE ACCGROUP=2 AND SYOKYAKU1_KCODE='6202'"),
                      C.Has6202 ? Renamed : "0");
            EXPECT_EQ(Value("SELECT COUNT(*) FROM KS_SETSWK_INIT WHERE ACCGROUP=2 AND SYOKYAKU1_KCODE='6204'"),
                      C.Has6202 ? "0" : Renamed);
            EXPECT_EQ(Rows("SELECT REC, GSKEIJYO, SYOKYAKU1_KCODE FROM KS_SETSWK_INIT WHERE ACCGROUP<>2 ORDER BY REC"),
                      OtherGroups);
        } else {
            EXPECT_EQ(Rows("SELECT REC, GSKEIJYO, SYOKYAKU1_KCODE FROM KS_SETSWK_INIT ORDER BY REC"), SettingsBefore);
        }
    }
}

// The cash-flow item of the closing account goes in once, for a corporation with the general chart only.
TEST_F(Dataset200Test, CashFlowItemOfTheClosingAccount) {
    struct Case {
        int Rec;
        const char* Count;
    };
    for (const Case& C : {Case{kCorporation, "1"}, Case{kGeneral, "0"}}) {
        SCOPED_TRACE("data set " + std::to_string(C.Rec));
        ASSERT_NO_FATAL_FAILURE(Use(C.Rec, {2, 0, 0}));
        Exec("DELETE FROM CASHFMKU WHERE CM_REC=2 AND CF_KCODE='9999'");
        ASSERT_EQ(Run({2, 0, 0}), DBUP_OK);
        EXPECT_EQ(Value("SELECT COUNT(*) FROM CASHFMKU WHERE CM_REC=2 AND CF_KCODE='9999' AND CF_CAL='+' AND "
                        "CF_CTYPE=1"),
                  C.Count);
        EXPECT_EQ(Value("SELECT COUNT(*) FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME='ONE_TIME_PROC'"), "0");
    }
}

// A branch made after the step gets the kana index in its partner dictionary: both insert triggers ran.
TEST_F(Dataset200Test, NewBranchGetsTheKanaIndex) {
    ASSERT_NO_FATAL_FAILURE(Use(kBranches, {2, 0, 4}));
    Exec("INSERT INTO SISETUMST (SCODE, SNAME) VALUES ('B9', '新支店')");
    EXPECT_EQ(Rows("SELECT SORTCODE, TEXT FROM TORDICTI WHERE SCODE='B9' AND SORTCODE IN (1, 2, 8, 10, 11, 18, 20, "
                   "28, 30, 38, 40, 41, 49, 50) ORDER BY SORTCODE"),
              "1|あ,2|か,8|や,10|わ,11|い,18|　,20|　,28|ゆ,30|　,38|　,40|　,41|お,49|ろ,50|　");
    EXPECT_EQ(Value("SELECT COUNT(*) FROM TORDICTI WHERE SCODE='B9' AND SORTCODE BETWEEN 1 AND 50 AND TEXT=''"), "0");
}

// Twelve monthly budgets go into the sixteen periods: as running totals from monthly amounts, or as they
// are; the field chooses the cloud budget or the analysis budget.
TEST_F(Dataset200Test, BudgetsIntoTheSixteenPeriods) {
    ASSERT_NO_FATAL_FAILURE(Use(kCorporation, {2, 0, 4}));
    AddAccount("T5001", "5000", "P", 1);
    AddPeriods("T5001", " ", " ");
    struct Case {
        int Field, Hassei;
        const char* Ryosan; // periods 1, 2, 3, 4, 5, 8, 15, 16
        const char* Byosan;
    };
    const Case Cases[] = {
        {1, 1, "100,200,300,300,400,600,1200,1200", "0,0,0,0,0,0,0,0"},
        {0, 1, "0,0,0,0,0,0,0,0", "100,200,300,300,400,600,1200,1200"},
        {1, 0, "100,100,100,100,100,100,100,100", "0,0,0,0,0,0,0,0"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(std::to_string(C.Field) + "/" + std::to_string(C.Hassei));
        Exec("UPDATE KAMOKU_MS SET RYOSAN=0, BYOSAN=0 WHERE KCODE='T5001'");
        Exec("EXECUTE PROCEDURE SP_UPDATE_YOSAN(" + std::to_string(C.Field) + ", " + std::to_string(C.Hassei) +
             ", '', 'T5001', ' ', '', 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100)");
        const std::string Periods = "FROM KAMOKU_MS WHERE KCODE='T5001' AND MNUM IN (1, 2, 3, 4, 5, 8, 15, 16)";
        EXPECT_EQ(Value("SELECT LIST(CAST(RYOSAN AS INTEGER), ',') FROM (SELECT RYOSAN " + Periods + " ORDER BY MNUM)"),
                  C.Ryosan);
        EXPECT_EQ(Value("SELECT LIST(CAST(BYOSAN AS INTEGER), ',') FROM (SELECT BYOSAN " + Periods + " ORDER BY MNUM)"),
                  C.Byosan);
    }
    // The budget read gives the twelve months of the field asked for.
    Exec("EXECUTE PROCEDURE SP_UPDATE_YOSAN(0, 1, '', 'T5001', ' ', '', 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12)");
    EXPECT_EQ(Rows("SELECT KCODE, YOSAN01, YOSAN03, YOSAN04, YOSAN12 FROM SP_YOSAN_READ(0, ' ', ' ') "
                   "WHERE KCODE='T5001'"),
              "T5001|1|6|10|78");
    EXPECT_EQ(Rows("SELECT YOSAN01, YOSAN12 FROM SP_YOSAN_READ(1, ' ', ' ') WHERE KCODE='T5001'"),
              "100|100");
}

// The free-layout trial balance: a line with one account and its own name, or with two accounts, shows
// "-" for the codes; a line without a name shows its one account's codes and name; a line without
// accounts of the branch is left out. From 2.0.4 on a line named like its one account counts as unnamed.
TEST_F(Dataset200Test, FreeLayoutTrialBalanceLines) {
  for (const TStepVersion Before : {TStepVersion{2, 0, 4}, TStepVersion{3, 0, 0}}) {
    SCOPED_TRACE(Before.Major);
    ASSERT_NO_FATAL_FAILURE(Use(kCorporation, Before));
    const bool From204 = Before.Major == 3;
    std::vector<std::string> Fixture = {"DELETE FROM EXTERA4", "UPDATE KAMOKUMST SET EXT1_A4=0"};
    const char* const Lines[] = {"(901, 'K1', 1, '売上高')", "(902, 'K2', 1, '')", "(903, 'K3', 1, '二科目')",
                                 "(904, 'K4', 1, '空行')", "(905, 'K5', 1, '科目T4105')"};
    for (const char* L : Lines)
        Fixture.push_back(std::string("INSERT INTO EXTERA4 (REC, KGROUP, SUBREC, KNAME1) VALUES ") + L);
    const char* const Accounts[][2] = {{"T4101", "901"}, {"T4102", "902"}, {"T4103", "903"}, {"T4104", "903"},
                                       {"T4105", "905"}};
    for (const auto& A : Accounts) {
        for (const std::string& Sql : AccountSql(A[0], "4100", "P", 2))
            Fixture.push_back(Sql);
        Fixture.push_back(PeriodsSql(A[0], " ", " "));
        Fixture.push_back(std::string("UPDATE KAMOKUMST SET EXT1_A4=") + A[1] + " WHERE KCODE='" + A[0] + "'");
        Fixture.push_back(std::string("UPDATE KAMOKU_MS SET KAS_NUK=1000, KAS_TAX=100 WHERE MNUM=1 AND KCODE='") +
                          A[0] + "'");
    }
    test::ExecAllOnDatabase(DataDb(), Fixture);
    struct Case {
        int Tax;
        const char* Expected;
    };
    for (const Case& C : {Case{0, "901|-|売上高|1100,902|T4102|科目T4102|1100,903|-|二科目|2200"},
                          Case{1, "901|-|売上高|1000,902|T4102|科目T4102|1000,903|-|二科目|2000"}}) {
        EXPECT_EQ(Rows("SELECT MSTREC, KCODE, KNAME, KAS01 FROM SP_SISANHYO_A4(" + std::to_string(C.Tax) +
                       ", '', '') WHERE MSTREC < 905"),
                  C.Expected);
    }
    EXPECT_EQ(Rows("SELECT KCODE, USERCODE, KNAME FROM SP_SISANHYO_A4(0, '', '') WHERE MSTREC = 905"),
              From204 ? "T4105|T4105|科目T4105" : "-|-|科目T4105");
  }
}

// The variance statement of a department with sharing: the common department's budget of each period is
// shared by that period's ratio and added to the department's own.
TEST_F(Dataset200Test, VarianceStatementSharesTheCommonBudget) {
    ASSERT_NO_FATAL_FAILURE(Use(kDepartments, {2, 0, 4}));
    Exec("UPDATE OR INSERT INTO BUMONMST (BCODE, BNAME) VALUES ('00', '共通')");
    Exec("UPDATE OR INSERT INTO BUMONMST (BCODE, BNAME) VALUES ('01', '営業')");
    const std::string Branch = Value("SELECT MIN(SCODE) FROM SISETUMST");
    AddAccount("T5201", "5200", "P", 1, Branch, "00");
    AddBalanceRow("T5201", Branch, "01", "0", "30");
    AddPeriods("T5201", Branch, "00");
    AddPeriods("T5201", Branch, "01");
    Exec("UPDATE KAMOKU_MS SET RYOSAN=1000 WHERE KCODE='T5201' AND BCODE='00' AND MNUM IN (1, 2, 16)");
    Exec("UPDATE KAMOKU_MS SET RYOSAN=50 WHERE KCODE='T5201' AND BCODE='01' AND MNUM IN (1, 2, 16)");
    Exec("UPDATE KAMOKU_MS SET KAR_NUK=200 WHERE KCODE='T5201' AND BCODE='00' AND MNUM=1");
    struct Case {
        int Share;
        const char* Expected; // YOSAN01, YOSAN02, YOSAN16, KAR01
    };
    for (const Case& C : {Case{1, "350|350|50|60"}, Case{0, "50|50|50|0"}}) {
        SCOPED_TRACE(C.Share);
        EXPECT_EQ(Rows("SELECT YOSAN01, YOSAN02, YOSAN16, KAR01 FROM SP_YOJITU_HENDOUSONEKI_BUMON(0, " +
                       std::to_string(C.Share) + ", '" + Branch + "', '01') WHERE KCODE='T5201' AND HCODE=''"),
                  C.Expected);
    }
}

// The carry-forward of the opening balances: balance-sheet rows get the closing balance, every
// profit-and-loss row 0; the counts are those of the two kinds of rows.
TEST_F(Dataset200Test, OpeningBalancesCarriedForward) {
    ASSERT_NO_FATAL_FAILURE(Use(kCorporation, {2, 0, 4}));
    AddAccount("T1101", "1100", "B", 1);
    AddAccount("T2101", "2100", "B", 2);
    AddAccount("T5101", "5100", "P", 1);
    for (const char* K : {"T1101", "T2101", "T5101"}) {
        AddPeriods(K, " ", " ");
        Exec(std::string("UPDATE KAMOKU_SZ SET KAISIZAN=1000 WHERE KCODE='") + K + "'");
        Exec(std::string("UPDATE KAMOKU_MS SET KAR_NUK=500, KAR_TAX=50, KAS_NUK=200 WHERE MNUM IN (1, 16) AND KCODE='") +
             K + "'");
    }
    const std::string Counts = Value("SELECT SUM(IIF(K.BPFLG='B', 1, 0)) || '|' || SUM(IIF(K.BPFLG='B', 0, 1)) FROM "
                                     "KAMOKU_SZ Z JOIN KAMOKUMST K ON K.KCODE=Z.KCODE");
    EXPECT_EQ(Rows("SELECT BCOUNT, PCOUNT FROM SP_SETHOJOKAISIZAN(1)"), Counts);
    // debit side: 1000 + 2 x 500 - 2 x 200; credit side: 1000 + 2 x 200 - 2 x 500
    EXPECT_EQ(Rows("SELECT KCODE, KAISIZAN FROM KAMOKU_SZ WHERE KCODE STARTING WITH 'T' ORDER BY KCODE"),
              "T1101|1600,T2101|400,T5101|0");
    EXPECT_EQ(Value("SELECT COUNT(*) FROM KAMOKU_SZ Z JOIN KAMOKUMST K ON K.KCODE=Z.KCODE WHERE K.BPFLG<>'B' AND "
                    "Z.KAISIZAN<>0"),
              "0");
}

// Step 2.0.4 on a real-estate individual: without settings for the first building account the 35 rows
// come in and the journal settings are made again for the data set itself; with them, nothing of the
// block is written and the settings stay.
TEST_F(Dataset200Test, RealEstateSettingsRebuiltOnlyWhereMissing) {
    struct Case {
        bool Has1401;
        bool Due;
    };
    for (const Case& C : {Case{false, true}, Case{true, false}}) {
        SCOPED_TRACE(C.Has1401);
        ASSERT_NO_FATAL_FAILURE(Use(kRealEstate, {2, 0, 4}));
        for (const char* Code : {"1401", "1403", "1405", "1406", "1410", "1412", "1603", "6202"})
            Exec(std::string("UPDATE OR INSERT INTO KAMOKUMST (KCODE, USERCODE, GROUPM0, GROUPM1, KNAME) VALUES ('") +
                 Code + "', '" + Code + "', '" + Code + "', '" + Code + "', '科目') MATCHING (KCODE)");
        if (!C.Has1401)
            Exec("DELETE FROM KS_SETSWK_INIT WHERE KCODE='1401'");
        const std::string Before = Rows("SELECT REC, KCODE FROM KS_SETSWK_INIT ORDER BY REC");
        const TRealEstateSettings Read = ReadRealEstateSettings();
        EXPECT_EQ(Read.Due, C.Due);
        EXPECT_EQ(Read.Branches, std::vector<std::string>{" "});
        TEmbeddedStep Script;
        Step_2_0_4(ReadStatementFragments(EmbeddedFolder(TDbKind::DataSet, {2, 0, 4})), Script);
        const auto& S = Script.Statements;
        EXPECT_EQ(std::count(S.begin(), S.end(), "DELETE FROM KS_SETSWK_INIT;"), C.Due ? 1 : 0);
        EXPECT_EQ(std::count(S.begin(), S.end(), "EXECUTE PROCEDURE SP_KS_INSSETSWK_CALL_SISETU(' ');"), C.Due ? 1 : 0);

        ASSERT_EQ(Run({2, 0, 4}), DBUP_OK);
        EXPECT_EQ(Version(), "2.0.4");
        if (!C.Due) {
            EXPECT_EQ(Rows("SELECT REC, KCODE FROM KS_SETSWK_INIT ORDER BY REC"), Before);
            continue;
        }
        EXPECT_EQ(Rows("SELECT KGROUP, COUNT(*), COUNT(KCODE), MIN(ACCGROUP), MAX(ACCGROUP), SUM(GSKEIJYO), "
                       "MIN(GSHOUHOU), MAX(SETSWK) FROM KS_SETSWK_INIT GROUP BY KGROUP ORDER BY KGROUP"),
                  "0|14|13|2|2|1|1|1,1|7|6|2|2|0|3|0,2|10|9|2|2|0|3|0,3|4|3|2|2|0|1|1");
        EXPECT_EQ(Value("SELECT MIN(REC) || '-' || MAX(REC) FROM KS_SETSWK_INIT"), "1-35");
        EXPECT_EQ(Rows("SELECT KCODE, TEKIYO, RUIKEIKCODE, SYOKYAKU1_KCODE, SYOKYAKU2_KCODE, JIGYOUNUSI_KCODE, "
                       "BAISONKCODE, BAIEKIKCODE, BAIEKITEKIYO FROM KS_SETSWK_INIT WHERE REC IN (1, 15) ORDER BY REC"),
                  "1401|購入|1416|6202|null|1608|1608|2205|売却,1501|購入|null|null|null|null|null|null|売却");
        EXPECT_NE(Value("SELECT COUNT(*) FROM KS_SETSWK"), "0");
        EXPECT_EQ(Value("SELECT COUNT(*) FROM KS_SETSWK WHERE SCODE<>' '"), "0");
    }
}

// The settings runs: one per branch in the order given, then the commit.
TEST(Dataset204Settings, OneRunPerBranch) {
    EXPECT_EQ(RealEstateSettingsRuns({" "}),
              (std::vector<std::string>{"EXECUTE PROCEDURE SP_KS_INSSETSWK_CALL_SISETU(' ');", "COMMIT;"}));
    EXPECT_EQ(RealEstateSettingsRuns({"", "B1"}),
              (std::vector<std::string>{"EXECUTE PROCEDURE SP_KS_INSSETSWK_CALL_SISETU('');",
                                        "EXECUTE PROCEDURE SP_KS_INSSETSWK_CALL_SISETU('B1');", "COMMIT;"}));
}

// Other kinds write no depreciation-settings block and read nothing for it.
TEST(Dataset204Settings, OnlyTheRealEstateIndividualGetsTheBlock) {
    const test::SavedGlobals Saved;
    DM = nullptr; // a read would throw
    struct Case {
        std::int32_t DataType, CodeType;
    };
    for (const Case& C : {Case{1, 1}, Case{2, 1}, Case{3, 2}}) {
        AccInf.DATATYPE = C.DataType;
        AccInf.CODETYPE = C.CodeType;
        TEmbeddedStep Script;
        ASSERT_NO_THROW(Step_2_0_4(ReadStatementFragments(EmbeddedFolder(TDbKind::DataSet, {2, 0, 4})), Script));
        const auto& S = Script.Statements;
        EXPECT_EQ(std::count(S.begin(), S.end(), "DELETE FROM KS_SETSWK_INIT;"), 0);
        EXPECT_EQ(std::count(S.begin(), S.end(), "INSERT INTO TUSIN_ID(REC,HOLDER,PASWORD) VALUES(1, '', '');"), 1);
        EXPECT_EQ(std::count_if(S.begin(), S.end(), [](const std::string& L) { return L.find("SET NAMES") == 0; }), 0);
        ASSERT_FALSE(S.empty());
        EXPECT_EQ(S.back(), "Commit;");
    }
}

// The step's texts of the objects the schema also holds are the schema's own.
TEST(Dataset204Texts, ObjectsOfTheSchemaInItsText) {
    std::ifstream In(ZR_SOURCE_DIR + "/schema/rarev.sql");
    const std::string Schema((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
    const auto TextOf = [&Schema](const std::string& Head, const std::string& End) {
        const auto From = Schema.find(Head);
        return From == std::string::npos ? std::string() : Schema.substr(From, Schema.find(End, From) + End.size() - From);
    };
    const auto Joined = [](const TStepVersion& V) {
        std::string All;
        for (const TStatementFragment& F : ReadStatementFragments(EmbeddedFolder(TDbKind::DataSet, V)))
            for (const std::string& L : F.Lines)
                All += L + "\n";
        return All;
    };
    const std::string Step200 = Joined({2, 0, 0}), Step204 = Joined({2, 0, 4});
    struct Case {
        const std::string* Step;
        const char* Head;
        const char* End;
    };
    const Case Cases[] = {
        {&Step200, "CREATE OR ALTER PROCEDURE SP_SIWAKE_DEL (", "\n^\n"},
        {&Step204, "CREATE OR ALTER PROCEDURE SP_SIWAKE_UPD (", "\n^\n"},
        {&Step204, "CREATE OR ALTER PROCEDURE SP_HOJO_KAMOKUSZ_INS (", "\n^\n"},
        {&Step204, "CREATE TABLE TUSIN_ID (", "\n);\n"},
        {&Step204, "CREATE TABLE SUITOTYO_SABUN (", "\n);\n"},
        {&Step204, "CREATE DESCENDING INDEX SIWAKE_SCODE_SITREC ", ";\n"},
        {&Step204, "CREATE INDEX SIWAKE_RESERVE1 ", ";\n"},
        {&Step204, "CREATE INDEX SIWAKE_LINKKEY ", ";\n"},
        {&Step204, "CREATE INDEX SIWAKE_SWKNO ", ";\n"},
        {&Step204, "CREATE INDEX SIWAKE_HIZUKE_SWKNO ", ";\n"},
        {&Step200, "CREATE TABLE GAIKYOSYO_ITEM (", "ON DELETE CASCADE;\n"},
        {&Step200, "CREATE TABLE VELMORA_YOJITUHENDOU (", "\n);\n"},
    };
    for (const Case& C : Cases) {
        const std::string Text = TextOf(C.Head, C.End);
        ASSERT_FALSE(Text.empty()) << C.Head;
        EXPECT_NE(C.Step->find(Text), std::string::npos) << C.Head;
    }
}

// The journal update of the cash-book exchange: a note changes in place; a changed amount keeps the old
// lines as history and writes 2W - 1 and 2W; a changed date also gives the entry the number W; an entry
// deleted or changed meanwhile is left alone. The new sub-account's rows, the communication ID.
TEST_F(Dataset200Test, JournalUpdateAndExchangeObjects) {
    ASSERT_NO_FATAL_FAILURE(Use(kCorporation, {2, 0, 4}));
    ASSERT_EQ(Run({2, 0, 4}), DBUP_OK);
    EXPECT_EQ(Rows("SELECT REC, HOLDER, PASWORD FROM TUSIN_ID"), "1||");
    AddAccount("T1111", "1100", "B", 1);
    AddAccount("T4111", "4100", "P", 2);
    const auto Entry = [this](int W, int DelFlg, int SwkNo) {
        for (int Side = 1; Side <= 2; ++Side)
            Exec("INSERT INTO SIWAKE (REC, SWKREC, SWKNO, DELFLG, TAISHAKU, HIZUKE, MNUM, KESSAN, SDAYNUM, SCODE, "
                 "SITREC, KCODE, HCODE, BCODE, R_KCODE, R_HCODE, R_BCODE, KINGAKU, FUSEN1, LINKKUB, LINKREC, RESERVE1) VALUES (" +
                 std::to_string(2 * W - 2 + Side) + ", " + std::to_string(W) + ", " + std::to_string(SwkNo) + ", " +
                 std::to_string(DelFlg) + ", " + std::to_string(Side) + ", '2024/05/01', 2, 0, 1, ' ', " +
                 std::to_string(W) + ", '" + (Side == 1 ? "T1111" : "T4111") + "', ' ', ' ', '" +
                 (Side == 1 ? "T4111" : "T1111") + "', ' ', ' ', 1000, 0, 10, 0, 0)");
    };
    // the call with the stored debit line's values, some replaced
    const auto Update = [this](int Rec, const std::map<std::string, std::string>& Changed) {
        const char* const Params[] = {
            "PREC", "PSWKREC", "PSWKNO", "PDELFLG", "HIZUKE", "MNUM", "KESSAN", "SDAYNUM", "MDAYNUM", "DNUM", "SNUM",
            "SCODE", "L_KGROUP", "L_KCODE", "L_HCODE", "L_BCODE", "L_KNAME", "L_HNAME", "L_BNAME", "L_TAXCODE",
            "L_TAXUH", "L_TAXDC", "L_NUK", "L_ZEI", "L_RIT", "L_SIKIN", "R_KGROUP", "R_KCODE", "R_HCODE", "R_BCODE",
            "R_KNAME", "R_HNAME", "R_BNAME", "R_TAXCODE", "R_TAXUH", "R_TAXDC", "R_NUK", "R_ZEI", "R_RIT", "R_SIKIN",
            "KINGAKU", "ZEIGAKU", "ZEIRITUNO", "AUTCALCU", "TAXCALCU", "OLDRATE", "TEKCODE", "TEKTEXT", "TORCODE",
            "TORTEXT", "FUSEN1", "FUSEN2", "FUSEN3", "FUSEN4", "FUSEN5", "CTIME", "COMMENT", "AO_COMMENT", "LINKKEY",
            "LINKKUB", "LINKREC", "LOCALFLG", "RESERVE1", "RESERVE2", "OPNCODE"};
        std::string Args;
        for (const std::string P : Params) {
            std::string Arg = "S." + (P.rfind("L_", 0) == 0 ? P.substr(2) : P);
            if (P == "PREC" || P == "PSWKREC" || P == "PSWKNO" || P == "PDELFLG")
                Arg = "S." + P.substr(1);
            if (P == "OPNCODE")
                Arg = "7";
            if (const auto It = Changed.find(P); It != Changed.end())
                Arg = It->second;
            Args += (Args.empty() ? "" : ", ") + Arg;
        }
        return Rows("SELECT U.NEWREC, U.NEWSWKREC, U.NEWSWKNO, U.UPREC FROM SIWAKE S CROSS JOIN SP_SIWAKE_UPD(" + Args +
                    ") U WHERE S.REC = " + std::to_string(Rec));
    };
    const auto Lines = [this](int First, int Last) {
        return Rows("SELECT REC, SWKREC, SWKNO, DELFLG, CAST(KINGAKU AS INTEGER), FUSEN1, HIZUKE, LINKREC FROM SIWAKE "
                    "WHERE SWKREC BETWEEN " + std::to_string(First) + " AND " + std::to_string(Last) + " ORDER BY REC");
    };
    Exec("SET GENERATOR SIWAKE_REC_GEN TO 100");

    Entry(1, 0, 1);
    EXPECT_EQ(Update(1, {{"FUSEN1", "3"}}), "1|1|1|0");
    EXPECT_EQ(Lines(1, 1), "1|1|1|0|1000|3|2024/05/01|0,2|1|1|0|1000|3|2024/05/01|0");

    Entry(2, 0, 2);
    EXPECT_EQ(Update(3, {{"KINGAKU", "2000"}}), "201|101|2|0");
    EXPECT_EQ(Lines(2, 2), "3|2|2|2|1000|0|2024/05/01|0,4|2|2|2|1000|0|2024/05/01|0");
    // the exchanged entry's new lines link to the line they replace
    EXPECT_EQ(Lines(101, 101), "201|101|2|0|2000|0|2024/05/01|3,202|101|2|0|2000|0|2024/05/01|3");

    Entry(3, 0, 3);
    EXPECT_EQ(Update(5, {{"HIZUKE", "DATE '2024-05-02'"}}), "203|102|102|0");
    EXPECT_EQ(Value("SELECT LIST(REC || ':' || SWKNO) FROM (SELECT REC, SWKNO FROM SIWAKE WHERE SWKREC IN (3, 102) "
                    "ORDER BY REC)"),
              "5:102,6:102,203:102,204:102");

    Entry(4, 1, 4);
    const std::string Deleted = Lines(4, 4);
    EXPECT_EQ(Update(7, {{"KINGAKU", "5000"}}), "-1|0|4|-1");
    EXPECT_EQ(Lines(4, 4), Deleted);
    EXPECT_EQ(Value("SELECT GEN_ID(SIWAKE_REC_GEN, 0) FROM RDB$DATABASE"), "102");

    Entry(5, 2, 5);
    Entry(6, 0, 5);
    EXPECT_EQ(Update(9, {{"KINGAKU", "5000"}}), "11|0|5|-2");

    // a balance-sheet account gets no department rows where departments are kept for profit and loss
    Exec("UPDATE ACCDEF1 SET BUMON=1, HOJO_INS_MODE=0 WHERE REC=1");
    Exec("UPDATE OR INSERT INTO BUMONMST (BCODE, BNAME) VALUES ('00', '共通')");
    for (const char* K : {"T1111", "T4111"})
        AddBalanceRow(K, " ", "00", "0");
    Exec("INSERT INTO HOJOMST (KCODE, HCODE, HNAME) VALUES ('T1111', 'H1', '補助')");
    Exec("INSERT INTO HOJOMST (KCODE, HCODE, HNAME) VALUES ('T4111', 'H1', '補助')");
    EXPECT_EQ(Rows("SELECT OUT_KCODE, OUT_HCODE FROM SP_HOJO_KAMOKUSZ_INS(' ', 'T1111', 'H1')"), "T1111|H1");
    EXPECT_EQ(Rows("SELECT OUT_KCODE FROM SP_HOJO_KAMOKUSZ_INS(' ', 'T4111', 'H1')"), "T4111");
    EXPECT_EQ(Rows("SELECT KCODE, BCODE, CAST(HAIBUN01 AS INTEGER) FROM KAMOKU_SZ WHERE HCODE='H1' ORDER BY KCODE, BCODE"),
              "T1111| |0,T4111| |0,T4111|00|100");
}

// From 1.0.5 each step changes exactly its own objects.
TEST_F(Dataset200Test, EachStepChangesItsOwnObjects) {
    ASSERT_NO_FATAL_FAILURE(Use(kGeneral, {2, 0, 0}));
    const auto Copy = [this](const std::string& Name) {
        const std::string To = tmp_.path().toStdString() + "/" + Name;
        std::filesystem::copy_file(DataDb(), To, std::filesystem::copy_options::overwrite_existing);
        return To;
    };
    const std::string At105 = Copy("at-105");
    ASSERT_EQ(Run({2, 0, 0}), DBUP_OK);
    const std::string At200 = Copy("at-200");
    ASSERT_EQ(Run({2, 0, 4}), DBUP_OK);
    EXPECT_EQ(Version(), "2.0.4");
    // the tables and keys recreated as they were do not show
    EXPECT_EQ(chain::SchemaDiff(At105, At200),
              (std::vector<std::string>{
                  "added PROCEDURE SP_CONVERT_12TO16", "added PROCEDURE SP_KURIKOSI_ZEIGAKU_ADD",
                  "added PROCEDURE SP_MONITOR_LISTDOWN_ENTRYORDER", "added PROCEDURE SP_MONITOR_LISTUP_ENTRYORDER",
                  "added PROCEDURE SP_MOTOCHO_LISTDOWN", "added PROCEDURE SP_MOTOCHO_LISTIN",
                  "added PROCEDURE SP_MOTOCHO_LISTUP", "added PROCEDURE SP_SIWAKE_LISTDOWN",
                  "added PROCEDURE SP_SIWAKE_LISTIN", "added PROCEDURE SP_SIWAKE_LISTUP",
                  "added PROCEDURE SP_YOJITU_HENDOUSONEKI_BUMON", "added PROCEDURE SP_YOJITU_HENDOU_SONEKI",
                  "added TRIGGER SISETUMST_AFTER_INSERT2", "changed PROCEDURE SP_KURIKOSIBUMONZANDAKA",
                  "changed PROCEDURE SP_KURIKOSIZANDAKA", "changed PROCEDURE SP_MONITOR_LISTDOWN",
                  "changed PROCEDURE SP_MONITOR_LISTUP", "changed PROCEDURE SP_SETHOJOKAISIZAN",
                  "changed PROCEDURE SP_SISANHYO_A3", "changed PROCEDURE SP_SISANHYO_A4",
                  "changed PROCEDURE SP_SISANHYO_BUMON_A3", "changed PROCEDURE SP_SISANHYO_BUMON_A4",
                  "changed PROCEDURE SP_SISANHYO_KESSAN", "changed PROCEDURE SP_SIWAKE_DEL",
                  "changed PROCEDURE SP_UPDATE_YOSAN", "changed PROCEDURE SP_UPDATE_YOSANSUB",
                  "changed PROCEDURE SP_YOSAN_READ", "changed TABLE KAMOKUMST", "changed TABLE KAMOKU_MS",
                  "removed TRIGGER ACCDEF1_BEFORE_UPDATE", "removed TRIGGER SIWAKE_AFTER_DELETE"}));
    EXPECT_EQ(chain::SchemaDiff(At200, DataDb()),
              (std::vector<std::string>{
                  "added INDEX SIWAKE_HIZUKE_SWKNO", "added INDEX SIWAKE_LINKKEY", "added INDEX SIWAKE_RESERVE1",
                  "added INDEX SIWAKE_SCODE_SITREC", "added INDEX SIWAKE_SWKNO",
                  "added PROCEDURE SP_KANENDO_BUMON_ZANDAKA_A4",
                  "changed PROCEDURE SP_MONITOR_LISTDOWN",
                  "changed PROCEDURE SP_MONITOR_LISTUP", "changed PROCEDURE SP_SISANHYO_A3",
                  "changed PROCEDURE SP_SISANHYO_A4", "changed PROCEDURE SP_SISANHYO_BUMON_A3",
                  "changed PROCEDURE SP_SISANHYO_BUMON_A4", "changed PROCEDURE SP_SISANHYO_KESSAN",
                  "changed PROCEDURE SP_SIWAKE_UPD"}));
}

// The multi-year balances of a department on the A4 lines: without sharing one row per line with the
// sums of its accounts and the budgets of its profit-and-loss accounts; with sharing one row per account,
// the common department's figures and budgets added by the department's ratios.
TEST_F(Dataset200Test, MultiYearBalancesPerDepartment) {
    ASSERT_NO_FATAL_FAILURE(Use(kDepartments, {3, 0, 0}));
    Exec("UPDATE OR INSERT INTO BUMONMST (BCODE, BNAME) VALUES ('00', '共通')");
    Exec("UPDATE OR INSERT INTO BUMONMST (BCODE, BNAME) VALUES ('01', '営業')");
    const std::string Branch = Value("SELECT MIN(SCODE) FROM SISETUMST");
    Exec("DELETE FROM EXTERA4");
    Exec("UPDATE KAMOKUMST SET EXT1_A4=0");
    Exec("INSERT INTO EXTERA4 (REC, KGROUP, SUBREC, KNAME1) VALUES (950, 'L9', 1, '行')");
    AddAccount("T1201", "1200", "B", 1, Branch, "01");
    AddAccount("T5301", "5300", "P", 1, Branch, "01");
    AddBalanceRow("T5301", Branch, "00", "0");
    Exec("UPDATE KAMOKU_SZ SET HAIBUN01=40 WHERE KCODE='T5301' AND BCODE='01'");
    for (const char* K : {"T1201", "T5301"}) {
        Exec(std::string("UPDATE KAMOKUMST SET EXT1_A4=950 WHERE KCODE='") + K + "'");
        AddPeriods(K, Branch, "01");
        Exec(std::string("UPDATE KAMOKU_MS SET BYOSAN=100 WHERE MNUM=1 AND KCODE='") + K + "'");
        for (const char* M : {"-1", "2"})
            Exec("INSERT INTO KAMOKU_PZ (SCODE, KCODE, HCODE, BCODE, MNUM, NUKIZAN, HAIBUN) VALUES ('" + Branch +
                 "', '" + K + "', ' ', '01', " + M + ", 10, 30)");
    }
    AddPeriods("T5301", Branch, "00");
    Exec("UPDATE KAMOKU_MS SET BYOSAN=500 WHERE MNUM=1 AND KCODE='T5301' AND BCODE='00'");
    Exec("INSERT INTO KAMOKU_PZ (SCODE, KCODE, HCODE, BCODE, MNUM, NUKIZAN, HAIBUN) VALUES ('" + Branch +
         "', 'T5301', ' ', '00', 2, 1000, 100)");
    struct Case {
        int Share;
        const char* Expected; // GROUPM1, MSTREC, ZANM01, ZANP02, YOSAN01 per row
    };
    for (const Case& C : {Case{0, "L9|950|20|20|100"}, Case{1, "1200|950|10|10|100,5300|950|10|310|300"}}) {
        SCOPED_TRACE(C.Share);
        EXPECT_EQ(Rows("SELECT GROUPM1, MSTREC, ZANM01, ZANP02, YOSAN01 FROM SP_KANENDO_BUMON_ZANDAKA_A4('" + Branch +
                       "', '01', " + std::to_string(C.Share) + ")"),
                  C.Expected);
    }
}

} // namespace
} // namespace zr::dbupdate::dataset200_test
