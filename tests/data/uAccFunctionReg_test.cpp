// The data set's typed and binary settings stores on a real data-set database.
#include "uAccDM_fixture.h"

#include "data/uAccFunctionReg.h"
#include "platform/paths.h"
#include "platform/cp932.h"
#include "platform/fb/error.h"

using namespace zr;
using namespace zr::testdm;
using namespace zr::uAccFunction;

namespace {

// Fixture that gives each test a freshly made data set "00001", connected through the data module,
// so every test starts from that data set's own rarev.uvu. row() reads one settings row of group
// 基本設定 back as "ATYPE|ATEXT", showing "<null>" for a null column and an empty string when the row
// does not exist.
class AccRegTest : public DataModuleTest {
protected:
    void SetUp() override {
        // The base SetUp runs first because it provides dm and makeDataSet; the ASSERT stops the
        // test when the connection fails, instead of running every query against no database.
        DataModuleTest::SetUp();
        folder = makeDataSet("00001");
        ASSERT_TRUE(dm->fnAccDatConnected("", folder, 0));
    }
    std::string row(const std::string& code) {
        return querySql(folder + "/rarev.uvu", "SELECT COALESCE(ATYPE,'<null>') || '|' || COALESCE(ATEXT,'<null>') "
                                               "FROM ACCREG WHERE AGROUP='基本設定' AND ACODE='" + code + "'");
    }
    std::string folder;
};

// Date value the cases pair with the stored text 2024/04/01; adding 0.25 pairs with the stored
// time 06:00:00.
const double k20240401 = 45383;

// For each type word, a missing key reads as its default text converted by that word, and a row
// holding the default text as given is inserted. Examples: "12.5" as 金額 reads as Money(125000),
// four implied decimals; an empty 文字 default reads as " " but is stored empty; the unknown word 不明
// reads as "Data Type Error" yet still stores "x".
TEST_F(AccRegTest, MissingKeysAreCreatedWithTheirDefaults) {
    struct Case {
        const char* code;
        const char* word;
        const char* def;
        TAccValue expected;
        const char* stored;
    } cases[] = {
        {"k整数", "整数", "0", TAccValue::Int(0), "整数|0"},
        {"k整数2", "整数", "12", TAccValue::Int(12), "整数|12"},
        {"k文字", "文字", "", TAccValue::Text(" "), "文字|"},
        {"k日付", "日付", "2024/04/01", TAccValue::Date(k20240401), "日付|2024/04/01"},
        {"k金額", "金額", "12.5", TAccValue::Money(125000), "金額|12.5"},
        {"k実数", "実数", "0.25", TAccValue::Double(0.25), "実数|0.25"},
        {"k日時", "日時", "2024/04/01 06:00:00", TAccValue::DateTime(k20240401 + 0.25), "日時|2024/04/01 06:00:00"},
        {"k論理", "論理", "true", TAccValue::Bool(true), "論理|true"},
        {"k不明", "不明", "x", TAccValue::Text("Data Type Error"), "不明|x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // Preset to a marker so each case proves that GetAccReg overwrote the value rather than
        // left it.
        TAccValue v = TAccValue::Text("unchanged");
        GetAccReg("基本設定", c.code, c.word, v, c.def);
        EXPECT_EQ(v, c.expected);
        EXPECT_EQ(row(c.code), c.stored);
        // Read again: the stored row answers, nothing new is inserted.
        GetAccReg("基本設定", c.code, c.word, v, "999");
        EXPECT_EQ(v, c.expected);
        EXPECT_EQ(row(c.code), c.stored);
    }
    // Reading with no caller transaction must not leave one open behind it.
    EXPECT_FALSE(dm->IBTransactionDAT.active());
}

// A write to an existing row keeps the row's first type word: Int 7 written with 整数 over the 金額
// row gives "金額|7". Money -12345678 is stored as -1234.5678 (four implied decimals), Date(0) as
// empty text that reads back as Date(0), an unknown type word as null text, and Bool true as TRUE.
TEST_F(AccRegTest, StoringKeepsTheTypeWordOfAnExistingRow) {
    PutAccReg("基本設定", "金", "金額", TAccValue::Money(-12345678));
    EXPECT_EQ(row("金"), "金額|-1234.5678");
    PutAccReg("基本設定", "金", "整数", TAccValue::Int(7));
    EXPECT_EQ(row("金"), "金額|7");
    PutAccReg("基本設定", "日", "日付", TAccValue::Date(0));
    EXPECT_EQ(row("日"), "日付|");
    TAccValue v;
    GetAccReg("基本設定", "日", "日付", v, "");
    EXPECT_EQ(v, TAccValue::Date(0));
    PutAccReg("基本設定", "謎", "謎", TAccValue::Text("x"));
    EXPECT_EQ(row("謎"), "謎|<null>");
    PutAccReg("基本設定", "論", "論理", TAccValue::Bool(true));
    EXPECT_EQ(row("論"), "論理|TRUE");
    DeleteAccReg("基本設定", "論");
    EXPECT_EQ(row("論"), "");
}

// The declared settings: a missing one reads as its declared default and is created under its own
// group and key with its type word; what is written through a declaration reads back through it.
TEST_F(AccRegTest, DeclaredSettingsReadTheirDefaultsAndRoundTrip) {
    // Unlike row(), this reads by the setting's own group and key and does not coalesce ATYPE.
    const auto stored = [&](const TTypedSetting& s) {
        return querySql(folder + "/rarev.uvu", std::string("SELECT ATYPE || '|' || COALESCE(ATEXT,'<null>') FROM ACCREG "
                                                           "WHERE AGROUP='") + s.Group + "' AND ACODE='" + s.Key + "'");
    };
    // Each declared setting must read as missing, create its row, take the written value and read
    // it back unchanged. A declared date created from its default stores "0", while a written date
    // stores the slash form.
    struct Case {
        TTypedSetting setting;
        TAccValue missing;   // what a missing setting reads as
        const char* created; // the row it is created with
        TAccValue written;
        const char* kept;    // the row after the write
    } cases[] = {
        {accreg::GassanKbn, TAccValue::Int(0), "整数|0", TAccValue::Int(gkCombinedBranch), "整数|2"},
        {accreg::GassanCount, TAccValue::Int(0), "整数|0", TAccValue::Int(3), "整数|3"},
        {accreg::MyNumberUse, TAccValue::Int(0), "整数|0", TAccValue::Int(1), "整数|1"},
        {accreg::MyNumberKey, TAccValue::Text(" "), "文字|", TAccValue::Text("鍵"), "文字|鍵"},
        {accreg::KobetuGenkaName, TAccValue::Text("個別原価"), "文字|個別原価", TAccValue::Text("工事"), "文字|工事"},
        {accreg::PrintKikanStart, TAccValue::Date(0), "日付|0", TAccValue::Date(k20240401), "日付|2024/04/01"},
        {accreg::TaxRate8, TAccValue::Bool(true), "論理|TRUE", TAccValue::Bool(false), "論理|FALSE"},
        {accreg::CloudKbn, TAccValue::Int(0), "整数|0", TAccValue::Int(1), "整数|1"},
    };
    // Emptying ACCREG makes every declared setting start out missing, whatever rows the new data
    // set already held.
    execSql(folder + "/rarev.uvu", "DELETE FROM ACCREG");
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.setting.Group) + "/" + c.setting.Key);
        TAccValue v = TAccValue::Text("unchanged");
        GetAccReg(c.setting, v);
        EXPECT_EQ(v, c.missing);
        EXPECT_EQ(stored(c.setting), c.created);
        PutAccReg(c.setting, c.written);
        EXPECT_EQ(stored(c.setting), c.kept);
        GetAccReg(c.setting, v);
        EXPECT_EQ(v, c.written);
    }
    DeleteAccReg(accreg::MyNumberKey);
    EXPECT_EQ(stored(accreg::MyNumberKey), "");
    // The whole round trip must run without showing a single message box.
    EXPECT_TRUE(ui->boxes().empty());
}

// With a transaction the caller started, PutAccReg writes inside it and leaves it active, so the
// caller's rollback also undoes the write.
TEST_F(AccRegTest, CallersTransactionStaysOpenAndErrorsReachTheCaller) {
    dm->IBTransactionDAT.start();
    PutAccReg("基本設定", "t", "整数", TAccValue::Int(1));
    EXPECT_TRUE(dm->IBTransactionDAT.active());
    dm->IBTransactionDAT.rollback();
    EXPECT_EQ(row("t"), "");
    // A group name longer than its column fails; the transaction started for it is rolled back.
    EXPECT_THROW(PutAccReg(std::string(100, 'g'), "t", "整数", TAccValue::Int(1)), fb::FbError);
    // After the failure no data transaction is left active and no box is shown; the FbError goes
    // to the caller.
    EXPECT_FALSE(dm->IBTransactionDAT.active());
    EXPECT_TRUE(ui->boxes().empty());
}

// A memo stored with "\n" reads back with CRLF line ends and a trailing CRLF. Its stored length
// equals the CP932 size of that CRLF text, so the memo is kept as CP932 bytes.
TEST_F(AccRegTest, BinaryStoreRoundTripsMemosAndImages) {
    PutAccRegBlob("帳票", "メモ1", kBlobMemo, TAccValue::Text("一行目\nabc"));
    TAccValue memo;
    GetAccRegBlob("帳票", "メモ1", "", memo);
    EXPECT_EQ(memo, TAccValue::Text("一行目\r\nabc\r\n"));
    EXPECT_EQ(querySql(folder + "/rarev.uvu",
                       "SELECT OCTET_LENGTH(FVALUE) FROM ACCREG_BLOB_BINARY WHERE FKEY='メモ1'"),
              std::to_string(cp932::fromUtf8("一行目\r\nabc\r\n").size()));

    // A payload over 64 KiB whose bytes cycle through every value, since stepping by 7 (an odd
    // number) modulo 256 reaches all 256.
    std::string bytes;
    for (int i = 0; i < 70000; ++i)
        bytes.push_back(static_cast<char>(i * 7));
    const std::string image = tmp.path().toStdString() + "/in.bin";
    std::ofstream(image, std::ios::binary) << bytes;
    struct Case {
        const char* kind;
        const char* ext;
    } cases[] = {{kBlobBmp, ".bmp"}, {kBlobImage, ".bmp"}, {kBlobJpg, ".jpg"}};
    // Each image kind is stored from a file path, and every read writes its own copy. Bmp and
    // Image both read back as .bmp, Jpg as .jpg.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        PutAccRegBlob("帳票", "画", c.kind, TAccValue::Text(image));
        TAccValue first, second;
        GetAccRegBlob("帳票", "画", "", first);
        GetAccRegBlob("帳票", "画", "", second);
        // Two reads in one second still get two files of their own.
        ASSERT_NE(first.text, second.text);
        for (const std::string& path : {first.text, second.text}) {
            // In the private work folder, not the shared temporary folder.
            EXPECT_EQ(std::filesystem::path(path).parent_path(), paths::privateWorkDir());
            EXPECT_EQ(std::filesystem::path(path).filename().string().rfind("accreg-", 0), 0u);
            EXPECT_EQ(std::filesystem::path(path).extension(), c.ext);
            std::ifstream in(path, std::ios::binary);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), bytes);
        }
    }
    // A missing row or an unknown kind leaves the value; a missing image file stores nothing.
    TAccValue keep = TAccValue::Text("keep");
    GetAccRegBlob("帳票", "なし", "", keep);
    PutAccRegBlob("帳票", "他", "他", TAccValue::Text("x"));
    GetAccRegBlob("帳票", "他", "", keep);
    EXPECT_EQ(keep, TAccValue::Text("keep"));
    // When the source image is missing the put throws, and the earlier jpg row is left in place,
    // as the read after it shows.
    EXPECT_THROW(PutAccRegBlob("帳票", "画", kBlobJpg, TAccValue::Text(image + ".missing")), std::exception);
    TAccValue still;
    GetAccRegBlob("帳票", "画", "", still);
    EXPECT_EQ(std::filesystem::path(still.text).extension(), ".jpg");
}

// Queries are matched to transactions by exact table name. "ACCDEF" gets the DEF transaction, the
// lowercase "accdef" falls back to the DAT one, and CreateAccSQL with true gets the DATSS snapshot
// transaction. A new query has no SQL, and a null DM yields nullptr.
TEST_F(AccRegTest, QueryFactoriesBindByExactName) {
    // The DEF database has to be connected before an ACCDEF query can be made.
    ASSERT_TRUE(dm->fnAccDefConnected("", 1));
    auto def = CreateAccQuery("ACCDEF", false);
    auto lower = CreateAccQuery("accdef", false);
    auto snap = CreateAccSQL("ACCDAT", true);
    ASSERT_TRUE(def && lower && snap);
    EXPECT_EQ(def->transaction(), &dm->IBTransactionDEF);
    EXPECT_EQ(lower->transaction(), &dm->IBTransactionDAT);
    EXPECT_EQ(snap->transaction(), &dm->IBTransactionDATSS);
    EXPECT_TRUE(def->sql().empty());
    DM = nullptr;
    EXPECT_EQ(CreateAccQuery("ACCDEF", false), nullptr);
    // DM is restored so that teardown and later tests see the module again.
    DM = dm.get();
}

} // namespace
