// Data-set steps 1.0.3 and 1.0.5 and the journal and ledger paging procedures of step 2.0.0, on data
// sets the builder made at the oldest version: the steps run as the update run runs them where what
// they expect is there, and the procedures are created from the steps' own statements and read on
// small journals written here.
#include "common/build_dirs.h"
#include "common/test_database.h"
#include "data/uAccDM.h"
#include "data/uAccRecord.h"
#include "dbupdate/DbUpdateSteps.h"
#include "dbupdate/chain_harness.h"
#include "dbupdate/dataset/Step_1_0_3.h"
#include "dbupdate/dataset/Step_1_0_5.h"
#include "dbupdate/dataset/Step_2_0_0.h"
#include "platform/fb/statement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace zr::dbupdate::dataset103_test {
namespace {

// The data sets of the root (folders 0001 ...): the same root as the chain test's, built once.
const char* const kSets = "corp12,individual,realestate,medical377,medical567,bumon1,bumon2,convert1,convert4";
constexpr int kCorporation = 1, kGeneral = 2, kRealEstate = 3, kMedical = 4, kBranches = 6;

std::string Trimmed(const std::string& Text) {
    const auto First = Text.find_first_not_of(" \t");
    if (First == std::string::npos)
        return {};
    return Text.substr(First, Text.find_last_not_of(" \t") + 1 - First);
}

// The statements of script lines as isql reads them: "SET TERM" sets the terminator, each statement
// goes without it; the commits are left out (every statement here is committed on its own).
std::vector<std::string> StatementsOf(const std::vector<std::string>& Lines) {
    std::vector<std::string> Statements;
    std::string Terminator = ";";
    std::string Current;
    for (const std::string& Line : Lines) {
        const std::string Text = Trimmed(Line);
        if (Text.rfind("SET TERM ", 0) == 0) {
            Terminator = Text.substr(9, Text.find(' ', 9) - 9);
            continue;
        }
        if (Current.empty() && Text.empty())
            continue;
        Current += Line + "\n";
        if (Text.size() >= Terminator.size() &&
            Text.compare(Text.size() - Terminator.size(), Terminator.size(), Terminator) == 0) {
            Current.erase(Current.rfind(Terminator));
            std::string Upper = Trimmed(Current);
            std::transform(Upper.begin(), Upper.end(), Upper.begin(), ::toupper);
            if (Upper.rfind("COMMIT", 0) != 0)
                Statements.push_back(Current);
            Current.clear();
        }
    }
    return Statements;
}

std::vector<TStatementFragment> FragmentsOf(const TStepVersion& V) {
    return ReadStatementFragments(EmbeddedFolder(TDbKind::DataSet, V));
}

// The procedures the statements create or alter, in their order.
std::string ProceduresOf(const std::vector<std::string>& Lines) {
    std::string Names;
    for (const std::string& Statement : StatementsOf(Lines)) {
        const auto At = Statement.find("PROCEDURE SP_");
        if (At == std::string::npos || Statement.rfind("EXECUTE", 0) == 0)
            continue;
        const auto From = At + 10;
        Names += (Names.empty() ? "" : " ") + Statement.substr(From, Statement.find_first_of(" (\n", From) - From);
    }
    return Names;
}

class Dataset103Test : public chain::ChainTest {
protected:
    void SetUp() override { UseRoot(kSets, "", "0.1.0"); }

    void Use(int Rec) {
        char Name[8];
        std::snprintf(Name, sizeof Name, "%04d", Rec);
        SysDef.DataDir = root_ + "/data/" + Name;
        AccInf = TACCINF{};
        ASSERT_TRUE(DM->fnAccDefConnected("", 1));
        ASSERT_TRUE(DM->fnAccDatConnected("", SysDef.DataDir, 0));
        ASSERT_TRUE(DM->fnGetAccInfo());
        DM->AccDatDisconnect(SysDef.DataDir, 0, 0);
        DM->IBDatabaseDEF.disconnect();
    }
    // Every row of a query, its columns joined by "|", the rows by ",".
    std::string Rows(const std::string& Sql) const {
        return chain::QueryRows(DataDb(), Sql);
    }
    // Creates the named procedures from the statements a step writes for the data set.
    void CreateProcedures(const TStepVersion& Version, const std::vector<std::string>& Names) {
        TEmbeddedStep Step;
        if (Version.Major == 1)
            Step_1_0_3(FragmentsOf(Version), Step);
        else
            Step_2_0_0(FragmentsOf(Version), Step);
        int Created = 0;
        for (const std::string& Statement : StatementsOf(Step.Statements))
            for (const std::string& Name : Names)
                if (Statement.find("PROCEDURE " + Name + " (") != std::string::npos) {
                    ASSERT_NO_THROW(Exec(Statement)) << Name;
                    ++Created;
                }
        EXPECT_EQ(Created, static_cast<int>(Names.size()));
    }

    // A journal entry W of the branch: the debit line 2W - 1 on account Debit, the credit line 2W on
    // Credit, each line carrying its own account first and the other side's after it.
    struct Entry {
        int W;
        const char* Date;
        int Kessan;
        int DayOrder;
        const char* Debit;
        const char* DebitSub;
        const char* Credit;
        const char* CreditSub;
        int DelFlg = 0;
        int DebitTaxKind = 0;   // TAXUH of the debit line, its tax 10 when set
        int CreditTaxKind = 0;  // of the credit line, its tax 20 when set
        const char* Branch = " ";
    };
    void Add(const Entry& E) const {
        for (int Side = 1; Side <= 2; ++Side) {
            const bool D = Side == 1;
            char Sql[1024];
            std::snprintf(Sql, sizeof Sql,
                          "INSERT INTO SIWAKE (REC, SWKREC, SWKNO, DELFLG, TAISHAKU, HIZUKE, MNUM, KESSAN, SDAYNUM, "
                          "SCODE, SITREC, KCODE, HCODE, BCODE, TAXUH, ZEI, NUK, R_KCODE, R_HCODE, R_BCODE, KINGAKU) "
                          "VALUES (%d, %d, %d, %d, %d, '%s', 1, %d, %d, '%s', %d, '%s', '%s', ' ', %d, %d, 1000, "
                          "'%s', '%s', ' ', 1000)",
                          2 * E.W - 2 + Side, E.W, E.W, E.DelFlg, Side, E.Date, E.Kessan, E.DayOrder, E.Branch, E.W,
                          D ? E.Debit : E.Credit, D ? E.DebitSub : E.CreditSub, D ? E.DebitTaxKind : E.CreditTaxKind,
                          D ? (E.DebitTaxKind ? 10 : 0) : (E.CreditTaxKind ? 20 : 0), D ? E.Credit : E.Debit,
                          D ? E.CreditSub : E.DebitSub);
            Exec(Sql);
        }
    }
    // Entries 1 to Count of the branch, one a day from the first of April, account 1111 on the debit side.
    void AddMany(int First, int Count, const char* Branch) const {
        char Sql[1024];
        std::snprintf(Sql, sizeof Sql,
                      "EXECUTE BLOCK AS DECLARE W INTEGER = %d; BEGIN WHILE (W < %d) DO BEGIN "
                      "INSERT INTO SIWAKE (REC, SWKREC, SWKNO, DELFLG, TAISHAKU, HIZUKE, MNUM, KESSAN, SDAYNUM, "
                      "SCODE, SITREC, KCODE, HCODE, BCODE, R_KCODE, R_HCODE, R_BCODE) VALUES (2 * :W - 1, :W, :W, 0, "
                      "1, DATEADD(:W DAY TO DATE '2024-03-31'), 1, 0, 1, '%s', :W - %d, '1111', ' ', ' ', '4111', ' ', "
                      "' '); INSERT INTO SIWAKE (REC, SWKREC, SWKNO, DELFLG, TAISHAKU, HIZUKE, MNUM, KESSAN, SDAYNUM, "
                      "SCODE, SITREC, KCODE, HCODE, BCODE, R_KCODE, R_HCODE, R_BCODE) VALUES (2 * :W, :W, :W, 0, 2, "
                      "DATEADD(:W DAY TO DATE '2024-03-31'), 1, 0, 1, '%s', :W - %d, '4111', ' ', ' ', '1111', ' ', "
                      "' '); W = W + 1; END END",
                      First, First + Count, Branch, First - 1, Branch, First - 1);
        Exec(Sql);
    }
    void SetYear() const { Exec("UPDATE ACCDEF1 SET KISHU='2024-04-01', KIMATU='2025-03-31' WHERE REC=1"); }
};

// Step 1.0.5 on each kind of data set: the dictionary headings carry their own numbers, the menu
// restrictions are emptied, and the totals-line names are the rows of the data set's kind.
TEST_F(Dataset103Test, TotalNamesStepGivesEachKindItsRows) {
    struct Case {
        int Rec;
        const char* Count;
        const char* Probe;     // a query on the new rows
        const char* Expected;
    };
    const Case Cases[] = {
        {kCorporation, "38", "SELECT KGROUP, KESKUBUN, ARRAYNUM, PLUSNAME, LAYOUT_TEXT, LAYOUT_MAX, KESSAN_TEXT FROM "
                             "ACCTOTALNAME WHERE REC IN (1, 21, 38) ORDER BY REC",
         "1180|2|2|当座資産合計|当座資産|8|,3900|0|27|負債純資産の部合計|負債・純資産の部|16|負債・純資産の部,"
         "8400|0|45|当期純利益||0|"},
        {kGeneral, "31", "SELECT KGROUP, KESKUBUN, KOUMOKU, PLUSNAME, KESSAN_USE FROM ACCTOTALNAME WHERE REC IN "
                         "(1, 10, 15, 31) ORDER BY REC",
         "1180|2|当座資産|当座資産計|0,1900|0|資産の部|資産の部合計|0,3480|0|青色申告特別控除前|青申特別控除前所得|0,"
         "8400|0|青色申告特別控除前|青申特別控除前所得|0"},
        {kRealEstate, "24", "SELECT KGROUP, KESKUBUN, KOUMOKU, PLUSNAME FROM ACCTOTALNAME WHERE REC IN (3, 17, 19, 24) "
                            "ORDER BY REC",
         "1380|0|その他流動資産計|その他流動資産計,3900|0|負債純資産の部合計|負債純資産の部合計,"
         "6180|0|販売費一般管理費|販売費・一般管理費,8400|0|青色申告特別控除前|青申特別控除前所得"},
        {kMedical, "0", "SELECT COUNT(*) FROM ACCTOTALNAME", "0"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE("data set " + std::to_string(C.Rec));
        Use(C.Rec);
        Exec("INSERT INTO ORGDIC_1 (REC, CREC, SORTCODE, TEXT) VALUES (1, 0, 1, '売上')");
        Exec("INSERT INTO ORGDIC_1 (REC, CREC, SORTCODE, TEXT) VALUES (2, 7, 2, '仕入')");
        Exec("INSERT INTO ORGDIC_1 (REC, CREC, SORTCODE, TEXT) VALUES (5, 0, 3, '経費')");
        Exec("INSERT INTO JOBCONTROL (REC, LEVELNO, PAGENO, MENUNO) VALUES (1, 200, 2, 0)");
        Exec("INSERT INTO ACCTOTALNAME (REC, KGROUP, PLUSNAME) VALUES (1, '9999', '古い名称')");
        ASSERT_EQ(chain::RunSlot(TDbKind::DataSet, SlotOf({1, 0, 5})), DBUP_OK);
        EXPECT_TRUE(ui_->boxes().empty());
        EXPECT_EQ(Value("SELECT MAJOR || '.' || MINOR1 || '.' || MINOR2 FROM ACCVERSION WHERE REC=1"), "1.0.5");
        EXPECT_EQ(Rows("SELECT REC, CREC FROM ORGDIC_1 ORDER BY REC"), "1|1,2|7,5|5");
        EXPECT_EQ(Value("SELECT COUNT(*) FROM JOBCONTROL"), "0");
        EXPECT_EQ(Value("SELECT COUNT(*) FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME='ONE_TIME_PROC'"), "0");
        EXPECT_EQ(Value("SELECT COUNT(*) FROM ACCTOTALNAME"), C.Count);
        EXPECT_EQ(Value("SELECT COUNT(*) FROM ACCTOTALNAME WHERE VERSION<>1 OR KGROUP='9999'"), "0");
        EXPECT_EQ(Rows(C.Probe), C.Expected);
        EXPECT_EQ(Rows("SELECT TRIM(RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME='ACCTOTALNAME' "
                       "ORDER BY RDB$FIELD_POSITION"),
                  "REC,VERSION,KGROUP,KESKUBUN,ARRAYNUM,KOUMOKU,PLUSNAME,MINUSNAME,MODIFY,LAYOUT_TEXT,LAYOUT_MAX,"
                  "LAYOUT_USE,KESSAN_TEXT,KESSAN_USE");
    }
}

// The individual kinds edit no closing-statement names; every kind's rows follow REC without gaps.
TEST_F(Dataset103Test, TotalNameRowsOfTheIndividualKinds) {
    struct Case {
        std::int32_t DataType, CodeType;
        const char* Fragment;
    };
    for (const Case& C : {Case{1, 1, "10_rows_corporation.sql"}, Case{2, 1, "11_rows_general.sql"},
                          Case{2, 2, "12_rows_realestate.sql"}, Case{3, 1, ""}, Case{2, 3, ""}}) {
        SCOPED_TRACE(std::to_string(C.DataType) + "/" + std::to_string(C.CodeType));
        EXPECT_EQ(TotalNameRows(C.DataType, C.CodeType), C.Fragment);
    }
    Use(kGeneral);
    ASSERT_EQ(chain::RunSlot(TDbKind::DataSet, SlotOf({1, 0, 5})), DBUP_OK);
    EXPECT_EQ(Value("SELECT COUNT(*) || ' ' || MIN(REC) || ' ' || MAX(REC) FROM ACCTOTALNAME WHERE KESSAN_TEXT='' "
                    "AND KESSAN_USE=0"),
              "31 1 31");
    Use(kRealEstate);
    ASSERT_EQ(chain::RunSlot(TDbKind::DataSet, SlotOf({1, 0, 5})), DBUP_OK);
    EXPECT_EQ(Value("SELECT COUNT(*) || ' ' || MIN(REC) || ' ' || MAX(REC) FROM ACCTOTALNAME WHERE KESSAN_TEXT='' "
                    "AND KESSAN_USE=0 AND (REC IN (15, 18) OR KOUMOKU=PLUSNAME OR REC > 18)"),
              "24 1 24");
}

// Step 1.0.3 clears the blank branch's budgets and prior-year figures only in a data set kept per
// branch, and there only those of the blank branch.
TEST_F(Dataset103Test, BlankBranchResetOnlyWithBranchManagement) {
    for (const int Rec : {kCorporation, kBranches}) {
        SCOPED_TRACE("data set " + std::to_string(Rec));
        Use(Rec);
        const std::string Branch = Rec == kBranches ? Value("SELECT MIN(SCODE) FROM SISETUMST WHERE SCODE<>''") : "";
        for (const std::string& S : {std::string(" "), Branch}) {
            if (S.empty())
                continue;
            Exec("UPDATE OR INSERT INTO KAMOKU_PZ (SCODE, KCODE, HCODE, BCODE, MNUM, NUKIZAN, ZEIGAKU) VALUES ('" + S +
                 "', '1111', ' ', ' ', 0, 500, 50)");
            Exec("UPDATE OR INSERT INTO KAMOKU_SZ (SCODE, KCODE, HCODE, BCODE, KAKOZAN) VALUES ('" + S +
                 "', '1111', ' ', ' ', 700)");
            Exec("UPDATE OR INSERT INTO KAMOKU_MS (SCODE, KCODE, HCODE, BCODE, MNUM, KAR_NUK, BYOSAN) VALUES ('" + S +
                 "', '1111', ' ', ' ', 1, 900, 300)");
        }
        TEmbeddedStep Step;
        Step_1_0_3(FragmentsOf({1, 0, 3}), Step);
        const std::vector<std::string> Statements = StatementsOf(Step.Statements);
        int Resets = 0;
        for (const std::string& Statement : Statements) {
            if (Statement.rfind("UPDATE KAMOKU_", 0) != 0)
                continue;
            ++Resets;
            Exec(Statement);
        }
        EXPECT_EQ(Resets, Rec == kBranches ? 3 : 0);
        // the tax addition before the trial balances that call it
        EXPECT_EQ(ProceduresOf(Step.Statements),
                  "SP_MOTOIREKIN_KURIIRE SP_ZEIGAKU_ADD SP_SISANHYO_BUMON SP_SISANHYO_BUMON_A4 SP_SISANHYO_BUMON_A3 "
                  "SP_MONITOR_LISTUP SP_MONITOR_LISTDOWN");
        const std::string Query = "SELECT P.NUKIZAN, P.ZEIGAKU, Z.KAKOZAN, M.BYOSAN, M.KAR_NUK FROM KAMOKU_PZ P "
                                  "JOIN KAMOKU_SZ Z ON Z.SCODE=P.SCODE AND Z.KCODE=P.KCODE AND Z.HCODE=' ' AND "
                                  "Z.BCODE=' ' JOIN KAMOKU_MS M ON M.SCODE=P.SCODE AND M.KCODE=P.KCODE AND M.MNUM=1 "
                                  "WHERE P.KCODE='1111' AND P.MNUM=0 AND P.SCODE=";
        EXPECT_EQ(Rows(Query + "' '"), Rec == kBranches ? "0|0|0|0|900"
                                                        : "500|50|700|300|900");
        if (!Branch.empty()) {
            EXPECT_EQ(Rows(Query + "'" + Branch + "'"), "500|50|700|300|900");
        }
    }
}

// The consumption tax added to sixteen periods' amounts: over the kind, the branch, or the branch and
// department with each period's sum scaled by its ratio and rounded half up.
TEST_F(Dataset103Test, TaxAddedByBranchDepartmentAndRatio) {
    Use(kCorporation);
    CreateProcedures({1, 0, 3}, {"SP_ZEIGAKU_ADD"});
    Exec("DELETE FROM KAMOKU_TAX");
    for (const char* Row : {"' ', ' ', 1, 2, 3, 5", "' ', '01', 1, 2, 10, 0", "'X1', ' ', 1, 2, 100, 0",
                            "' ', ' ', 2, 3, 0, 7"})
        Exec(std::string("INSERT INTO KAMOKU_TAX (SCODE, BCODE, KKUBUN, MNUM, KAR, KAS) VALUES (") + Row + ")");
    const auto Call = [this](const std::string& Keys) {
        std::string Args = Keys;
        for (int i = 0; i < 16; ++i)
            Args += ", 1000";
        for (int i = 0; i < 16; ++i)
            Args += ", 2000";
        for (int i = 1; i <= 16; ++i)
            Args += i == 2 || i == 3 ? ", 0.5" : ", 1";
        return Rows("SELECT RKAR02, RKAS02, RKAR03, RKAS03, RKAR16 FROM SP_ZEIGAKU_ADD(" + Args + ")");
    };
    struct Case {
        const char* Keys;
        const char* Expected;
    };
    const Case Cases[] = {
        // no tax rows of that branch and department: the amounts as given
        {"'ZZ', 'ZZ', 1", "1000|2000|1000|2000|1000"},
        // every branch and department, not scaled
        {"'', '', 1", "1113|2005|1000|2000|1000"},
        // the branch's departments, not scaled
        {"' ', '', 1", "1013|2005|1000|2000|1000"},
        // the branch and department: 3 × 0.5 and 5 × 0.5 rounded half up
        {"' ', ' ', 1", "1002|2003|1000|2000|1000"},
        {"' ', ' ', 2", "1000|2000|1000|2004|1000"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Keys);
        EXPECT_EQ(Call(C.Keys), C.Expected);
    }
}

// The free-layout trial balances per department, A4 and A3 alike: a line adds up its accounts, shows
// "-" for several, is left out without month rows, and shares out the common department by its ratios;
// a line name as long as an account name may be comes back whole.
TEST_F(Dataset103Test, FreeLayoutTrialBalancePerDepartment) {
    Use(kCorporation);
    CreateProcedures({1, 0, 3}, {"SP_ZEIGAKU_ADD", "SP_SISANHYO_BUMON_A4", "SP_SISANHYO_BUMON_A3"});
    for (const char* Sql : {"DELETE FROM KAMOKU_MS", "DELETE FROM KAMOKU_TAX", "DELETE FROM KAMOKU_SZ",
                            "UPDATE KAMOKUMST SET EXT1_A4=0, EXT1_A3=0"})
        Exec(Sql);
    // Opening balances and ratios (percent) per account and department.
    for (const char* Row : {"'1111', ' ', 100, 0", "'1401', ' ', 200, 0", "'1403', ' ', 500, 0",
                            "'1405', ' ', 50, 0", "'2511', ' ', 0, 0", "'1405', '01', 50, 50", "'1405', '00', 101, 50"}) {
        std::string Values = Row;
        for (int i = 1; i < 16; ++i)
            Values += Values.substr(Values.rfind(','));
        Exec(std::string("INSERT INTO KAMOKU_SZ (SCODE, KCODE, BCODE, KAISIZAN, HAIBUN01, HAIBUN02, HAIBUN03, "
                         "HAIBUN04, HAIBUN05, HAIBUN06, HAIBUN07, HAIBUN08, HAIBUN09, HAIBUN10, HAIBUN11, HAIBUN12, "
                         "HAIBUN13, HAIBUN14, HAIBUN15, HAIBUN16, HCODE) VALUES (' ', ") + Values + ", ' ')");
    }
    for (const char* Row : {"'1111', ' ', 1, 10, 1, 0, 0", "'1401', ' ', 1, 0, 0, 20, 2", "'1401', ' ', 2, 5, 0, 0, 0",
                            "'1405', ' ', 3, 7, 0, 0, 0", "'2511', ' ', 1, 0, 0, 0, 0", "'1405', '01', 3, 7, 0, 0, 0",
                            "'1405', '00', 3, 9, 0, 0, 0"})
        Exec(std::string("INSERT INTO KAMOKU_MS (SCODE, HCODE, KCODE, BCODE, MNUM, KAR_NUK, KAR_TAX, KAS_NUK, KAS_TAX) "
                         "VALUES (' ', ' ', ") + Row + ")");
    Exec("INSERT INTO KAMOKU_TAX (SCODE, BCODE, KKUBUN, MNUM, KAR, KAS) VALUES (' ', ' ', 1, 1, 0, 30)");
    struct Layout {
        const char* Table;
        const char* Column;
        const char* Procedure;
    };
    for (const Layout& L : {Layout{"EXTERA4", "EXT1_A4", "SP_SISANHYO_BUMON_A4"},
                            Layout{"EXTERA3", "EXT1_A3", "SP_SISANHYO_BUMON_A3"}}) {
        SCOPED_TRACE(L.Procedure);
        const std::string T = L.Table, C = L.Column;
        Exec("DELETE FROM " + T);
        for (const char* Line : {"1, '1000', 1, '現金及び預金並びに短期の有価証券と貸付金'", "2, '1400', 2, ''", "3, '1400', 3, ''", "4, '2500', 4, ''"})
            Exec("INSERT INTO " + T + " (REC, KGROUP, SUBREC, KNAME1) VALUES (" + Line + ")");
        for (const char* Assign : {"1 WHERE KCODE IN ('1111', '1401')", "2 WHERE KCODE='1403'", "3 WHERE KCODE='1405'",
                                   "4 WHERE KCODE='2511'"})
            Exec("UPDATE KAMOKUMST SET " + C + "=" + Assign);
        struct Case {
            const char* Args;
            const char* Expected;   // per line: MSTREC, USERCODE, KCODE, KNAME, KAISIZAN, KAR01, KAS01, KAR02, KAR03
        };
        const Case Cases[] = {
            // tax included; the line of 1403 (an opening balance, no month rows) is left out
            {"0, 0, ' ', ' '", "1|-|-|現金及び預金並びに短期の有価証券と貸付金|300|11|22|5|0,3|405|1405|車両運搬具|50|0|0|0|7,"
                               "4|251|2511|仮受消費税|0|0|0|0|0"},
            // tax excluded: the received tax of the branch and department added to its account
            {"1, 0, ' ', ' '", "1|-|-|現金及び預金並びに短期の有価証券と貸付金|300|10|20|5|0,3|405|1405|車両運搬具|50|0|0|0|7,"
                               "4|251|2511|仮受消費税|0|0|30|0|0"},
            // sharing: another department adds half of the common one, rounded half up
            {"0, 1, ' ', '01'", "3|405|1405|車両運搬具|101|0|0|0|12"},
            // sharing: the common department keeps its half
            {"0, 1, ' ', '00'", "3|405|1405|車両運搬具|51|0|0|0|5"},
            {"0, 0, ' ', '01'", "3|405|1405|車両運搬具|50|0|0|0|7"},
        };
        for (const Case& K : Cases) {
            SCOPED_TRACE(K.Args);
            EXPECT_EQ(Rows(std::string("SELECT MSTREC, USERCODE, KCODE, KNAME, KAISIZAN, KAR01, KAS01, KAR02, KAR03 "
                                       "FROM ") + L.Procedure + "(" + K.Args + ")"),
                      K.Expected);
        }
    }
}

// The trial balance per department: without tax the department's own tax goes to the tax account
// first; sharing adds the common department's amounts and tax by the account's ratios, and the common
// department keeps its own share of both.
TEST_F(Dataset103Test, TrialBalancePerDepartmentAddsTaxBeforeSharing) {
    Use(kCorporation);
    CreateProcedures({1, 0, 3}, {"SP_ZEIGAKU_ADD", "SP_SISANHYO_BUMON"});
    for (const char* Sql : {"DELETE FROM KAMOKU_MS", "DELETE FROM KAMOKU_TAX", "DELETE FROM KAMOKU_SZ",
                            "INSERT INTO BUMONMST (BCODE, BNAME) VALUES ('00', '共通')",
                            "INSERT INTO BUMONMST (BCODE, BNAME) VALUES ('01', '営業')",
                            "INSERT INTO KAMOKU_TAX (SCODE, BCODE, KKUBUN, MNUM, KAR, KAS) VALUES (' ', '01', 1, 1, 0, 3)",
                            "INSERT INTO KAMOKU_TAX (SCODE, BCODE, KKUBUN, MNUM, KAR, KAS) VALUES (' ', '00', 1, 1, 0, 5)",
                            "INSERT INTO KAMOKU_MS (SCODE, KCODE, HCODE, BCODE, MNUM, KAS_NUK, KAS_TAX) "
                            "VALUES (' ', '2511', ' ', '01', 1, 100, 8)",
                            "INSERT INTO KAMOKU_MS (SCODE, KCODE, HCODE, BCODE, MNUM, KAS_NUK, KAS_TAX) "
                            "VALUES (' ', '2511', ' ', '00', 1, 40, 4)"}) {
        Exec(Sql);
    }
    for (const char* Department : {"'00'", "'01'"}) {
        std::string Sql = "INSERT INTO KAMOKU_SZ (SCODE, KCODE, HCODE, BCODE";
        for (int i = 1; i <= 16; ++i)
            Sql += ", HAIBUN" + std::string(i < 10 ? "0" : "") + std::to_string(i);
        Sql += std::string(") VALUES (' ', '2511', ' ', ") + Department;
        for (int i = 1; i <= 16; ++i)
            Sql += ", 50";
        Exec(Sql + ")");
    }
    struct Case {
        const char* Args;
        const char* Credit;   // KAS01 of the received-tax account
    };
    const Case Cases[] = {
        {"0, 0, ' ', '01'", "108"},
        {"1, 0, ' ', '01'", "103"},
        // 100 + 3 own tax, + 40 × 0.5 shared, + 5 × 0.5 common tax rounded half up
        {"1, 1, ' ', '01'", "126"},
        // (40 + 5) × 0.5 rounded half up
        {"1, 1, ' ', '00'", "23"},
        {"0, 1, ' ', '00'", "22"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Args);
        EXPECT_EQ(Rows(std::string("SELECT KAS01 FROM SP_SISANHYO_BUMON(") + C.Args + ") WHERE KCODE='2511'"),
                  C.Credit);
    }
}

// The journal screen's pages in both forms: 1.0.3's by entry number, 2.0.0's by the branch's sequence,
// the entry-order pair by record number; a branch's lines only, newest first upwards.
TEST_F(Dataset103Test, JournalScreenPages) {
    Use(kCorporation);
    AddMany(1, 60, " ");
    AddMany(61, 5, "01");
    Exec("UPDATE SIWAKE SET DELFLG=1 WHERE SWKREC=29");
    // RECORDCNT and SWKREC of each row; the first, the last and the number of rows.
    const auto Page = [this](const std::string& Call) {
        const std::string All = Rows("SELECT RECORDCNT || ':' || SWKREC FROM " + Call);
        if (All.empty())
            return std::string("none");
        const auto Last = All.rfind(',');
        return All.substr(0, All.find(',')) + " .. " + All.substr(Last == std::string::npos ? 0 : Last + 1) + " #" +
               std::to_string(std::count(All.begin(), All.end(), ',') + 1);
    };
    struct Case {
        const char* Call;
        const char* Expected;
        const char* Expected200 = nullptr;   // where the branch's sequence and the entry number differ
    };
    const Case Both[] = {
        // from the last entry, 50 lines a page, the other branch's left out
        {"SP_MONITOR_LISTUP(' ', 0, 0, -1, 0, 0, 0, 0)", "1:60 .. 50:11 #50"},
        {"SP_MONITOR_LISTUP(' ', 0, 0, 0, 0, 0, 0, 0)", "1:60 .. 50:10 #50"},
        {"SP_MONITOR_LISTUP(' ', 30, 30, 0, 0, 0, 0, 3)", "1:30 .. 3:27 #3"},
        {"SP_MONITOR_LISTUP(' ', 30, 30, -1, 0, 0, 2, 3)", "3:28 .. 5:26 #3"},
        {"SP_MONITOR_LISTDOWN(' ', 30, 30, -1, 0, 0, 0, 0)", "1:30 .. 31:60 #31"},
        {"SP_MONITOR_LISTDOWN(' ', 58, 58, 0, 1, 2, 0, 2)", "1:58 .. 2:59 #2"},
        {"SP_MONITOR_LISTDOWN('01', 62, 2, -1, 0, 0, 0, 0)", "1:61 .. 5:65 #5", "1:62 .. 4:65 #4"},
        {"SP_MONITOR_LISTUP('02', 0, 0, -1, 0, 0, 0, 0)", "none"},
    };
    const Case EntryOrder[] = {
        {"SP_MONITOR_LISTUP_ENTRYORDER(' ', 0, 0, -1, 0, 0, 0, 0)", "1:60 .. 50:11 #50"},
        {"SP_MONITOR_LISTUP_ENTRYORDER(' ', 30, 0, 0, 0, 0, 0, 3)", "1:30 .. 3:27 #3"},
        {"SP_MONITOR_LISTDOWN_ENTRYORDER(' ', 58, 0, -1, 0, 0, 0, 0)", "1:58 .. 3:60 #3"},
        {"SP_MONITOR_LISTDOWN_ENTRYORDER('01', 58, 0, -1, 0, 0, 1, 2)", "2:62 .. 3:63 #2"},
    };
    CreateProcedures({1, 0, 3}, {"SP_MONITOR_LISTUP", "SP_MONITOR_LISTDOWN"});
    for (const Case& C : Both) {
        SCOPED_TRACE(std::string("1.0.3 ") + C.Call);
        EXPECT_EQ(Page(C.Call), C.Expected);
    }
    CreateProcedures({2, 0, 0}, {"SP_MONITOR_LISTUP", "SP_MONITOR_LISTDOWN", "SP_MONITOR_LISTUP_ENTRYORDER",
                                 "SP_MONITOR_LISTDOWN_ENTRYORDER"});
    for (const Case& C : Both) {
        SCOPED_TRACE(std::string("2.0.0 ") + C.Call);
        EXPECT_EQ(Page(C.Call), C.Expected200 ? C.Expected200 : C.Expected);
    }
    for (const Case& C : EntryOrder) {
        SCOPED_TRACE(C.Call);
        EXPECT_EQ(Page(C.Call), C.Expected);
    }
}

// The journal by date and the ledger of one account, over two months with closing entries, a deleted
// entry, tax lines and a transfer between two sub-accounts of one account.
TEST_F(Dataset103Test, JournalAndLedgerPagesByDate) {
    Use(kCorporation);
    SetYear();
    const Entry Journal[] = {
        {1, "2024-04-10", 0, 1, "1111", " ", "4111", " "},
        {2, "2024-04-10", 0, 2, "5111", " ", "1111", " "},
        {3, "2024-04-10", 1, 3, "1111", " ", "3111", " "},
        {4, "2024-05-20", 0, 1, "1111", " ", "4111", " "},
        {5, "2024-05-20", 1, 2, "5111", " ", "1111", " "},
        {6, "2024-06-01", 0, 1, "1111", " ", "4111", " ", 1},
        {7, "2024-06-05", 0, 1, "5111", " ", "4111", " ", 0, 2, 1},
        {8, "2024-06-10", 0, 1, "1111", "01", "1111", "02"},
    };
    for (const Entry& E : Journal)
        Add(E);
    CreateProcedures({2, 0, 0}, {"SP_SIWAKE_LISTUP", "SP_SIWAKE_LISTDOWN", "SP_SIWAKE_LISTIN", "SP_MOTOCHO_LISTUP",
                                 "SP_MOTOCHO_LISTDOWN", "SP_MOTOCHO_LISTIN"});
    struct Case {
        const char* Call;
        const char* Expected;   // SWKNO (journal) or SWKNO/TAISHAKU (ledger) in the order returned
    };
    const Case Cases[] = {
        // journal backwards: the closing entry of the end date only with PKESSAN 1, and then by number
        {"SP_SIWAKE_LISTUP(' ', 0, '2024-04-01', '2024-05-20', 0, 0, 0, 0)", "4,3,2,1"},
        {"SP_SIWAKE_LISTUP(' ', 1, '2024-04-01', '2024-05-20', 4, 0, 0, 0)", "4,3,2,1"},
        {"SP_SIWAKE_LISTUP(' ', 1, '2024-04-01', '2024-05-20', 5, 0, 0, 0)", "5,4,3,2,1"},
        {"SP_SIWAKE_LISTUP(' ', 1, '2024-04-01', '2024-05-20', 0, 0, 0, 0)", "5,4,3,2,1"},
        {"SP_SIWAKE_LISTUP(' ', 0, '2024-04-01', '2024-05-20', 1, 0, 0, 0)", "3,2,1"},
        // an end before the start: from the year's first day
        {"SP_SIWAKE_LISTUP(' ', 0, '2024-05-01', '2024-04-10', 0, 0, 0, 0)", "2,1"},
        {"SP_SIWAKE_LISTUP(' ', 0, '2024-04-01', '2024-06-30', 0, -1, 0, 0)", "8,7,6,5,4,3,2,1"},
        {"SP_SIWAKE_LISTUP(' ', 0, '2024-04-01', '2024-05-20', 0, 0, 1, 2)", "3,2"},
        {"SP_SIWAKE_LISTUP('01', 0, '2024-04-01', '2024-05-20', 0, -1, 0, 0)", ""},
        // journal forwards
        {"SP_SIWAKE_LISTDOWN(' ', 0, '2024-04-10', '2024-05-20', 0, 0, 0, 0)", "1,2,3,4,5"},
        {"SP_SIWAKE_LISTDOWN(' ', 1, '2024-04-10', '2024-05-20', 3, 0, 0, 0)", "3,4,5"},
        {"SP_SIWAKE_LISTDOWN(' ', 0, '2024-04-10', '2024-05-20', 2, 0, 0, 0)", "2,3,4,5"},
        // an end before the start: to the year's last day
        {"SP_SIWAKE_LISTDOWN(' ', 0, '2024-05-20', '2024-04-01', 0, 0, 0, 0)", "4,5,7,8"},
        // journal of a range, newest number first
        {"SP_SIWAKE_LISTIN(' ', -1, '2024-04-01', '2024-05-20', 4, 0, 0, 0)", "4,3,2,1"},
        {"SP_SIWAKE_LISTIN(' ', 1, '2024-04-01', '2024-05-20', 4, 0, 0, 0)", "3"},
        {"SP_SIWAKE_LISTIN(' ', 1, '2024-04-01', '2024-05-20', 0, 0, 0, 0)", "5,3"},
        // an end before the start: from the year's first day; a delete flag taken as it is
        {"SP_SIWAKE_LISTIN(' ', 0, '2024-05-20', '2024-04-10', 0, 0, 0, 0)", "2,1"},
        {"SP_SIWAKE_LISTIN(' ', -1, '2024-04-01', '2024-06-30', 0, 1, 0, 0)", "6"},
        // ledger of 1111 backwards, both sides
        {"SP_MOTOCHO_LISTUP(0, ' ', '1111', '', '', 0, '2024-04-01', '2024-05-20', 0, 0, 0, 0, 0)", "4/1,3/1,2/2,1/1"},
        {"SP_MOTOCHO_LISTUP(0, '', '1111', '', '', 1, '2024-04-01', '2024-05-20', 0, 0, 0, 0, 0)",
         "5/2,4/1,3/1,2/2,1/1"},
        // with received (paid) tax: the other accounts' lines carrying it
        {"SP_MOTOCHO_LISTUP(1, ' ', '1111', '', '', 0, '2024-04-01', '2024-06-09', 0, 0, 0, 0, 0)",
         "7/2,5/2,4/1,3/1,2/2,1/1"},
        {"SP_MOTOCHO_LISTUP(2, ' ', '1111', '', '', 0, '2024-04-01', '2024-06-09', 0, 0, 0, 0, 0)",
         "7/1,5/2,4/1,3/1,2/2,1/1"},
        // the entry of the end date with the start number: its credit line only with PTAISHAKU 2
        {"SP_MOTOCHO_LISTUP(0, ' ', '1111', '', '', 0, '2024-05-21', '2024-06-10', 8, 1, 0, 0, 0)", "8/1"},
        {"SP_MOTOCHO_LISTUP(0, ' ', '1111', '', '', 0, '2024-05-21', '2024-06-10', 8, 2, 0, 0, 0)", "8/2,8/1"},
        {"SP_MOTOCHO_LISTUP(0, ' ', '1111', '', '', 0, '2024-05-21', '2024-06-10', 7, 2, 0, 0, 0)", ""},
        // a sub-account given: its lines only; the blank one is a sub-account code of its own
        {"SP_MOTOCHO_LISTUP(0, ' ', '1111', '01', '', 0, '2024-04-01', '2024-06-30', 0, 0, 0, 0, 0)", "8/1"},
        {"SP_MOTOCHO_LISTUP(0, ' ', '1111', ' ', '', 0, '2024-06-01', '2024-06-30', 0, 0, 0, 0, 0)", ""},
        {"SP_MOTOCHO_LISTUP(0, ' ', '1111', '', '', 0, '2024-06-01', '2024-06-30', 0, 0, 0, 0, 0)", "8/2,8/1"},
        {"SP_MOTOCHO_LISTUP(0, ' ', '1111', ' ', '', 0, '2024-06-01', '2024-06-30', 0, 0, 1, 0, 0)", "6/1"},
        // ledger forwards
        {"SP_MOTOCHO_LISTDOWN(0, ' ', '1111', '', '', 0, '2024-04-10', '2024-06-30', 2, 2, 0, 0, 0)",
         "2/2,3/1,4/1,5/2,8/1,8/2"},
        {"SP_MOTOCHO_LISTDOWN(0, ' ', '1111', '', '', 0, '2024-04-10', '2024-06-30', 1, 1, 0, 0, 0)",
         "1/1,2/2,3/1,4/1,5/2,8/1,8/2"},
        {"SP_MOTOCHO_LISTDOWN(0, ' ', '1111', '', '', 0, '2024-06-10', '2024-06-01', 8, 2, 0, 0, 0)", "8/2"},
        // ledger of a range
        {"SP_MOTOCHO_LISTIN(0, ' ', '1111', '', '', 1, '2024-04-01', '2024-05-20', 0, 0, 0, 0, 0)", "5/2,3/1"},
        {"SP_MOTOCHO_LISTIN(0, ' ', '1111', '', '', -1, '2024-04-01', '2024-05-20', 4, 0, 0, 0, 0)",
         "4/1,3/1,2/2,1/1"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Call);
        const bool Ledger = std::string(C.Call).rfind("SP_MOTOCHO", 0) == 0;
        EXPECT_EQ(Rows(std::string("SELECT SWKNO") + (Ledger ? " || '/' || TAISHAKU" : "") + " FROM " + C.Call),
                  C.Expected);
    }
}

// Every paging procedure: a limit of 0 is a page of 50, the count runs on from the lines passed over.
TEST_F(Dataset103Test, EveryPagingProcedurePagesFifty) {
    Use(kCorporation);
    SetYear();
    AddMany(1, 60, " ");
    // The paging procedures' fragments stand first in the step, before its other procedures.
    const std::vector<TStatementFragment> All = FragmentsOf({2, 0, 0});
    ASSERT_GE(All.size(), 3u);
    TEmbeddedStep Step, Whole;
    Step_2_0_0({All.begin(), All.begin() + 3}, Step);
    Step_2_0_0(All, Whole);
    ASSERT_EQ(Step.Statements.back(), "Commit;");
    EXPECT_EQ(ProceduresOf(Whole.Statements).rfind(ProceduresOf(Step.Statements) + " ", 0), 0u);
    EXPECT_EQ(ProceduresOf(Step.Statements),
              "SP_MONITOR_LISTUP SP_MONITOR_LISTDOWN SP_MONITOR_LISTUP_ENTRYORDER SP_MONITOR_LISTDOWN_ENTRYORDER "
              "SP_SIWAKE_LISTUP SP_SIWAKE_LISTDOWN SP_SIWAKE_LISTIN SP_MOTOCHO_LISTUP SP_MOTOCHO_LISTDOWN "
              "SP_MOTOCHO_LISTIN");
    int Created = 0;
    for (const std::string& Statement : StatementsOf(Step.Statements)) {
        ASSERT_NO_THROW(Exec(Statement));
        ++Created;
    }
    EXPECT_EQ(Created, 10);
    const char* const Calls[] = {
        "SP_MONITOR_LISTUP(' ', 0, 0, -1, 0, 0, 3, 0)",
        "SP_MONITOR_LISTDOWN(' ', 1, 1, -1, 0, 0, 3, 0)",
        "SP_MONITOR_LISTUP_ENTRYORDER(' ', 0, 0, -1, 0, 0, 3, 0)",
        "SP_MONITOR_LISTDOWN_ENTRYORDER(' ', 1, 0, -1, 0, 0, 3, 0)",
        "SP_SIWAKE_LISTUP(' ', 0, '2024-04-01', '2025-03-31', 0, 0, 3, 0)",
        "SP_SIWAKE_LISTDOWN(' ', 0, '2024-04-01', '2025-03-31', 0, 0, 3, 0)",
        "SP_SIWAKE_LISTIN(' ', -1, '2024-04-01', '2025-03-31', 0, 0, 3, 0)",
        "SP_MOTOCHO_LISTUP(0, '', '1111', '', '', 0, '2024-04-01', '2025-03-31', 0, 0, 0, 3, 0)",
        "SP_MOTOCHO_LISTDOWN(0, '', '1111', '', '', 0, '2024-04-01', '2025-03-31', 0, 0, 0, 3, 0)",
        "SP_MOTOCHO_LISTIN(0, '', '1111', '', '', -1, '2024-04-01', '2025-03-31', 0, 0, 0, 3, 0)",
    };
    for (const char* Call : Calls) {
        SCOPED_TRACE(Call);
        EXPECT_EQ(Value(std::string("SELECT COUNT(*) || ' ' || MIN(RECORDCNT) || ' ' || MAX(RECORDCNT) FROM ") + Call),
                  "50 4 53");
    }
}

// The chain's steps run on from the baseline data sets up to 1.0.5, as the update run runs them.
class Dataset103ChainTest : public Dataset103Test {
protected:
    // The data set brought by the chain's own steps up to (not including) the slot of Version, from the
    // run's kept copies where another test process ran them; false while a slot before it has nothing
    // to run yet.
    bool ChainTo(const TStepVersion& Version) {
        const TArrayDbUpdateListRec List = DbUpdateList(TDbKind::DataSet);
        const int Last = SlotOf(Version);
        for (int i = 0; i < Last; ++i)
            if (!List[static_cast<std::size_t>(i)].Proc)
                return false;
        chain::ReachDataSetSlot(Last);
        return !HasFatalFailure();
    }
    std::string Copy(const std::string& Name) const {
        const std::string To = tmp_.path().toStdString() + "/" + Name;
        std::filesystem::copy_file(DataDb(), To, std::filesystem::copy_options::overwrite_existing);
        return To;
    }
};

// From 1.0.2 both steps give 1 on every kind of data set, and each changes exactly its own objects.
TEST_F(Dataset103ChainTest, FromTheEarlierStepsThrough105) {
    for (const int Rec : {kCorporation, kGeneral, kRealEstate, kMedical, kBranches}) {
        SCOPED_TRACE("data set " + std::to_string(Rec));
        Use(Rec);
        ASSERT_TRUE(ChainTo({1, 0, 3}));
        const std::string Before = Copy("before-103");
        ASSERT_EQ(chain::RunSlot(TDbKind::DataSet, SlotOf({1, 0, 3})), DBUP_OK);
        const std::string After103 = Copy("after-103");
        ASSERT_EQ(chain::RunSlot(TDbKind::DataSet, SlotOf({1, 0, 5})), DBUP_OK);
        EXPECT_TRUE(ui_->boxes().empty());
        const std::vector<std::vector<std::string>> Changes = chain::SchemaSteps({Before, After103, DataDb()});
        ASSERT_EQ(Changes.size(), 2u);
        EXPECT_EQ(Changes[0],
                  (std::vector<std::string>{"changed PROCEDURE SP_MONITOR_LISTDOWN", "changed PROCEDURE SP_MONITOR_LISTUP",
                                            "changed PROCEDURE SP_MOTOIREKIN_KURIIRE",
                                            "changed PROCEDURE SP_SISANHYO_BUMON",
                                            "changed PROCEDURE SP_SISANHYO_BUMON_A3",
                                            "changed PROCEDURE SP_SISANHYO_BUMON_A4",
                                            "changed PROCEDURE SP_ZEIGAKU_ADD"}));
        EXPECT_EQ(Changes[1], std::vector<std::string>{"changed TABLE ACCTOTALNAME"});
        EXPECT_EQ(Value("SELECT MAJOR || '.' || MINOR1 || '.' || MINOR2 FROM ACCVERSION WHERE REC=1"), "1.0.5");
    }
}

// The capital carry-forward: nothing for a corporation; for an individual one row per department where
// the data set and the branch keep departments, the owner's accounts closed into the capital account.
TEST_F(Dataset103ChainTest, CapitalCarryForward) {
    Use(kCorporation);
    ASSERT_TRUE(ChainTo({1, 0, 5}));
    Exec("UPDATE OR INSERT INTO KAMOKU_SZ (SCODE, KCODE, HCODE, BCODE, KAISIZAN) VALUES (' ', '3801', ' ', ' ', 1000)");
    EXPECT_EQ(Rows("SELECT BCODE FROM SP_MOTOIREKIN_KURIIRE(' ')"), "");
    EXPECT_EQ(Value("SELECT KAISIZAN FROM KAMOKU_SZ WHERE SCODE=' ' AND KCODE='3801' AND BCODE=' ' AND HCODE=' '"),
              "1000");

    Use(kGeneral);
    ASSERT_TRUE(ChainTo({1, 0, 5}));
    // capital 1000 (credit), drawings 200 (debit), contributions 300 (credit), cash 5000 (debit)
    for (const char* Account : {"'3801', 2, 1000", "'1801', 1, 200", "'2801', 2, 300", "'1111', 1, 5000"}) {
        const std::string A = Account;
        const std::string Code = A.substr(0, 6);
        Exec("UPDATE KAMOKUMST SET BPFLG='B', DAC=" + A.substr(8, 1) + " WHERE KCODE=" + Code);
        Exec("UPDATE OR INSERT INTO KAMOKU_SZ (SCODE, KCODE, HCODE, BCODE, KAISIZAN) VALUES (' ', " + Code +
             ", ' ', ' ', " + A.substr(11) + ")");
    }
    EXPECT_EQ(Rows("SELECT BCODE, MOTOIREZAN, KIMATU_MOTOIREZAN, KIMATU_JIGYOKASIZAN, KIMATU_JIGYOKARIZAN, "
                   "KIMATU_KARIZAN, KIMATU_KASIZAN FROM SP_MOTOIREKIN_KURIIRE(' ')"),
              " |5000|1000|200|300|5200|1300");
    EXPECT_EQ(Rows("SELECT KCODE, KAISIZAN FROM KAMOKU_SZ WHERE SCODE=' ' AND BCODE=' ' AND KCODE IN ('3801', "
                   "'1801', '2801') ORDER BY KCODE"),
              "1801|0,2801|0,3801|5000");
    Exec("UPDATE ACCDEF1 SET BUMON=2 WHERE REC=1");
    Exec("UPDATE SISETUMST SET BUMEX=1 WHERE SCODE=''");
    Exec("INSERT INTO BUMONMST (BCODE, BNAME) VALUES ('01', '営業')");
    EXPECT_EQ(Value("SELECT COUNT(*) FROM SP_MOTOIREKIN_KURIIRE(' ')"), Value("SELECT COUNT(*) FROM BUMONMST"));
}

} // namespace
} // namespace zr::dbupdate::dataset103_test
