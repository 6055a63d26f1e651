// Screen key values in the system database.
#include "uAccDM_fixture.h"

#include "common/one_box.h"
#include "data/uGamenKeyValue.h"

using namespace zr;
using namespace zr::testdm;

namespace {

// The expected names show the rule: ASCII letters are uppercased, trailing blanks are dropped
// while leading ones stay, and the key is cut to 36 bytes behind "020-" without splitting a
// two-byte character. For example, 34 ASCII bytes plus 画 make 36 and fit, but 35 plus 画 would make
// 37, so 画 is left out.
TEST(GamenKeyValueKey, StyleNameRule) {
    struct Case {
        const char* key;
        const char* expected;
    } cases[] = {
        {"abc", "020-ABC"},
        {"TfmMain", "020-TFMMAIN"},
        {"ａｂ画面", "020-ａｂ画面"},   // only ASCII letters change case
        {"  x ", "020-  X"},
        {"abcdefghijklmnopqrstuvwxyz0123456789xyz", "020-ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"},
        {"abcdefghijklmnopqrstuvwxyz01234567画面", "020-ABCDEFGHIJKLMNOPQRSTUVWXYZ01234567画"},
        {"abcdefghijklmnopqrstuvwxyz012345678画面", "020-ABCDEFGHIJKLMNOPQRSTUVWXYZ012345678"},
    };
    // One object is reused across the cases, so each SetKeyName must replace StyleName rather than
    // add to it.
    TGamenKeyValue kv;
    for (const auto& c : cases) {
        kv.SetKeyName(c.key);
        EXPECT_EQ(kv.StyleName, c.expected) << c.key;
    }
}

class GamenKeyValueTest : public DataModuleTest {
protected:
    void SetUp() override {
        DataModuleTest::SetUp();
        // ASSERT stops the test at once if the fixture's data module cannot connect, since every
        // test below reads or writes the system database.
        ASSERT_TRUE(dm->fnAccDefConnected("", 1));
    }
};

TEST_F(GamenKeyValueTest, SaveThenRestore) {
    TGamenKeyValue kv;
    // The saved row is keyed by this operator code, which the query below filters on.
    EXPECT_EQ(kv.OpCode, 100001);
    // Full-width and ASCII blanks are trimmed before storing, and Value keeps the trimmed text.
    kv.HozonValue("fmExport", "　前回の値 ");
    EXPECT_EQ(kv.Value, "前回の値");
    std::string v;
    TGamenKeyValue other;
    // The lookup ignores case because both names map to the same uppercased style name.
    other.FukugenValue("FMEXPORT", v);
    EXPECT_EQ(v, "前回の値");
    EXPECT_EQ(querySql(sysDbPath(), "SELECT STYLENAME || LINECOLOR1 || NETCOLOR2 FROM STYLECOLOR WHERE OPCODE=100001"),
              "020-FMEXPORT-1-1");

    // Screens whose names differ only after 40 bytes share one value.
    kv.HozonValue(std::string(36, 'a') + "one", "shared");
    other.FukugenValue(std::string(36, 'a') + "two", v);
    EXPECT_EQ(v, "shared");

    // An empty value is stored as a row, so the restore below overwrites "x" instead of leaving
    // it.
    kv.HozonValue("fmExport", "");
    v = "x";
    other.FukugenValue("fmExport", v);
    EXPECT_EQ(v, "");

    // Stored values are cut to 1024 bytes.
    kv.HozonValue("long", std::string(2000, 'z'));
    other.FukugenValue("long", v);
    EXPECT_EQ(v, std::string(1024, 'z'));

    // When no row exists, the output is left unchanged and no box is shown.
    v = "as given";
    other.FukugenValue("never-saved", v);
    EXPECT_EQ(v, "as given");
    EXPECT_TRUE(ui->boxes().empty());
}

TEST_F(GamenKeyValueTest, WithoutOperatorNothingIsReadOrWritten) {
    // With operator code 0, both calls return before touching the database; this is proven by the
    // disconnect, because no box and no log file appear.
    SysDef.OpCode = 0;
    TGamenKeyValue kv;
    dm->IBDatabaseDEF.disconnect();   // any statement would now fail and show a box
    kv.HozonValue("fm", "v");
    std::string v = "kept";
    kv.FukugenValue("fm", v);
    EXPECT_EQ(v, "kept");
    EXPECT_TRUE(ui->boxes().empty());
    EXPECT_FALSE(std::filesystem::exists(logDir + "/ErrFbAccess.log"));
}

TEST_F(GamenKeyValueTest, DatabaseErrorIsLoggedAndReportedButNotRaised) {
    TGamenKeyValue kv;
    kv.HozonValue("fm", "first");
    // Another attachment holds the row: the no-wait update meets a lock conflict.
    fb::Database other;
    other.setName(sysDbPath());
    other.addParam("user_name=CORVEL");
    other.addParam("password=tamrox");
    other.addParam("lc_ctype=SJIS_0208");
    other.connect();
    fb::Transaction t(other);
    t.start();
    fb::Statement s(other, t);
    s.setSql("UPDATE STYLECOLOR SET SSTR='held' WHERE OPCODE=100001");
    s.execute();

    // The box is answered OK; the failure is reported through the box and the log, and the call
    // does not throw.
    ui->answer(mrOk);
    EXPECT_NO_THROW(kv.HozonValue("fm", "second"));
    ASSERT_TRUE(IsOneBox(*ui, {}));
    EXPECT_EQ(ui->boxes()[0].text.rfind("画面値の保存に失敗しました。\r\r[詳細情報]\rIBXエラーコード:", 0), 0u);
    std::ifstream log(logDir + "/ErrFbAccess.log", std::ios::binary);
    const std::string text(std::istreambuf_iterator<char>(log), {});
    EXPECT_NE(text.find("Error=TGamenValue.HozonValue ["), std::string::npos);
    // After the failure the module's own transaction is no longer active, so it is not left
    // holding anything.
    EXPECT_FALSE(dm->IBTransactionDEF.active());

    // Inside the caller's transaction nothing is shown.
    dm->IBTransactionDEF.start();
    EXPECT_NO_THROW(kv.HozonValue("fm", "third"));
    EXPECT_EQ(ui->boxes().size(), 1u);
    // Both rollbacks release the lock and leave no value behind for other tests.
    dm->IBTransactionDEF.rollback();
    t.rollback();
}

} // namespace
