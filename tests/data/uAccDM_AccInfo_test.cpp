// The open data set's basic information on the data sets of the data-root builder (a corporation of
// the current and of the previous version, a medical corporation, an individual), older data sets
// without the optional columns, and the questions the program asks about the data set.
#include "uAccDM_fixture.h"

#include "common/built_data_root.h"
#include "common/one_box.h"
#include "data/DateSerial.h"
#include "data/uAccDateCmp.h"
#include "data/uAccFunction2Encode.h"
#include "data/uAccFunctionReg.h"
#include "platform/fb/error.h"

#include <QFile>

namespace zr::testdm {
namespace {

// The builder's data root with the data sets 0001 corp12, 0002 corp11, 0003 medical and 0004
// individual.
const std::string& builtRoot() {
    // The function-local static builds the four data sets once per test process, and every test
    // shares the result. Tests never write to it, because open copies the data file out before
    // connecting.
    static const std::string root = test::BuiltDataRoot("corp12,corp11,medical,individual");
    return root;
}

// Turns a calendar date into the TDate day serial that the expectations use. The cloud tests add a
// fraction of a day to it to get a time of day.
TDate ymd(int y, int m, int d) { return static_cast<TDate>(date::encode(y, m, d)); }

class AccInfoTest : public DataModuleTest {
protected:
    // Each test clears AccInf, so values from one test cannot satisfy another test's check. The
    // group 10000 is what GROUPID must read back. Operator 100000010 is the code the facility rows
    // below are inserted for.
    void SetUp() override {
        DataModuleTest::SetUp();
        AccInf = TACCINF{};
        SysDef.GroupId = 10000;
        SysDef.OpCode = 100000010;
    }
    void TearDown() override {
        // JournalCounts changes the run mode, so it is put back before the base fixture tears
        // down.
        RunMode = 0;
        DataModuleTest::TearDown();
    }
    // A private copy of one of the builder's data sets, connected.
    std::string open(const std::string& set) {
        const std::string folder = sysDir + "/" + set;
        std::filesystem::create_directories(folder);
        // Copies only rarev.uvu into a folder of its own under sysDir, so a test may change its
        // copy freely. With default options, copy_file fails if the target file already exists.
        std::filesystem::copy_file(builtRoot() + "/data/" + set + "/rarev.uvu", folder + "/rarev.uvu");
        // execSql, dat and ddl all act on dataDb, so every helper below needs open to have run
        // first.
        dataDb = folder + "/rarev.uvu";
        EXPECT_TRUE(dm->fnAccDatConnected("", folder, 0));
        return folder;
    }
    // Schema changes while the data module is away from the data set.
    void ddl(const std::vector<std::string>& statements) {
        // The folder is recovered from dataDb, so ddl only works after open. The data module is
        // disconnected while the statements run and reconnected with the same arguments; a failed
        // reconnect stops the test.
        const std::string folder = std::filesystem::path(dataDb).parent_path().string();
        dm->AccDatDisconnect(folder, 0, 0);
        for (const auto& sql : statements)
            execSql(dataDb, sql);
        ASSERT_TRUE(dm->fnAccDatConnected("", folder, 0));
    }
    // Returns the query result as text, so counts compare as strings such as "2".
    std::string dat(const std::string& sql) { return querySql(dataDb, sql); }
    std::string readLog() {
        // A missing log file reads as the empty string, so a before-and-after comparison also
        // works when nothing has been logged yet.
        QFile f(QString::fromStdString(logDir + "/ErrFbAccess.log"));
        return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
    }
    std::string dataDb;
};

// Expected values for one builder data set. The sysKCode slots left "" must read back empty.
struct FixtureCase {
    std::string set;
    std::string shougou;
    std::int32_t dataType;
    std::string dataTypeName, codeTypeName;
    TDate kishu, kimatu;
    std::int32_t verMajor;
    byte iryou;
    std::array<std::string, 8> sysKCode;   // slots 0 to 7
    std::string tegata0;                   // 受取手形 (the builder's data sets have none)
};

TEST_F(AccInfoTest, ReadsTheBuildersDataSets) {
    const std::vector<FixtureCase> cases = {
        {"0001", "デモ株式会社", 1, "法人", "", ymd(2024, 4, 1), ymd(2025, 3, 31), 12, 0,
         {"1111", "1511", "2511", "9999", "3311", "", "", ""}, ""},
        {"0002", "旧版商事株式会社", 1, "法人", "", ymd(2019, 4, 1), ymd(2020, 3, 31), 11, 0,
         {"1111", "1511", "2511", "9999", "3311", "", "", ""}, ""},
        {"0003", "医療法人デモ会", 3, "医療法人", "", ymd(2024, 4, 1), ymd(2025, 3, 31), 12, 1,
         {"1111", "1511", "2511", "9999", "3312", "", "", ""}, ""},
        {"0004", "デモ商店", 2, "個人", "一般", ymd(2024, 1, 1), ymd(2024, 12, 31), 12, 0,
         {"1111", "1511", "2511", "9999", "3311", "1801", "2801", "3801"}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.set);
        // Seeds slot 6 and the first bill code with a value that no data set contains. The empty
        // expectations for them then prove that fnGetAccInfo overwrites these slots instead of
        // keeping what the previous set left there.
        AccInf.SysKCODE[6] = AccInf.TegataKCODE[0] = "previous";
        open(c.set);
        ASSERT_TRUE(dm->fnGetAccInfo());
        EXPECT_TRUE(ui->boxes().empty());
        // A successful read leaves no transaction open on the data set.
        EXPECT_FALSE(dm->IBTransactionDAT.active());
        const TACCINF& a = AccInf;
        EXPECT_EQ(a.SHOUGOU, c.shougou);
        EXPECT_EQ(a.DATATYPE, c.dataType);
        EXPECT_EQ(a.DataTypeName, c.dataTypeName);
        EXPECT_EQ(a.CodeTypeName, c.codeTypeName);
        EXPECT_EQ(a.GROUPID, 10000);
        EXPECT_EQ(a.KISHU, c.kishu);
        EXPECT_EQ(a.KIMATU, c.kimatu);
        EXPECT_EQ(a.KAISI, c.kishu);
        EXPECT_EQ(a.SIME, 99);
        EXPECT_EQ(a.TAXDEFUH, 0);
        EXPECT_EQ(a.SDAI_HASUU1, 1);
        EXPECT_EQ(a.OLD_TAX_RATE1, 80000);
        EXPECT_EQ(a.NEW_TAX_RATE1, 100000);
        // The builder's sets read -1 here, while a data set without the column reads 0 in the next
        // test.
        EXPECT_EQ(a.KESSAN_KIKAN, -1);
        EXPECT_EQ(a.VerMajor, c.verMajor);
        EXPECT_EQ(a.IryouHoujin, c.iryou);
        EXPECT_EQ(a.KaisiCell, 0);
        EXPECT_EQ(a.KimatuCell, 15);
        EXPECT_EQ(a.KaisiMonths, 0);
        EXPECT_EQ(a.KimatuMonths, 11);
        // Worked for 0001: kishu 2024-04-01 gives starts 2024-04-01, 2023-04-01 and 2022-04-01.
        // The ends are 2025-03-31, 2024-03-31 and 2023-03-31, because TDate counts days and
        // subtracting 1 gives the day before a period starts.
        EXPECT_EQ(a.KikanStart, (std::array<TDate, 3>{c.kishu, uAccDateCmp::IncMonthEx(-12, c.kishu),
                                                      uAccDateCmp::IncMonthEx(-24, c.kishu)}));
        EXPECT_EQ(a.KikanEnd, (std::array<TDate, 3>{c.kimatu, c.kishu - 1, uAccDateCmp::IncMonthEx(-12, c.kishu) - 1}));
        EXPECT_EQ(a.KikanKaisi[0], c.kishu);
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(a.SysKCODE[i], c.sysKCode[i]) << "slot " << i;
        EXPECT_EQ(a.SysUSERCODE[0], "111");
        EXPECT_EQ(a.TegataKCODE[0], c.tegata0);
        EXPECT_EQ(a.SysCodesLoaded, 1);
        // The three slots follow TAXDEFUH, KURIKOSI1 and KURIKOSI2, which are all 0 in the
        // builder's sets.
        EXPECT_EQ(a.TaxDefUHs, (std::array<std::int32_t, 3>{0, 0, 0}));
        EXPECT_EQ(a.TaxRateUse, (std::array<byte, 5>{0, 0, 1, 1, 1}));
        // SitenRenban takes the operator's setting only for the medical corporation; the other
        // sets read 1.
        EXPECT_EQ(a.SitenRenban, c.iryou ? SysDef.SitenRenban : 1);
        EXPECT_EQ(a.DataPassword, "");
        EXPECT_EQ(a.KobetuGenkaName, "個別原価");
        // The typed settings it reads exist afterwards.
        EXPECT_EQ(dat("SELECT ATEXT FROM ACCREG WHERE AGROUP='基本設定' AND ACODE='使用税率8%'"), "TRUE");
        // After the read, the 減価償却設定 group holds two rows in ACCREG.
        EXPECT_EQ(dat("SELECT COUNT(*) FROM ACCREG WHERE AGROUP='減価償却設定'"), "2");
        // Disconnects so that the next iteration can connect to another set.
        dm->AccDatDisconnect(sysDir + "/" + c.set, 0, 0);
    }
}

// The builder's cloud-shared data set as the data module reads it: its line, and the communication
// identity of the data set and of the cash-book exchange.
TEST_F(AccInfoTest, ReadsTheBuildersCloudSharedDataSet) {
    // The cloud set is connected straight from its own folder without open, so dataDb stays empty
    // and the test only reads.
    const std::string folder = sysDir + "/cloud";
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(test::BuiltDataRoot("cloud") + "/data/0001/rarev.uvu", folder + "/rarev.uvu");
    ASSERT_TRUE(dm->fnAccDatConnected("", folder, 0));
    ASSERT_TRUE(dm->fnGetAccInfo());
    EXPECT_EQ(AccInf.SHOUGOU, "ザルミ商事株式会社");
    EXPECT_EQ(AccInf.CLOUD_LINE, 3);
    // 10.0 / 24 of a day puts the time at 10:00 on that date.
    EXPECT_DOUBLE_EQ(AccInf.CLOUD_TIME, ymd(2024, 5, 1) + 10.0 / 24);
    EXPECT_EQ(AccInf.TusinHolder[0], "ABCD12345678");
    EXPECT_EQ(AccInf.TusinPassword[0], "abc123");
    EXPECT_EQ(AccInf.TusinHolder[1], "EFGH56781234");
    EXPECT_EQ(AccInf.TusinPassword[1], "xyz789");
    dm->AccDatDisconnect(folder, 0, 0);
}

TEST_F(AccInfoTest, OptionalColumnsAreReadWhenPresentAndClearedWhenMissing) {
    // The two reads below share one AccInf that is not cleared between them.
    open("0001");
    execSql(dataDb, "UPDATE ACCDEF1 SET KESSAN_KIKAN=3, CASHFLOW_KIKAN1=4, CASHFLOW_KIKAN2=5, SDAI_HASUU3=2, "
                    "GENKA_HWORD6='六', WEB_HOLDER='H123', CLOUD_LINE=7, CLOUD_TIME='2024-05-06 12:00:00', "
                    "READ_ONLY=1, TAXDEFUH=1, KURIKOSI1=0, KURIKOSI2=1, PASWORD='PW'");
    // The tax method columns.
    execSql(dataDb, "UPDATE ACCDEF1 SET TAXKANNI=1, TAXJIGYOU=3, CALCU=1");
    ASSERT_TRUE(dm->fnGetAccInfo());
    EXPECT_EQ(AccInf.TAXKANNI, 1);
    EXPECT_EQ(AccInf.TAXJIGYOU, 3);
    EXPECT_EQ(AccInf.CALCU, 1);
    EXPECT_EQ(AccInf.KESSAN_KIKAN, 3);
    EXPECT_EQ(AccInf.CASHFLOW_KIKAN1, 4);
    EXPECT_EQ(AccInf.CASHFLOW_KIKAN2, 5);
    EXPECT_EQ(AccInf.SDAI_HASUU3, 2);
    EXPECT_EQ(AccInf.GENKA_HWORD6, "六");
    EXPECT_EQ(AccInf.WEB_HOLDER, "H123");
    EXPECT_EQ(AccInf.CLOUD_LINE, 7);
    EXPECT_DOUBLE_EQ(AccInf.CLOUD_TIME, ymd(2024, 5, 6) + 0.5);
    EXPECT_EQ(AccInf.READ_ONLY, 1);
    // TAXDEFUH=1, KURIKOSI1=0 and KURIKOSI2=1 give the slots 1, 0, 1.
    EXPECT_EQ(AccInf.TaxDefUHs, (std::array<std::int32_t, 3>{1, 0, 1}));
    // Slot 0 of the communication identity comes from WEB_HOLDER and PASWORD of the basic row.
    EXPECT_EQ(AccInf.TusinHolder[0], "H123");
    EXPECT_EQ(AccInf.TusinPassword[0], "PW");

    // An older data set lacks every optional column: the previous data set's values do not survive.
    ddl({"ALTER TABLE ACCDEF1 DROP KESSAN_KIKAN, DROP CASHFLOW_KIKAN1, DROP CASHFLOW_KIKAN2, DROP SDAI_HASUU3, "
         "DROP GENKA_HWORD6, DROP WEB_HOLDER, DROP CLOUD_LINE, DROP CLOUD_TIME, DROP READ_ONLY, DROP KURIKOSI1, "
         "DROP KURIKOSI2"});
    // The second read starts with AccInf still holding 3, 4, 5 and the rest. The zeros and empty
    // strings below therefore show that a missing column clears its field, and the read still
    // succeeds without a box.
    ASSERT_TRUE(dm->fnGetAccInfo());
    EXPECT_TRUE(ui->boxes().empty());
    EXPECT_EQ(AccInf.KESSAN_KIKAN, 0);
    EXPECT_EQ(AccInf.CASHFLOW_KIKAN1, 0);
    EXPECT_EQ(AccInf.CASHFLOW_KIKAN2, 0);
    EXPECT_EQ(AccInf.SDAI_HASUU3, 0);
    EXPECT_EQ(AccInf.GENKA_HWORD6, "");
    EXPECT_EQ(AccInf.WEB_HOLDER, "");
    EXPECT_EQ(AccInf.CLOUD_LINE, 0);
    EXPECT_EQ(AccInf.CLOUD_TIME, 0);
    EXPECT_EQ(AccInf.READ_ONLY, 0);
    // With both KURIKOSI columns gone, the last two slots read 1, the same as TAXDEFUH does here.
    EXPECT_EQ(AccInf.TaxDefUHs, (std::array<std::int32_t, 3>{1, 1, 1}));
    EXPECT_EQ(AccInf.SHOUGOU, "デモ株式会社");
}

TEST_F(AccInfoTest, MissingBasicRowOrUnknownDataTypeIsReportedAndFails) {
    struct Case {
        std::string sql;
        std::string detail;
    };
    // The cases run in order on one copy and build on each other: the second sets DATATYPE back to
    // 1 before changing CODETYPE, and the third removes the row.
    const std::vector<Case> cases = {
        {"UPDATE ACCDEF1 SET DATATYPE=4", "このプログラムでは、該当のデータタイプを処理することが出来ません。(DataType=4)"},
        {"UPDATE ACCDEF1 SET DATATYPE=1, CODETYPE=2",
         "このプログラムでは、該当のコードタイプを処理することが出来ません。(CodeType=2)"},
        {"DELETE FROM ACCDEF1", "基本設定(ACCDEF1)のレコードが見つかりませんでした。"},
    };
    open("0001");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        // Clears the recorded boxes so that IsOneBox sees only this case's report.
        ui->clear();
        execSql(dataDb, c.sql);
        // Scripts the answer to the error box that the failure shows.
        ui->answer(mrOk);
        dm->IBTransactionDAT.start();   // committed on failure whoever started it
        EXPECT_FALSE(dm->fnGetAccInfo());
        EXPECT_FALSE(dm->IBTransactionDAT.active());
        // The report is one error box: the heading, three \r, [詳細情報], \r and then the case's
        // detail.
        ASSERT_TRUE(IsOneBox(*ui, {.type = MsgDlgType::Error,
                                   .text = "基本情報の取得に失敗しました。\r\r\r[詳細情報]\r" + c.detail}));
    }
}

TEST_F(AccInfoTest, DatabaseErrorIsReportedWithItsTag) {
    open("0001");
    // Dropping ACCVERSION makes the read fail with a database error instead of one of the
    // data-type checks.
    ddl({"DROP TABLE ACCVERSION"});
    ui->answer(mrOk);
    EXPECT_FALSE(dm->fnGetAccInfo());
    EXPECT_FALSE(dm->IBTransactionDAT.active());
    ASSERT_TRUE(IsOneBox(*ui, {}));
    // rfind at position 0 is a prefix test. The text after the IBX error-code prefix varies with
    // the error and is not checked.
    EXPECT_EQ(ui->boxes()[0].text.rfind("基本情報の取得に失敗しました。\r\r\r[詳細情報]\rIBXエラーコード:", 0), 0u)
        << ui->boxes()[0].text;
}

TEST_F(AccInfoTest, DataPasswordIsPlainBeforeVersion7AndDecodedFromVersion7On) {
    // Encodes "pass" with the key and padded length that the data module decodes data passwords
    // with.
    uAccFunction2::TEasyEncodeInfo info;
    uAccFunction2::InitEasyEncodeInfo(info);
    info.PadLen = info.TextLen = uAccFunction2::DataPasswordLen;
    info.Key = std::string(uAccFunction2::DataPasswordKey);
    info.PlainText = "pass";
    uAccFunction2::EasyEncode(info);
    // Guards against an encoding that leaves the text unchanged, which would let the plain row
    // pass for the decoded one.
    ASSERT_NE(info.CodedText, "pass");

    open("0001");
    // The plain row has a full-width blank in front and a half-width blank after it, so the
    // expected "plain" shows that both kinds of blank are trimmed.
    execSql(dataDb, "INSERT INTO ACCREG (AGROUP, ACODE, ATYPE, ATEXT) VALUES ('基本設定', 'データパスワード', '文字', "
                    "'　plain ')");
    execSql(dataDb, "INSERT INTO ACCREG (AGROUP, ACODE, ATYPE, ATEXT) VALUES ('基本設定', 'データパスワードV2', '文字', '" +
                        info.CodedText + " ')");
    // The copy is at major version 12, so the V2 row is decoded and its trailing blank dropped.
    ASSERT_TRUE(dm->fnGetAccInfo());
    EXPECT_EQ(AccInf.DataPassword, "pass");

    // Major version 6 switches the read to the plain row.
    execSql(dataDb, "UPDATE ACCVERSION SET MAJOR=6");
    ASSERT_TRUE(dm->fnGetAccInfo());
    EXPECT_EQ(AccInf.DataPassword, "plain");
}

TEST_F(AccInfoTest, CommunicationIdentityComesFromTusinIdRow1WhenTheTableExists) {
    open("0001");
    AccInf.TusinHolder[2] = "kept";
    // UPDATE OR INSERT … MATCHING (REC) works whether or not the builder already wrote that row.
    execSql(dataDb, "UPDATE OR INSERT INTO TUSIN_ID (REC, HOLDER, PASWORD) VALUES (1, 'HOLDER1', 'PW1') MATCHING (REC)");
    execSql(dataDb, "UPDATE OR INSERT INTO TUSIN_ID (REC, HOLDER, PASWORD) VALUES (2, 'HOLDER2', 'PW2') MATCHING (REC)");
    ASSERT_TRUE(dm->fnGetAccInfo());
    // REC 1 fills slot 1. Slot 2 keeps what the test put there, so REC 2 is not read into it.
    EXPECT_EQ(AccInf.TusinHolder[1], "HOLDER1");
    EXPECT_EQ(AccInf.TusinPassword[1], "PW1");
    EXPECT_EQ(AccInf.TusinHolder[2], "kept");

    ddl({"DROP TABLE TUSIN_ID"});
    // Without the table, slot 1 is cleared and no error box appears.
    ASSERT_TRUE(dm->fnGetAccInfo());
    EXPECT_EQ(AccInf.TusinHolder[1], "");
    EXPECT_EQ(AccInf.TusinPassword[1], "");
    EXPECT_TRUE(ui->boxes().empty());
}

TEST_F(AccInfoTest, ExistenceTestsVersionAndDepartmentCount) {
    open("0001");
    EXPECT_TRUE(dm->fnExistence_Table("ACCDEF1"));
    EXPECT_FALSE(dm->fnExistence_Table("accdef1"));   // names are stored upper-cased and compared exactly
    EXPECT_FALSE(dm->fnExistence_Table("NO_SUCH_TABLE"));
    EXPECT_TRUE(dm->fnExistence_Field("ACCDEF1", "CLOUD_LINE"));
    EXPECT_FALSE(dm->fnExistence_Field("ACCDEF1", "NO_SUCH_COLUMN"));
    EXPECT_TRUE(ui->boxes().empty());

    std::string version;
    // The version is given as three dotted parts. After the row's REC is changed to 2 it reads
    // 0.0.0, while fnGetAccInfo below still finds VerMajor 12.
    dm->fnGetDataBaseVer(version);
    EXPECT_EQ(version, "12.0.0");
    EXPECT_FALSE(dm->IBTransactionDAT.active());
    execSql(dataDb, "UPDATE ACCVERSION SET REC=2");
    dm->fnGetDataBaseVer(version);
    EXPECT_EQ(version, "0.0.0");

    execSql(dataDb, "INSERT INTO BUMONMST (BCODE, BNAME) VALUES ('01', '営業部')");
    execSql(dataDb, "INSERT INTO BUMONMST (BCODE, BNAME) VALUES ('02', '総務部')");
    ASSERT_TRUE(dm->fnGetAccInfo());
    // BUMONMST rows count only when ACCDEF1.BUMON is set: the same two rows give 0 before the
    // update and 2 after it.
    EXPECT_EQ(AccInf.BumonCount, 0);   // no department management
    execSql(dataDb, "UPDATE ACCDEF1 SET BUMON=1");
    ASSERT_TRUE(dm->fnGetAccInfo());
    EXPECT_EQ(AccInf.BumonCount, 2);
    EXPECT_EQ(AccInf.VerMajor, 12);   // the newest row, whatever its number
}

TEST(AccInfoNames, CodeTypeNamesAndTheirRefusals) {
    struct Case {
        std::int32_t dataType, codeType;
        byte combined;
        std::string name;     // expected name, or
        std::string error;    // the refusal text
    };
    const std::string badCode = "このプログラムでは、該当のコードタイプを処理することが出来ません。";
    const std::string badData = "このプログラムでは、該当のデータタイプを処理することが出来ません。";
    const std::vector<Case> cases = {
        {1, 1, 0, "", ""},
        {1, 1, 1, "法人", ""},
        {3, 1, 0, "", ""},
        {3, 1, 1, "医療法人", ""},
        {2, 1, 0, "一般", ""},
        {2, 2, 0, "不動産", ""},
        {2, 3, 0, "クリニック", ""},
        {2, 4, 0, "農業", ""},
        {2, 3, 1, "個人／クリニック", ""},
        {1, 2, 0, "", badCode + "(CodeType=2)"},
        {3, 0, 1, "", badCode + "(CodeType=0)"},
        {2, 5, 0, "", badCode + "(CodeType=5)"},
        {0, 1, 0, "", badData + "(DataType=0)"},
        {4, 1, 1, "", badData + "(DataType=4)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.dataType) + "/" + std::to_string(c.codeType) + "/" + std::to_string(c.combined));
        // Seeded with a value that no case expects, so the success cases prove the name is
        // assigned even when the result is "".
        std::string name = "unchanged";
        if (c.error.empty()) {
            // Corporations and medical corporations get a name only when combined is set, and then
            // it is their data type name. Individuals get their code type name, with 個人／ in front
            // when combined is set.
            TDM::GetCodeTypeName(c.dataType, c.codeType, name, c.combined);
            EXPECT_EQ(name, c.name);
        } else {
            try {
                TDM::GetCodeTypeName(c.dataType, c.codeType, name, c.combined);
                ADD_FAILURE() << "no refusal";
            } catch (const std::runtime_error& e) {
                EXPECT_EQ(std::string(e.what()), c.error);
            }
        }
    }
}

TEST(AccInfoNames, FacilityColourAndOtherValuesOfTheExtraText) {
    TAccValue v;
    // Keys match regardless of case ("color" finds COLOR=255), and the entries are separated by
    // CRLF.
    TDM::GetXStrValue("NAME=本店\r\nCOLOR=255", "color", v);
    EXPECT_EQ(v, TAccValue::Int(255));
    // A colour of 0, and a text with no COLOR entry at all, both give RGBColor(128, 175, 255).
    TDM::GetXStrValue("COLOR=0", "COLOR", v);
    EXPECT_EQ(v, TAccValue::Int(RGBColor(128, 175, 255)));
    TDM::GetXStrValue("", "COLOR", v);
    EXPECT_EQ(v, TAccValue::Int(RGBColor(128, 175, 255)));
    // A key other than COLOR gives its value as text.
    TDM::GetXStrValue("NAME=本店\r\nCOLOR=255", "name", v);
    EXPECT_EQ(v, TAccValue::Text("本店"));
}

TEST_F(AccInfoTest, UsualFacility) {
    // A data set without branch management: the company itself.
    open("0001");
    ASSERT_TRUE(dm->fnGetAccInfo());
    SysDef.JobLevel = 9;
    std::string name;
    dm->GetOpeDefSisetu(name);
    EXPECT_EQ(name, "デモ株式会社");
    // Without branch management the facility code is a single blank and the name is the data set's
    // SHOUGOU.
    EXPECT_EQ(SysDef.SisetuCode, " ");
    EXPECT_EQ(SysDef.CurSisetuCode, " ");
    EXPECT_EQ(SysDef.JigyoKbn, 1);
    EXPECT_EQ(SysDef.SisetuColor, RGBColor(128, 175, 255));
    EXPECT_TRUE(dm->fnGetExistsOpeDefSisetu());
    dm->AccDatDisconnect(sysDir + "/0001", 0, 0);

    // A medical corporation whose operator has no facility of its own falls back to "00".
    open("0003");
    ASSERT_TRUE(dm->fnGetAccInfo());
    // Level 5 with neither the operator's nor the system's all-facility right has no usual
    // facility, so GetOpeDefSisetu falls back to code 00 with JigyoKbn 0.
    SysDef.JobLevel = 5;
    SysDef.AllSisetu = 0;
    SysDef.AllSisetuSystem = 0;
    EXPECT_FALSE(dm->fnGetExistsOpeDefSisetu());
    dm->GetOpeDefSisetu(name);
    EXPECT_EQ(name, "法人全体");
    EXPECT_EQ(SysDef.SisetuCode, "00");
    EXPECT_EQ(SysDef.JigyoKbn, 0);

    // With a usual facility and a licence.
    execSql(dataDb, "INSERT INTO OPDEFSISETU (OPCODE, SCODE) VALUES (100000010, '02')");
    execSql(dataDb, "INSERT INTO OPLICENSE (OPCODE, SCODE) VALUES (100000010, '02')");
    // The || concatenation stores COLOR=65280, which then comes back as SisetuColor.
    execSql(dataDb, "UPDATE SISETUMST SET XSTR='COLOR=' || 65280 WHERE SCODE='02'");
    EXPECT_TRUE(dm->fnGetExistsOpeDefSisetu());
    dm->GetOpeDefSisetu(name);
    EXPECT_EQ(name, "デモ診療所");
    EXPECT_EQ(SysDef.SisetuCode, "02");
    EXPECT_EQ(SysDef.JigyoKbn, 1);
    EXPECT_EQ(SysDef.SisetuColor, 65280);

    // Every facility: the first one after the corporation as a whole.
    SysDef.AllSisetu = 1;
    dm->GetOpeDefSisetu(name);
    EXPECT_EQ(SysDef.SisetuCode, "01");
    EXPECT_EQ(name, "デモ病院");

    // A medical corporation without facility management is damaged.
    execSql(dataDb, "UPDATE ACCDEF1 SET SITEN=0");
    // The basic information is read again so that the check sees SITEN 0.
    ASSERT_TRUE(dm->fnGetAccInfo());
    ui->answer(mrOk);
    dm->GetOpeDefSisetu(name);
    ASSERT_TRUE(IsOneBox(*ui, {.text = "通常使用するデータ（本・支店）の取得に失敗しました。\r\r[詳細情報]\r"
                                       "このデータは医療法人データですが、施設管理がおこなわれていません。\r"
                                       "データが損傷している可能性があります。"}));
    EXPECT_FALSE(dm->IBTransactionDAT.active());
}

TEST_F(AccInfoTest, JournalCounts) {
    open("0001");
    ASSERT_TRUE(dm->fnGetAccInfo());
    ASSERT_EQ(AccInf.SysKCODE[0], "1111");
    // Ten cash rows, four of them with cash on both sides; two deleted debit rows, one updated credit.
    int rec = 0;
    // Inserts journal rows with consecutive REC values from 1. Columns not listed keep their
    // defaults.
    auto row = [&](int delflg, int taishaku, const char* kcode, const char* rkcode, const char* scode) {
        execSql(dataDb, "INSERT INTO SIWAKE (REC, DELFLG, TAISHAKU, KCODE, R_KCODE, SCODE) VALUES (" +
                            std::to_string(++rec) + ", " + std::to_string(delflg) + ", " + std::to_string(taishaku) +
                            ", '" + kcode + "', '" + rkcode + "', '" + scode + "')");
    };
    for (int i = 0; i < 6; ++i)
        row(0, 0, "1111", "1406", i < 2 ? "01" : "");
    for (int i = 0; i < 4; ++i)
        row(0, 0, "1111", "1111", "");
    row(0, 0, "1406", "1111", "");
    row(1, 1, "1111", "1406", "");
    row(2, 1, "1111", "1406", "01");
    row(1, 0, "1111", "1406", "");
    // In run mode 0 the valid counts come from these SIWAKECOUNT values: 42 = 30 + 12 for all
    // facilities, and 12 for 02.
    execSql(dataDb, "INSERT INTO SISETUMST (SCODE, SNAME, SIWAKECOUNT) VALUES ('01', '本店', 30)");
    execSql(dataDb, "INSERT INTO SISETUMST (SCODE, SNAME, SIWAKECOUNT) VALUES ('02', '支店', 12)");

    RunMode = 3;
    // In run mode 3 the journal rows are counted instead, so the results differ from the stored
    // counts. The single blank is the facility code of a data set without branches.
    EXPECT_EQ(dm->GetYukouSiwakeCount(" "), 8);
    EXPECT_EQ(dm->GetYukouSiwakeCount("01"), 2);
    RunMode = 4;
    // Run mode 4 gives -1.
    EXPECT_EQ(dm->GetYukouSiwakeCount(""), -1);
    RunMode = 0;
    EXPECT_EQ(dm->GetYukouSiwakeCount(""), 42);
    EXPECT_EQ(dm->GetYukouSiwakeCount("02"), 12);
    // The updated-or-deleted count is 2 for the whole data set and 1 for facility 01.
    EXPECT_EQ(dm->GetUpDelSiwakeCount(""), 2);
    EXPECT_EQ(dm->GetUpDelSiwakeCount("01"), 1);
    std::int32_t valid = -5, upDel = -5;
    // GetSiwakeCount fills both out parameters and returns their sum, 42 + 2 = 44.
    // GetSiwakeCountTotal("01") gives 30 + 1 = 31.
    EXPECT_EQ(dm->GetSiwakeCount("", valid, upDel), 44);
    EXPECT_EQ(valid, 42);
    EXPECT_EQ(upDel, 2);
    EXPECT_EQ(dm->GetSiwakeCountTotal("01"), 31);
    EXPECT_FALSE(dm->IBTransactionDAT.active());
    EXPECT_TRUE(ui->boxes().empty());

    // A database error is passed on; the box-less report goes to the log only. The journal's triggers
    // and the repair procedure keep the count, so they go first.
    ddl({"DROP TRIGGER SIWAKE_AFTER_INSERT", "DROP TRIGGER SIWAKE_AFTER_UPDATE", "DROP PROCEDURE SP_SIWAKE_REPAIR",
         "ALTER TABLE SISETUMST DROP SIWAKECOUNT"});
    // Without SIWAKECOUNT the count query fails. The fb::FbError reaches the caller after the
    // count's own transaction is ended and the error is logged under TDM.GetYukouSiwakeCount, with
    // no box.
    EXPECT_THROW(dm->GetYukouSiwakeCount(""), fb::FbError);
    EXPECT_FALSE(dm->IBTransactionDAT.active());
    EXPECT_TRUE(ui->boxes().empty());
    EXPECT_NE(readLog().find("TDM.GetYukouSiwakeCount"), std::string::npos);
    // Inside a caller's transaction nothing is reported by the count: the caller decides.
    const std::string before = readLog();
    dm->IBTransactionDAT.start();
    EXPECT_THROW(dm->GetSiwakeCountTotal(""), fb::FbError);
    EXPECT_TRUE(dm->IBTransactionDAT.active());
    // The test started this transaction, so the test rolls it back.
    dm->IBTransactionDAT.rollback();
    EXPECT_EQ(readLog(), before);
}

TEST_F(AccInfoTest, MenuControlByJobLevel) {
    // Job control rows live in the system database, so this test connects to that instead of a
    // data set.
    ASSERT_TRUE(dm->fnAccDefConnected("", 1));
    // Level 5 may run SIWAKE with options found in AB, and level 1005 may run MOTOCHO.
    execSql(sysDbPath(), "INSERT INTO JOBCONTROL2 (LEVELNO, PROC_ID, PROC_OPTION) VALUES (5, 'SIWAKE', 'AB')");
    execSql(sysDbPath(), "INSERT INTO JOBCONTROL2 (LEVELNO, PROC_ID, PROC_OPTION) VALUES (1005, 'MOTOCHO', '')");
    struct Case {
        std::int32_t jobLevel;
        byte iryou;
        std::string proc, option;
        bool allowed;
    };
    const std::vector<Case> cases = {
        {1, 0, "ANY", "", true},          // a level without rows may start everything
        {5, 0, "SIWAKE", "", true},
        {5, 0, "SIWAKE", "A", true},      // the option matches any PROC_OPTION containing it
        {5, 0, "SIWAKE", " B ", false},   // the blanks are part of the pattern
        {5, 0, "SIWAKE", "C", false},
        {5, 0, "MOTOCHO", "", false},
        {5, 1, "MOTOCHO", "", true},      // medical corporations use the levels from 1000 on
        {0x10005, 0, "SIWAKE", "", true}, // only the low 16 bits of the job level count
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.proc + "/" + c.option + "/" + std::to_string(c.jobLevel));
        SysDef.JobLevel = c.jobLevel;
        AccInf.IryouHoujin = c.iryou;
        // A level that has rows refuses any procedure without a row, as MOTOCHO at level 5 shows.
        // For a medical corporation, level 5 is looked up as 1005, and 0x10005 is masked down to
        // 5.
        EXPECT_EQ(dm->SetJobControl(c.proc, c.option), c.allowed);
        EXPECT_FALSE(dm->IBTransactionDEF.active());
    }
    EXPECT_TRUE(ui->boxes().empty());
}

} // namespace
} // namespace zr::testdm
