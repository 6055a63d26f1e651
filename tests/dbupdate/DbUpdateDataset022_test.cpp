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

namespace zr::dbupdate {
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

    std::string DataDb() const { return SysDef.DataDir + "/rarev.uvu"; }
    std::string Value(const std::string& Sql) const { return test::QueryOnDatabase(DataDb(), Sql); }
    void Exec(const std::string& Sql) const { test::ExecOnDatabase(DataDb(), Sql); }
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

    // Data set Rec as the steps before 0.2.2 leave it, with the run's globals read from it.
    void At021(int Rec) {
        char Name[8];
        std::snprintf(Name, sizeof Name, "%04d", Rec);
        SysDef.DataDir = root_ + "/data/" + Name;
        chain::ReadAccInf(SysDef.DataDir);
        for (int i = 0; i < k022; ++i) {
            SCOPED_TRACE("slot " + std::to_string(i));
            ASSERT_EQ(chain::RunSlot(TDbKind::DataSet, i), DBUP_OK);
        }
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

} // namespace
} // namespace zr::dbupdate
