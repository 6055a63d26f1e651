// Data-set steps 3.0.0 to 7.0.4, the steps that read shipped script files, run as the update run runs
// them on the builder's data sets of every kind: which files each kind of data set takes (read from
// the script the step wrote, through a recording wrapper around the real isql), where the version
// record and "SET NAMES" stand, a missing file, and the work the steps do on the data set themselves.
#include "common/build_dirs.h"
#include "common/file_digest.h"
#include "common/run_cache.h"
#include "common/test_database.h"
#include "data/uAccDM.h"
#include "data/uAccFunction2Encode.h"
#include "data/uAccRecord.h"
#include "dbupdate/DbUpdateSteps.h"
#include "dbupdate/chain_harness.h"
#include "dbupdate/dataset/Step_3_0_3.h"
#include "platform/fb/environment.h"
#include "platform/fb/statement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace zr::dbupdate::dataset300_test {
namespace {

namespace fs = std::filesystem;

// The same root as the chain's own tests, so that the builder's copy is shared.
const char* const kSets = "corp12,individual,realestate,medical377,medical567,bumon1,bumon2,convert1,convert4";
constexpr int kCorp = 1, kIndividual = 2, kRealEstate = 3, kMedical377 = 4, kMedical567 = 5, kBranches = 6,
              kConvert1 = 8, kConvert4 = 9;

// The steps of this range, with the files each names, in the order of the list.
struct StepFiles {
    const char* Version;
    const char* Folder;
    std::vector<std::string> Files;
};

std::vector<std::string> Vqz(std::initializer_list<int> Numbers) {
    std::vector<std::string> Out;
    for (int N : Numbers) {
        char Name[16];
        std::snprintf(Name, sizeof Name, "vqzup%02d.sql", N);
        Out.push_back(Name);
    }
    return Out;
}

std::vector<std::string> VqzRange(int From, int To) {
    std::vector<std::string> Out;
    for (int N = From; N <= To; ++N)
        Out.push_back(Vqz({N})[0]);
    return Out;
}

std::vector<std::string> Join(std::vector<std::string> A, const std::vector<std::string>& B) {
    A.insert(A.end(), B.begin(), B.end());
    return A;
}

const std::vector<StepFiles>& Steps() {
    static const std::vector<StepFiles> List = {
        {"3.0.0", "300", VqzRange(1, 10)},  {"3.0.1", "301", VqzRange(1, 1)},  {"3.0.3", "303", VqzRange(1, 6)},
        {"3.0.4", "304", VqzRange(1, 4)},   {"3.0.6", "306", VqzRange(1, 2)},  {"3.0.7", "307", VqzRange(1, 8)},
        {"4.0.0", "400", VqzRange(1, 9)},   {"4.0.2", "402", VqzRange(1, 6)},  {"5.0.0", "500", VqzRange(1, 11)},
        {"5.0.2", "502", VqzRange(1, 2)},   {"5.0.5", "505", VqzRange(1, 5)},  {"6.0.0", "600", VqzRange(1, 18)},
        {"6.1.0", "610", VqzRange(1, 5)},   {"6.1.3", "613", VqzRange(1, 7)},  {"7.0.0", "700", VqzRange(1, 11)},
        {"7.0.2", "702", VqzRange(1, 2)},   {"7.0.3", "703", VqzRange(1, 3)},
        {"7.0.4", "704", Join({"vqzup70201.sql", "vqzup70202.sql"}, VqzRange(1, 4))},
    };
    return List;
}

std::string ReadFile(const std::string& Path) {
    std::ifstream In(Path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& Path, const std::string& Bytes) { std::ofstream(Path, std::ios::binary) << Bytes; }

// "/* 300/vqzup01.sql */": the line a fixture file holds, so that the script shows which files it took.
std::string Marker(const std::string& Folder, const std::string& File) { return "/* " + Folder + "/" + File + " */"; }

class Dataset300Test : public chain::ChainTest {
protected:
    void SetUp() override {
        UseRoot(kSets, "", "0.1.0");
        const char* Old = std::getenv("ZR_ISQL");
        hadIsql_ = Old != nullptr;
        savedIsql_ = Old ? Old : "";
        // The real isql behind a wrapper that keeps the script it was given and counts its runs.
        real_ = fb::isqlPath();
        UseIsql(true);
        for (int Rec = kCorp; Rec <= kConvert4; ++Rec) {
            SysDef.DataDir = Folder(Rec);
            AddGroupOrder();
        }
        // A script folder of the test's own: each file holds its marker line.
        SysDef.SqlFolder = Dir() + "/sql";
        for (const StepFiles& S : Steps()) {
            fs::create_directories(SysDef.SqlFolder + "/" + S.Folder);
            for (const std::string& F : S.Files)
                WriteFile(SysDef.SqlFolder + "/" + S.Folder + "/" + F, Marker(S.Folder, F) + "\r\n");
        }
    }
    void TearDown() override {
        if (hadIsql_)
            ::setenv("ZR_ISQL", savedIsql_.c_str(), 1);
        else
            ::unsetenv("ZR_ISQL");
        ChainTest::TearDown();
    }

    // What step 0.2.2 brings and these steps read (the accounts' group order), until the chain before
    // them runs from the oldest data sets. Added once per test run to each database the builder made:
    // the other test processes copy the result, kept under the built database's digest.
    void AddGroupOrder() const {
        const std::string Kept = test::runCacheFolder() + "/groupm0-" + test::fileSha256(DataDb());
        if (fs::exists(Kept)) {
            fs::copy_file(Kept, DataDb(), fs::copy_options::overwrite_existing);
            return;
        }
        if (Value("SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME='KAMOKUMST' AND "
                  "RDB$FIELD_NAME='GROUPM0'") == "0") {
            Exec("ALTER TABLE KAMOKUMST ADD GROUPM0 AC_CODE");
            Exec("UPDATE KAMOKUMST SET GROUPM0=GROUPM1");
        }
        test::keepForTheRun(DataDb(), Kept);
    }
    // isql behind a wrapper that keeps the script it was given and counts its runs; without Real the
    // wrapper alone, which runs nothing and leaves an empty log (the step's result is then 1).
    void UseIsql(bool Real) {
        const std::string Wrapper = Dir() + "/isql";
        WriteFile(Wrapper, "#!/bin/sh\n"
                           "echo run >> '" + Dir() + "/runs'\n"
                           "cp \"$2\" '" + Dir() + "/script'\n" +
                           (Real ? "exec '" + real_ + "' \"$@\"\n" : "eval out=\\${$#}\n: > \"$out\"\n"));
        ::chmod(Wrapper.c_str(), 0755);
        ::setenv("ZR_ISQL", Wrapper.c_str(), 1);
    }
    // The medical charts are told apart by their number of accounts: numbered ones added or taken away.
    void AccountCount(int N) {
        const int Now = std::stoi(Value("SELECT COUNT(*) FROM KAMOKUMST"));
        if (Now > N)
            Exec("DELETE FROM KAMOKUMST WHERE KCODE IN (SELECT FIRST " + std::to_string(Now - N) +
                 " KCODE FROM KAMOKUMST WHERE KNAME STARTING WITH '科目' ORDER BY KCODE DESC)");
        for (int i = Now; i < N; ++i) {
            const std::string Code = "Z" + std::to_string(1000 + i);
            Exec("INSERT INTO KAMOKUMST (KCODE, USERCODE, REC, KNAME) VALUES ('" + Code + "', '" + Code + "', " +
                 std::to_string(9000 + i) + ", '科目" + Code + "')");
        }
        ASSERT_EQ(Value("SELECT COUNT(*) FROM KAMOKUMST"), std::to_string(N));
    }
    std::string Dir() const { return tmp_.path().toStdString(); }
    // Every row of a query, its columns joined by "|".
    std::vector<std::string> Rows(const std::string& Sql) const {
        std::vector<std::string> Out;
        test::WithTestDatabase(DataDb(), [&](fb::Database& Db, fb::Transaction& T) {
            fb::Statement S(Db, T);
            S.setSql(Sql);
            for (S.open(); !S.eof(); S.next()) {
                std::string Row;
                for (unsigned i = 0; i < S.fieldCount(); ++i)
                    Row += (i ? "|" : "") + (S.field(i).isNull() ? std::string("null") : S.field(i).asString());
                Out.push_back(Row);
            }
            S.close();
        });
        return Out;
    }
    std::string Version() const { return Value("SELECT MAJOR || '.' || MINOR1 || '.' || MINOR2 FROM ACCVERSION"); }

    // The data set Rec with the update run's globals read from it; Prepare changes it first.
    void Use(int Rec, const std::function<void()>& Prepare = {}) {
        SysDef.DataDir = Folder(Rec);
        if (Prepare)
            Prepare();
        AccInf = TACCINF{};
        chain::ReadAccInf(SysDef.DataDir);
    }
    std::int32_t Run(const std::string& Version) {
        const std::vector<TStepRow>& Table = DatasetStepTable();
        for (std::size_t i = 0; i < Table.size(); ++i)
            if (VersionText(Table[i].Version.Major, Table[i].Version.Minor1, Table[i].Version.Minor2) == Version)
                return chain::RunSlot(TDbKind::DataSet, static_cast<int>(i));
        ADD_FAILURE() << "no step " << Version;
        return -1;
    }
    int Runs() const {
        const std::string Text = ReadFile(Dir() + "/runs");
        return static_cast<int>(std::count(Text.begin(), Text.end(), '\n'));
    }
    // The last script isql was given, its lines without CR LF.
    std::vector<std::string> Script() const { return SplitScriptLines(ReadFile(Dir() + "/script")); }
    // The files the last script took, by their marker lines.
    std::vector<std::string> Taken() const {
        std::vector<std::string> Files;
        for (const std::string& Line : Script())
            if (Line.rfind("/* ", 0) == 0 && Line.find("/vqzup") != std::string::npos)
                Files.push_back(Line.substr(Line.find('/', 3) + 1, Line.find(" */") - Line.find('/', 3) - 1));
        return Files;
    }

    bool hadIsql_ = false;
    std::string savedIsql_;
    std::string real_;
};

// Which files each kind of data set takes, step by step, in the installation kinds that matter.
TEST_F(Dataset300Test, EachKindOfDataSetTakesItsFiles) {
    struct Case {
        const char* Version;
        int Set;
        int Oem;
        std::vector<std::string> Taken;
        std::function<void()> Prepare = {};
        const char* Note = "";
    };
    const auto Trigger = [this] {
        Exec("CREATE TRIGGER KAMOKUMST_AFTER_UPDATE2 FOR KAMOKUMST ACTIVE AFTER UPDATE POSITION 1 AS BEGIN END");
    };
    const auto Chart377 = [this] { AccountCount(377); };
    const auto Chart567 = [this] { AccountCount(567); };
    const auto OneMoreAccount = [this] { AccountCount(378); };
    const auto Tax116 = [this] {
        Exec("INSERT INTO TAXMST (TAX_CODE, TAX_REC, TAX_GNAM, TAX_NAME) VALUES (116, 116, 'x', 'x')");
    };
    const std::vector<Case> Cases = {
        {"3.0.0", kCorp, 0, VqzRange(1, 10)},
        {"3.0.1", kMedical377, 0, Vqz({1})},
        {"3.0.3", kCorp, 0, {}},
        {"3.0.3", kRealEstate, 0, {}},
        {"3.0.3", kMedical377, 0, VqzRange(1, 6)},
        {"3.0.4", kCorp, 0, VqzRange(1, 4), {}, "without the trigger"},
        {"3.0.4", kCorp, 0, VqzRange(1, 3), Trigger, "with the trigger"},
        {"3.0.6", kMedical377, 0, Vqz({1}), Chart377, "377 accounts"},
        {"3.0.6", kMedical567, 0, Vqz({2}), Chart567, "567 accounts"},
        {"3.0.6", kMedical377, 0, {}, OneMoreAccount, "378 accounts"},
        {"3.0.6", kMedical567, 0, {}, [this] { AccountCount(566); }, "566 accounts"},
        {"3.0.6", kCorp, 0, {}, Chart377, "a corporation of 377 accounts"},
        {"3.0.7", kCorp, 0, Vqz({1, 8})},
        {"3.0.7", kIndividual, 0, Vqz({1, 8})},
        {"3.0.7", kMedical567, 0, VqzRange(1, 8)},
        {"4.0.0", kCorp, 0, Vqz({1, 2, 3, 6, 7, 8})},
        {"4.0.0", kMedical377, 0, Vqz({1, 4, 5, 6, 9})},
        {"4.0.2", kMedical377, 0, VqzRange(1, 6)},
        {"4.0.2", kCorp, 0, VqzRange(1, 6)},
        {"5.0.0", kMedical377, 0, Vqz({1, 3, 4, 5, 6, 7, 8, 11})},
        {"5.0.0", kCorp, 1, Vqz({2, 4, 5, 6, 7, 8, 9, 10, 11})},
        {"5.0.0", kCorp, 0, Vqz({2, 4, 5, 6, 7, 8, 10, 11})},
        {"5.0.0", kMedical377, 2, Vqz({1, 3, 4, 5, 6, 7, 8, 9, 11})},
        {"5.0.2", kMedical377, 0, Vqz({2})},
        {"5.0.2", kCorp, 0, Vqz({1})},
        {"5.0.5", kCorp, 0, Vqz({1, 2, 4})},
        {"5.0.5", kCorp, 1, Vqz({1, 2, 5})},
        {"5.0.5", kCorp, 2, Vqz({1, 2, 5})},
        {"5.0.5", kIndividual, 0, Vqz({1, 2})},
        {"5.0.5", kRealEstate, 1, Vqz({1, 2})},
        {"5.0.5", kMedical377, 0, Vqz({1, 3})},
        {"5.0.5", kMedical377, 1, Vqz({1, 3})},
        {"6.0.0", kCorp, 0, Vqz({1, 2, 3, 4, 5, 6, 7, 8, 9, 15, 16, 18})},
        {"6.0.0", kMedical567, 0, Vqz({1, 2, 10, 11, 12, 13, 14, 15, 17, 18})},
        {"6.1.0", kCorp, 0, Vqz({1, 2, 3, 4})},
        {"6.1.0", kMedical377, 0, Vqz({1, 2, 3, 5})},
        {"6.1.3", kCorp, 0, Vqz({1, 3, 4, 5, 6, 7})},
        {"6.1.3", kMedical377, 0, Vqz({1, 2, 4, 5, 7})},
        {"7.0.0", kMedical377, 0, Vqz({4, 5, 6, 7, 9, 10})},
        {"7.0.0", kCorp, 0, Vqz({1, 2, 3, 8, 10, 11})},
        {"7.0.0", kIndividual, 1, Vqz({1, 2, 3, 8, 10, 11})},
        {"7.0.2", kMedical377, 0, Vqz({1, 2})},
        {"7.0.3", kCorp, 0, Vqz({2, 3})},
        {"7.0.3", kMedical377, 0, Vqz({1, 2, 3})},
        {"7.0.4", kCorp, 0, Join({"vqzup70201.sql", "vqzup70202.sql"}, Vqz({1, 2, 3}))},
        {"7.0.4", kMedical377, 0, Join({"vqzup70201.sql", "vqzup70202.sql"}, Vqz({1, 2, 4}))},
        {"7.0.4", kCorp, 0, Vqz({1, 2, 3}), Tax116, "tax code 116 there"},
        {"7.0.4", kMedical567, 0, Vqz({1, 2, 4}), Tax116, "tax code 116 there"},
    };
    // The script is read, not run: the files' lines are only markers.
    UseIsql(false);
    for (const Case& C : Cases) {
        SCOPED_TRACE(std::string(C.Version) + " set " + std::to_string(C.Set) + " distributor " +
                     std::to_string(C.Oem) + " " + C.Note);
        ui_->clear();
        Use(C.Set, C.Prepare);
        OemKind = static_cast<byte>(C.Oem);
        ASSERT_EQ(Run(C.Version), DBUP_OK);
        EXPECT_EQ(Taken(), C.Taken);
        EXPECT_TRUE(ui_->boxes().empty());
    }
}

// Where the version record and "SET NAMES" stand, and the lines of a file as they go into the script:
// empty lines left out, a line of blanks copied as it is. The version record is the last statement of
// every step, also of those that the older scripts led with it: a script stopped anywhere before its
// end must not claim the version.
TEST_F(Dataset300Test, VersionRecordAndNamesStandWhereTheStepSays) {
    WriteFile(SysDef.SqlFolder + "/301/vqzup01.sql", Marker("301", "vqzup01.sql") + "\r\n\r\n   \r\n\r\nCOMMIT;\r\n");
    const std::string Record = "UPDATE ACCVERSION SET MAJOR=%d,MINOR1=%d,MINOR2=%d,MEMO='2025/01/02 03:04:05'";
    Use(kCorp);
    for (const StepFiles& S : Steps()) {
        SCOPED_TRACE(S.Version);
        ASSERT_EQ(Run(S.Version), DBUP_OK);
        const std::vector<std::string> Lines = Script();
        int Major = 0, Minor1 = 0, Minor2 = 0;
        ASSERT_EQ(std::sscanf(S.Version, "%d.%d.%d", &Major, &Minor1, &Minor2), 3);
        char Expected[128];
        std::snprintf(Expected, sizeof Expected, Record.c_str(), Major, Minor1, Minor2);
        const bool Names = Major > 3 || (Major == 3 && Minor2 >= 6);
        // Header, empty line, CONNECT, then what the step writes.
        ASSERT_GE(Lines.size(), 7u);
        EXPECT_EQ(Lines[1], "");
        EXPECT_EQ(Lines[2].rfind("CONNECT '", 0), 0u);
        std::size_t At = 3;
        if (Names) {
            EXPECT_EQ(Lines[At], "SET NAMES SJIS_0208;");
            ++At;
        }
        EXPECT_EQ(std::count(Lines.begin(), Lines.end(), "SET NAMES SJIS_0208;"), Names ? 1 : 0);
        const std::vector<std::string> Tail = {Expected, "WHERE REC=1;", "COMMIT;"};
        EXPECT_EQ(std::vector<std::string>(Lines.end() - 4, Lines.end() - 1), Tail);
        EXPECT_EQ(Lines.back(), "EXIT;");
        EXPECT_EQ(std::count(Lines.begin(), Lines.end(), "WHERE REC=1;"), 1);
        if (std::string(S.Version) == "3.0.1") {
            const std::vector<std::string> Body(Lines.begin() + At, Lines.begin() + At + 3);
            EXPECT_EQ(Body, (std::vector<std::string>{Marker("301", "vqzup01.sql"), "   ", "COMMIT;"}));
        }
        EXPECT_EQ(Version(), S.Version);
    }
}

// 3.0.3 locks the real-estate name row open before its files, for a real-estate individual only.
TEST_F(Dataset300Test, RealEstateNameLockIsOpenedBeforeTheFiles) {
    struct Case {
        int Set;
        bool Opened;
    };
    for (const Case C : {Case{kRealEstate, true}, Case{kIndividual, false}, Case{kCorp, false}}) {
        SCOPED_TRACE(C.Set);
        Use(C.Set, [&] {
            Exec("DELETE FROM EXTERKS WHERE REC IN (9001, 9002)");
            Exec("INSERT INTO EXTERKS (REC, KGROUP, SUBREC, KNAMELOCK) VALUES (9001, '4100', 3, 1)");
            Exec("INSERT INTO EXTERKS (REC, KGROUP, SUBREC, KNAMELOCK) VALUES (9002, '4100', 2, 1)");
        });
        ASSERT_EQ(Run("3.0.3"), DBUP_OK);
        const std::vector<std::string> Lines = Script();
        const auto At = std::find(Lines.begin(), Lines.end(), "UPDATE EXTERKS SET KNAMELOCK=0");
        ASSERT_EQ(At != Lines.end(), C.Opened);
        if (C.Opened) {
            EXPECT_EQ(std::vector<std::string>(At, At + 3),
                      (std::vector<std::string>{"UPDATE EXTERKS SET KNAMELOCK=0", "WHERE KGROUP='4100' AND SUBREC=3;",
                                                "COMMIT;"}));
            EXPECT_EQ(At - Lines.begin(), 3);
        }
        EXPECT_EQ(Rows("SELECT REC, KNAMELOCK FROM EXTERKS WHERE REC IN (9001, 9002) ORDER BY REC"),
                  (std::vector<std::string>{C.Opened ? "9001|0" : "9001|1", "9002|1"}));
    }
}

// A missing file: skipped up to 7.0.2 (a step without its folder still records its version), the
// end of 7.0.3 and 7.0.4 before anything runs, also where the data set would have left the file out.
TEST_F(Dataset300Test, MissingFilesAreSkippedUntil702AndStopTheStepsAfter) {
    struct Case {
        const char* Version;
        const char* Remove;  // a file, or a whole folder
        int Set;
        std::int32_t Result;
        std::vector<std::string> Taken;
    };
    const std::vector<Case> Cases = {
        {"5.0.0", "500", kCorp, DBUP_OK, {}},
        {"3.0.0", "300/vqzup05.sql", kCorp, DBUP_OK, Join(VqzRange(1, 4), VqzRange(6, 10))},
        {"7.0.2", "702/vqzup01.sql", kCorp, DBUP_OK, Vqz({2})},
        {"7.0.3", "703/vqzup01.sql", kCorp, DBUP_FILE_MISSING, {}},
        {"7.0.3", "703/vqzup03.sql", kMedical377, DBUP_FILE_MISSING, {}},
        {"7.0.4", "704/vqzup70202.sql", kCorp, DBUP_FILE_MISSING, {}},
        {"7.0.4", "704/vqzup04.sql", kCorp, DBUP_FILE_MISSING, {}},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(std::string(C.Version) + " without " + C.Remove);
        const std::string Path = SysDef.SqlFolder + "/" + C.Remove;
        const std::string Saved = Dir() + "/saved";
        fs::rename(Path, Saved);
        Use(C.Set);
        const std::string Before = Version();
        const int RunsBefore = Runs();
        fs::remove(Dir() + "/script");
        EXPECT_EQ(Run(C.Version), C.Result);
        if (C.Result == DBUP_OK) {
            EXPECT_EQ(Runs(), RunsBefore + 1);
            EXPECT_EQ(Taken(), C.Taken);
            EXPECT_EQ(Version(), C.Version);
        } else {
            EXPECT_EQ(Runs(), RunsBefore);
            EXPECT_FALSE(fs::exists(Dir() + "/script"));
            EXPECT_FALSE(fs::exists(WorkScriptPath()));
            EXPECT_EQ(Version(), Before);
        }
        EXPECT_TRUE(ui_->boxes().empty());
        fs::rename(Saved, Path);
    }
}

// 3.0.6 on a medical corporation locks the sub-accounts of its four named accounts at once; other
// data sets keep their markers.
TEST_F(Dataset300Test, MedicalNamedAccountsAreLockedBeforeTheScript) {
    for (const int Set : {kMedical377, kCorp}) {
        SCOPED_TRACE(Set);
        Use(Set, [&] { Exec("UPDATE KAMOKUMST SET HOJOSW='－'"); });
        ASSERT_EQ(Run("3.0.6"), DBUP_OK);
        const std::string Locked = Set == kMedical377 ? "×" : "－";
        EXPECT_EQ(Rows("SELECT KCODE, HOJOSW FROM KAMOKUMST WHERE KCODE IN ('1511', '2511', '3312', '9999', '1111') "
                       "ORDER BY KCODE"),
                  (std::vector<std::string>{"1111|－", "1511|" + Locked, "2511|" + Locked, "3312|" + Locked,
                                            "9999|" + Locked}));
    }
}

// 3.0.6's converted-balance repair: which opening balances go into which prior-year period.
TEST_F(Dataset300Test, ConvertedOpeningBalancesGoIntoThePeriodBeforeTheStart) {
    // Ordered by group: cash (B), owner's drawings (B), sales (P), then a balance-sheet account after it.
    const auto Fixture = [this](int Kaisino, int DataType) {
        Exec("UPDATE ACCDEF1 SET CONVERT=1, KAISINO=" + std::to_string(Kaisino) +
             ", DATATYPE=" + std::to_string(DataType) + " WHERE REC=1");
        Exec("UPDATE KAMOKUMST SET BPFLG='0'");
        Exec("UPDATE KAMOKUMST SET BPFLG='B', GROUPM0='1000' WHERE KCODE='1111'");
        Exec("UPDATE KAMOKUMST SET BPFLG='B', GROUPM0='1800' WHERE KCODE='1801'");
        Exec("UPDATE KAMOKUMST SET BPFLG='P', GROUPM0='4000' WHERE KCODE='3311'");
        Exec("UPDATE KAMOKUMST SET BPFLG='B', GROUPM0='9000' WHERE KCODE='1401'");
        Exec("DELETE FROM KAMOKU_SZ");
        Exec("DELETE FROM KAMOKU_PZ");
        for (const char* K : {"1111", "1801", "3311", "1401", "1403"}) {
            Exec(std::string("INSERT INTO KAMOKU_SZ (SCODE, KCODE, HCODE, BCODE, KAISIZAN) VALUES (' ', '") + K +
                 "', ' ', ' ', " + (std::string(K) == "1111" ? "1234.5" : "100") + ")");
            for (const int M : {0, 4})
                Exec(std::string("INSERT INTO KAMOKU_PZ (SCODE, KCODE, HCODE, BCODE, MNUM, NUKIZAN, ZEIGAKU) VALUES "
                                 "(' ', '") + K + "', ' ', ' ', " + std::to_string(M) + ", 7, 5)");
        }
    };
    struct Case {
        const char* Name;
        int Set;
        int Kaisino;
        int DataType;
        std::vector<std::string> Rows;  // KCODE|MNUM|NUKIZAN|ZEIGAKU of the written rows' accounts
    };
    const std::vector<Case> Cases = {
        {"corporation from month 1", kConvert1, 1, 1,
         {"1111|0|1234.5|0", "1111|4|7|5", "1401|0|7|5", "1401|4|7|5", "1403|0|7|5", "1403|4|7|5",
          "1801|0|100|0", "1801|4|7|5", "3311|0|7|5", "3311|4|7|5"}},
        {"corporation from month 4", kConvert4, 4, 1,
         {"1111|0|7|5", "1111|4|1234.5|0", "1401|0|7|5", "1401|4|100|0", "1403|0|7|5", "1403|4|7|5",
          "1801|0|7|5", "1801|4|100|0", "3311|0|7|5", "3311|4|100|0"}},
        {"individual from month 1", kIndividual, 1, 2,
         {"1111|0|1234.5|0", "1111|4|7|5", "1401|0|7|5", "1401|4|7|5", "1403|0|7|5", "1403|4|7|5",
          "1801|0|7|5", "1801|4|7|5", "3311|0|7|5", "3311|4|7|5"}},
        {"individual from month 4", kIndividual, 4, 2,
         {"1111|0|7|5", "1111|4|1234.5|0", "1401|0|7|5", "1401|4|100|0", "1403|0|7|5", "1403|4|7|5",
          "1801|0|7|5", "1801|4|100|0", "3311|0|7|5", "3311|4|100|0"}},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        Use(C.Set, [&] { Fixture(C.Kaisino, C.DataType); });
        ASSERT_EQ(AccInf.CONVERT, 1);
        ASSERT_EQ(Run("3.0.6"), DBUP_OK);
        EXPECT_EQ(Rows("SELECT KCODE, MNUM, NUKIZAN, ZEIGAKU FROM KAMOKU_PZ ORDER BY KCODE, MNUM"), C.Rows);
    }
}

// A statement of the repair that fails ends the step with its error: nothing written or run, the
// repair's rows undone, the data set let go.
TEST_F(Dataset300Test, FailedRepairEndsTheStepBeforeItsScript) {
    Use(kConvert4, [&] {
        Exec("INSERT INTO KAMOKU_SZ (SCODE, KCODE, HCODE, BCODE, KAISIZAN) VALUES (' ', '1111', ' ', ' ', 10)");
        Exec("INSERT INTO KAMOKU_SZ (SCODE, KCODE, HCODE, BCODE, KAISIZAN) VALUES (' ', '1401', ' ', ' ', 20)");
        Exec("UPDATE KAMOKUMST SET BPFLG='B', GROUPM0='1000' WHERE KCODE='1111'");
        Exec("UPDATE KAMOKUMST SET BPFLG='B', GROUPM0='2000' WHERE KCODE='1401'");
        Exec("INSERT INTO KAMOKU_PZ (SCODE, KCODE, HCODE, BCODE, MNUM, NUKIZAN) VALUES (' ', '1111', ' ', ' ', 4, 1)");
        Exec("INSERT INTO KAMOKU_PZ (SCODE, KCODE, HCODE, BCODE, MNUM, NUKIZAN) VALUES (' ', '1401', ' ', ' ', 4, 2)");
        Exec("CREATE EXCEPTION REFUSED 'refused'");
        Exec("CREATE TRIGGER REFUSE_1401 FOR KAMOKU_PZ ACTIVE BEFORE UPDATE POSITION 9 AS BEGIN "
             "IF (NEW.KCODE = '1401') THEN EXCEPTION REFUSED; END");
    });
    const std::string Before = Version();
    const int RunsBefore = Runs();
    EXPECT_ANY_THROW(Run("3.0.6"));
    EXPECT_EQ(Runs(), RunsBefore);
    EXPECT_FALSE(fs::exists(WorkScriptPath()));
    EXPECT_FALSE(DM->IBDatabaseDAT.connected());
    EXPECT_EQ(Version(), Before);
    EXPECT_EQ(Rows("SELECT KCODE, NUKIZAN FROM KAMOKU_PZ WHERE MNUM=4 AND KCODE IN ('1111', '1401') ORDER BY KCODE"),
              (std::vector<std::string>{"1111|1", "1401|2"}));
}

// 3.0.7 makes the opening balances' after-delete trigger once; a second run finds it there.
TEST_F(Dataset300Test, AfterDeleteTriggerIsCreatedOnce) {
    Use(kCorp);
    const std::string Count = "SELECT COUNT(*) FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME='KAMOKUSZ_AFTER_DELETE2'";
    ASSERT_EQ(Value(Count), "0");
    for (int Pass = 1; Pass <= 2; ++Pass) {
        SCOPED_TRACE(Pass);
        ASSERT_EQ(Run("3.0.7"), DBUP_OK);
        EXPECT_EQ(Value(Count), "1");
        EXPECT_EQ(Value("SELECT TRIM(RDB$RELATION_NAME) || '|' || RDB$TRIGGER_TYPE || '|' || RDB$TRIGGER_SEQUENCE FROM "
                        "RDB$TRIGGERS WHERE RDB$TRIGGER_NAME='KAMOKUSZ_AFTER_DELETE2'"),
                  "KAMOKU_SZ|6|0");
        EXPECT_FALSE(DM->IBDatabaseDAT.connected());
    }
}

// 4.0.0 after its files: the "諸口" account's locked marker given back by its sub-accounts, the medical
// cash-flow statement's groups moved down for the new group 40, the combined-data settings of the rows
// without a branch or department.
TEST_F(Dataset300Test, StepFourRepairsMarkersCashFlowAndCombinedSettings) {
    // The column the new rows name comes with the shipped files, which a data set runs only once.
    const auto BusinessColumn = [this] {
        if (Value("SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME='CASHFMST' AND "
                  "RDB$FIELD_NAME='CM_JIGYOU'") == "0")
            Exec("ALTER TABLE CASHFMST ADD CM_JIGYOU INTEGER DEFAULT 0");
    };
    struct Case {
        const char* Name;
        int Set;
        const char* Marker;         // of 諸口 before the step
        bool SubAccount;            // 諸口 gets a sub-account with a code
        const char* Expected;
    };
    const std::vector<Case> Markers = {
        {"locked, no sub-account", kCorp, "×", false, "－"},
        {"locked, a sub-account", kCorp, "×", true, "○"},
        {"open, no sub-account", kCorp, "○", false, "○"},
        {"none, a sub-account", kMedical377, "－", true, "－"},
        {"locked, medical", kMedical567, "×", false, "－"},
    };
    for (const Case& C : Markers) {
        SCOPED_TRACE(C.Name);
        Use(C.Set, [&] {
            BusinessColumn();
            Exec(std::string("UPDATE KAMOKUMST SET HOJOSW='") + C.Marker + "' WHERE KCODE IN ('9999', '1111')");
            if (C.SubAccount)
                Exec("INSERT INTO HOJOMST (KCODE, HCODE, HNAME) VALUES ('9999', '001', '仮')");
        });
        ASSERT_EQ(Run("4.0.0"), DBUP_OK);
        EXPECT_EQ(Value("SELECT HOJOSW FROM KAMOKUMST WHERE KCODE='9999'"), C.Expected);
        EXPECT_EQ(Value("SELECT HOJOSW FROM KAMOKUMST WHERE KCODE='1111'"), C.Marker);
    }

    // The cash-flow groups: kind 1 and kind 0 rows of groups 30 to 60 before the step.
    const auto CashFlow = [this, BusinessColumn] {
        BusinessColumn();
        std::vector<std::string> Fixture = {"DELETE FROM CASHFMST"};
        int Rec = 1;
        for (const int Kind : {1, 0})
            for (const int Group : {30, 40, 50, 60})
                for (int Line = 0; Line < 2; ++Line, ++Rec)
                    Fixture.push_back("INSERT INTO CASHFMST (CM_REC, CM_KIND, CM_GROUP, CM_ORDER, CM_NAME1) VALUES (" +
                                      std::to_string(Rec) + ", " + std::to_string(Kind) + ", " +
                                      std::to_string(Group) + ", " + std::to_string(Rec) + ", '行" +
                                      std::to_string(Rec) + "')");
        test::ExecAllOnDatabase(DataDb(), Fixture);
    };
    const std::string Query = "SELECT CM_KIND, CM_GROUP, COUNT(*), MIN(CM_ORDER), MAX(CM_NAME1) FROM CASHFMST "
                              "GROUP BY CM_KIND, CM_GROUP ORDER BY CM_KIND DESC, CM_GROUP";
    Use(kMedical567, CashFlow);
    ASSERT_EQ(Run("4.0.0"), DBUP_OK);
    EXPECT_EQ(Rows(Query), (std::vector<std::string>{
                               "1|30|2|1|行2", "1|40|1|38|Ⅳ　現金及び現金同等物に係る換算差額",
                               "1|50|2|39|Ⅴ　現金及び現金同等物の増加額", "1|60|2|40|Ⅵ　現金及び現金同等物の期首残高",
                               "1|70|2|41|Ⅶ　現金及び現金同等物の期末残高", "0|30|2|9|行9",
                               "0|40|1|36|Ⅳ　現金及び現金同等物に係る換算差額",
                               "0|50|2|37|Ⅴ　現金及び現金同等物の増加額", "0|60|2|38|Ⅵ　現金及び現金同等物の期首残高",
                               "0|70|2|39|Ⅶ　現金及び現金同等物の期末残高"}));
    EXPECT_EQ(Rows("SELECT CM_REC, CM_JIGYOU, CM_KIND, CM_GROUP, CM_ORDER, CM_DEL, CM_MKU, CM_MARGIN, CM_HOSEI FROM "
                   "CASHFMST WHERE CM_REC IN (43, 89) ORDER BY CM_REC"),
              (std::vector<std::string>{"43|15|1|40|38|1|1|0|0", "89|15|0|40|36|1|1|0|0"}));
    Use(kCorp, CashFlow);
    ASSERT_EQ(Run("4.0.0"), DBUP_OK);
    EXPECT_EQ(Rows(Query), (std::vector<std::string>{"1|30|2|1|行2", "1|40|2|3|行4", "1|50|2|5|行6", "1|60|2|7|行8",
                                                     "0|30|2|9|行9", "0|40|2|11|行12", "0|50|2|13|行14",
                                                     "0|60|2|15|行16"}));

    // ACCDEF5: the rows without a branch (branch management) and without a department (department
    // management) have NUM1 0 after the step.
    struct Combined {
        int Siten, Bumon;
        std::vector<std::string> Rows;
    };
    for (const Combined& C : {Combined{1, 1, {" | |0", " |01|0", "01| |0", "01|01|5"}},
                              Combined{1, 0, {" | |0", " |01|0", "01| |5", "01|01|5"}},
                              Combined{0, 2, {" | |0", " |01|5", "01| |0", "01|01|5"}},
                              Combined{0, 0, {" | |5", " |01|5", "01| |5", "01|01|5"}}}) {
        SCOPED_TRACE("SITEN " + std::to_string(C.Siten) + " BUMON " + std::to_string(C.Bumon));
        Use(kBranches, [&] {
            std::vector<std::string> Fixture = {"UPDATE ACCDEF1 SET SITEN=" + std::to_string(C.Siten) +
                                                    ", BUMON=" + std::to_string(C.Bumon),
                                                "DELETE FROM ACCDEF5"};
            for (const char* Key : {"' ', ' '", "' ', '01'", "'01', ' '", "'01', '01'"})
                Fixture.push_back(std::string("INSERT INTO ACCDEF5 (SCODE, BCODE, MNUM, NUM1) VALUES (") + Key +
                                  ", 1, 5)");
            test::ExecAllOnDatabase(DataDb(), Fixture);
        });
        ASSERT_EQ(Run("4.0.0"), DBUP_OK);
        EXPECT_EQ(Rows("SELECT SCODE, BCODE, NUM1 FROM ACCDEF5 ORDER BY SCODE, BCODE"), C.Rows);
    }
}

// 7.0.0 stores the data password only in its coded form, trimmed of blanks and full-width blanks.
TEST_F(Dataset300Test, DataPasswordIsStoredCoded) {
    const std::string Plain = "SELECT COUNT(*) FROM ACCREG WHERE AGROUP='基本設定' AND ACODE='データパスワード'";
    const std::string Coded = "SELECT ATYPE || '|' || ATEXT FROM ACCREG WHERE AGROUP='基本設定' AND "
                              "ACODE='データパスワードV2'";
    struct Case {
        const char* Name;
        const char* Stored;  // null: no row
        const char* Password;
    };
    const std::vector<Case> Cases = {
        {"full-width blanks around", "　abc　", "abc"},
        {"blanks around", "  Zr9x ", "Zr9x"},
        {"empty", "", ""},
        {"blanks only", "　 　", ""},
        {"missing", nullptr, ""},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        Use(kCorp, [&] {
            Exec("DELETE FROM ACCREG WHERE AGROUP='基本設定' AND ACODE LIKE 'データパスワード%'");
            if (C.Stored)
                Exec(std::string("INSERT INTO ACCREG (AGROUP, ACODE, ATYPE, ATEXT) VALUES ('基本設定', "
                                 "'データパスワード', '文字', '") + C.Stored + "')");
        });
        // Reading the data set's information leaves an empty coded key behind; the step writes none.
        const std::vector<std::string> Before = Rows(Coded);
        ASSERT_EQ(Run("7.0.0"), DBUP_OK);
        EXPECT_EQ(Value(Plain), "0");
        if (std::string(C.Password).empty()) {
            EXPECT_EQ(Rows(Coded), Before);
            for (const std::string& Row : Rows(Coded))
                EXPECT_EQ(Row.back(), '|');
            continue;
        }
        uAccFunction2::TEasyEncodeInfo Info;
        uAccFunction2::InitEasyEncodeInfo(Info);
        Info.PadLen = 8;
        Info.TextLen = 8;
        Info.Key = "pendusq";
        Info.PlainText = C.Password;
        ASSERT_TRUE(uAccFunction2::EasyEncode(Info));
        EXPECT_EQ(Value(Coded), "文字|" + Info.CodedText);
        // What the data set's reader makes of it again.
        uAccFunction2::TEasyEncodeInfo Back;
        uAccFunction2::InitEasyEncodeInfo(Back);
        Back.TextLen = 8;
        Back.Key = "pendusq";
        Back.CodedText = Value("SELECT ATEXT FROM ACCREG WHERE AGROUP='基本設定' AND ACODE='データパスワードV2'");
        ASSERT_TRUE(uAccFunction2::EasyDecode(Back));
        EXPECT_EQ(Back.PlainText.substr(0, std::string(C.Password).size()), C.Password);
        EXPECT_FALSE(DM->IBDatabaseDAT.connected());
    }
}

// The trigger the shipped 3.0.7 files give its body: a deleted opening balance clears its copy in the
// prior-year period as an opening balance of 0 does.
TEST_F(Dataset300Test, DeletedOpeningBalanceClearsItsPriorYearCopy) {
    SysDef.SqlFolder = ZR_BINARY_DIR + "/sql";
    Use(kConvert4, [&] {
        Exec("INSERT INTO KAMOKU_SZ (SCODE, KCODE, HCODE, BCODE, KAISIZAN) VALUES (' ', '1111', ' ', ' ', 10)");
        Exec("INSERT INTO KAMOKU_SZ (SCODE, KCODE, HCODE, BCODE, KAISIZAN) VALUES (' ', '1401', ' ', ' ', 20)");
        for (const char* K : {"1111", "1401"})
            for (const int M : {0, 4})
                Exec(std::string("INSERT INTO KAMOKU_PZ (SCODE, KCODE, HCODE, BCODE, MNUM, NUKIZAN) VALUES (' ', '") +
                     K + "', ' ', ' ', " + std::to_string(M) + ", 30)");
    });
    ASSERT_EQ(Run("3.0.7"), DBUP_OK);
    Exec("DELETE FROM KAMOKU_SZ WHERE KCODE='1111'");
    EXPECT_EQ(Rows("SELECT KCODE, MNUM, NUKIZAN FROM KAMOKU_PZ WHERE KCODE IN ('1111', '1401') ORDER BY KCODE, MNUM"),
              (std::vector<std::string>{"1111|0|30", "1111|4|0", "1401|0|30", "1401|4|30"}));
}

} // namespace
} // namespace zr::dbupdate::dataset300_test
