// The system database's update steps on the oldest system database the builder makes: each slot run
// as the update run runs it (the run's globals, the data module closed), a copy kept after every slot so
// that a step's own test starts from what the real steps before it made, and what each step leaves.
#include "chain_harness.h"
#include "common/build_dirs.h"
#include "common/built_data_root.h"
#include "common/test_database.h"
#include "common/data/ending_double.h"
#include "common/data/saved_globals.h"
#include "data/uAccDM.h"
#include "data/uAccDateCmp.h"
#include "data/uAccIBError.h"
#include "data/uAccModes.h"
#include "dbupdate/DbUpdateSteps.h"
#include "dbupdate/fixed_script_clock.h"
#include "platform/cp932.h"
#include "platform/fb/environment.h"
#include "platform/uiservice_double.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace zr::dbupdate::system_chain_test {
namespace {

namespace fs = std::filesystem;

// Returns the raw bytes of the file. A file that cannot be opened gives an empty string.
std::string ReadFile(const std::string& Path) {
    std::ifstream In(Path, std::ios::binary);
    std::stringstream Text;
    Text << In.rdbuf();
    return Text.str();
}

// isql replaced by a script that keeps a copy of the script it is given (CP932) and writes a clean log.
class ScopedRecordingIsql {
public:
    // Writes an executable shell script named isql into Folder and points ZR_ISQL at it. The
    // script copies its second argument, the script file, to seen_ and writes "done" to its last
    // argument, the log. The previous ZR_ISQL is remembered for the destructor.
    explicit ScopedRecordingIsql(const std::string& Folder) : tool_(Folder + "/isql"), seen_(Folder + "/seen") {
        // eval out=\${$#} takes the last positional argument, however many come before it, as the
        // log path.
        std::ofstream(tool_) << "#!/bin/sh\ncp \"$2\" '" << seen_ << "'\neval out=\\${$#}\necho done > \"$out\"\n";
        ::chmod(tool_.c_str(), 0755);
        // had_ tells an unset variable from an empty one, so the destructor can unset rather than
        // set an empty value.
        const char* Old = std::getenv("ZR_ISQL");
        had_ = Old != nullptr;
        old_ = Old ? Old : "";
        ::setenv("ZR_ISQL", tool_.c_str(), 1);
    }
    // Puts the environment back as it was, so later tests run the real isql again.
    ~ScopedRecordingIsql() {
        if (had_)
            ::setenv("ZR_ISQL", old_.c_str(), 1);
        else
            ::unsetenv("ZR_ISQL");
    }
    // Forgets the last script.
    void Reset() const { fs::remove(seen_); }
    // The tool creates seen_ on every run, so after Reset this is true only if isql was started
    // since.
    bool Started() const { return fs::exists(seen_); }
    // The last script, in UTF-8.
    std::string Script() const { return cp932::toUtf8(ReadFile(seen_)); }

private:
    std::string tool_, seen_, old_;
    bool had_ = false;
};

// The system database after slot i of the chain, kept for the rest of the test process.
std::map<int, std::string>& ChainCopies() {
    // A function-local static lives for the whole test process. Keys are slot indices, values are
    // file paths, and a later test reuses what earlier tests built.
    static std::map<int, std::string> Copies;
    return Copies;
}
QTemporaryDir& ChainFolder() {
    // Holds the kept copies for the whole process; it is removed only when the static is destroyed
    // at exit.
    static QTemporaryDir Dir;
    return Dir;
}

// Each test copies the cached 0.3.0 data root into its own temporary folder. It then sets the
// run's globals there and installs a fresh TDM as DM, so steps change only this test's databases.
class SystemChainTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The bundled Firebird is configured only when FIREBIRD is not already set in the
        // environment.
        if (!std::getenv("FIREBIRD"))
            fb::configureEnvironment(ZR_BINARY_DIR + "/firebird");
        ASSERT_TRUE(tmp_.isValid());
        std::string Cached;
        ASSERT_NO_THROW(Cached = test::BuiltDataRoot("corp12", false, false, "0.3.0"));
        root_ = tmp_.path().toStdString() + "/root";
        // The steps change this copy, never the cached root shared by other tests.
        fs::copy(Cached, root_, fs::copy_options::recursive);
        chain::SetRunGlobals(root_);
        IBErrorEnding = 0;
        // The run lets the data module's connections go before the first step.
        dm_ = std::make_unique<TDM>();
        DM = dm_.get();
    }
    // DM is cleared before the module is destroyed, so the global never points at a freed object.
    void TearDown() override {
        DM = nullptr;
        dm_.reset();
    }

    std::string SysDb() const { return SysDef.SysDir + "/vqaccdef.fdb"; }
    // Value returns a query's result as text, which the tests compare with strings such as "1" or
    // "0"; Exec runs a statement.
    std::string Value(const std::string& Sql) const { return test::QueryOnDatabase(SysDb(), Sql); }
    void Exec(const std::string& Sql) const { test::ExecOnDatabase(SysDb(), Sql); }

    // Runs slot Index as the update run does; its result.
    std::int32_t RunSlot(int Index) { return chain::RunSlot(TDbKind::System, Index); }
    // The system database as the chain's slots 0 .. First-1 leave it, made by the real steps and kept.
    void StartAt(int First) {
        ASSERT_TRUE(ChainFolder().isValid());
        // Searches down from First-1 for the newest kept copy. Done = -1 means none exists, so the
        // chain starts from the baseline copied in SetUp.
        int Done = First - 1;
        while (Done >= 0 && !ChainCopies().count(Done))
            --Done;
        if (Done >= 0) {
            // For example, after an earlier StartAt(6) kept copies 0 to 5, StartAt(10) copies
            // after-5 in and runs only slots 6 to 9.
            fs::copy_file(ChainCopies()[Done], SysDb(), fs::copy_options::overwrite_existing);
        }
        for (int i = Done + 1; i < First; ++i) {
            SCOPED_TRACE("slot " + std::to_string(i));
            // A failing slot stops the test before its copy is kept, so a later test runs that
            // slot again instead of reusing a bad state.
            ASSERT_EQ(RunSlot(i), DBUP_OK);
            const std::string Copy = ChainFolder().path().toStdString() + "/after-" + std::to_string(i) + ".fdb";
            fs::copy_file(SysDb(), Copy, fs::copy_options::overwrite_existing);
            ChainCopies()[i] = Copy;
        }
    }
    // Lists the schema objects that differ between two schema sources as "added/changed/removed
    // KIND NAME" lines.
    static std::vector<std::string> SchemaDiff(const std::string& From, const std::string& To) {
        return chain::SchemaDiff(From, To);
    }

    // A copy of the build's script folder that a test may change, put in force.
    std::string UseScriptFolderCopy() {
        // Any earlier copy is removed first, so files taken away or rewritten by a previous case
        // do not carry over. SqlFolder is then pointed at the new copy.
        const std::string Copy = tmp_.path().toStdString() + "/sql";
        fs::remove_all(Copy);
        fs::copy(ZR_BINARY_DIR + "/sql", Copy, fs::copy_options::recursive);
        SysDef.SqlFolder = Copy;
        return Copy;
    }
    // Writes a script file (given in UTF-8) as the installation holds it, in CP932.
    static void WriteScriptFile(const std::string& Path, const std::string& Utf8) {
        fs::create_directories(fs::path(Path).parent_path());
        // trunc replaces any earlier content, and the text is converted to CP932 as the
        // installation stores it.
        std::ofstream(Path, std::ios::binary | std::ios::trunc) << cp932::fromUtf8(Utf8);
    }

    test::SavedGlobals globals_;
    // RecordingEnding stands in for the error-ending service during the test.
    ScopedService<uAccFunction::IIBErrorEnding> ending_{std::make_unique<test::RecordingEnding>()};
    ScopedService<TScriptClock> clock_{std::make_unique<FixedScriptClock>()};
    // Records the message boxes the steps show, so tests can require none, or answer one with
    // ui_->answer.
    ScopedScriptedUi ui_;
    QTemporaryDir tmp_;
    std::string root_;
    std::unique_ptr<TDM> dm_;
};

// The oldest system database holds what the first steps drop, alter and call, lacks what they create,
// and takes the demo login.
TEST_F(SystemChainTest, BaselineHoldsWhatTheStepsExpect) {
    struct Object {
        const char* What;
        std::string Query;
        bool Exists;
    };
    // Each lambda builds a COUNT(*) query on a Firebird system table, so every check reads "1" or
    // "0".
    const auto Relation = [](const char* Name) {
        return std::string("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME='") + Name + "'";
    };
    const auto Field = [](const char* Table, const char* Name) {
        return std::string("SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME='") + Table +
               "' AND RDB$FIELD_NAME='" + Name + "'";
    };
    const auto Trigger = [](const char* Name) {
        return std::string("SELECT COUNT(*) FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME='") + Name + "'";
    };
    const auto Procedure = [](const char* Name) {
        return std::string("SELECT COUNT(*) FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME='") + Name + "'";
    };
    std::vector<Object> Objects = {
        {"trigger SERVERDATALIST_NO", Trigger("SERVERDATALIST_NO"), true},
        {"SERVERDATALIST.GROUPID", Field("SERVERDATALIST", "GROUPID"), true},
        {"procedure SP_DATALIST_UPDATE", Procedure("SP_DATALIST_UPDATE"), true},
        {"function F_RIGHT",
         "SELECT COUNT(*) FROM RDB$FUNCTIONS WHERE RDB$FUNCTION_NAME='F_RIGHT'", true},
        {"trigger VERSION_REC", Trigger("VERSION_REC"), false},
        {"procedure SP_DATALIST_INSERT", Procedure("SP_DATALIST_INSERT"), false},
    };
    for (const char* Table : {"VERSION", "DATALIST", "OPERATOR", "USERGROUP", "JOBCONTROL", "USERCODE", "SYSTEMINI",
                              "SYSREG", "SYSDEF", "LOGONUSERLIST"})
        Objects.push_back({Table, Relation(Table), true});
    for (const char* Table : {"KENSAKUJYOKEN", "DATAPLACEMAN", "DATALIST_EX", "CHILD_DATALIST", "CHILD_SERVERDATALIST",
                              "GENGO", "JOBCONTROL2"})
        Objects.push_back({Table, Relation(Table), false});
    for (const char* Column : {"VER_TEXT", "KYOYULOCK", "UPDATE_LOCK", "GASSAN", "DATACODE", "DATA_STATUS", "YOBI1",
                               "YOBI2", "YOBI3", "CLOUD", "READ_ONLY"})
        Objects.push_back({Column, Field("DATALIST", Column), false});
    for (const char* Column : {"MYNUMBER_ADM", "SHONIN"})
        Objects.push_back({Column, Field("OPERATOR", Column), false});
    for (const Object& O : Objects) {
        SCOPED_TRACE(O.What);
        EXPECT_EQ(Value(O.Query), O.Exists ? "1" : "0");
    }
    // The baseline holds one VERSION row, REC 1 at 0.3.0, which the chain's version list builds
    // on.
    EXPECT_EQ(Value("SELECT REC || ' ' || MAJOR || '.' || MINOR1 || '.' || MINOR2 FROM VERSION"), "1 0.3.0");
    EXPECT_EQ(Value("SELECT COUNT(*) FROM USERCODE"), "10");
    EXPECT_EQ(Value("SELECT COUNT(*) FROM OPERATOR WHERE OPCODE=1"), "0");
    // The demo login call returns row 1 with login code 10 and job level 9.
    EXPECT_EQ(Value("SELECT NUM || ' ' || LOGINCODE || ' ' || JOBLEVEL FROM LOGONUSERTEST('WS01', 10000, 10, 0, "
                    "'zarumi')"),
              "1 10 9");
}

TEST_F(SystemChainTest, FromTheBaselineThroughTheFirstTenSlots) {
    // Read before any slot runs, to show afterwards that the catalogue path is left unchanged.
    const std::string Path = Value("SELECT PASNAME FROM DATALIST WHERE REC=1");
    // Runs or restores slots 0 to 9.
    StartAt(10);
    EXPECT_TRUE(ui_->boxes().empty());
    // Slot i writes VERSION row i+2, so ten slots add rows 2 to 11 on top of baseline row 1. Slot
    // 9 is therefore 5.0.0.
    EXPECT_EQ(Value("SELECT LIST(REC || ':' || MAJOR || '.' || MINOR1 || '.' || MINOR2, ' ') FROM "
                    "(SELECT REC, MAJOR, MINOR1, MINOR2 FROM VERSION ORDER BY REC)"),
              "1:0.3.0 2:0.3.1 3:0.3.2 4:0.3.3 5:1.0.1 6:3.0.0 7:3.0.5 8:3.0.7 9:4.0.0 10:4.0.2 11:5.0.0");
    // 5.0.0 uses the short memo form, which is only the fixed clock's time.
    EXPECT_EQ(Value("SELECT MEMO FROM VERSION WHERE REC=11"), "2025/01/02 03:04:05");
    // The objects these steps create, change and drop, and nothing else.
    EXPECT_EQ(SchemaDiff(ZR_SOURCE_DIR + "/schema/baseline/vqaccdef-0.3.0.sql", SysDb()),
              (std::vector<std::string>{
                  "added PROCEDURE SP_DATALIST_INSERT", "added TABLE CHILD_DATALIST", "added TABLE CHILD_SERVERDATALIST",
                  "added TABLE DATALIST_EX", "added TABLE DATAPLACEMAN", "added TABLE GENGO",
                  "added TABLE KENSAKUJYOKEN", "added TRIGGER VERSION_REC", "changed TABLE DATALIST",
                  "changed TABLE SERVERDATALIST", "removed TRIGGER SERVERDATALIST_NO"}));
    // The system user, its password cleared again; the catalogue rows keep their paths.
    EXPECT_EQ(Value("SELECT OPNAME || '|' || PASWORD || '|' || JOBLEVEL FROM OPERATOR WHERE GROUPID=10000 AND OPCODE=1"),
              "システムユーザー||9");
    EXPECT_EQ(Value("SELECT PASNAME FROM DATALIST WHERE REC=1"), Path);
}

// Slot 6 (3.0.7) shifts the level-1500 pages by one and wraps 12 to 10, so 12,10,11 become
// 10,11,12. The level-1000 row keeps page 12, and MENUNO orders the result.
TEST_F(SystemChainTest, MenuPagesOfHighLevelsRotate) {
    StartAt(6);
    Exec("DELETE FROM JOBCONTROL");
    Exec("INSERT INTO JOBCONTROL (LEVELNO, PAGENO, MENUNO) VALUES (1500, 12, 1)");
    Exec("INSERT INTO JOBCONTROL (LEVELNO, PAGENO, MENUNO) VALUES (1500, 10, 2)");
    Exec("INSERT INTO JOBCONTROL (LEVELNO, PAGENO, MENUNO) VALUES (1500, 11, 3)");
    Exec("INSERT INTO JOBCONTROL (LEVELNO, PAGENO, MENUNO) VALUES (1000, 12, 4)");
    ASSERT_EQ(RunSlot(6), DBUP_OK);
    EXPECT_EQ(Value("SELECT LIST(LEVELNO || ':' || PAGENO, ' ') FROM (SELECT LEVELNO, PAGENO FROM JOBCONTROL "
                    "ORDER BY MENUNO)"),
              "1500:10 1500:11 1500:12 1000:12");
}

// Slot 7 (4.0.0) is run twice from the same kept copy, once for each RESERVE1 value. StartAt
// restores that copy each pass, so the second pass does not see the first one's changes.
TEST_F(SystemChainTest, ErasCodeSlotsAndTheSettingsRow) {
    for (const int Reserve1 : {1, 2}) {
        SCOPED_TRACE("RESERVE1 " + std::to_string(Reserve1));
        StartAt(7);
        Exec("UPDATE USERCODE SET NAME='十' WHERE RECNO=10");
        Exec("INSERT INTO USERCODE (RECNO, NAME) VALUES (11, '古い')");
        Exec("INSERT INTO USERCODE (RECNO, NAME) VALUES (25, '古い')");
        Exec("UPDATE SYSTEMINI SET RESERVE1=" + std::to_string(Reserve1) + ", RESERVE2=5 WHERE REC=10");
        ASSERT_EQ(RunSlot(7), DBUP_OK);
        EXPECT_EQ(Value("SELECT LIST(GNAME || ' ' || GSIGN || ' ' || CAST(STARTDATE AS DATE) || ' ' || YEAROFFSET, "
                        "'|') FROM GENGO"),
                  "明治 M 1868-09-08 1868|大正 T 1912-07-30 1912|昭和 S 1926-12-25 1926|平成 H 1989-01-08 1989");
        // Worked through: record 10 keeps its name, records 11 and 25 go, and records 11 to 20
        // come back empty. That leaves 20 rows numbered 1 to 20.
        EXPECT_EQ(Value("SELECT COUNT(*) || ' ' || MIN(RECNO) || ' ' || MAX(RECNO) FROM USERCODE"), "20 1 20");
        EXPECT_EQ(Value("SELECT COUNT(*) FROM USERCODE WHERE RECNO>10 AND NAME='' AND DATATYPE=0 AND CODETYPE=0 "
                        "AND INIDAT1='' AND INIDAT8=''"),
                  "10");
        EXPECT_EQ(Value("SELECT NAME FROM USERCODE WHERE RECNO=10"), "十");
        // RESERVE2 becomes 63 only when RESERVE1 is 1; otherwise the 5 written above stays.
        EXPECT_EQ(Value("SELECT RESERVE2 FROM SYSTEMINI WHERE REC=10"), Reserve1 == 1 ? "63" : "5");
        EXPECT_EQ(Value("SELECT RESERVE2 FROM SYSTEMINI WHERE REC=20"), "0");
    }
}

TEST_F(SystemChainTest, DataPlacesAndTheCatalogueSlots) {
    // The name of data place 0 is the system folder while that fits 40 bytes.
    const std::string Data = root_ + "/data";
    struct Case {
        std::size_t Length;
        bool Named;
    };
    // Slot 9 (5.0.0) fills DATAPLACEMAN with rows 0 to 99. Row 0's path is the system folder, and
    // its name is that folder only while the path fits 40 bytes. Rows 1 to 99 append a two-digit
    // number, and ORDERKBN is REC+1.
    for (const Case& C : {Case{40, true}, Case{41, false}}) {
        SCOPED_TRACE(std::to_string(C.Length) + " bytes");
        // A short base under /tmp lets the link path be padded with 'd' to exactly 40 or 41 bytes.
        QTemporaryDir Short(QStringLiteral("/tmp/zr-XXXXXX"));
        ASSERT_TRUE(Short.isValid());
        std::string Link = Short.path().toStdString() + "/";
        ASSERT_LT(Link.size(), C.Length);
        Link += std::string(C.Length - Link.size(), 'd');
        // The link points at the real data folder, so the step still finds its databases through
        // the long path.
        fs::create_directory_symlink(Data, Link);
        SysDef.SysDir = Link;
        StartAt(9);
        ASSERT_EQ(RunSlot(9), DBUP_OK);
        EXPECT_EQ(Value("SELECT COUNT(*) FROM DATAPLACEMAN"), "100");
        EXPECT_EQ(Value("SELECT NAME || '|' || PATH || '|' || ORDERKBN FROM DATAPLACEMAN WHERE REC=0"),
                  (C.Named ? Link : std::string("標準の場所")) + "|" + Link + "|1");
        EXPECT_EQ(Value("SELECT PATH || '|' || ORDERKBN FROM DATAPLACEMAN WHERE REC=1"), Link + "01|2");
        EXPECT_EQ(Value("SELECT PATH || '|' || ORDERKBN FROM DATAPLACEMAN WHERE REC=99"), Link + "99|100");
        // Short is destroyed at the end of each pass, taking the link with it. SysDb() is built
        // from SysDir, so SysDir must point at the real folder again before the next StartAt and
        // the queries below.
        SysDef.SysDir = Data;
    }
    // The catalogue's slot procedure: new rows up to the count, none once it is reached.
    Exec("DELETE FROM DATALIST");
    // The procedure adds numbered rows under the given folder up to the given count. Place 0
    // writes DATALIST, and a second call with the same count returns nothing.
    const std::string Slots = "SELECT LIST(REC || ' ' || PATHNAME, '|') FROM SP_DATALIST_INSERT(0, '/F', 3)";
    EXPECT_EQ(Value(Slots), "1 /F/0001|2 /F/0002|3 /F/0003");
    EXPECT_EQ(Value(Slots), "");
    EXPECT_EQ(Value("SELECT LIST(REC || ' ' || PASNAME, '|') FROM DATALIST"), "1 /F/0001|2 /F/0002|3 /F/0003");
    // A non-zero place writes DATALIST_EX instead, with that place in DATAPLACEREC and its own
    // numbering from 1.
    EXPECT_EQ(Value("SELECT COUNT(*) FROM SP_DATALIST_INSERT(5, '/P', 2)"), "2");
    EXPECT_EQ(Value("SELECT LIST(DATAPLACEREC || ' ' || REC || ' ' || PASNAME, '|') FROM DATALIST_EX"),
              "5 1 /P/0001|5 2 /P/0002");
}

// The scripts of the steps whose statements depend on the installation, as a recording isql gets them.
TEST_F(SystemChainTest, ScriptsFollowTheConnectionModeAndTheInstallation) {
    // The recording isql captures each script without applying it, so every case runs its slot on
    // the baseline as SetUp left it.
    const ScopedRecordingIsql Isql(tmp_.path().toStdString());
    // The client/server cases expect this folder upper-cased in the SP_DATALIST_UPDATE call.
    SysDef.SysDir = "/srv/Zaimu/data";
    struct Case {
        const char* Name;
        int Slot;
        byte Mode;
        byte Oem;
        std::vector<std::string> Present;
        std::vector<std::string> Absent;
    };
    // The catalogue update call that client/server runs put before the version record or the
    // ALTER.
    const std::string Call = "SELECT * FROM SP_DATALIST_UPDATE('/SRV/ZAIMU/DATA');\r\nCOMMIT;\r\n";
    // Stand-alone runs leave out the call. A distributor installation (Oem 1) also leaves out the
    // call and the DATA_STATUS column. The 5.0.0 script ends with place 99, and its text does not
    // contain SYSREG.
    const std::vector<Case> Cases = {
        {"1.0.1 stand-alone", 3, cmStandAlone, 0, {"INSERT INTO VERSION"}, {"SP_DATALIST_UPDATE"}},
        {"1.0.1 client/server", 3, cmClientServer, 0, {Call + "INSERT INTO VERSION"}, {}},
        {"4.0.2 stand-alone", 8, cmStandAlone, 0, {"SET NAMES SJIS_0208;", "ADD DATA_STATUS"}, {"SP_DATALIST_UPDATE"}},
        {"4.0.2 client/server", 8, cmClientServer, 0, {"SET NAMES SJIS_0208;\r\n" + Call + "ALTER TABLE DATALIST"}, {}},
        {"4.0.2 distributor", 8, cmClientServer, 1, {"SET NAMES SJIS_0208;\r\nINSERT INTO VERSION"},
         {"SP_DATALIST_UPDATE", "DATA_STATUS"}},
        {"5.0.0", 9, cmStandAlone, 0, {"'/srv/Zaimu/data','/srv/Zaimu/data');", "VALUES(99,100,'','/srv/Zaimu/data99');\r\nCOMMIT;\r\nINSERT INTO VERSION"},
         {"SYSREG"}},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        ConnectMode = C.Mode;
        OemKind = C.Oem;
        Isql.Reset();
        EXPECT_EQ(RunSlot(C.Slot), DBUP_OK);
        const std::string Script = Isql.Script();
        for (const std::string& Text : C.Present)
            EXPECT_NE(Script.find(Text), std::string::npos) << Text;
        for (const std::string& Text : C.Absent)
            EXPECT_EQ(Script.find(Text), std::string::npos) << Text;
    }
}

// Before its script, 7.0.0 reads the office lines of the settings row into the system settings and
// rewrites the row in the new form when it is in the old one.
TEST_F(SystemChainTest, OfficeTextOfTheSettingsRow) {
    struct Case {
        const char* Name;
        // Sentinels overwritten by the step show that it also writes the settings when the row is
        // missing: empty texts and zeros.
        std::string Setup;   // the row 10 the step finds; empty: none
        std::string Office;  // the system settings afterwards: name|address|telephone|reserve 1|2|3
        std::string Row;     // the row afterwards, its CRs as "<CR>", its LFs as "<LF>"; empty: none
    };
    // The office lines are separated by CR LF. After converting the old form, only the CRs remain,
    // RESERVE3 becomes 1, and RESERVE4 and RESERVE5 become 0.
    const std::string Old = "'NAME=A' || ASCII_CHAR(13) || ASCII_CHAR(10) || 'JYUSHO=B' || ASCII_CHAR(13) || "
                            "ASCII_CHAR(10) || 'TEL=C' || ASCII_CHAR(13) || ASCII_CHAR(10)";
    const std::vector<Case> Cases = {
        {"missing", "", "|||0|0|0", ""},
        {"old form", "INSERT INTO SYSTEMINI (REC, RESERVE1, RESERVE2, RESERVE3, RESERVE4, RESERVE5, SSTR) VALUES "
                     "(10, 1, 63, 0, 7, 8, " + Old + ")",
         "A|B|C|1|63|1", "1|63|1|0|0|NAME=A<CR>JYUSHO=B<CR>TEL=C<CR>"},
        {"not the old form", "INSERT INTO SYSTEMINI (REC, RESERVE1, RESERVE2, RESERVE3, RESERVE4, RESERVE5, SSTR) "
                             "VALUES (10, 2, 5, 0, 7, 8, " + Old + ")",
         "A|B|C|2|5|0", "2|5|0|7|8|NAME=A<CR><LF>JYUSHO=B<CR><LF>TEL=C<CR><LF>"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        StartAt(10);
        Exec("DELETE FROM SYSTEMINI WHERE REC=10");
        if (!C.Setup.empty())
            Exec(C.Setup);
        // Sentinel values, so every field in the result must have been written by the step.
        SysDef.CompanyName = SysDef.CompanyAddress = SysDef.CompanyTel = "before";
        SysDef.SysIni10Reserve1 = SysDef.SysIni10Reserve2 = SysDef.SysIni10Reserve3 = 9;
        ASSERT_EQ(RunSlot(10), DBUP_OK);
        EXPECT_EQ(SysDef.CompanyName + "|" + SysDef.CompanyAddress + "|" + SysDef.CompanyTel + "|" +
                      std::to_string(SysDef.SysIni10Reserve1) + "|" + std::to_string(SysDef.SysIni10Reserve2) + "|" +
                      std::to_string(SysDef.SysIni10Reserve3),
                  C.Office);
        EXPECT_EQ(Value("SELECT RESERVE1 || '|' || RESERVE2 || '|' || RESERVE3 || '|' || RESERVE4 || '|' || RESERVE5 || "
                        "'|' || REPLACE(REPLACE(SSTR, ASCII_CHAR(13), '<CR>'), ASCII_CHAR(10), '<LF>') FROM SYSTEMINI "
                        "WHERE REC=10"),
                  C.Row);
        // Slot 10 is 7.0.0, written as VERSION row 12.
        EXPECT_EQ(Value("SELECT MAJOR || '.' || MINOR1 || '.' || MINOR2 FROM VERSION WHERE REC=12"), "7.0.0");
        // The step leaves the data module's system database disconnected.
        EXPECT_FALSE(DM->IBDatabaseDEF.connected());
    }
}

// The script files' steps as a recording isql gets them: the files' lines, then the version record last
// (9.0.4 writes its version with its own work, after the script); a missing file skipped by 7.0.0 and
// 7.0.4, refused by the others before anything runs.
TEST_F(SystemChainTest, ScriptFilesOfTheLaterSteps) {
    // 9.0.4's version record goes in with its own work, numbered by the trigger of the first step.
    StartAt(1);
    const ScopedRecordingIsql Isql(tmp_.path().toStdString());
    const std::string Folder = UseScriptFolderCopy();
    const auto Remove = [&](const char* File) { fs::remove(Folder + "/" + File); };
    const std::string Head = "SET NAMES SJIS_0208;\r\n";
    const std::string Exit = "EXIT;\r\n";
    // The closing part of the long memo form used by the two-line INSERT of 11.0.1 and 12.0.0.
    const std::string LongMemo = "'2025/01/02 03:04:05,10,デモ管理者,WS01');\r\nCOMMIT;\r\n";
    // Builds the one-line INSERT that carries the short memo.
    const auto Short = [](const char* Values) {
        return std::string("INSERT INTO VERSION(MAJOR,MINOR1,MINOR2,MEMO) VALUES(") + Values +
               ",'2025/01/02 03:04:05');\r\nCOMMIT;\r\n";
    };
    struct Case {
        const char* Name;
        int Slot;
        const char* Missing;     // the file taken away first, if any
        std::int32_t Result;
        std::string After;       // what the script holds from "SET NAMES" on; empty: no isql run
        std::string End;         // how the script ends
    };
    // 9.0.4's script holds only SET NAMES and EXIT. When 7.0.0 or 7.0.4 lose their file, isql
    // still runs with just the version record. The other steps return DBUP_FILE_MISSING without
    // starting isql.
    const std::vector<Case> Cases = {
        {"7.0.0", 10, nullptr, DBUP_OK, Head + "/* 7.0.0:", Short("7,0,0") + Exit},
        {"12.0.0", 17, nullptr, DBUP_OK, Head + "/* 12.0.0:",
         "INSERT INTO VERSION(MAJOR,MINOR1,MINOR2,MEMO)\r\nVALUES(12,0,0," + LongMemo + Exit},
        {"11.0.1", 16, nullptr, DBUP_OK, Head + "/* 11.0.1: the new era",
         "INSERT INTO VERSION(MAJOR,MINOR1,MINOR2,MEMO)\r\nVALUES(11,0,1," + LongMemo + Exit},
        {"9.0.4", 14, nullptr, DBUP_OK, Head + Exit, Head + Exit},
        {"7.0.0 without its file", 10, "700/sysup01.sql", DBUP_OK, Head + Short("7,0,0") + Exit, Exit},
        {"7.0.4 without its file", 11, "704/sysup01.sql", DBUP_OK, Head + Short("7,0,4") + Exit, Exit},
        {"8.0.0 without its file", 12, "800/sysup01.sql", DBUP_FILE_MISSING, "", ""},
        {"8.0.2 without its file", 13, "802/sysup01.sql", DBUP_FILE_MISSING, "", ""},
        {"10.0.4 without its file", 15, "1004/sysup01.sql", DBUP_FILE_MISSING, "", ""},
        {"11.0.1 without its first file", 16, "1101/sysup01.sql", DBUP_FILE_MISSING, "", ""},
        {"11.0.1 without its second file", 16, "1101/sysup02.sql", DBUP_FILE_MISSING, "", ""},
        {"12.0.0 without its file", 17, "1200/sysup01.sql", DBUP_FILE_MISSING, "", ""},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        // A fresh folder copy for each case, so a file taken away by one case is back for the
        // next.
        UseScriptFolderCopy();
        if (C.Missing)
            Remove(C.Missing);
        Isql.Reset();
        EXPECT_EQ(RunSlot(C.Slot), C.Result);
        // When After is empty, isql must not have been started at all.
        ASSERT_EQ(Isql.Started(), !C.After.empty());
        if (C.After.empty())
            continue;
        const std::string Script = Isql.Script();
        // The comparison starts at SET NAMES, skipping the frame, whose CONNECT path depends on
        // the temporary folder.
        const std::size_t At = Script.find(Head);
        ASSERT_NE(At, std::string::npos) << Script;
        EXPECT_EQ(Script.substr(At, C.After.size()), C.After);
        // Guards the substr below against a script shorter than the expected ending.
        ASSERT_GE(Script.size(), C.End.size());
        EXPECT_EQ(Script.substr(Script.size() - C.End.size()), C.End);
    }
    // No message box over all cases, including the refused ones.
    EXPECT_TRUE(ui_->boxes().empty());
}

// 8.0.2 turns the menu control by position into one by screen; a failing conversion leaves nothing.
TEST_F(SystemChainTest, MenuControlByScreen) {
    // Resets JOBCONTROL to the same four position rows before each run.
    const auto Positions = [this] {
        Exec("DELETE FROM JOBCONTROL");
        for (const char* Row : {"200, 1, 0", "200, 2, 5", "200, 0, 2", "1500, 2, 5"})
            Exec(std::string("INSERT INTO JOBCONTROL (LEVELNO, PAGENO, MENUNO) VALUES (") + Row + ")");
    };
    const std::string Screens = "SELECT LIST(LEVELNO || ':' || PROC_ID || ':' || PROC_OPTION, '|') FROM (SELECT * FROM "
                                "JOBCONTROL2 ORDER BY LEVELNO, PROC_ID)";
    StartAt(13);
    Positions();
    ASSERT_EQ(RunSlot(13), DBUP_OK);
    // The four position rows become three screen rows: two for level 200 and one for level 1500.
    // They are ordered by level, then by PROC_ID.
    EXPECT_EQ(Value(Screens), "200:XqKojinKessansyo:|200:XqSiwake:SyoriType=1|1500:XqCashFlow:");
    EXPECT_FALSE(DM->IBDatabaseDEF.connected());

    // The test's script makes a table too narrow for the second screen: the first one is undone too.
    const std::string Folder = UseScriptFolderCopy();
    // PROC_ID is only 10 characters wide, and "XqKojinKessansyo" needs 16, so inserting it fails.
    WriteScriptFile(Folder + "/802/sysup01.sql",
                    "CREATE TABLE JOBCONTROL2 (LEVELNO INTEGER NOT NULL, PROC_ID VARCHAR(10) CHARACTER SET ASCII, "
                    "PROC_OPTION VARCHAR(100) CHARACTER SET SJIS_0208 DEFAULT '');\nCOMMIT;\n");
    // Restores the copy kept after slot 12, dropping the first run's converted rows.
    StartAt(13);
    Positions();
    // The failure is reported as DBUP_POST_ERROR. The count of 0 shows that the rows written
    // before the failing one were not kept either.
    EXPECT_EQ(RunSlot(13), DBUP_POST_ERROR);
    EXPECT_EQ(Value("SELECT COUNT(*) FROM JOBCONTROL2"), "0");
    EXPECT_TRUE(ui_->boxes().empty());
    EXPECT_FALSE(DM->IBDatabaseDEF.connected());
}

// 9.0.4 turns each operator's dictionary switches and input settings into eight integer entries.
TEST_F(SystemChainTest, DictionarySwitchesBecomeSettings) {
    struct Switch {
        std::int32_t Auto;
        const char* Input;   // the input setting in the store; null: none
        // One mark per entry, in the order of Keys::Entries.
        const char* Marks;   // dictionary, association, auto, no input
    };
    struct Case {
        std::int32_t OpCode;
        Switch Description, Partner;
    };
    // Worked rows: Auto 0 with input "0" gives "1000", Auto 1 with no input gives "1010", and Auto
    // 2 with input "3" gives "0111".
    const std::vector<Case> Cases = {
        {100010001, {0, "0", "1000"}, {2, "3", "0111"}},
        {100010002, {1, nullptr, "1010"}, {0, "5", "1001"}},
        {100010003, {2, "3", "0111"}, {1, "0", "1010"}},
    };
    struct Keys {
        const char* Input;
        std::vector<const char*> Entries;
    };
    const Keys Description{"摘要項目の入力区分",
                           {"摘要＿辞書開く区分", "摘要＿連想開く区分", "摘要＿自動開く区分", "摘要＿入力なし区分"}};
    const Keys Partner{"取引先項目の入力区分", {"取引先＿辞書開く区分", "取引先＿連想開く区分", "取引先＿自動開く区分",
                                               "取引先＿入力なし区分"}};
    StartAt(14);
    // With SYSDEF emptied, the only operators are the three in Cases.
    Exec("DELETE FROM SYSDEF");
    for (const Case& C : Cases) {
        const std::string Op = std::to_string(C.OpCode);
        Exec("INSERT INTO SYSDEF (OPCODE, DICTEKAUTO, DICTORAUTO) VALUES (" + Op + ", " +
             std::to_string(C.Description.Auto) + ", " + std::to_string(C.Partner.Auto) + ")");
        // A SYSREG input row is written only when Input is not null, so the 1 Auto case of the
        // second operator has none.
        for (const auto& [K, S] : {std::pair{&Description, &C.Description}, std::pair{&Partner, &C.Partner}})
            if (S->Input)
                Exec("INSERT INTO SYSREG (OPCODE, SCODE, STYPE, STEXT) VALUES (" + Op + ", '" + K->Input + "', '整数', '" +
                     S->Input + "')");
    }
    ASSERT_EQ(RunSlot(14), DBUP_OK);
    for (const Case& C : Cases) {
        const std::string Op = std::to_string(C.OpCode);
        for (const auto& [K, S] : {std::pair{&Description, &C.Description}, std::pair{&Partner, &C.Partner}}) {
            SCOPED_TRACE(Op + " " + K->Input);
            for (std::size_t i = 0; i < K->Entries.size(); ++i)
                EXPECT_EQ(Value("SELECT STYPE || ':' || STEXT FROM SYSREG WHERE OPCODE=" + Op + " AND SCODE='" +
                                K->Entries[i] + "'"),
                          std::string("整数:") + S->Marks[i])
                    << K->Entries[i];
            // The input entry keeps its stored value, or is created as "0" when there was none.
            EXPECT_EQ(Value("SELECT STYPE || ':' || STEXT FROM SYSREG WHERE OPCODE=" + Op + " AND SCODE='" + K->Input +
                            "'"),
                      std::string("整数:") + (S->Input ? S->Input : "0"));
        }
    }
    // Four entries for each of two items gives 8 per operator, 24 for the three operators. The
    // input keys contain no "＿", so the pattern does not count them.
    EXPECT_EQ(Value("SELECT COUNT(*) FROM SYSREG WHERE SCODE LIKE '%＿%区分'"), std::to_string(8 * Cases.size()));
    EXPECT_TRUE(ui_->boxes().empty());
    EXPECT_FALSE(DM->IBDatabaseDEF.connected());
}

// 11.0.1 reads the era table again also when its script failed after adding an era.
TEST_F(SystemChainTest, EraTableIsReadAgainAfterTheNewEra) {
    const std::string Eras = "SELECT LIST(GNAME || ' ' || GSIGN || ' ' || CAST(STARTDATE AS DATE) || ' ' || YEAROFFSET, "
                             "'|') FROM GENGO";
    const auto Loaded = [] {
        std::string Names;
        for (const auto& Era : uAccDateCmp::GengoArray)
            Names += Era.Name + " ";
        return Names;
    };
    // GengoArray is copied now and put back on scope exit, because the test clears the loaded era
    // table twice.
    struct ErasBack {
        decltype(uAccDateCmp::GengoArray) Kept = uAccDateCmp::GengoArray;
        ~ErasBack() { uAccDateCmp::GengoArray = Kept; }
    } Back;
    const std::string Folder = UseScriptFolderCopy();
    // The test's first file adds an era, and the second fails on a table that does not exist.
    WriteScriptFile(Folder + "/1101/sysup01.sql", "INSERT INTO GENGO (GName, GSign, StartDate, YearOffSet) VALUES "
                                                  "('試験', 'X', '2030-01-01', 2030);\nCOMMIT;\n");
    WriteScriptFile(Folder + "/1101/sysup02.sql", "ALTER TABLE NO_SUCH_TABLE ADD CLOUD INTEGER;\n");
    StartAt(16);
    uAccDateCmp::GengoArray.clear();
    // Answers the error box that the failing script shows.
    ui_->answer(mrOk);
    EXPECT_EQ(RunSlot(16), DBUP_SCRIPT_ERROR);
    // The loaded table is read back even though the step failed: the test era is first and the new
    // era of the real scripts is missing, newest first.
    EXPECT_EQ(Loaded(), "試験 平成 昭和 大正 明治 ");
    EXPECT_FALSE(DM->IBDatabaseDEF.connected());

    // The second run uses the build's real scripts.
    SysDef.SqlFolder = ZR_BINARY_DIR + "/sql";
    StartAt(16);
    uAccDateCmp::GengoArray.clear();
    ASSERT_EQ(RunSlot(16), DBUP_OK);
    EXPECT_EQ(Value(Eras), "明治 M 1868-09-08 1868|大正 T 1912-07-30 1912|昭和 S 1926-12-25 1926|平成 H 1989-01-08 1989|"
                           "令和 R 2019-05-01 2019");
    EXPECT_EQ(Loaded(), "令和 平成 昭和 大正 明治 ");
    // One box over both runs of the test.
    EXPECT_EQ(ui_->boxes().size(), 1u);
}

// Every slot from the oldest system database on: the current schema, every version recorded, the
// builder's rows kept with the new columns at their defaults.
TEST_F(SystemChainTest, FromTheBaselineToTheCurrentSchema) {
    // Splits Columns at commas and casts each column to text, with NULL shown as '-'. Columns are
    // joined with '|' and rows with ';', in Order.
    const auto Rows = [this](const std::string& Table, const std::string& Columns, const std::string& Order) {
        std::string Joined;
        // For "A,B": At 0 finds Next 1 and gives "A". At 2 finds no comma and gives "B", and At
        // then becomes npos, ending the loop.
        for (std::size_t At = 0, Next; At != std::string::npos; At = Next == std::string::npos ? Next : Next + 1) {
            Next = Columns.find(',', At);
            const std::string Column = Columns.substr(At, Next == std::string::npos ? Next : Next - At);
            Joined += (Joined.empty() ? "" : " || '|' || ") + ("COALESCE(CAST(" + Column + " AS VARCHAR(300)), '-')");
        }
        return Value("SELECT LIST(R, ';') FROM (SELECT " + Joined + " AS R FROM " + Table + " ORDER BY " + Order + ")");
    };
    // Wrapping both in ';' makes a row match only as a whole entry, never as part of a longer one.
    const auto Contains = [](const std::string& Rows, const std::string& Row) {
        return (";" + Rows + ";").find(";" + Row + ";") != std::string::npos;
    };
    const std::string Operators = "GROUPID,OPCODE,OPNAME,JOBLEVEL,PASWORD,DATAPAS,JIMUSHO,OKINIIRI,KANSA";
    const std::string Groups = "GROUPID,GROUPNAME";
    const std::string Catalogue = "REC,GROUPID,ENTTEXT,SHOUGOU,PASNAME,NETDRIVE,DATATYPE,CODETYPE,NENDO,KISHU,KIMATU,"
                                  "DATALOCK,TANTOU,VER_MAJOR,VER_MINOR1,VER_MINOR2";
    const std::string OperatorsBefore = Rows("OPERATOR", Operators, "GROUPID, OPCODE");
    const std::string GroupsBefore = Rows("USERGROUP", Groups, "GROUPID");
    const std::string CatalogueBefore = Rows("DATALIST", Catalogue, "REC");
    // An empty catalogue would make the comparison below pass with nothing compared.
    ASSERT_NE(CatalogueBefore, "");
    // Runs or restores all 18 slots.
    StartAt(18);
    EXPECT_EQ(SchemaDiff(SysDb(), ZR_SOURCE_DIR + "/schema/vqaccdef.sql"), std::vector<std::string>{});
    // 19 rows: the baseline row plus one for each of the 18 slots.
    EXPECT_EQ(Value("SELECT COUNT(*) || ' ' || MAX(REC) FROM VERSION"), "19 19");
    EXPECT_EQ(Value("SELECT MAJOR || '.' || MINOR1 || '.' || MINOR2 || '|' || MEMO FROM VERSION WHERE REC=19"),
              "12.0.0|2025/01/02 03:04:05,10,デモ管理者,WS01");
    EXPECT_EQ(Value("SELECT LIST(REC || ':' || MAJOR || '.' || MINOR1 || '.' || MINOR2, ' ') FROM "
                    "(SELECT REC, MAJOR, MINOR1, MINOR2 FROM VERSION WHERE REC>11 ORDER BY REC)"),
              "12:7.0.0 13:7.0.4 14:8.0.0 15:8.0.2 16:9.0.4 17:10.0.4 18:11.0.1 19:12.0.0");
    const std::string OperatorsAfter = Rows("OPERATOR", Operators, "GROUPID, OPCODE");
    // Operators are checked by containment, because the steps add the system user row and the
    // counts may differ.
    std::istringstream Before(OperatorsBefore);
    for (std::string Row; std::getline(Before, Row, ';');)
        EXPECT_TRUE(Contains(OperatorsAfter, Row)) << Row;
    EXPECT_EQ(Rows("USERGROUP", Groups, "GROUPID"), GroupsBefore);
    EXPECT_EQ(Rows("DATALIST", Catalogue, "REC"), CatalogueBefore);
    // The columns added by the steps must hold 0 in every pre-existing row.
    EXPECT_EQ(Value("SELECT COUNT(*) FROM OPERATOR WHERE MYNUMBER_ADM IS DISTINCT FROM 0 OR SHONIN IS DISTINCT FROM 0"),
              "0");
    EXPECT_EQ(Value("SELECT COUNT(*) FROM DATALIST WHERE CLOUD IS DISTINCT FROM 0 OR READ_ONLY IS DISTINCT FROM 0"), "0");
    EXPECT_TRUE(ui_->boxes().empty());
}

// Distributor installations see their own texts and run every slot as well.
TEST_F(SystemChainTest, DistributorInstallationRunsEverySlot) {
    // OemKind 1 selects the distributor texts shown by DbUpdateList.
    OemKind = 1;
    const TArrayDbUpdateListRec List = DbUpdateList(TDbKind::System);
    // Every index in 0 to 17 is a valid slot for the loop below.
    ASSERT_EQ(List.size(), 18u);
    EXPECT_EQ(List[10].Title, "個別原価管理機能の追加");
    EXPECT_EQ(List[15].Title, "機能強化および不具合修正");
    EXPECT_EQ(List[16].Title, "機能強化および不具合修正");
    EXPECT_EQ(List[16].Description, "１）機能強化および不具合の修正（詳しくはＨＰで確認ください）");
    // 5.0.0 runs as in an ordinary installation: its distributor form reads code-structure templates
    // that this test does not depend on.
    for (int i = 0; i < 18; ++i) {
        SCOPED_TRACE("slot " + std::to_string(i));
        OemKind = i == 9 ? 0 : 1;
        ASSERT_EQ(RunSlot(i), DBUP_OK);
    }
    // The last slot still writes 12.0.0 as row 19, as in an ordinary installation.
    EXPECT_EQ(Value("SELECT MAJOR || '.' || MINOR1 || '.' || MINOR2 FROM VERSION WHERE REC=19"), "12.0.0");
    EXPECT_TRUE(ui_->boxes().empty());
}

} // namespace
} // namespace zr::dbupdate::system_chain_test
