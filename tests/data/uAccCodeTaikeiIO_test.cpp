// Code-structure definition files loaded into USERCODE rows of a real system database.
#include "data/uAccCodeTaikeiIO.h"

#include "common/one_box.h"
#include "data/z5AppInfo.h"
#include "platform/cp932.h"
#include "z5SiwakeIO_testdb.h"

#include <gtest/gtest.h>

#include <fstream>

namespace zr {
namespace {

using acctest::execSql;
using acctest::queryColumn;

// Fixture for TCodeTaikeiIO on the system database def. It saves the whole application info and
// sets OEM "ZR" and VerTest "12", so the tag ZR12 that most test files carry in their header's
// sixth field is the one the checks expect.
class CodeTaikeiTest : public acctest::AccDbTest {
protected:
    void SetUp() override {
        AccDbTest::SetUp();
        // Kept whole so that TearDown undoes every change the tests make to AppInfo, whichever
        // fields they touch.
        saved = z5AppInfo::AppInfo;
        z5AppInfo::AppInfo.OEM = "ZR";
        z5AppInfo::AppInfo.VerTest = "12";
        z5AppInfo::AppInfo.ZaimuAppTitle = "コルベル財務";
    }
    void TearDown() override {
        // Restored before the base teardown, so the next test starts from the saved info.
        z5AppInfo::AppInfo = saved;
        AccDbTest::TearDown();
    }
    // Writes the text as CP932 bytes. Binary mode keeps each line ending exactly as given, which
    // the tests rely on to mix \r\n, \n and a bare \r.
    std::string writeFile(const std::string& name, const std::string& utf8) {
        const std::string path = tmp.path().toStdString() + "/" + name;
        std::ofstream(path, std::ios::binary) << cp932::fromUtf8(utf8);
        return path;
    }
    // Gives one string per matching row: NAME, DATATYPE, CODETYPE and the eight INIDAT blobs
    // joined by '|', with a NULL blob shown as empty. An empty vector means no row has that RECNO.
    std::vector<std::string> row(int recNo) {
        return queryColumn(def, "SELECT NAME || '|' || DATATYPE || '|' || CODETYPE || '|' || "
                                "COALESCE(INIDAT1,'') || '|' || COALESCE(INIDAT2,'') || '|' || COALESCE(INIDAT3,'') "
                                "|| '|' || COALESCE(INIDAT4,'') || '|' || COALESCE(INIDAT5,'') || '|' || "
                                "COALESCE(INIDAT6,'') || '|' || COALESCE(INIDAT7,'') || '|' || COALESCE(INIDAT8,'') "
                                "FROM USERCODE WHERE RECNO=" + std::to_string(recNo));
    }
    z5AppInfo::TAppInfoRec saved;
    // Handed to each TCodeTaikeiIO; the tests check that it is no longer active once a call
    // returns.
    fb::Transaction tx{def};
};

TEST_F(CodeTaikeiTest, LinesGoIntoTheBlobsOfTheirKind) {
    // The file mixes its line endings: \n after the quoted field, a bare \r after 71 and none
    // after the last line.
    const std::string file = writeFile("販売業.txt",
                                       "1,販売業,2,3,x,ZR12\r\n"
                                       "2,売上\r\n"
                                       "21,仕入\r\n"
                                       "9,読まない\r\n"
                                       "33,資産\r\n"
                                       "abc,読まない\r\n"
                                       "5,\"a,b\"\n"
                                       "71,経費\r"
                                       "8,最後");
    TCodeTaikeiIO io(def, tx);
    // Read into the existing USERCODE row 3.
    EXPECT_TRUE(io.ReadTaikeiFile(file, 3));
    // Fields 3 and 4 of the header give DATATYPE 2 and CODETYPE 3. The header line fills INIDAT1,
    // and each other line goes to the blob named by its leading digit (21 to INIDAT2, 33 to
    // INIDAT3, 71 to INIDAT7), while 9 and abc are dropped. Each stored line ends in \r\n whatever
    // it ended with, the unterminated last line included, and the quoted comma stays as written.
    EXPECT_EQ(row(3), std::vector<std::string>{"販売業|2|3|1,販売業,2,3,x,ZR12\r\n|2,売上\r\n21,仕入\r\n|33,資産\r\n||"
                                               "5,\"a,b\"\r\n||71,経費\r\n|8,最後\r\n"});
    // A successful read leaves the passed transaction finished.
    EXPECT_FALSE(tx.active());
    // A successful read shows no message.
    EXPECT_TRUE(ui->boxes().empty());
}

TEST_F(CodeTaikeiTest, AFileWithoutAHeaderWritesNothing) {
    const std::string file = writeFile("無題.txt", "2,売上\r\n3,資産\r\n");
    // The tag stays "-": let it pass, so that only the missing name decides.
    z5AppInfo::AppInfo.OEM = "-";
    z5AppInfo::AppInfo.VerTest = "";
    // Taken before the read, so that any write to row 4 would show as a difference.
    const auto before = row(4);
    TCodeTaikeiIO io(def, tx);
    // Without a line of kind 1 there is no name, so the read fails and row 4 stays as it was.
    EXPECT_FALSE(io.ReadTaikeiFile(file, 4));
    EXPECT_EQ(row(4), before);
    EXPECT_TRUE(ui->boxes().empty());
}

TEST_F(CodeTaikeiTest, AMissingRowChangesNothingAndStillSucceeds) {
    const std::string file = writeFile("a.txt", "1,名前,1,1,,ZR12\r\n");
    TCodeTaikeiIO io(def, tx);
    // No USERCODE row 99 exists: the update matches nothing, yet the read still reports success
    // and no row is added.
    EXPECT_TRUE(io.ReadTaikeiFile(file, 99));
    EXPECT_TRUE(queryColumn(def, "SELECT RECNO FROM USERCODE WHERE RECNO=99").empty());
}

TEST_F(CodeTaikeiTest, AFileThatCannotBeOpenedRaises) {
    TCodeTaikeiIO io(def, tx);
    // A file that cannot be opened raises instead of answering false.
    EXPECT_THROW(io.ReadTaikeiFile(tmp.path().toStdString() + "/なし.txt", 1), std::runtime_error);
}

TEST_F(CodeTaikeiTest, TheDistributorVariantRefusesAnotherProductsDefinitions) {
    // With OemKind 1 and an OEM other than ZR, the ZR12 tag is refused.
    OemKind = 1;
    z5AppInfo::AppInfo.OEM = "Halvorenkai";
    const std::string file = writeFile("製造業.txt", "1,製造業,1,2,x,ZR12\r\n");
    const auto before = row(2);
    TCodeTaikeiIO io(def, tx);
    // The queued answer closes the information box that the refusal shows.
    ui->answer(mrOk);
    EXPECT_FALSE(io.ReadTaikeiFile(file, 2));
    ASSERT_TRUE(IsOneBox(*ui, {.type = MsgDlgType::Information,
                               .text = "このプログラムでは、該当のデータ（製品区分）を処理することが出来ません。"
                                       "コルベル財務以外で作成されたデータの可能性があります。"}));
    // Refused data writes nothing to row 2.
    EXPECT_EQ(row(2), before);
}

TEST_F(CodeTaikeiTest, ProductCheckByVariant) {
    const std::string refusal = "このプログラムでは、該当のデータ（製品区分）を処理することが出来ません。"
                                "コルベル財務以外で作成されたデータの可能性があります。";
    struct Case {
        byte oemKind;
        std::string oem, tag;
        bool passes;
        std::string message;
    };
    // Kind 0 takes a blank tag or one equal to OEM plus VerTest. Kind 1 needs the exact tag, and
    // kind 2 turns away XX. Kind 3 fails even on ZR12 but leaves the message empty.
    const std::vector<Case> cases{
        {0, "ZR", "", true, ""},          {0, "ZR", "ZR12", true, ""},  {0, "ZR", "-", false, refusal},
        {0, "-", "-", false, refusal},    // expected "-12"
        {1, "ZR", "", false, refusal},    {1, "ZR", "ZR12", true, ""},  {2, "ZR", "ZR12", true, ""},
        {2, "ZR", "XX", false, refusal},  {3, "ZR", "ZR12", false, ""},
    };
    TCodeTaikeiIO io(def, tx);
    for (const Case& c : cases) {
        OemKind = c.oemKind;
        z5AppInfo::AppInfo.OEM = c.oem;
        // Seeded with x, so each case proves that the call overwrites the message, with an empty
        // one when it passes.
        std::string message = "x";
        EXPECT_EQ(io.CheckSeihinKubun(c.tag, message), c.passes) << int(c.oemKind) << " " << c.tag;
        EXPECT_EQ(message, c.message) << int(c.oemKind) << " " << c.tag;
    }
    // A header of fewer than six fields leaves the tag "-": it passes only when "-" is expected.
    const std::string file = writeFile("短い.txt", "1,短い,1,1,x\r\n");
    OemKind = 1;
    z5AppInfo::AppInfo.OEM = "-";
    z5AppInfo::AppInfo.VerTest = "";
    // ParseTaikeiFile gives the header without writing anything; a five-field header keeps the tag
    // at "-".
    EXPECT_EQ(io.ParseTaikeiFile(file).SeihinKubun, "-");
    // With OEM "-" and an empty VerTest the expected tag is "-" too, so the short file passes and
    // row 5 takes its name.
    EXPECT_TRUE(io.ReadTaikeiFile(file, 5));
    EXPECT_EQ(queryColumn(def, "SELECT NAME FROM USERCODE WHERE RECNO=5"), std::vector<std::string>{"短い"});
}

TEST_F(CodeTaikeiTest, CreationRepairsTheTypesOfOlderRows) {
    // Both rows are stored with types 1,1. Row 6 has a six-field header naming 2 and 3; row 7 has
    // a four-field header naming 1 and 4.
    execSql(def, {"UPDATE USERCODE SET NAME='旧', DATATYPE=1, CODETYPE=1, INIDAT1='1,旧,2,3,x,ZR12' || ASCII_CHAR(13) "
                  "|| ASCII_CHAR(10) WHERE RECNO=6",
                  "UPDATE USERCODE SET NAME='法人', DATATYPE=1, CODETYPE=1, INIDAT1='1,法人,1,4' WHERE RECNO=7"});
    TCodeTaikeiIO io(def, tx);
    // Constructing the reader alone rewrites the types: row 6 takes 2,3 from its header, while row
    // 7 keeps 1,1.
    EXPECT_EQ(queryColumn(def, "SELECT DATATYPE || ',' || CODETYPE FROM USERCODE WHERE RECNO IN (6, 7) ORDER BY RECNO"),
              (std::vector<std::string>{"2,3", "1,1"}));
    // The constructor's own writes leave the transaction finished.
    EXPECT_FALSE(tx.active());
}

TEST_F(CodeTaikeiTest, ADatabaseErrorIsShownAndGivesFalse) {
    // NAME holds 40 characters.
    const std::string file = writeFile("長い.txt", "1," + std::string(100, 'N') + ",1,1,x,ZR12\r\n");
    TCodeTaikeiIO io(def, tx);
    ui->answer(mrOk);
    EXPECT_FALSE(io.ReadTaikeiFile(file, 8));
    // Any one box will do here; its text is checked next.
    ASSERT_TRUE(IsOneBox(*ui, {}));
    // rfind at position 0 checks that the text starts with the failure notice; the database's
    // detail may follow it.
    EXPECT_EQ(ui->boxes()[0].text.rfind("コード体系の更新に失敗しました。", 0), 0u) << ui->boxes()[0].text;
    // After the failed write the transaction is no longer active.
    EXPECT_FALSE(tx.active());
}

} // namespace
} // namespace zr
