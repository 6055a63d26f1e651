// The first data-set step on the builder's oldest data sets: the version row and the schema it leaves,
// the ACCDEF1 columns it adds only where they are missing, the initial asset journal settings and those
// of every branch, the allocation and ledger procedures, the journal and master triggers and the head
// counts of the three-period analysis.
#include "common/build_dirs.h"
#include "common/test_database.h"
#include "data/uAccDM.h"
#include "data/uAccModes.h"
#include "dbupdate/DbUpdateSteps.h"
#include "dbupdate/chain_harness.h"
#include "dbupdate/dataset/Step_0_1_1.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace zr::dbupdate::dataset011_test {
namespace {

namespace fs = std::filesystem;

// The same root as the data-set chain test, so that one build serves both.
const char* const kSets = "corp12,individual,realestate,medical377,medical567,bumon1,bumon2,convert1,convert4";
// These are record numbers of data sets in the built root. Use turns a number into a four-digit
// folder name under data.
constexpr int kCorporation = 1;
constexpr int kMedical = 4;
constexpr int kBranches = 6;   // branches "01" and "02" with departments "01" and "02"

// What the step changes in the schema of an oldest data set that has every ACCDEF1 column.
const std::vector<std::string> kChanged = {
    "added PROCEDURE SP_KS_SISAN_SYUFUKU_HAIBUNRITU",
    "changed PROCEDURE SP_KS_BUMONHB_ADD",
    "changed PROCEDURE SP_KS_BUMONHB_REC_ADD",
    "changed PROCEDURE SP_KS_DAICHO_UPDATE",
    "changed PROCEDURE SP_KS_INSSETSWK",
    "changed PROCEDURE SP_KS_INSSETSWK_CALL_KAMOKU",
    "changed PROCEDURE SP_KS_INSSETSWK_CALL_SISETU",
    "changed PROCEDURE SP_MB_SELECT_SYUGYOU",
    "changed TABLE KS_BUMONHB",
    "changed TABLE KS_DAICHO",
    "changed TABLE KS_SETSWK",
    "changed TABLE KS_SETSWK_INIT",
    "changed TABLE KS_SISAN",
    "changed TRIGGER KAMOKUMST_AFTER_INSERT",
    "changed TRIGGER KSSETSWKINIT_BEFORE_INSERT",
    "changed TRIGGER KSSETSWK_BEFORE_INSERT",
    "changed TRIGGER SISETUMST_AFTER_INSERT",
    "changed TRIGGER SIWAKE_AFTER_INSERT",
    "changed TRIGGER SIWAKE_AFTER_UPDATE",
    "removed PROCEDURE SP_KS_SISAN_MUJUN",
};

// The fixture works on the root built from kSets at "0.1.0" and starts on the corporation. A test
// that needs another data set calls Use before running the step.
class Dataset011Test : public chain::ChainTest {
protected:
    void SetUp() override {
        UseRoot(kSets, "", "0.1.0");
        Use(kCorporation);
    }

    // "%04d" written into eight bytes gives "0006" for kBranches, and numbers of up to seven
    // digits fit with the terminator.
    void Use(int Rec) {
        char Name[8];
        std::snprintf(Name, sizeof Name, "%04d", Rec);
        SysDef.DataDir = root_ + "/data/" + Name;
    }
    void ExecAll(const std::vector<std::string>& Sql) const {
        for (const std::string& S : Sql)
            Exec(S);
    }

    // ReadAccInf is called on every run before the slot, so the step sees the data set as the test
    // has just changed it.
    void ReadAccInf() { chain::ReadAccInf(SysDef.DataDir); }
    // Runs the step on the selected data set as the update run does.
    std::int32_t RunStep() {
        ReadAccInf();
        return chain::RunSlot(TDbKind::DataSet, 0);
    }
    // The corporation's data set after the step, from the chain's kept copy.
    void Stepped() {
        ReadAccInf();
        chain::Kept(TDbKind::DataSet).StartAt(DataDb(), 1);
    }
    // A copy of the selected data set's database, and putting it back.
    std::string Keep(const std::string& Name) const {
        // The copy goes to the test's temporary folder and overwrites an earlier copy of the same
        // name, so a loop can keep "before.uvu" on every pass. PutBack copies the same way in
        // reverse.
        const std::string Copy = tmp_.path().toStdString() + "/" + Name;
        fs::copy_file(DataDb(), Copy, fs::copy_options::overwrite_existing);
        return Copy;
    }
    void PutBack(const std::string& Copy) const {
        fs::copy_file(Copy, DataDb(), fs::copy_options::overwrite_existing);
    }
};

// kChanged is in sort order. After "changed TABLE ACCDEF1" is appended, the list must be sorted
// again before comparing, and the new line then falls after "changed PROCEDURE
// SP_MB_SELECT_SYUGYOU".
std::vector<std::string> Sorted(std::vector<std::string> Lines) {
    std::sort(Lines.begin(), Lines.end());
    return Lines;
}

// Whatever version rows the data set held, the step leaves one: REC 1 at 0.1.1 with the run's time.
TEST_F(Dataset011Test, LeavesOneVersionRowAndTheSchemaOfTheStep) {
    // Each case starts from the same pre-step copy, so the version rows prepared by one case never
    // reach the next. The table may be empty, hold one row under another REC or at a lower
    // version, or hold two rows; in every case the result is the single row REC 1 at 0.1.1.
    const std::string Before = Keep("before.uvu");
    struct Case {
        const char* What;
        std::vector<std::string> Prepare;
    };
    const Case Cases[] = {
        {"as built", {}},
        {"without a row", {"DELETE FROM ACCVERSION"}},
        {"only 0.0.5 at REC 7",
         {"DELETE FROM ACCVERSION", "INSERT INTO ACCVERSION (REC, MAJOR, MINOR1, MINOR2, MEMO) VALUES (7, 0, 0, 5, '')"}},
        {"0.1.0 at REC 7", {"UPDATE ACCVERSION SET REC=7"}},
        {"a second row", {"INSERT INTO ACCVERSION (REC, MAJOR, MINOR1, MINOR2, MEMO) VALUES (2, 0, 0, 9, 'x')"}},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.What);
        PutBack(Before);
        ExecAll(C.Prepare);
        EXPECT_EQ(RunStep(), DBUP_OK);
        EXPECT_EQ(Value("SELECT LIST(REC || ' ' || MAJOR || '.' || MINOR1 || '.' || MINOR2 || ' ' || MEMO) "
                        "FROM ACCVERSION"),
                  "1 0.1.1 2025/01/02 03:04:05");
    }
    // None of the five runs raised a message box. The schema diff compares the first copy with the
    // state after the last run, and those two differ in rows only.
    EXPECT_TRUE(ui_->boxes().empty());
    EXPECT_EQ(chain::SchemaDiff(Before, DataDb()), kChanged);
}

// The ACCDEF1 columns are added where the data set lacks them and only there; the script has no
// "SET NAMES" line.
TEST_F(Dataset011Test, AddsTheBasicInformationColumnsOnlyWhereMissing) {
    // These are the statements the step appends for each missing group. The SDAI_HASUU3 group
    // stands alone, while the three period columns share one ALTER. Each group is followed by an
    // UPDATE of REC 1 and a COMMIT. Both lists SDAI_HASUU3 first, the order in which the step
    // emits the groups when both are missing.
    const std::vector<std::string> SdaiHasuu3 = {"ALTER TABLE ACCDEF1", "ADD SDAI_HASUU3 INTEGER DEFAULT 0;",
                                                 "UPDATE ACCDEF1 SET SDAI_HASUU3=0 WHERE REC=1;", "COMMIT;"};
    const std::vector<std::string> KessanKikan = {
        "ALTER TABLE ACCDEF1",
        "ADD KESSAN_KIKAN INTEGER DEFAULT -1,",
        "ADD CASHFLOW_KIKAN1 INTEGER DEFAULT -1,",
        "ADD CASHFLOW_KIKAN2 INTEGER DEFAULT -1;",
        "UPDATE ACCDEF1 SET KESSAN_KIKAN=-1,CASHFLOW_KIKAN1=-1,CASHFLOW_KIKAN2=-1 WHERE REC=1;",
        "COMMIT;"};
    std::vector<std::string> Both = SdaiHasuu3;
    Both.insert(Both.end(), KessanKikan.begin(), KessanKikan.end());
    const std::string DropKessan = "ALTER TABLE ACCDEF1 DROP KESSAN_KIKAN, DROP CASHFLOW_KIKAN1, DROP CASHFLOW_KIKAN2";
    struct Case {
        const char* What;
        std::vector<std::string> Drop;
        std::vector<std::string> Added;
    };
    const Case Cases[] = {
        {"every column there", {}, {}},
        {"the period columns missing", {DropKessan}, KessanKikan},
        {"both groups missing", {DropKessan, "ALTER TABLE ACCDEF1 DROP SDAI_HASUU3"}, Both},
    };
    // The step builds its script from the embedded fragments for 0.1.1 and then appends the
    // ALTERs. So everything past the fragments' FragmentLines lines must equal C.Added. The ASSERT
    // keeps an empty fragment set from making that tail check pass without testing anything.
    EXPECT_FALSE(DatasetStepTable().at(0).SetNames);
    const std::vector<TStatementFragment> Fragments = ReadStatementFragments(EmbeddedFolder(TDbKind::DataSet, {0, 1, 1}));
    std::size_t FragmentLines = 0;
    for (const TStatementFragment& F : Fragments)
        FragmentLines += F.Lines.size();
    ASSERT_GT(FragmentLines, 0u);
    const std::string Pristine = Keep("pristine.uvu");
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.What);
        // Every case restores the unaltered copy before dropping its columns, then takes its own
        // "before" copy, so the diff covers only that case's run.
        PutBack(Pristine);
        ExecAll(C.Drop);
        const std::string Before = Keep("before.uvu");
        // The account information is read from the altered data set before the step is built, as
        // RunStep also does, because the appended statements depend on which columns are missing.
        ReadAccInf();
        TEmbeddedStep Step;
        Step_0_1_1(Fragments, Step);
        ASSERT_GE(Step.Statements.size(), FragmentLines);
        EXPECT_EQ(std::vector<std::string>(Step.Statements.begin() + static_cast<std::ptrdiff_t>(FragmentLines),
                                           Step.Statements.end()),
                  C.Added);
        for (const std::string& Line : Step.Statements)
            EXPECT_EQ(Line.find("SET NAMES"), std::string::npos) << Line;
        EXPECT_EQ(RunStep(), DBUP_OK);
        // Whether the columns were added now or were already there, the four read 0, -1, -1 and -1
        // after the run.
        EXPECT_EQ(Value("SELECT SDAI_HASUU3 || ' ' || KESSAN_KIKAN || ' ' || CASHFLOW_KIKAN1 || ' ' || "
                        "CASHFLOW_KIKAN2 FROM ACCDEF1 WHERE REC=1"),
                  "0 -1 -1 -1");
        std::vector<std::string> Expected = kChanged;
        // ACCDEF1 shows as changed only in the cases that added columns.
        if (!C.Added.empty())
            Expected.push_back("changed TABLE ACCDEF1");
        EXPECT_EQ(chain::SchemaDiff(Before, DataDb()), Sorted(Expected));
    }
    EXPECT_TRUE(ui_->boxes().empty());
}

// The 70 initial rows, numbered by the trigger in the order of the Part's table.
TEST_F(Dataset011Test, SeedsTheInitialJournalSettings) {
    // There are 70 rows. Per data type there are 13, 6, 9 and 3 listed accounts plus one others
    // row per class, which makes 35, and there are two data types. REC runs from 1 to 70 with no
    // gap or repeat.
    Stepped();
    EXPECT_EQ(Value("SELECT COUNT(*) || ' ' || MIN(REC) || ' ' || MAX(REC) || ' ' || COUNT(DISTINCT REC) "
                    "FROM KS_SETSWK_INIT"),
              "70 1 70 70");
    // Every initial row has NOTLIST 1 and the same five texts.
    EXPECT_EQ(Value("SELECT COUNT(*) FROM KS_SETSWK_INIT WHERE NOTLIST=1 AND TEKIYO='購入' AND "
                    "SYOKYAKUTEKIYO='償却' AND BAISONTEKIYO='売却' AND JYOSONTEKIYO='除却' AND BAIEKITEKIYO='売却'"),
              "70");
    // Data type, class, then the listed accounts ascending and the row for the others ("*").
    const std::vector<std::pair<int, std::vector<std::string>>> Listed = {
        {0, {"1401", "1402", "1403", "1404", "1405", "1406", "1407", "1408", "1409", "1410", "1411", "1412", "1416"}},
        {1, {"1501", "1502", "1503", "1504", "1505", "1506"}},
        {2, {"1601", "1602", "1603", "1604", "1605", "1606", "1607", "1608", "1620"}},
        {3, {"1701", "1702", "1703"}},
    };
    std::string Order;
    for (int DataType : {1, 2})
        for (const auto& [Class, Accounts] : Listed)
            for (const std::string& K : [&] {
                     std::vector<std::string> All = Accounts;
                     All.push_back("*");
                     return All;
                 }())
                Order += (Order.empty() ? "" : ",") + std::to_string(DataType) + "/" + std::to_string(Class) + "/" + K;
    // COALESCE turns the null account of an others row into "*", the same key the C++ side builds.
    EXPECT_EQ(Value("SELECT LIST(R, ',') FROM (SELECT ACCGROUP || '/' || KGROUP || '/' || COALESCE(KCODE, '*') R "
                    "FROM KS_SETSWK_INIT ORDER BY REC)"),
              Order);
    // The six switches, then the accumulated, two expense, owner, sale loss, disposal and sale gain accounts.
    struct Row {
        int DataType, Class;
        const char* Kcode;
        const char* Settings;
    };
    // Settings holds the six switches joined by commas, then the seven accounts joined by "|",
    // with "-" for null. A listed account carries its class in GSTAISYOU ("1,0,0" for 1501), while
    // the others row carries it in GSKAHI ("0,0,1"). Data types 1 and 2 differ in the last three
    // accounts: 8201, 8202 and 8101 against 1608, 1608 and 2205.
    const Row Rows[] = {
        {1, 0, "1401", "0,1,0,1,0,1|1416|6204|5606|1608|8201|8202|8101"},
        {1, 0, nullptr, "0,1,0,1,0,1|1416|6204|5606|1608|8201|8202|8101"},
        {1, 1, "1501", "1,0,0,3,0,0|-|-|-|-|-|-|-"},
        {1, 1, nullptr, "0,0,1,3,0,0|-|-|-|-|-|-|-"},
        {1, 2, "1620", "2,0,0,3,0,0|-|-|-|-|-|-|-"},
        {1, 2, nullptr, "0,0,2,3,0,0|-|-|-|-|-|-|-"},
        {1, 3, "1703", "3,0,0,1,0,1|-|6204|5606|1608|8201|8202|8101"},
        {1, 3, nullptr, "0,0,3,1,0,1|-|6204|5606|1608|8201|8202|8101"},
        {2, 0, "1416", "0,1,0,1,0,1|1416|6204|5606|1608|1608|1608|2205"},
        {2, 1, "1506", "1,0,0,3,0,0|-|-|-|-|-|-|-"},
        {2, 2, nullptr, "0,0,2,3,0,0|-|-|-|-|-|-|-"},
        {2, 3, "1701", "3,0,0,1,0,1|-|6204|5606|1608|1608|1608|2205"},
        {2, 3, nullptr, "0,0,3,1,0,1|-|6204|5606|1608|1608|1608|2205"},
    };
    for (const Row& R : Rows) {
        const std::string Which = std::to_string(R.DataType) + "/" + std::to_string(R.Class) + "/" +
                                  (R.Kcode ? R.Kcode : "*");
        SCOPED_TRACE(Which);
        // The WHERE builds the same key as Which, so each expected row is found by data type,
        // class and account.
        EXPECT_EQ(Value("SELECT GSTAISYOU || ',' || GSKEIJYO || ',' || GSKAHI || ',' || GSHOUHOU || ',' || "
                        "GSSISANZEI || ',' || SETSWK || '|' || COALESCE(RUIKEIKCODE, '-') || '|' || "
                        "COALESCE(SYOKYAKU1_KCODE, '-') || '|' || COALESCE(SYOKYAKU2_KCODE, '-') || '|' || "
                        "COALESCE(JIGYOUNUSI_KCODE, '-') || '|' || COALESCE(BAISONKCODE, '-') || '|' || "
                        "COALESCE(JYOSONKCODE, '-') || '|' || COALESCE(BAIEKIKCODE, '-') FROM KS_SETSWK_INIT "
                        "WHERE ACCGROUP || '/' || KGROUP || '/' || COALESCE(KCODE, '*') = '" + Which + "'"),
                  R.Settings);
    }
}

// Each branch gets a row per account of groups 1400 to 1800, from the account's own initial row or
// its class's row for the others; a second fill adds a second row.
TEST_F(Dataset011Test, FillsTheJournalSettingsOfEveryBranchByAccountClass) {
    // Accounts are added on both sides of each group edge, plus one with a non-numeric group and
    // one with an empty group. Listed accounts 1501, 1601 and 1701 are moved to new groups.
    // KS_SETSWK is then emptied, and branch '' is refilled by the procedure.
    Stepped();
    // Accounts of every class edge; three listed accounts moved into the class that lists them.
    ExecAll({"INSERT INTO KAMOKUMST (KCODE, USERCODE, GROUPM1, KNAME) VALUES ('T1399', 'T1399', '1399', 'a')",
             "INSERT INTO KAMOKUMST (KCODE, USERCODE, GROUPM1, KNAME) VALUES ('T1400', 'T1400', '1400', 'b')",
             "INSERT INTO KAMOKUMST (KCODE, USERCODE, GROUPM1, KNAME) VALUES ('T1600', 'T1600', '1600', 'c')",
             "INSERT INTO KAMOKUMST (KCODE, USERCODE, GROUPM1, KNAME) VALUES ('T1700', 'T1700', '1700', 'd')",
             "INSERT INTO KAMOKUMST (KCODE, USERCODE, GROUPM1, KNAME) VALUES ('T1800', 'T1800', '1800', 'e')",
             "INSERT INTO KAMOKUMST (KCODE, USERCODE, GROUPM1, KNAME) VALUES ('T1801', 'T1801', '1801', 'f')",
             "INSERT INTO KAMOKUMST (KCODE, USERCODE, GROUPM1, KNAME) VALUES ('TX', 'TX', 'X14', 'g')",
             "INSERT INTO KAMOKUMST (KCODE, USERCODE, GROUPM1, KNAME) VALUES ('TE', 'TE', '', 'h')",
             "UPDATE KAMOKUMST SET GROUPM1='1650' WHERE KCODE='1501'",
             "UPDATE KAMOKUMST SET GROUPM1='1750' WHERE KCODE='1601'",
             "UPDATE KAMOKUMST SET GROUPM1='1800' WHERE KCODE='1701'", "DELETE FROM KS_SETSWK",
             "EXECUTE PROCEDURE SP_KS_INSSETSWK_CALL_SISETU('')"});
    struct Case {
        const char* Kcode;
        const char* Rows;   // rows | GSTAISYOU, GSKAHI | accumulated | sale gain account
    };
    // T1399, T1801, TX and TE get no row, so only groups 1400 to 1800 are filled. An unlisted
    // account takes the others row of its class: T1600 gets "0,1", and T1800 gets "0,3" with sale
    // gain 8101. A moved listed account keeps its own row, so 1501 still gives "1,0".
    const Case Cases[] = {
        {"T1399", "0"},
        {"T1400", "1|0,0|1416|8101"},
        {"1403", "1|0,0|1416|8101"},
        {"T1600", "1|0,1|-|-"},
        {"1501", "1|1,0|-|-"},
        {"T1700", "1|0,2|-|-"},
        {"1601", "1|2,0|-|-"},
        {"T1800", "1|0,3|-|8101"},
        {"1701", "1|3,0|-|8101"},
        {"T1801", "0"},
        {"TX", "0"},
        {"TE", "0"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Kcode);
        // COUNT leads the text, and the outer COALESCE drops the rest when there is no row, so a
        // missing account reads just "0".
        EXPECT_EQ(Value(std::string("SELECT COUNT(*) || COALESCE('|' || MIN(GSTAISYOU) || ',' || MIN(GSKAHI) || '|' || "
                                    "COALESCE(MIN(RUIKEIKCODE), '-') || '|' || COALESCE(MIN(BAIEKIKCODE), '-'), '') "
                                    "FROM KS_SETSWK WHERE SCODE='' AND KCODE='") +
                        C.Kcode + "'"),
                  C.Rows);
    }
    // The fill leaves every sub-account column null and the reserve empty.
    EXPECT_EQ(Value("SELECT COUNT(*) FROM KS_SETSWK WHERE RUIKEIHCODE IS NOT NULL OR SYOKYAKU1_HCODE IS NOT NULL "
                    "OR SYOKYAKU2_HCODE IS NOT NULL OR JIGYOUNUSI_HCODE IS NOT NULL OR BAISONHCODE IS NOT NULL "
                    "OR JYOSONHCODE IS NOT NULL OR BAIEKIHCODE IS NOT NULL OR DUMMY<>''"),
              "0");
    const std::string Once = Value("SELECT COUNT(*) FROM KS_SETSWK");
    // The procedure does not look for rows already there, so a second call doubles the count,
    // giving two rows for T1400.
    Exec("EXECUTE PROCEDURE SP_KS_INSSETSWK_CALL_SISETU('')");
    EXPECT_EQ(Value("SELECT COUNT(*) FROM KS_SETSWK"), std::to_string(2 * std::stoi(Once)));
    EXPECT_EQ(Value("SELECT COUNT(*) FROM KS_SETSWK WHERE KCODE='T1400'"), "2");
}

// A data type without initial rows still gets a row per branch and account, every setting null.
TEST_F(Dataset011Test, DataTypeWithoutInitialRowsGetsEmptySettings) {
    // The medical data set has no initial rows for its data type 3. Inserting an account alone
    // still creates one row per branch, so the count matches SISETUMST, with every setting and
    // text null.
    Use(kMedical);
    ASSERT_EQ(RunStep(), DBUP_OK);
    EXPECT_EQ(Value("SELECT COUNT(*) FROM KS_SETSWK_INIT WHERE ACCGROUP=3"), "0");
    Exec("INSERT INTO KAMOKUMST (KCODE, USERCODE, GROUPM1, KNAME) VALUES ('T1400', 'T1400', '1400', 'x')");
    EXPECT_EQ(Value("SELECT COUNT(*) FROM KS_SETSWK WHERE KCODE='T1400' AND NOTLIST IS NULL AND TEKIYO IS NULL AND "
                    "GSTAISYOU IS NULL AND GSKEIJYO IS NULL AND GSKAHI IS NULL AND GSHOUHOU IS NULL AND "
                    "GSSISANZEI IS NULL AND SETSWK IS NULL AND RUIKEIKCODE IS NULL AND SYOKYAKU1_KCODE IS NULL AND "
                    "SYOKYAKU2_KCODE IS NULL AND JIGYOUNUSI_KCODE IS NULL AND SYOKYAKUTEKIYO IS NULL AND "
                    "BAISONKCODE IS NULL AND BAISONTEKIYO IS NULL AND JYOSONKCODE IS NULL AND JYOSONTEKIYO IS NULL AND "
                    "BAIEKIKCODE IS NULL AND BAIEKITEKIYO IS NULL"),
              Value("SELECT COUNT(*) FROM SISETUMST"));
}

// Department shares are repaired to 100 through department "00"; missing shares are added at 0; share
// and ledger rows are inserted, then updated only where a value differs from one that is not null.
TEST_F(Dataset011Test, AllocationAndLedgerProceduresKeepTheirRows) {
    // On the branches data set, branch 01 gets department "00". Asset 1's shares add up to 90 (30,
    // 50, 10) and asset 2's to 100 (40, 60).
    Use(kBranches);
    ASSERT_EQ(RunStep(), DBUP_OK);
    ExecAll({"INSERT INTO BUMONMST (BCODE, BNAME) VALUES ('00', '共通')",
             "INSERT INTO SISETUBUM (SCODE, BCODE) VALUES ('01', '00')",
             "INSERT INTO KS_SISAN (REC, SCODE, KCODE, HCODE) VALUES (1, '01', '1401', ' ')",
             "INSERT INTO KS_SISAN (REC, SCODE, KCODE, HCODE) VALUES (2, '01', '1403', ' ')",
             "INSERT INTO KS_BUMONHB (KS_REC, SCODE, BCODE, HAIBUN) VALUES (1, '01', '01', 30)",
             "INSERT INTO KS_BUMONHB (KS_REC, SCODE, BCODE, HAIBUN) VALUES (1, '01', '02', 50)",
             "INSERT INTO KS_BUMONHB (KS_REC, SCODE, BCODE, HAIBUN) VALUES (1, '01', '00', 10)",
             "INSERT INTO KS_BUMONHB (KS_REC, SCODE, BCODE, HAIBUN) VALUES (2, '01', '00', 40)",
             "INSERT INTO KS_BUMONHB (KS_REC, SCODE, BCODE, HAIBUN) VALUES (2, '01', '01', 60)"});
    const auto Shares = [this](int Rec) {
        return Value("SELECT LIST(S, ',') FROM (SELECT BCODE || '=' || CAST(HAIBUN AS INTEGER) S FROM KS_BUMONHB "
                     "WHERE KS_REC=" + std::to_string(Rec) + " ORDER BY BCODE)");
    };
    struct Repair {
        const char* Branch;
        const char* Rows;   // the SYUFUKU of each output row
    };
    // The repair returns one row with SYUFUKU 1 for branch 01, one row with 0 for branch 02, and
    // no row for ''. Asset 1's "00" share rises from 10 to 20 to reach 100, and asset 2, already
    // at 100, is left as it was.
    for (const Repair& R : {Repair{"01", "1"}, Repair{"02", "0"}, Repair{"", ""}}) {
        SCOPED_TRACE(R.Branch);
        EXPECT_EQ(Value(std::string("SELECT LIST(SYUFUKU) FROM SP_KS_SISAN_SYUFUKU_HAIBUNRITU('") + R.Branch + "')"),
                  R.Rows);
    }
    EXPECT_EQ(Shares(1), "00=20,01=30,02=50");
    EXPECT_EQ(Shares(2), "00=40,01=60");
    // For branch 01, the procedure adds department 02 to asset 2 at 0 and leaves asset 1, which
    // already has every department. For branch 02 it adds nothing.
    Exec("EXECUTE PROCEDURE SP_KS_BUMONHB_ADD('01')");
    EXPECT_EQ(Shares(1), "00=20,01=30,02=50");
    EXPECT_EQ(Shares(2), "00=40,01=60,02=0");
    Exec("EXECUTE PROCEDURE SP_KS_BUMONHB_ADD('02')");
    EXPECT_EQ(Value("SELECT COUNT(*) FROM KS_BUMONHB WHERE SCODE='02'"), "0");

    // One share row through a sequence of calls.
    struct Step {
        const char* Before;   // a statement run first, or null
        const char* Call;     // the arguments after the asset, branch and department
        const char* After;    // HAIBUN | DUMMY, "-" for null
    };
    // The deleted row is inserted again as 5|a, a repeat changes nothing, and 6 differs and is
    // written. After HAIBUN is nulled, 7 with "a" writes nothing, since no non-null value differs.
    // "b" then differs from "a", so both values are written. With DUMMY nulled, 8 against 7 writes
    // both. With DUMMY nulled again, HAIBUN 8 equals 8 and the null reserve stays.
    const Step Shared[] = {
        {"DELETE FROM KS_BUMONHB WHERE KS_REC=2 AND BCODE='02'", "5, 'a'", "5|a"},
        {nullptr, "5, 'a'", "5|a"},
        {nullptr, "6, 'a'", "6|a"},
        {"UPDATE KS_BUMONHB SET HAIBUN=NULL WHERE KS_REC=2 AND BCODE='02'", "7, 'a'", "-|a"},
        {nullptr, "7, 'b'", "7|b"},
        // The share differs: both values are written, the reserve compared with a null too.
        {"UPDATE KS_BUMONHB SET DUMMY=NULL WHERE KS_REC=2 AND BCODE='02'", "8, 'c'", "8|c"},
        {"UPDATE KS_BUMONHB SET DUMMY=NULL WHERE KS_REC=2 AND BCODE='02'", "8, 'd'", "8|-"},
    };
    for (const Step& S : Shared) {
        SCOPED_TRACE(S.Call);
        if (S.Before)
            Exec(S.Before);
        Exec(std::string("EXECUTE PROCEDURE SP_KS_BUMONHB_REC_ADD(2, '01', '02', ") + S.Call + ")");
        EXPECT_EQ(Value("SELECT COALESCE(CAST(HAIBUN AS INTEGER) || '', '-') || '|' || COALESCE(DUMMY, '-') "
                        "FROM KS_BUMONHB WHERE KS_REC=2 AND SCODE='01' AND BCODE='02'"),
                  S.After);
    }

    // One ledger line through a sequence of calls: text, cost, opening, depreciation, book value, reserve.
    const Step Ledger[] = {
        {nullptr, "'取得', 100, 0, 0, 100, ''", "取得|100|0|0|100|"},
        {nullptr, "'取得', 100, 0, 0, 100, ''", "取得|100|0|0|100|"},
        {nullptr, "'償却', 100, 100, 10, 90, 'r'", "償却|100|100|10|90|r"},
        {"UPDATE KS_DAICHO SET SYUTOKIN=NULL", "'償却', 50, 100, 10, 90, 'r'", "償却|-|100|10|90|r"},
        {nullptr, "'償却', 50, 100, 10, 80, 'r'", "償却|50|100|10|80|r"},
    };
    // The ledger follows the same rule. The first call inserts, a repeat changes nothing, and a
    // new text and depreciation rewrite the row. With SYUTOKIN null, changing only the cost writes
    // nothing, but the next change of book value writes the cost 50 too. All calls share one key,
    // so a single row remains.
    for (const Step& S : Ledger) {
        SCOPED_TRACE(S.Call);
        if (S.Before)
            Exec(S.Before);
        Exec(std::string("EXECUTE PROCEDURE SP_KS_DAICHO_UPDATE(1, '2024-04-01', 1, ") + S.Call + ")");
        EXPECT_EQ(Value("SELECT TEKIYO || '|' || COALESCE(CAST(SYUTOKIN AS INTEGER) || '', '-') || '|' || "
                        "CAST(KISHU AS INTEGER) || '|' || CAST(SYOKYAKU AS INTEGER) || '|' || "
                        "CAST(BOKAGAKU AS INTEGER) || '|' || DUMMY FROM KS_DAICHO"),
                  S.After);
    }
    EXPECT_EQ(Value("SELECT COUNT(*) FROM KS_DAICHO"), "1");
}

// The journal triggers keep the totals of each live line, the journal count of the debit lines and
// the transfer flag of linked assets.
TEST_F(Dataset011Test, JournalTriggersKeepTheTotals) {
    Stepped();
    // One totals row, one tax row for month 1 and a journal count of zero give the triggers a
    // known starting point.
    ExecAll({"INSERT INTO KAMOKU_MS (SCODE, KCODE, HCODE, BCODE, MNUM) VALUES ('', '1111', ' ', ' ', 1)",
             "INSERT INTO KAMOKU_TAX (SCODE, BCODE, KKUBUN, MNUM, KAR, KAS) VALUES ('', ' ', 1, 1, 0, 0)",
             "UPDATE SISETUMST SET SIWAKECOUNT=0"});
    // Side 1 is the debit and side 2 the credit. Each line is 100 without tax plus 10 of tax, for
    // account 1111 in month 1.
    const auto Line = [](int Rec, int Side, int DelFlg) {
        return "INSERT INTO SIWAKE (REC, DELFLG, TAISHAKU, MNUM, SCODE, KCODE, HCODE, BCODE, TAXUH, NUK, ZEI) "
               "VALUES (" + std::to_string(Rec) + ", " + std::to_string(DelFlg) + ", " + std::to_string(Side) +
               ", 1, '', '1111', ' ', ' ', 1, 100, 10)";
    };
    struct Step {
        std::string Statement;
        const char* After;   // count | debit without tax, tax | credit without tax, tax | tax totals debit, credit
    };
    // Changing DELFLG from 0 to 1 or 2 takes a line out, and changing it from 1 to 0 puts it back.
    // Changes from 1 to 2, 2 to 1 and 2 to 0 do nothing, so REC 2 stays out after going 0, 2, 0.
    // New amounts on a live line leave the totals as they were.
    const Step Steps[] = {
        {Line(1, 1, 0), "1|100,10|0,0|10,0"},
        {Line(2, 2, 0), "1|100,10|100,10|10,10"},
        {"UPDATE SIWAKE SET DELFLG=1 WHERE REC=1", "0|0,0|100,10|0,10"},
        {"UPDATE SIWAKE SET DELFLG=2 WHERE REC=1", "0|0,0|100,10|0,10"},
        {"UPDATE SIWAKE SET DELFLG=1 WHERE REC=1", "0|0,0|100,10|0,10"},
        {"UPDATE SIWAKE SET DELFLG=0 WHERE REC=1", "1|100,10|100,10|10,10"},
        {"UPDATE SIWAKE SET DELFLG=1 WHERE REC=2", "1|100,10|0,0|10,0"},
        {"UPDATE SIWAKE SET DELFLG=0 WHERE REC=2", "1|100,10|100,10|10,10"},
        {"UPDATE SIWAKE SET DELFLG=2 WHERE REC=2", "1|100,10|0,0|10,0"},
        {"UPDATE SIWAKE SET DELFLG=0 WHERE REC=2", "1|100,10|0,0|10,0"},
        {"UPDATE SIWAKE SET NUK=999, ZEI=99 WHERE REC=1", "1|100,10|0,0|10,0"},
        // A line written as deleted enters the totals once, when it is restored.
        {Line(3, 2, 1), "1|100,10|0,0|10,0"},
        {Line(4, 1, 0), "2|200,20|0,0|20,0"},
        {"UPDATE SIWAKE SET DELFLG=0 WHERE REC=3", "2|200,20|100,10|20,10"},
    };
    for (const Step& S : Steps) {
        SCOPED_TRACE(S.Statement);
        Exec(S.Statement);
        EXPECT_EQ(Value("SELECT S.SIWAKECOUNT || '|' || CAST(M.KAR_NUK AS INTEGER) || ',' || "
                        "CAST(M.KAR_TAX AS INTEGER) || '|' || CAST(M.KAS_NUK AS INTEGER) || ',' || "
                        "CAST(M.KAS_TAX AS INTEGER) || '|' || CAST(T.KAR AS INTEGER) || ',' || CAST(T.KAS AS INTEGER) "
                        "FROM SISETUMST S, KAMOKU_MS M, KAMOKU_TAX T WHERE S.SCODE='' AND M.SCODE='' AND "
                        "M.KCODE='1111' AND M.MNUM=1 AND T.SCODE='' AND T.BCODE=' ' AND T.KKUBUN=1 AND T.MNUM=1"),
                  S.After);
    }
    // The tax total of a department's line goes to that department only where departments take every
    // account.
    struct Department {
        int Bumon;
        int Month;
        const char* Totals;   // KAR of department " ", of department "01"
    };
    // With BUMON 1 or 0, the 7 of tax from a department-01 line is added to department " "; with
    // BUMON 2 it goes to "01". Each case uses its own month and its own tax rows, so earlier cases
    // add nothing to its totals.
    for (const Department& D : {Department{1, 2, "7,0"}, Department{2, 3, "0,7"}, Department{0, 5, "7,0"}}) {
        SCOPED_TRACE(D.Bumon);
        const std::string M = std::to_string(D.Month);
        ExecAll({"UPDATE ACCDEF1 SET BUMON=" + std::to_string(D.Bumon),
                 "INSERT INTO KAMOKU_TAX (SCODE, BCODE, KKUBUN, MNUM, KAR, KAS) VALUES ('', ' ', 1, " + M + ", 0, 0)",
                 "INSERT INTO KAMOKU_TAX (SCODE, BCODE, KKUBUN, MNUM, KAR, KAS) VALUES ('', '01', 1, " + M + ", 0, 0)",
                 "INSERT INTO SIWAKE (REC, DELFLG, TAISHAKU, MNUM, SCODE, KCODE, HCODE, BCODE, TAXUH, NUK, ZEI) "
                 "VALUES (" + std::to_string(100 + D.Month) + ", 0, 1, " + M + ", '', '1111', ' ', '01', 1, 70, 7)"});
        EXPECT_EQ(Value("SELECT LIST(K, ',') FROM (SELECT CAST(KAR AS INTEGER) K FROM KAMOKU_TAX WHERE SCODE='' AND "
                        "KKUBUN=1 AND MNUM=" + M + " ORDER BY BCODE)"),
                  D.Totals);
    }
    // Lines linked to assets: by the sub-account's record for a "2-A" key, else by the asset's record.
    ExecAll({"INSERT INTO KS_SISAN (REC, SCODE, KCODE, HCODE) VALUES (1, '', '1401', ' ')",
             "INSERT INTO KS_SISAN (REC, SCODE, KCODE, HCODE) VALUES (2, '', '1403', ' ')",
             "INSERT INTO KS_SISAN (REC, SCODE, KCODE, HCODE) VALUES (3, '', '1401', ' ')",
             "UPDATE HOJOMST SET REC=500 WHERE KCODE='1401' AND HCODE=' '"});
    // Lists TRANSKBN for each asset in REC order, with "-" for null.
    const auto Flags = [this] {
        return Value("SELECT LIST(F, ',') FROM (SELECT COALESCE(TRANSKBN || '', '-') F FROM KS_SISAN ORDER BY REC)");
    };
    const auto Linked = [](int Rec, const char* Key, int LinkRec) {
        return "INSERT INTO SIWAKE (REC, DELFLG, TAISHAKU, MNUM, SCODE, KCODE, HCODE, BCODE, TAXUH, NUK, ZEI, LINKKUB, "
               "LINKKEY, LINKREC) VALUES (" + std::to_string(Rec) + ", 0, 1, 1, '', '1111', ' ', ' ', 1, 0, 0, 8, '" +
               Key + "', " + std::to_string(LinkRec) + ")";
    };
    // The first line flags assets 1 and 3, the two of account 1401, and leaves asset 2 of 1403
    // unflagged. The second flags asset 2 through LinkRec 2.
    const Step Links[] = {
        {Linked(201, "2-A0001", 500), "1,-,1"},
        {Linked(202, "1-B0001", 2), "1,1,1"},
        // The deleted line itself is still counted: the flag stays.
        {"UPDATE SIWAKE SET DELFLG=1 WHERE REC=202", "1,1,1"},
    };
    for (const Step& S : Links) {
        SCOPED_TRACE(S.Statement);
        Exec(S.Statement);
        EXPECT_EQ(Flags(), S.After);
    }
}

// A new branch gets everything it needs; a new account its blank sub-account and journal settings.
TEST_F(Dataset011Test, NewBranchAndNewAccountGetTheirRows) {
    // The new department, the two heading templates and their entries exist before the branches
    // are inserted, so the branch insert alone has to produce every row checked below.
    Use(kBranches);
    ASSERT_EQ(RunStep(), DBUP_OK);
    ExecAll({"INSERT INTO BUMONMST (BCODE, BNAME) VALUES ('03', '製造部')",
             "INSERT INTO ORGDIC_1 (REC, CREC, SORTCODE, TEXT) VALUES (1, 20, 3, '売上')",
             "INSERT INTO ORGDIC_1 (REC, CREC, SORTCODE, TEXT) VALUES (2, 10, 1, '仕入')",
             "INSERT INTO ORGDIC_2 (REC, CREC, KANA, TEXT, \"ROW\", COL, KAR_KCODE, KAR_HCODE, KAR_TAXCODE, KAS_KCODE, "
             "KAS_HCODE, KAS_TAXCODE) VALUES (1, 20, 'ｳ', '売上高', 1, 2, '1111', '99', 1, '1401', NULL, 2)",
             "INSERT INTO ORGDIC_2 (REC, CREC, KANA, TEXT, \"ROW\", COL, KAR_KCODE, KAR_HCODE, KAR_TAXCODE, KAS_KCODE, "
             "KAS_HCODE, KAS_TAXCODE) VALUES (2, 10, 'ｼ', '仕入高', 3, 4, '1401', ' ', 5, '1111', '98', 6)"});
    struct Branch {
        const char* Scode;
        int Bumex;
        const char* Departments;
    };
    // N1, with BUMEX 1, gets every department including the new 03. N0, with BUMEX 0, gets none.
    for (const Branch& B : {Branch{"N1", 1, "01,02,03"}, Branch{"N0", 0, ""}}) {
        SCOPED_TRACE(B.Scode);
        const std::string S = B.Scode;
        Exec("INSERT INTO SISETUMST (SCODE, SNAME, BUMEX) VALUES ('" + S + "', '新支店', " + std::to_string(B.Bumex) +
             ")");
        const std::string Of = " WHERE SCODE='" + S + "'";
        // There is one KAMOKU_SZ row per used account and sub-account, all of them under
        // department " ".
        EXPECT_EQ(Value("SELECT COUNT(*) FROM KAMOKU_SZ" + Of + " AND BCODE=' '"),
                  Value("SELECT COUNT(*) FROM KAMOKUMST K JOIN HOJOMST H ON H.KCODE=K.KCODE WHERE K.USE=1"));
        EXPECT_EQ(Value("SELECT COUNT(*) FROM KAMOKU_SZ" + Of + " AND BCODE<>' '"), "0");
        EXPECT_EQ(Value("SELECT COUNT(*) || ' ' || MIN(KKUBUN) || ' ' || MAX(KKUBUN) FROM KAMOKU_TAX" + Of +
                        " AND BCODE=' '"),
                  "32 1 2");
        // There are fifty blank TORDICTI rows with CREC equal to SORTCODE, running 1 to 50, so
        // SORTCODE sums to 50·51/2 = 1275. SWKDICTI likewise gets 50 rows with REC equal to
        // SORTCODE.
        EXPECT_EQ(Value("SELECT COUNT(*) || ' ' || MIN(CREC) || ' ' || MAX(CREC) || ' ' || SUM(SORTCODE) FROM TORDICTI" +
                        Of + " AND TEXT='' AND CREC=SORTCODE"),
                  "50 1 50 1275");
        EXPECT_EQ(Value("SELECT COUNT(*) || ' ' || MIN(REC) || ' ' || MAX(REC) FROM SWKDICTI" + Of +
                        " AND REC=SORTCODE AND TEXT='' AND E_HIZUKE=1 AND E_SIWAKE=0 AND E_KINGAKU=1 AND "
                        "E_TEKIYOU=0 AND E_TORIHIKI=0 AND E_CARET=0"),
                  "50 1 50");
        // Headings in the templates' record order, each entry under its own new heading, sub-accounts checked.
        EXPECT_EQ(Value("SELECT LIST(H, ',') FROM (SELECT TEXT || '/' || SORTCODE H FROM TEKDICTI" + Of +
                        " ORDER BY CREC)"),
                  "売上/3,仕入/1");
        // Headings follow the templates' REC, so 売上 (sort code 3) comes before 仕入 (1). In the
        // entries, sub-accounts 99 and 98 come out blank, the null one stays null, departments and
        // RTIME are null, and the seven flags are 0.
        EXPECT_EQ(Value("SELECT LIST(E, ',') FROM (SELECT T.TEXT || '/' || D.TEXT || '/' || D.KANA || '/' || D.\"ROW\" "
                        "|| D.COL || '/' || D.KAR_KCODE || COALESCE('[' || D.KAR_HCODE || ']', '-') || "
                        "COALESCE(D.KAR_BCODE, '-') || D.KAR_TAXCODE || '/' || D.KAS_KCODE || "
                        "COALESCE('[' || D.KAS_HCODE || ']', '-') || COALESCE(D.KAS_BCODE, '-') || D.KAS_TAXCODE || "
                        "'/' || D.TEKCODE || D.FNUM || D.WAITFLG || D.TAXOLD || D.TAXNUM || D.MOVEMENT || D.HAIBUN || "
                        "COALESCE(D.RTIME || '', '-') E FROM TEKDIC D JOIN TEKDICTI T ON T.CREC=D.CREC WHERE D.SCODE='" +
                        S + "' ORDER BY T.CREC)"),
                  "売上/売上高/ｳ/12/1111[ ]-1/1401--2/0000000-,仕入/仕入高/ｼ/34/1401[ ]-5/1111[ ]-6/0000000-");
        EXPECT_EQ(Value("SELECT LIST(TRANS1 || TRANS2 || TRANS3 || TRANS4 || TRANS5 || '/' || MEMO) FROM KS_TRANSSWK" +
                        Of),
                  "-1-1-1-1-1/");
        EXPECT_EQ(Value("SELECT COUNT(*) FROM KS_SETSWK" + Of),
                  Value("SELECT COUNT(*) FROM KAMOKUMST WHERE GROUPM1 BETWEEN 1400 AND 1800"));
        // ACCDEF5 gets 48 rows, one for each month number from -31 to 16. KS_TRANSSWK gets one row
        // of five -1 values with an empty memo, and YOSOKUINF one row for department " ".
        EXPECT_EQ(Value("SELECT COUNT(*) || ' ' || COUNT(DISTINCT MNUM) || ' ' || MIN(MNUM) || ' ' || MAX(MNUM) FROM "
                        "ACCDEF5" + Of + " AND BCODE=' '"),
                  "48 48 -31 16");
        EXPECT_EQ(Value("SELECT LIST(BCODE) || '/' || COUNT(*) FROM YOSOKUINF" + Of), " /1");
        EXPECT_EQ(Value("SELECT COALESCE(LIST(BCODE, ','), '') FROM (SELECT BCODE FROM SISETUBUM" + Of +
                        " ORDER BY BCODE)"),
                  B.Departments);
    }
    // Inserting an account gives it a blank sub-account with an empty name, the account's tax
    // codes 3 and 4, and BPFLG 1. Being in group 1405, it also gets one journal settings row per
    // branch.
    Exec("INSERT INTO KAMOKUMST (KCODE, USERCODE, GROUPM1, KNAME, TAX_LCODE, TAX_RCODE, BPFLG) "
         "VALUES ('T9', 'T9', '1405', '新科目', 3, 4, '1')");
    EXPECT_EQ(Value("SELECT LIST('[' || HCODE || ']' || HNAME || TAX_LCODE || TAX_RCODE || BPFLG) FROM HOJOMST "
                    "WHERE KCODE='T9'"),
              "[ ]341");
    EXPECT_EQ(Value("SELECT COUNT(*) || '/' || COUNT(DISTINCT SCODE) FROM KS_SETSWK WHERE KCODE='T9'"),
              Value("SELECT COUNT(*) || '/' || COUNT(*) FROM SISETUMST"));
}

// The head counts by period: each month number into its output, the closing periods nowhere, blank or
// empty codes summing every branch or department.
TEST_F(Dataset011Test, HeadCountsGoToTheirPeriods) {
    Stepped();
    // The outputs in their order and the month number of each.
    struct Output {
        const char* Prefix;
        int Months[12];
    };
    // Month numbers 16, 12, 8, 4, 0, -4, -8, -12, -16, -20, -24 and -28 appear in no output.
    const Output Outputs[] = {
        {"T_NINZU", {1, 2, 3, 5, 6, 7, 9, 10, 11, 13, 14, 15}},
        {"Z_NINZU", {-15, -14, -13, -11, -10, -9, -7, -6, -5, -3, -2, -1}},
        {"ZZ_NINZU", {-31, -30, -29, -27, -26, -25, -23, -22, -21, -19, -18, -17}},
    };
    // Each output adds one COALESCE, so a null output adds nothing and a set one adds "NAME=value
    // ". TRIM then removes the last space.
    std::string Columns;
    for (const Output& O : Outputs)
        for (int i = 1; i <= 12; ++i) {
            const std::string Name = O.Prefix + std::to_string(i);
            Columns += std::string(Columns.empty() ? "" : " || ") + "COALESCE('" + Name + "=' || " + Name + " || ' ', '')";
        }
    const auto Call = [&](const std::string& Args) {
        return Value("SELECT TRIM(" + Columns + ") FROM SP_MB_SELECT_SYUGYOU(" + Args + ")");
    };
    Exec("DELETE FROM ACCDEF5");
    // With ACCDEF5 empty, every output is null and the result is "".
    EXPECT_EQ(Call("'', ''"), "");
    // Every month number with a head count of its own: 100 + the number.
    std::string Every;
    for (const Output& O : Outputs)
        for (int i = 0; i < 12; ++i)
            Every += O.Prefix + std::to_string(i + 1) + "=" + std::to_string(100 + O.Months[i]) + " ";
    Every.pop_back();
    // Month M gets 100 + M. For example, T_NINZU4 reads 105 from month 5, and ZZ_NINZU1 reads 69
    // from month -31.
    Exec("EXECUTE BLOCK AS DECLARE M INTEGER = -31; BEGIN WHILE (M <= 16) DO BEGIN "
         "INSERT INTO ACCDEF5 (SCODE, BCODE, MNUM, NUM1) VALUES ('', ' ', :M, 100 + :M); M = M + 1; END END");
    EXPECT_EQ(Call("'', ''"), Every);
    Exec("DELETE FROM ACCDEF5");
    ExecAll({"INSERT INTO ACCDEF5 (SCODE, BCODE, MNUM, NUM1) VALUES ('', ' ', 1, 5)",
             "INSERT INTO ACCDEF5 (SCODE, BCODE, MNUM, NUM1) VALUES ('', ' ', -17, 6)",
             "INSERT INTO ACCDEF5 (SCODE, BCODE, MNUM, NUM1) VALUES ('', ' ', 4, 7)",
             "INSERT INTO ACCDEF5 (SCODE, BCODE, MNUM, NUM1) VALUES ('01', 'D1', 1, 2)",
             "INSERT INTO ACCDEF5 (SCODE, BCODE, MNUM, NUM1) VALUES ('', 'D1', -1, 3)"});
    struct Case {
        const char* Args;
        const char* Outputs;
    };
    // '' and ' ' both sum over every branch and department. T_NINZU1 is 5 + 2 = 7, Z_NINZU12 is 3
    // from month -1, and ZZ_NINZU12 is 6 from month -17. Month 4's 7 falls in a closing period and
    // shows nowhere. A code narrows the sum: '01' gives only 2, 'D1' gives 2 and 3, and '02'
    // matches no row.
    const Case Cases[] = {
        {"'', ''", "T_NINZU1=7 Z_NINZU12=3 ZZ_NINZU12=6"},
        {"' ', ' '", "T_NINZU1=7 Z_NINZU12=3 ZZ_NINZU12=6"},
        {"'01', ''", "T_NINZU1=2"},
        {"'', 'D1'", "T_NINZU1=2 Z_NINZU12=3"},
        {"'01', 'D1'", "T_NINZU1=2"},
        {"'02', ''", ""},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Args);
        EXPECT_EQ(Call(C.Args), C.Outputs);
    }
}

} // namespace
} // namespace zr::dbupdate::dataset011_test
