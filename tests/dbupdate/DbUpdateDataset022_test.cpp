// The data-set step 0.2.2's statements on data sets brought to 0.2.1 by the chain: what the account
// group code, the view, the re-seeded settings, the blue-return and the breakdown-statement tables
// look like afterwards, and that a data set which has the group code gets nothing but its version.
#include "common/build_dirs.h"
#include "common/test_database.h"
#include "data/uAccDM.h"
#include "dbupdate/DbUpdateSteps.h"
#include "dbupdate/chain_harness.h"
#include "dbupdate/dataset/Step_0_2_2.h"
#include "platform/fb/statement.h"
#include "platform/fb/transaction.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace zr::dbupdate::dataset022_test {
namespace {

namespace fs = std::filesystem;

// The step's own statements, as the step reads them.
std::string OwnFolder() { return EmbeddedFolder(TDbKind::DataSet, {0, 2, 2}); }

// The same root as the chain's other tests, so that the builder's copy is shared.
const char* const kSets = "corp12,individual,realestate,medical377,medical567,bumon1,bumon2,convert1,convert4";
constexpr int kCorporation = 1, kBranches = 6;
// Slot of 0.2.2 in the data-set list; the slots before it bring a data set to 0.2.1.
constexpr int k022 = 7;

class Dataset022Test : public chain::ChainTest {
protected:
    void SetUp() override { UseRoot(kSets, "", "0.1.0"); }

    // Every row's columns joined by "|", rows by " ".
    std::string Rows(const std::string& Sql) const {
        std::string Out;
        test::WithTestDatabase(DataDb(), [&](fb::Database& Db, fb::Transaction& T) {
            fb::Statement S(Db, T);
            S.setSql(Sql);
            for (S.open(); !S.eof(); S.next()) {
                std::string Row;
                for (unsigned i = 0; i < S.fieldCount(); ++i)
                    Row += (i ? "|" : "") + (S.field(i).isNull() ? std::string("null") : S.field(i).asString());
                Out += (Out.empty() ? "" : " ") + Row;
            }
            S.close();
        });
        return Out;
    }

    // Data set Rec as the steps before 0.2.2 leave it, with the run's globals read from it. The steps
    // run once per test run: the other test processes take the databases the first one kept.
    void At021(int Rec) {
        SysDef.DataDir = Folder(Rec);
        chain::ReadAccInf(SysDef.DataDir);
        ASSERT_NO_FATAL_FAILURE(chain::ReachDataSetSlot(k022));
    }

    // The step's statements for the selected data set.
    TEmbeddedStep Step() const {
        TEmbeddedStep S;
        S.Kind = TDbKind::DataSet;
        S.Major = 0;
        S.Minor1 = 2;
        S.Minor2 = 2;
        Step_0_2_2(ReadStatementFragments(OwnFolder()), S);
        return S;
    }
    std::string Version() const { return Value("SELECT MAJOR || '.' || MINOR1 || '.' || MINOR2 FROM ACCVERSION"); }
};

std::vector<std::string> FragmentLines(const std::string& Folder, const std::string& Name) {
    for (const TStatementFragment& F : ReadStatementFragments(Folder))
        if (F.Name == Name)
            return F.Lines;
    return {};
}

// The position of Needle in Lines as a sub-sequence, or npos.
std::size_t Find(const std::vector<std::string>& Lines, const std::vector<std::string>& Needle) {
    const auto At = std::search(Lines.begin(), Lines.end(), Needle.begin(), Needle.end());
    return At == Lines.end() ? std::string::npos : static_cast<std::size_t>(At - Lines.begin());
}

// Without the group code the statements run in the blocks' order, with the first seeds' rows again.
TEST_F(Dataset022Test, StatementsFollowTheBlocksAndReuseTheFirstSeeds) {
    At021(kCorporation);
    const std::vector<std::string> Lines = Step().Statements;
    ASSERT_FALSE(Lines.empty());
    EXPECT_EQ(Lines.front(), "DROP TABLE \"CHARTINF\";");

    const std::vector<std::string> Seed = FragmentLines(EmbeddedFolder(TDbKind::DataSet, {0, 1, 1}), "04_seed.sql");
    const std::vector<std::string> CashFlow = FragmentLines(EmbeddedFolder(TDbKind::DataSet, {0, 1, 4}), "02_rows.sql");
    ASSERT_EQ(std::count(Seed.begin(), Seed.end(), "INSERT INTO KS_SETSWK_INIT VALUES"), 70);
    ASSERT_FALSE(CashFlow.empty());

    const std::vector<std::pair<const char*, std::vector<std::string>>> Order = {
        {"settings emptied", {"DELETE FROM KS_SETSWK_INIT;", "DELETE FROM KS_SETSWK;"}},
        {"initial rows", Seed},
        {"one-time fill", FragmentLines(EmbeddedFolder(TDbKind::DataSet, {0, 1, 1}), "05_fill_settings.sql")},
        {"blue-return header", {"ALTER TABLE AO_SINKOKU ADD TEGAKI INTEGER DEFAULT 0;"}},
        {"group code", {"ALTER TABLE \"KAMOKUMST\" ADD GROUPM0 AC_CODE;"}},
        {"view", {"DROP VIEW \"KAMOKU_VIEW\";"}},
        {"caller", {"ALTER PROCEDURE SP_KS_INSSETSWK_CALL_SISETU ("}},
        {"breakdown", {"RECREATE TABLE UTIWAKE_ORDER ("}},
        {"cash-flow reset", {"DELETE FROM CASHFMKU;", "DELETE FROM CASHFMST;"}},
        {"cash-flow rows", CashFlow},
    };
    std::size_t Last = 0;
    for (const auto& [What, Needle] : Order) {
        SCOPED_TRACE(What);
        const std::size_t At = Find(Lines, Needle);
        ASSERT_NE(At, std::string::npos);
        EXPECT_GE(At, Last);
        Last = At;
    }
    EXPECT_EQ(Lines.size(), Find(Lines, CashFlow) + CashFlow.size());
}

// Run as the update run runs it, the step changes the metadata of its own objects and nothing else.
TEST_F(Dataset022Test, TheRunChangesItsOwnObjects) {
    At021(kCorporation);
    const std::string Before = tmp_.path().toStdString() + "/before-022";
    std::filesystem::copy_file(DataDb(), Before, std::filesystem::copy_options::overwrite_existing);
    ASSERT_EQ(chain::RunSlot(TDbKind::DataSet, k022), DBUP_OK);
    EXPECT_EQ(Version(), "0.2.2");
    // The chart settings and the breakdown-statement tables are made anew as the oldest data set already
    // has them: their rows are what changes (the tests above).
    std::vector<std::string> Expected = {"changed TABLE AO_FUDOUSAN", "changed TABLE AO_RISI",
                                         "changed TABLE AO_SINKOKU",  "changed TABLE KAMOKUMST",
                                         "changed VIEW KAMOKU_VIEW",  "changed PROCEDURE SP_KS_INSSETSWK_CALL_SISETU"};
    for (const char* Name : {"SP_BUMONKAISIZAN_COUNT", "SP_BUMONKAISIZAN_LIST", "SP_KAISIZAN_COUNT", "SP_KAISIZAN_LIST",
                             "SP_KANENDOZAN_YOMIKOMI", "SP_KANENDO_BUMON_GROUPZANDAKA", "SP_KANENDO_BUMON_ZANDAKA",
                             "SP_KANENDO_ZANDAKA", "SP_MB_SELECT_KANENDOZAN", "SP_MB_SELECT_YOSAN",
                             "SP_MB_SELECT_YOSOKU", "SP_MB_UPDATE_JISSEKIYOSAN", "SP_SISANHYO_BUMON",
                             "SP_SISANHYO_BUMON_GROUP", "SP_YOSAN_READ", "SP_ZENKURI"})
        Expected.push_back(std::string("changed PROCEDURE ") + Name);
    std::sort(Expected.begin(), Expected.end());
    EXPECT_EQ(chain::SchemaDiff(Before, DataDb()), Expected);
}

// A data set whose account master has the group code already gets no statement of its own.
TEST_F(Dataset022Test, GroupCodeAlreadyThereLeavesOnlyTheVersion) {
    At021(kCorporation);
    Exec("ALTER TABLE KAMOKUMST ADD GROUPM0 AC_CODE");
    EXPECT_TRUE(Step().Statements.empty());
    EXPECT_TRUE(Step().Statements.empty()) << "asked twice, the answer stays";
    ASSERT_EQ(RunEmbeddedStep(Step()), DBUP_OK);
    EXPECT_EQ(Version(), "0.2.2");
    EXPECT_EQ(Value("SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME='AO_SINKOKU' AND "
                    "RDB$FIELD_NAME='TEGAKI'"),
              "0");
}

// After the statements: the group code copied, the view's columns, the re-created and re-seeded tables.
TEST_F(Dataset022Test, TablesViewAndSeedsAfterTheStatements) {
    for (const int Rec : {kCorporation, kBranches}) {
        SCOPED_TRACE("data set " + std::to_string(Rec));
        At021(Rec);
        // rows the step is to replace
        Exec("INSERT INTO CHARTINF (OPCODE) VALUES (77)");
        Exec("INSERT INTO AO_RISI (REC) VALUES (9)");
        Exec("INSERT INTO AO_FUDOUSAN (REC) VALUES (9)");
        Exec("UPDATE CASHFMST SET CM_NAME1='x' WHERE CM_REC=1");
        ASSERT_EQ(RunEmbeddedStep(Step()), DBUP_OK);
        EXPECT_EQ(Version(), "0.2.2");
        EXPECT_TRUE(ui_->boxes().empty());

        EXPECT_EQ(Value("SELECT COUNT(*) FROM KAMOKUMST WHERE GROUPM0 IS DISTINCT FROM GROUPM1"), "0");
        EXPECT_NE(Value("SELECT COUNT(*) FROM KAMOKUMST"), "0");
        EXPECT_EQ(Rows("SELECT TRIM(RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME='KAMOKU_VIEW' "
                       "ORDER BY RDB$FIELD_POSITION"),
                  "SCODE SNAME GROUPM0 GROUPM1 GROUPM2 KCODE USERCODE KNAME DAC BCODE BNAME BPFLG HCODE HNAME KAISIZAN");
        EXPECT_EQ(Value("SELECT COUNT(*) FROM KAMOKU_VIEW"),
                  Value("SELECT COUNT(*) FROM KAMOKU_SZ Z JOIN SISETUMST S ON S.SCODE=Z.SCODE JOIN BUMONMST B ON "
                        "B.BCODE=Z.BCODE JOIN KAMOKUMST K ON K.KCODE=Z.KCODE JOIN HOJOMST H ON H.KCODE=Z.KCODE AND "
                        "H.HCODE=Z.HCODE"));

        EXPECT_EQ(Rows("SELECT REC, SIHARAISAKI1, KIMATU, RISI, KEIHI FROM AO_RISI ORDER BY REC"),
                  "1|null|null|null|null 2|null|null|null|null");
        EXPECT_EQ(Value("SELECT COUNT(*) FROM AO_FUDOUSAN"), "0");
        EXPECT_EQ(Value("SELECT COUNT(*) FROM CHARTINF"), "0");
        EXPECT_EQ(Value("SELECT COUNT(*) FROM AO_SINKOKU WHERE TEGAKI IS DISTINCT FROM 0"), "0");
        Exec("INSERT INTO AO_FUDOUSAN (REC) VALUES (1)");
        EXPECT_EQ(Rows("SELECT NUMBER, KAISI_YY, KAISI_MM, SHUURYOU_YY, SHUURYOU_MM FROM AO_FUDOUSAN"), "0|0|0|0|0");
        Exec("INSERT INTO CHARTINF (OPCODE) VALUES (1)");
        EXPECT_EQ(Rows("SELECT BAKCOL, GRID, FONTSIZE, ECOL1, ECOL2, ECOL3, ECOL4, THREE_D, HANREI FROM CHARTINF"),
                  "16777215|3|2|16711680|65535|255|16776960|20|1");

        // the initial settings numbered 1 to 70 again, and every branch's settings built from them
        EXPECT_EQ(Rows("SELECT COUNT(*), MIN(REC), MAX(REC) FROM KS_SETSWK_INIT"), "70|1|70");
        EXPECT_EQ(Value("SELECT COUNT(*) FROM SISETUMST S WHERE NOT EXISTS (SELECT 1 FROM KS_SETSWK W WHERE "
                        "W.SCODE=S.SCODE)"),
                  "0");
        if (Rec == kBranches) {
            EXPECT_GE(std::stoi(Value("SELECT COUNT(DISTINCT SCODE) FROM KS_SETSWK")), 2);
        }

        EXPECT_EQ(Rows("SELECT COUNT(*), MIN(CM_REC), MAX(CM_REC) FROM CASHFMST"), "102|1|102");
        EXPECT_EQ(Value("SELECT COUNT(*) FROM CASHFMKU"), "502");
        EXPECT_NE(Value("SELECT CM_NAME1 FROM CASHFMST WHERE CM_REC=1"), "x");

        EXPECT_EQ(Rows("SELECT (SELECT COUNT(*) FROM UTIWAKE05_INI), (SELECT COUNT(*) FROM UTIWAKE09B), "
                       "(SELECT COUNT(*) FROM UTIWAKE10B), (SELECT COUNT(*) FROM UTIWAKE14B), "
                       "(SELECT COUNT(*) FROM UTIWAKE17_TITLE) FROM RDB$DATABASE"),
                  "1|4|12|1|1");
    }
}

// The asset journal settings' caller takes an ASCII branch code and picks the accounts by GROUPM0.
TEST_F(Dataset022Test, AssetJournalCallerSelectsByTheNewGroupCode) {
    At021(kCorporation);
    ASSERT_EQ(RunEmbeddedStep(Step()), DBUP_OK);
    EXPECT_EQ(Rows("SELECT TRIM(F.RDB$PARAMETER_NAME), T.RDB$FIELD_LENGTH, T.RDB$CHARACTER_SET_ID FROM "
                   "RDB$PROCEDURE_PARAMETERS F JOIN RDB$FIELDS T ON T.RDB$FIELD_NAME=F.RDB$FIELD_SOURCE WHERE "
                   "F.RDB$PROCEDURE_NAME='SP_KS_INSSETSWK_CALL_SISETU'"),
              "PSCODE|6|2");
    const std::string Branch = Value("SELECT MIN(SCODE) FROM SISETUMST");
    const std::string Account = Value("SELECT MIN(KCODE) FROM KS_SETSWK WHERE SCODE='" + Branch + "' AND TRIM(KCODE)<>''");
    const std::string Other = Value("SELECT MIN(KCODE) FROM KAMOKUMST K WHERE TRIM(KCODE)<>'' AND NOT EXISTS (SELECT "
                                    "1 FROM KS_SETSWK W WHERE W.KCODE=K.KCODE)");
    ASSERT_FALSE(Account.empty());
    ASSERT_FALSE(Other.empty());
    // moved out of the band by GROUPM0 alone: no settings row; into it by GROUPM0 alone: one
    Exec("DELETE FROM KS_SETSWK");
    Exec("UPDATE KAMOKUMST SET GROUPM0='9000' WHERE KCODE='" + Account + "'");
    Exec("EXECUTE PROCEDURE SP_KS_INSSETSWK_CALL_SISETU('" + Branch + "')");
    EXPECT_EQ(Value("SELECT COUNT(*) FROM KS_SETSWK WHERE KCODE='" + Account + "'"), "0");
    Exec("UPDATE KAMOKUMST SET GROUPM0='1400' WHERE KCODE='" + Other + "'");
    Exec("EXECUTE PROCEDURE SP_KS_INSSETSWK_CALL_SISETU('" + Branch + "')");
    EXPECT_NE(Value("SELECT COUNT(*) FROM KS_SETSWK WHERE KCODE='" + Other + "'"), "0");
}

// The breakdown tables: computed totals, lines that follow their sub-account, block D run again.
TEST_F(Dataset022Test, BreakdownTablesFollowTheirSubAccountsAndStartFromTheirSeeds) {
    At021(kCorporation);
    ASSERT_EQ(RunEmbeddedStep(Step()), DBUP_OK);

    Exec("INSERT INTO UTIWAKE12 (REC, URIAGE, TESURYO) VALUES (1, 1000, 25)");
    Exec("INSERT INTO UTIWAKE12 (REC, URIAGE, TESURYO) VALUES (2, 1000, NULL)");
    Exec("INSERT INTO UTIWAKE12 (REC, URIAGE, TESURYO) VALUES (3, NULL, 5)");
    EXPECT_EQ(Rows("SELECT REC, CAST(GOUKEI AS INTEGER) FROM UTIWAKE12 ORDER BY REC"), "1|1025 2|null 3|null");
    Exec("UPDATE UTIWAKE14B SET SOUGAKU1=1, SOUGAKU2=2, SOUGAKU3=3, KAZOKU1=10, KAZOKU2=NULL");
    EXPECT_EQ(Rows("SELECT CAST(SOUGAKU_KEI AS INTEGER), KAZOKU_KEI FROM UTIWAKE14B"), "6|null");

    const std::string K = Value("SELECT MIN(KCODE) FROM KAMOKUMST WHERE TRIM(KCODE)<>''");
    ASSERT_FALSE(K.empty());
    Exec("INSERT INTO HOJOMST (KCODE, HCODE, HNAME) VALUES ('" + K + "', 'T1', '補助')");
    for (const char* Table : {"UTIWAKE01", "UTIWAKE03", "UTIWAKE04A", "UTIWAKE04B", "UTIWAKE09", "UTIWAKE10A",
                              "UTIWAKE11"})
        Exec(std::string("INSERT INTO ") + Table + " (REC, KCODE, HCODE) VALUES (1, '" + K + "', 'T1')");
    Exec("UPDATE HOJOMST SET HCODE='T2' WHERE KCODE='" + K + "' AND HCODE='T1'");
    for (const char* Table : {"UTIWAKE01", "UTIWAKE03", "UTIWAKE04A", "UTIWAKE04B", "UTIWAKE09", "UTIWAKE10A",
                              "UTIWAKE11"}) {
        SCOPED_TRACE(Table);
        EXPECT_EQ(Rows(std::string("SELECT KCODE, HCODE FROM ") + Table), K + "|T2");
    }
    Exec("DELETE FROM HOJOMST WHERE KCODE='" + K + "' AND HCODE='T2'");
    for (const char* Table : {"UTIWAKE01", "UTIWAKE03", "UTIWAKE04A", "UTIWAKE04B", "UTIWAKE09", "UTIWAKE10A",
                              "UTIWAKE11"}) {
        SCOPED_TRACE(Table);
        EXPECT_EQ(Rows(std::string("SELECT REC, KCODE, HCODE FROM ") + Table), "1|null|null");
    }

    // block D alone on tables that hold rows
    Exec("INSERT INTO UTIWAKE17 (UTIWAKE, REC) VALUES (1, 1)");
    Exec("UPDATE UTIWAKE09B SET KIMATUZAN=5");
    TEmbeddedStep Again;
    Again.Kind = TDbKind::DataSet;
    Again.Major = 0;
    Again.Minor1 = 2;
    Again.Minor2 = 2;
    Again.Statements = FragmentLines(OwnFolder(), "06_breakdown_tables.sql");
    ASSERT_EQ(RunEmbeddedStep(Again), DBUP_OK);
    EXPECT_EQ(Rows("SELECT (SELECT COUNT(*) FROM UTIWAKE01), (SELECT COUNT(*) FROM UTIWAKE12), "
                   "(SELECT COUNT(*) FROM UTIWAKE17), (SELECT COUNT(*) FROM UTIWAKE09B WHERE KIMATUZAN=0), "
                   "(SELECT COUNT(*) FROM UTIWAKE10B), (SELECT CAST(SOUGAKU_KEI AS INTEGER) FROM UTIWAKE14B) FROM "
                   "RDB$DATABASE"),
              "0|0|0|4|12|0");
    const std::string Dump = Value("SELECT COUNT(*) FROM RDB$RELATION_CONSTRAINTS WHERE RDB$CONSTRAINT_NAME IN "
                                   "('UTIWAKE01_KAMOKU','UTIWAKE03_KAMOKU','UTIWAKE04A_KAMOKU','UTIWAKE04B_KAMOKU',"
                                   "'UTIWAKE09_KAMOKU','UTIWAKE10_KAMOKU','UTIWAKE11_KAMOKU')");
    EXPECT_EQ(Dump, "7");
}

// The balance and budget procedures on a small chart after the step: the company itself ("") and a
// branch S2, the departments " ", "00" (common) and "01", a balance-sheet account B1 with the
// sub-account H1, a profit-and-loss account P1, an account Z9 of the group 9900 that the lists leave out,
// and the chart's own cash-book (9999) and retained-earnings (3311) accounts; no other balance rows.
class Dataset022ProcTest : public Dataset022Test {
protected:
    void SetUp() override {
        Dataset022Test::SetUp();
        SysDef.DataDir = root_ + "/data/0001";
        chain::ReadAccInf(SysDef.DataDir);
        // the chain through 0.2.2 as the run runs it, kept for the test process
        chain::Kept(TDbKind::DataSet).StartAt(DataDb(), k022 + 1);
        ASSERT_EQ(Version(), "0.2.2");
        std::vector<std::string> Fixture = {
            // a new branch gets its own rows of every account, which go with the rest
            "INSERT INTO SISETUMST (SCODE, SNAME) VALUES ('S2', '支店')",
            "DELETE FROM KAMOKU_PZ", "DELETE FROM KAMOKU_MS", "DELETE FROM KAMOKU_SZ",
            "INSERT INTO BUMONMST (BCODE, BNAME) VALUES ('00', '共通')",
            "INSERT INTO BUMONMST (BCODE, BNAME) VALUES ('01', '営業')",
            "INSERT INTO GROUPLIST (GCODE, BCODE) VALUES ('G1', '00')",
            "INSERT INTO GROUPLIST (GCODE, BCODE) VALUES ('G1', '01')",
            "INSERT INTO KAMOKUMST (KCODE, USERCODE, GROUPM0, GROUPM1, GROUPM2, KNAME, BPFLG, DAC) VALUES "
            "('B1', 'UB1', '1120', '1120', '1100', '預金', 'B', 1)",
            "INSERT INTO KAMOKUMST (KCODE, USERCODE, GROUPM0, GROUPM1, GROUPM2, KNAME, BPFLG, DAC) VALUES "
            "('P1', 'UP1', '4100', '4100', '4000', '売上', 'P', 3)",
            "INSERT INTO KAMOKUMST (KCODE, USERCODE, GROUPM0, GROUPM1, GROUPM2, KNAME, BPFLG, DAC) VALUES "
            "('Z9', 'UZ9', '9900', '9900', '9900', '調整', 'P', 4)",
            "UPDATE KAMOKUMST SET BPFLG='B', DAC=2 WHERE KCODE IN ('9999', '3311')",
            "UPDATE OR INSERT INTO HOJOMST (KCODE, HCODE, HNAME) VALUES ('B1', ' ', '')",
            "UPDATE OR INSERT INTO HOJOMST (KCODE, HCODE, HNAME) VALUES ('B1', 'H1', '普通')",
            "UPDATE OR INSERT INTO HOJOMST (KCODE, HCODE, HNAME) VALUES ('P1', ' ', '')",
            "UPDATE OR INSERT INTO HOJOMST (KCODE, HCODE, HNAME) VALUES ('Z9', ' ', '')",
            "UPDATE OR INSERT INTO HOJOMST (KCODE, HCODE, HNAME) VALUES ('9999', ' ', '')",
            "UPDATE OR INSERT INTO HOJOMST (KCODE, HCODE, HNAME) VALUES ('3311', ' ', '')",
        };
        struct Opening {
            const char *S, *K, *H, *B;
            int Kaisizan, Rate1, Rate6;
        };
        for (const Opening& O : {Opening{"", "B1", " ", " ", 100, 0, 0}, Opening{"", "B1", " ", "00", 10, 50, 20},
                                 Opening{"", "B1", " ", "01", 20, 50, 20}, Opening{"", "B1", "H1", "00", 5, 0, 0},
                                 Opening{"", "B1", "H1", "01", 7, 0, 0}, Opening{"", "P1", " ", " ", 50, 0, 0},
                                 Opening{"", "P1", " ", "00", 0, 0, 0}, Opening{"", "Z9", " ", " ", 0, 0, 0},
                                 Opening{"", "9999", " ", " ", 1, 0, 0}, Opening{"", "3311", " ", " ", 555, 0, 0},
                                 Opening{"S2", "B1", " ", " ", 999, 0, 0}})
            Fixture.push_back(std::string("INSERT INTO KAMOKU_SZ (SCODE, KCODE, HCODE, BCODE, KAISIZAN, HAIBUN01, "
                                          "HAIBUN06) VALUES ('") +
                              O.S + "', '" + O.K + "', '" + O.H + "', '" + O.B + "', " + std::to_string(O.Kaisizan) +
                              ", " + std::to_string(O.Rate1) + ", " + std::to_string(O.Rate6) + ")");
        // every period of B1 in both departments; debit 40 + tax 4 in the common one and 6 on H1 in 01
        // in period 1, and the budgets of period 1
        struct Amount {
            const char *H, *B, *KarNuk, *KarTax, *Budget;
        };
        for (int M = 1; M <= 16; ++M)
            for (const Amount& A : {Amount{" ", "00", "40", "4", "101"}, Amount{" ", "01", "0", "0", "10"},
                                    Amount{"H1", "00", "0", "0", "0"}, Amount{"H1", "01", "6", "0", "0"}})
                Fixture.push_back(std::string("INSERT INTO KAMOKU_MS (SCODE, KCODE, HCODE, BCODE, MNUM, KAR_NUK, "
                                              "KAR_TAX, BYOSAN) VALUES ('', 'B1', '") +
                                  A.H + "', '" + A.B + "', " + std::to_string(M) + ", " + (M == 1 ? A.KarNuk : "0") +
                                  ", " + (M == 1 ? A.KarTax : "0") + ", " + (M == 1 ? A.Budget : "0") + ")");
        struct Period {
            const char *S, *K, *B;
            int M, Nukizan, Zeigaku, Haibun;
        };
        for (const Period& P : {Period{"", "B1", " ", -32, 1, 0, 0}, Period{"", "B1", " ", -16, 2, 0, 0},
                                Period{"", "B1", " ", 0, 3, 0, 0}, Period{"", "B1", " ", 1, 4, 1, 0},
                                Period{"", "B1", " ", 4, 5, 0, 0}, Period{"", "B1", " ", 5, 6, 0, 0},
                                Period{"", "B1", " ", 6, 7, 0, 0}, Period{"", "B1", " ", 7, 8, 0, 0},
                                Period{"", "B1", " ", 15, 9, 0, 0}, Period{"", "B1", "00", 0, 33, 0, 50},
                                Period{"", "B1", "01", 0, 4, 0, 50}, Period{"", "Z9", " ", 1, 7, 0, 0},
                                Period{"S2", "B1", " ", -1, 1000, 0, 0}})
            Fixture.push_back(std::string("INSERT INTO KAMOKU_PZ (SCODE, KCODE, HCODE, BCODE, MNUM, NUKIZAN, ZEIGAKU, "
                                          "HAIBUN) VALUES ('") +
                              P.S + "', '" + P.K + "', ' ', '" + P.B + "', " + std::to_string(P.M) + ", " +
                              std::to_string(P.Nukizan) + ", " + std::to_string(P.Zeigaku) + ", " +
                              std::to_string(P.Haibun) + ")");
        // P1's budget (forecast) in periods 1, 4 (closing) and 5, and in the common department in 5
        for (const char* Row : {"' ', 1, 100, 7", "' ', 4, 100, 7", "' ', 5, 250, 8", "'00', 5, 30, 0"})
            Fixture.push_back(std::string("INSERT INTO KAMOKU_MS (SCODE, KCODE, HCODE, BCODE, MNUM, BYOSAN, BYOSOKU) "
                                          "VALUES ('', 'P1', ' ', ") +
                              Row + ")");
        Fixture.push_back("INSERT INTO KAMOKU_MS (SCODE, KCODE, HCODE, BCODE, MNUM, BYOSAN) VALUES ('', 'Z9', ' ', "
                          "' ', 5, 9)");
        test::ExecAllOnDatabase(DataDb(), Fixture);
    }
    void Settings(int Kaisino, int Bumon, int DataType = 1) {
        Exec("UPDATE ACCDEF1 SET KAISINO=" + std::to_string(Kaisino) + ", BUMON=" + std::to_string(Bumon) +
             ", DATATYPE=" + std::to_string(DataType) + " WHERE REC=1");
    }
    // Amount columns as whole numbers.
    static std::string N(const std::string& Column) { return "CAST(" + Column + " AS INTEGER)"; }
};

// The opening-balance lists: the cash-book account and accounts whose only line is the account's own
// in " " or "00" stay out of the list, the department list counts each account's lines.
TEST_F(Dataset022ProcTest, OpeningBalanceLists) {
    struct Case {
        const char* What;
        std::string Sql;
        const char* Rows;
    };
    const Case Cases[] = {
        {"list",
         "SELECT KGROUP, KCODE, HCODE, " + N("KAISIZAN") + ", " + N("BUMONZAN") + " FROM SP_KAISIZAN_LIST('', '')",
         "1120|B1|H1|12|7 3310|3311| |555|null 9900|Z9| |0|null"},
        {"list of the branch", "SELECT KCODE, HCODE, " + N("KAISIZAN") + " FROM SP_KAISIZAN_LIST('S2', '')",
         "B1| |999"},
        {"count", "SELECT RECCOUNT FROM SP_KAISIZAN_COUNT('', 'x')", "3"},
        {"department count", "SELECT RECCOUNT FROM SP_BUMONKAISIZAN_COUNT('')", "2"},
        {"department list",
         "SELECT BCODE, KGROUP, KCODE, HCODE, HCNT, " + N("KAISIZAN") + ", " + N("BUMGOUKEI") +
             " FROM SP_BUMONKAISIZAN_LIST('')",
         "00|1120|B1| |2|10|130 00|1120|B1|H1|0|5|12 00|4100|P1| |1|0|50 01|1120|B1| |2|20|130 01|1120|B1|H1|0|7|12"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.What);
        EXPECT_EQ(Rows(C.Sql), C.Rows);
    }
}

// Prior-year balances by month: the start month limits the months read, the branch and department
// " " read every branch and department, the group 9900 stays out.
TEST_F(Dataset022ProcTest, PriorYearBalancesFollowTheStartMonth) {
    const std::string Columns = "SELECT " + N("ZANM32") + ", " + N("ZANM16") + ", " + N("ZANP01") + ", " + N("ZANP04") +
                                ", " + N("ZANP05") + ", " + N("ZANP06") + ", " + N("ZANP07") + ", " + N("ZANP15");
    struct Case {
        int Kaisino;
        const char* Read;     // SP_KANENDOZAN_YOMIKOMI: MNUM below the start month's slot limit
        const char* Zandaka;  // SP_KANENDO_ZANDAKA: MNUM below the start month
    };
    for (const Case& C : {Case{1, "1|2|0|0|0|0|0|0", "1|2|0|0|0|0|0|0"}, Case{2, "1|2|4|0|0|0|0|0", "1|2|4|0|0|0|0|0"},
                          Case{5, "1|2|4|5|6|0|0|0", "1|2|4|5|0|0|0|0"}, Case{6, "1|2|4|5|6|7|8|0", "1|2|4|5|6|0|0|0"},
                          Case{12, "1|2|4|5|6|7|8|9", "1|2|4|5|6|7|8|0"}}) {
        SCOPED_TRACE("start month " + std::to_string(C.Kaisino));
        Settings(C.Kaisino, 0);
        EXPECT_EQ(Rows(Columns + " FROM SP_KANENDOZAN_YOMIKOMI('', ' ') WHERE KCODE='B1'"), C.Read);
        EXPECT_EQ(Rows(Columns + " FROM SP_KANENDO_ZANDAKA('') WHERE KCODE='B1' AND HCODE=' '"), C.Zandaka);
    }
    Settings(12, 0);
    EXPECT_EQ(Rows("SELECT KGROUP, KCODE, HCODE, BSPL, TAISHAKU FROM SP_KANENDOZAN_YOMIKOMI('', ' ')"),
              "1120|B1| |B|1 3310|3311| |B|2 4100|P1| |P|3 9990|9999| |B|2");
    // the branch alone, and every branch (with every department) for " "
    EXPECT_EQ(Rows("SELECT " + N("ZANM01") + ", " + N("ZANM32") + " FROM SP_KANENDOZAN_YOMIKOMI('S2', ' ')"), "1000|0");
    EXPECT_EQ(Rows("SELECT " + N("ZANM01") + ", " + N("ZANM00") +
                   " FROM SP_KANENDOZAN_YOMIKOMI('', ' ') WHERE KCODE='B1'"),
              "1000|40");
    EXPECT_EQ(Rows("SELECT " + N("ZANM01") + ", " + N("ZANM00") +
                   " FROM SP_KANENDOZAN_YOMIKOMI('', '01') WHERE KCODE='B1' AND HCODE=' '"),
              "0|4");
    EXPECT_EQ(Rows("SELECT " + N("ZANM01") + ", " + N("ZANM32") + ", " + N("YOSAN01") +
                   " FROM SP_KANENDO_ZANDAKA('S2') WHERE KCODE='B1'"),
              "1000|0|0");
    EXPECT_EQ(Rows("SELECT HCODE, " + N("ZANM01") + ", " + N("YOSAN01") + ", " + N("YOSAN02") +
                   " FROM SP_KANENDO_ZANDAKA('') WHERE KCODE='B1'"),
              " |1000|111|0 H1|0|0|0");
}

// Budgets and balances of one department: without allocation its own, with allocation the common
// department's rate share rounded half up (50 % of 101 and of 33); the group sums its departments.
TEST_F(Dataset022ProcTest, DepartmentBalancesShareTheCommonDepartment) {
    Settings(1, 2);
    struct Case {
        const char* Department;
        int Allocate;
        const char* Row; // YOSAN01, ZANM00
    };
    for (const Case& C :
         {Case{"01", 0, "10|4"}, Case{"01", 1, "61|21"}, Case{"00", 0, "101|33"}, Case{"00", 1, "51|17"}}) {
        SCOPED_TRACE(std::string(C.Department) + " allocation " + std::to_string(C.Allocate));
        EXPECT_EQ(Rows("SELECT " + N("YOSAN01") + ", " + N("ZANM00") + " FROM SP_KANENDO_BUMON_ZANDAKA('', '" +
                       C.Department + "', " + std::to_string(C.Allocate) + ") WHERE KCODE='B1' AND HCODE=' '"),
                  C.Row);
    }
    EXPECT_EQ(Rows("SELECT KCODE, HCODE, " + N("YOSAN01") + ", " + N("ZANM00") + ", " + N("ZANM32") +
                   " FROM SP_KANENDO_BUMON_GROUPZANDAKA('', 'G1')"),
              "B1| |111|37|0 B1|H1|0|0|0 P1| |0|0|0");
}

// The month lists of the budget screens: an empty department is " " (every department summed, no
// department code), a department keeps to its own rows; tax in or out of the balances.
TEST_F(Dataset022ProcTest, BudgetScreenLists) {
    struct Case {
        std::string Sql;
        const char* Rows;
    };
    const std::string Balances = "SELECT KGROUP, KCODE, BCODE, BNAME, DAC, " + N("ZZZ_ZAN16") + ", " + N("ZZ_ZAN16") +
                                 ", " + N("Z_ZAN16") + ", " + N("T_ZAN1") + " FROM SP_MB_SELECT_KANENDOZAN";
    const std::string Budgets = "SELECT KCODE, BCODE, " + N("T_YOSAN1") + ", " + N("T_YOSAN2") + ", " + N("T_YOSAN4") +
                                " FROM SP_MB_SELECT_YOSAN";
    const Case Cases[] = {
        {Balances + "('', '', 0)", "1120|B1|||1|1|2|40|5"},
        {Balances + "('', ' ', 0)", "1120|B1|||1|1|2|40|5"},
        {Balances + "('', ' ', 1)", "1120|B1|||1|1|2|40|4"},
        {Balances + "('', '01', 0)", "1120|B1|01|営業|1|0|0|4|0"},
        {Balances + "('S2', ' ', 0)", "1120|B1|||1|0|0|0|0"},
        {Budgets + "('', '')", "P1||100|0|280"},
        {Budgets + "('', '00')", "P1|00|0|0|30"},
        {"SELECT KCODE, " + N("T_YOSOKU1") + ", " + N("T_YOSOKU4") + " FROM SP_MB_SELECT_YOSOKU('', ' ')", "P1|7|8"},
        {"SELECT KGROUP, KCODE, HCODE, TAISHAKU, " + N("YOSAN01") + ", " + N("YOSAN04") + ", " + N("YOSAN12") +
             " FROM SP_YOSAN_READ('', ' ')",
         "4100|P1| |3|100|280|0"},
        {"SELECT KCODE, " + N("YOSAN01") + ", " + N("YOSAN04") + " FROM SP_YOSAN_READ('', '00')", "P1|0|30"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Sql);
        EXPECT_EQ(Rows(C.Sql), C.Rows);
    }
}

// The budget from last year's actual amounts: running totals turned into monthly amounts, the months of
// the range replaced by last year's monthly change times the ratio (rounded half up), and written back as
// running totals; a range outside the year leaves the budget as it was.
TEST_F(Dataset022ProcTest, BudgetFromLastYearsAmounts) {
    // last year, running: months 5, 10, 15, 20, ... 60 (the closing periods repeat the total)
    const int Prior[] = {5, 15, 30, 30, 50, 75, 105, 105, 140, 180, 225, 225, 275, 330, 390, 390};
    for (int i = 0; i < 16; ++i)
        Exec("INSERT INTO KAMOKU_PZ (SCODE, KCODE, HCODE, BCODE, MNUM, NUKIZAN, ZEIGAKU) VALUES ('', 'P1', ' ', ' ', " +
             std::to_string(i - 15) + ", " + std::to_string(Prior[i] - Prior[i] / 10) + ", " +
             std::to_string(Prior[i] / 10) + ")");
    // this year's budget, running: months 10, 20, ... 120
    const int Budget[] = {10, 30, 60, 60, 100, 150, 210, 210, 280, 360, 450, 450, 550, 660, 780, 780};
    struct Case {
        const char* Ratio;
        int From, To;
        const char* Budget;
    };
    for (const Case& C : {Case{"1.5", 2, 5, "10 25 48 48 78 116 176 176 246 326 416 416 516 626 746 746"},
                          Case{"1", 1, 12, "5 15 30 30 50 75 105 105 140 180 225 225 275 330 390 390"},
                          Case{"2", 13, 13, "10 30 60 60 100 150 210 210 280 360 450 450 550 660 780 780"}}) {
        SCOPED_TRACE(std::string(C.Ratio) + " " + std::to_string(C.From) + "-" + std::to_string(C.To));
        Exec("DELETE FROM KAMOKU_MS WHERE KCODE='P1'");
        for (int M = 1; M <= 16; ++M)
            Exec("INSERT INTO KAMOKU_MS (SCODE, KCODE, HCODE, BCODE, MNUM, BYOSAN) VALUES ('', 'P1', ' ', ' ', " +
                 std::to_string(M) + ", " + std::to_string(Budget[M - 1]) + ")");
        Exec(std::string("EXECUTE PROCEDURE SP_MB_UPDATE_JISSEKIYOSAN('', 'P1', '', ") + C.Ratio + ", " +
             std::to_string(C.From) + ", " + std::to_string(C.To) + ")");
        EXPECT_EQ(Value("SELECT LIST(B, ' ') FROM (SELECT CAST(BYOSAN AS INTEGER) B FROM KAMOKU_MS WHERE KCODE='P1' "
                        "ORDER BY MNUM)"),
                  C.Budget);
    }
}

// The department trial balance: the opening balance by start month and allocation, the common
// department's amounts shared by rate, sub-account lines, and a " " line that holds nothing left out.
TEST_F(Dataset022ProcTest, DepartmentTrialBalance) {
    EXPECT_EQ(Rows("SELECT GROUPM1, GROUPM2, USERCODE, BSPL, TAISHAKU, HOJCNT FROM SP_SISANHYO_BUMON(1, 0, '', '01') "
                   "WHERE KCODE='B1' AND HNAME=''"),
              "1120|1100|UB1|B|1|1");
    // the group: every sum over its departments, without allocation
    EXPECT_EQ(Value("SELECT LIST(HNAME || ':' || CAST(KAISIZAN AS INTEGER) || ':' || CAST(KAR01 AS INTEGER), ' ') FROM "
                    "SP_SISANHYO_BUMON_GROUP(0, '', 'G1') WHERE KCODE='B1'"),
              ":42:50 預金:30:44 普通:12:6");
    EXPECT_EQ(Value("SELECT CAST(KAR01 AS INTEGER) FROM SP_SISANHYO_BUMON_GROUP(1, '', 'G1') WHERE KCODE='B1' AND "
                    "HNAME=''"),
              "46");
    struct Case {
        const char* Department;
        int Allocate, Kaisino, Bumon;
        const char* Fixture;
        const char* Rows; // HNAME:KAISIZAN:KAR01, the account's row first
    };
    const Case Cases[] = {
        {"01", 0, 1, 2, nullptr, ":27:6 預金:20:0 普通:7:6"},
        {"01", 0, 5, 2, nullptr, ":27:6 預金:20:0 普通:7:6"},
        {"01", 1, 1, 2, nullptr, ":35:28 預金:20:22 普通:7:6"},
        {"01", 1, 5, 2, nullptr, ":30:28 預金:22:22 普通:8:6"},
        {"00", 1, 5, 2, nullptr, ":3:22 預金:2:22 普通:1:0"},
        {"00", 1, 1, 2, nullptr, ":8:22 預金:10:22 普通:5:0"},
        {"01", 1, 1, 0, nullptr, ":27:28 預金:20:22 普通:7:6"},
        {"01", 0, 1, 2, "UPDATE KAMOKU_SZ SET KAISIZAN=0 WHERE KCODE='B1' AND HCODE=' ' AND BCODE='01'",
         ":7:6 普通:7:6"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(std::string(C.Department) + " allocation " + std::to_string(C.Allocate) + " start " +
                     std::to_string(C.Kaisino) + " departments " + std::to_string(C.Bumon));
        Settings(C.Kaisino, C.Bumon);
        if (C.Fixture)
            Exec(C.Fixture);
        EXPECT_EQ(Value("SELECT LIST(HNAME || ':' || CAST(KAISIZAN AS INTEGER) || ':' || CAST(KAR01 AS INTEGER), ' ') "
                        "FROM SP_SISANHYO_BUMON(0, " + std::to_string(C.Allocate) + ", '', '" + C.Department +
                        "') WHERE KCODE='B1'"),
                  C.Rows);
    }
}

// The retained-earnings carry-forward: a corporation's balance-sheet accounts other than the
// retained earnings, debit minus credit, per department where the branch keeps departments; nothing for
// an individual.
TEST_F(Dataset022ProcTest, RetainedEarningsCarryForward) {
    struct Case {
        int DataType, Bumon, Bumex;
        const char* Rows;
        const char* After;
    };
    for (const Case& C : {Case{2, 0, 0, "", "555"}, Case{1, 0, 0, "|99", "99"}, Case{1, 2, 0, "|99", "99"},
                          Case{1, 2, 1, "|99 00|15 01|27", "99"}}) {
        SCOPED_TRACE("data type " + std::to_string(C.DataType) + " departments " + std::to_string(C.Bumon) + "/" +
                     std::to_string(C.Bumex));
        Exec("UPDATE KAMOKU_SZ SET KAISIZAN=555 WHERE KCODE='3311'");
        Settings(1, C.Bumon, C.DataType);
        Exec("UPDATE SISETUMST SET BUMEX=" + std::to_string(C.Bumex) + " WHERE SCODE=''");
        EXPECT_EQ(Rows("SELECT TRIM(BCODE), CAST(KAISIZAN AS INTEGER) FROM SP_ZENKURI('', '')"), C.Rows);
        EXPECT_EQ(Value("SELECT CAST(KAISIZAN AS INTEGER) FROM KAMOKU_SZ WHERE KCODE='3311' AND SCODE=''"), C.After);
    }
}

} // namespace
} // namespace zr::dbupdate::dataset022_test
