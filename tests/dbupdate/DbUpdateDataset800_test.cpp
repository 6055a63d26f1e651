// Data-set steps 8.0.0 to 12.0.0 on data sets the builder made at the oldest version: the shipped script
// files run as the update run runs them, each behind a marker line that shows in the written script
// whether the step took it; the budget tables, menu restrictions, closing-statement options, journal
// column and favourite menus the steps write after or around their scripts; missing files; and a
// failing post-processing that must leave nothing of its work behind.
#include "common/build_dirs.h"
#include "common/test_database.h"
#include "data/uAccDM.h"
#include "data/uAccRecord.h"
#include "dbupdate/DbUpdateSteps.h"
#include "dbupdate/chain_harness.h"
#include "dbupdate/dataset/Step_8_0_0.h"
#include "dbupdate/dataset/Step_9_0_0.h"
#include "platform/cp932.h"
#include "platform/fb/statement.h"
#include "common/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <stdexcept>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace zr::dbupdate::dataset800_test {
namespace {

namespace fs = std::filesystem;
using namespace dataset;

// The data sets of the root (folders 0001 ...): the same root as the other data-set tests', built once.
const char* const kSets = "corp12,individual,realestate,medical377,medical567,bumon1,bumon2,convert1,convert4";
constexpr int kCorporation = 1, kGeneral = 2, kMedical = 4;

// A step, its script folder and file count, and the numbers of the files it takes, in list order, on a
// medical corporation and on every other data set.
struct StepFiles {
    TStepVersion Version;
    const char* Folder;
    std::vector<int> List;
    std::vector<int> Medical;
    std::vector<int> Other;
};

const std::vector<StepFiles>& Steps() {
    static const std::vector<StepFiles> Table{
        {{8, 0, 0}, "800", {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}},
        {{8, 0, 2}, "802", {7, 1, 2, 3, 4, 5, 6}, {7, 3, 4, 5, 6}, {7, 1, 2, 5, 6}},
        {{8, 0, 3}, "803", {1}, {}, {1}},
        {{9, 0, 0}, "900", {1, 2, 3, 4, 5}, {1, 2, 3, 5}, {1, 2, 3, 4}},
        {{9, 0, 1}, "901", {1}, {1}, {1}},
        {{9, 0, 2}, "902", {1, 2, 3, 4, 5}, {1, 2, 3, 4, 5}, {1, 2, 5}},
        {{9, 0, 3}, "903", {1, 2}, {2}, {1}},
        {{9, 0, 4}, "904", {1, 2, 3, 4, 5, 6, 7}, {2, 3, 5, 7}, {1, 2, 3, 4, 6}},
        {{9, 0, 5}, "905", {1, 2}, {2}, {1}},
        {{10, 0, 0}, "1000", {1, 2, 3, 4}, {1, 2, 3}, {1, 2, 3, 4}},
        {{10, 0, 1}, "1001", {1, 2, 3, 4}, {1, 2, 4}, {1, 2, 3}},
        {{10, 0, 3}, "1003", {1, 2, 3}, {1, 2, 3}, {1}},
        {{10, 0, 4}, "1004", {1, 2, 3}, {1, 2, 3}, {1, 2, 3}},
        {{10, 0, 5}, "1005", {1}, {1}, {1}},
        {{11, 0, 0}, "1100", {1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 4, 5, 7}, {1, 2, 3, 4, 5, 6, 8}},
        {{11, 0, 1}, "1101", {1, 2, 3}, {1, 2, 3}, {1, 2}},
        {{11, 1, 0}, "1110", {1, 2, 3, 4}, {2, 3, 4}, {1, 3, 4}},
        {{12, 0, 0}, "1200", {1, 2, 3}, {1, 2}, {1, 2, 3}},
    };
    return Table;
}

std::string FileName(int Number) {
    char Name[16];
    std::snprintf(Name, sizeof Name, "vqzup%02d.sql", Number);
    return Name;
}

std::string Marker(const std::string& Folder, const std::string& Name) {
    return "/* take " + Folder + "/" + Name + " */";
}

std::string Dotted(const TStepVersion& V) { return VersionText(V.Major, V.Minor1, V.Minor2); }


const StepFiles& StepOf(const TStepVersion& V) {
    for (const StepFiles& S : Steps())
        if (Dotted(S.Version) == Dotted(V))
            return S;
    throw std::logic_error("no step " + Dotted(V));
}

std::string ReadAll(const std::string& Path) {
    std::ifstream In(Path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
}

class Dataset800Test : public chain::ChainTest {
protected:
    void SetUp() override {
        UseRoot(kSets, "", "0.1.0");
        scripts_ = tmp_.path().toStdString() + "/sql";
        seen_ = tmp_.path().toStdString() + "/seen.sql";
        // The real isql, the script it was given kept aside.
        const std::string Tool = tmp_.path().toStdString() + "/isql";
        std::ofstream(Tool) << "#!/bin/sh\ncp \"$2\" '" << seen_ << "'\nexec " << fb::isqlPath() << " \"$@\"\n";
        fs::permissions(Tool, fs::perms::owner_all);
        isql_ = std::make_unique<test::ScopedEnv>("ZR_ISQL", Tool);
        SysDef.SqlFolder = scripts_;
        for (const StepFiles& S : Steps())
            WriteShippedFolder(S);
    }
    void TearDown() override {
        isql_.reset();
        ChainTest::TearDown();
    }

    // The shipped files of a step (as the build converted them), each behind its marker line.
    void WriteShippedFolder(const StepFiles& S) {
        fs::create_directories(scripts_ + "/" + S.Folder);
        for (const int N : S.List) {
            const std::string Name = FileName(N);
            const std::string Shipped = ReadAll(ZR_BINARY_DIR + "/sql/" + S.Folder + "/" + Name);
            ASSERT_FALSE(Shipped.empty()) << S.Folder << "/" << Name;
            WriteScriptFile(S.Folder, Name, Shipped);
        }
    }
    // A script file of the test's own: its marker line, then Body.
    void WriteScriptFile(const std::string& Folder, const std::string& Name, const std::string& Body) {
        std::ofstream(scripts_ + "/" + Folder + "/" + Name, std::ios::binary) << Marker(Folder, Name) << "\r\n" << Body;
    }
    // Every file of a step's folder holds its marker line only.
    void MarkersOnly(const StepFiles& S) {
        for (const int N : S.List)
            WriteScriptFile(S.Folder, FileName(N), "");
    }

    // The data set of folder Rec as the builder made it, also when an earlier case of the test updated it.
    void Use(int Rec) {
        char Name[8];
        std::snprintf(Name, sizeof Name, "%04d", Rec);
        SysDef.DataDir = root_ + "/data/" + Name;
        const std::string Pristine = tmp_.path().toStdString() + "/pristine-" + Name;
        if (fs::exists(Pristine))
            fs::copy_file(Pristine, DataDb(), fs::copy_options::overwrite_existing);
        else
            fs::copy_file(DataDb(), Pristine);
        AccInf = TACCINF{};
        chain::ReadAccInf(SysDef.DataDir);
    }
    // A journal entry of two lines between the chart's first and last account, with DNUM 5, and a
    // balance row of the first account when the entry made none.
    void AddJournalAndBalance() const {
        const std::string First = Value("SELECT MIN(KCODE) FROM KAMOKUMST");
        const std::string Last = Value("SELECT MAX(KCODE) FROM KAMOKUMST");
        std::vector<std::string> Lines;
        for (int Side = 1; Side <= 2; ++Side)
            Lines.push_back("INSERT INTO SIWAKE (REC, SWKREC, SWKNO, DELFLG, TAISHAKU, HIZUKE, MNUM, KESSAN, SDAYNUM, "
                            "SCODE, SITREC, KCODE, HCODE, BCODE, R_KCODE, R_HCODE, R_BCODE, KINGAKU, DNUM) VALUES (" +
                            std::to_string(Side) + ", 1, 1, 0, " + std::to_string(Side) +
                            ", '2024-04-01', 1, 0, 1, ' ', 1, '" + (Side == 1 ? First : Last) + "', ' ', ' ', '" +
                            (Side == 1 ? Last : First) + "', ' ', ' ', 1000, 5)");
        test::ExecAllOnDatabase(DataDb(), Lines);
        if (Value("SELECT COUNT(*) FROM KAMOKU_MS") == "0")
            Exec("INSERT INTO KAMOKU_MS (SCODE, KCODE, HCODE, BCODE, MNUM) VALUES (' ', '" + First + "', ' ', ' ', 1)");
    }
    std::string Version() const { return Value("SELECT MAJOR || '.' || MINOR1 || '.' || MINOR2 FROM ACCVERSION"); }
    // Every row of a query, its columns joined by "|", the rows by ",".
    std::string Rows(const std::string& Sql) const {
        std::string Out;
        test::WithTestDatabase(DataDb(), [&](fb::Database& Db, fb::Transaction& T) {
            fb::Statement S(Db, T);
            S.setSql(Sql);
            for (S.open(); !S.eof(); S.next()) {
                Out += Out.empty() ? "" : ",";
                for (unsigned i = 0; i < S.fieldCount(); ++i)
                    Out += (i ? "|" : "") + (S.field(i).isNull() ? std::string("null") : S.field(i).asString());
            }
            S.close();
        });
        return Out;
    }

    // Runs the step as the update run does; the script isql was given is in seen_ (removed before).
    std::int32_t Run(const TStepVersion& V) {
        fs::remove(seen_);
        return chain::RunSlot(TDbKind::DataSet, SlotOf(V));
    }
    // The script isql was given, as text.
    std::string Seen() const { return fs::exists(seen_) ? cp932::toUtf8(ReadAll(seen_)) : std::string(); }
    // The files the written script took, by their markers, in script order.
    std::vector<int> Taken(const StepFiles& S) const {
        const std::string Script = Seen();
        std::vector<std::pair<std::size_t, int>> Found;
        for (const int N : S.List) {
            const auto At = Script.find(Marker(S.Folder, FileName(N)));
            if (At != std::string::npos)
                Found.emplace_back(At, N);
        }
        std::sort(Found.begin(), Found.end());
        std::vector<int> Numbers;
        for (const auto& F : Found)
            Numbers.push_back(F.second);
        return Numbers;
    }

    std::string scripts_;
    std::string seen_;
    std::unique_ptr<test::ScopedEnv> isql_;
};

// The whole band 8.0.0 to 12.0.0 with the shipped files, on each kind of data set and installation:
// every step gives 1, takes the files its rule names in list order with the version record last, and
// writes what it writes of its own.
TEST_F(Dataset800Test, BandRunsWithTheShippedFilesOnEveryKind) {
    struct Case {
        const char* Name;
        int Rec;
        byte Oem;
        std::int32_t CodeType;    // 0: the data set's own
        std::string Groups;       // KAMOKU_KOSEI_GROUP after 8.0.3: count, then a row that must be there
        std::string Rules;        // VELMORA_YOJITU_HYOKARULE after 9.0.2: count and the last code
        std::string Menu;         // JOBCONTROL2 after 8.0.2
        std::string Kessan;       // KESSAN row 1's seven print columns after 9.0.4
        std::string DnumAfter;    // distinct DNUM after 9.0.5
        std::string OpMenu;       // OPMENU classes after 12.0.0
    };
    const std::vector<Case> Cases = {
        {"corporation", kCorporation, 0, 0, "12|法人税等:8301: ", "12|8290",
         "200|XqSiwake|SyoriType=0,200|XqUtiwake06|", "1|0|1|1|1|2|3", "5", "XqOmuHozn,XqSiwake"},
        {"corporation, distributor", kCorporation, 1, 0, "19|期首期末棚卸:59900: ", "12|8290",
         "200|XqKobetuMotocho|,200|XqSiwake|SyoriType=0,200|XqUtiwake06|", "1|0|1|1|1|2|3", "0", "XqSiwake"},
        {"individual, clinic code", kGeneral, 0, 3, "10|期首期末棚卸:5801: ", "10|8400",
         "200|XqSiwake|SyoriType=0,200|XqUtiwake06|", "0|0|0|0|0|0|0", "5", "XqOmuHozn,XqSiwake"},
        {"medical corporation", kMedical, 0, 0, "0|", "12|8300", "200|XqMBHokukuKansa|", "7|7|7|7|7|7|7", "5",
         "XqOmuHozn,XqSiwake"},
    };
    // After the print options exist, 9.0.4's script sets them to 7, so that what the program writes
    // after it shows.
    const std::string Options = "UPDATE KESSAN SET ZEROKAMOKUPRINT=7, ZEROPRINT=7, SONSHITUSANKAKU=7, SOTOWAKUKAHEN=7, "
                                "FUSAINOBUKAIPAGE=7, HANBAIHIKUMIIRE=7, TEGATASOSAI=7 WHERE REC=1;\r\nCOMMIT;\r\n";
    std::ofstream(scripts_ + "/904/vqzup03.sql", std::ios::binary | std::ios::app) << Options;
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        Use(C.Rec);
        if (C.CodeType)
            AccInf.CODETYPE = C.CodeType;
        OemKind = C.Oem;
        const bool Medical = AccInf.IryouHoujin == 1;
        ASSERT_EQ(Medical, C.Rec == kMedical);
        SysDef.LoginCode = 12;
        SysDef.OpName = "山田";
        SysDef.PcName = "W";
        SysDef.ZeroPrint = 2;
        SysDef.SankakuPlus = 1;
        SysDef.Reserve2 = 3;
        SysDef.HanbaihiKumiire = 2;
        SysDef.TegataSousai = 3;
        // Menu restrictions by position: at the ordinary level (2, 0), (4, 5), (0, 2), (2, 19), (3, 4);
        // at the medical level (3, 4).
        test::ExecAllOnDatabase(
            DataDb(),
            {"DELETE FROM JOBCONTROL",
             "INSERT INTO JOBCONTROL (REC, LEVELNO, PAGENO, MENUNO) SELECT 1, 200, 2, 0 FROM RDB$DATABASE UNION ALL "
             "SELECT 2, 200, 4, 5 FROM RDB$DATABASE UNION ALL SELECT 3, 200, 0, 2 FROM RDB$DATABASE UNION ALL "
             "SELECT 4, 200, 2, 19 FROM RDB$DATABASE UNION ALL SELECT 5, 1200, 3, 4 FROM RDB$DATABASE UNION ALL "
             "SELECT 6, 200, 3, 4 FROM RDB$DATABASE"});
        AddJournalAndBalance();
        std::vector<std::string> Fixture = {"DELETE FROM OPMENU",
                                            "INSERT INTO OPMENU (OPCODE, MENUNO, CLASS) VALUES (12, 1, 'XqOmuHozn')",
                                            "INSERT INTO OPMENU (OPCODE, MENUNO, CLASS) VALUES (12, 2, 'XqSiwake')"};
        // An account in each summary group the settings name, and one in a group they do not.
        for (const char* Group : {"7100", "7200", "8100", "8200", "7110", "7210", "8110", "8210", "7300"})
            Fixture.push_back(std::string("INSERT INTO KAMOKUMST (KCODE, GROUPM1) VALUES ('Z") + Group + "', '" +
                              Group + "')");
        test::ExecAllOnDatabase(DataDb(), Fixture);

        for (const StepFiles& S : Steps()) {
            SCOPED_TRACE(Dotted(S.Version));
            if (Dotted(S.Version) == "9.0.3")
                Exec("UPDATE KAMOKU_MS SET BYOSAN=1234.5, BYOSAN2=-2.5, BYOSAN3=7.4");
            ASSERT_EQ(Run(S.Version), DBUP_OK);
            EXPECT_EQ(Taken(S), Medical ? S.Medical : S.Other);
            EXPECT_EQ(Version(), Dotted(S.Version));
            // Header, empty line, connection, names, the files' lines and the version record with its
            // commit last; a step with work of the program's own writes the version after that work, in
            // its transaction, and its script holds no version record.
            const std::vector<std::string> Lines = SplitScriptLines(Seen());
            ASSERT_GE(Lines.size(), 5u);
            EXPECT_EQ(Lines[3], "SET NAMES SJIS_0208;");
            const std::set<std::string> WithWork = {"8.0.2", "8.0.3", "9.0.2", "9.0.3", "9.0.4"};
            const bool Record = !WithWork.count(Dotted(S.Version)) && !(Dotted(S.Version) == "9.0.5" && C.Oem);
            EXPECT_EQ(std::count_if(Lines.begin(), Lines.end(),
                                    [](const std::string& L) { return L.rfind("UPDATE ACCVERSION", 0) == 0; }),
                      Record ? 1 : 0);
            if (Record) {
                ASSERT_GE(Lines.size(), 8u);
                const std::string& At = Lines[Lines.size() - 4];
                EXPECT_EQ(At.rfind("UPDATE ACCVERSION SET MAJOR=" + std::to_string(S.Version.Major) + ",MINOR1=" +
                                       std::to_string(S.Version.Minor1) + ",MINOR2=" +
                                       std::to_string(S.Version.Minor2) + ",MEMO='",
                                   0),
                          0u)
                    << At;
                EXPECT_EQ(Lines[Lines.size() - 3], "WHERE REC=1;");
                EXPECT_EQ(Lines[Lines.size() - 2], "COMMIT;");
            }
            EXPECT_EQ(Lines.back(), "EXIT;");

            const std::string V = Dotted(S.Version);
            if (V == "8.0.2") {
                EXPECT_EQ(Rows("SELECT LEVELNO, PROC_ID, PROC_OPTION FROM JOBCONTROL2 ORDER BY PROC_ID"), C.Menu);
                if (C.Rec == kCorporation) {
                    EXPECT_EQ(Rows("SELECT DISTINCT VELMORA_YOJITU_RATE1, VELMORA_YOJITU_KIND1, VELMORA_YOJITU_RATE2, "
                                   "VELMORA_YOJITU_KIND2 FROM KAMOKUMST WHERE GROUPM1='7100'"),
                              "0.95|0|1.05|1");
                    EXPECT_EQ(Rows("SELECT DISTINCT VELMORA_YOJITU_RATE1, VELMORA_YOJITU_KIND1, VELMORA_YOJITU_RATE2, "
                                   "VELMORA_YOJITU_KIND2 FROM KAMOKUMST WHERE GROUPM1='8200'"),
                              "1.05|1|0.95|0");
                }
                // Only the corporation's four groups get settings.
                EXPECT_EQ(Rows("SELECT GROUPM1 FROM KAMOKUMST WHERE VELMORA_YOJITU_RATE1 IS NOT NULL ORDER BY GROUPM1"),
                          C.Rec == kCorporation ? "7100,7200,8100,8200" : "");
            }
            if (V == "8.0.3") {
                const std::string Count = Value("SELECT COUNT(*) FROM KAMOKU_KOSEI_GROUP");
                const std::string Probe = C.Groups.substr(C.Groups.find('|') + 1);
                EXPECT_EQ(Count + "|" +
                              (Probe.empty() ? ""
                                             : Rows("SELECT FGNAME || ':' || FKCODE || ':' || FHCODE FROM "
                                                    "KAMOKU_KOSEI_GROUP WHERE FGNAME || ':' || FKCODE || ':' || "
                                                    "FHCODE = '" + Probe + "'")),
                          C.Groups);
                // The evaluation settings reach the individuals' income group too.
                if (C.Rec == kGeneral) {
                    EXPECT_EQ(Rows("SELECT DISTINCT VELMORA_YOJITU_RATE1, VELMORA_YOJITU_KIND1 FROM KAMOKUMST WHERE "
                                   "GROUPM1='7100'"),
                              "0.95|0");
                }
            }
            if (V == "9.0.2") {
                EXPECT_EQ(Value("SELECT COUNT(*) FROM VELMORA_YOJITU_HYOKARULE") + "|" +
                              Value("SELECT MAX(FGCODE) FROM VELMORA_YOJITU_HYOKARULE"),
                          C.Rules);
                if (C.Rec == kMedical) {
                    EXPECT_EQ(Rows("SELECT FGCODE, FMEISHOU, FBAD_RATE, FBAD_HANI, FGOOD_RATE, FGOOD_HANI FROM "
                                   "VELMORA_YOJITU_HYOKARULE WHERE FGCODE IN ('4800', '8280') ORDER BY FGCODE"),
                              "4800|事業収益|0.95|0|1.05|1,8280|臨時損失|1.05|1|0.95|0");
                    EXPECT_EQ(Rows("SELECT DISTINCT VELMORA_YOJITU_RATE1, VELMORA_YOJITU_KIND1, VELMORA_YOJITU_RATE2, "
                                   "VELMORA_YOJITU_KIND2 FROM KAMOKUMST WHERE GROUPM1='7210'"),
                              "1.05|1|0.95|0");
                }
            }
            if (V == "9.0.3") {
                EXPECT_EQ(Rows("SELECT DISTINCT BYOSAN, BYOSAN2, BYOSAN3 FROM KAMOKU_MS"), "1235|-3|7");
            }
            if (V == "9.0.4") {
                EXPECT_EQ(Rows("SELECT ZEROKAMOKUPRINT, ZEROPRINT, SONSHITUSANKAKU, SOTOWAKUKAHEN, FUSAINOBUKAIPAGE, "
                               "HANBAIHIKUMIIRE, TEGATASOSAI FROM KESSAN WHERE REC=1"),
                          C.Kessan);
            }
            if (V == "9.0.5") {
                EXPECT_EQ(Rows("SELECT DISTINCT DNUM FROM SIWAKE"), C.DnumAfter);
            }
            if (V == "10.0.0") {
                EXPECT_EQ(Value("SELECT MEMO FROM ACCVERSION"), "2025/01/02 03:04:05");
            }
            if (V == "10.0.1" || V == "10.0.3" || V == "10.0.4") {
                EXPECT_EQ(Value("SELECT MEMO FROM ACCVERSION"), "2025/01/02 03:04:05,12,山田,W");
            }
            if (V == "10.0.5") {
                EXPECT_EQ(Value("SELECT OCTET_LENGTH(MEMO) FROM ACCVERSION"), "127");
                EXPECT_EQ(Value("SELECT TRIM(TRAILING FROM MEMO) FROM ACCVERSION"), "2025/01/02 03:04:05,12,山田,W");
            }
            if (V == "11.0.0" || V == "12.0.0") {
                EXPECT_EQ(Value("SELECT MEMO FROM ACCVERSION"), "2025/01/02 03:04:05,12,山田,W");
            }
            if (V == "12.0.0") {
                EXPECT_EQ(Rows("SELECT CLASS FROM OPMENU ORDER BY CLASS"), C.OpMenu);
                const std::string Tail = "/* お気に入りメニューからOmU(USB)保存／復元レコードを削除 */";
                const bool Removes = C.Oem != 0;
                ASSERT_GE(Lines.size(), 9u);
                const std::vector<std::string> Last(Lines.end() - 9, Lines.end() - 4);
                const std::vector<std::string> Expected = {"", Tail, "DELETE FROM OPMENU", "WHERE (CLASS='XqOmuHozn');",
                                                           "COMMIT;"};
                EXPECT_EQ(Last == Expected, Removes);
                EXPECT_EQ(Seen().find("OPMENU") != std::string::npos, Removes);
            }
        }
        EXPECT_EQ(Value("SELECT COUNT(*) FROM ACCVERSION"), "1");
        OemKind = 0;
    }
}

// A missing file stops the step before anything is written or run, also a file the rule would leave
// out for this data set.
TEST_F(Dataset800Test, MissingFileStopsTheStepBeforeTheScript) {
    struct Case {
        const char* Name;
        int Rec;
        TStepVersion Version;
        const char* Missing;
    };
    const std::vector<Case> Cases = {
        {"8.0.2 medical, a file it leaves out", kMedical, {8, 0, 2}, "vqzup01.sql"},
        {"8.0.2 corporation, the first file", kCorporation, {8, 0, 2}, "vqzup07.sql"},
        {"8.0.3 medical, which takes nothing", kMedical, {8, 0, 3}, "vqzup01.sql"},
        {"9.0.4 medical, a file it leaves out", kMedical, {9, 0, 4}, "vqzup06.sql"},
        {"10.0.3 corporation, the second file", kCorporation, {10, 0, 3}, "vqzup02.sql"},
        {"10.0.3 corporation, the third file", kCorporation, {10, 0, 3}, "vqzup03.sql"},
        {"12.0.0 corporation, the last file", kCorporation, {12, 0, 0}, "vqzup03.sql"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        Use(C.Rec);
        const StepFiles& S = StepOf(C.Version);
        const std::string Path = scripts_ + "/" + S.Folder + "/" + C.Missing;
        const std::string Kept = ReadAll(Path);
        fs::remove(Path);
        const std::string Before = Version();
        EXPECT_EQ(Run(C.Version), DBUP_FILE_MISSING);
        EXPECT_FALSE(fs::exists(seen_)) << "isql was started";
        EXPECT_FALSE(fs::exists(WorkScriptPath())) << "a script was written";
        EXPECT_EQ(Version(), Before);
        std::ofstream(Path, std::ios::binary) << Kept;
    }
}

// A post-processing statement that fails gives 19 and leaves none of the post-processing's rows, and the
// version where it was: the step's version record goes with its post-processing.
TEST_F(Dataset800Test, FailingPostProcessingKeepsNoneOfItsWork) {
    Use(kCorporation);
    const StepFiles& S = StepOf({8, 0, 2});
    MarkersOnly(S);
    // This 802 makes everything the post-processing writes except the evaluation rules.
    WriteScriptFile(S.Folder, "vqzup07.sql",
                    "CREATE TABLE JOBCONTROL2 (LEVELNO INTEGER NOT NULL, PROC_ID VARCHAR(40) CHARACTER SET ASCII NOT "
                    "NULL, PROC_OPTION VARCHAR(100) CHARACTER SET SJIS_0208 DEFAULT '');\r\n"
                    "CREATE TABLE KAMOKU_KOSEI_GROUP (FGNAME VARCHAR(40) CHARACTER SET SJIS_0208 NOT NULL, FKCODE "
                    "VARCHAR(6) CHARACTER SET SJIS_0208 NOT NULL, FHCODE VARCHAR(6) CHARACTER SET SJIS_0208);\r\n"
                    "ALTER TABLE KAMOKUMST ADD VELMORA_YOJITU_RATE1 NUMERIC(16, 4);\r\n"
                    "ALTER TABLE KAMOKUMST ADD VELMORA_YOJITU_KIND1 INTEGER;\r\n"
                    "ALTER TABLE KAMOKUMST ADD VELMORA_YOJITU_RATE2 NUMERIC(16, 4);\r\n"
                    "ALTER TABLE KAMOKUMST ADD VELMORA_YOJITU_KIND2 INTEGER;\r\nCOMMIT;\r\n");
    Exec("DELETE FROM JOBCONTROL");
    Exec("INSERT INTO JOBCONTROL (REC, LEVELNO, PAGENO, MENUNO) VALUES (1, 200, 2, 0)");
    const std::string Before = Version();
    ASSERT_NE(Before, "8.0.2");
    EXPECT_EQ(Run({8, 0, 2}), DBUP_POST_ERROR);
    EXPECT_EQ(Version(), Before);
    EXPECT_EQ(Value("SELECT COUNT(*) FROM KAMOKU_KOSEI_GROUP"), "0");
    EXPECT_EQ(Value("SELECT COUNT(*) FROM JOBCONTROL2"), "0");
    EXPECT_EQ(Value("SELECT COUNT(*) FROM KAMOKUMST WHERE VELMORA_YOJITU_RATE1 IS NOT NULL"), "0");
}

// 9.0.3 on a data set whose scripts did not make F_ROUND: the script runs, the rounding fails with 19.
TEST_F(Dataset800Test, BudgetRoundingWithoutTheFunctionGives19) {
    Use(kCorporation);
    Exec("ALTER TABLE KAMOKU_MS ADD BYOSAN2 NUMERIC(16, 4) DEFAULT 0");
    Exec("ALTER TABLE KAMOKU_MS ADD BYOSAN3 NUMERIC(16, 4) DEFAULT 0");
    Exec("DROP FUNCTION F_ROUND");
    AddJournalAndBalance();
    Exec("UPDATE KAMOKU_MS SET BYOSAN=1.5");
    MarkersOnly(StepOf({9, 0, 3}));
    const std::string Before = Version();
    ASSERT_NE(Before, "9.0.3");
    EXPECT_EQ(Run({9, 0, 3}), DBUP_POST_ERROR);
    EXPECT_NE(Seen(), "");
    EXPECT_EQ(Version(), Before);
    EXPECT_EQ(Rows("SELECT DISTINCT BYOSAN FROM KAMOKU_MS"), "1.5");
}

// The data set's menu positions and the screens they name, by data type and installation.
TEST(DatasetMenuProcIdTest, PositionsNameTheScreensOfTheKind) {
    struct Case {
        std::int32_t DataType;
        bool Distributor;
        std::int32_t Page, Item;
        const char* ProcId;
        const char* Option;
    };
    const std::vector<Case> Cases = {
        {1, false, 0, 0, "XqVelmora1", ""},
        {1, false, 0, 2, "", ""},
        {1, false, 0, 19, "XqTusinSettei", ""},
        {1, false, 1, 19, "XqZenkamoku2", ""},
        {1, false, 2, 0, "XqSiwake", "SyoriType=0"},
        {1, false, 2, 2, "XqMotocho", "SyoriType=0"},
        {1, false, 2, 19, "", ""},
        {1, true, 2, 17, "XqKobetuIchiranhyo", ""},
        {1, true, 2, 18, "XqKobetuMeisaihyo", ""},
        {1, true, 2, 19, "XqKobetuMotocho", ""},
        {1, true, 2, 0, "XqSiwake", "SyoriType=0"},
        {1, false, 3, 4, "", ""},
        {2, false, 3, 5, "XqKojinKessansyo", ""},
        {1, false, 3, 15, "XqTaxSinkokusyoSyusei", ""},
        {3, false, 3, 0, "XqMBKessansyo", ""},
        {3, false, 3, 4, "XqMBHokukuKansa", ""},
        {3, false, 3, 5, "XqCashFlow", ""},
        {3, false, 3, 14, "", ""},
        {3, false, 3, 16, "", ""},
        {3, false, 2, 0, "XqSiwake", "SyoriType=0"},
        {3, true, 2, 19, "XqKobetuMotocho", ""},
        {1, false, 4, 0, "XqUtiwake01", ""},
        {1, false, 4, 5, "XqUtiwake06", ""},
        {1, false, 4, 16, "XqUtiwake17", ""},
        {1, false, 4, 17, "", ""},
        {1, false, 4, 19, "XqUtiwakeAll", ""},
        {1, false, 5, 0, "", ""},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE("type " + std::to_string(C.DataType) + (C.Distributor ? " distributor" : "") + " (" +
                     std::to_string(C.Page) + ", " + std::to_string(C.Item) + ")");
        std::string ProcId = "stale", Option = "stale";
        DatasetMenuProcId(C.DataType, C.Distributor, C.Page, C.Item, ProcId, Option);
        EXPECT_EQ(ProcId, C.ProcId);
        EXPECT_EQ(Option, C.Option);
    }
}

// The budget statements of 8.0.2 and 8.0.3: how many group rows each kind gets, the statements' form,
// and that the rules and account settings come after the groups.
TEST(DatasetBudgetStatementsTest, GroupsRulesAndSettingsByKind) {
    const auto Count = [](const std::vector<std::string>& Statements, const std::string& Head) {
        return std::count_if(Statements.begin(), Statements.end(),
                             [&](const std::string& S) { return S.rfind(Head, 0) == 0; });
    };
    struct Case {
        const char* Name;
        std::vector<std::string> Statements;
        long Groups, Rules, Settings;
        const char* FirstGroup;
    };
    const std::vector<Case> Cases = {
        {"8.0.2 corporation", BudgetStatements802(1, false), 12, 12, 4, "('法人税等','8301',' ')"},
        {"8.0.2 corporation, distributor", BudgetStatements802(1, true), 19, 12, 4, "('法人税等','98100',' ')"},
        {"8.0.2 individual", BudgetStatements802(2, false), 0, 0, 0, ""},
        {"8.0.2 medical", BudgetStatements802(3, false), 0, 0, 0, ""},
        {"8.0.3 general", BudgetStatements803(2, 1, false), 10, 10, 2, "('減価償却費','5606',' ')"},
        {"8.0.3 real estate", BudgetStatements803(2, 2, false), 3, 10, 2, "('減価償却費','6202',' ')"},
        {"8.0.3 clinic", BudgetStatements803(2, 3, false), 10, 10, 2, "('減価償却費','5606',' ')"},
        {"8.0.3 agriculture", BudgetStatements803(2, 4, false), 7, 10, 2, "('減価償却費','6204',' ')"},
        {"8.0.3 general, distributor", BudgetStatements803(2, 1, true), 15, 10, 2, "('減価償却費','55400',' ')"},
        {"8.0.3 real estate, distributor", BudgetStatements803(2, 2, true), 3, 10, 2, "('減価償却費','68400',' ')"},
        {"8.0.3 clinic, distributor", BudgetStatements803(2, 3, true), 0, 10, 2, ""},
        {"8.0.3 agriculture, distributor", BudgetStatements803(2, 4, true), 7, 10, 2, "('減価償却費','68400',' ')"},
        {"8.0.3 other code type", BudgetStatements803(2, 5, false), 0, 10, 2, ""},
        {"8.0.3 corporation", BudgetStatements803(1, 1, false), 0, 0, 0, ""},
        {"8.0.3 medical", BudgetStatements803(3, 1, false), 0, 0, 0, ""},
    };
    const std::string Group = "INSERT INTO KAMOKU_KOSEI_GROUP VALUES";
    const std::string Rule = "INSERT INTO VELMORA_YOJITU_HYOKARULE VALUES";
    const std::string Setting = "UPDATE KAMOKUMST SET ";
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        EXPECT_EQ(Count(C.Statements, Group), C.Groups);
        EXPECT_EQ(Count(C.Statements, Rule), C.Rules);
        EXPECT_EQ(Count(C.Statements, Setting), C.Settings);
        ASSERT_EQ(static_cast<long>(C.Statements.size()), C.Groups + C.Rules + C.Settings);
        if (C.Groups) {
            EXPECT_EQ(C.Statements.front(), Group + C.FirstGroup);
        }
        for (std::size_t i = 0; i < C.Statements.size(); ++i)
            EXPECT_EQ(C.Statements[i].rfind(i < std::size_t(C.Groups) ? Group
                                            : i < std::size_t(C.Groups + C.Rules) ? Rule
                                                                                  : Setting,
                                            0),
                      0u)
                << C.Statements[i];
    }
    const std::vector<std::string> Corporation = BudgetStatements802(1, false);
    EXPECT_EQ(Corporation[12], Rule + "('4800','売上',0.95,0,1.05,1)");
    EXPECT_EQ(Corporation[13], Rule + "('5100','変動費',1.05,1,0.95,0)");
    EXPECT_EQ(Corporation[23], Rule + "('8290','税引前当期純利益',0.95,0,1.05,1)");
    EXPECT_EQ(Corporation[24], Setting + "VELMORA_YOJITU_RATE1=0.95,VELMORA_YOJITU_KIND1=0,VELMORA_YOJITU_RATE2=1.05,"
                                         "VELMORA_YOJITU_KIND2=1 WHERE GROUPM1='7100'");
    EXPECT_EQ(Corporation[25], Setting + "VELMORA_YOJITU_RATE1=1.05,VELMORA_YOJITU_KIND1=1,VELMORA_YOJITU_RATE2=0.95,"
                                         "VELMORA_YOJITU_KIND2=0 WHERE GROUPM1='7200'");
    EXPECT_EQ(BudgetStatements803(2, 1, false)[19], Rule + "('8400','青申特別控除前所得',0.95,0,1.05,1)");
}

// The closing-statement print columns from the operator's settings, by data type.
TEST(KessanPrintColumnsTest, CorporationTakesTheOperatorsSettings) {
    struct Case {
        const char* Name;
        std::int32_t DataType;
        TKessanPrintInput Operator;
        TKessanPrintColumns Expected;
    };
    const std::vector<Case> Cases = {
        {"zero print 1", 1, {.ZeroPrint = 1}, {.ZeroKamokuPrint = 1, .ZeroPrint = 1}},
        {"zero print 2", 1, {.ZeroPrint = 2}, {.ZeroKamokuPrint = 1, .ZeroPrint = 0}},
        {"zero print 3", 1, {.ZeroPrint = 3}, {}},
        {"reserve 3", 1, {.Reserve2 = 3}, {.SotowakuKahen = 1, .FusaiNoBukaiPage = 1}},
        {"reserve 2", 1, {.Reserve2 = 2}, {.SotowakuKahen = 1}},
        {"reserve 1", 1, {.Reserve2 = 1}, {.FusaiNoBukaiPage = 1}},
        {"reserve 4", 1, {.Reserve2 = 4}, {}},
        {"registry settings", 1, {.SankakuPlus = 1, .HanbaihiKumiire = 2, .TegataSousai = 1},
         {.SonshituSankaku = 1, .HanbaihiKumiire = 2, .TegataSosai = 1}},
        {"individual", 2, {.ZeroPrint = 1, .SankakuPlus = 1, .Reserve2 = 3, .HanbaihiKumiire = 1, .TegataSousai = 1},
         {}},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        EXPECT_TRUE(KessanPrintColumns(C.DataType, C.Operator) == C.Expected);
    }
}

} // namespace
} // namespace zr::dbupdate::dataset800_test
