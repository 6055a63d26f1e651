// The data-set steps from 0.3.0 on: the communication folder, the prior-period balance trigger, the
// comparison analysis with its account presets by data kind, the special-account lookup and the quick
// assets, the audit items, the opening-balance copy of 1.0.0, and the balance repair that 1.0.2 runs
// before its script.
#include "common/build_dirs.h"
#include "common/test_database.h"
#include "data/uAccDM.h"
#include "data/uAccRecord.h"
#include "dbupdate/DbUpdateSteps.h"
#include "dbupdate/chain_harness.h"
#include "dbupdate/dataset/Step_0_3_3.h"
#include "dbupdate/dataset/Step_1_0_2.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace zr::dbupdate::dataset031_test {
namespace {

// Folders 0001 ... in this order: the root the other update tests use, so that the chains of its
// untouched data sets that one test process runs serve the others of the run.
const char* const kSets = "corp12,individual,realestate,medical377,medical567,bumon1,bumon2,convert1,convert4";
enum : int { kCorp = 1, kIndividual = 2, kRealEstate = 3, kMedical = 4, kConvert1 = 8, kConvert4 = 9 };


class Dataset031Test : public chain::ChainTest {
protected:
    void SetUp() override { UseRoot(kSets, "", "0.1.0"); }

    std::string Version() const { return Value("SELECT MAJOR || '.' || MINOR1 || '.' || MINOR2 FROM ACCVERSION"); }

    // The run's globals for data set Rec: its basic information read, every connection let go.
    void Select(int Rec) {
        SysDef.DataDir = Folder(Rec);
        AccInf = TACCINF{};
        ASSERT_TRUE(DM->fnAccDefConnected("", 1));
        ASSERT_TRUE(DM->fnAccDatConnected("", SysDef.DataDir, 0));
        ASSERT_TRUE(DM->fnGetAccInfo());
        DM->AccDatDisconnect(SysDef.DataDir, 0, 0);
        DM->IBDatabaseDEF.disconnect();
    }

    // The selected data set as the steps before Version leave it (from the run's kept copies where
    // another test process ran the same steps on the same database).
    void Reach(TStepVersion Version) { chain::ReachDataSetSlot(SlotOf(Version)); }
    std::int32_t Run(TStepVersion Version) { return chain::RunSlot(TDbKind::DataSet, SlotOf(Version)); }

    // An account with its sub-account " " (which the account's insert trigger of 0.1.1 on makes itself).
    void AddAccount(const std::string& Kcode, const std::string& Bpflg, int Dac) {
        Exec("INSERT INTO KAMOKUMST (KCODE, USERCODE, GROUPM1, KNAME, BPFLG, DAC) VALUES ('" + Kcode + "', '" + Kcode +
             "', '" + Kcode + "', '科目" + Kcode + "', '" + Bpflg + "', " + std::to_string(Dac) + ")");
        Exec("INSERT INTO HOJOMST (KCODE, HCODE, HNAME) SELECT '" + Kcode + "', ' ', '' FROM RDB$DATABASE WHERE NOT "
             "EXISTS (SELECT * FROM HOJOMST WHERE KCODE='" + Kcode + "' AND HCODE=' ')");
    }
    // The opening balance of an account of the company itself and its prior-period rows at 0.
    void AddBalance(const std::string& Kcode, const std::string& Kaisizan) {
        Exec("INSERT INTO KAMOKU_SZ (SCODE, KCODE, HCODE, BCODE, KAISIZAN) VALUES ('', '" + Kcode + "', ' ', '', " +
             Kaisizan + ")");
        for (int M : {-32, -16, 0, 1, 2, 4, 14})
            Exec("INSERT INTO KAMOKU_PZ (SCODE, KCODE, HCODE, BCODE, MNUM, NUKIZAN) VALUES ('', '" + Kcode +
                 "', ' ', '', " + std::to_string(M) + ", 0)");
    }
    std::string PriorBalances(const std::string& Kcode) {
        return Value("SELECT LIST(MNUM || ':' || CAST(NUKIZAN AS INTEGER), ' ') FROM (SELECT MNUM, NUKIZAN FROM "
                     "KAMOKU_PZ WHERE KCODE='" + Kcode + "' ORDER BY MNUM)");
    }
};

// The preset block of 0.3.3 follows the data and code type of the data set; the statements around it
// are the same for every kind.
TEST(Dataset031Presets, TheDataKindChoosesOneBlock) {
    const std::vector<TStatementFragment> Fragments =
        ReadStatementFragments(EmbeddedFolder(TDbKind::DataSet, {0, 3, 3}));
    ASSERT_FALSE(Fragments.empty());
    struct Case {
        std::int32_t DataType, CodeType;
        std::size_t Presets;
        const char* Sample; // one account's preset, or null where no block is chosen
    };
    const Case Cases[] = {
        {1, 1, 250, "KKANA='sougy',Velmora_BadRate=0.95,Velmora_BadKind=0,Velmora_GoodRate=1.05,"
                    "Velmora_GoodKind=1 WHERE KCODE='1701';"},
        {2, 1, 222, "KKANA='',Velmora_BadRate=0.95,Velmora_BadKind=0,Velmora_GoodRate=1.05,"
                    "Velmora_GoodKind=1 WHERE KCODE='1701';"},
        {2, 2, 162, "KKANA='chint',Velmora_BadRate=0.95,Velmora_BadKind=0,Velmora_GoodRate=1.05,"
                    "Velmora_GoodKind=1 WHERE KCODE='4101';"},
        {3, 1, 222, "KKANA='songa',Velmora_BadRate=1.05,Velmora_BadKind=1,Velmora_GoodRate=0.95,"
                    "Velmora_GoodKind=0 WHERE KCODE='6108';"},
        {2, 3, 0, nullptr},
        {2, 4, 0, nullptr},
    };
    const test::SavedGlobals Saved;
    for (const Case& C : Cases) {
        SCOPED_TRACE(std::to_string(C.DataType) + "/" + std::to_string(C.CodeType));
        AccInf.DATATYPE = C.DataType;
        AccInf.CODETYPE = C.CodeType;
        TEmbeddedStep Step;
        Step_0_3_3(Fragments, Step);
        const auto& S = Step.Statements;
        const std::size_t Presets = static_cast<std::size_t>(std::count_if(S.begin(), S.end(), [](const std::string& L) {
            return L.rfind("UPDATE KAMOKUMST SET KKANA=", 0) == 0;
        }));
        EXPECT_EQ(Presets, C.Presets);
        ASSERT_FALSE(S.empty());
        EXPECT_EQ(S.back(), "COMMIT;");
        // The columns come before the presets that set them, the analysis tables with their rows.
        const auto Alter = std::find_if(S.begin(), S.end(), [](const std::string& L) {
            return L.rfind("ALTER TABLE KAMOKUMST ADD Velmora_BadRate", 0) == 0;
        });
        const auto First = std::find_if(S.begin(), S.end(), [](const std::string& L) {
            return L.rfind("UPDATE KAMOKUMST SET KKANA=", 0) == 0;
        });
        EXPECT_TRUE(Alter < First);
        EXPECT_EQ(std::count_if(S.begin(), S.end(),
                                [](const std::string& L) { return L.rfind("INSERT INTO VELMORA_HIKAKU_COL ", 0) == 0; }),
                  8);
        EXPECT_EQ(std::count_if(S.begin(), S.end(),
                                [](const std::string& L) { return L.rfind("INSERT INTO VELMORA_HIKAKU ", 0) == 0; }),
                  35);
        if (C.Sample) {
            EXPECT_NE(std::find(S.begin(), S.end(), std::string("UPDATE KAMOKUMST SET ") + C.Sample), S.end());
        }
        // The closing account of every block has no thresholds.
        if (C.Presets) {
            EXPECT_NE(std::find(S.begin(), S.end(),
                                "UPDATE KAMOKUMST SET KKANA='syoku',Velmora_BadRate=0,Velmora_BadKind=0,"
                                "Velmora_GoodRate=0,Velmora_GoodKind=0 WHERE KCODE='9999';"),
                      S.end());
        }
    }
}

// The month number of the opening balance: the year start, else the month of the start month.
TEST(Dataset031Repair, MonthOfTheStart) {
    struct Case {
        bool YearStart;
        std::int32_t Kaisino, Month;
    };
    const Case Cases[] = {{true, 1, 0},   {true, 13, 0},  {false, 1, 0},  {false, 2, 1},  {false, 3, 2},
                          {false, 4, 4},  {false, 6, 6},  {false, 7, 8},  {false, 9, 10}, {false, 10, 12},
                          {false, 12, 14}, {false, 0, -1}, {false, 13, -1}};
    for (const Case& C : Cases)
        EXPECT_EQ(KanendoZanMonth(C.YearStart, C.Kaisino), C.Month) << C.YearStart << " " << C.Kaisino;
}

// Every kind of data set goes through the steps from 0.3.0 to 1.0.2, each recording its version, and
// comes out with the kind's presets, audit items and analysis tables, no operation history and only
// the special accounts that the program looks up by name.
TEST_F(Dataset031Test, EveryKindRunsTheStepsWithItsOwnRows) {
    struct Case {
        int Rec;
        const char* Fixture; // makes the kind from a set of the root, or null
        const char* Kana1701;
        const char* Rates9999;
        const char* Rates1401;
        const char* Audit;   // MOT_KCODE of items 8 to 12
    };
    const Case Cases[] = {
        {kCorp, nullptr, "sougy", "0.0000 0 0.0000 0", "0.9500 0 1.0500 1", "1306 1101 6206 - 6212"},
        {kIndividual, nullptr, "", "0.0000 0 0.0000 0", "0.9500 0 1.0500 1", "2104 1101 6109 - 6107"},
        {kRealEstate, nullptr, "", "0.0000 0 0.0000 0", "0.9500 0 1.0500 1", "2104 1101 6109 - 6107"},
        {kMedical, nullptr, "", "0.0000 0 0.0000 0", "0.9500 0 1.0500 1", "2104 1101 6109 - 6107"},
        {kConvert1, nullptr, "sougy", "0.0000 0 0.0000 0", "0.9500 0 1.0500 1", "1306 1101 6206 - 6212"},
        // an individual clinic: no presets, the new columns at their defaults
        {kConvert4, "UPDATE ACCDEF1 SET DATATYPE=2, CODETYPE=3", "", "- 0 - 0", "- 0 - 0", "2104 1101 6109 - 6107"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE("data set " + std::to_string(C.Rec));
        SysDef.DataDir = Folder(C.Rec);
        Select(C.Rec);
        Reach({0, 3, 0});
        // The rows the band meets, written as a data set at 0.3.0 holds them.
        if (C.Fixture)
            Exec(C.Fixture);
        // What the audit items name, as every chart has them, and three items of old.
        for (const char* K : {"1101", "1102", "1306", "2104", "6206", "6109", "6212", "6107"})
            AddAccount(K, K[0] < '4' ? "B" : "P", K[0] == '1' ? 1 : 2);
        for (int Rec : {1, 2, 20})
            Exec("UPDATE OR INSERT INTO KANSA_ITEM (REC, TEXT, NOTE) VALUES (" + std::to_string(Rec) +
                 ", '旧', '旧') MATCHING (REC)");
        Exec("INSERT INTO OPINF (OPCODE, JOBNAME) VALUES (1, '翌年度更新')");
        Exec("INSERT INTO ACCDEF2 (KNAME, KCODE) VALUES ('預り金', '2104')");
        Select(C.Rec);
        for (const TStepVersion V : {TStepVersion{0, 3, 0}, TStepVersion{0, 3, 1}, TStepVersion{0, 3, 2},
                                     TStepVersion{0, 3, 3}, TStepVersion{0, 3, 4}, TStepVersion{0, 4, 0},
                                     TStepVersion{0, 4, 1}, TStepVersion{1, 0, 0}, TStepVersion{1, 0, 1},
                                     TStepVersion{1, 0, 2}}) {
            const std::string Text = VersionText(V.Major, V.Minor1, V.Minor2);
            ASSERT_EQ(Run(V), DBUP_OK) << Text;
            EXPECT_EQ(Version(), Text);
        }
        EXPECT_TRUE(ui_->boxes().empty());
        EXPECT_EQ(Value("SELECT COUNT(*) || ':' || COALESCE(MIN(WEB_HOLDER), '-') FROM ACCDEF1"), "1:");
        EXPECT_EQ(Value("SELECT KKANA FROM KAMOKUMST WHERE KCODE='1701'"), C.Kana1701);
        const auto Rates = [this](const char* Kcode) {
            return Value(std::string("SELECT COALESCE(CAST(VELMORA_BADRATE AS VARCHAR(20)), '-') || ' ' || "
                                     "VELMORA_BADKIND || ' ' || COALESCE(CAST(VELMORA_GOODRATE AS VARCHAR(20)), '-') "
                                     "|| ' ' || VELMORA_GOODKIND FROM KAMOKUMST WHERE KCODE='") +
                         Kcode + "'");
        };
        EXPECT_EQ(Rates("9999"), C.Rates9999);
        EXPECT_EQ(Rates("1401"), C.Rates1401);
        // an account no block names keeps the defaults
        EXPECT_EQ(Rates("1111"), "- 0 - 0");
        EXPECT_EQ(Value("SELECT COUNT(*) || ' ' || MIN(REC) || ' ' || MAX(REC) || ' ' || SUM(JUNJO - REC) || ' ' || "
                        "SUM(PRINT) || ' ' || SUM(CHECKMARK) FROM KANSA_ITEM"),
                  "12 1 12 0 0 0");
        EXPECT_EQ(Value("SELECT LIST(COALESCE(MOT_KCODE, '-'), ' ') FROM (SELECT MOT_KCODE FROM KANSA_ITEM "
                        "WHERE REC >= 8 ORDER BY REC)"),
                  C.Audit);
        EXPECT_EQ(Value("SELECT TEXT || '|' || CHOUBO || KENSAKU || '|' || TOZ_KCODE FROM KANSA_ITEM WHERE REC=3"),
                  "当座残高調整表の作成|30|1102");
        EXPECT_EQ(Value("SELECT COUNT(*) || ' ' || LIST(REC || ',' || NUM || ',' || MEISHOU, ' ') FROM "
                        "(SELECT * FROM VELMORA_HIKAKU_COL ORDER BY REC ROWS 1)"),
                  "1 1,1,過去3ヶ月");
        EXPECT_EQ(Value("SELECT COUNT(*) FROM VELMORA_HIKAKU_COL"), "8");
        EXPECT_EQ(Value("SELECT COUNT(*) || ' ' || SUM(BUNRUI) FROM VELMORA_HIKAKU"), "35 104");
        EXPECT_EQ(Value("SELECT MEISHOU FROM VELMORA_HIKAKU WHERE REC=31"), "一人当たり人件費");
        EXPECT_EQ(Value("SELECT BADRATE || ' ' || BADKIND || ' ' || GOODRATE || ' ' || GOODKIND || ' ' || GROUPA1 || "
                        "GROUPA2 || '/' || GROUPB1 || GROUPB2 FROM VELMORA_HIKAKU WHERE REC=24"),
                  "1.0500 1 0.9500 0 41004110/61006100");
        EXPECT_EQ(Value("SELECT COUNT(*) FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME='SP_MOTOIREKIN_KURIIRE'"), "1");
        EXPECT_EQ(Value("SELECT COUNT(*) FROM OPINF"), "0");
        EXPECT_EQ(Value("SELECT LIST(KNAME, ' ') FROM (SELECT KNAME FROM ACCDEF2 ORDER BY KCODE)"),
                  "現金 仮払消費税 事業主貸 仮受消費税 事業主借 繰越利益剰余金 元入金 諸口");
        EXPECT_EQ(Value("SELECT COUNT(*) FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME IN ('SP_SISANHYO_BUMON', "
                        "'SP_SIWAKE_REPAIR', 'SP_UPDATE_KANENDOZAN') AND RDB$PROCEDURE_SOURCE IS NOT NULL"),
                  "3");
        EXPECT_EQ(Value("SELECT COUNT(*) FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME='ONE_TIME_PROC'"), "0");
        EXPECT_EQ(Value("SELECT LIST(REC || ':' || GROUPA1 || '-' || GROUPA2 || '/' || GROUPB1 || '-' || GROUPB2, ' ') "
                        "FROM (SELECT * FROM VELMORA_HIKAKU WHERE REC IN (1, 2, 13, 26, 29, 35) ORDER BY REC)"),
                  "1:4100-5820/- 2:4100-6100/- 13:4100-4110/- 26:-/- 29:5100-5300/5510-5530 35:1400-1410/-");
    }
}

// 0.3.1: a prior-period balance that changes gives the opening row the largest balance of its key that
// is neither 0 nor of month number -32, or 0 without one.
TEST_F(Dataset031Test, PriorPeriodTriggerKeepsTheLargestBalance) {
    SysDef.DataDir = Folder(kCorp);
    Select(kCorp);
    Reach({0, 3, 1});
    ASSERT_EQ(Run({0, 3, 1}), DBUP_OK);
    struct Case {
        const char* Rows;   // MNUM:NUKIZAN before
        int Month;          // the row updated
        const char* NewValue;
        const char* Kakozan;
    };
    const Case Cases[] = {
        {"-32:500 0:100", 0, "0", "0"},          // only month -32 left
        {"-32:500 0:0 -5:0", -5, "300", "300"},
        {"-32:900 0:100 -16:400", 0, "200", "400"},
        {"-32:900 0:100 -16:400", -16, "50", "100"},
        {"0:-100", 0, "-50", "-50"},
        {"0:0 -1:0", -1, "0.5", "0.5"},
        {"-32:0 0:0", -32, "700", "0"},          // a change of month -32 itself counts for nothing
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(std::string(C.Rows) + " -> " + std::to_string(C.Month) + ":" + C.NewValue);
        Exec("DELETE FROM KAMOKU_PZ");
        Exec("DELETE FROM KAMOKU_SZ");
        Exec("INSERT INTO KAMOKU_SZ (SCODE, KCODE, HCODE, BCODE, KAKOZAN) VALUES ('', '1111', ' ', '', 777)");
        // another key's balances stay out of it
        Exec("INSERT INTO KAMOKU_PZ (SCODE, KCODE, HCODE, BCODE, MNUM, NUKIZAN) VALUES ('', '1401', ' ', '', 3, 9999)");
        std::string Rows = C.Rows;
        for (std::size_t At = 0; At < Rows.size();) {
            const std::size_t End = std::min(Rows.find(' ', At), Rows.size());
            const std::string Row = Rows.substr(At, End - At);
            const std::size_t Colon = Row.find(':');
            Exec("INSERT INTO KAMOKU_PZ (SCODE, KCODE, HCODE, BCODE, MNUM, NUKIZAN) VALUES ('', '1111', ' ', '', " +
                 Row.substr(0, Colon) + ", " + Row.substr(Colon + 1) + ")");
            At = End + 1;
        }
        Exec(std::string("UPDATE KAMOKU_PZ SET NUKIZAN=") + C.NewValue + " WHERE KCODE='1111' AND MNUM=" +
             std::to_string(C.Month));
        EXPECT_EQ(Value("SELECT KAKOZAN FROM KAMOKU_SZ WHERE KCODE='1111'"), C.Kakozan);
    }
}

// 0.3.4: the special-account lookup and the quick assets of the trial balances.
TEST_F(Dataset031Test, QuickAssetsAndSpecialAccounts) {
    SysDef.DataDir = Folder(kCorp);
    Select(kCorp);
    Reach({0, 3, 4});
    for (const char* K : {"1141", "1142", "1143", "1145", "1146", "1147", "1144"})
        AddAccount(K, "B", 1);
    for (const char* Table : {"EXTERA4", "EXTERA3"})
        for (int Rec = 5; Rec <= 13; ++Rec)
            Exec(std::string("INSERT INTO ") + Table + " (REC, KGROUP, SUBREC) VALUES (" + std::to_string(Rec) +
                 ", '9000', 9)");
    ASSERT_EQ(Run({0, 3, 4}), DBUP_OK);
    EXPECT_EQ(Value("SELECT LIST(KCODE || ':' || GROUPM2, ' ') FROM (SELECT KCODE, GROUPM2 FROM KAMOKUMST "
                    "WHERE KCODE BETWEEN '1141' AND '1147' ORDER BY KCODE)"),
              "1141:1130 1142:1130 1143:1130 1144:0 1145:1130 1146:1130 1147:1130");
    for (const char* Table : {"EXTERA4", "EXTERA3"}) {
        SCOPED_TRACE(Table);
        EXPECT_EQ(Value(std::string("SELECT LIST(REC || ':' || KGROUP || ':' || SUBREC, ' ') FROM (SELECT * FROM ") +
                        Table + " ORDER BY REC)"),
                  "5:9000:9 6:9000:9 7:1130:1 8:1130:2 9:1130:3 10:1130:4 11:1130:5 12:1130:6 13:9000:9");
    }
    struct Lookup {
        const char* Name;
        const char* Gives;
    };
    for (const Lookup& L : {Lookup{"元入金", "1:3801"}, Lookup{"現金", "1:1111"}, Lookup{"存在しない", "1:"}}) {
        SCOPED_TRACE(L.Name);
        EXPECT_EQ(Value(std::string("SELECT COUNT(*) || ':' || LIST(CODE) FROM SYSKMKCODEINF('") + L.Name + "')"),
                  L.Gives);
    }
}

// 1.0.0: an opening balance that changes is copied to its prior-period row by the data kind's rules.
TEST_F(Dataset031Test, OpeningBalanceCopyFollowsTheDataKind) {
    struct Case {
        int Rec;
        const char* Fixture;
        const char* Kcode;
        int Month;         // where a copy lands
        bool Copied;
    };
    const Case Cases[] = {
        {kCorp, "", "1401", 0, true},
        {kCorp, "", "3311", 0, false}, // retained earnings
        {kIndividual, "", "1401", 0, true},
        {kIndividual, "", "3801", 0, false}, // owner's capital at a year start
        {kIndividual, "UPDATE ACCDEF1 SET KAISINO=4", "3801", 4, true},
        {kIndividual, "UPDATE ACCDEF1 SET KAISINO=7", "1801", 8, true},
        {kIndividual, "INSERT INTO OPINF (OPCODE, JOBNAME) VALUES (1, '翌年度更新')", "2801", 0, false},
        {kRealEstate, "UPDATE ACCDEF1 SET KAISINO=12", "1401", 14, true},
        {kMedical, "", "1401", 0, false},
    };
    // One data set per kind: each is brought to 1.0.0 once.
    std::vector<int> Reached;
    for (const Case& C : Cases) {
        SCOPED_TRACE("data set " + std::to_string(C.Rec) + " " + C.Fixture + " " + C.Kcode);
        SysDef.DataDir = Folder(C.Rec);
        if (std::find(Reached.begin(), Reached.end(), C.Rec) == Reached.end()) {
            Select(C.Rec);
            Reach({1, 0, 1});
            Reached.push_back(C.Rec);
        }
        Exec("DELETE FROM OPINF");
        Exec("UPDATE ACCDEF1 SET KAISINO=1");
        if (*C.Fixture)
            Exec(C.Fixture);
        Exec("DELETE FROM KAMOKU_PZ");
        Exec("DELETE FROM KAMOKU_SZ");
        Exec(std::string("INSERT INTO KAMOKU_SZ (SCODE, KCODE, HCODE, BCODE, KAISIZAN) VALUES ('', '") + C.Kcode +
             "', ' ', '', 0)");
        for (int M : {0, 4, 8, 14})
            Exec(std::string("INSERT INTO KAMOKU_PZ (SCODE, KCODE, HCODE, BCODE, MNUM, NUKIZAN) VALUES ('', '") +
                 C.Kcode + "', ' ', '', " + std::to_string(M) + ", 0)");
        Exec(std::string("UPDATE KAMOKU_SZ SET KAISIZAN=1234 WHERE KCODE='") + C.Kcode + "'");
        const std::string Expected = C.Copied ? std::to_string(C.Month) + ":1234" : "";
        EXPECT_EQ(Value("SELECT COALESCE(LIST(MNUM || ':' || CAST(NUKIZAN AS INTEGER)), '') FROM KAMOKU_PZ "
                        "WHERE NUKIZAN<>0"),
                  Expected);
    }
}

// 1.0.1: sixteen prior-period values from a month number on, as changes added to the balance before
// them or as balances; owner accounts of individuals and profit-and-loss accounts start from 0.
TEST_F(Dataset031Test, PriorPeriodValuesFromAMonthOn) {
    struct Case {
        int Rec;
        const char* Kcode;
        int Hassei;
        int Taxuh;
        const char* Gives; // KOMIZAN or NUKIZAN of month numbers 3 to 6 and 18
    };
    const Case Cases[] = {
        {kCorp, "1401", 1, 0, "1100 1300 1600 2000 14600"}, // from the balance 1000 of month 2
        {kCorp, "1401", 0, 0, "100 200 300 400 1600"},
        {kCorp, "1401", 1, 1, "1100 1300 1600 2000 14600"}, // into NUKIZAN, from the same start
        {kCorp, "5101", 1, 0, "100 300 600 1000 13600"},    // profit and loss: from 0
        {kCorp, "3801", 1, 0, "1100 1300 1600 2000 14600"}, // owner's capital of a corporation
        {kIndividual, "3801", 1, 0, "100 300 600 1000 13600"}, // owner's capital of an individual
        {kIndividual, "1401", 1, 0, "1100 1300 1600 2000 14600"},
    };
    std::vector<int> Reached;
    for (const Case& C : Cases) {
        SCOPED_TRACE(std::to_string(C.Rec) + " " + C.Kcode + " " + std::to_string(C.Hassei) + std::to_string(C.Taxuh));
        SysDef.DataDir = Folder(C.Rec);
        if (std::find(Reached.begin(), Reached.end(), C.Rec) == Reached.end()) {
            Select(C.Rec);
            Reach({1, 0, 1});
            Exec("UPDATE KAMOKUMST SET BPFLG='B' WHERE KCODE IN ('1401', '3801')");
            AddAccount("5101", "P", 2);
            ASSERT_EQ(Run({1, 0, 1}), DBUP_OK);
            Reached.push_back(C.Rec);
        }
        Exec("DELETE FROM KAMOKU_PZ");
        // month 2 holds the balance before; month 5 exists already, the others are added
        Exec(std::string("INSERT INTO KAMOKU_PZ (SCODE, KCODE, HCODE, BCODE, MNUM, KOMIZAN, NUKIZAN) VALUES ('', '") +
             C.Kcode + "', ' ', '', 2, 1000, 900)");
        Exec(std::string("INSERT INTO KAMOKU_PZ (SCODE, KCODE, HCODE, BCODE, MNUM, KOMIZAN, NUKIZAN) VALUES ('', '") +
             C.Kcode + "', ' ', '', 5, 7, 7)");
        Exec(std::string("EXECUTE PROCEDURE SP_UPDATE_KANENDOZAN ") + std::to_string(C.Hassei) + ", '', '" + C.Kcode +
             "', ' ', '', 3, " + std::to_string(C.Taxuh) +
             ", 100, 200, 300, 400, 500, 600, 700, 800, 900, 1000, 1100, 1200, 1300, 1400, 1500, 1600");
        const char* Column = C.Taxuh == 1 ? "NUKIZAN" : "KOMIZAN";
        EXPECT_EQ(Value(std::string("SELECT LIST(CAST(") + Column + " AS INTEGER), ' ') FROM (SELECT * FROM KAMOKU_PZ "
                        "WHERE MNUM IN (3, 4, 5, 6, 18) ORDER BY MNUM)"),
                  C.Gives);
        EXPECT_EQ(Value("SELECT COUNT(*) || ' ' || MIN(MNUM) || ' ' || MAX(MNUM) FROM KAMOKU_PZ"), "17 2 18");
    }
}

// 1.0.2 before its script: the prior-period balances repaired from the opening balances.
TEST_F(Dataset031Test, BalanceRepairWritesTheOpeningBalances) {
    struct Case {
        const char* Name;
        int Rec;
        const char* Fixture;
        const char* Building; // B account 1401, opening 1000
        const char* Capital;  // B owner's account 3801, opening 300
        const char* Sales;    // P account 5101, opening 70
    };
    const Case Cases[] = {
        {"corporation at the year start", kCorp, "", "-32:0 -16:0 0:1000 1:0 2:0 4:0 14:0",
         "-32:0 -16:0 0:300 1:0 2:0 4:0 14:0", "-32:0 -16:0 0:0 1:0 2:0 4:0 14:0"},
        {"individual at the year start", kIndividual, "", "-32:0 -16:0 0:1000 1:0 2:0 4:0 14:0",
         "-32:0 -16:0 0:0 1:0 2:0 4:0 14:0", "-32:0 -16:0 0:0 1:0 2:0 4:0 14:0"},
        {"individual from month 4", kConvert4, "UPDATE ACCDEF1 SET DATATYPE=2",
         "-32:0 -16:0 0:0 1:0 2:0 4:1000 14:0", "-32:0 -16:0 0:0 1:0 2:0 4:300 14:0",
         "-32:0 -16:0 0:0 1:0 2:0 4:70 14:0"},
        {"start month 13 in mid-year", kRealEstate, "UPDATE ACCDEF1 SET KAISINO=13, KAISI='2024-07-01'",
         "-32:0 -16:0 0:0 1:0 2:0 4:0 14:0", "-32:0 -16:0 0:0 1:0 2:0 4:0 14:0",
         "-32:0 -16:0 0:0 1:0 2:0 4:0 14:0"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        SysDef.DataDir = Folder(C.Rec);
        if (*C.Fixture)
            Exec(C.Fixture);
        Exec("UPDATE KAMOKUMST SET BPFLG='B' WHERE KCODE IN ('1401', '3801')");
        AddAccount("5101", "P", 2);
        AddBalance("1401", "1000");
        AddBalance("3801", "300");
        AddBalance("5101", "70");
        Select(C.Rec);
        ASSERT_TRUE(RepairKanendoZanConnected());
        EXPECT_TRUE(ui_->boxes().empty());
        EXPECT_FALSE(DM->IBDatabaseDAT.connected());
        EXPECT_EQ(PriorBalances("1401"), C.Building);
        EXPECT_EQ(PriorBalances("3801"), C.Capital);
        EXPECT_EQ(PriorBalances("5101"), C.Sales);
    }
}

// A repair that meets an error undoes what it wrote, says so and gives false.
TEST_F(Dataset031Test, BalanceRepairThatFailsChangesNothing) {
    SysDef.DataDir = Folder(kCorp);
    Exec("UPDATE KAMOKUMST SET BPFLG='B' WHERE KCODE IN ('1401', '1403')");
    AddBalance("1401", "1000");
    AddBalance("1403", "500");
    Exec("CREATE EXCEPTION REPAIR_REFUSED 'refused'");
    Exec("CREATE TRIGGER KAMOKU_PZ_REFUSE FOR KAMOKU_PZ ACTIVE BEFORE UPDATE POSITION 0 AS BEGIN "
         "IF (NEW.KCODE = '1403') THEN EXCEPTION REPAIR_REFUSED; END");
    Select(kCorp);
    ui_->answer(mrOk);
    EXPECT_FALSE(RepairKanendoZanConnected());
    ASSERT_EQ(ui_->boxes().size(), 1u);
    EXPECT_EQ(ui_->boxes()[0].type, MsgDlgType::Error);
    EXPECT_EQ(ui_->boxes()[0].text, "Ver 1.0.2のデータベース更新に失敗しました。(過年度残高の評価と修復)");
    EXPECT_FALSE(DM->IBDatabaseDAT.connected());
    EXPECT_EQ(PriorBalances("1401"), "-32:0 -16:0 0:0 1:0 2:0 4:0 14:0");
    EXPECT_EQ(PriorBalances("1403"), "-32:0 -16:0 0:0 1:0 2:0 4:0 14:0");
}

// 1.0.2: a repair that fails ends the step before its script, which the run then restores.
TEST_F(Dataset031Test, RepairFailureEndsTheStepWithoutItsScript) {
    SysDef.DataDir = Folder(kCorp);
    Select(kCorp);
    Reach({1, 0, 2});
    Exec("UPDATE KAMOKUMST SET BPFLG='B' WHERE KCODE='1401'");
    AddBalance("1401", "1000");
    Exec("CREATE EXCEPTION REPAIR_REFUSED 'refused'");
    Exec("CREATE TRIGGER KAMOKU_PZ_REFUSE FOR KAMOKU_PZ ACTIVE BEFORE UPDATE POSITION 0 AS BEGIN "
         "EXCEPTION REPAIR_REFUSED; END");
    ui_->answer(mrOk);
    EXPECT_EQ(Run({1, 0, 2}), DBUP_SCRIPT_ERROR);
    ASSERT_EQ(ui_->boxes().size(), 1u);
    EXPECT_EQ(ui_->boxes()[0].text, "Ver 1.0.2のデータベース更新に失敗しました。(過年度残高の評価と修復)");
    EXPECT_EQ(Version(), "1.0.1");
    EXPECT_EQ(PriorBalances("1401"), "-32:0 -16:0 0:0 1:0 2:0 4:0 14:0");
    // nothing of the script ran
    EXPECT_EQ(Value("SELECT COUNT(*) FROM ACCDEF2 WHERE KNAME='前期繰越利益'"), "1");
    EXPECT_EQ(Value("SELECT COUNT(*) FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME='SP_SISANHYO_BUMON' AND "
                    "RDB$PROCEDURE_SOURCE LIKE '%KAISINO BETWEEN 1 AND 12%'"),
              "0");
}

// 1.0.2: the fixed assets of converted data get a fixed-asset account where theirs is none, and the
// purchase-price mark; other data sets keep their assets as they are.
TEST_F(Dataset031Test, ConvertedAssetsAreRepaired) {
    struct Case {
        int Rec;
        const char* Assets; // REC:KCODE:HCODE:ISINPSYUTOKIN after the step
    };
    const Case Cases[] = {
        {kConvert1, "1:1403: :1 2:1406: :1 3:1403: :1"},
        {kCorp, "1:1111: :0 2:1406: :0 3:1701: :0"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE("data set " + std::to_string(C.Rec));
        SysDef.DataDir = Folder(C.Rec);
        Select(C.Rec);
        Reach({1, 0, 2});
        for (const char* K : {"1406", "1403", "1111", "1701"})
            AddBalance(K, "0");
        // the asset table as 0.1.1 made it anew
        Exec("INSERT INTO KS_SISAN (REC, KCODE, HCODE, MEISYOU) VALUES (1, '1111', ' ', '現金の資産')");
        Exec("INSERT INTO KS_SISAN (REC, KCODE, HCODE, MEISYOU) VALUES (2, '1406', ' ', '備品')");
        Exec("INSERT INTO KS_SISAN (REC, KCODE, HCODE, MEISYOU) VALUES (3, '1701', ' ', '開業費')");
        // a group code outside the fixed assets
        Exec("UPDATE KAMOKUMST SET GROUPM0='1900' WHERE KCODE='1701'");
        ASSERT_EQ(Run({1, 0, 2}), DBUP_OK);
        EXPECT_EQ(Value("SELECT LIST(REC || ':' || KCODE || ':' || HCODE || ':' || ISINPSYUTOKIN, ' ') FROM "
                        "(SELECT * FROM KS_SISAN ORDER BY REC)"),
                  C.Assets);
    }
}

// 1.0.2: the journal repair rebuilds the period totals and entry counts from the live lines and adds
// the missing rows " ".
TEST_F(Dataset031Test, JournalRepairRebuildsTheTotals) {
    SysDef.DataDir = Folder(kCorp);
    Select(kCorp);
    Reach({1, 0, 2});
    ASSERT_EQ(Run({1, 0, 2}), DBUP_OK);
    // 1111 with a sub-account row only, 1401 complete but with stale totals
    Exec("INSERT INTO HOJOMST (KCODE, HCODE, HNAME) VALUES ('1111', '01', '小口')");
    Exec("INSERT INTO KAMOKU_SZ (SCODE, KCODE, HCODE, BCODE) VALUES ('', '1111', '01', '')");
    Exec("INSERT INTO KAMOKU_SZ (SCODE, KCODE, HCODE, BCODE) VALUES ('', '1401', ' ', '')");
    Exec("INSERT INTO KAMOKU_PZ (SCODE, KCODE, HCODE, BCODE, MNUM, NUKIZAN) VALUES ('', '1111', '01', '', 0, 55)");
    for (int M = 1; M <= 16; ++M)
        Exec("INSERT INTO KAMOKU_MS (SCODE, KCODE, HCODE, BCODE, MNUM, KAR_NUK, KAS_NUK) VALUES ('', '1401', ' ', '', " +
             std::to_string(M) + ", 999, 999)");
    Exec("DELETE FROM HOJOMST WHERE KCODE='1403' AND HCODE=' '");
    Exec("INSERT INTO KAMOKU_TAX (SCODE, BCODE, KKUBUN, MNUM, KAR, KAS) VALUES ('', ' ', 2, 3, 77, 77)");
    // lines: (rec, swkrec, delflg, side, month, account, sub-account, amount, tax, tax kind)
    struct Line {
        int Rec, Swk, Del, Side, Month;
        const char* Kcode;
        const char* Hcode;
        int Nuk, Zei, Taxuh;
    };
    const Line Lines[] = {
        {1, 1, 0, 1, 3, "1401", " ", 1000, 100, 2}, {2, 1, 0, 2, 3, "1111", " ", 1000, 0, 0},
        {3, 2, 0, 1, 3, "1401", " ", 500, 50, 2},   {4, 2, 0, 2, 3, "1111", "01", 500, 0, 0},
        {5, 3, 1, 1, 3, "1401", " ", 9000, 900, 2}, {6, 3, 1, 2, 3, "1111", " ", 9000, 0, 0},
    };
    for (const Line& L : Lines)
        Exec("INSERT INTO SIWAKE (REC, SWKREC, SWKNO, DELFLG, TAISHAKU, MNUM, SCODE, KCODE, HCODE, BCODE, NUK, ZEI, "
             "TAXUH) VALUES (" + std::to_string(L.Rec) + ", " + std::to_string(L.Swk) + ", " + std::to_string(L.Swk) +
             ", " + std::to_string(L.Del) + ", " + std::to_string(L.Side) + ", " + std::to_string(L.Month) + ", '', '" +
             L.Kcode + "', '" + L.Hcode + "', '', " + std::to_string(L.Nuk) + ", " + std::to_string(L.Zei) + ", " +
             std::to_string(L.Taxuh) + ")");
    EXPECT_EQ(Value("SELECT RPCNT FROM SP_SIWAKE_REPAIR"), "4");
    EXPECT_EQ(Value("SELECT LIST(KCODE || ':' || MNUM || ':' || CAST(KAR_NUK AS INTEGER) || '+' || "
                    "CAST(KAR_TAX AS INTEGER) || '/' || CAST(KAS_NUK AS INTEGER), ' ') FROM (SELECT * FROM KAMOKU_MS "
                    "WHERE MNUM IN (1, 3) AND HCODE=' ' ORDER BY KCODE, MNUM)"),
              "1111:1:0+0/0 1111:3:0+0/1000 1401:1:0+0/0 1401:3:1500+150/0");
    EXPECT_EQ(Value("SELECT COUNT(*) FROM KAMOKU_MS WHERE KCODE='1111' AND HCODE=' '"), "16");
    EXPECT_EQ(Value("SELECT COUNT(*) || ' ' || MIN(MNUM) || ' ' || MAX(MNUM) FROM KAMOKU_PZ WHERE KCODE='1111' "
                    "AND HCODE=' '"),
              "48 -31 16");
    // the sub-account's own prior-period balance stays
    EXPECT_EQ(Value("SELECT CAST(NUKIZAN AS INTEGER) FROM KAMOKU_PZ WHERE KCODE='1111' AND HCODE='01'"), "55");
    EXPECT_EQ(Value("SELECT COUNT(*) FROM HOJOMST WHERE KCODE='1403' AND HCODE=' '"), "1");
    EXPECT_EQ(Value("SELECT CAST(KAR AS INTEGER) || '/' || CAST(KAS AS INTEGER) FROM KAMOKU_TAX WHERE KKUBUN=2 AND "
                    "MNUM=3"),
              "150/0");
    EXPECT_EQ(Value("SELECT SIWAKECOUNT FROM SISETUMST WHERE SCODE=''"), "2");
}

// Each step changes the metadata of the objects it names and nothing else.
TEST_F(Dataset031Test, EachStepChangesItsOwnObjects) {
    struct Case {
        TStepVersion Version;
        std::vector<std::string> Changes;
    };
    const std::vector<Case> Cases = {
        {{0, 3, 0}, {}},
        {{0, 3, 1},
         {"changed PROCEDURE SP_KANENDO_BUMON_GROUPZANDAKA", "changed TABLE ACCDEF1",
          "changed TRIGGER KAMOKU_PZ_AFTER_UPDATE"}},
        {{0, 3, 2}, {}},
        // the analysis tables stand in the oldest data set already, as the analysis dump reads them
        {{0, 3, 3}, {"added PROCEDURE SP_MOTOIREKIN_KURIIRE", "changed TABLE KAMOKUMST"}},
        {{0, 3, 4}, {"changed PROCEDURE SYSKMKCODEINF"}},
        {{0, 4, 0}, {}},
        {{0, 4, 1}, {}},
        {{1, 0, 0}, {"changed TRIGGER KAMOKUSZ_AFTER_UPDATE"}},
        {{1, 0, 1},
         {"added PROCEDURE SP_UPDATE_KANENDOZAN", "changed PROCEDURE SP_KANENDO_BUMON_ZANDAKA",
          "changed PROCEDURE SP_KANENDO_GROUPZANDAKA", "changed PROCEDURE SP_KANENDO_ZANDAKA"}},
        {{1, 0, 2}, {"changed PROCEDURE SP_SISANHYO_BUMON", "changed PROCEDURE SP_SIWAKE_REPAIR"}},
    };
    SysDef.DataDir = Folder(kCorp);
    Select(kCorp);
    Reach({0, 3, 0});
    // The database before the first step and after each, compared in one pass.
    std::vector<std::string> Chain{tmp_.path().toStdString() + "/before.uvu"};
    std::filesystem::copy_file(DataDb(), Chain.back());
    for (const Case& C : Cases) {
        const std::string Text = VersionText(C.Version.Major, C.Version.Minor1, C.Version.Minor2);
        const std::int32_t Result = Run(C.Version);
        EXPECT_EQ(Result, DBUP_OK) << Text;
        if (Result != DBUP_OK)
            break;
        Chain.push_back(tmp_.path().toStdString() + "/after-" + Text + ".uvu");
        std::filesystem::copy_file(DataDb(), Chain.back());
    }
    // The steps up to one that failed are still compared.
    const std::vector<std::vector<std::string>> Changes = chain::SchemaSteps(Chain);
    ASSERT_EQ(Changes.size(), Chain.size() - 1);
    for (std::size_t i = 0; i < Changes.size(); ++i)
        EXPECT_EQ(Changes[i], Cases[i].Changes)
            << VersionText(Cases[i].Version.Major, Cases[i].Version.Minor1, Cases[i].Version.Minor2);
}

// The procedures of the band on a small chart: the owner's capital carried forward for individuals,
// the prior-year balances of every month, and the department trial balance sharing out the common
// department's opening balance of a sub-account from the first month on.
TEST_F(Dataset031Test, ProceduresOfTheBandGiveTheirRows) {
    struct Account {
        const char* Kcode;
        int Dac;
        int Kaisizan;
    };
    const Account Accounts[] = {{"1111", 1, 500}, {"1401", 1, 1000}, {"1801", 1, 200},
                                {"2801", 2, 300}, {"3801", 2, 600},  {"2511", 2, 100}};
    for (const int Rec : {kIndividual, kCorp}) {
        SCOPED_TRACE("data set " + std::to_string(Rec));
        SysDef.DataDir = Folder(Rec);
        Select(Rec);
        Reach({1, 0, 2});
        for (const Account& A : Accounts) {
            Exec(std::string("UPDATE KAMOKUMST SET BPFLG='B', DAC=") + std::to_string(A.Dac) + " WHERE KCODE='" +
                 A.Kcode + "'");
            Exec(std::string("INSERT INTO KAMOKU_SZ (SCODE, KCODE, HCODE, BCODE, KAISIZAN) VALUES ('', '") + A.Kcode +
                 "', ' ', ' ', " + std::to_string(A.Kaisizan) + ")");
        }
        ASSERT_EQ(Run({1, 0, 2}), DBUP_OK);
        const auto Opening = [this] {
            return Value("SELECT LIST(KCODE || ':' || CAST(KAISIZAN AS INTEGER), ' ') FROM (SELECT * FROM KAMOKU_SZ "
                         "WHERE KCODE IN ('1801', '2801', '3801') ORDER BY KCODE)");
        };
        const std::string Carried = Value(
            "SELECT LIST(BCODE || '|' || CAST(MOTOIREZAN AS INTEGER) || '|' || CAST(KIMATU_MOTOIREZAN AS INTEGER) || "
            "'|' || CAST(KIMATU_JIGYOKASIZAN AS INTEGER) || '|' || CAST(KIMATU_JIGYOKARIZAN AS INTEGER) || '|' || "
            "CAST(KIMATU_KARIZAN AS INTEGER) || '|' || CAST(KIMATU_KASIZAN AS INTEGER), ' ') FROM "
            "SP_MOTOIREKIN_KURIIRE('')");
        if (Rec == kIndividual) {
            // 600 + (1700 - 1000) + 300 - 200
            EXPECT_EQ(Carried, " |1400|600|200|300|1700|1000");
            EXPECT_EQ(Opening(), "1801:0 2801:0 3801:1400");
        } else {
            EXPECT_EQ(Carried, "");
            EXPECT_EQ(Opening(), "1801:200 2801:300 3801:600");
        }
    }
    // Prior-year balances and budgets of every month, whatever the start month.
    Exec("UPDATE ACCDEF1 SET KAISINO=5");
    for (const auto& [Month, Value] : std::vector<std::pair<int, int>>{{-32, 5}, {0, 7}, {4, 8}, {15, 9}, {16, 99}})
        Exec("INSERT INTO KAMOKU_PZ (SCODE, KCODE, HCODE, BCODE, MNUM, NUKIZAN) VALUES ('', '1111', ' ', ' ', " +
             std::to_string(Month) + ", " + std::to_string(Value) + ")");
    for (const auto& [Slot, Value] : std::vector<std::pair<int, int>>{{1, 100}, {15, 150}, {16, 999}})
        Exec("INSERT INTO KAMOKU_MS (SCODE, KCODE, HCODE, BCODE, MNUM, BYOSAN) VALUES ('', '1111', ' ', ' ', " +
             std::to_string(Slot) + ", " + std::to_string(Value) + ")");
    EXPECT_EQ(Value("SELECT CAST(ZANM32 AS INTEGER) || ' ' || CAST(ZANM00 AS INTEGER) || ' ' || CAST(ZANP04 AS INTEGER) "
                    "|| ' ' || CAST(ZANP15 AS INTEGER) || ' ' || CAST(ZANM01 AS INTEGER) || ' ' || CAST(YOSAN01 AS "
                    "INTEGER) || ' ' || CAST(YOSAN15 AS INTEGER) || ' ' || CAST(YOSAN02 AS INTEGER) FROM "
                    "SP_KANENDO_ZANDAKA('') WHERE KCODE='1111'"),
              "5 7 8 9 0 100 150 0");
    // The department trial balance of department 01 with the common department "00" shared out at
    // 50 % in the first period, started at the year start.
    Exec("UPDATE ACCDEF1 SET KAISINO=1, BUMON=2");
    Exec("INSERT INTO BUMONMST (BCODE, BNAME) VALUES ('00', '共通')");
    Exec("INSERT INTO BUMONMST (BCODE, BNAME) VALUES ('01', '営業')");
    Exec("INSERT INTO HOJOMST (KCODE, HCODE, HNAME) VALUES ('1111', '01', '小口')");
    Exec("INSERT INTO KAMOKU_SZ (SCODE, KCODE, HCODE, BCODE, KAISIZAN, HAIBUN01) VALUES ('', '1111', ' ', '01', 0, 50)");
    Exec("INSERT INTO KAMOKU_SZ (SCODE, KCODE, HCODE, BCODE, KAISIZAN) VALUES ('', '1111', '01', '01', 100)");
    Exec("INSERT INTO KAMOKU_SZ (SCODE, KCODE, HCODE, BCODE, KAISIZAN) VALUES ('', '1111', ' ', '00', 0)");
    Exec("INSERT INTO KAMOKU_SZ (SCODE, KCODE, HCODE, BCODE, KAISIZAN) VALUES ('', '1111', '01', '00', 1000)");
    for (int M = 1; M <= 16; ++M)
        for (const char* B : {"00", "01"})
            Exec("INSERT INTO KAMOKU_MS (SCODE, KCODE, HCODE, BCODE, MNUM, KAR_NUK, KAR_TAX) VALUES ('', '1111', '01', '" +
                 std::string(B) + "', " + std::to_string(M) + ", " + (M == 1 ? "40, 4" : "0, 0") + ")");
    // account row: 100 + 1000 x 50 %; amounts of period 1: (40 + 4) + (40 + 4) x 50 %
    EXPECT_EQ(Value("SELECT LIST(COALESCE(NULLIF(HCODE, ''), '-') || ':' || CAST(KAISIZAN AS INTEGER) || ':' || "
                    "CAST(KAR01 AS INTEGER) || ':' || HOJCNT, ' ') FROM SP_SISANHYO_BUMON(0, 1, '', '01')"),
              "-:600:66:1 01:600:66:0");
}

} // namespace
} // namespace zr::dbupdate::dataset031_test

