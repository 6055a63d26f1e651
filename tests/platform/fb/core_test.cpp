// Connections, transactions and statements against real databases (embedded, and the test server).
#include "common/fb_test_env.h"
#include "common/hang_guard.h"

#include "platform/cp932.h"
#include "platform/fb/error.h"
#include "platform/fb/statement.h"

#include <chrono>
#include <functional>
#include <tuple>
#include <filesystem>

using namespace zr::fb;
namespace te = zr::fb::testenv;

namespace {

// The table every FbCore test starts from. AMT is NUMERIC(16,4), the scale the money calls use:
// setMoney and asMoney carry ten-thousandths as an integer, so 12345 is written and read as
// 1.2345. B is a binary blob, M a text blob, and C a CHAR(4) whose padding shows in asBytes.
const char* kTableDdl =
    "CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(40), N INTEGER, MFTOP INTEGER, "
    "AMT NUMERIC(16,4), RATE DOUBLE PRECISION, D DATE, TS TIMESTAMP, B BLOB SUB_TYPE 0, "
    "M BLOB SUB_TYPE 1, C CHAR(4))";

// Runs one statement in a transaction of its own and commits it. The fixture creates table T this
// way before its own transaction starts, so T is already committed when that transaction begins.
void exec(Database& db, const std::string& sql)
{
    Transaction t(db);
    t.start();
    Statement s(db, t);
    s.setSql(sql);
    s.execute();
    t.commit();
}

// A fresh database with table T in a temporary folder.
class FbCore : public ::testing::Test {
protected:
    // Called once before the suite's first test, ahead of any Database use.
    static void SetUpTestSuite() { te::useBuildRoot(); }

    // Each test gets a new database file in its own folder. The table is committed through exec,
    // and the fixture's transaction is started last, so every test body begins with an active
    // transaction on an empty T.
    void SetUp() override
    {
        db.setName(folder.file("test.fdb"));
        te::setDefaultParams(db);
        db.create(4096);
        exec(db, kTableDdl);
        tx.start();
    }

    // Members are built in this order and destroyed in reverse. The folder outlives the database,
    // and tx, which holds db, is built after it and destroyed before it.
    te::DbFolder folder;
    Database db;
    Transaction tx{db};
};

} // namespace

// ---------------------------------------------------------------- text through CP932

class FbText : public ::testing::TestWithParam<bool> {
protected:
    static void SetUpTestSuite() { te::useBuildRoot(); }
};

// The parameter picks the connection: false opens the file directly, true reaches it through the
// test server as "host:path". ZR_REQUIRE_SERVER provides host.
TEST_P(FbText, JapaneseTextRoundTripsThroughNamedParameter)
{
    const bool server = GetParam();
    te::DbFolder folder;
    std::string name = folder.file("text.fdb");
    if (server) {
        ZR_REQUIRE_SERVER(host);
        name = host + ":" + name;
    }
    Database db;
    db.setName(name);
    te::setDefaultParams(db);
    db.create();
    ASSERT_TRUE(db.connected());
    exec(db, "CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(40), MEMO BLOB SUB_TYPE 1)");

    // Each text uses CP932 characters: circled digits, ㈱, full-width ～ and －, half-width katakana,
    // an extended kanji, and the ASCII backslash and tilde.
    const std::string texts[] = {"株式会社テスト①", "～－㈱", "ＡＢＣ　ｱｲｳ\\~", "髙橋"};
    Transaction t(db);
    t.start();
    Statement ins(db, t);
    ins.setSql("INSERT INTO T (ID, NAME, MEMO) VALUES (:ID, :NAME, :MEMO)");
    for (int i = 0; i < 4; ++i) {
        ins.setInteger("ID", i);
        ins.setString("NAME", texts[i]);
        // The text blob gets a CRLF ending so the test can check that line ends come back byte for
        // byte.
        ins.setString("MEMO", texts[i] + "\r\n");
        ins.execute();
        EXPECT_EQ(ins.rowsAffected(), 1);
    }
    t.commit();

    t.start();
    Statement sel(db, t);
    // OCTET_LENGTH counts stored bytes, so it tells CP932 apart from UTF-8. For example, "髙橋" is 4
    // bytes in CP932 but 6 in UTF-8.
    sel.setSql("SELECT NAME, MEMO, OCTET_LENGTH(NAME) AS BYTES FROM T WHERE ID = :ID");
    for (int i = 0; i < 4; ++i) {
        sel.setInteger("ID", i);
        sel.open();
        ASSERT_FALSE(sel.eof());
        EXPECT_EQ(sel.field("NAME").asString(), texts[i]);
        EXPECT_EQ(sel.field("MEMO").asString(), texts[i] + "\r\n");
        // On the wire and in the database the text is CP932.
        EXPECT_EQ(sel.field("BYTES").asInteger(), static_cast<int>(zr::cp932::byteLength(texts[i])));
        EXPECT_EQ(sel.field("NAME").asBytes(), zr::cp932::fromUtf8(texts[i]));
    }
    t.commit();

    db.drop();
    EXPECT_FALSE(std::filesystem::exists(folder.file("text.fdb")));
}

// The generator names the two instances after their parameter, Server or Embedded.
INSTANTIATE_TEST_SUITE_P(EmbeddedAndServer, FbText, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Server" : "Embedded"; });

// ---------------------------------------------------------------- named parameters

TEST(FbNamedParams, ParserReplacesNamesOutsideLiteralsAndComments)
{
    // sql is the caller's text and wire is what goes to the engine. names has one entry per
    // placeholder, in order, upper-cased ("b_2" becomes "B_2"), and repeats a name each time it
    // occurs. A colon followed by a space does not start a parameter.
    struct Case {
        const char* sql;
        const char* wire;
        std::vector<std::string> names;
    } cases[] = {
        {"SELECT * FROM T WHERE A=:A AND B=:b_2", "SELECT * FROM T WHERE A=? AND B=?", {"A", "B_2"}},
        {"UPDATE T SET X=:X WHERE Y=:X", "UPDATE T SET X=? WHERE Y=?", {"X", "X"}},
        {"SELECT ':x', 'it''s :y' FROM T", "SELECT ':x', 'it''s :y' FROM T", {}},
        {"SELECT \"A:B\" FROM T WHERE C=:C", "SELECT \"A:B\" FROM T WHERE C=?", {"C"}},
        {"SELECT 1 -- :no\nFROM T /* :nor */ WHERE D=:D", "SELECT 1 -- :no\nFROM T /* :nor */ WHERE D=?", {"D"}},
        {"SELECT '日本:x' FROM T WHERE N=:NAME", "SELECT '日本:x' FROM T WHERE N=?", {"NAME"}},
        {"SELECT 1 FROM T WHERE A = : B", "SELECT 1 FROM T WHERE A = : B", {}},
    };
    for (const Case& c : cases) {
        ParsedSql p = parseNamedParams(c.sql);
        EXPECT_EQ(p.sql, c.wire) << c.sql;
        EXPECT_EQ(p.names, c.names) << c.sql;
    }
}

// The name is matched without regard to case ("v" finds :V), and one set fills all three places
// the name stands in.
TEST_F(FbCore, SameNameTwiceBindsBothPlaces)
{
    Statement s(db, tx);
    s.setSql("INSERT INTO T (ID, N, MFTOP) VALUES (:V, :V, :V)");
    s.setInteger("v", 7);
    s.execute();
    // The select runs on the same, uncommitted transaction, so it sees the row just inserted.
    s.setSql("SELECT ID, N, MFTOP FROM T");
    s.open();
    EXPECT_EQ(s.field("ID").asInteger(), 7);
    EXPECT_EQ(s.field("N").asInteger(), 7);
    EXPECT_EQ(s.field("MFTOP").asInteger(), 7);
}

TEST_F(FbCore, ColonInsideLiteralIsUntouchedAndUnknownNameIsAnError)
{
    Statement s(db, tx);
    s.setSql("SELECT ':x' AS S FROM RDB$DATABASE");
    EXPECT_TRUE(s.paramNames().empty());
    s.open();
    EXPECT_EQ(s.field("S").asString(), ":x");   // CHAR: the padding is not part of the text

    // The unknown name is refused when it is set, before anything runs. Status code 0 marks an
    // error raised by the wrapper rather than by the engine, and the name appears in the message.
    s.setSql("SELECT ID FROM T WHERE ID = :ID");
    try {
        s.setInteger("NOPE", 1);
        FAIL() << "unknown parameter accepted";
    } catch (const FbError& e) {
        EXPECT_EQ(e.statusCode(), 0);
        EXPECT_NE(e.message().find("NOPE"), std::string::npos);
    }
}

// Row 1 never sets N, so N goes in as NULL and reads back as 0 with isNull true. Row 2 sets 5, and
// row 3 sets only ID, so N keeps 5.
TEST_F(FbCore, UnsetParameterIsNullAndValuesPersistBetweenExecutions)
{
    Statement s(db, tx);
    s.setSql("INSERT INTO T (ID, N) VALUES (:ID, :N)");
    s.setInteger("ID", 1);
    s.execute();
    s.setInteger("N", 5);
    s.setInteger("ID", 2);
    s.execute();
    s.setInteger("ID", 3);   // N keeps 5
    s.execute();
    s.setSql("SELECT ID, N FROM T ORDER BY ID");
    s.open();
    std::vector<std::pair<int, bool>> rows;
    for (; !s.eof(); s.next())
        rows.emplace_back(s.field("N").asInteger(), s.field("N").isNull());
    EXPECT_EQ(rows, (std::vector<std::pair<int, bool>>{{0, true}, {5, false}, {5, false}}));
}

// One prepared statement run row after row, its values changing between the rows in every way a caller
// changes them: each row must hold exactly what was set for it (a value not set again keeps the last one).
namespace {

// One execution of the shared insert. set runs first, then the ID is bound, then the statement
// executes.
struct ReExecRow {
    int id;
    std::function<void(Statement&)> set;   // the values of this row besides its ID
    int failsWith;                          // 0: goes in; else the error's code, and the row is not there
    std::string expected;                   // NAME|N|MFTOP|AMT|RATE|D|TS|C|B|M as read back, "-" for NULL
};

// Renders one row in the expected-string form, reading through the caller's transaction so
// uncommitted rows are visible. It returns "(none)" when no row has the ID. B is shown as its
// length plus its first three bytes, so the 100000-byte blob compares as "100000:Bqq".
std::string ReExecRender(Database& db, Transaction& tx, int id)
{
    Statement s(db, tx);
    s.setSql("SELECT NAME, N, MFTOP, AMT, RATE, D, TS, C, B, M FROM T WHERE ID = :ID");
    s.setInteger("ID", id);
    s.open();
    if (s.eof())
        return "(none)";
    std::string out;
    for (unsigned i = 0; i < s.fieldCount(); ++i) {
        const Field f = s.field(i);
        // A separator goes before every field except the first, so ten fields give nine bars.
        out += i == 0 ? "" : "|";
        if (f.isNull())
            out += "-";
        else if (f.name() == "B")
            out += std::to_string(f.asBytes().size()) + ":" + f.asBytes().substr(0, 3);
        else
            out += f.asString();
    }
    return out;
}

} // namespace

TEST_F(FbCore, ReExecutedStatementHoldsEachRowsOwnValues)
{
    // This text is exactly the 40 characters of VARCHAR(40). Row 24 adds one more character and
    // must fail with dsqlError.
    const std::string longName = "東京都千代田区丸の内一丁目九番一号グラントウキョウノースタワー北棟三十八階西側角";   // 40 characters
    std::string bigBlob(100000, 'q');
    bigBlob[0] = 'B';
    struct Case {
        const char* name;
        std::vector<ReExecRow> rows;
    };
    const std::vector<Case> cases = {
        {"a value set on row 1 and not on row 2 stays; clearParams makes every place NULL",
         {{1,
           [](Statement& s) {
               // The comma operator chains several setter calls into one statement.
               s.setString("NAME", "abc"), s.setInteger("N", 5), s.setMoney("AMT", 12345), s.setBytes("B", "xyz");
               // Dates are serial day numbers with day 0 on 1899-12-30. 45000 days later is
               // 2023-03-15, and the .5 fraction is noon.
               s.setString("M", "メモ"), s.setDate("D", 45000), s.setDateTime("TS", 45000.5), s.setDouble("RATE", 0.5);
           },
           0, "abc|5|-|1.2345|0.5|2023/03/15|2023/03/15 12:00:00|-|3:xyz|メモ"},
          {2, [](Statement&) {}, 0, "abc|5|-|1.2345|0.5|2023/03/15|2023/03/15 12:00:00|-|3:xyz|メモ"},
          {3, [](Statement& s) { s.clearParams(); }, 0, "-|-|-|-|-|-|-|-|-|-"},
          {4, [](Statement& s) { s.setString("C", "ab"); }, 0, "-|-|-|-|-|-|-|ab|-|-"}}},
        {"NULL after a value and a value after NULL",
         {{11, [](Statement& s) { s.setString("NAME", "a"), s.setMoney("AMT", 10000), s.setBytes("B", "b1"); }, 0,
           "a|-|-|1|-|-|-|-|2:b1|-"},
          {12, [](Statement& s) { s.setNull("NAME"), s.setNull("AMT"), s.setNull("B"); }, 0, "-|-|-|-|-|-|-|-|-|-"},
          {13, [](Statement& s) { s.setString("NAME", "b"), s.setMoney("AMT", -5), s.setBytes("B", ""); }, 0,
           "b|-|-|-0.0005|-|-|-|-|0:|-"}}},
        {"texts growing to the column's width, shrinking, empty, and one too long",
         {{21, [](Statement& s) { s.setString("NAME", "a"), s.setString("C", "x"); }, 0, "a|-|-|-|-|-|-|x|-|-"},
          {22, [&](Statement& s) { s.setString("NAME", longName), s.setString("C", "四文字だ"); }, 0,
           longName + "|-|-|-|-|-|-|四文字だ|-|-"},
          {23, [](Statement& s) { s.setString("NAME", ""), s.setString("C", ""); }, 0, "|-|-|-|-|-|-||-|-"},
          {24, [&](Statement& s) { s.setString("NAME", longName + "x"); }, code::dsqlError, "(none)"},
          {25, [](Statement& s) { s.setString("NAME", "ok"); }, 0, "ok|-|-|-|-|-|-||-|-"}}},
        {"a place whose value changes type: the engine converts or refuses as it does the first time",
         {{31, [](Statement& s) { s.setInteger("N", 5), s.setString("MFTOP", "12"); }, 0, "-|5|12|-|-|-|-|-|-|-"},
          {32, [](Statement& s) { s.setString("N", " 42 "), s.setDouble("MFTOP", 7.0); }, 0, "-|42|7|-|-|-|-|-|-|-"},
          {33, [](Statement& s) { s.setMoney("N", 30000), s.setInt64("MFTOP", 9); }, 0, "-|3|9|-|-|-|-|-|-|-"},
          {34, [](Statement& s) { s.setString("N", "x"); }, code::dsqlError, "(none)"},
          {35, [](Statement& s) { s.setBoolean("N", true); }, code::dsqlError, "(none)"},
          {36, [](Statement& s) { s.setInteger("N", 6); }, 0, "-|6|9|-|-|-|-|-|-|-"}}},
        {"blobs of changing size, kind and absence",
         {{41, [&](Statement& s) { s.setBytes("B", bigBlob), s.setString("M", "長い"); }, 0,
           "-|-|-|-|-|-|-|-|100000:Bqq|長い"},
          {42, [](Statement& s) { s.setBytes("B", "ab"), s.setBytes("M", "\x83\x81\x83\x82"); }, 0,
           "-|-|-|-|-|-|-|-|2:ab|メモ"},
          {43, [](Statement& s) { s.setNull("B"), s.setString("M", ""); }, 0, "-|-|-|-|-|-|-|-|-|"}}},
        {"a text CP932 cannot hold fails that row only",
         {{51, [](Statement& s) { s.setString("NAME", "ok1"); }, 0, "ok1|-|-|-|-|-|-|-|-|-"},
          {52, [](Statement& s) { s.setString("NAME", "\xF0\x9F\x98\x80"); }, code::transliterationFailed, "(none)"},
          {53, [](Statement& s) { s.setString("NAME", "ok2"); }, 0, "ok2|-|-|-|-|-|-|-|-|-"}}},
    };
    // Each case prepares a new statement, so no value carries over from the case before. Within a
    // case, values do carry over: row 25 shows C empty because row 23 set it to "", and row 36
    // shows MFTOP 9 from row 33, which the failed rows 34 and 35 did not change.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Statement s(db, tx);
        s.setSql("INSERT INTO T (ID, NAME, N, MFTOP, AMT, RATE, D, TS, B, M, C) "
                 "VALUES (:ID, :NAME, :N, :MFTOP, :AMT, :RATE, :D, :TS, :B, :M, :C)");
        for (const ReExecRow& row : c.rows) {
            row.set(s);
            s.setInteger("ID", row.id);
            int code = 0;
            try {
                s.execute();
            } catch (const FbError& e) {
                // A failed execution inserts nothing, and the next row runs on the same statement
                // with the values it still holds.
                code = e.statusCode();
            }
            EXPECT_EQ(code, row.failsWith) << "row " << row.id;
        }
        // Read back once the statement is done: what one row set never shows in another.
        for (const ReExecRow& row : c.rows)
            EXPECT_EQ(ReExecRender(db, tx, row.id), row.expected) << "row " << row.id;
    }
}

// Fields read by name in any order, row after row: a name two columns share is always the first of them.
TEST_F(FbCore, FieldsByNameInAnyOrderFindTheFirstColumnOfTheirName)
{
    Statement s(db, tx);
    // Two columns are named A. By name, A must always reach the first one, index 0 with value 1,
    // never the 3 at index 2.
    s.setSql("SELECT 1 AS A, 2 AS B, 3 AS A, 4 AS C FROM RDB$DATABASE");
    s.open();
    const std::vector<std::pair<const char*, int>> reads = {{"A", 1}, {"B", 2}, {"a", 1}, {"C", 4}, {"B", 2},
                                                            {"A", 1}, {"A", 1}, {"c", 4}, {"a", 1}};
    for (const auto& [name, value] : reads) {
        SCOPED_TRACE(name);
        EXPECT_EQ(s.field(name).asInteger(), value);
        EXPECT_TRUE(s.hasField(name));
    }
    EXPECT_FALSE(s.hasField("D"));
    EXPECT_EQ(s.fieldIndex("A"), 0u);
}

// A name in two places of different widths, and a SELECT opened again with texts of changing lengths.
TEST_F(FbCore, ReExecutedNameInTwoPlacesAndReopenedSelectKeepTheirValues)
{
    // :T fills both a VARCHAR(40) and a CHAR(4). Ten characters fit NAME but not C, so row 63
    // fails as a whole. NULL sets both places to NULL.
    Statement ins(db, tx);
    ins.setSql("INSERT INTO T (ID, NAME, C) VALUES (:ID, :T, :T)");
    const std::vector<std::tuple<int, const char*, int, std::string>> rows = {
        {61, "ab", 0, "ab|-|-|-|-|-|-|ab|-|-"},
        {62, "四文字だ", 0, "四文字だ|-|-|-|-|-|-|四文字だ|-|-"},
        {63, "abcdefghij", code::dsqlError, "(none)"},   // fits NAME, not C
        {64, nullptr, 0, "-|-|-|-|-|-|-|-|-|-"},
        {65, "z", 0, "z|-|-|-|-|-|-|z|-|-"},
    };
    for (const auto& [id, text, failsWith, expected] : rows) {
        SCOPED_TRACE(id);
        ins.setInteger("ID", id);
        text ? ins.setString("T", text) : ins.setNull("T");
        int code = 0;
        try {
            ins.execute();
        } catch (const FbError& e) {
            code = e.statusCode();
        }
        EXPECT_EQ(code, failsWith);
        EXPECT_EQ(ReExecRender(db, tx, id), expected);
    }

    Statement sel(db, tx);
    // :NAME appears twice. A NULL value matches only the NULL-name row 64, through the second
    // condition. An empty text matches nothing, because no stored NAME is empty.
    sel.setSql("SELECT COUNT(*) AS CNT FROM T WHERE NAME = :NAME OR (:NAME IS NULL AND NAME IS NULL)");
    const std::vector<std::pair<const char*, int>> looks = {{"z", 1}, {"四文字だ", 1}, {nullptr, 1}, {"ab", 1}, {"", 0}};
    for (const auto& [text, count] : looks) {
        SCOPED_TRACE(text ? text : "NULL");
        text ? sel.setString("NAME", text) : sel.setNull("NAME");
        sel.open();
        EXPECT_EQ(sel.field("CNT").asInteger(), count);
    }
}

// ---------------------------------------------------------------- values

TEST_F(FbCore, TypedValuesRoundTripAndReadLeniently)
{
    Statement s(db, tx);
    s.setSql("INSERT INTO T (ID, NAME, AMT, RATE, D, TS, C) VALUES (:ID, :NAME, :AMT, :RATE, :D, :TS, :C)");
    s.setInteger("ID", 1);
    s.setString("NAME", "12");
    // 1234567 is 123.4567, the same value row 2 inserts as a literal. That is why the SUM at 1000
    // is 2 × 1234567 = 2469134.
    s.setMoney("AMT", 1234567);
    s.setDouble("RATE", 0.125);
    s.setDate("D", 45000);
    s.setDateTime("TS", 45000.75);
    s.setString("C", "ab");
    s.execute();
    s.setSql("INSERT INTO T (ID, AMT, TS) VALUES (2, 123.4567, '1899-12-30 00:00:00')");
    s.execute();
    s.setSql("INSERT INTO T (ID) VALUES (3)");
    s.execute();

    s.setSql("SELECT COUNT(*) AS CNT, SUM(AMT) AS TOTAL FROM T");
    s.open();
    EXPECT_EQ(s.field("CNT").asInteger(), 3);   // BIGINT
    EXPECT_EQ(s.field("TOTAL").asMoney(), 2469134);

    s.setSql("SELECT * FROM T WHERE ID = :ID");
    s.setInteger("ID", 1);
    s.open();
    EXPECT_EQ(s.field("AMT").asMoney(), 1234567);
    EXPECT_EQ(s.field("AMT").asString(), "123.4567");
    EXPECT_DOUBLE_EQ(s.field("AMT").asDouble(), 123.4567);
    EXPECT_EQ(s.field("AMT").asInteger(), 123);
    EXPECT_EQ(s.field("NAME").asInteger(), 12);   // text read as a number
    EXPECT_DOUBLE_EQ(s.field("RATE").asDouble(), 0.125);
    // Reading a double as money scales it by 10000: 0.125 becomes 1250.
    EXPECT_EQ(s.field("RATE").asMoney(), 1250);
    EXPECT_EQ(s.field("D").asDate(), 45000);
    EXPECT_EQ(s.field("D").asString(), "2023/03/15");
    EXPECT_EQ(s.field("TS").asDate(), 45000);
    EXPECT_DOUBLE_EQ(s.field("TS").asDateTime(), 45000.75);
    // The .75 day fraction is 18 hours, so the time reads 18:00:00.
    EXPECT_EQ(s.field("TS").asString(), "2023/03/15 18:00:00");
    EXPECT_EQ(s.field("C").asString(), "ab");     // CHAR padding dropped
    // CHAR(4) reserves two bytes per character in CP932, so asBytes returns 8 bytes: "ab" plus six
    // spaces.
    EXPECT_EQ(s.field("C").asBytes(), "ab      ");   // 4 characters of up to 2 bytes
    EXPECT_EQ(s.field("MFTop").name(), "MFTOP");  // names are case-insensitive

    s.setInteger("ID", 2);
    s.open();
    EXPECT_EQ(s.field("AMT").asMoney(), 1234567);
    EXPECT_EQ(s.field("TS").asDate(), 0);   // 1899-12-30 is "no date"

    // Row 3 set only ID. Each NULL column reads as zero or empty through the typed getters.
    s.setInteger("ID", 3);
    s.open();
    EXPECT_TRUE(s.field("N").isNull());
    EXPECT_EQ(s.field("N").asInteger(), 0);
    EXPECT_EQ(s.field("AMT").asMoney(), 0);
    EXPECT_EQ(s.field("NAME").asString(), "");
    EXPECT_EQ(s.field("D").asDate(), 0);
    EXPECT_EQ(s.field("B").asBytes(), "");

    // No row: fields read as NULL.
    s.setInteger("ID", 99);
    s.open();
    EXPECT_TRUE(s.eof());
    // With no current row, a known field still reads as NULL. An unknown name throws whether or
    // not a row exists.
    EXPECT_EQ(s.field("ID").asInteger(), 0);
    EXPECT_THROW(s.field("NO_SUCH_FIELD"), FbError);
}

// A column looked up once and read by position over many rows reads what the name reads, row after
// row, NULLs included; a new text's columns are described anew (other order, other types).
// Dates and date-times as text across the engine's whole range: century and leap-year rules, the
// switch to the Gregorian calendar the engine does not make, the engine's own day 0 and the serial's.
TEST_F(FbCore, DatesReadAsTextAcrossTheCalendar)
{
    struct Case {
        const char* literal;   // yyyy-mm-dd
        const char* text;      // as the field gives it
    };
    const Case cases[] = {
        {"0001-01-01", "0001/01/01"}, {"0099-12-31", "0099/12/31"}, {"1582-10-04", "1582/10/04"},
        {"1582-10-15", "1582/10/15"}, {"1600-02-29", "1600/02/29"}, {"1858-11-16", "1858/11/16"},
        {"1858-11-17", "1858/11/17"}, {"1899-12-30", "1899/12/30"}, {"1900-02-28", "1900/02/28"},
        {"1900-03-01", "1900/03/01"}, {"1969-12-31", "1969/12/31"}, {"1970-01-01", "1970/01/01"},
        {"2000-02-29", "2000/02/29"}, {"2000-03-01", "2000/03/01"}, {"2024-12-31", "2024/12/31"},
        {"2100-02-28", "2100/02/28"}, {"2100-03-01", "2100/03/01"}, {"9999-12-31", "9999/12/31"},
    };
    Statement s(db, tx);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.literal);
        // The same date is read three ways: as DATE, as TIMESTAMP at 23:59:59, and as TIMESTAMP at
        // midnight. The midnight one must print as the date alone.
        s.setSql(std::string("SELECT CAST('") + c.literal + "' AS DATE) AS D, CAST('" + c.literal +
                 " 23:59:59' AS TIMESTAMP) AS TS, CAST('" + c.literal + "' AS TIMESTAMP) AS MIDNIGHT "
                 "FROM RDB$DATABASE");
        s.open();
        EXPECT_EQ(s.field("D").asString(), c.text);
        EXPECT_EQ(s.field("TS").asString(), std::string(c.text) + " 23:59:59");
        EXPECT_EQ(s.field("MIDNIGHT").asString(), c.text);
        std::string row = "(";
        // appendString adds to an existing text and must give the same characters that asString
        // returns.
        s.field("D").appendString(row);
        row += ',';
        s.field("TS").appendString(row);
        EXPECT_EQ(row, "(" + std::string(c.text) + "," + c.text + " 23:59:59");
        // Each text's cursor is closed before the next setSql.
        s.close();
    }
}

TEST_F(FbCore, FieldsReadByPositionMatchTheirNamesAcrossRowsAndTexts)
{
    Statement s(db, tx);
    s.setSql("INSERT INTO T (ID, NAME, N, AMT, D, C) VALUES (:ID, :NAME, :N, :AMT, :D, :C)");
    // Every seventh row (7, 14, …, 49: seven rows) is all NULL. C alternates between one
    // half-width character and "ab".
    for (int i = 1; i <= 50; ++i) {
        s.setInteger("ID", i);
        if (i % 7 == 0) {
            s.setNull("NAME"), s.setNull("N"), s.setNull("AMT"), s.setNull("D"), s.setNull("C");
        } else {
            s.setString("NAME", "資産" + std::to_string(i));
            s.setInteger("N", i * 3);
            s.setMoney("AMT", i * 12345);
            s.setDate("D", 45000 + i);
            s.setString("C", i % 2 ? "ｱ" : "ab");
        }
        s.execute();
    }
    // The second order reverses the columns and swaps two names through aliases. AMT AS n makes
    // fieldIndex("N") find the AMT column, so d is at 4 in the first order and at 1 in the second.
    const std::vector<std::string> orders = {"ID, NAME, N, AMT, D, C", "C, D, AMT AS n, N AS amt, NAME, ID"};
    for (const std::string& columns : orders) {
        SCOPED_TRACE(columns);
        s.setSql("SELECT " + columns + " FROM T ORDER BY ID");
        s.open();
        const unsigned id = s.fieldIndex("id"), name = s.fieldIndex("Name"), n = s.fieldIndex("N"),
                       amt = s.fieldIndex("AMT"), d = s.fieldIndex("d"), c = s.fieldIndex("C");
        EXPECT_EQ(d, columns == orders[0] ? 4u : 1u);
        EXPECT_THROW(s.fieldIndex("NO_SUCH_FIELD"), FbError);
        int rows = 0;
        for (; !s.eof(); s.next(), ++rows) {
            // Every column read by its looked-up position must agree with the same column read by
            // the name it reports.
            for (unsigned k : {id, name, n, amt, d, c}) {
                const std::string& label = s.field(k).name();
                SCOPED_TRACE(label);
                EXPECT_EQ(s.field(k).isNull(), s.field(label).isNull());
                EXPECT_EQ(s.field(k).asString(), s.field(label).asString());
                EXPECT_EQ(s.field(k).asBytes(), s.field(label).asBytes());
            }
            const int i = s.field(id).asInteger();
            const bool null = i % 7 == 0;
            EXPECT_EQ(s.field(name).asString(), null ? "" : "資産" + std::to_string(i));
            EXPECT_EQ(s.field(c).asString(), null ? "" : i % 2 ? "ｱ" : "ab");
            // The aliases swap the two names in the second text: the name finds the alias.
            const bool swapped = columns != orders[0];
            EXPECT_EQ(s.field(swapped ? amt : n).asInteger(), null ? 0 : i * 3);
            EXPECT_EQ(s.field(swapped ? n : amt).asMoney(), null ? 0 : i * 12345);
            EXPECT_EQ(s.field(d).asDate(), null ? 0 : 45000 + i);
        }
        // All 50 rows are read, so no row is lost when a name's column moves between texts.
        EXPECT_EQ(rows, 50);
    }
}

TEST_F(FbCore, MoneyParameterRoundsIntoNarrowerScale)
{
    exec(db, "CREATE TABLE P2 (V NUMERIC(9,2))");
    Statement s(db, tx);
    s.setSql("INSERT INTO P2 (V) VALUES (:V)");
    // NUMERIC(9,2) keeps two decimals, so 1.2345 is stored as 1.23 and reads back as 12300
    // ten-thousandths.
    s.setMoney("V", 12345);   // 1.2345
    s.execute();
    s.setSql("SELECT V FROM P2");
    s.open();
    EXPECT_EQ(s.field("V").asMoney(), 12300);
}

TEST_F(FbCore, LargeBlobRoundTrips)
{
    // 200 KiB of varied bytes, zeros included, so a blob written or read in segments would show a
    // gap or a shift.
    std::string bytes(200 * 1024, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>((i * 131 + i / 7) & 0xFF);
    Statement s(db, tx);
    s.setSql("INSERT INTO T (ID, B) VALUES (1, :B)");
    s.setBytes("B", bytes);
    s.execute();
    // Committing and reading in a new transaction checks the stored blob, not the one just sent.
    tx.commit();
    tx.start();
    s.setSql("SELECT B FROM T WHERE ID = 1");
    s.open();
    std::string back = s.field("B").asBytes();
    EXPECT_EQ(back.size(), bytes.size());
    // Compared inside EXPECT_TRUE so that a mismatch does not print two 200 KiB strings.
    EXPECT_TRUE(back == bytes);
}

// ---------------------------------------------------------------- errors

TEST_F(FbCore, DuplicatePrimaryKeyGivesUniqueViolation)
{
    Statement s(db, tx);
    s.setSql("INSERT INTO T (ID) VALUES (1)");
    s.execute();
    try {
        // The same statement runs again with the same literal key, so the second insert hits the
        // primary key.
        s.execute();
        FAIL() << "duplicate accepted";
    } catch (const FbError& e) {
        EXPECT_EQ(e.statusCode(), code::uniqueKeyViolation);
        EXPECT_EQ(e.sqlCode(), -803);
        EXPECT_NE(e.message().find("PRIMARY"), std::string::npos) << e.message();
        // The status vector holds its first code at index 1, and that code must match statusCode.
        EXPECT_EQ(e.vector()[1], code::uniqueKeyViolation);
    }
}

TEST(FbErrors, MissingDatabaseFileGivesIoError)
{
    // Not a fixture test, so it calls useBuildRoot itself before opening anything.
    te::useBuildRoot();
    te::DbFolder folder;
    Database db;
    db.setName(folder.file("missing.fdb"));
    te::setDefaultParams(db);
    try {
        db.connect();
        FAIL() << "connected to a missing file";
    } catch (const FbError& e) {
        EXPECT_EQ(e.statusCode(), code::ioError) << e.message();
        EXPECT_TRUE(e.has(code::ioError));
        EXPECT_NE(e.message().find("missing.fdb"), std::string::npos) << e.message();
        // The file name comes back as the UTF-8 it was given.
        EXPECT_NE(e.message().find("データ"), std::string::npos) << e.message();
    }
    EXPECT_FALSE(db.connected());
}

TEST_F(FbCore, ConcurrentUpdateWithNoWaitFailsAtOnce)
{
    Statement s(db, tx);
    s.setSql("INSERT INTO T (ID, N) VALUES (1, 0)");
    s.execute();
    // Committed so that the second connection can see and update the row.
    tx.commit();

    Database other;
    other.setName(db.name());
    te::setDefaultParams(other);
    other.connect();
    Transaction otx(other);
    otx.start();
    Statement upd2(other, otx);
    upd2.setSql("UPDATE T SET N = 2 WHERE ID = 1");
    // The other transaction updates the row and stays open, keeping the row held.
    upd2.execute();

    tx.start();
    s.setSql("UPDATE T SET N = 1 WHERE ID = 1");
    // At once: the refusal comes while the other transaction still holds the row, and from no lock
    // time-out; a transaction that waited would wait here for ever, and the guard ends it.
    zr::test::HangGuard guard(120, "a no-wait update against a row another transaction holds");
    try {
        s.execute();
        FAIL() << "conflicting update accepted";
    } catch (const FbError& e) {
        EXPECT_EQ(e.statusCode(), code::lockConflict) << e.message();
        EXPECT_TRUE(e.has(code::updateConflict));
        EXPECT_FALSE(e.has(code::lockTimeout)) << e.message();
    }
    EXPECT_TRUE(otx.active()) << "the other transaction ended before the refusal";
}

TEST(FbErrors, EngineMessageForCode)
{
    te::useBuildRoot();
    EXPECT_NE(engineMessage(code::lockConflict).find("lock conflict"), std::string::npos);
    FbError e = FbError::withCode(code::ioError, "detail");
    EXPECT_EQ(e.statusCode(), code::ioError);
    EXPECT_EQ(e.sqlCode(), -902);
}

// ---------------------------------------------------------------- transactions

TEST_F(FbCore, ScopeStartsOnlyWhenInactiveAndEndsOnlyWhatItStarted)
{
    // The fixture's transaction is ended first, so the first scope finds it inactive and starts
    // it.
    tx.commit();
    Statement s(db, tx);
    {
        TransactionScope scope(tx);
        EXPECT_TRUE(scope.started());
        s.setSql("INSERT INTO T (ID) VALUES (1)");
        s.execute();
        scope.commit();
        EXPECT_FALSE(tx.active());
    }
    {
        // This scope started the transaction and did not commit, so row 2 is rolled back when the
        // scope ends. That is why the final list is "1,3".
        TransactionScope scope(tx);   // left without commit: rolled back
        s.setSql("INSERT INTO T (ID) VALUES (2)");
        s.execute();
    }
    EXPECT_FALSE(tx.active());
    tx.start();   // the caller's transaction: the scope neither commits nor rolls it back
    {
        TransactionScope scope(tx);
        EXPECT_FALSE(scope.started());
        s.setSql("INSERT INTO T (ID) VALUES (3)");
        s.execute();
        scope.commit();
        EXPECT_TRUE(tx.active());
    }
    EXPECT_TRUE(tx.active());
    tx.commit();

    tx.start();
    s.setSql("SELECT LIST(ID) AS IDS FROM (SELECT ID FROM T ORDER BY ID)");
    s.open();
    EXPECT_EQ(s.field("IDS").asString(), "1,3");
}

TEST_F(FbCore, SnapshotKeepsItsViewReadCommittedSeesCommits)
{
    tx.commit();
    Transaction snap(db, Isolation::Snapshot);
    snap.start();
    Statement count(db, snap);
    count.setSql("SELECT COUNT(*) AS N FROM T");
    count.open();
    EXPECT_EQ(count.field("N").asInteger(), 0);

    // exec commits in a transaction of its own, yet the snapshot still counts 0.
    exec(db, "INSERT INTO T (ID) VALUES (1)");
    count.open();
    EXPECT_EQ(count.field("N").asInteger(), 0);

    tx.start();
    Statement rc(db, tx);
    rc.setSql("SELECT COUNT(*) AS N FROM T");
    rc.open();
    EXPECT_EQ(rc.field("N").asInteger(), 1);

    // commit retaining keeps the transaction and its cursor.
    rc.setSql("SELECT ID FROM T");
    rc.open();
    tx.commitRetaining();
    EXPECT_TRUE(tx.active());
    EXPECT_TRUE(rc.isOpen());
    // A full commit closes the cursor that commitRetaining kept open.
    tx.commit();
    EXPECT_FALSE(rc.isOpen());
    snap.rollback();
}

TEST_F(FbCore, StatementNeedsActiveTransaction)
{
    // Once the transaction is committed, it is inactive, and opening a statement on it throws.
    tx.commit();
    Statement s(db, tx);
    s.setSql("SELECT 1 AS X FROM RDB$DATABASE");
    EXPECT_THROW(s.open(), FbError);
}

TEST_F(FbCore, DisconnectRollsBackOpenWorkAndReconnectPreparesAgain)
{
    Statement s(db, tx);
    s.setSql("INSERT INTO T (ID) VALUES (:ID)");
    s.setInteger("ID", 1);
    s.execute();
    // Disconnecting ends the open transaction without committing, so row 1 is gone, and the
    // statement is no longer prepared.
    db.disconnect();
    EXPECT_FALSE(db.connected());
    EXPECT_FALSE(tx.active());
    EXPECT_FALSE(s.prepared());

    db.connect();
    tx.start();
    s.setInteger("ID", 2);
    // The statement keeps its text and is prepared again on the new connection. The final list is
    // "2", which shows that row 1 was rolled back.
    s.execute();
    tx.commit();
    tx.start();
    s.setSql("SELECT LIST(ID) AS IDS FROM T");
    s.open();
    EXPECT_EQ(s.field("IDS").asString(), "2");
}

TEST_F(FbCore, ConnectionParametersAreChecked)
{
    Database other;
    other.setName(db.name());
    // A UTF8 character set is refused with badDpbContent, because text crosses the connection as
    // CP932.
    other.addParam("user_name=CORVEL");
    other.addParam("lc_ctype=UTF8");
    try {
        other.connect();
        FAIL() << "UTF8 connection accepted";
    } catch (const FbError& e) {
        EXPECT_EQ(e.statusCode(), code::badDpbContent);
    }
    other.clearParams();
    other.addParam("bogus=1");
    EXPECT_THROW(other.connect(), FbError);
    EXPECT_FALSE(other.connected());
    // A page cache is a positive number of pages; anything else is refused before the engine sees it.
    for (const char* pages : {"0", "-5", "", "x", "12x", "99999999999"}) {
        SCOPED_TRACE(pages);
        other.clearParams();
        te::setDefaultParams(other);
        other.addParam(std::string("num_buffers=") + pages);
        try {
            other.connect();
            FAIL() << "page cache accepted";
        } catch (const FbError& e) {
            EXPECT_EQ(e.statusCode(), code::badDpbContent);
        }
        EXPECT_FALSE(other.connected());
    }
    te::setDefaultParams(other);
    other.addParam("num_buffers=120");
    other.connect();
    EXPECT_TRUE(other.connected());
}

// ---------------------------------------------------------------- stored procedures

TEST_F(FbCore, StoredProceduresExecuteAndSelect)
{
    Statement ddl(db, tx);
    // Without this check, the procedure bodies' :AID and :RID would be taken as the statement's
    // own parameters.
    ddl.setParamCheck(false);   // the bodies hold :variables
    ddl.setSql("CREATE PROCEDURE ADD_ROW (AID INTEGER, ANAME VARCHAR(40)) RETURNS (RESULT INTEGER) AS "
               "BEGIN INSERT INTO T (ID, NAME) VALUES (:AID, :ANAME); RESULT = :AID * 10; END");
    ddl.execute();
    ddl.setSql("CREATE PROCEDURE LIST_ROWS RETURNS (RID INTEGER, RNAME VARCHAR(40)) AS "
               "BEGIN FOR SELECT ID, NAME FROM T ORDER BY ID INTO :RID, :RNAME DO SUSPEND; END");
    ddl.execute();
    // The procedures are committed before they are called.
    tx.commit();
    tx.start();

    Statement proc(db, tx);
    proc.setSql("EXECUTE PROCEDURE ADD_ROW(:AID, :ANAME)");
    for (int i = 1; i <= 2; ++i) {
        proc.setInteger("AID", i);
        proc.setString("ANAME", "名前" + std::to_string(i));
        proc.execute();
        // EXECUTE PROCEDURE returns its output parameters as fields right after execute, without
        // open.
        EXPECT_EQ(proc.field("RESULT").asInteger(), i * 10);
    }
    Statement sel(db, tx);
    sel.setSql("SELECT RID, RNAME FROM LIST_ROWS");
    std::vector<std::string> names;
    // LIST_ROWS returns one row for each SUSPEND, read like any select in ID order.
    for (sel.open(); !sel.eof(); sel.next())
        names.push_back(sel.field("RNAME").asString());
    EXPECT_EQ(names, (std::vector<std::string>{"名前1", "名前2"}));
}
