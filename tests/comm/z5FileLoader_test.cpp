// The dictionary settings file: what an export writes byte for byte, what an import makes of a file,
// and which transaction each of them ends.
#include "comm/z5FileLoader.h"

#include "platform/atomic_file.h"
#include "platform/cp932.h"
#include "platform/fb/error.h"
#include "common/fb_test_env.h"
#include "platform/fb/transaction.h"

#include <gtest/gtest.h>

#include <functional>

using namespace zr;
using namespace zr::comm;
namespace te = zr::fb::testenv;

namespace {

// The dictionaries and the account list of a data set, as small as the loader needs them.
void createDictionaries(fb::Database& db, const std::string& file)
{
    // Both data sets get this schema. The CHECK on HAIBUN lets a later case make an insert fail on
    // purpose. KAMOKU_VIEW pairs each internal account code with a user code, so version 1.1 can
    // write 100 for 111 and 800 for 811.
    te::createDatabase(db, file,
                       {"CREATE TABLE TEKDICTI (CREC INTEGER NOT NULL PRIMARY KEY, SCODE VARCHAR(6) DEFAULT '', "
                        "SORTCODE INTEGER DEFAULT 0, TEXT VARCHAR(20) DEFAULT '', MOVEMENT INTEGER DEFAULT 0)",
                        "CREATE TABLE TORDICTI (CREC INTEGER NOT NULL PRIMARY KEY, SCODE VARCHAR(6) DEFAULT '', "
                        "SORTCODE INTEGER DEFAULT 0, TEXT VARCHAR(20) DEFAULT '', MOVEMENT INTEGER DEFAULT 0)",
                        "CREATE TABLE TEKDIC (TEKCODE INTEGER DEFAULT 0, CREC INTEGER NOT NULL, KANA VARCHAR(10) DEFAULT '', "
                        "FNUM INTEGER DEFAULT 0, TEXT VARCHAR(100) DEFAULT '', SCODE VARCHAR(6) DEFAULT '', \"ROW\" INTEGER, "
                        "COL INTEGER, KAR_KCODE VARCHAR(6), KAR_HCODE VARCHAR(6), KAR_BCODE VARCHAR(6), KAR_TAXCODE INTEGER, "
                        "KAS_KCODE VARCHAR(6), KAS_HCODE VARCHAR(6), KAS_BCODE VARCHAR(6), KAS_TAXCODE INTEGER, "
                        "WAITFLG INTEGER, TAXOLD INTEGER, TAXNUM INTEGER, MOVEMENT INTEGER, HAIBUN INTEGER CHECK (HAIBUN < 9), "
                        "RTIME TIMESTAMP)",
                        "CREATE TABLE TORDIC (TEKCODE INTEGER DEFAULT 0, CREC INTEGER NOT NULL, KANA VARCHAR(10) DEFAULT '', "
                        "MCODE INTEGER DEFAULT 0, TEXT VARCHAR(40) DEFAULT '', TEKTEXT VARCHAR(100) DEFAULT '', "
                        "SCODE VARCHAR(6) DEFAULT '', \"ROW\" INTEGER, COL INTEGER, KAR_KCODE VARCHAR(6), "
                        "KAR_HCODE VARCHAR(6), KAR_BCODE VARCHAR(6), KAR_TAXCODE INTEGER, KAS_KCODE VARCHAR(6), "
                        "KAS_HCODE VARCHAR(6), KAS_BCODE VARCHAR(6), KAS_TAXCODE INTEGER, WAITFLG INTEGER, "
                        "TAXOLD INTEGER, TAXNUM INTEGER, MOVEMENT INTEGER, RTIME TIMESTAMP)",
                        "CREATE TABLE KAMOKUMST (KCODE VARCHAR(6) NOT NULL PRIMARY KEY, USERCODE VARCHAR(6))",
                        "CREATE TABLE KAMOKU_VIEW (SCODE VARCHAR(6), KCODE VARCHAR(6), USERCODE VARCHAR(6), "
                        "HCODE VARCHAR(6), BCODE VARCHAR(6))"});
}

// All statements run in one transaction, committed only after the last one. If a statement throws,
// the commit is never reached.
void run(fb::Database& db, std::initializer_list<std::string> statements)
{
    fb::Transaction t(db);
    t.start();
    fb::Statement s(db, t);
    for (const std::string& sql : statements) {
        s.setSql(sql);
        s.execute();
    }
    t.commit();
}

// Rows of a query as "a|b|c" lines.
std::string rows(fb::Database& db, const std::string& sql)
{
    // Rows are read in a transaction that is never committed, which is enough for reads.
    fb::Transaction t(db);
    t.start();
    fb::Statement s(db, t);
    s.setSql(sql);
    s.open();
    std::string out;
    // Every field is followed by "|" and every row by a newline, so one row (5, 'ｵ') reads
    // "5|ｵ|\n" and an empty result reads "".
    for (; !s.eof(); s.next()) {
        for (unsigned i = 0; i < s.fieldCount(); ++i)
            out += (s.field(i).isNull() ? "<null>" : s.field(i).asString()) + "|";
        out += "\n";
    }
    return out;
}

// Two code systems' worth of dictionaries: a quote in a text, a blank code system, accounts by user code.
void fillSource(fb::Database& db)
{
    // Entry 5 has a NULL sub-account on the debit side and double quotes in its text. Entry 9 has
    // a NULL credit account. The export must write both of these, as the expected file shows.
    run(db, {"INSERT INTO KAMOKUMST VALUES ('111', '100')", "INSERT INTO KAMOKUMST VALUES ('811', '800')",
             "INSERT INTO KAMOKU_VIEW VALUES ('', '111', '100', '', '00')",
             "INSERT INTO KAMOKU_VIEW VALUES ('', '811', '800', '01', '00')",
             "INSERT INTO TEKDICTI VALUES (5, '', 1, '売上', 0)", "INSERT INTO TEKDICTI VALUES (9, '', 2, '経費', 1)",
             "INSERT INTO TORDICTI VALUES (3, '', 1, '得意先', 0)",
             "INSERT INTO TEKDIC (CREC, KANA, TEXT, SCODE, KAR_KCODE, KAR_HCODE, KAR_BCODE, KAR_TAXCODE, KAS_KCODE, "
             "KAS_HCODE, KAS_BCODE, KAS_TAXCODE, WAITFLG, TAXOLD, TAXNUM, MOVEMENT, HAIBUN, RTIME) VALUES (5, 'ｳ', "
             "'現金\"売上\"', '', '111', NULL, '00', 10, '811', '01', '00', 20, 0, 1, 2, 3, 4, '2026-12-01 09:08:07')",
             "INSERT INTO TEKDIC (CREC, KANA, TEXT, SCODE, KAR_KCODE, KAS_KCODE, KAR_TAXCODE, KAS_TAXCODE, WAITFLG, "
             "TAXOLD, TAXNUM, MOVEMENT, HAIBUN) VALUES (9, 'ｹ', '交通費', '', '811', NULL, 30, 40, 0, 0, 0, 0, 0)",
             "INSERT INTO TORDIC (CREC, KANA, TEXT, TEKTEXT, SCODE, KAR_KCODE, KAS_KCODE, KAR_TAXCODE, KAS_TAXCODE, "
             "WAITFLG, TAXOLD, TAXNUM, MOVEMENT) VALUES (3, 'ﾄ', '山田商店', '仕入', '', '111', '811', 10, 10, 0, 0, 0, 0)"});
}

// Rows are ordered by CREC and KANA, so two tables compare equal whatever order their rows were
// inserted in.
const char* const kTekRows = "SELECT CREC, KANA, TEXT, SCODE, KAR_KCODE, KAR_HCODE, KAR_BCODE, KAR_TAXCODE, KAS_KCODE, "
                             "KAS_HCODE, KAS_BCODE, KAS_TAXCODE, WAITFLG, TAXOLD, TAXNUM, MOVEMENT, HAIBUN, RTIME "
                             "FROM TEKDIC ORDER BY CREC, KANA";
const char* const kTorRows = "SELECT CREC, KANA, TEXT, TEKTEXT, SCODE, KAR_KCODE, KAS_KCODE, KAR_TAXCODE, KAS_TAXCODE "
                             "FROM TORDIC ORDER BY CREC, KANA";

// Each case gets a filled source and a target. The target's categories have the same CRECs but
// other sort codes and texts, and it holds one old entry, 'ｵ', under category 5.
class JisyoLoader : public ::testing::Test {
protected:
    // The build root is set once for the whole suite, before any database is created.
    static void SetUpTestSuite() { te::useBuildRoot(); }
    void SetUp() override
    {
        createDictionaries(source, folder.file("source.fdb"));
        createDictionaries(target, folder.file("target.fdb"));
        fillSource(source);
        // The target has the same categories under other numbers and texts, and the same accounts.
        run(target, {"INSERT INTO KAMOKUMST VALUES ('111', '100')", "INSERT INTO KAMOKUMST VALUES ('811', '800')",
                     "INSERT INTO KAMOKU_VIEW VALUES ('', '111', '100', '', '00')",
                     "INSERT INTO KAMOKU_VIEW VALUES ('', '811', '800', '01', '00')",
                     "INSERT INTO TEKDICTI VALUES (5, '', 7, 'x', 0)", "INSERT INTO TEKDICTI VALUES (9, '', 8, 'y', 0)",
                     "INSERT INTO TORDICTI VALUES (3, '', 4, 'z', 0)",
                     "INSERT INTO TEKDIC (CREC, KANA, TEXT, SCODE) VALUES (5, 'ｵ', '古い', '')"});
    }

    // The transaction is handed over unstarted, so the loader has to start and end its own; the
    // check after the export makes sure it did.
    std::string exportSource(const std::string& version = "1.1")
    {
        fb::Transaction t(source);
        TJisyoLoader loader(source, t);
        loader.SetVersion(version);
        // Header kind 1 is written as 法人 in the expected file.
        loader.Header = {"現金商事", 1, "12.0.0", "2026/12/14"};
        // Every call writes to the same path, so a second export replaces the first.
        const std::string file = folder.file("vqzjisyo.txt");
        EXPECT_TRUE(loader.ExportToFile(file));
        EXPECT_FALSE(t.active()) << "the export's own transaction stays open";
        return file;
    }

    std::string fileBytes(const std::string& file)
    {
        std::string bytes;
        EXPECT_TRUE(readWholeFile(file, bytes));
        return bytes;
    }

    // Test files are written in CP932, the encoding the export produces and the import reads.
    void writeFile(const std::string& file, const std::string& utf8) { writeFileAtomically(file, cp932::fromUtf8(utf8)); }

    // The folder holds both databases and every text file the cases write.
    te::DbFolder folder;
    fb::Database source, target;
};

TEST_F(JisyoLoader, ExportWritesTheHeaderTheQuotingAndTheRecordCodes)
{
    // Records 200/300 hold categories and 202/302 hold entries. Tax codes are quoted and flags are
    // not. A double quote becomes two single quotes, a NULL code becomes "", and every record ends
    // with a comma before CRLF.
    const std::string expected =
        "// ファイル種別: 摘要・取引先辞書設定\r\n"
        "// ファイルVer : 1.1\r\n"
        "// データ名    : 現金商事\r\n"
        "// データ種別  : 法人\r\n"
        "// データVer   : 12.0.0\r\n"
        "// 作成日      : 2026/12/14\r\n"
        "\"200\",5,\" \",1,\"売上\",0,\r\n"
        "\"200\",9,\" \",2,\"経費\",1,\r\n"
        "\"202\",5,\" \",\"ｳ\",\"現金''売上''\",\"\",\"100\",\"\",\"00\",\"10\",\"800\",\"01\",\"00\",\"20\",0,1,2,3,4,"
        "\"2026/12/01 09:08:07\",\r\n"
        "\"202\",9,\" \",\"ｹ\",\"交通費\",\"\",\"800\",\"\",\"\",\"30\",\"\",\"\",\"\",\"40\",0,0,0,0,0,\"\",\r\n"
        "\"300\",3,\" \",1,\"得意先\",0,\r\n"
        "\"302\",3,\" \",\"ﾄ\",\"山田商店\",\"仕入\",\"100\",\"\",\"\",\"10\",\"800\",\"\",\"\",\"10\",0,0,0,0,0,\"\",\r\n";
    EXPECT_EQ(cp932::toUtf8(fileBytes(exportSource())), expected);

    // Version 1.0 names the accounts by their internal codes under the old record codes.
    const std::string old = cp932::toUtf8(fileBytes(exportSource("1.0")));
    // Version 1.0 uses records 201 and 301 and writes internal code 111 where 1.1 writes user code
    // 100.
    EXPECT_NE(old.find("\"201\",5,\" \",\"ｳ\",\"現金''売上''\",\"\",\"111\","), std::string::npos) << old;
    EXPECT_NE(old.find("\"301\",3,\" \",\"ﾄ\",\"山田商店\",\"仕入\",\"111\","), std::string::npos) << old;
    EXPECT_NE(old.find("// ファイルVer : 1.0\r\n"), std::string::npos);
}

TEST_F(JisyoLoader, RoundTripGivesTheSameRowsInAnotherDataSet)
{
    // The export runs on the source; the import below runs on the target with its own unstarted
    // transaction.
    const std::string file = exportSource();
    fb::Transaction t(target);
    TJisyoLoader loader(target, t);
    ASSERT_TRUE(loader.ImportFromFile(file));
    // The import started this transaction itself, so it must also have ended it.
    EXPECT_FALSE(t.active());
    // Equal rows also show that the target's old 'ｵ' entry was deleted before the file's entries
    // went in.
    EXPECT_EQ(rows(target, kTekRows), rows(source, kTekRows));
    EXPECT_EQ(rows(target, kTorRows), rows(source, kTorRows));
    // Category texts come over by place; the categories themselves stay the target's.
    EXPECT_EQ(rows(target, "SELECT CREC, SORTCODE, TEXT FROM TEKDICTI ORDER BY CREC"), "5|1|売上|\n9|2|経費|\n");
}

TEST_F(JisyoLoader, ImportSkipsEntriesOfMissingCategoriesAndClearsUnknownAccounts)
{
    // Category 2, the second in the file, lands on CREC 9, the target's second category. Category
    // 3 has no third category to land on.
    const std::string file = folder.file("three.txt");
    writeFile(file, "// ファイル種別: 摘要・取引先辞書設定\r\n"
                    "\"200\",1,\" \",1,\"一\",0,\r\n\"200\",2,\" \",2,\"二\",0,\r\n\"200\",3,\" \",3,\"三\",0,\r\n"
                    "\"202\",3,\" \",\"ｻ\",\"三の摘要\",\"\",\"100\",\"\",\"00\",\"10\",\"800\",\"01\",\"00\",\"10\",0,0,0,0,0,\"\",\r\n"
                    "\"202\",2,\" \",\"ﾆ\",\"二の摘要\",\"\",\"999\",\"01\",\"00\",\"x\",\"800\",\"07\",\"00\",\"10\",0,0,0,0,0,\"\",\r\n");
    fb::Transaction t(target);
    TJisyoLoader loader(target, t);
    // Entry 3 is dropped. Entry 2 keeps its credit account 811 and department 00 but loses
    // sub-account 07.
    ASSERT_TRUE(loader.ImportFromFile(file));
    // The third category has no place in the target: its entry is gone. The unknown user code 999 leaves
    // account, sub-account and department empty; the sub-account 07 that account 811 does not have is cleared;
    // a tax code that is not a number becomes 910.
    EXPECT_EQ(rows(target, "SELECT CREC, KANA, KAR_KCODE, KAR_HCODE, KAR_BCODE, KAR_TAXCODE, KAS_KCODE, KAS_HCODE, "
                           "KAS_BCODE FROM TEKDIC"),
              "9|ﾆ|<null>|<null>|<null>|910|811|<null>|00|\n");
}

TEST_F(JisyoLoader, HeaderCheckByKindAndMajorVersion)
{
    // Header lines alone import nothing.
    const std::string file = folder.file("empty.txt");
    // A file with only headers has no records, so the import must report false.
    writeFile(file, "// ファイル種別: 摘要・取引先辞書設定\r\n// ファイルVer : 1.1\r\n");
    {
        fb::Transaction t(target);
        TJisyoLoader loader(target, t);
        EXPECT_FALSE(loader.ImportFromFile(file));
        // An empty path is refused as well.
        EXPECT_FALSE(loader.ImportFromFile(""));
    }
    // Only the old 'ｵ' entry may remain after the two refused imports.
    EXPECT_EQ(rows(target, "SELECT COUNT(*) FROM TEKDIC"), "1|\n") << "a refused file changed the dictionary";
    struct Case {
        const char* header;
        bool imported;
    };
    // Any 1.x version passes, as does a file with no version line. Version 2.0 and a different
    // file kind are refused.
    const Case cases[] = {
        {"// ファイル種別: 摘要・取引先辞書設定\r\n// ファイルVer : 1.9\r\n", true},
        {"// ファイル種別: 摘要・取引先辞書設定\r\n// ファイルVer : 2.0\r\n", false},
        {"// ファイル種別: 摘要・取引先辞書設定\r\n", true},
        {"// ファイル種別: 仕訳辞書設定\r\n// ファイルVer : 1.1\r\n", false},
    };
    // Each header gets the same single category record, so the header is the only thing that
    // decides the result.
    const std::string record = "\"200\",1,\" \",1,\"一\",0,\r\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        const std::string headerFile = folder.file("header.txt");
        // Each case overwrites the same file, so no case reads an earlier case's header.
        writeFile(headerFile, c.header + record);
        // Every case gets a fresh, unstarted transaction. Imports that succeed still change the
        // target, but only return values are checked here.
        fb::Transaction t(target);
        TJisyoLoader loader(target, t);
        EXPECT_EQ(loader.ImportFromFile(headerFile), c.imported);
    }
}

TEST_F(JisyoLoader, AFailingInsertRollsBackOnlyWhatTheImportStarted)
{
    // HAIBUN 9 breaks the target's check: the insert fails after the old entries were deleted.
    const std::string file = folder.file("bad.txt");
    // The category record goes in first; the entry with HAIBUN 9 then breaks the CHECK on insert.
    writeFile(file, "// ファイル種別: 摘要・取引先辞書設定\r\n\"200\",1,\" \",1,\"一\",0,\r\n"
                    "\"202\",1,\" \",\"ｲ\",\"一\",\"\",\"\",\"\",\"\",\"10\",\"\",\"\",\"\",\"10\",0,0,0,0,9,\"\",\r\n");
    {
        fb::Transaction t(target);
        TJisyoLoader loader(target, t);
        // With an unstarted transaction, the loader starts its own, and the FbError still reaches
        // the caller.
        EXPECT_THROW(loader.ImportFromFile(file), fb::FbError);
        // The loader's own transaction must end with the failure, not stay open.
        EXPECT_FALSE(t.active());
    }
    // 'ｵ' being back shows that the delete of the old entries was undone along with the failed
    // insert.
    EXPECT_EQ(rows(target, "SELECT KANA FROM TEKDIC"), "ｵ|\n") << "the import's own transaction was not rolled back";

    fb::Transaction t(target);
    // This time the caller starts the transaction, so the loader must leave ending it to the
    // caller.
    t.start();
    TJisyoLoader loader(target, t);
    EXPECT_THROW(loader.ImportFromFile(file), fb::FbError);
    EXPECT_TRUE(t.active()) << "the caller's transaction was ended by the import";
    // The import left this transaction open, so the test rolls it back itself.
    t.rollback();
}

} // namespace
