// The data-set information object on real status files and real data-set and system databases.
#include "uAccDM_fixture.h"

#include "common/one_box.h"
#include "data/uAccDataInfomation.h"
#include "platform/paths.h"
#include "platform/atomic_file.h"
#include "platform/fb/error.h"
#include "platform/cp932.h"
#include "platform/ini_file.h"

#include <QProcess>

namespace zr::testdm {
namespace {

namespace fs = std::filesystem;

// Fixture for the data-set information tests. SetUp runs the base setup first, then clears the
// global AccInf and sets SysDef.AppVersion to 12, so each test starts from the same global state
// whatever an earlier test left behind.
class DataInfoTest : public DataModuleTest {
protected:
    void SetUp() override {
        DataModuleTest::SetUp();
        AccInf = TACCINF{};
        SysDef.AppVersion = 12;
    }
    // Kept for the whole test so that, while it lives, an IDataInfomation requested through the
    // maker comes out as the real TDataInfomation.
    ScopedService<Maker<IDataInfomation>> infoMaker{makerOf<IDataInfomation, TDataInfomation>()};
    // A data set with its basic information row.
    std::string makeCompany(const std::string& name) {
        const std::string folder = makeDataSet(name);
        execSql(folder + "/rarev.uvu",
                "INSERT INTO ACCDEF1 (REC, ENTTEXT, DATATYPE, CODETYPE, SCODE1, SKANA, SHOUGOU, NENDO, KISHU, KIMATU, "
                "TANTOU, SITEN, BUMON) VALUES (1, '登録名', 1, 1, 'C001', 'テストショウジ', 'テスト商事', 3, "
                "'2024-04-01', '2025-03-31', 7, 0, 0)");
        return folder;
    }
    // Raw bytes, so the tests can check encoding, line endings and key order exactly rather than
    // only values.
    static std::string bytesOf(const std::string& path) {
        std::string bytes;
        readWholeFile(path, bytes);
        return bytes;
    }
    // Converts to CP932 before writing, so a hand-made file is in the same encoding the class
    // writes; the folder is created first because the atomic write needs it to exist.
    static void writeStatus(const std::string& folder, const std::string& utf8) {
        fs::create_directories(folder);
        writeFileAtomically(folder + "/vqacc.ini", cp932::fromUtf8(utf8));
    }
    static std::string key(const std::string& folder, const std::string& section, const std::string& name) {
        return IniFile(folder + "/vqacc.ini").readString(section, name, "<none>");
    }
};

// Every field differs from a fresh record, so a round trip that dropped any one field would fail.
// OPCODE is 0 while OPERATOR has a name, which shows that a name without a code is not written.
TDataInfomationRec fullRecord() {
    TDataInfomationRec r;
    r.STATUS = 4;
    r.OPCODE = 0;
    r.OPERATOR = "書かれない人";
    r.SHARE_STATUS = 2;
    r.SHARE_OPCODE = 100012;
    r.SHARE_OPERATOR = "持出者";
    r.UPDATE_LOCK = 1;
    r.READ_ONLY = 0;
    r.DATALISTNAME = "①登録名～";
    r.CODE = "C-01";
    r.DATAKBN = 3;
    r.CODEKBN = 2;
    r.SHOUGOU = "医療法人テスト会";
    r.KANA = "ｲﾘｮｳﾎｳｼﾞﾝ";
    r.NENDO = 5;
    r.KISHU = "2024/04/01";
    r.KIMATU = "2025/03/31";
    r.TANTO = 7;
    r.SITEN = 1;
    r.SITENCNT = 2;
    r.BUMON = 1;
    r.BUMONCNT = 3;
    r.SIWAKE = 120;
    r.TOTALSIWAKE = 130;
    r.VerMajor = 12;
    r.VerMinor1 = 0;
    r.VerMinor2 = 3;
    r.VERSION2 = "20版";
    r.GASSANKBN = 1;
    r.USEMYNUMBER = 1;
    r.CLOUD_SHARE = 1;
    return r;
}

// Expects an exact byte image: CP932, CRLF, the DATASTS section before DATAINFO, and a fixed key
// order within each section.
TEST_F(DataInfoTest, WriteIniFileWritesCp932CrLfInKeyOrderAndReadsBack) {
    const std::string folder = sysDir + "/0001";
    fs::create_directories(folder);
    const TDataInfomationRec rec = fullRecord();
    TDataInfomation info;
    // An empty section name writes both sections.
    info.WriteIniFile(folder, "", rec);
    // The object also keeps the record it last wrote.
    EXPECT_EQ(info.DataInfo, rec);
    // OPCODE and OPERATOR are missing from the image because OPCODE is 0. VerMajor, VerMinor1 and
    // VerMinor2 (12, 0, 3) are joined into the single key VERSION1=12.0.3.
    EXPECT_EQ(bytesOf(folder + "/vqacc.ini"),
              cp932::fromUtf8("[DATASTS]\r\nSTATUS=4\r\nSHARE_STATUS=2\r\nSHARE_OPCODE=100012\r\nSHARE_OPERATOR=持出者\r\n"
                              "UPDATE_LOCK=1\r\nREAD_ONLY=0\r\n"
                              "[DATAINFO]\r\nDATALISTNAME=①登録名～\r\nCODE=C-01\r\nDATAKBN=3\r\nCODEKBN=2\r\n"
                              "SHOUGOU=医療法人テスト会\r\nKANA=ｲﾘｮｳﾎｳｼﾞﾝ\r\nNENDO=5\r\nKISHU=2024/04/01\r\n"
                              "KIMATU=2025/03/31\r\nTANTO=7\r\nSITEN=1\r\nSITENCNT=2\r\nBUMON=1\r\nBUMONCNT=3\r\n"
                              "SIWAKE=120\r\nTOTALSIWAKE=130\r\nVERSION1=12.0.3\r\nVERSION2=20版\r\nGASSANKBN=1\r\n"
                              "USEMYNUMBER=1\r\nCLOUD_SHARE=1\r\n"));
    TDataInfomationRec back;
    // ReadIniFile takes (host, folder, record), while WriteIniFile takes (folder, section,
    // record). A 1 here comes from a folder that has a status file but no database.
    EXPECT_EQ(info.ReadIniFile("", folder, back), 1);
    TDataInfomationRec expected = rec;
    expected.OPERATOR.clear();   // an operator without a code is not kept
    EXPECT_EQ(back, expected);

    // One section alone: the other stays as it was, an operator with a code is written.
    TDataInfomationRec inUse;
    inUse.STATUS = 2;
    inUse.OPCODE = 100001;
    inUse.OPERATOR = "担当者一";
    // Only DATASTS is rewritten from inUse. The DATAINFO keys written earlier are left in place,
    // as the SHOUGOU and TOTALSIWAKE checks show.
    info.WriteIniFile(folder, "DATASTS", inUse);
    ASSERT_EQ(info.ReadIniFile("", folder, back), 1);
    EXPECT_EQ(back.STATUS, 2);
    EXPECT_EQ(back.OPCODE, 100001);
    EXPECT_EQ(back.OPERATOR, "担当者一");
    // inUse set no share state or share operator: the share state reads back as 1, and no
    // SHARE_OPCODE key is written.
    EXPECT_EQ(back.SHARE_STATUS, 1);
    EXPECT_EQ(key(folder, "DATASTS", "SHARE_OPCODE"), "<none>");
    EXPECT_EQ(back.SHOUGOU, rec.SHOUGOU);
    EXPECT_EQ(back.TOTALSIWAKE, 130);

    // The catalogue modes and an empty folder write nothing.
    const std::string before = bytesOf(folder + "/vqacc.ini");
    // Data place kinds 1 and 2 are the catalogue modes. Every writer below must leave the file
    // byte for byte as it was.
    for (byte place : {byte(1), byte(2)}) {
        info.DataPlaceKbn = place;
        info.WriteIniFile(folder, "", rec);
        info.WriteDataStatus(folder, 5);
        info.WriteShareStatus(folder, 2);
        info.WriteIniValue(folder, "DATASTS", "STATUS", TAccValue::Int(9), false);
        info.UpdateIniFile(folder, "DATASTS");
    }
    EXPECT_EQ(bytesOf(folder + "/vqacc.ini"), before);
    info.DataPlaceKbn = 0;
    // With an empty folder name the write would land in the current directory; checking for a
    // stray vqacc.ini there shows that nothing was written at all.
    info.WriteIniFile("", "", rec);
    EXPECT_FALSE(fs::exists("vqacc.ini"));
    // None of these writes may raise a message box.
    EXPECT_TRUE(ui->boxes().empty());
}

// Bad or unusual values in a status file never make a read fail: each case below returns 1 and
// falls back to a default or a partial value.
TEST_F(DataInfoTest, StatusFileReadsAreLenient) {
    struct Case {
        std::string file;
        std::function<void(const TDataInfomationRec&)> check;
    };
    // Each case pairs the raw file text with the checks to run on the record read from it.
    const std::vector<Case> cases = {
        {"[DATASTS]\r\nSTATUS=abc\r\nOPCODE=\r\n", [](const auto& r) {
             // A non-numeric STATUS falls back to 1, and an empty OPCODE reads as 0.
             EXPECT_EQ(r.STATUS, 1);
             EXPECT_EQ(r.OPCODE, 0);
         }},
        {"[DATASTS]\r\nSTATUS=0x0A\r\nSHARE_STATUS=\r\n", [](const auto& r) {   // decimal only
             EXPECT_EQ(r.STATUS, 1);
             EXPECT_EQ(r.SHARE_STATUS, 1);
         }},
        {"[DATASTS]\r\nSTATUS=266\r\n[DATAINFO]\r\nGASSANKBN=258\r\n", [](const auto& r) {   // low 8 bits
             EXPECT_EQ(r.STATUS, 10);
             EXPECT_EQ(r.GASSANKBN, 2);
         }},
        {"[DATAINFO]\r\nVERSION1=12.0.3\r\n", [](const auto& r) {
             EXPECT_EQ(r.VerMajor, 12);
             EXPECT_EQ(r.VerMinor1, 0);
             EXPECT_EQ(r.VerMinor2, 3);
         }},
        {"[DATAINFO]\r\nVERSION1=11.x.2\r\n", [](const auto& r) {
             EXPECT_EQ(r.VerMajor, 11);
             EXPECT_EQ(r.VerMinor1, 0);
             EXPECT_EQ(r.VerMinor2, 2);
         }},
        {"[DATAINFO]\r\nDATALISTNAME=\r\nSHOUGOU=ABC\r\nNENDO=-3\r\n", [](const auto& r) {
             EXPECT_EQ(r.DATALISTNAME, "ABC");
             EXPECT_EQ(r.NENDO, -3);
         }},
        {"[datasts]\r\nstatus=6\r\noperator=小文字\r\nopcode=5\r\n", [](const auto& r) {   // names in any case
             EXPECT_EQ(r.STATUS, 6);
             EXPECT_EQ(r.OPCODE, 5);
             EXPECT_EQ(r.OPERATOR, "小文字");
         }},
    };
    TDataInfomation info;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].file);
        // Each case gets its own folder; "lenient0" is reused below for the other data place kind.
        const std::string folder = sysDir + "/lenient" + std::to_string(i);
        writeStatus(folder, cases[i].file);
        TDataInfomationRec r;
        // Starting from 99 shows that STATUS is overwritten on every read and not left as it was.
        r.STATUS = 99;
        EXPECT_EQ(info.ReadIniFile("", folder, r), 1);
        cases[i].check(r);
    }
    // Neither database nor status file: 0 and a cleared record; no folder at all: 1 at once.
    TDataInfomationRec r = fullRecord();
    fs::create_directories(sysDir + "/empty");
    EXPECT_EQ(info.ReadIniFile("", sysDir + "/empty", r), 0);
    EXPECT_EQ(r, TDataInfomationRec{});
    r = fullRecord();
    EXPECT_EQ(info.ReadIniFile("", "", r), 1);
    EXPECT_EQ(r, TDataInfomationRec{});
    // Another data place kind gives a cleared record.
    info.DataPlaceKbn = 3;
    r = fullRecord();
    EXPECT_EQ(info.ReadIniFile("", sysDir + "/lenient0", r), 1);
    EXPECT_EQ(r, TDataInfomationRec{});
}

TEST_F(DataInfoTest, StateWritesKeepOrDropTheOperator) {
    const std::string folder = sysDir + "/0002";
    // The DATAINFO key is there to show that status writes leave the other section alone.
    writeStatus(folder, "[DATASTS]\r\nSTATUS=1\r\nSHARE_STATUS=1\r\n[DATAINFO]\r\nSHOUGOU=残る\r\n");
    TDataInfomation info;
    // Going into state 4 records the current operator's code and name next to the state.
    info.WriteDataStatus(folder, 4);
    EXPECT_EQ(key(folder, "DATASTS", "STATUS"), "4");
    EXPECT_EQ(key(folder, "DATASTS", "OPCODE"), "100001");
    EXPECT_EQ(key(folder, "DATASTS", "OPERATOR"), "担当者一");
    // Going back to state 1 removes both operator keys, not just the state.
    info.WriteDataStatus(folder, 1);
    EXPECT_EQ(key(folder, "DATASTS", "STATUS"), "1");
    EXPECT_EQ(key(folder, "DATASTS", "OPCODE"), "<none>");
    EXPECT_EQ(key(folder, "DATASTS", "OPERATOR"), "<none>");

    // ChangeShareStatus returns 1 only when it changes the state. It returns 0 when the state is
    // already set, and 0 for state 3. Going back to 1 removes the share operator keys.
    EXPECT_EQ(info.ChangeShareStatus(folder, 2), 1);
    EXPECT_EQ(key(folder, "DATASTS", "SHARE_STATUS"), "2");
    EXPECT_EQ(key(folder, "DATASTS", "SHARE_OPCODE"), "100001");
    EXPECT_EQ(key(folder, "DATASTS", "SHARE_OPERATOR"), "担当者一");
    EXPECT_EQ(info.ChangeShareStatus(folder, 2), 0);   // already so
    EXPECT_EQ(info.ChangeShareStatus(folder, 3), 0);   // no such state
    EXPECT_EQ(info.ChangeShareStatus(folder, 1), 1);
    EXPECT_EQ(key(folder, "DATASTS", "SHARE_OPCODE"), "<none>");

    // With the last argument false the value is written. With the last argument true and value 0
    // the key is removed; SHOUGOU in the same section is kept.
    info.WriteIniValue(folder, "DATAINFO", "TANTO", TAccValue::Int(9), false);
    EXPECT_EQ(key(folder, "DATAINFO", "TANTO"), "9");
    info.WriteIniValue(folder, "DATAINFO", "TANTO", TAccValue::Int(0), true);
    EXPECT_EQ(key(folder, "DATAINFO", "TANTO"), "<none>");
    EXPECT_EQ(key(folder, "DATAINFO", "SHOUGOU"), "残る");

    // UpdateIniFile of the state section resets it.
    info.WriteDataStatus(folder, 6);
    // This folder has no database. Resetting DATASTS writes exactly STATUS=1, SHARE_STATUS=1,
    // UPDATE_LOCK=0 and READ_ONLY=0 in that order, over the earlier state 6, and leaves DATAINFO
    // untouched.
    info.UpdateIniFile(folder, "DATASTS");
    EXPECT_EQ(bytesOf(folder + "/vqacc.ini"),
              cp932::fromUtf8("[DATASTS]\r\nSTATUS=1\r\nSHARE_STATUS=1\r\nUPDATE_LOCK=0\r\nREAD_ONLY=0\r\n"
                              "[DATAINFO]\r\nSHOUGOU=残る\r\n"));
    // A folder that is not there is an error for a writer.
    EXPECT_THROW(info.WriteDataStatus(sysDir + "/gone", 4), IniError);
}

TEST_F(DataInfoTest, ConnectMarksInUseAndDisconnectFreesInStandAloneMode) {
    const std::string folder = makeCompany("0003");
    const std::string db = folder + "/rarev.uvu";
    // The flags, rows and registry entries below fill the summary checked after connecting. Both
    // SISETUMST rows, the BUMONMST row and the two ACCREG settings all show up in the expected
    // values.
    execSql(db, "UPDATE ACCDEF1 SET SITEN=1, BUMON=1, DATALOCK=1, READ_ONLY=1, CLOUD_LINE=3");
    execSql(db, "INSERT INTO SISETUMST (SCODE, SNAME, SIWAKECOUNT) VALUES ('01', '本店', 5)");
    execSql(db, "INSERT INTO SISETUMST (SCODE, SNAME, SIWAKECOUNT) VALUES ('02', '支店', 7)");
    execSql(db, "INSERT INTO BUMONMST (BCODE, BNAME) VALUES ('10', '営業部')");
    execSql(db, "INSERT INTO SIWAKE (REC, DELFLG, TAISHAKU, KCODE, R_KCODE, SCODE) VALUES (1, 1, 1, '', '', '01')");
    execSql(db, "INSERT INTO ACCREG (AGROUP, ACODE, ATYPE, ATEXT) VALUES ('基本設定', '合算データ区分', '整数', '2')");
    execSql(db, "INSERT INTO ACCREG (AGROUP, ACODE, ATYPE, ATEXT) VALUES ('基本設定', '＃USE', '整数', '1')");

    // Empty host with mode 1 is stand-alone. Connecting marks the data set in use (state 2) by the
    // current operator and writes the summary from the database.
    ASSERT_TRUE(dm->fnAccDatConnected("", folder, 1));
    TDataInfomation info;
    TDataInfomationRec r;
    ASSERT_EQ(info.ReadIniFile("", folder, r), 1);
    EXPECT_EQ(r.STATUS, 2);
    EXPECT_EQ(r.OPCODE, 100001);
    EXPECT_EQ(r.OPERATOR, "担当者一");
    EXPECT_EQ(r.DATALISTNAME, "登録名");
    EXPECT_EQ(r.CODE, "C001");
    EXPECT_EQ(r.SHOUGOU, "テスト商事");
    EXPECT_EQ(r.KANA, "テストショウジ");
    EXPECT_EQ(r.NENDO, 3);
    EXPECT_EQ(r.KISHU, "2024/04/01");
    EXPECT_EQ(r.KIMATU, "2025/03/31");
    EXPECT_EQ(r.TANTO, 7);
    // The counts follow the rows inserted above: two SISETUMST rows and one BUMONMST row, with
    // SIWAKE 12 = 5 + 7 from their SIWAKECOUNT values.
    EXPECT_EQ(r.SITENCNT, 2);
    EXPECT_EQ(r.BUMONCNT, 1);
    EXPECT_EQ(r.SIWAKE, 12);
    EXPECT_EQ(r.TOTALSIWAKE, 13);
    EXPECT_EQ(r.UPDATE_LOCK, 1);
    EXPECT_EQ(r.READ_ONLY, 1);
    EXPECT_EQ(r.CLOUD_SHARE, 1);
    EXPECT_EQ(r.GASSANKBN, 2);
    EXPECT_EQ(r.USEMYNUMBER, 1);
    EXPECT_EQ(r.VerMajor, 12);
    EXPECT_EQ(r.VERSION2, "20版");
    // Connecting leaves the data database open.
    EXPECT_TRUE(dm->IBDatabaseDAT.connected());

    // Disconnecting frees the data set (state 1, both operator keys removed) and keeps the
    // summary.
    EXPECT_TRUE(dm->AccDatDisconnect(folder, 1, 0));
    ASSERT_EQ(info.ReadIniFile("", folder, r), 1);
    EXPECT_EQ(r.STATUS, 1);
    EXPECT_EQ(key(folder, "DATASTS", "OPCODE"), "<none>");
    EXPECT_EQ(key(folder, "DATASTS", "OPERATOR"), "<none>");
    EXPECT_EQ(r.SHOUGOU, "テスト商事");

    // A status file that went missing beside its database is made again by a read.
    fs::remove(folder + "/vqacc.ini");
    ASSERT_EQ(info.ReadIniFile("", folder, r), 1);
    EXPECT_TRUE(fs::exists(folder + "/vqacc.ini"));
    EXPECT_EQ(r.STATUS, 1);
    EXPECT_EQ(r.DATALISTNAME, "登録名");
    EXPECT_FALSE(dm->IBDatabaseDAT.connected());

    // The information read by path, without any status write.
    const std::string stamp = bytesOf(folder + "/vqacc.ini");
    TDataInfomationRec byPath;
    EXPECT_EQ(info.GetDataInfoRecByPath(folder, byPath), 1);
    EXPECT_EQ(byPath.SHOUGOU, "テスト商事");
    EXPECT_EQ(byPath.STATUS, 1);
    EXPECT_EQ(info.GetDataInfoRecByPath(sysDir + "/none", byPath), 0);
    EXPECT_EQ(bytesOf(folder + "/vqacc.ini"), stamp);
    EXPECT_TRUE(ui->boxes().empty());
}

TEST_F(DataInfoTest, UpdateDataInfomationShortensTheNameAndWritesTheFlags) {
    const std::string folder = makeCompany("0004");
    TDataInfomation info;
    TDataInfomationRec r;
    // 41 bytes: the cut at 40 falls inside the last double-byte character.
    r.DATALISTNAME = "A" + [] {
        std::string s;
        for (int i = 0; i < 20; ++i)
            s += "あ";
        return s;
    }();
    r.UPDATE_LOCK = 1;
    r.READ_ONLY = 1;
    // The shortened name is stored both in the record and in ACCDEF1.ENTTEXT. UPDATE_LOCK goes to
    // DATALOCK, READ_ONLY is written, VerMajor is filled in, and the database is closed again.
    EXPECT_TRUE(info.UpdateDataInfomation("", folder, r));
    std::string expected = "A";
    for (int i = 0; i < 19; ++i)
        expected += "あ";
    EXPECT_EQ(r.DATALISTNAME, expected);
    EXPECT_EQ(r.VerMajor, 12);
    EXPECT_EQ(querySql(folder + "/rarev.uvu", "SELECT ENTTEXT FROM ACCDEF1"), expected);
    EXPECT_EQ(querySql(folder + "/rarev.uvu", "SELECT DATALOCK FROM ACCDEF1"), "1");
    EXPECT_EQ(querySql(folder + "/rarev.uvu", "SELECT READ_ONLY FROM ACCDEF1"), "1");
    EXPECT_FALSE(dm->IBDatabaseDAT.connected());

    // A blank name keeps the registered one.
    r.DATALISTNAME = "　 ";
    r.READ_ONLY = 0;
    EXPECT_TRUE(info.UpdateDataInfomation("", folder, r));
    EXPECT_EQ(r.DATALISTNAME, expected);
    EXPECT_EQ(querySql(folder + "/rarev.uvu", "SELECT READ_ONLY FROM ACCDEF1"), "0");
    EXPECT_TRUE(ui->boxes().empty());
}

// Covers the name rule directly. Spaces of both widths are trimmed from both ends, a 41-byte name
// is cut back to a whole character, a blank name falls back to the trimmed current name, and two
// empty names give an empty name.
TEST(StoredDataListName, TrimsCutsAndKeepsTheCurrentNameForABlankOne) {
    std::string twenty;
    for (int i = 0; i < 20; ++i)
        twenty += "あ";
    std::string nineteen;
    for (int i = 0; i < 19; ++i)
        nineteen += "あ";
    struct Case {
        std::string name, current, expected;
    };
    for (const Case& c : std::vector<Case>{{"登録名", "前の名前", "登録名"},
                                           {" 登録名　 ", "", "登録名"},
                                           {"A" + twenty, "", "A" + nineteen},   // 41 bytes: cut inside the last
                                           {"　 ", "前の名前　", "前の名前"},
                                           {"", "", ""}}) {
        SCOPED_TRACE(c.name + " / " + c.current);
        EXPECT_EQ(StoredDataListName(c.name, c.current), c.expected);
    }
}

TEST_F(DataInfoTest, UpdateIniFileRefreshesFromTheDataSet) {
    const std::string folder = makeCompany("0006");
    writeStatus(folder, "[DATASTS]\r\nSTATUS=5\r\nOPCODE=100002\r\nOPERATOR=別人\r\n[DATAINFO]\r\nSHOUGOU=古い名\r\n");
    TDataInfomation info;
    // Refreshing DATAINFO rebuilds the summary from the database (including VERSION1 12.0.0). It
    // keeps the state 5 and the other operator in DATASTS, and closes the database afterwards.
    info.UpdateIniFile(folder, "DATAINFO");
    EXPECT_EQ(key(folder, "DATAINFO", "SHOUGOU"), "テスト商事");
    EXPECT_EQ(key(folder, "DATAINFO", "VERSION1"), "12.0.0");
    EXPECT_EQ(key(folder, "DATASTS", "STATUS"), "5");   // the state is not touched
    EXPECT_FALSE(dm->IBDatabaseDAT.connected());

    // The whole file, through a connect and disconnect cycle: free again.
    info.UpdateIniFile(folder, "");
    EXPECT_EQ(key(folder, "DATASTS", "STATUS"), "1");
    EXPECT_EQ(key(folder, "DATASTS", "OPCODE"), "<none>");
    EXPECT_EQ(key(folder, "DATAINFO", "DATALISTNAME"), "登録名");

    // A data set that does not open keeps the summary it had.
    fs::rename(folder + "/rarev.uvu", folder + "/moved.uvu");
    ui->answer(mrOk);
    info.UpdateIniFile(folder, "DATAINFO");
    EXPECT_EQ(ui->boxes().size(), 1u);
    EXPECT_EQ(key(folder, "DATAINFO", "SHOUGOU"), "テスト商事");
}

// A data set without the READ_ONLY column and with version 11.1 is still read, with READ_ONLY as
// 0, and the name update still succeeds without a box.
TEST_F(DataInfoTest, OlderDataSetsWithoutTheReadOnlyColumnAreReadAndUpdated) {
    const std::string folder = makeCompany("0007");
    execSql(folder + "/rarev.uvu", "ALTER TABLE ACCDEF1 DROP READ_ONLY");
    execSql(folder + "/rarev.uvu", "UPDATE ACCVERSION SET MAJOR=11, MINOR1=1");
    TDataInfomation info;
    TDataInfomationRec r;
    ASSERT_EQ(info.GetDataInfoRecByPath(folder, r), 1);
    EXPECT_EQ(r.VerMajor, 11);
    EXPECT_EQ(r.VerMinor1, 1);
    EXPECT_EQ(r.READ_ONLY, 0);
    r.DATALISTNAME = "旧版の名";
    r.READ_ONLY = 1;
    EXPECT_TRUE(info.UpdateDataInfomation("", folder, r));
    EXPECT_EQ(querySql(folder + "/rarev.uvu", "SELECT ENTTEXT FROM ACCDEF1"), "旧版の名");
    EXPECT_TRUE(ui->boxes().empty());
}

// A database error during the read is not shown to the user. It reaches the caller as fb::FbError
// with the database status code, and the connection and transaction are both closed by then.
TEST_F(DataInfoTest, DynamicSqlErrorOfTheReadPassesToTheCallerUnreported) {
    const std::string folder = makeCompany("0008");
    execSql(folder + "/rarev.uvu", "ALTER TABLE ACCDEF1 DROP SKANA");
    TDataInfomation info;
    TDataInfomationRec r;
    try {
        info.GetDataInfoRecByPath(folder, r);
        ADD_FAILURE() << "no error passed on";
    } catch (const fb::FbError& e) {
        EXPECT_EQ(e.statusCode(), 335544569);
    }
    EXPECT_TRUE(ui->boxes().empty());
    EXPECT_FALSE(dm->IBDatabaseDAT.connected());
    EXPECT_FALSE(dm->IBTransactionDAT.active());
}

TEST_F(DataInfoTest, VersionNames) {
    TDataInfomation info;
    struct Case {
        std::int32_t major, minor;
        std::string name;
    };
    // Each call starts from "old", so every case also shows that the name is always overwritten.
    for (const Case& c : std::vector<Case>{{0, 5, "評価版"}, {0, 0, "0.0"}, {12, 0, "20版"}, {1, 0, "09版"}, {99, 1, "99.1"}}) {
        std::string name = "old";
        info.GetVersionName(c.major, c.minor, name);
        EXPECT_EQ(name, c.name) << c.major << "." << c.minor;
    }
}

// ---- shared data -------------------------------------------------------------------------------------

class SharedDataTest : public DataInfoTest {
protected:
    // The status file written here gives SHOUGOU "共有商事", while the database holds "テスト商事", so a
    // copied status file can be told apart from one rebuilt from the database. memo.txt must not
    // travel with the data; the local folder is not created beforehand.
    void SetUp() override {
        DataInfoTest::SetUp();
        shared = makeCompany("kyoyu");
        local = root + "/local/0001";
        TDataInfomationRec r;
        r.SHOUGOU = "共有商事";
        TDataInfomation().WriteIniFile(shared, "", r);
        writeFileAtomically(shared + "/memo.txt", "not part of the data set");
    }
    std::string shared, local;
};

TEST_F(SharedDataTest, GetKyoyuDataCopiesDatabaseAndStatusFileAndMarksBothSides) {
    TDataInfomation info;
    // The first take-out returns 1. Both sides end free (STATUS 1) but marked as taken out
    // (SHARE_STATUS 2) by the current operator, and both keep the shared status file's SHOUGOU.
    EXPECT_EQ(info.GetKyoyuData(shared, local, 0), 1);
    EXPECT_EQ(bytesOf(local + "/rarev.uvu"), bytesOf(shared + "/rarev.uvu"));
    EXPECT_FALSE(fs::exists(local + "/memo.txt"));
    for (const std::string& folder : {shared, local}) {
        SCOPED_TRACE(folder);
        EXPECT_EQ(key(folder, "DATASTS", "STATUS"), "1");
        EXPECT_EQ(key(folder, "DATASTS", "OPCODE"), "<none>");
        EXPECT_EQ(key(folder, "DATASTS", "SHARE_STATUS"), "2");
        EXPECT_EQ(key(folder, "DATASTS", "SHARE_OPCODE"), "100001");
        EXPECT_EQ(key(folder, "DATASTS", "SHARE_OPERATOR"), "担当者一");
        EXPECT_EQ(key(folder, "DATAINFO", "SHOUGOU"), "共有商事");
    }
    // Taken out already: the files come again, the marks stay, and the answer is "not taken out".
    fs::remove(local + "/rarev.uvu");
    // The same operator taking the data out again gets -1. The database missing from the local
    // folder is copied again, and the share marks stay.
    EXPECT_EQ(info.GetKyoyuData(shared, local, 0), -1);
    EXPECT_TRUE(fs::exists(local + "/rarev.uvu"));
    EXPECT_EQ(key(shared, "DATASTS", "SHARE_STATUS"), "2");

    // Stored back after work on the local copy: the shared database has the change, both sides are home.
    execSql(local + "/rarev.uvu", "UPDATE ACCDEF1 SET SHOUGOU='更新後'");
    // Storing back copies the local database over the shared one and clears the share marks on
    // both sides.
    EXPECT_EQ(info.PutKyoyuData(shared, local, 0), 1);
    EXPECT_EQ(querySql(shared + "/rarev.uvu", "SELECT SHOUGOU FROM ACCDEF1"), "更新後");
    for (const std::string& folder : {shared, local}) {
        SCOPED_TRACE(folder);
        EXPECT_EQ(key(folder, "DATASTS", "STATUS"), "1");
        EXPECT_EQ(key(folder, "DATASTS", "SHARE_STATUS"), "1");
        EXPECT_EQ(key(folder, "DATASTS", "SHARE_OPCODE"), "<none>");
    }
    EXPECT_TRUE(ui->boxes().empty());
}

TEST_F(SharedDataTest, GetKyoyuDataRefusesDamagedOrUnreachableSharedData) {
    TDataInfomation info;
    // State 10 on the shared side is refused. Silent mode returns -1; otherwise a runtime_error
    // carries the message. Nothing is copied and the state stays 10.
    info.WriteDataStatus(shared, 10);
    EXPECT_EQ(info.GetKyoyuData(shared, local, 1), -1);
    try {
        info.GetKyoyuData(shared, local, 0);
        ADD_FAILURE() << "no error raised";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "共有サーバー上のデータが破損しているため、共有データの取得を中止します。\r"
                               "データのバックアップを行っている場合は、適正な方法で破損前の状態へ戻して下さい。");
    }
    EXPECT_FALSE(fs::exists(local + "/rarev.uvu"));
    EXPECT_EQ(key(shared, "DATASTS", "STATUS"), "10");

    const std::string gone = root + "/nowhere/0009";
    // A shared folder that does not exist gives 0 when silent and an exception otherwise.
    EXPECT_EQ(info.GetKyoyuData(gone, local, 1), 0);
    try {
        info.GetKyoyuData(gone, local, 0);
        ADD_FAILURE() << "no error raised";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "共有サーバーが起動していない、接続が切断されている \r"
                               "または 共有サーバー上のデータ領域が削除された可能性があります。\r処理を中止します。");
    }
    // A local folder that cannot be made.
    writeFileAtomically(root + "/blocker", "a file");
    // A plain file in the way makes creating the local folder fail. Non-silent mode shows one
    // warning and returns 0, and silent mode returns 0 without adding a box.
    ui->answer(mrYes);
    EXPECT_EQ(info.GetKyoyuData(shared, root + "/blocker/0001", 0), 0);
    ASSERT_TRUE(IsOneBox(*ui, {.type = MsgDlgType::Warning,
                               .text = "\"" + root + "/blocker/0001\"の作成に失敗しました。"}));
    EXPECT_EQ(info.GetKyoyuData(shared, root + "/blocker/0001", 1), 0);
    EXPECT_EQ(ui->boxes().size(), 1u);
}

TEST_F(SharedDataTest, PutKyoyuDataThatCannotCopyTheDatabaseFailsAndKeepsTheLocalCopy) {
    TDataInfomation info;
    ASSERT_EQ(info.GetKyoyuData(shared, local, 1), 1);
    const std::string localDb = bytesOf(local + "/rarev.uvu");

    // The shared database's place is taken by a folder: the status file could be written, the database not.
    // Silent as at close, the failed copy is still shown: the operator must know the share kept the old copy.
    fs::remove(shared + "/rarev.uvu");
    fs::create_directories(shared + "/rarev.uvu");
    ui->answer(mrOk);
    EXPECT_EQ(info.PutKyoyuData(shared, local, 1), 0);
    EXPECT_EQ(bytesOf(local + "/rarev.uvu"), localDb);
    EXPECT_EQ(key(local, "DATASTS", "SHARE_STATUS"), "2");
    EXPECT_EQ(key(shared, "DATASTS", "SHARE_STATUS"), "2");
    EXPECT_EQ(key(shared, "DATASTS", "STATUS"), "1");
    ASSERT_TRUE(IsOneBox(*ui, {.type = MsgDlgType::Error,
                               .textContains = "複写・移動できませんでした。<" + local + "/rarev.uvu->" + shared +
                                               "/rarev.uvu>"}));
    EXPECT_TRUE(fs::is_directory(shared + "/rarev.uvu")) << "the shared side is unchanged";
    ui->clear();

    // The shared folder's place is taken by a file: nothing on that side can be written.
    fs::remove_all(shared);
    writeFileAtomically(shared, "not a folder");
    ui->answer(mrOk).answer(mrOk);
    EXPECT_EQ(info.PutKyoyuData(shared, local, 0), 0);
    ASSERT_EQ(ui->boxes().size(), 2u);
    EXPECT_EQ(ui->boxes()[0].type, MsgDlgType::Information);
    EXPECT_EQ(ui->boxes()[0].text, "共有サーバー上のデータ領域が削除された可能性があります。\r"
                                   "現在の領域設定情報でデータ領域を作成します。");
    EXPECT_EQ(ui->boxes()[1].type, MsgDlgType::Error);
    EXPECT_EQ(ui->boxes()[1].text.rfind("複写・移動できませんでした。<" + local + "/rarev.uvu->", 0), 0u);
    EXPECT_EQ(bytesOf(local + "/rarev.uvu"), localDb);
    EXPECT_EQ(key(local, "DATASTS", "SHARE_STATUS"), "2");
    EXPECT_EQ(key(local, "DATASTS", "STATUS"), "1");
    EXPECT_EQ(bytesOf(shared), "not a folder");
}

TEST_F(SharedDataTest, StoreBackIntoAProtectedFolderIsRefusedInTheGuardsWords) {
    TDataInfomation info;
    ASSERT_EQ(info.GetKyoyuData(shared, local, 1), 1);
    const std::string sharedDb = bytesOf(shared + "/rarev.uvu");
    execSql(local + "/rarev.uvu", "UPDATE ACCDEF1 SET SHOUGOU='手元の作業'");
    // A fresh folder of this test only: the protected list lives as long as the process.
    paths::addProtectedFolder(shared);
    ui->answer(mrOk);
    EXPECT_EQ(info.PutKyoyuData(shared, local, 1), 0);
    ASSERT_TRUE(IsOneBox(*ui, {.type = MsgDlgType::Error,
                               .text = "指定ディレクトリ[" + local + "->" + shared + "]の複写・移動はできません。 \r"}));
    EXPECT_EQ(bytesOf(shared + "/rarev.uvu"), sharedDb);
    EXPECT_EQ(key(local, "DATASTS", "SHARE_STATUS"), "2");
}

// A store-back that failed leaves the local copy as the only one with the work done on it: taking the
// data out again must not put the older shared copy over it. Another operator's look at data that is
// out gets the shared copy afresh each time.
TEST_F(SharedDataTest, TakingOutAgainKeepsTheLocalWorkOfAFailedStoreBack) {
    TDataInfomation info;
    ASSERT_EQ(info.GetKyoyuData(shared, local, 1), 1);
    const std::string sharedDb = bytesOf(shared + "/rarev.uvu");
    execSql(local + "/rarev.uvu", "UPDATE ACCDEF1 SET SHOUGOU='手元の作業'");

    // A folder in the database's place makes the store-back fail. The shared database is then put
    // back with its earlier bytes.
    fs::remove(shared + "/rarev.uvu");
    fs::create_directories(shared + "/rarev.uvu");
    ui->answer(mrOk);
    ASSERT_EQ(info.PutKyoyuData(shared, local, 1), 0);
    ASSERT_EQ(ui->boxes().size(), 1u) << "the failed store-back is shown";
    ui->clear();
    fs::remove(shared + "/rarev.uvu");
    writeFileAtomically(shared + "/rarev.uvu", sharedDb);   // the share is back as it was

    // In both silent and non-silent mode, taking out again returns -1 without an error and keeps
    // the local work.
    for (const std::int32_t silent : {1, 0}) {
        EXPECT_EQ(info.GetKyoyuData(shared, local, silent), -1) << silent;   // the share is there: no error
        EXPECT_EQ(querySql(local + "/rarev.uvu", "SELECT SHOUGOU FROM ACCDEF1"), "手元の作業") << silent;
    }
    EXPECT_EQ(key(local, "DATASTS", "SHARE_STATUS"), "2");
    // Once the share is reachable again, the store-back succeeds and carries the local work over.
    EXPECT_EQ(info.PutKyoyuData(shared, local, 1), 1);
    EXPECT_EQ(querySql(shared + "/rarev.uvu", "SELECT SHOUGOU FROM ACCDEF1"), "手元の作業");

    // Out with the first operator; the second operator's copy follows the shared one.
    ASSERT_EQ(info.GetKyoyuData(shared, local, 1), 1);
    // A second operator looking at data that is already out gets -1. Their copy is refreshed from
    // the shared database on each call, and SHARE_OPCODE keeps the first operator.
    SysDef.OpCode = 100002;
    SysDef.OpName = "担当者二";
    const std::string look = root + "/local2/0001";
    EXPECT_EQ(info.GetKyoyuData(shared, look, 1), -1);
    EXPECT_EQ(bytesOf(look + "/rarev.uvu"), bytesOf(shared + "/rarev.uvu"));
    execSql(shared + "/rarev.uvu", "UPDATE ACCDEF1 SET SHOUGOU='共有側の変更'");
    EXPECT_EQ(info.GetKyoyuData(shared, look, 1), -1);
    EXPECT_EQ(querySql(look + "/rarev.uvu", "SELECT SHOUGOU FROM ACCDEF1"), "共有側の変更");
    EXPECT_EQ(key(shared, "DATASTS", "SHARE_OPCODE"), "100001");
    EXPECT_TRUE(ui->boxes().empty());
}

TEST_F(SharedDataTest, StatusFileIsVqaccIniWhateverTheDatabaseIsCalled) {
    // Restores the global database file name on scope exit, including when an ASSERT leaves the
    // test early.
    struct KeepName {
        std::string saved = DataDbFileName;
        ~KeepName() { DataDbFileName = saved; }
    } keep;
    DataDbFileName = "kaisha.fdb";
    const std::string other = sysDir + "/kaisha";
    fs::create_directories(other);
    fs::copy_file(shared + "/rarev.uvu", other + "/kaisha.fdb");
    // A decoy ini named after the database: the status file must still be vqacc.ini, and the decoy
    // is never written or copied.
    writeFileAtomically(other + "/kaisha.ini", "not the status file");

    // A status file missing beside the database is made again, under its own name.
    TDataInfomation info;
    TDataInfomationRec r;
    ASSERT_EQ(info.ReadIniFile("", other, r), 1);
    EXPECT_EQ(r.SHOUGOU, "テスト商事");
    EXPECT_EQ(key(other, "DATASTS", "STATUS"), "1");
    EXPECT_EQ(bytesOf(other + "/kaisha.ini"), "not the status file");

    // The shared-data copy carries the database and "vqacc.ini", nothing else.
    const std::string work = root + "/local/kaisha";
    // Only kaisha.fdb and vqacc.ini are copied; the status marks and the store-back behave as for
    // the default name.
    EXPECT_EQ(info.GetKyoyuData(other, work, 0), 1);
    EXPECT_EQ(bytesOf(work + "/kaisha.fdb"), bytesOf(other + "/kaisha.fdb"));
    EXPECT_EQ(key(work, "DATASTS", "SHARE_STATUS"), "2");
    EXPECT_FALSE(fs::exists(work + "/kaisha.ini"));
    execSql(work + "/kaisha.fdb", "UPDATE ACCDEF1 SET SHOUGOU='戻した名'");
    EXPECT_EQ(info.PutKyoyuData(other, work, 0), 1);
    EXPECT_EQ(querySql(other + "/kaisha.fdb", "SELECT SHOUGOU FROM ACCDEF1"), "戻した名");
    EXPECT_EQ(key(other, "DATASTS", "SHARE_STATUS"), "1");
    EXPECT_EQ(bytesOf(other + "/kaisha.ini"), "not the status file");
    EXPECT_TRUE(ui->boxes().empty());
}

// ---- the catalogue (client/server) -------------------------------------------------------------------

TEST_F(DataInfoTest, CatalogueModeReportsALockedRowAndReadsAFreeDataSet) {
    ZR_DM_REQUIRE_SERVER(host);
    const std::string folder = makeCompany("0005");
    const std::string place = root + "/data01/0001";   // a data place outside the standard data path
    fs::create_directories(place);
    fs::copy_file(folder + "/rarev.uvu", place + "/rarev.uvu");
    // Mode 1 with a host name is client/server; reads with DataPlaceKbn 1 go through the system
    // database catalogue.
    ConnectMode = 1;
    SysDef.HostName = host;
    const std::string def = host + ":" + sysDbPath();
    // Operator 12 in group 10000 holds the DATALOCK of both catalogue rows. The expected OPCODE
    // 100000012 matches 10000 × 10000 + 12.
    execSql(def, "INSERT INTO OPERATOR (GROUPID, OPCODE, OPNAME, JOBLEVEL) VALUES (10000, 12, '担当十二', 5)");
    execSql(def, "INSERT INTO DATALIST (REC, GROUPID, ENTTEXT, SHOUGOU, PASNAME, DATATYPE, CODETYPE, NENDO, KISHU, "
                 "KIMATU, DATALOCK, TANTOU, UPDATE_LOCK, VER_TEXT, VER_MAJOR, VER_MINOR1, VER_MINOR2, CLOUD, READ_ONLY, "
                 "DATACODE) VALUES (1, 10000, '一覧名', '一覧商事', '" + folder +
                     "', 1, 1, 2, '2023-04-01', '2024-03-31', 12, 4, 1, '20版', 12, 0, 1, 1, 1, 'L01')");
    // The DATAPLACEMAN entry covers root/data01, so a data set under it is looked up in
    // DATALIST_EX instead of DATALIST.
    execSql(def, "INSERT INTO DATAPLACEMAN (REC, ORDERKBN, NAME, PATH) VALUES (1, 2, '場所1', '" + root + "/data01')");
    execSql(def, "INSERT INTO DATALIST_EX (DATAPLACEREC, REC, GROUPID, ENTTEXT, SHOUGOU, PASNAME, DATALOCK) VALUES "
                 "(1, 1, 10000, '場所の名', '場所商事', '" + place + "', 12)");

    TDataInfomation info;
    info.DataPlaceKbn = 1;
    TDataInfomationRec r;
    // A locked row returns 0 with state 3 and the locking operator, filled from the catalogue
    // rather than the data set. The system database is closed again afterwards.
    EXPECT_EQ(info.ReadIniFile(host, folder, r), 0);
    EXPECT_EQ(r.STATUS, 3);
    EXPECT_EQ(r.OPCODE, 100000012);
    EXPECT_EQ(r.OPERATOR, "担当十二");
    EXPECT_EQ(r.DATALISTNAME, "一覧名");
    EXPECT_EQ(r.SHOUGOU, "一覧商事");
    EXPECT_EQ(r.CODE, "L01");
    EXPECT_EQ(r.KISHU, "2023/04/01");
    EXPECT_EQ(r.NENDO, 2);
    EXPECT_EQ(r.TANTO, 4);
    EXPECT_EQ(r.VerMinor2, 1);
    EXPECT_EQ(r.VERSION2, "20版");
    EXPECT_EQ(r.CLOUD_SHARE, 1);
    EXPECT_EQ(r.READ_ONLY, 1);
    EXPECT_FALSE(dm->IBDatabaseDEF.connected());

    // Outside the standard data path the places' catalogue answers.
    EXPECT_EQ(info.ReadIniFile(host, place, r), 0);
    EXPECT_EQ(r.STATUS, 3);
    EXPECT_EQ(r.DATALISTNAME, "場所の名");

    // The standard data path is known whatever the case it is written in.
    EXPECT_EQ(info.ReadIniFile(host, root + "/DATA/0005", r), 0);
    EXPECT_EQ(r.STATUS, 3);
    EXPECT_EQ(r.DATALISTNAME, "一覧名");

    // Unlocked: the data set itself is read, and nobody else is attached.
    execSql(def, "UPDATE DATALIST SET DATALOCK=0");
    EXPECT_EQ(info.ReadIniFile(host, folder, r), 1);
    EXPECT_EQ(r.STATUS, 1);
    EXPECT_EQ(r.OPCODE, 0);
    EXPECT_EQ(r.DATALISTNAME, "登録名");
    EXPECT_EQ(r.SHOUGOU, "テスト商事");

    // A data set that does not open is "no data" (after the connection's own error box).
    ui->answer(mrOk);
    EXPECT_EQ(info.ReadIniFile(host, root + "/data/none", r), 1);
    EXPECT_EQ(r.STATUS, 0);
    EXPECT_EQ(ui->boxes().size(), 1u);
    EXPECT_EQ(ui->pendingAnswers(), 0u);

    // Connecting and disconnecting in client/server mode leaves the folder without a status file.
    ASSERT_TRUE(dm->fnAccDatConnected(host, folder, 1));
    EXPECT_TRUE(dm->AccDatDisconnect(folder, 1, 0));
    EXPECT_FALSE(fs::exists(folder + "/vqacc.ini"));
}

} // namespace
} // namespace zr::testdm
