// The analysis dump written from real data sets of the data-root builder ("dump": every table with the
// awkward values, "dump801": a data set before 8.0.2, "medical"), each a private copy connected as the
// program's data-set connection; the file is checked byte for byte. The value helpers have their own
// table of cases.
#include "comm/WebDbSqlDump.h"

#include "common/build_dirs.h"
#include "common/built_data_root.h"
#include "common/one_box.h"
#include "common/test_database.h"
#include "common/data/saved_globals.h"
#include "data/uAccDM.h"
#include "data/uAccRecord.h"
#include "platform/fb/statement.h"
#include "platform/fb/transaction.h"
#include "platform/uiservice_double.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

using namespace zr;

namespace {

namespace fs = std::filesystem;

// Built on first use and shared by every test in the run. The builder makes the three named data
// sets, each in its own folder below the root.
const std::string& builtRoot() {
    static const std::string root = test::BuiltDataRoot("dump,dump801,medical");
    return root;
}

// The data sets by their folder in the built root.
const char* const kDump = "0001";
const char* const kDump801 = "0002";
const char* const kMedical = "0003";

// The order of the sections in the file. section() uses the next entry to find where a section
// stops, and the frame test walks this list to check order.
const std::vector<std::string> kTables = {
    "ACCDEF1", "ACCDEF2", "ACCDEF5", "ACCREG", "ACCTOTALNAME", "ACCVERSION", "BUMONMST", "BUNSEKI_SYUKEIHYO",
    "CHARTINF", "EXTERKS", "FINMST", "GROUPLIST", "GROUPMST", "HIKAKU_BUMON", "HIKAKU_GROUP", "HIKAKU_PATTERN",
    "HIKAKU_SISETU", "HIKAKU_SISETU_GROUP", "HIKAKU_SISETU_PATTERN", "HOJOMST", "JOBCONTROL", "KAKOSIWAKE1",
    "KAKOSIWAKE2", "KAKOZAN", "KAMOKUMST", "KAMOKU_MS", "KAMOKU_SZ", "KAMOKU_TAX", "MB_KMKGROUP", "VELMORA_HIKAKU",
    "VELMORA_HIKAKU_COL", "VELMORA_YOJITUHENDOU", "SISETUBUM", "SISETUGROUP", "SISETUGROUPLIST", "SISETUMST",
    "SIWAKE", "SIWAKE2", "SWK_SEARCH", "TAXMST", "MSD_HOUKOKU", "AOPRO_YOSAN_KANRI", "AOPRO_KAMOKU_YOSAN",
    "AOPRO_YOSAN_KIHONRULE", "KAMOKU_KOSEI_GROUP", "VELMORA_YOJITU_HYOKARULE"};

// Binary mode, so the dump's CR LF pairs are read exactly.
std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Binary mode, so the bytes written are exactly the bytes given.
void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// Counts non-overlapping matches, because the search resumes after each whole match. For example,
// two CR LF pairs in a row count as 2.
std::size_t count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++n;
    return n;
}

// A round trip through QString alters invalid sequences, so the two byte arrays are equal only for
// valid UTF-8.
bool validUtf8(const std::string& s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())).toUtf8() ==
           QByteArray(s.data(), static_cast<qsizetype>(s.size()));
}

// The scripts stand-ins: lines with LF and CR LF ends, Japanese text and a last line without an end.
const std::string kTableScript = "CREATE TABLE T1 (A INT); -- 表\nCREATE TABLE T2 (B INT);\r\n-- last";
// In the file this ends in CR LF after the Index Create frame, as the frame test expects.
const std::string kIndexScript = "CREATE INDEX I1 ON T1 (A);\n";

// Rows 1 … n of SIWAKE2 (REC = SWKREC = n) with the given LINKKEY, LINKKUB and LINKREC.
std::string journalLinks(int n, const std::string& rest) {
    // Firebird EXECUTE BLOCK loop: rows 1 to n go in with one statement, each row having REC =
    // SWKREC = N.
    return "EXECUTE BLOCK AS DECLARE N INTEGER = 1; BEGIN WHILE (N <= " + std::to_string(n) +
           ") DO BEGIN INSERT INTO SIWAKE2 (REC, SWKREC, LINKKEY, LINKKUB, LINKREC) VALUES (:N, :N, " + rest +
           "); N = N + 1; END END";
}

// A data set whose saved searches table is gone: the dump fails in its section.
const std::vector<std::string> kWithoutSearches = {"ALTER TABLE KANSA_ITEM DROP CONSTRAINT KANSA_ITEM_SIWAKE",
                                                   "ALTER TABLE KANSA_ITEM DROP CONSTRAINT KANSA_ITEM_MOTO",
                                                   "DROP TABLE SWK_SEARCH"};

class WebDbSqlDumpTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The temporary folder holds the scripts, the data-set copies and the dump, and it is
        // removed with the fixture.
        ASSERT_TRUE(tmp.isValid());
        base = tmp.path().toStdString();
        fs::create_directories(base + "/init");
        // The frame test expects this script in the file with every line ending in exactly one CR
        // LF: its LF, its CR LF and its unterminated last line.
        writeBytes(base + "/init/velmora_empty_data.sql", kTableScript);
        writeBytes(base + "/init/velmora_empty_index.sql", kIndexScript);
        // Globals restart from defaults, so a setting from another test cannot reach this one.
        // Then come the folders, title, version and login the writer uses.
        SysDef = TSystemDef{};
        AccInf = TACCINF{};
        SysDef.BaseFolder = base;
        // The dump goes below this folder, at CorvelVelmora_Sql/vqacc.sql, as the frame test's
        // path shows.
        SysDef.TempFolder = base + "/temp";
        SysDef.AppTitle = "ザルミ";
        SysDef.AppVersionText = "12.0.0";
        SysDef.DbUser = "CORVEL";
        SysDef.DbPassword = "tamrox";
        // The writer reaches the data set through the global DM, pointed here at this fixture's
        // module.
        dm = std::make_unique<TDM>();
        DM = dm.get();
    }
    void TearDown() override {
        if (dm) {
            // Ends any transaction still open and disconnects before DM is cleared and the module
            // destroyed.
            fb::rollbackQuietly(dm->IBTransactionDAT);
            if (dm->IBDatabaseDAT.connected())
                dm->IBDatabaseDAT.disconnect();
        }
        DM = nullptr;
        dm.reset();
    }

    // A private copy of one built data set, connected as the open data set with its information read.
    void open(const char* set, const std::vector<std::string>& changes = {}) {
        db = base + "/" + set + ".fdb";
        // Each test works on its own copy, overwritten every time, so changes never reach the
        // built data set.
        fs::copy_file(builtRoot() + "/data/" + set + "/rarev.uvu", db, fs::copy_options::overwrite_existing);
        // Changes are run on the file before the fixture connects to it.
        for (const auto& sql : changes)
            test::ExecOnDatabase(db, sql);
        test::SetTestDatabase(dm->IBDatabaseDAT, db);
        dm->IBDatabaseDAT.connect();
        // Reading the information must succeed. The rollback then ends the transaction it used, so
        // every test starts with none active.
        ASSERT_TRUE(dm->fnGetAccInfo());
        fb::rollbackQuietly(dm->IBTransactionDAT);
    }

    // Writes the dump; the file's bytes in `text`.
    bool dump(TWebDbSqlDump& w) {
        // The writer needs a name; without one it writes nothing (see
        // EmptyDatabaseNameTouchesNothing).
        w.DatabaseName = "velmo_d_ABCD12345678_3";
        const bool ok = w.WriteDump();
        // The file is read even on failure, so tests can inspect the part already written.
        text = readBytes(w.DumpFile.toStdString());
        return ok;
    }
    bool dump() {
        TWebDbSqlDump w;
        return dump(w);
    }

    // The part of the file from a table's "DELETE FROM <table>;" line to the next section's.
    std::string section(const std::string& table) const {
        // A section ends at the next table's DELETE line, or for the last table at the separator
        // before the index scripts. An unknown table, or one with no DELETE line, gives a marker
        // text that the failing expectation prints.
        const auto at = std::find(kTables.begin(), kTables.end(), table);
        const std::string start = "DELETE FROM " + table + ";\r\n";
        const auto from = text.find(start);
        if (at == kTables.end() || from == std::string::npos)
            return "<no section " + table + ">";
        const std::string next = at + 1 == kTables.end() ? "-- =====" : "DELETE FROM " + *(at + 1) + ";\r\n";
        const auto to = text.find(next, from + start.size());
        return text.substr(from, to == std::string::npos ? std::string::npos : to - from);
    }

    // Members are destroyed in reverse order, so dm goes before the temporary folder that holds
    // its database file.
    test::SavedGlobals globals;
    ScopedScriptedUi ui;
    QTemporaryDir tmp;
    std::string base;
    std::string db;
    std::string text;
    std::unique_ptr<TDM> dm;
};

// ---- value helpers ----------------------------------------------------------------------------

TEST(WebDbSqlDumpHelpers, EscapesForMySqlAndLeavesOtherTextAlone) {
    // MySQL escapes: apostrophe, backslash, NUL, LF, CR and Ctrl-Z each get a backslash form.
    // UTF-8 text and empty text pass through unchanged.
    const struct {
        std::string in, out;
    } cases[] = {
        {"ab'c", "ab\\'c"},
        {"x\\", "x\\\\"},
        {std::string("a\0b", 3), "a\\0b"},
        {"1\n2\r3", "1\\n2\\r3"},
        {"end\x1A", "end\\Z"},
        {"ソ表能～①㈱", "ソ表能～①㈱"},   // CP932 has 0x5C as second byte of these; UTF-8 never does
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(TWebDbSqlDump::EscapeSqlQuote(c.in), c.out);
    }
    // A line already in UTF-8 is written unchanged.
    EXPECT_EQ(TWebDbSqlDump::EncodeDumpLine("('～①㈱')"), "('～①㈱')");
}

TEST(WebDbSqlDumpHelpers, ColoursAsRedGreenBlue) {
    // Plain colours keep red in the low byte, and the output swaps red and blue: 255 becomes
    // 0xFF0000 = 16711680, while green 0x00FF00 stays 65280. Values with the high byte set stand
    // for system colours and become a fixed RGB number.
    const struct {
        std::int32_t in;
        std::string out;
    } cases[] = {
        {255, "16711680"},                                    // pure red
        {0x00FF00, "65280"},
        {0xFF0000, "255"},                                    // pure blue
        {0x00FFFFFF, "16777215"},
        {static_cast<std::int32_t>(0x80000005u), "16777215"},  // the window colour, white by default
        {static_cast<std::int32_t>(0xFF000008u), "0"},         // the window text colour
        {static_cast<std::int32_t>(0x8000000Fu), "15790320"},  // the button face F0F0F0
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(TWebDbSqlDump::ColorToDumpInt(c.in), c.out);
    }
}

TEST(WebDbSqlDumpHelpers, ComputedDatesWithinTheServicesBounds) {
    const auto at = [](int y, int m, int d, int hh = 0, int nn = 0, int ss = 0) {
        return date::encode(y, m, d) + date::encodeTime(hh, nn, ss);
    };
    // The kind matches regardless of case, and an unknown kind gives the zero date. Values up to
    // 1970-01-01 00:00:00 become 1970-01-02. 1970-01-01 00:00:01 and 2038-01-01 00:00:00 are kept,
    // and later values become 2038-01-01.
    const struct {
        std::string kind;
        TDateTime value;
        std::string out;
    } cases[] = {
        {"DATE", at(2020, 1, 2), "'2020-01-02'"},
        {"DATETIME", at(2020, 1, 2, 13, 4, 5), "'2020-01-02 13:04:05'"},
        {"datetime", at(2020, 1, 2, 13, 4, 5), "'2020-01-02 13:04:05'"},
        {"Date", at(1899, 12, 31), "'1970-01-02'"},
        {"DATETIME", at(1970, 1, 1), "'1970-01-02 00:00:00'"},
        {"DATETIME", at(1970, 1, 1, 0, 0, 1), "'1970-01-01 00:00:01'"},
        {"DATETIME", at(2037, 12, 31, 23, 59, 59), "'2037-12-31 23:59:59'"},
        {"DATETIME", at(2038, 1, 1), "'2038-01-01 00:00:00'"},
        {"DATE", at(2040, 5, 5), "'2038-01-01'"},
        {"X", at(2020, 1, 2), "'0000-00-00'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind + " " + c.out);
        EXPECT_EQ(TWebDbSqlDump::DateToSqlLiteral(c.kind, c.value), c.out);
    }
}

TEST(WebDbSqlDumpHelpers, DataVersionFrom802) {
    // 8.1.0 counts as from 8.0.2 although its revision is 0, so the minor number decides before
    // the revision.
    const struct {
        int major, minor, rev;
        bool from802;
    } cases[] = {{7, 9, 9, false}, {8, 0, 1, false}, {8, 0, 2, true}, {8, 1, 0, true}, {9, 0, 0, true},
                 {12, 0, 0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.major) + "." + std::to_string(c.minor) + "." + std::to_string(c.rev));
        EXPECT_EQ(DumpFrom802(c.major, c.minor, c.rev), c.from802);
    }
}

TEST(WebDbSqlDumpHelpers, ValueListNotation) {
    // A bare name is Plain, and a quoted name is Quoted without its quotes. :s, :t, :n and :i give
    // Str, DateTime, Number and IntText. # is a row number with no text, and = is a fixed text
    // kept as written, quotes included for =''.
    const auto v = ParseDumpValues("REC, 'KCODE', KNAME:s, RTIME:t, LINKKUB:n, #, =200, ='', SIKINGURIKUBUN:i");
    ASSERT_EQ(v.size(), 9u);
    const TDumpForm forms[] = {TDumpForm::Plain, TDumpForm::Quoted, TDumpForm::Str, TDumpForm::DateTime,
                               TDumpForm::Number, TDumpForm::RowNumber, TDumpForm::Fixed, TDumpForm::Fixed,
                               TDumpForm::IntText};
    const char* texts[] = {"REC", "KCODE", "KNAME", "RTIME", "LINKKUB", "", "200", "''", "SIKINGURIKUBUN"};
    for (std::size_t i = 0; i < v.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(v[i].form, forms[i]);
        EXPECT_EQ(v[i].text, texts[i]);
    }
    // An empty item, an unknown suffix and an unclosed quote are each rejected.
    EXPECT_THROW(ParseDumpValues("REC,,KCODE"), std::invalid_argument);
    EXPECT_THROW(ParseDumpValues("KNAME:x"), std::invalid_argument);
    EXPECT_THROW(ParseDumpValues("'KNAME"), std::invalid_argument);
}

TEST(WebDbSqlDumpHelpers, SectionsInTheFilesOrderWithTheirVariantQueries) {
    // All four variants share one table order; only the queries differ.
    for (bool medical : {false, true})
        for (bool from802 : {false, true}) {
            SCOPED_TRACE(std::string(medical ? "medical" : "corporation") + (from802 ? " 8.0.2" : " 8.0.1"));
            const auto sections = DumpSections({medical, from802});
            std::vector<std::string> tables;
            for (const auto& s : sections)
                tables.push_back(s.table);
            EXPECT_EQ(tables, kTables);
            const auto query = [&](const std::string& table) {
                for (const auto& s : sections)
                    if (s.table == table)
                        return DumpSectionQuery(s);
                return std::string();
            };
            // Before 8.0.2 the two later budget columns are selected as constant 0.
            EXPECT_NE(query("KAMOKU_MS").find(from802 ? "RYOSAN,BYOSAN2,BYOSAN3\n"
                                                      : "RYOSAN,0 AS BYOSAN2,0 AS BYOSAN3\n"),
                      std::string::npos);
            // A bool comparison: each constant for a medical column appears exactly when the data
            // set is not medical.
            EXPECT_EQ(query("ACCTOTALNAME").find("0 AS MB_JIGYOU") == std::string::npos, medical);
            EXPECT_EQ(query("KAMOKUMST").find("GROUPM1 AS GROUPR1,GROUPM2 AS GROUPR2,NULL AS GROUPM3") ==
                          std::string::npos,
                      medical);
            EXPECT_EQ(query("SISETUMST").find("'' AS MB_SYOZAITI") == std::string::npos, medical);
            // JOBCONTROL reads from JOBCONTROL2, filtered by a level parameter.
            EXPECT_EQ(query("JOBCONTROL"), "SELECT LEVELNO,PROC_ID,PROC_OPTION\nFROM JOBCONTROL2\n"
                                           "WHERE LEVELNO=:LEVELNO\nORDER BY PROC_ID");
            EXPECT_EQ(query("ACCREG"), "SELECT AGROUP,ACODE,ATYPE,ATEXT,AMEMO\nFROM ACCREG\n"
                                       "WHERE AGROUP<>:AGROUP\nORDER BY AGROUP,ACODE");
        }
}

// The table script the build installs creates every table of the dump with one column per value,
// in the order of the value list and, where a statement names its columns, under those names; the
// index script indexes only columns that exist.
TEST(WebDbSqlDumpScripts, InstalledScriptsMatchTheValueLists) {
    // The copies installed with the build must equal the source scripts byte for byte.
    const std::string data = readBytes(ZR_BINARY_DIR + "/init/velmora_empty_data.sql");
    const std::string index = readBytes(ZR_BINARY_DIR + "/init/velmora_empty_index.sql");
    ASSERT_FALSE(data.empty());
    EXPECT_EQ(data, readBytes(ZR_SOURCE_DIR + "/init/velmora_empty_data.sql"));
    EXPECT_EQ(index, readBytes(ZR_SOURCE_DIR + "/init/velmora_empty_index.sql"));
    EXPECT_TRUE(validUtf8(data));
    EXPECT_TRUE(validUtf8(index));

    std::map<std::string, std::vector<std::string>> columns;
    std::istringstream in(data);
    std::string line, table;
    while (std::getline(in, line)) {
        // "CREATE TABLE `" is 14 characters, so the name runs from index 14 to the next backtick.
        // Indexing columns records the table even if it has no columns.
        if (line.rfind("CREATE TABLE `", 0) == 0) {
            table = line.substr(14, line.find('`', 14) - 14);
            columns[table];
        } else if (!table.empty() && line.rfind("  `", 0) == 0) {
            columns[table].push_back(line.substr(3, line.find('`', 3) - 3));
        } else if (line.rfind(")", 0) == 0) {
            table.clear();
        }
    }
    for (bool medical : {false, true}) {
        for (const auto& s : DumpSections({medical, true})) {
            SCOPED_TRACE(s.table);
            ASSERT_EQ(columns.count(s.table), 1u);
            const auto& cols = columns[s.table];
            // ACCVERSION's statement names its own four columns; every other table needs one
            // column per value.
            EXPECT_EQ(cols.size(), s.kind == TDumpSectionKind::AccVersion ? 4u : s.values.size());
            std::string head;
            for (const auto& h : s.head)
                head += h;
            // Only heads that name their columns in parentheses are compared with the script's
            // column order.
            const auto open = head.find('(');
            if (open == std::string::npos)
                continue;
            std::string named = head.substr(open + 1, head.find(')') - open - 1);
            std::string joined;
            for (const auto& c : cols)
                joined += (joined.empty() ? "" : ",") + c;
            EXPECT_EQ(named, joined);
        }
    }
    // The script creates no table outside the dump's list.
    EXPECT_EQ(columns.size(), kTables.size());
    std::istringstream idx(index);
    while (std::getline(idx, line)) {
        if (line.rfind("CREATE INDEX", 0) != 0)
            continue;
        SCOPED_TRACE(line);
        // " ON `" is five characters before the table name.
        const auto on = line.find(" ON `");
        ASSERT_NE(on, std::string::npos);
        const std::string t = line.substr(on + 5, line.find('`', on + 5) - on - 5);
        ASSERT_EQ(columns.count(t), 1u);
        // The first column follows "(`" and each further one follows ",`".
        for (auto at = line.find("(`"); at != std::string::npos; at = line.find(",`", at + 1)) {
            const std::string c = line.substr(at + 2, line.find('`', at + 2) - at - 2);
            EXPECT_NE(std::find(columns[t].begin(), columns[t].end(), c), columns[t].end()) << c;
        }
    }
}

// ---- the file ---------------------------------------------------------------------------------

TEST_F(WebDbSqlDumpTest, FrameLinesScriptsAndLineEnds) {
    open(kDump);
    SysDef.DataVersion = "";   // the information record's version then
    ASSERT_TRUE(dump());
    EXPECT_TRUE(ui->boxes().empty());
    const std::string path = base + "/temp/CorvelVelmora_Sql/vqacc.sql";
    const std::string sep = "-- " + std::string(46, '=') + "\r\n";
    const std::string head = "-- \r\n-- Web Velmora DataBase Dump\r\n--   Application     : ザルミ (12.0.0)\r\n"
                             "--   DataBase Version: 12.0.0\r\n--   Creation File   : " + path + "\r\n"
                             "--   Creation Date   : ";
    // The header runs up to the creation date.
    ASSERT_EQ(text.substr(0, head.size()), head);
    const std::string afterDate = "\r\n--   mysql importline: mysql.exe -u root < \"" + path + "\"\r\n-- \r\n\r\n"
        "DROP DATABASE /*!32312 IF EXISTS*/ `velmo_d_ABCD12345678_3`;\r\n"
        "CREATE DATABASE /*!32312 IF NOT EXISTS*/ `velmo_d_ABCD12345678_3` "
        "/*!40100 DEFAULT CHARACTER SET utf8 COLLATE utf8_unicode_ci */;\r\n"
        "USE `velmo_d_ABCD12345678_3`;\r\n\r\n" + sep + "--  Table Create\r\n" + sep + "\r\n"
        "CREATE TABLE T1 (A INT); -- 表\r\nCREATE TABLE T2 (B INT);\r\n-- last\r\n\r\n" +
        sep + "--  ZaimuData Area\r\n" + sep + "\r\nDELETE FROM ACCDEF1;\r\n";
    // Skips the 19 characters of the creation date. Then come the mysql import line, the database
    // statements, the table script with CR LF line ends and the first data section's DELETE line.
    EXPECT_EQ(text.substr(head.size() + 19, afterDate.size()), afterDate);
    const std::string tail = sep + "--  Index Create\r\n" + sep + "\r\nCREATE INDEX I1 ON T1 (A);\r\n\r\n\r\n"
                             "--   Created Time: ";
    const auto tailAt = text.rfind(tail);
    ASSERT_NE(tailAt, std::string::npos);
    EXPECT_EQ(text.size(), tailAt + tail.size() + 10);   // "hh:nn:ss" CR LF
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    // Every LF and every CR belongs to a CR LF pair, so no bare line end remains.
    EXPECT_EQ(count(text, "\n"), count(text, "\r\n"));
    EXPECT_EQ(count(text, "\r"), count(text, "\r\n"));
    EXPECT_TRUE(validUtf8(text));
    // No UTF-8 byte-order mark opens the file.
    EXPECT_NE(text.substr(0, 3), "\xEF\xBB\xBF");

    // One DELETE line per table, in order, and nothing else empties a whole table.
    std::size_t at = 0;
    for (const auto& table : kTables) {
        SCOPED_TRACE(table);
        const auto found = text.find("\r\nDELETE FROM " + table + ";\r\n", at);
        ASSERT_NE(found, std::string::npos);
        // Searching on from just past each match makes the DELETE lines follow kTables order.
        at = found + 1;
    }
}

TEST_F(WebDbSqlDumpTest, DataBaseVersionFromTheSystemSettings) {
    open(kDump);
    // A version set in the system settings takes the place of the information record's.
    SysDef.DataVersion = "12.0.3";
    ASSERT_TRUE(dump());
    EXPECT_NE(text.find("\r\n--   DataBase Version: 12.0.3\r\n"), std::string::npos);
}

TEST_F(WebDbSqlDumpTest, LiteralsOfEveryForm) {
    open(kDump);
    ASSERT_TRUE(dump());
    const std::string accdef1 = section("ACCDEF1");
    // ADD1 text literal with apostrophe, backslash and the characters CP932 maps differently
    EXPECT_NE(accdef1.find(",'ザルミ\\'商事\\\\～①㈱',"), std::string::npos) << accdef1;
    // quoted YAKUMEI1; GENGOU_NAME NULL quoted gives ''; the period dates quoted as the layer gives them
    EXPECT_NE(accdef1.find(",'2024/04/01','2025/03/31',"), std::string::npos) << accdef1;
    // the starts of the two earlier years from the information record: twelve months back each
    EXPECT_NE(accdef1.find(",'2022/04/01','2023/04/01',"), std::string::npos) << accdef1;
    EXPECT_NE(accdef1.find(",'商事～①㈱',"), std::string::npos);
    // CHG_DAYS1 NULL, CHG_DAYS2 1899-12-31, CHG_DAYS3 2040-01-01
    EXPECT_NE(accdef1.find(",'0000-00-00 00:00:00','1970-01-02 00:00:00','2038-01-01 00:00:00',"),
              std::string::npos)
        << accdef1;
    // TANTOU NULL is plain: null, never an empty place
    EXPECT_EQ(accdef1.find(",,"), std::string::npos) << accdef1;
    EXPECT_NE(accdef1.find("(1,10000,"), std::string::npos) << accdef1;

    // not a medical corporation: 0 for MB_JIGYOU, and 0, 0, '', '' for the facility's medical columns, two
    // empty texts in the places of XSTR7 ('x') and XSTR8, ADDUP NULL as null
    EXPECT_EQ(section("ACCTOTALNAME"), "DELETE FROM ACCTOTALNAME;\r\nINSERT INTO ACCTOTALNAME VALUES\r\n"
                                      "(1,0,1,'1180',0,0,'当座資産','当座資産合計','',0);\r\n");
    EXPECT_NE(section("SISETUMST").find("),('01','ザルミ\\'商事\\\\～①㈱',null,0,'','','','','','','','',0,'','',"
                                        "0,0,'','');\r\n"),
              std::string::npos)
        << section("SISETUMST");
    EXPECT_NE(section("ACCDEF5").find("(' ',' ',1,12,null,0,0,0,0,0,0),(' ',' ',2,13,0,"), std::string::npos);
    // BUMONMST: STR NULL and quoted NULL
    EXPECT_NE(section("BUMONMST").find("('01','ザルミ\\'商事\\\\～①㈱','',null)"), std::string::npos)
        << section("BUMONMST");
    // NUMERIC without trailing zeros
    EXPECT_NE(section("VELMORA_HIKAKU").find("(1,1,'売上総利益率','％',0.95,0,1.05,1,'4100','5820','','')"),
              std::string::npos)
        << section("VELMORA_HIKAKU");
    // SIKINGURIKUBUN 'x1' is no integer: 0; RTIME 2040 bounded; GROUPR from GROUPM; null medical columns
    const std::string kamoku = section("KAMOKUMST");
    EXPECT_NE(kamoku.find(",0,'','',0,'2038-01-01 00:00:00',null,null,null,null,null,null,null)"),
              std::string::npos)
        << kamoku.substr(0, 2000);
    // HOJOMST: RTIME 1899-12-31 00:00:00 bounded, HKANA NULL
    EXPECT_NE(section("HOJOMST").find("('1111','01',null,'ザルミ\\'商事\\\\～①㈱',0,0,0,0,'0','',0,'',"
                                      "'1970-01-02 00:00:00')"),
              std::string::npos)
        << section("HOJOMST");
    // the journal's second entry: its date quoted as the layer gives it, CTIME kept, RTIME bounded
    EXPECT_NE(section("SIWAKE").find("(3,2,2,0,1,'2040/01/01',1,0,1,1,0,0,' ',2,'1110','1111',"), std::string::npos)
        << section("SIWAKE").substr(0, 1500);
    // The entry closes with 10, and the next entry begins on the same line.
    EXPECT_NE(section("SIWAKE").find(",'2024/04/01 09:00:00',null,null,null,0,0,null,null,null,'1970-01-02 00:00:00',"
                                     "10),(4,"),
              std::string::npos);
    // SIWAKE2: number literals of NULL
    EXPECT_NE(section("SIWAKE2").find("(1,1,'',null,3);"), std::string::npos) << section("SIWAKE2");
    // CHARTINF has no row for the analysis: the default row on the line after the DELETE
    EXPECT_EQ(section("CHARTINF"), "DELETE FROM CHARTINF;\r\nINSERT INTO CHARTINF VALUES(100009999,0,0,0,0,16777215,"
                                   "0,3,2,255,16776960,16711680,65535,20,0,0,0,0,0,0);\r\n");
    // BUNSEKI_SYUKEIHYO numbered in the order of TITLE from 1, RECKEY not used
    const std::string bunseki = section("BUNSEKI_SYUKEIHYO");
    EXPECT_NE(bunseki.find("(1,'"), std::string::npos) << bunseki;
    EXPECT_NE(bunseki.find("),(2,'"), std::string::npos) << bunseki;
    EXPECT_EQ(bunseki.find("(7,"), std::string::npos) << bunseki;
    // ACCVERSION: the framework's version 0,0,0 and now
    const std::string version = section("ACCVERSION");
    const std::string versionHead =
        "DELETE FROM ACCVERSION;\r\nINSERT INTO ACCVERSION(MAJOR,MINOR,REV,MEMO) VALUES\r\n(0,0,0,'";
    EXPECT_EQ(version.substr(0, versionHead.size()), versionHead);
    // After the head come the 19-character timestamp and "');" with CR LF, and nothing else.
    EXPECT_EQ(version.size(), versionHead.size() + std::string("yyyy-mm-dd hh:nn:ss');\r\n").size()) << version;
    // a table without rows: its DELETE line and an empty line
    EXPECT_EQ(section("GROUPLIST").substr(0, 24), "DELETE FROM GROUPLIST;\r\n");
    // A table with rows: its DELETE line, the INSERT head, and one line of rows ending in ';'.
    EXPECT_EQ(section("MB_KMKGROUP"), "DELETE FROM MB_KMKGROUP;\r\nINSERT INTO MB_KMKGROUP VALUES\r\n"
                                      "('M1','1111');\r\n");
    EXPECT_EQ(section("FINMST"), "DELETE FROM FINMST;\r\nINSERT INTO FINMST VALUES\r\n(1,1,'A',0,'売上高');\r\n");
}

TEST_F(WebDbSqlDumpTest, EmptyTableGivesItsDeleteLineAndAnEmptyLine) {
    // FINMST is emptied in the copy, so its section has no INSERT.
    open(kDump, {"DELETE FROM FINMST"});
    ASSERT_TRUE(dump());
    EXPECT_EQ(section("FINMST"), "DELETE FROM FINMST;\r\n\r\n");
}

TEST_F(WebDbSqlDumpTest, CharactersOfTheDataSetsCodePageReachTheFileInUtf8) {
    open(kDump);
    ASSERT_TRUE(dump());
    const std::string bumon = section("BUMONMST");
    EXPECT_NE(bumon.find("\xEF\xBD\x9E"), std::string::npos);   // ～ stored as CP932 0x8160
    EXPECT_NE(bumon.find("\xE2\x91\xA0"), std::string::npos);   // ①
    EXPECT_NE(bumon.find("\xE3\x88\xB1"), std::string::npos);   // ㈱
    EXPECT_NE(text.find("DELETE FROM AOPRO_YOSAN_KIHONRULE WHERE (FKOMOKU='\xE6\x9C\xAA\xE6\x89\x95\xE9\x87\x91"
                        "\xEF\xBC\x8F\xE6\x9C\xAA\xE6\x89\x95\xE8\xB2\xBB\xE7\x94\xA8');\r\n"),
              std::string::npos);
    EXPECT_NE(text.find("DELETE FROM KAMOKU_KOSEI_GROUP WHERE (FGNAME='未払金／未払費用');\r\n"), std::string::npos);
}

TEST_F(WebDbSqlDumpTest, BatchedTablesCarryAtMostAHundredRowsAStatement) {
    // KAMOKU_MS holds 250 rows; SIWAKE2 gets 100 and 101; KAKOSIWAKE1 none beyond its two
    open(kDump, {"DELETE FROM SIWAKE2", "DELETE FROM KAKOSIWAKE2", journalLinks(101, "'k', 1, 2")});
    ASSERT_TRUE(dump());
    const std::string ms = section("KAMOKU_MS");
    const std::string msHead = "INSERT INTO KAMOKU_MS\r\n(SCODE,KCODE,HCODE,BCODE,MNUM,KAR_NUK,KAR_TAX,KAR_IKKATSU,"
                               "KAS_NUK,KAS_TAX,KAS_IKKATSU,BYOSAN,BYOSOKU,RYOSAN,BYOSAN2,BYOSAN3)\r\nVALUES\r\n";
    // 250 rows in batches of at most 100 need three INSERT heads: 100, 100 and 50.
    ASSERT_EQ(count(ms, msHead), 3u) << ms.substr(0, 600);
    std::vector<std::size_t> rows;
    for (auto at = ms.find(msHead); at != std::string::npos; at = ms.find(msHead, at + 1)) {
        const auto end = ms.find("\r\n", at + msHead.size());
        const std::string line = ms.substr(at + msHead.size(), end - at - msHead.size());
        EXPECT_EQ(line.back(), ';');
        // Rows on a line are separated by "),(", so a statement's row count is the number of
        // separators plus one.
        rows.push_back(count(line, "),(") + 1);
    }
    EXPECT_EQ(rows, (std::vector<std::size_t>{100, 100, 50}));
    // BYOSAN2 of this row comes out as 7 from the data; before 8.0.2 the same place is 0 (see
    // DataSetBefore802).
    EXPECT_NE(ms.find("(' ','1111',' ',' ',1,100,0,0,null,0,0,0,0,0,7,0)"), std::string::npos) << ms.substr(0, 600);

    const std::string siwake2 = section("SIWAKE2");
    const std::string head2 = "INSERT INTO SIWAKE2 VALUES\r\n";
    EXPECT_EQ(count(siwake2, head2), 2u);
    // Row 100 closes the first statement with ';', and row 101 opens a second one under a new
    // head.
    EXPECT_NE(siwake2.find("(100,100,'k',1,2);\r\n" + head2 + "(101,101,'k',1,2);\r\n"), std::string::npos);
    EXPECT_EQ(section("KAKOSIWAKE2"), "DELETE FROM KAKOSIWAKE2;\r\n\r\n");

    // KAMOKU_SZ: the four-line head
    EXPECT_EQ(section("KAMOKU_SZ").find("DELETE FROM KAMOKU_SZ;\r\nINSERT INTO KAMOKU_SZ\r\n"
                                       "(SCODE,KCODE,HCODE,BCODE,KISHU_KOMI,KISHU_NUKI,\r\nHAIBUN01,"),
              0u);
}

TEST_F(WebDbSqlDumpTest, ExactlyAHundredRowsMakeOneStatement) {
    // Exactly 100 rows fit in one head with 99 separators and no second statement.
    open(kDump, {"DELETE FROM SIWAKE2", journalLinks(100, "NULL, NULL, NULL")});
    ASSERT_TRUE(dump());
    const std::string s = section("SIWAKE2");
    EXPECT_EQ(count(s, "INSERT INTO SIWAKE2 VALUES\r\n"), 1u);
    EXPECT_EQ(count(s, "),("), 99u);
    // A NULL LINKKEY is written as '', and NULL LINKKUB and LINKREC as null.
    EXPECT_NE(s.find("(100,100,'',null,null);\r\n"), std::string::npos);
}

TEST_F(WebDbSqlDumpTest, SettingsRowsWithoutTheServicesGroup) {
    open(kDump);
    SysDef.Reserve2 = 2;   // flag 2: 外枠可変区分
    SysDef.Reserve4 = 4 | 1024;
    SysDef.SisanTitle = "試算'表";
    SysDef.StatementTitles[0][0] = "資産・負債";
    SysDef.ZeroPrint = 1;
    ASSERT_TRUE(dump());
    const std::string reg = section("ACCREG");
    // No row of this group is written.
    EXPECT_EQ(reg.find("経営ベルモラ"), std::string::npos);
    EXPECT_NE(reg.find("('環境設定','表示','文字','商事～①㈱','')"), std::string::npos) << reg.substr(0, 800);
    // The fixed rows come last, each as its own INSERT. SisanTitle's apostrophe is escaped, and
    // StatementTitles[0][0] appears as the balance-sheet title.
    const std::string fixed =
        "INSERT INTO ACCREG VALUES('環境設定','証憑列表示区分','整数',1,'');\r\n"
        "INSERT INTO ACCREG VALUES('環境設定','支店毎連番表示区分','整数',0,'');\r\n"
        "INSERT INTO ACCREG VALUES('環境設定','３期比較年度出力順区分','整数',1,'');\r\n"
        "INSERT INTO ACCREG VALUES('環境設定','部門帳票２行印刷区分','整数',0,'');\r\n"
        "INSERT INTO ACCREG VALUES('環境設定','税額参考印刷区分','整数',0,'');\r\n"
        "INSERT INTO ACCREG VALUES('環境設定','元帳最終取引残高印刷区分','整数',0,'');\r\n"
        "INSERT INTO ACCREG VALUES('環境設定','元帳タイトル科目名称出力区分','整数',0,'');\r\n"
        "INSERT INTO ACCREG VALUES('環境設定','両面印刷罫線出力区分','整数',0,'');\r\n"
        "INSERT INTO ACCREG VALUES('環境設定','インデックス出力区分','整数',0,'');\r\n"
        "INSERT INTO ACCREG VALUES('環境設定','名称金額出力区分','整数',0,'');\r\n"
        "INSERT INTO ACCREG VALUES('環境設定','試算表集計区分印刷区分','整数',0,'');\r\n"
        "INSERT INTO ACCREG VALUES('環境設定','貸借対照表集計期間印刷区分','整数',0,'');\r\n"
        "INSERT INTO ACCREG VALUES('環境設定','負債の部改ページ区分','整数',0,'');\r\n"
        "INSERT INTO ACCREG VALUES('環境設定','試算表タイトル変更区分','整数',0,'');\r\n"
        "INSERT INTO ACCREG VALUES('環境設定','試算表タイトル','文字','試算\\'表','');\r\n"
        "INSERT INTO ACCREG VALUES('環境設定','２期試算表タイトル','文字','','');\r\n"
        "INSERT INTO ACCREG VALUES('環境設定','試算表貸借対照表','文字','資産・負債','');\r\n"
        "INSERT INTO ACCREG VALUES('環境設定','試算表資産の部','文字','','');\r\n"
        "INSERT INTO ACCREG VALUES('環境設定','試算表負債・純資産の部','文字','','');\r\n"
        "INSERT INTO ACCREG VALUES('環境設定','試算表損益計算書','文字','','');\r\n"
        "INSERT INTO ACCREG VALUES('環境設定','試算表販売費・一般管理費','文字','','');\r\n"
        "INSERT INTO ACCREG VALUES('決算書','損失金額△区分','整数',0,'');\r\n"
        "INSERT INTO ACCREG VALUES('決算書','残高０円科目出力区分','整数',1,'');\r\n"
        "INSERT INTO ACCREG VALUES('決算書','負債の部改ページ区分','整数',0,'');\r\n"
        "INSERT INTO ACCREG VALUES('決算書','外枠可変区分','整数',1,'');\r\n";
    ASSERT_GE(reg.size(), fixed.size());
    EXPECT_EQ(reg.substr(reg.size() - fixed.size()), fixed);
    EXPECT_EQ(reg.substr(reg.size() - fixed.size() - 4, 4), ");\r\n");   // after the rows' line
}

TEST_F(WebDbSqlDumpTest, BudgetRulesInThreeGroupsWithRunningIds) {
    open(kDump);
    ASSERT_TRUE(dump());
    const std::string rules = section("AOPRO_YOSAN_KIHONRULE");
    const std::string head = "INSERT INTO AOPRO_YOSAN_KIHONRULE(FID,FKOMOKU,FROW,FKBN,FWARIAI,FSITE,FMEMO,FHIZUKE,"
                             "FKINGAKU) VALUES\r\n";
    std::string tax;
    // The tax group: n from 12 down to 3 gives ten rows with FID 3 to 12. The month is 13 - n, so
    // n = 12 gives 2024/01 and n = 3 gives 2024/10, and the amount is n * 1000.
    for (int n = 12, fid = 3; n >= 3; --n, ++fid)
        tax += std::string(fid == 3 ? "" : ",") + "(" + std::to_string(fid) + ",'納税'," + std::to_string(n) +
               ",'現金',100,0,'第" + std::to_string(n) + "回','2024/" + (13 - n < 10 ? "0" : "") +
               std::to_string(13 - n) + "/15 00:00:00'," + std::to_string(n * 1000) + ")";
    // FIDs run on across the groups: 1 and 2, then 3 to 12, then 13. The three DELETE lines sit
    // between the first group and the tax group.
    const std::string expected =
        "DELETE FROM AOPRO_YOSAN_KIHONRULE;\r\n" + head +
        "(1,'売上債権',1,'現金',100,0,'ザルミ\\'商事\\\\～①㈱','1970-01-02 00:00:00',0),"
        "(2,'売上債権',2,'掛',0,2,null,'0000-00-00 00:00:00',0);\r\n"
        "DELETE FROM AOPRO_YOSAN_KIHONRULE WHERE (FKOMOKU='売上債権') AND (FKBN='設定単位');\r\n"
        "DELETE FROM AOPRO_YOSAN_KIHONRULE WHERE (FKOMOKU='仕入債務') AND (FKBN='設定単位');\r\n"
        "DELETE FROM AOPRO_YOSAN_KIHONRULE WHERE (FKOMOKU='未払金／未払費用');\r\n" +
        head + tax + ";\r\n" + head + "(13,'その他',1,'現金',100,0,'','2038-01-01 00:00:00',500);\r\n\r\n";
    EXPECT_EQ(rules, expected);
    // the data set kept its rules as they were
    EXPECT_EQ(test::QueryOnDatabase(db, "SELECT COUNT(*) FROM AOPRO_YOSAN_KIHONRULE"), "15");
}

TEST_F(WebDbSqlDumpTest, DataSetWithoutRulesGetsTheDefaultsCommittedAndNothingOfTheCallers) {
    open(kMedical);
    // the caller's own work, open and uncommitted
    dm->IBTransactionDAT.start();
    {
        fb::Statement s(dm->IBDatabaseDAT, dm->IBTransactionDAT);
        s.setSql("INSERT INTO GROUPMST (GCODE, GNAME) VALUES ('Z9', '未確定')");
        s.execute();
    }
    ASSERT_TRUE(dump());
    // The writer leaves the caller's transaction running.
    EXPECT_TRUE(dm->IBTransactionDAT.active());
    // the dump ran in the caller's transaction and sees its row; another attachment does not
    EXPECT_NE(section("GROUPMST").find("('Z9','未確定')"), std::string::npos);
    EXPECT_EQ(test::QueryOnDatabase(db, "SELECT COUNT(*) FROM GROUPMST WHERE GCODE='Z9'"), "0");
    // the six defaults are in the data set for everybody
    EXPECT_EQ(test::QueryOnDatabase(db, "SELECT COUNT(*) FROM AOPRO_YOSAN_KIHONRULE"), "6");
    const std::string rules = section("AOPRO_YOSAN_KIHONRULE");
    for (const char* row : {",'売上債権',1,'現金',100,0,'','1970-01-02 00:00:00',0)",
                            ",'売上債権',3,'手形',0,2,'','1970-01-02 00:00:00',0)",
                            ",'仕入債務',2,'掛',0,2,'','1970-01-02 00:00:00',0)"}) {
        SCOPED_TRACE(row);
        EXPECT_NE(rules.find(row), std::string::npos) << rules;
    }
    // The defaults are numbered 1 to 6 in one statement.
    EXPECT_NE(rules.find("VALUES\r\n(1,'"), std::string::npos);
    EXPECT_NE(rules.find(",(6,'"), std::string::npos);
    // no tax or other rules: the DELETE lines, then the closing empty line
    const std::string last = "DELETE FROM AOPRO_YOSAN_KIHONRULE WHERE (FKOMOKU='未払金／未払費用');\r\n\r\n";
    ASSERT_GE(rules.size(), last.size());
    EXPECT_EQ(rules.substr(rules.size() - last.size()), last);
    // the caller still decides about its row
    dm->IBTransactionDAT.rollback();
    EXPECT_EQ(test::QueryOnDatabase(db, "SELECT COUNT(*) FROM GROUPMST WHERE GCODE='Z9'"), "0");
    // The six defaults survive the rollback, so they were committed apart from the caller's
    // transaction.
    EXPECT_EQ(test::QueryOnDatabase(db, "SELECT COUNT(*) FROM AOPRO_YOSAN_KIHONRULE"), "6");
}

TEST_F(WebDbSqlDumpTest, TransactionStartedByTheWriterIsCommittedAndEnded) {
    open(kDump);
    // No transaction is open before the dump, so the writer has to start its own.
    ASSERT_FALSE(dm->IBTransactionDAT.active());
    TWebDbSqlDump w;
    ASSERT_TRUE(dump(w));
    // The writer records that it found no transaction open.
    EXPECT_FALSE(w.TransactionWasActive);
    EXPECT_FALSE(dm->IBTransactionDAT.active());
}

TEST_F(WebDbSqlDumpTest, DataSetBefore802) {
    open(kDump801);
    ASSERT_TRUE(dump());
    // Before 8.0.2, JOBCONTROL has only its DELETE line, without the empty line an empty table
    // otherwise gets.
    EXPECT_EQ(section("JOBCONTROL"), "DELETE FROM JOBCONTROL;\r\n");
    for (const char* table : {"AOPRO_YOSAN_KANRI", "AOPRO_KAMOKU_YOSAN", "AOPRO_YOSAN_KIHONRULE"}) {
        SCOPED_TRACE(table);
        EXPECT_EQ(section(table), "DELETE FROM " + std::string(table) + ";\r\n\r\n");
    }
    // The fixed DELETE line is written even without group rows.
    EXPECT_EQ(section("KAMOKU_KOSEI_GROUP"), "DELETE FROM KAMOKU_KOSEI_GROUP;\r\n\r\n"
                                             "DELETE FROM KAMOKU_KOSEI_GROUP WHERE (FGNAME='未払金／未払費用');\r\n");
    EXPECT_EQ(section("VELMORA_YOJITU_HYOKARULE"), "DELETE FROM VELMORA_YOJITU_HYOKARULE;\r\n\r\n");
    EXPECT_NE(section("KAMOKU_MS").find("(' ','1111',' ',' ',1,100,0,0,null,0,0,0,0,0,0,0)"), std::string::npos);
}

TEST_F(WebDbSqlDumpTest, AccountGroupsRowsAndTheFixedDeleteOnOneLine) {
    open(kDump);
    ASSERT_TRUE(dump());
    // The fixed DELETE follows the INSERT's ';' on the same line, not on a line of its own.
    EXPECT_EQ(section("KAMOKU_KOSEI_GROUP"),
              "DELETE FROM KAMOKU_KOSEI_GROUP;\r\n\r\nINSERT INTO KAMOKU_KOSEI_GROUP(FGNAME,FKCODE,FHCODE) VALUES\r\n"
              "('法人税等','8301',''),('未払金／未払費用','2104','');"
              "DELETE FROM KAMOKU_KOSEI_GROUP WHERE (FGNAME='未払金／未払費用');\r\n");
    // the corporation's job rows at level 200 only, numbered from 1
    EXPECT_EQ(section("JOBCONTROL"), "DELETE FROM JOBCONTROL;\r\nINSERT INTO JOBCONTROL VALUES\r\n"
                                     "(1,200,0,0,'','XqMotocho'),(2,200,0,0,'','XqSiwakeNyuryoku');\r\n");
}

TEST_F(WebDbSqlDumpTest, MedicalCorporationVariants) {
    // Adds a level-1200 and a level-200 job row, and a chart row whose FORCOL -2147483643 is
    // 0x80000005 read as a signed 32-bit value.
    open(kMedical, {"INSERT INTO JOBCONTROL2 (LEVELNO, PROC_ID, PROC_OPTION) VALUES (1200, 'XqIryo', 'x')",
                    "INSERT INTO JOBCONTROL2 (LEVELNO, PROC_ID, PROC_OPTION) VALUES (200, 'XqHojin', '')",
                    "INSERT INTO CHARTINF (OPCODE, CTYPE1, BAKCOL, FORCOL, ECOL1) "
                    "VALUES (100009999, 4, 255, -2147483643, 65280)"});
    ASSERT_TRUE(dump());
    // Only the level-1200 row is written, numbered 1 and with 200 in its level place; the
    // level-200 row is left out.
    EXPECT_EQ(section("JOBCONTROL"), "DELETE FROM JOBCONTROL;\r\nINSERT INTO JOBCONTROL VALUES\r\n"
                                     "(1,200,0,0,'','XqIryo');\r\n");
    // CTYPE1 4 → 3, red → 16711680, the window colour → white, green stays green
    EXPECT_EQ(section("CHARTINF").find("DELETE FROM CHARTINF;\r\nINSERT INTO CHARTINF VALUES\r\n"
                                       "(100009999,3,0,0,0,16711680,16777215,3,2,65280,"),
              0u)
        << section("CHARTINF");
}

TEST_F(WebDbSqlDumpTest, ChartTypesAsTheServiceKnowsThem) {
    // Stored chart types and the numbers the file is expected to carry for them: 4 becomes 3, 5
    // becomes 2, and 6 becomes 0.
    const std::pair<int, const char*> cases[] = {{0, "0"}, {2, "2"}, {3, "3"}, {4, "3"}, {5, "2"}, {6, "0"}};
    for (const auto& [stored, written] : cases) {
        SCOPED_TRACE(stored);
        // open overwrites the copy, so the connection from the previous pass is closed first.
        if (dm->IBDatabaseDAT.connected())
            dm->IBDatabaseDAT.disconnect();
        open(kDump, {"INSERT INTO CHARTINF (OPCODE, CTYPE1) VALUES (100009999, " + std::to_string(stored) + ")"});
        ASSERT_TRUE(dump());
        EXPECT_EQ(section("CHARTINF").find("DELETE FROM CHARTINF;\r\nINSERT INTO CHARTINF VALUES\r\n(100009999," +
                                           std::string(written) + ","),
                  0u);
    }
}

// ---- failures ---------------------------------------------------------------------------------

TEST_F(WebDbSqlDumpTest, EmptyDatabaseNameTouchesNothing) {
    open(kDump);
    // DatabaseName is left unset here.
    TWebDbSqlDump w;
    fs::create_directories(base + "/temp/CorvelVelmora_Sql");
    // A file already sits at the dump path, so the test can see it stays untouched.
    writeBytes(w.DumpFile.toStdString(), "previous");
    EXPECT_FALSE(w.WriteDump());
    EXPECT_EQ(readBytes(w.DumpFile.toStdString()), "previous");
    EXPECT_TRUE(ui->boxes().empty());
    EXPECT_FALSE(dm->IBTransactionDAT.active());
}

TEST_F(WebDbSqlDumpTest, DatabaseErrorIsShownAndTheWritersTransactionRolledBack) {
    // The copy lacks SWK_SEARCH, so the dump fails in that section.
    open(kMedical, kWithoutSearches);
    // Scripted answer for the single message box expected.
    ui->answer(mrOk);
    EXPECT_FALSE(dump());
    ASSERT_EQ(ui->boxes().size(), 1u);
    EXPECT_EQ(ui->boxes()[0].text.substr(0, std::string("SQLDumpファイルの作成に失敗しました。").size()),
              "SQLDumpファイルの作成に失敗しました。");
    EXPECT_NE(ui->boxes()[0].text.find("SWK_SEARCH"), std::string::npos) << ui->boxes()[0].text;
    EXPECT_FALSE(dm->IBTransactionDAT.active());
    // the partial file ends where the failing section began
    const std::string failing = "\r\nDELETE FROM SWK_SEARCH;\r\n";
    // The file stops right after the failing section's DELETE line, and earlier sections such as
    // SIWAKE2 are present.
    EXPECT_EQ(text.substr(text.size() - failing.size()), failing);
    EXPECT_NE(text.find("DELETE FROM SIWAKE2;"), std::string::npos);
}

TEST_F(WebDbSqlDumpTest, DatabaseErrorLeavesTheCallersTransactionOpen) {
    open(kDump, kWithoutSearches);
    // The caller's transaction holds an uncommitted row when the dump fails.
    dm->IBTransactionDAT.start();
    {
        fb::Statement s(dm->IBDatabaseDAT, dm->IBTransactionDAT);
        s.setSql("INSERT INTO GROUPMST (GCODE, GNAME) VALUES ('Z8', 'x')");
        s.execute();
    }
    ui->answer(mrOk);
    EXPECT_FALSE(dump());
    // The caller's transaction is still open and its row is visible inside it; committing
    // afterwards makes the row visible to another attachment.
    ASSERT_TRUE(dm->IBTransactionDAT.active());
    fb::Statement s(dm->IBDatabaseDAT, dm->IBTransactionDAT);
    s.setSql("SELECT COUNT(*) FROM GROUPMST WHERE GCODE='Z8'");
    s.open();
    EXPECT_EQ(s.field(0u).asInteger(), 1);
    s.close();
    dm->IBTransactionDAT.commit();
    EXPECT_EQ(test::QueryOnDatabase(db, "SELECT COUNT(*) FROM GROUPMST WHERE GCODE='Z8'"), "1");
}

TEST_F(WebDbSqlDumpTest, MissingScriptIsAFailureShownToTheOperator) {
    open(kDump);
    // Without the index script the dump fails after every data section, as the last section's
    // DELETE line shows.
    fs::remove(base + "/init/velmora_empty_index.sql");
    ui->answer(mrOk);
    EXPECT_FALSE(dump());
    ASSERT_EQ(ui->boxes().size(), 1u);
    EXPECT_NE(ui->boxes()[0].text.find("velmora_empty_index.sql"), std::string::npos);
    EXPECT_NE(text.find("DELETE FROM VELMORA_YOJITU_HYOKARULE;"), std::string::npos);
    EXPECT_FALSE(dm->IBTransactionDAT.active());
}

TEST_F(WebDbSqlDumpTest, DumpPathThatCannotBeMadeRaisesInUse) {
    open(kDump);
    // A plain file where a folder must go makes the dump folder impossible to create.
    writeBytes(base + "/blocker", "a file where the folder should be");
    TWebDbSqlDump w;
    w.DumpFile = QString::fromStdString(base + "/blocker/CorvelVelmora_Sql/vqacc.sql");
    w.DatabaseName = "velmo_d_X_1";
    try {
        // This failure is thrown rather than shown: no message box appears, and the message is CR,
        // the quoted path and the in-use text.
        w.WriteDump();
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "\r\"" + base + "/blocker/CorvelVelmora_Sql/vqacc.sql\"が使用中です。");
    }
    EXPECT_TRUE(ui->boxes().empty());
    EXPECT_FALSE(dm->IBTransactionDAT.active());
}

TEST_F(WebDbSqlDumpTest, EachRunReplacesTheFile) {
    open(kDump);
    TWebDbSqlDump w;
    fs::create_directories(base + "/temp/CorvelVelmora_Sql");
    // A 10,000,000-byte file of x's sits at the path before the run.
    writeBytes(w.DumpFile.toStdString(), std::string(10 * 1000 * 1000, 'x'));
    ASSERT_TRUE(dump(w));
    // No run of 101 x's remains, so the old content was replaced as a whole and not overwritten in
    // part.
    EXPECT_EQ(text.find('x' + std::string(100, 'x')), std::string::npos);
    EXPECT_EQ(text.substr(0, 5), "-- \r\n");
}

} // namespace
