// The data-set steps 0.1.2 to 0.2.1 on the oldest corporation data set: what each changes in the
// database, and what the procedures and triggers they write do with journal lines, dictionaries and
// balances of a small fixture.
#include "common/build_dirs.h"
#include "common/test_database.h"
#include "data/uAccDM.h"
#include "data/uAccModes.h"
#include "dbupdate/DbUpdateSteps.h"
#include "dbupdate/chain_harness.h"
#include "dbupdate/dataset/Step_0_1_5.h"
#include "platform/fb/statement.h"
#include "platform/fb/transaction.h"

#include <gtest/gtest.h>

#include <QProcess>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace zr::dbupdate::dataset012_test {
namespace {

namespace fs = std::filesystem;

// The same root as the chain's own test, so that the builder's copy is shared.
const char* const kSets = "corp12,individual,realestate,medical377,medical567,bumon1,bumon2,convert1,convert4";

// Slots of the data-set list.
constexpr int k012 = 1, k013 = 2, k014 = 3, k015 = 4, k020 = 5, k021 = 6;

// Checks the data-set update steps 0.1.2 to 0.2.1 by bringing a copied data set to the state just
// before a step, seeding rows with Exec, running the step or firing its triggers, and comparing
// Value and Rows strings with expected text. SetUp keeps a baseline copy of the untouched data
// set. StartAt then rebuilds any starting slot, either from the chain's kept copies or by
// replaying the earlier slots on that baseline. Run executes one slot, so each test must call
// StartAt before Run. The two derived fixtures add a journal for the reconciliation procedures and
// dictionary rows for the 0.1.5 delete triggers, and two tests shell out to Python tools.
class Dataset012Test : public chain::ChainTest {
protected:
    // The baseline is copied before any step touches the data set. copy_file without options fails
    // if the target already exists, so this relies on each test getting a fresh temporary
    // directory.
    void SetUp() override {
        UseRoot(kSets, "", "0.1.0");
        // StartAt's fnAccDatConnected reads the data set from this directory, so it must be set
        // before any test calls StartAt.
        SysDef.DataDir = root_ + "/data/0001";
        fs::copy_file(DataDb(), Baseline());
    }
    // Lives in the test's temporary directory, beside the before.uvu snapshots, so nothing is
    // written into the shared root.
    std::string Baseline() const { return tmp_.path().toStdString() + "/baseline.uvu"; }

    // The first column of every row, in the order the statement gives them.
    std::vector<std::string> Rows(const std::string& Sql) const {
        // Each call opens its own connection through WithTestDatabase, so rows written by earlier
        // Exec calls are seen here; a query with no rows gives an empty vector.
        std::vector<std::string> Out;
        test::WithTestDatabase(DataDb(), [&](fb::Database& Db, fb::Transaction& T) {
            fb::Statement S(Db, T);
            S.setSql(Sql);
            // Rows are read as strings, so numeric columns come back in the database's text form,
            // e.g. 700.0000 for a four-decimal value.
            for (S.open(); !S.eof(); S.next())
                Out.push_back(S.field(0u).asString());
            S.close();
        });
        return Out;
    }

    // The data set as the slots before First leave it, with the update run's globals read from it.
    // Until the list's first step has something to run, the steps after it start from the baseline,
    // which already holds everything they read.
    void StartAt(int First) {
        // The connections only serve to load the update run's globals (fnGetAccInfo) from the data
        // set as it is now; both are closed again before the file is replaced or a step runs.
        ASSERT_TRUE(DM->fnAccDefConnected("", 1));
        ASSERT_TRUE(DM->fnAccDatConnected("", SysDef.DataDir, 0));
        ASSERT_TRUE(DM->fnGetAccInfo());
        DM->AccDatDisconnect(SysDef.DataDir, 0, 0);
        DM->IBDatabaseDEF.disconnect();
        if (DbUpdateList(TDbKind::DataSet).at(0).Proc) {
            chain::Kept(TDbKind::DataSet).StartAt(DataDb(), First);
            return;
        }
        // Restores the untouched data set on every call, which lets a test call StartAt more than
        // once, as the basic-information and title-print tests do in their loops.
        fs::copy_file(Baseline(), DataDb(), fs::copy_options::overwrite_existing);
        // Replays every slot from k012 up to First minus one; for example StartAt(k015) runs slots
        // 1, 2 and 3 (0.1.2, 0.1.3, 0.1.4), while StartAt(k012) runs nothing.
        for (int i = k012; i < First; ++i) {
            SCOPED_TRACE("slot " + std::to_string(i));
            ASSERT_EQ(chain::RunSlot(TDbKind::DataSet, i), DBUP_OK);
        }
    }
    // DBUP_OK is the step's success result; any other code fails the test at this point.
    void Run(int Slot) { ASSERT_EQ(chain::RunSlot(TDbKind::DataSet, Slot), DBUP_OK); }
    // Joins the three version columns, so a data set at 0.1.2 reads "0.1.2".
    std::string Version() const { return Value("SELECT MAJOR || '.' || MINOR1 || '.' || MINOR2 FROM ACCVERSION"); }
};

// Each step gives 1, moves the version to its own and changes exactly its objects.
TEST_F(Dataset012Test, EachStepChangesItsObjectsAndRecordsItsVersion) {
    // Diff is the exact list SchemaDiff returns for the step, compared as a whole, so an extra or
    // missing object fails the case.
    struct Case {
        int Slot;
        const char* Version;
        std::vector<std::string> Diff;
    };
    const std::vector<Case> Cases = {
        {k012,
         "0.1.2",
         {"added PROCEDURE SP_TOUZACHOSEIHYO_LISTDOWN", "added PROCEDURE SP_TOUZACHOSEIHYO_LISTUP",
          "added PROCEDURE SP_TOUZACHOSEIHYO_ZENZAN"}},
        {k013, "0.1.3", {"changed TABLE KANSA_ITEM"}},
        {k014,
         "0.1.4",
         {"removed TABLE CASHFMST_SISETU", "removed TRIGGER CASHFMST_AFTER_INSERT",
          "removed TRIGGER CASHFMST_SISETU_BEFORE_INSERT"}},
        {k015,
         "0.1.5",
         {"added TRIGGER BUMONMST_BEFORE_DELETE", "changed TABLE AO_FUDOUSAN", "changed TABLE AO_RISI",
          "changed TABLE AO_SINKOKU", "changed TABLE EXTERKS", "changed TABLE KANSA_ITEM", "changed TABLE SWKDIC",
          "changed TABLE TEKDIC", "changed TABLE TORDIC", "changed TRIGGER HOJOMST_BEFORE_DELETE",
          "changed TRIGGER KAMOKUSZ_AFTER_UPDATE"}},
        {k020, "0.2.0", {}},
        {k021, "0.2.1", {}},
    };
    // Nothing is replayed here; the loop itself runs every slot in order on the same file.
    StartAt(k012);
    const std::string Before = tmp_.path().toStdString() + "/before.uvu";
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Version);
        // A fresh snapshot before each step limits the schema diff to that one step, not the chain
        // so far.
        fs::copy_file(DataDb(), Before, fs::copy_options::overwrite_existing);
        Run(C.Slot);
        EXPECT_EQ(Version(), C.Version);
        // For 0.2.0 and 0.2.1 the expected diff is empty: they leave the schema's objects as they
        // found them.
        EXPECT_EQ(chain::SchemaDiff(Before, DataDb()), C.Diff);
    }
    // No step in the chain may have recorded a box through ui_.
    EXPECT_TRUE(ui_->boxes().empty());
    // Checked once after the whole chain: no step leaves a procedure named ONE_TIME_PROC behind.
    EXPECT_EQ(Value("SELECT COUNT(*) FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME='ONE_TIME_PROC'"), "0");
}

// tools/dbschema.py extract of a database or schema script: each object's normalised text by its
// "KIND NAME".
std::map<std::string, std::string> SchemaObjects(const std::string& Path) {
    // -B keeps Python from writing bytecode files into the source tree.
    QProcess P;
    P.start(QString::fromStdString(::zr::test::python3()), {"-B", QString::fromStdString(ZR_SOURCE_DIR + "/tools/dbschema.py"), "extract",
                        QString::fromStdString(Path)});
    // The timeout is 300000 ms, five minutes, for one extract.
    EXPECT_TRUE(P.waitForFinished(300000));
    // On failure the tool's standard error is printed with the exit code.
    EXPECT_EQ(P.exitCode(), 0) << P.readAllStandardError().toStdString();
    std::map<std::string, std::string> Objects;
    std::istringstream In(P.readAllStandardOutput().toStdString());
    std::string Name;
    // A line starting with "-- " names the next object; the object's text is its following lines
    // joined with no separator, and lines before the first header are dropped.
    for (std::string Line; std::getline(In, Line);) {
        if (Line.rfind("-- ", 0) == 0)
            Name = Line.substr(3);
        else if (!Name.empty())
            Objects[Name] += Line;
    }
    return Objects;
}

// The schema script of the current version holds the procedures and triggers these steps write as they
// write them, where no later step changes them.
TEST_F(Dataset012Test, SchemaScriptHoldsTheStepsProceduresAndTriggers) {
    // The data set as 0.2.0 leaves it, since StartAt replays only the slots before k021.
    StartAt(k021);
    const std::map<std::string, std::string> Updated = SchemaObjects(DataDb());
    const std::map<std::string, std::string> Script = SchemaObjects(ZR_SOURCE_DIR + "/schema/rarev.sql");
    for (const char* Name : {"PROCEDURE SP_GETZANDAKA", "PROCEDURE SP_TOUZACHOSEIHYO_LISTUP",
                             "PROCEDURE SP_TOUZACHOSEIHYO_LISTDOWN", "PROCEDURE SP_TOUZACHOSEIHYO_ZENZAN",
                             "TRIGGER BUMONMST_BEFORE_DELETE", "TRIGGER HOJOMST_BEFORE_DELETE"}) {
        SCOPED_TRACE(Name);
        // Both sides must have the object before their texts are compared, or at() would throw.
        ASSERT_TRUE(Updated.count(Name));
        ASSERT_TRUE(Script.count(Name));
        EXPECT_EQ(Script.at(Name), Updated.at(Name));
    }
}

// A small journal of one current account for the reconciliation procedures: ten lines of the account
// in April, and around them lines no listing may show.
class Reconciliation012Test : public Dataset012Test {
protected:
    // The journal is inserted after 0.1.2 has run, so the listing and balance procedures exist
    // when the tests call them.
    void SetUp() override {
        Dataset012Test::SetUp();
        StartAt(k012);
        Run(k012);
        // The period starts on 2025-04-01; the cases whose last date falls before their first date
        // fall back to this day.
        Exec("UPDATE ACCDEF1 SET KISHU='2025-04-01' WHERE REC=1");
        // Rec is the row key; SwkNo also fills SWKREC and SDAYNUM. Fusen2 = 1 marks a line and
        // Delflg = 1 deletes it.
        struct Line {
            int Rec, SwkNo, Taishaku;
            const char* Hizuke;
            int Mnum, Kessan, Delflg, Fusen2;
            const char* KCode;
            int Nuk;
        };
        const Line Lines[] = {
            // the account's lines, oldest first
            {1, 1, 1, "2025-04-03", 1, 0, 0, 0, "1403", 1000},
            {2, 2, 1, "2025-04-05", 1, 0, 0, 0, "1403", 200},
            {3, 3, 2, "2025-04-05", 1, 0, 0, 0, "1403", 50},
            {4, 4, 1, "2025-04-10", 1, 0, 0, 0, "1403", 300},
            {5, 5, 1, "2025-04-10", 1, 0, 0, 1, "1403", 400},
            {6, 6, 2, "2025-04-10", 1, 0, 0, 0, "1403", 70},
            {7, 7, 1, "2025-04-15", 1, 0, 0, 0, "1403", 500},
            {8, 8, 1, "2025-04-20", 1, 0, 0, 0, "1403", 600},
            {9, 9, 2, "2025-04-25", 1, 0, 0, 0, "1403", 90},
            {10, 10, 1, "2025-04-30", 1, 0, 0, 0, "1403", 700},
            // another account, a deleted line, a line of May
            {11, 4, 2, "2025-04-10", 1, 0, 0, 0, "1111", 300},
            {12, 11, 1, "2025-04-12", 1, 0, 1, 0, "1403", 9000},
            {13, 12, 1, "2025-05-02", 2, 0, 0, 0, "1403", 800},
        };
        for (const Line& L : Lines) {
            // SCODE is written empty, while HCODE and BCODE hold a single space; the listings are
            // then called with empty sub-account and department codes.
            Exec("INSERT INTO SIWAKE (REC, SWKREC, SWKNO, DELFLG, TAISHAKU, HIZUKE, MNUM, KESSAN, SDAYNUM, SCODE, "
                 "KCODE, HCODE, BCODE, NUK, ZEI, FUSEN2) VALUES (" +
                 std::to_string(L.Rec) + ", " + std::to_string(L.SwkNo) + ", " + std::to_string(L.SwkNo) + ", " +
                 std::to_string(L.Delflg) + ", " + std::to_string(L.Taishaku) + ", '" + L.Hizuke + "', " +
                 std::to_string(L.Mnum) + ", " + std::to_string(L.Kessan) + ", " + std::to_string(L.SwkNo) +
                 ", '', '" + L.KCode + "', ' ', ' ', " + std::to_string(L.Nuk) + ", 0, " + std::to_string(L.Fusen2) +
                 ")");
        }
    }

    // "RECORDCNT:SWKNO" of every row the listing gives. Args: process type, then from the month on.
    std::vector<std::string> List(const char* Proc, const std::string& Args) const {
        // Args are pasted into the call as they stand, after the process type and the four code
        // arguments the callers put first.
        return Rows(std::string("SELECT RECORDCNT || ':' || SWKNO FROM ") + Proc + "(" + Args + ")");
    }
};

TEST_F(Reconciliation012Test, ListingsPageThroughTheLinesAroundTheReferenceLine) {
    // Arguments after PPROCTYPE, PSCODE, PKCODE, PHCODE, PBCODE: PMNUM, PKESSAN, PSHIZUKE, PEHIZUKE,
    // PSWKNO, PTAISHAKU, PDELFLG, POFFSET, PLIMIT.
    struct Case {
        const char* What;
        const char* Proc;
        int ProcType;
        const char* Args;
        std::vector<std::string> Rows;
    };
    // The up listing runs from the newest line back, the down listing from the oldest line
    // forward, as the first-page cases show: 10, 9, 8 against 1, 2, 3.
    const char* Up = "SP_TOUZACHOSEIHYO_LISTUP";
    const char* Down = "SP_TOUZACHOSEIHYO_LISTDOWN";
    const std::vector<Case> Cases = {
        {"up, the first page", Up, 0, "1, 0, '2025-04-01', '2025-04-30', 0, 0, 0, 0, 3", {"1:10", "2:9", "3:8"}},
        {"up, offset 2 limit 2", Up, 0, "1, 0, '2025-04-01', '2025-04-30', 0, 0, 0, 2, 2", {"3:8", "4:7"}},
        {"up, limit 0 is 50", Up, 0, "1, 0, '2025-04-01', '2025-04-30', 0, 0, 0, 0, 0",
         {"1:10", "2:9", "3:8", "4:7", "5:6", "6:5", "7:4", "8:3", "9:2", "10:1"}},
        {"up, offset past the end", Up, 0, "1, 0, '2025-04-01', '2025-04-30', 0, 0, 0, 10, 3", {}},
        {"up, the reference line and those before it on its date", Up, 0,
         "1, 0, '2025-04-01', '2025-04-10', 5, 1, 0, 0, 50",
         {"1:5", "2:4", "3:3", "4:2", "5:1"}},
        {"up, the reference line's other side comes after it", Up, 0,
         "1, 0, '2025-04-01', '2025-04-10', 6, 1, 0, 0, 50", {"1:5", "2:4", "3:3", "4:2", "5:1"}},
        {"up, no reference line: the whole date", Up, 0, "1, 0, '2025-04-01', '2025-04-10', 0, 0, 0, 0, 50",
         {"1:6", "2:5", "3:4", "4:3", "5:2", "6:1"}},
        {"up, last date before first: from the period's first day", Up, 0,
         "1, 0, '2025-04-20', '2025-04-05', 0, 0, 0, 0, 50", {"1:3", "2:2", "3:1"}},
        {"up, a closing reference line takes its whole date", Up, 0,
         "1, 1, '2025-04-01', '2025-04-10', 4, 1, 0, 0, 50", {"1:6", "2:5", "3:4", "4:3", "5:2", "6:1"}},
        {"up, for the sheet: not the marked line", Up, 1, "1, 0, '2025-04-01', '2025-04-10', 0, 0, 0, 0, 50",
         {"1:6", "2:4", "3:3", "4:2", "5:1"}},
        {"up, the deleted lines", Up, 0, "1, 0, '2025-04-01', '2025-04-30', 0, 0, 1, 0, 50", {"1:11"}},
        {"up, an unknown process type", Up, 2, "1, 0, '2025-04-01', '2025-04-30', 0, 0, 0, 0, 50", {}},
        {"down, the first page", Down, 0, "1, 0, '2025-04-01', '2025-05-31', 0, 0, 0, 0, 3",
         {"1:1", "2:2", "3:3"}},
        {"down, offset 2 limit 2", Down, 0, "1, 0, '2025-04-01', '2025-05-31', 0, 0, 0, 2, 2", {"3:3", "4:4"}},
        {"down, the reference line and those after it on its date", Down, 0,
         "1, 0, '2025-04-10', '2025-04-30', 5, 1, 0, 0, 50", {"1:5", "2:6", "3:7", "4:8", "5:9", "6:10"}},
        {"down, no reference line: the whole date", Down, 0, "1, 0, '2025-04-10', '2025-04-30', 0, 0, 0, 0, 50",
         {"1:4", "2:5", "3:6", "4:7", "5:8", "6:9", "7:10"}},
        {"down, not past the month", Down, 0, "1, 0, '2025-04-25', '2025-05-31', 0, 0, 0, 0, 50",
         {"1:9", "2:10"}},
        {"down, the next month too", Down, 0, "2, 0, '2025-04-25', '2025-05-31', 0, 0, 0, 0, 50",
         {"1:9", "2:10", "3:12"}},
        {"down, last date before first: from the period's first day", Down, 0,
         "1, 0, '2025-04-20', '2025-04-05', 0, 0, 0, 0, 50", {"1:1", "2:2", "3:3"}},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.What);
        // The fixed arguments are the process type, an empty PSCODE, account '1403' and empty
        // PHCODE and PBCODE.
        EXPECT_EQ(List(C.Proc, std::to_string(C.ProcType) + ", '', '1403', '', '', " + C.Args), C.Rows);
    }
    // The line comes whole from the journal's view; the two spare columns stay empty.
    EXPECT_EQ(Value("SELECT REC || '|' || HIZUKE || '|' || TAISHAKU || '|' || NUK || '|' || KCODE || '|' || "
                    "COALESCE(RESERVE1, -1) || '|' || COALESCE(RESERVE2, -1) FROM SP_TOUZACHOSEIHYO_LISTUP(0, '', "
                    "'1403', '', '', 1, 0, '2025-04-01', '2025-04-30', 0, 0, 0, 0, 1)"),
              "10|2025-04-30|1|700.0000|1403|-1|-1");
}

// A line's names and texts come back whole at the journal's own widths, in both directions: a name of
// 20 characters, a description of 60, a partner of 30, notes of 60 and a link key of 30.
TEST_F(Reconciliation012Test, ListingsGiveLongNamesAndTextsWhole) {
    // Five characters four times is 20; the loops below build 12 × 5 = 60, 6 × 5 = 30 and 30
    // characters.
    const std::string Name(std::string("勘定科目名").append("勘定科目名").append("勘定科目名").append("勘定科目名"));
    std::string Text, Partner, Key;
    for (int i = 0; i < 12; ++i)
        Text += "長い摘要文";
    for (int i = 0; i < 6; ++i)
        Partner += "取引先名称";
    for (int i = 0; i < 30; ++i)
        Key += "K";
    // Every line of account 1403 gets the same texts, the deleted one included, so whichever line
    // a listing returns first carries them.
    Exec("UPDATE SIWAKE SET KNAME='" + Name + "', HNAME='" + Name + "', BNAME='" + Name + "', TEKTEXT='" + Text +
         "', TORTEXT='" + Partner + "', COMMENT='" + Text + "', AO_COMMENT='" + Text + "', LINKKEY='" + Key +
         "' WHERE KCODE='1403'");
    const std::string Whole = Name + "|" + Name + "|" + Name + "|" + Text + "|" + Partner + "|" + Text + "|" + Text +
                              "|" + Key;
    // Limit 1 reads a single line from each listing.
    for (const char* Proc : {"SP_TOUZACHOSEIHYO_LISTUP", "SP_TOUZACHOSEIHYO_LISTDOWN"}) {
        SCOPED_TRACE(Proc);
        EXPECT_EQ(Value(std::string("SELECT KNAME || '|' || HNAME || '|' || BNAME || '|' || TEKTEXT || '|' || "
                                    "TORTEXT || '|' || COMMENT || '|' || AO_COMMENT || '|' || LINKKEY FROM ") +
                        Proc + "(0, '', '1403', '', '', 1, 0, '2025-04-01', '2025-04-30', 0, 0, 0, 0, 1)"),
                  Whole);
    }
}

TEST_F(Reconciliation012Test, BalanceReplaysTheLinesOnTheGivenBalance) {
    // The account is a debit account (side 1); each line counts on the opposite side: debits lower,
    // credits raise the balance, which starts at 10000. Month 1 to 04-10: -1000 -200 +50 -300 -400(marked)
    // +70, then -500 -600 +90 -700; month 2: -800.
    // Arguments: PPROCTYPE, PCALCTYPE, PMNUM, PHIZUKE, PSWKREC, PTAISHAKU.
    struct Case {
        // Args holds the six varying arguments in the order PPROCTYPE, PCALCTYPE, PMNUM, PHIZUKE,
        // PSWKREC, PTAISHAKU, separated by ", ".
        const char* What;
        const char* Args;
        const char* Balance;
    };
    const Case Cases[] = {
        {"before the reference line", "0, 0, 1, '2025-04-10', 5, 1", "8550"},
        {"before the first line", "0, 0, 1, '2025-04-03', 1, 1", "10000"},
        {"a reference line not among them: every line up to the date", "0, 0, 1, '2025-04-10', 99, 1", "8220"},
        {"before a credit reference line", "0, 0, 1, '2025-04-10', 6, 2", "8150"},
        {"the reference line's other side is not it", "0, 0, 1, '2025-04-10', 6, 1", "8220"},
        {"for the sheet, without the marked line", "1, 0, 1, '2025-04-10', 99, 1", "8620"},
        {"final balance up to the month", "0, 1, 1, '2025-04-10', 5, 1", "6510"},
        {"final balance up to the next month", "0, 1, 2, '2025-04-10', 5, 1", "5710"},
        {"an unknown calculation", "0, 2, 1, '2025-04-10', 5, 1", "10000"},
        {"an unknown process type", "2, 0, 1, '2025-04-10', 5, 1", "10000"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.What);
        const std::string A = C.Args;
        // Split the case's arguments into the procedure's order.
        std::vector<std::string> P;
        // Cuts at each ", " and takes the rest after the last one; for example "0, 0, 1,
        // '2025-04-10', 5, 1" gives six pieces.
        for (std::size_t From = 0;;) {
            const std::size_t To = A.find(", ", From);
            P.push_back(A.substr(From, To == std::string::npos ? std::string::npos : To - From));
            if (To == std::string::npos)
                break;
            From = To + 2;
        }
        // A case written with a different count would put its arguments in the wrong places, so
        // the loop stops here.
        ASSERT_EQ(P.size(), 6u);
        // The six pieces go between the fixed code and flag arguments, and the call ends with
        // 10000, the starting balance every case replays from.
        EXPECT_EQ(Value("SELECT ZANDAKA FROM SP_TOUZACHOSEIHYO_ZENZAN(" + P[0] + ", " + P[1] +
                        ", '', '1403', '', '', 0, " + P[2] + ", " + P[3] + ", 0, 1, " + P[4] + ", " + P[5] +
                        ", 10000)"),
                  C.Balance);
    }
}

// Whatever the audit report held, 0.1.3 leaves its default row and one item.
TEST_F(Dataset012Test, AuditReportIsResetToOneRowAndOneItem) {
    // The data set as 0.1.2 leaves it; the five old reports and items are inserted before 0.1.3
    // runs.
    StartAt(k013);
    for (int Rec = 1; Rec <= 5; ++Rec) {
        Exec("INSERT INTO KANSA (REC, TITLE) VALUES (" + std::to_string(Rec) + ", '旧" + std::to_string(Rec) + "')");
        Exec("INSERT INTO KANSA_ITEM (REC, JUNJO, TEXT, MOT_KCODE) VALUES (" + std::to_string(Rec) + ", " +
             std::to_string(Rec) + ", '旧項目', '1111')");
    }
    Run(k013);
    // In Firebird, concatenating NULL gives NULL, so a single row means every column is set;
    // JIMUSHO and TANTOU are empty strings.
    EXPECT_EQ(Rows("SELECT REC || '|' || TITLE || '|' || NOTE || '|' || JIMUSHO || '|' || TANTOU FROM KANSA"),
              std::vector<std::string>{"1|監査報告書|監査対象期間において、下記項目の監査が完了致しましたのでご報告申し上げます。||"});
    // COALESCE shows MOT_KCODE left NULL on the default item.
    EXPECT_EQ(Rows("SELECT REC || '|' || JUNJO || '|' || TEXT || '|' || NOTE || '|' || PRINT || '|' || CHECKMARK || "
                   "'|' || CHOUBO || '|' || KENSAKU || '|' || COALESCE(MOT_KCODE, '-') FROM KANSA_ITEM"),
              std::vector<std::string>{"1|1|現・預金の残高確認|現・預金の残高を確認しました。|0|0|0|0|-"});
    // LIST over an ordered subquery gives the eight foreign-key names in sorted order.
    EXPECT_EQ(Value("SELECT LIST(TRIM(RDB$CONSTRAINT_NAME), ' ') FROM (SELECT RDB$CONSTRAINT_NAME FROM "
                    "RDB$RELATION_CONSTRAINTS WHERE RDB$RELATION_NAME='KANSA_ITEM' AND RDB$CONSTRAINT_TYPE="
                    "'FOREIGN KEY' ORDER BY RDB$CONSTRAINT_NAME)"),
              "KANSA_ITEM_MOTBCODE KANSA_ITEM_MOTHCODE KANSA_ITEM_MOTKCODE KANSA_ITEM_MOTO KANSA_ITEM_SIWAKE "
              "KANSA_ITEM_TOZBCODE KANSA_ITEM_TOZHCODE KANSA_ITEM_TOZKCODE");
}

// The basic information's columns that 0.1.3 and 0.1.4 test for: added with their values where the data
// set lacks them, left alone (no add statement to fail) where it has them.
TEST_F(Dataset012Test, BasicInformationColumnsAreAddedWhereMissing) {
    // Dropped names the columns removed before the step runs; After is the expected row either
    // way.
    struct Case {
        int Slot;
        std::vector<const char*> Dropped;
        const char* After;
    };
    // COALESCE shows 9 if SDAI_HASUU3 came back NULL, so a re-added column with no value would
    // fail the case.
    const char* const Columns = "SELECT COALESCE(SDAI_HASUU3, 9) || ' ' || KESSAN_KIKAN || ' ' || CASHFLOW_KIKAN1 || "
                                "' ' || CASHFLOW_KIKAN2 FROM ACCDEF1 WHERE REC=1";
    const Case Cases[] = {
        {k013, {}, "0 -1 -1 -1"},
        {k013, {"SDAI_HASUU3", "KESSAN_KIKAN", "CASHFLOW_KIKAN1", "CASHFLOW_KIKAN2"}, "0 -1 -1 -1"},
        {k014, {"KESSAN_KIKAN", "CASHFLOW_KIKAN1", "CASHFLOW_KIKAN2"}, "0 -1 -1 -1"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE("slot " + std::to_string(C.Slot) + " without " + std::to_string(C.Dropped.size()));
        // Each case restores its own start, so the columns dropped in one case don't carry into
        // the next.
        StartAt(C.Slot);
        // Set before any drop: where the column stays, the 0 comes from here; where it is dropped,
        // 0 must come from the step's re-add.
        Exec("UPDATE ACCDEF1 SET SDAI_HASUU3=0 WHERE REC=1");
        for (const char* Column : C.Dropped)
            Exec(std::string("ALTER TABLE ACCDEF1 DROP ") + Column);
        Run(C.Slot);
        EXPECT_EQ(Value(Columns), C.After);
    }
}

// 0.1.4 replaces the cash-flow master whatever it held, and drops the per-branch copy of its lines. The
// account rows take their numbers from the generator the step resets, in the order of the statements.
TEST_F(Dataset012Test, CashFlowMasterIsReplacedByItsDefaults) {
    StartAt(k014);
    Exec("INSERT INTO CASHFMST (CM_REC, CM_NAME1) VALUES (500, '利用者の行')");
    Exec("INSERT INTO CASHFMKU (CF_REC, CM_REC, CF_KCODE) VALUES (900, 500, '1111')");
    Exec("SET GENERATOR CASHFMKU_GEN TO 900");
    Run(k014);
    EXPECT_EQ(Value("SELECT COUNT(*) || ' ' || MIN(CM_REC) || ' ' || MAX(CM_REC) FROM CASHFMST"), "102 1 102");
    // 502 account rows numbered 1 to 502, not from 901 on: the step's generator reset takes effect
    // before the inserts.
    EXPECT_EQ(Value("SELECT COUNT(*) || ' ' || MIN(CF_REC) || ' ' || MAX(CF_REC) FROM CASHFMKU"), "502 1 502");
    EXPECT_EQ(Value("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME='CASHFMST_SISETU'"), "0");
    // The lines: kind, group, position, flags and name; the kind-0 lines 69 on repeat 26 on.
    struct Line {
        // Row is kind|group|order|del|mku|margin|name|hosei of the line with that CM_REC.
        int Rec;
        const char* Row;
    };
    const Line Lines[] = {
        {1, "1|10|1|1|1|0|Ⅰ　営業活動によるキャッシュ・フロー|0"}, {2, "1|11|1|1|1|1|税引前当期純利益（損失）|0"},
        {3, "1|11|2|0|0|1|減価償却費|0"},       {25, "1|12|1|1|1|2|小　計|0"},
        {29, "1|15|1|1|1|2|営業活動によるキャッシュ・フロー|0"}, {58, "1|60|1|1|0|0|Ⅵ　現金及び現金同等物の期首残高|0"},
        {65, "0|11|5|0|0|1|その他の営業支出|0"}, {68, "0|12|1|1|1|2|小　計|0"},
        {69, "0|13|1|0|0|1|利息及び配当金の受取額|0"}, {102, "0|70|1|1|0|0|Ⅶ　現金及び現金同等物の期末残高|0"},
    };
    for (const Line& L : Lines)
        EXPECT_EQ(Value("SELECT CM_KIND || '|' || CM_GROUP || '|' || CM_ORDER || '|' || CM_DEL || '|' || CM_MKU || "
                        "'|' || CM_MARGIN || '|' || CM_NAME1 || '|' || CM_HOSEI FROM CASHFMST WHERE CM_REC=" +
                        std::to_string(L.Rec)),
                  L.Row)
            << L.Rec;
    EXPECT_EQ(Value("SELECT COUNT(*) FROM CASHFMST A JOIN CASHFMST B ON B.CM_REC = A.CM_REC + 43 WHERE A.CM_REC "
                    "BETWEEN 26 AND 59 AND B.CM_KIND = 0 AND A.CM_KIND = 1 AND B.CM_GROUP = A.CM_GROUP AND "
                    "B.CM_ORDER = A.CM_ORDER AND B.CM_NAME1 = A.CM_NAME1 AND B.CM_DEL = A.CM_DEL AND "
                    "B.CM_MKU = A.CM_MKU AND B.CM_MARGIN = A.CM_MARGIN"),
              "34");
    // The accounts of a line, in row order: "row:account(sign,type)".
    const auto Accounts = [this](int Line) {
        // Ordered by CF_REC then CF_KCODE, so the text lists the rows in insert order.
        return Value("SELECT LIST(R, ' ') FROM (SELECT CF_REC || ':' || TRIM(CF_KCODE) || '(' || CF_CAL || ',' || "
                     "CF_CTYPE || ')' AS R FROM CASHFMKU WHERE CM_REC=" +
                     std::to_string(Line) + " ORDER BY CF_REC, CF_KCODE)");
    };
    EXPECT_EQ(Accounts(2), "1:9999(+,1)");
    EXPECT_EQ(Value("SELECT COUNT(*) FROM CASHFMKU WHERE CM_REC=65"), "56");
    EXPECT_EQ(Value("SELECT COUNT(*) FROM CASHFMKU WHERE CM_REC=65 AND CF_KCODE BETWEEN '5609' AND '5619' AND "
                    "CF_CAL='-' AND CF_CTYPE=2"),
              "11");
    EXPECT_EQ(Accounts(34), "84:1401(+,4) 85:1402(+,4) 86:1403(+,4) 87:1404(+,4) 88:1405(+,4) 89:1406(+,4) "
                            "90:1407(+,4) 91:1408(+,4) 92:1410(+,4) 93:1411(+,4) 94:1412(+,4) 95:1416(+,2) "
                            "96:6204(-,2) 97:3311(-,3) 98:8101(+,2) 99:8201(-,2) 100:8202(-,2)");
    // Line 77 repeats line 34 without its last three rows; line 97 repeats 54 with 3316 added.
    EXPECT_EQ(Value("SELECT LIST(R, ' ') FROM (SELECT TRIM(CF_KCODE) || CF_CAL AS R FROM CASHFMKU WHERE CM_REC=77 "
                    "ORDER BY CF_REC)"),
              "1401+ 1402+ 1403+ 1404+ 1405+ 1406+ 1407+ 1408+ 1410+ 1411+ 1412+ 1416+ 6204- 3311-");
    EXPECT_EQ(Value("SELECT LIST(R, ' ') FROM (SELECT TRIM(CF_KCODE) AS R FROM CASHFMKU WHERE CM_REC=97 AND "
                    "CF_KCODE BETWEEN '3315' AND '3317' ORDER BY CF_REC)"),
              "3315 3316 3317");
    EXPECT_EQ(Value("SELECT COUNT(*) FROM CASHFMKU WHERE CM_REC=97") + " " +
                  Value("SELECT COUNT(*) FROM CASHFMKU WHERE CM_REC=54"),
              "23 22");
    // The lines without accounts.
    EXPECT_EQ(Value("SELECT LIST(CM_REC, ',') FROM (SELECT CM_REC FROM CASHFMST M WHERE NOT EXISTS (SELECT 1 FROM "
                    "CASHFMKU K WHERE K.CM_REC = M.CM_REC) ORDER BY CM_REC)"),
              "1,5,7,10,16,17,23,25,29,30,41,42,47,48,55,56,57,60,68,72,73,84,85,90,91,98,99,100");
}

// The committed rows are what the generator writes from its tables, and the statements compiled in give
// the row numbers of the master's table: 1 to 499, the last four rows of line 34 all 97.
TEST(Dataset012Rows, CashFlowStatementsAreTheGeneratorsOutput) {
    // --check makes the tool exit with 0 only when the committed rows match what it would write.
    const int Rc = std::system((::zr::test::python3() + " -B " + ZR_SOURCE_DIR + "/tools/cashflow_rows.py --check").c_str());
    EXPECT_EQ(Rc, 0);
    std::vector<int> Given;
    int Lines = 0;
    // Reads the statements compiled in for step 0.1.4, the cash-flow master's step.
    for (const TStatementFragment& Fragment : ReadStatementFragments(EmbeddedFolder(TDbKind::DataSet, {0, 1, 4}))) {
        for (const std::string& Line : Fragment.Lines) {
            if (Line.rfind("INSERT INTO CASHFMST ", 0) == 0)
                ++Lines;
            const std::string Head = "INSERT INTO CASHFMKU (CF_REC, CM_REC, CF_CAL, CF_KCODE, CF_CTYPE) VALUES (";
            // stoi reads the leading integer of the first value in the VALUES list, right after
            // the fixed head.
            if (Line.rfind(Head, 0) == 0)
                Given.push_back(std::stoi(Line.substr(Head.size())));
        }
    }
    EXPECT_EQ(Lines, 102);
    ASSERT_EQ(Given.size(), 502u);
    EXPECT_EQ(std::count(Given.begin(), Given.end(), 97), 4);
    EXPECT_EQ(std::vector<int>(Given.begin() + 96, Given.begin() + 101), (std::vector<int>{97, 97, 97, 97, 98}));
    // Each number is one more than the last, except at indexes 97 to 99, where it repeats.
    // Starting from 1, index 96 is 97, indexes 97 to 99 stay 97, index 100 is 98, and index 501 is
    // 98 + 401 = 499.
    for (std::size_t i = 1; i < Given.size(); ++i)
        EXPECT_EQ(Given[i], Given[i - 1] + (i >= 97 && i <= 99 ? 0 : 1)) << i;
    EXPECT_EQ(Given.back(), 499);
}

// After 0.1.5 deleting a department or a sub-account keeps the dictionary entries that name it, with the
// code blanked, and a deleted sub-account goes to the history.
class Dictionaries015Test : public Dataset012Test {
protected:
    // The data set after 0.1.5, so the new and changed delete triggers are in place before any row
    // is deleted.
    void SetUp() override {
        Dataset012Test::SetUp();
        StartAt(k015);
        Run(k015);
        Exec("INSERT INTO BUMONMST (BCODE, BNAME) VALUES ('02', '営業部')");
        Exec("INSERT INTO BUMONMST (BCODE, BNAME) VALUES ('03', '管理部')");
        // Every column of the sub-account is filled so that the history row can be checked field
        // by field.
        Exec("INSERT INTO HOJOMST (KCODE, HCODE, HKANA, HNAME, REC, TAX_LCODE, BPFLG, SIME, GENDO, YOKKMK, BANK, "
             "RIRITU, KARIDADD, RTIME, OPCODE) VALUES ('1111', '05', 'ｼﾃﾝ', '支店金庫', 77, 3, '1', 25, 12.5, '2111', "
             "'中央銀行', 1.25, '東京都', '2025-04-01 10:20:30', 42)");
        // On both dictionaries, the debit side names sub-account 05 and department 02, and the
        // credit side names 01 and 02.
        for (const char* Table : {"TEKDIC", "TORDIC"})
            Exec(std::string("INSERT INTO ") + Table +
                 " (CREC, KAR_KCODE, KAR_HCODE, KAR_BCODE, KAS_KCODE, KAS_HCODE, KAS_BCODE) VALUES (1, '1111', '05', "
                 "'02', '1111', '01', '02')");
        Exec("INSERT INTO SWKDIC (REC, L_KCODE, L_HCODE, L_BCODE, R_KCODE, R_HCODE, R_BCODE) VALUES (1, '1111', "
             "'01', '02', '1111', '05', '03')");
        // REC 2 keeps the test row apart from the default item that 0.1.3 writes.
        Exec("INSERT INTO KANSA_ITEM (REC, MOT_KCODE, MOT_HCODE, MOT_BCODE, TOZ_KCODE, TOZ_HCODE, TOZ_BCODE) "
             "VALUES (2, '1111', '05', '02', '1111', '05', '03')");
    }
    // "[hcode][bcode]" of both sides of the table's entry.
    std::string Codes(const std::string& Table, const char* Left, const char* Right) const {
        // Table may carry a WHERE clause, as the KANSA_ITEM calls do; Value expects a single row.
        return Value(std::string("SELECT '[' || ") + Left + "_HCODE || '][' || " + Left + "_BCODE || '] [' || " +
                     Right + "_HCODE || '][' || " + Right + "_BCODE || ']' FROM " + Table);
    }
};

TEST_F(Dictionaries015Test, DeletingADepartmentBlanksItsCode) {
    // Only codes equal to 02 become a single space; department 03 and every sub-account code stay.
    Exec("DELETE FROM BUMONMST WHERE BCODE='02'");
    EXPECT_EQ(Codes("TEKDIC", "KAR", "KAS"), "[05][ ] [01][ ]");
    EXPECT_EQ(Codes("TORDIC", "KAR", "KAS"), "[05][ ] [01][ ]");
    EXPECT_EQ(Codes("SWKDIC", "L", "R"), "[01][ ] [05][03]");
    EXPECT_EQ(Codes("KANSA_ITEM WHERE REC=2", "MOT", "TOZ"), "[05][ ] [05][03]");
    // Deleting a department writes no history.
    EXPECT_EQ(Value("SELECT COUNT(*) FROM HOJOLOG"), "0");
}

TEST_F(Dictionaries015Test, DeletingASubAccountBlanksItAndKeepsItsHistory) {
    // Only 05 under account 1111 is blanked; sub-account 01 and every department stay.
    Exec("DELETE FROM HOJOMST WHERE KCODE='1111' AND HCODE='05'");
    EXPECT_EQ(Codes("TEKDIC", "KAR", "KAS"), "[ ][02] [01][02]");
    EXPECT_EQ(Codes("TORDIC", "KAR", "KAS"), "[ ][02] [01][02]");
    EXPECT_EQ(Codes("SWKDIC", "L", "R"), "[01][02] [ ][03]");
    EXPECT_EQ(Codes("KANSA_ITEM WHERE REC=2", "MOT", "TOZ"), "[ ][02] [ ][03]");
    // RIRITU, GENDO and RTIME come back at four decimals: 1.2500, 12.5000, 10:20:30.0000.
    EXPECT_EQ(Rows("SELECT LOGREC || '|' || REC || '|' || KCODE || '|' || HCODE || '|' || HKANA || '|' || HNAME || "
                   "'|' || TAX_LCODE || '|' || BPFLG || '|' || SIME || '|' || GENDO || '|' || YOKKMK || '|' || BANK || "
                   "'|' || RIRITU || '|' || KARIDADD || '|' || RTIME || '|' || OPCODE FROM HOJOLOG"),
              std::vector<std::string>{"1|77|1111|05|ｼﾃﾝ|支店金庫|3|1|25|12.5000|2111|中央銀行|1.2500|東京都|"
                                       "2025-04-01 10:20:30.0000|42"});
    // Each deletion takes the next history number.
    Exec("INSERT INTO HOJOMST (KCODE, HCODE, HNAME) VALUES ('1403', '06', '予備')");
    // The second deletion gets LOGREC 2.
    Exec("DELETE FROM HOJOMST WHERE KCODE='1403' AND HCODE='06'");
    EXPECT_EQ(Value("SELECT LIST(LOGREC || ':' || KCODE || HCODE, ' ') FROM (SELECT LOGREC, KCODE, HCODE FROM "
                    "HOJOLOG ORDER BY LOGREC)"),
              "1:111105 2:140306");
}

// The opening balance's change goes to the prior-year balance of the period before the start month.
TEST_F(Dataset012Test, OpeningBalanceChangeReachesThePriorYearBalance) {
    // 0.1.5 changes KAMOKUSZ_AFTER_UPDATE, which writes the prior-year rows that this test reads
    // back.
    StartAt(k015);
    Run(k015);
    // Both balance tables are emptied so that only the two accounts below exist: opening 100 and
    // NUKIZAN 1 in months 0 to 5.
    Exec("DELETE FROM KAMOKU_PZ");
    Exec("DELETE FROM KAMOKU_SZ");
    for (const char* Code : {"1111", "3311"}) {
        Exec(std::string("INSERT INTO KAMOKU_SZ (SCODE, KCODE, HCODE, BCODE, KAISIZAN) VALUES ('', '") + Code +
             "', ' ', ' ', 100)");
        for (int Mnum = 0; Mnum <= 5; ++Mnum)
            Exec(std::string("INSERT INTO KAMOKU_PZ (SCODE, KCODE, HCODE, BCODE, MNUM, NUKIZAN) VALUES ('', '") +
                 Code + "', ' ', ' ', " + std::to_string(Mnum) + ", 1)");
    }
    // Each month's NUKIZAN for the account, cast to an integer: "0:1 1:1 …".
    const auto Prior = [this](const char* Code) {
        return Value(std::string("SELECT LIST(V, ' ') FROM (SELECT MNUM || ':' || CAST(NUKIZAN AS INTEGER) AS V "
                                 "FROM KAMOKU_PZ WHERE KCODE='") +
                     Code + "' ORDER BY MNUM)");
    };
    // Cases run in order on the same rows, so each expected text carries the results of the cases
    // before it.
    struct Case {
        int Kaisino;
        const char* Code;
        int Opening;
        const char* Prior1111;
        const char* Prior3311;
    };
    // With KAISINO 4, 1111's new opening of 250 lands on month 4; with KAISINO 1, 300 lands on
    // month 0. The repeated 300 changes nothing. 3311's change to 500 leaves every month of both
    // accounts as it was.
    const Case Cases[] = {
        {4, "1111", 250, "0:1 1:1 2:1 3:1 4:250 5:1", "0:1 1:1 2:1 3:1 4:1 5:1"},
        {1, "1111", 300, "0:300 1:1 2:1 3:1 4:250 5:1", "0:1 1:1 2:1 3:1 4:1 5:1"},
        {1, "1111", 300, "0:300 1:1 2:1 3:1 4:250 5:1", "0:1 1:1 2:1 3:1 4:1 5:1"},
        {1, "3311", 500, "0:300 1:1 2:1 3:1 4:250 5:1", "0:1 1:1 2:1 3:1 4:1 5:1"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(std::to_string(C.Kaisino) + " " + C.Code + " " + std::to_string(C.Opening));
        Exec("UPDATE ACCDEF1 SET KAISINO=" + std::to_string(C.Kaisino) + " WHERE REC=1");
        Exec("UPDATE KAMOKU_PZ SET NUKIZAN=NUKIZAN");
        Exec(std::string("UPDATE KAMOKU_SZ SET KAISIZAN=") + std::to_string(C.Opening) + " WHERE KCODE='" + C.Code +
             "'");
        EXPECT_EQ(Prior("1111"), C.Prior1111);
        EXPECT_EQ(Prior("3311"), C.Prior3311);
    }
    // An update that leaves the opening balance as it is writes nothing.
    Exec("UPDATE KAMOKU_PZ SET NUKIZAN=7 WHERE KCODE='1111' AND MNUM=0");
    Exec("UPDATE KAMOKU_SZ SET KAKOZAN=1 WHERE KCODE='1111'");
    EXPECT_EQ(Prior("1111"), "0:7 1:1 2:1 3:1 4:250 5:1");
}

// The notes table's title-print flag: added only where the data set lacks it.
TEST_F(Dataset012Test, TitlePrintFlagIsAddedWhereMissing) {
    struct Case {
        bool Drop;
        const char* After;
    };
    // Having the column keeps the 3 set below; lacking it, the step adds it with 0.
    for (const Case& C : {Case{false, "3"}, Case{true, "0"}}) {
        SCOPED_TRACE(C.Drop ? "lacking it" : "having it");
        // The two notes rows are inserted before 0.1.5, so the check at the end shows the
        // blue-return columns added to existing EXTERKS rows with 0.
        StartAt(k015);
        Exec("INSERT INTO EXTERKS (REC, KNAME1) VALUES (71, '外部一')");
        Exec("INSERT INTO EXTERKS (REC, KNAME1) VALUES (72, '外部二')");
        if (C.Drop)
            Exec("ALTER TABLE KESSAN DROP CHUKI_TITLEPRINT");
        else
            Exec("UPDATE KESSAN SET CHUKI_TITLEPRINT=3 WHERE REC=1");
        // The add statements come between the triggers and the blue-return tables, or not at all.
        TEmbeddedStep Step;
        // Built only after the drop, since the expected statement list depends on whether KESSAN
        // still has the column.
        Step_0_1_5(ReadStatementFragments(EmbeddedFolder(TDbKind::DataSet, {0, 1, 5})), Step);
        const std::vector<std::string>& S = Step.Statements;
        // Gives the index of the first statement equal to Line, or S.size() if none is.
        const auto At = [&S](const std::string& Line) { return std::find(S.begin(), S.end(), Line) - S.begin(); };
        const std::vector<std::string> Add = {"/* KESSANテーブルへ注記表タイトル印字区分を追加 */", "ALTER TABLE KESSAN",
                                              "ADD CHUKI_TITLEPRINT INTEGER DEFAULT 0;",
                                              "UPDATE KESSAN SET CHUKI_TITLEPRINT=0 WHERE REC=1;", "COMMIT;"};
        const auto Found = std::search(S.begin(), S.end(), Add.begin(), Add.end());
        // "COMMIT ;" with a space and the "COMMIT;" that ends the add block are different
        // statements, so At finds the first and not the second.
        ASSERT_LT(At("COMMIT ;"), At("/* 青色決算書用テーブル作成 */"));
        if (C.Drop) {
            // The block starts right after "COMMIT ;" and ends right before the blue-return
            // header, with nothing between.
            EXPECT_EQ(Found - S.begin(), At("COMMIT ;") + 1);
            EXPECT_EQ(Found + static_cast<std::ptrdiff_t>(Add.size()) - S.begin(), At("/* 青色決算書用テーブル作成 */"));
        } else {
            EXPECT_EQ(Found, S.end());
        }
        Run(k015);
        EXPECT_EQ(Value("SELECT CHUKI_TITLEPRINT FROM KESSAN WHERE REC=1"), C.After);
        // The existing rows 71 and 72 read 0.0000 in both new balance columns.
        EXPECT_EQ(Value("SELECT LIST(REC || ':' || AO_KISHUZAN || ':' || AO_KIMATUZAN, ' ') FROM (SELECT * FROM "
                        "EXTERKS WHERE REC > 70 ORDER BY REC)"),
                  "71:0.0000:0.0000 72:0.0000:0.0000");
    }
}

// 0.2.1 gives each period's allocation rate to the same period of the two years before, and clears
// the balances that department rows hold besides the row without a department.
TEST_F(Dataset012Test, PriorYearBalancesAreRepaired) {
    // The data set as 0.2.0 leaves it; the repair rows are written before 0.2.1 runs.
    StartAt(k021);
    Exec("DELETE FROM KAMOKU_PZ");
    Exec("DELETE FROM KAMOKU_SZ");
    Exec("INSERT INTO BUMONMST (BCODE, BNAME) VALUES ('02', '営業部')");
    struct Pz {
        const char* KCode;
        const char* BCode;
        int Mnum, Haibun, Nukizan;
    };
    // Mnum, Haibun and Nukizan per row; every row gets ZEIGAKU 1.
    const Pz Balances[] = {
        {"1111", " ", 5, 40, 10}, {"1111", " ", -11, 0, 10}, {"1111", " ", -27, 0, 10}, {"1111", " ", -43, 3, 10},
        {"1111", " ", 0, 0, 10},  {"1405", " ", 0, 0, 20},  {"1405", " ", -16, 0, 20}, {"1405", " ", 1, 0, 20},
        {"1405", "02", 17, 60, 5}, {"1405", "02", 1, 25, 5}, {"1405", "02", -15, 0, 5}, {"1405", "02", -31, 0, 5},
    };
    // Account 1405 is kept by department: it has a department row beside its row without one.
    Exec("INSERT INTO KAMOKU_SZ (SCODE, KCODE, HCODE, BCODE) VALUES ('', '1405', ' ', '02')");
    Exec("INSERT INTO KAMOKU_SZ (SCODE, KCODE, HCODE, BCODE) VALUES ('', '1405', ' ', ' ')");
    Exec("INSERT INTO KAMOKU_SZ (SCODE, KCODE, HCODE, BCODE) VALUES ('', '1111', ' ', ' ')");
    for (const Pz& R : Balances)
        Exec(std::string("INSERT INTO KAMOKU_PZ (SCODE, KCODE, HCODE, BCODE, MNUM, HAIBUN, NUKIZAN, ZEIGAKU) "
                         "VALUES ('', '") +
             R.KCode + "', ' ', '" + R.BCode + "', " + std::to_string(R.Mnum) + ", " + std::to_string(R.Haibun) +
             ", " + std::to_string(R.Nukizan) + ", 1)");
    // For 1111, month 5's 40 reaches −11 and −27 (16 and 32 below), while −43 keeps 3. For 1405's
    // department row, month 1's 25 reaches −15 and −31, and months 1 and 17 keep theirs. The row
    // of 1405 without a department keeps month 1 (20, 1), while months 0 and −16 come back 0 in
    // NUKIZAN and ZEIGAKU.
    Run(k021);
    EXPECT_EQ(Rows("SELECT KCODE || '|' || TRIM(BCODE) || '|' || MNUM || '|' || CAST(HAIBUN AS INTEGER) || '|' || "
                   "CAST(NUKIZAN AS INTEGER) || '|' || CAST(ZEIGAKU AS INTEGER) FROM KAMOKU_PZ ORDER BY KCODE, BCODE, "
                   "MNUM"),
              (std::vector<std::string>{"1111||-43|3|10|1", "1111||-27|40|10|1", "1111||-11|40|10|1",
                                        "1111||0|0|10|1", "1111||5|40|10|1", "1405||-16|0|0|0", "1405||0|0|0|0",
                                        "1405||1|0|20|1", "1405|02|-31|25|5|1", "1405|02|-15|25|5|1",
                                        "1405|02|1|25|5|1", "1405|02|17|60|5|1"}));
    // 0.2.1 leaves no ONE_TIME_PROC procedure behind either.
    EXPECT_EQ(Value("SELECT COUNT(*) FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME='ONE_TIME_PROC'"), "0");
}

} // namespace
} // namespace zr::dbupdate::dataset012_test
