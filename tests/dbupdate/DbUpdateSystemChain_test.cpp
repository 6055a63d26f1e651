// The system database's update steps on the oldest system database the builder makes: each slot run
// as the update run runs it (the run's globals, the data module closed), a copy kept after every slot so
// that a step's own test starts from what the real steps before it made, and what each step leaves.
#include "common/build_dirs.h"
#include "common/built_data_root.h"
#include "common/test_database.h"
#include "data/ending_double.h"
#include "data/saved_globals.h"
#include "data/uAccDM.h"
#include "data/uAccIBError.h"
#include "data/uAccModes.h"
#include "dbupdate/DbUpdateSteps.h"
#include "dbupdate/fixed_script_clock.h"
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

namespace zr::dbupdate {
namespace {

namespace fs = std::filesystem;

std::string ReadFile(const std::string& Path) {
    std::ifstream In(Path, std::ios::binary);
    std::stringstream Text;
    Text << In.rdbuf();
    return Text.str();
}

// The system database after slot i of the chain, kept for the rest of the test process.
std::map<int, std::string>& ChainCopies() {
    static std::map<int, std::string> Copies;
    return Copies;
}
QTemporaryDir& ChainFolder() {
    static QTemporaryDir Dir;
    return Dir;
}

class SystemChainTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("FIREBIRD"))
            fb::configureEnvironment(ZR_BINARY_DIR + "/firebird");
        ASSERT_TRUE(tmp_.isValid());
        std::string Cached;
        ASSERT_NO_THROW(Cached = test::BuiltDataRoot("corp12", false, false, "0.3.0"));
        root_ = tmp_.path().toStdString() + "/root";
        fs::copy(Cached, root_, fs::copy_options::recursive);
        SysDef = TSystemDef{};
        SysDef.DataRoot = root_;
        SysDef.SysDir = root_ + "/data";
        SysDef.LogFolder = root_ + "/log";
        SysDef.TempFolder = root_ + "/temp";
        SysDef.SqlFolder = ZR_BINARY_DIR + "/sql";
        SysDef.DbUser = "CORVEL";
        SysDef.DbPassword = "tamrox";
        SysDef.PcName = "WS01";
        SysDef.GroupId = 10000;
        SysDef.OpCode = 100000010;
        SysDef.OpName = "デモ管理者";
        ConnectMode = cmStandAlone;
        OemKind = 0;
        IBErrorEnding = 0;
        // The run lets the data module's connections go before the first step.
        dm_ = std::make_unique<TDM>();
        DM = dm_.get();
    }
    void TearDown() override {
        DM = nullptr;
        dm_.reset();
    }

    std::string SysDb() const { return SysDef.SysDir + "/vqaccdef.fdb"; }
    std::string Value(const std::string& Sql) const { return test::QueryOnDatabase(SysDb(), Sql); }
    void Exec(const std::string& Sql) const { test::ExecOnDatabase(SysDb(), Sql); }

    // Runs slot Index as the update run does; its result.
    std::int32_t RunSlot(int Index) {
        const TArrayDbUpdateListRec List = DbUpdateList(TDbKind::System);
        const TDbUpdateListRec& Rec = List.at(static_cast<std::size_t>(Index));
        EXPECT_TRUE(static_cast<bool>(Rec.Proc));
        return Rec.Proc ? Rec.Proc() : -1;
    }
    // The system database as the chain's slots 0 .. First-1 leave it, made by the real steps and kept.
    void StartAt(int First) {
        ASSERT_TRUE(ChainFolder().isValid());
        int Done = First - 1;
        while (Done >= 0 && !ChainCopies().count(Done))
            --Done;
        if (Done >= 0) {
            fs::copy_file(ChainCopies()[Done], SysDb(), fs::copy_options::overwrite_existing);
        }
        for (int i = Done + 1; i < First; ++i) {
            SCOPED_TRACE("slot " + std::to_string(i));
            ASSERT_EQ(RunSlot(i), DBUP_OK);
            const std::string Copy = ChainFolder().path().toStdString() + "/after-" + std::to_string(i) + ".fdb";
            fs::copy_file(SysDb(), Copy, fs::copy_options::overwrite_existing);
            ChainCopies()[i] = Copy;
        }
    }
    // tools/dbschema.py diff: its lines, sorted.
    static std::vector<std::string> SchemaDiff(const std::string& From, const std::string& To) {
        QProcess P;
        P.start("python3", {"-B", QString::fromStdString(ZR_SOURCE_DIR + "/tools/dbschema.py"), "diff",
                            QString::fromStdString(From), QString::fromStdString(To)});
        EXPECT_TRUE(P.waitForFinished(300000));
        EXPECT_EQ(P.readAllStandardError().toStdString(), "");
        std::vector<std::string> Lines;
        std::istringstream In(P.readAllStandardOutput().toStdString());
        for (std::string Line; std::getline(In, Line);)
            Lines.push_back(Line);
        std::sort(Lines.begin(), Lines.end());
        return Lines;
    }

    test::SavedGlobals globals_;
    ScopedService<uAccFunction::IIBErrorEnding> ending_{std::make_unique<test::RecordingEnding>()};
    ScopedService<TScriptClock> clock_{std::make_unique<FixedScriptClock>()};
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
                              "GENGO"})
        Objects.push_back({Table, Relation(Table), false});
    for (const char* Column : {"VER_TEXT", "KYOYULOCK", "UPDATE_LOCK", "GASSAN", "DATACODE", "DATA_STATUS", "YOBI1",
                               "YOBI2", "YOBI3", "CLOUD", "READ_ONLY"})
        Objects.push_back({Column, Field("DATALIST", Column), false});
    for (const Object& O : Objects) {
        SCOPED_TRACE(O.What);
        EXPECT_EQ(Value(O.Query), O.Exists ? "1" : "0");
    }
    EXPECT_EQ(Value("SELECT REC || ' ' || MAJOR || '.' || MINOR1 || '.' || MINOR2 FROM VERSION"), "1 0.3.0");
    EXPECT_EQ(Value("SELECT COUNT(*) FROM USERCODE"), "10");
    EXPECT_EQ(Value("SELECT COUNT(*) FROM OPERATOR WHERE OPCODE=1"), "0");
    EXPECT_EQ(Value("SELECT NUM || ' ' || LOGINCODE || ' ' || JOBLEVEL FROM LOGONUSERTEST('WS01', 10000, 10, 0, "
                    "'zarumi')"),
              "1 10 9");
}

TEST_F(SystemChainTest, FromTheBaselineThroughTheFirstTenSlots) {
    const std::string Path = Value("SELECT PASNAME FROM DATALIST WHERE REC=1");
    StartAt(10);
    EXPECT_TRUE(ui_->boxes().empty());
    EXPECT_EQ(Value("SELECT LIST(REC || ':' || MAJOR || '.' || MINOR1 || '.' || MINOR2, ' ') FROM "
                    "(SELECT REC, MAJOR, MINOR1, MINOR2 FROM VERSION ORDER BY REC)"),
              "1:0.3.0 2:0.3.1 3:0.3.2 4:0.3.3 5:1.0.1 6:3.0.0 7:3.0.5 8:3.0.7 9:4.0.0 10:4.0.2 11:5.0.0");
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
        EXPECT_EQ(Value("SELECT COUNT(*) || ' ' || MIN(RECNO) || ' ' || MAX(RECNO) FROM USERCODE"), "20 1 20");
        EXPECT_EQ(Value("SELECT COUNT(*) FROM USERCODE WHERE RECNO>10 AND NAME='' AND DATATYPE=0 AND CODETYPE=0 "
                        "AND INIDAT1='' AND INIDAT8=''"),
                  "10");
        EXPECT_EQ(Value("SELECT NAME FROM USERCODE WHERE RECNO=10"), "十");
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
    for (const Case& C : {Case{40, true}, Case{41, false}}) {
        SCOPED_TRACE(std::to_string(C.Length) + " bytes");
        QTemporaryDir Short(QStringLiteral("/tmp/zr-XXXXXX"));
        ASSERT_TRUE(Short.isValid());
        std::string Link = Short.path().toStdString() + "/";
        ASSERT_LT(Link.size(), C.Length);
        Link += std::string(C.Length - Link.size(), 'd');
        fs::create_directory_symlink(Data, Link);
        SysDef.SysDir = Link;
        StartAt(9);
        ASSERT_EQ(RunSlot(9), DBUP_OK);
        EXPECT_EQ(Value("SELECT COUNT(*) FROM DATAPLACEMAN"), "100");
        EXPECT_EQ(Value("SELECT NAME || '|' || PATH || '|' || ORDERKBN FROM DATAPLACEMAN WHERE REC=0"),
                  (C.Named ? Link : std::string("標準の場所")) + "|" + Link + "|1");
        EXPECT_EQ(Value("SELECT PATH || '|' || ORDERKBN FROM DATAPLACEMAN WHERE REC=1"), Link + "01|2");
        EXPECT_EQ(Value("SELECT PATH || '|' || ORDERKBN FROM DATAPLACEMAN WHERE REC=99"), Link + "99|100");
        SysDef.SysDir = Data;
    }
    // The catalogue's slot procedure: new rows up to the count, none once it is reached.
    Exec("DELETE FROM DATALIST");
    const std::string Slots = "SELECT LIST(REC || ' ' || PATHNAME, '|') FROM SP_DATALIST_INSERT(0, '/F', 3)";
    EXPECT_EQ(Value(Slots), "1 /F/0001|2 /F/0002|3 /F/0003");
    EXPECT_EQ(Value(Slots), "");
    EXPECT_EQ(Value("SELECT LIST(REC || ' ' || PASNAME, '|') FROM DATALIST"), "1 /F/0001|2 /F/0002|3 /F/0003");
    EXPECT_EQ(Value("SELECT COUNT(*) FROM SP_DATALIST_INSERT(5, '/P', 2)"), "2");
    EXPECT_EQ(Value("SELECT LIST(DATAPLACEREC || ' ' || REC || ' ' || PASNAME, '|') FROM DATALIST_EX"),
              "5 1 /P/0001|5 2 /P/0002");
}

// The scripts of the steps whose statements depend on the installation, as a recording isql gets them.
TEST_F(SystemChainTest, ScriptsFollowTheConnectionModeAndTheInstallation) {
    const std::string Tool = tmp_.path().toStdString() + "/isql";
    const std::string Seen = tmp_.path().toStdString() + "/seen";
    {
        std::ofstream(Tool) << "#!/bin/sh\ncp \"$2\" '" << Seen << "'\neval out=\\${$#}\necho done > \"$out\"\n";
    }
    ::chmod(Tool.c_str(), 0755);
    const char* Old = std::getenv("ZR_ISQL");
    const std::string Saved = Old ? Old : "";
    ::setenv("ZR_ISQL", Tool.c_str(), 1);
    SysDef.SysDir = "/srv/Zaimu/data";
    struct Case {
        const char* Name;
        int Slot;
        byte Mode;
        byte Oem;
        std::vector<std::string> Present;
        std::vector<std::string> Absent;
    };
    const std::string Call = "SELECT * FROM SP_DATALIST_UPDATE('/SRV/ZAIMU/DATA');\r\nCOMMIT;\r\n";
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
        fs::remove(Seen);
        EXPECT_EQ(RunSlot(C.Slot), DBUP_OK);
        const std::string Script = ReadFile(Seen);
        for (const std::string& Text : C.Present)
            EXPECT_NE(Script.find(Text), std::string::npos) << Text;
        for (const std::string& Text : C.Absent)
            EXPECT_EQ(Script.find(Text), std::string::npos) << Text;
    }
    if (Old)
        ::setenv("ZR_ISQL", Saved.c_str(), 1);
    else
        ::unsetenv("ZR_ISQL");
}

} // namespace
} // namespace zr::dbupdate
