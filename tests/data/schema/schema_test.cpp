// The schema scripts build the three databases from nothing; their tables and columns are checked
// against the system tables of the engine.
#include "isql_runner.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <set>

using zr::test::createFromSchema;
using zr::test::queryLines;
using zr::test::runIsql;

namespace {

// Each database is built once per test process, on first use.
struct Databases {
    // One temporary folder holds all three database files. Because it sits in a function-local
    // static, it is removed only at process exit, after every test has run.
    QTemporaryDir dir;
    // Keyed by schema script name. An entry here marks the script as already built, whether or not
    // the build succeeded.
    std::map<std::string, std::string> paths;    // script -> database
    // The standard-error text of the isql run that built each database; empty means no statement
    // failed.
    std::map<std::string, std::string> errors;   // script -> isql error output
};

// Function-local static, so the databases outlive each test and whichever test first asks for one
// builds it.
Databases& databases() {
    static Databases d;
    return d;
}

// Returns the database file for a script, building it on the first request.
const std::string& built(const std::string& script, const std::string& file) {
    auto& d = databases();
    // A failed build is not retried. Later calls get the same path, and the failure is visible
    // only through errors, which BuildEachDatabaseFromNothingWithoutAnErrorLine checks.
    if (!d.paths.count(script)) {
        // The caller supplies the file name, so the data-set database keeps its own extension:
        // rarev.sql becomes <temp folder>/rarev.uvu.
        d.paths[script] = d.dir.path().toStdString() + "/" + file;
        d.errors[script] = createFromSchema(d.paths[script], script).err;
    }
    // Returns a reference into the map; std::map never moves its nodes on insertion, so the
    // reference stays valid while other scripts are added.
    return d.paths[script];
}

// Each accessor builds only its own database, so a test that touches one database does not wait
// for the other two.
const std::string& systemDb() { return built("vqaccdef.sql", "vqaccdef.fdb"); }
const std::string& datasetDb() { return built("rarev.sql", "rarev.uvu"); }
const std::string& filemanDb() { return built("vqfileman.sql", "vqfileman.fdb"); }

// One line per column: name, type, domain ("=NAME"), NOT NULL, default as written (upper-cased), and
// for a computed column its expression.
std::vector<std::string> describe(const std::string& db, const std::string& table) {
    // Each CASE branch maps a system-table type code to the text the tests expect. Codes 8 and 16
    // with a positive sub-type are scaled numbers, so precision 16 and scale -4 give
    // NUMERIC(16,4). A field source starting with RDB$ is an implicit domain and adds nothing; a
    // named domain adds " =NAME". NOT NULL comes from the column, else from its domain, and the
    // column's own default wins over the domain's. A null part makes a || chain null, so each
    // optional part is wrapped in COALESCE with ''. Rows come in field-position order.
    return queryLines(db,
        "SELECT TRIM(RF.RDB$FIELD_NAME) || ' ' ||\n"
        " CASE F.RDB$FIELD_TYPE\n"
        "  WHEN 37 THEN 'VARCHAR(' || F.RDB$CHARACTER_LENGTH || ') ' || TRIM(CS.RDB$CHARACTER_SET_NAME)\n"
        "  WHEN 14 THEN 'CHAR(' || F.RDB$CHARACTER_LENGTH || ') ' || TRIM(CS.RDB$CHARACTER_SET_NAME)\n"
        "  WHEN 7 THEN 'SMALLINT'\n"
        "  WHEN 8 THEN IIF(F.RDB$FIELD_SUB_TYPE > 0, 'NUMERIC(' || F.RDB$FIELD_PRECISION || ',' || (-F.RDB$FIELD_SCALE) || ')', 'INTEGER')\n"
        "  WHEN 16 THEN IIF(F.RDB$FIELD_SUB_TYPE > 0, 'NUMERIC(' || F.RDB$FIELD_PRECISION || ',' || (-F.RDB$FIELD_SCALE) || ')', 'BIGINT')\n"
        "  WHEN 12 THEN 'DATE' WHEN 35 THEN 'TIMESTAMP' WHEN 261 THEN 'BLOB'\n"
        "  ELSE 'TYPE' || F.RDB$FIELD_TYPE END\n"
        " || IIF(RF.RDB$FIELD_SOURCE STARTING WITH 'RDB$', '', ' =' || TRIM(RF.RDB$FIELD_SOURCE))\n"
        " || IIF(COALESCE(RF.RDB$NULL_FLAG, F.RDB$NULL_FLAG, 0) = 1, CAST(' NOT NULL' AS VARCHAR(9)), CAST('' AS VARCHAR(9)))\n"
        " || COALESCE(' ' || UPPER(CAST(COALESCE(RF.RDB$DEFAULT_SOURCE, F.RDB$DEFAULT_SOURCE) AS VARCHAR(200))), '')\n"
        " || COALESCE(' COMPUTED BY ' || CAST(F.RDB$COMPUTED_SOURCE AS VARCHAR(200)), '')\n"
        "FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE\n"
        "LEFT JOIN RDB$CHARACTER_SETS CS ON CS.RDB$CHARACTER_SET_ID = F.RDB$CHARACTER_SET_ID\n"
        "WHERE RF.RDB$RELATION_NAME = '" + table + "' ORDER BY RF.RDB$FIELD_POSITION;");
}

// Column names of every table of a database, read once.
std::set<std::string> columnNames(const std::string& db, const std::string& table) {
    // Cached per database path, then per table. The first call for a database reads every user
    // column in one query; later calls only look names up.
    static std::map<std::string, std::map<std::string, std::set<std::string>>> cache;
    auto& tables = cache[db];
    // An empty map means this database has not been read yet.
    if (tables.empty()) {
        // RDB$SYSTEM_FLAG = 0 keeps user relations only. View columns are listed in
        // RDB$RELATION_FIELDS too, so views can be checked like tables.
        for (const auto& l : queryLines(db, "SELECT TRIM(RDB$RELATION_NAME) || ' ' || TRIM(RDB$FIELD_NAME) "
                                            "FROM RDB$RELATION_FIELDS WHERE RDB$SYSTEM_FLAG = 0;")) {
            const auto space = l.find(' ');
            // Each line is "TABLE COLUMN", split at the first space: "GENGO GNAME" files GNAME
            // under GENGO.
            tables[l.substr(0, space)].insert(l.substr(space + 1));
        }
    }
    // operator[] adds an empty set for a table the database lacks, so callers see absence as an
    // empty set rather than an error.
    return tables[table];
}

// Builds all three databases here, so the error map is complete whatever order the tests run in.
// The script name is printed with any non-empty error text.
TEST(SchemaScripts, BuildEachDatabaseFromNothingWithoutAnErrorLine) {
    systemDb();
    datasetDb();
    filemanDb();
    for (const auto& [script, err] : databases().errors) EXPECT_EQ(err, "") << script;
}

// One table and the column names it must contain; columns not in the list are allowed, and order
// is not checked.
struct TableColumns {
    const char* table;
    std::vector<std::string> columns;   // the columns the programs read and write
};

void expectColumns(const std::string& db, const std::vector<TableColumns>& tables) {
    for (const auto& t : tables) {
        // A copy of the cached set for this table, empty when the table does not exist.
        const auto have = columnNames(db, t.table);
        // An empty set reports the table as missing. Each absent column is still reported
        // separately, as TABLE.COLUMN.
        EXPECT_FALSE(have.empty()) << "missing table " << t.table;
        for (const auto& c : t.columns) EXPECT_TRUE(have.count(c)) << t.table << "." << c;
    }
}

// Membership checks for the system database's tables, plus the one table of the file-manager
// database.
TEST(SchemaScripts, SystemDatabaseHasTheTablesAndColumnsTheProgramsUse) {
    // Columns shared by the data-list tables: DATALIST, DATALIST_EX, CHILD_DATALIST and the two
    // server lists.
    const std::vector<std::string> catalogue{"REC", "GROUPID", "PASNAME", "ENTTEXT", "SHOUGOU", "NETDRIVE",
        "DATATYPE", "CODETYPE", "NENDO", "KISHU", "KIMATU", "DATALOCK", "KYOYULOCK", "TANTOU", "VER_MAJOR",
        "VER_MINOR1", "VER_MINOR2", "VER_TEXT", "UPDATE_LOCK", "GASSAN", "DATACODE", "DATA_STATUS", "YOBI1",
        "YOBI2", "YOBI3", "CLOUD", "READ_ONLY"};
    // Builds one table's list: the shared columns, minus NETDRIVE and KYOYULOCK when server is
    // true, then the table's extras. SERVERDATALIST therefore expects 25 shared columns plus
    // DRIVELETTER.
    auto with = [&](std::vector<std::string> extra, bool server) {
        std::vector<std::string> cols;
        for (const auto& c : catalogue)
            if (!server || (c != "NETDRIVE" && c != "KYOYULOCK")) cols.push_back(c);
        cols.insert(cols.end(), extra.begin(), extra.end());
        return cols;
    };
    // Only names are checked here; TablesWithGivenDefinitionsMatchThemExactly pins types, defaults
    // and order for several of these tables.
    expectColumns(systemDb(), {
        {"DATALIST", with({}, false)},
        {"DATALIST_EX", with({"DATAPLACEREC"}, false)},
        {"CHILD_DATALIST", with({"ROWNO"}, false)},
        {"SERVERDATALIST", with({"DRIVELETTER"}, true)},
        {"CHILD_SERVERDATALIST", with({"DRIVELETTER", "ROWNO"}, true)},
        {"DATAPLACEMAN", {"REC", "ORDERKBN", "NAME", "PATH", "YOBI1", "YOBI2", "YOBI3"}},
        {"KENSAKUJYOKEN", {"OPCODE", "LISTTYPE", "JYOKENUSE", "DATATYPE", "CODETYPE", "DATACODE", "DATANAME",
                           "TANTO", "DATAVER", "SEIHINNAME", "SORTCOL", "SORTTYPE"}},
        {"SYSDEF", {"OPCODE", "DATADIR", "PRINTERNAME", "MFTOP", "MFLEFT", "MFWIDTH", "MFHEIGHT", "LASTMENU",
                    "FONTNAME", "FONTSIZE", "FONTSTYLE", "FONTCHARSET", "FONTHEIGHT", "GRIDRESIZE", "SHOWHINT",
                    "GRIDMAXROW", "GRIDRSIZ", "CLIENTCOLOR", "CLIENTCOLOR1", "CLIENTCOLOR2", "CLIENTCOLOR3",
                    "FORECOLOR", "BORDERCOLOR", "ACTIVECOLOR", "THRUBORDERCOLOR", "COLHEADERCOLOR",
                    "FIXEDTOPCOLOR", "ROWHEADERCOLOR", "FIXEDLEFTCOLOR", "TOTALCOLOR", "NETCOLOR1", "NETCOLOR2",
                    "PLINECOLOR1", "PLINECOLOR2", "PREVIEWZOOM", "PANELCOLOR", "PANELBACKCOLOR", "MENUPRINTSW",
                    "SHOUHYOU", "HOJWAIT", "DICSWITCH", "DICTEKAUTO", "DICTORAUTO", "DICUSEDNT", "DICTYPE",
                    "DICNUM1", "DICNUM2", "DICSORTTYPE", "COLHEADERGRADCOLOR1", "COLHEADERGRADCOLOR2",
                    "SHOWDATASENTAKU", "ZENKAIDRIVE", "USERPRINT", "SWKTOTAL", "SWKLINE", "KINGAKUPLUS",
                    "ZEROPRINT", "SANKAKUPLUS", "TEK_AUTOUP", "TOR_AUTOUP", "RESERVE1", "RESERVE2", "RESERVE3",
                    "RESERVE4", "RESERVE5", "SSTR"}},
        {"SYSREG", {"OPCODE", "SCODE", "STYPE", "STEXT"}},
        {"SYSTEMINI", {"REC", "RESERVE1", "RESERVE2", "RESERVE3", "RESERVE4", "RESERVE5", "SSTR"}},
        {"OPERATOR", {"GROUPID", "OPCODE", "OPNAME", "JOBLEVEL", "PASWORD", "DATAPAS", "JIMUSHO", "OKINIIRI",
                      "KANSA", "MYNUMBER_ADM", "SHONIN"}},
        {"USERGROUP", {"GROUPID"}},
        {"LEVELNAME", {"LEVELNO", "NAME"}},
        {"LOGONUSERLIST", {"OPCODE", "GROUPID", "OPERATORCODE", "PCNAME"}},
        {"JOBCONTROL2", {"LEVELNO", "PROC_ID", "PROC_OPTION"}},
        {"USERCODE", {"RECNO", "NAME", "DATATYPE", "CODETYPE", "INIDAT1", "INIDAT2", "INIDAT3", "INIDAT4",
                      "INIDAT5", "INIDAT6", "INIDAT7", "INIDAT8"}},
        {"GENGO", {"GNAME", "GSIGN", "STARTDATE", "YEAROFFSET"}},
        {"VERSION", {"REC", "MAJOR", "MINOR1", "MINOR2", "MEMO"}},
        {"STYLECOLOR", {"OPCODE", "STYLENAME", "LINECOLOR1", "LINECOLOR2", "LINECOLOR3", "LINECOLOR4",
                        "LINECOLOR5", "NETCOLOR1", "NETCOLOR2", "SSTR"}},
        {"FORMRSIZE", {"OPCODE", "FMNAME", "FMTOP", "FMLEFT", "FMHEIGHT", "FMWIDTH", "DEFHEIGHT", "DEFWIDTH"}},
    });
    // FILETRANS lives in the third database, built from vqfileman.sql.
    expectColumns(filemanDb(), {{"FILETRANS", {"CONTENT_ID", "CONTENT"}}});
}

// Membership checks for the data-set database. The journal lists are assembled in code because
// most journal columns come in plain and R_ pairs.
TEST(SchemaScripts, DataSetDatabaseHasTheTablesAndColumnsTheProgramsUse) {
    // Column stems that the journal holds twice: once bare and once with an R_ prefix.
    const std::vector<std::string> side{"KGROUP", "KCODE", "HCODE", "BCODE", "KNAME", "HNAME", "BNAME",
        "TAXCODE", "TAXUH", "TAXDC", "NUK", "ZEI", "RIT", "SIKIN"};
    // Journal columns outside the paired stems; 43 names before the loop below adds the pairs.
    std::vector<std::string> journal{"REC", "SWKREC", "SWKNO", "DELFLG", "TAISHAKU", "HIZUKE", "MNUM", "KESSAN",
        "SDAYNUM", "MDAYNUM", "DNUM", "SNUM", "SCODE", "SITREC", "KINGAKU", "ZEIGAKU", "ZEIRITUNO", "AUTCALCU",
        "TAXCALCU", "OLDRATE", "TEKCODE", "TEKTEXT", "TORCODE", "TORTEXT", "FUSEN1", "FUSEN2", "FUSEN3",
        "FUSEN4", "FUSEN5", "CTIME", "COMMENT", "AO_COMMENT", "LINKKEY", "LINKKUB", "LINKREC", "LOCALFLG",
        "RESERVE1", "RESERVE2", "RTIME", "OPCODE", "SHONIN_HIZUKE", "SHONIN_OPCODE", "SHONIN_NAME"};
    // Each stem is appended in both forms, KGROUP then R_KGROUP, so 14 stems add 28 names and the
    // journal list reaches 71.
    for (const auto& s : side) {
        journal.push_back(s);
        journal.push_back("R_" + s);
    }
    // SIWAKE_VIEW must carry every journal column plus USERCODE in both forms, 73 names in all.
    auto view = journal;
    view.push_back("USERCODE");
    view.push_back("R_USERCODE");
    // Name lists only. Exact definitions for the tables the update steps create are checked in
    // DataSetTablesWithGivenDefinitionsMatchThemExactly.
    expectColumns(datasetDb(), {
        {"ACCDEF1", {"REC", "GROUPID", "ENTTEXT", "SERIAL", "TANTOU", "GYOUSHU", "DATATYPE", "CODETYPE", "SCODE1",
                     "SCODE2", "SKANA", "SHOUGOU", "POST", "ADD1", "ADD2", "TEL", "AO_ADD1", "AO_ADD2", "AO_KANA",
                     "AO_SIMEI", "AO_GYOUSHU", "AO_YAGO", "AO_KANYU", "AO_TEL", "AO_SHOKUGYO1", "AO_SHOKUGYO2",
                     "MAIL", "ZZKISHU", "ZKISHU", "NENDO", "KISHU", "KIMATU", "KAISI", "SIME", "KAISINO",
                     "GENGOU_FLG", "GENGOU_HOSEI", "GENGOU_NAME", "YAKUMEI1", "YAKUMEI2", "YAKUMEI3",
                     "OLD_TAX_RATE1", "OLD_TAX_RATE5", "NEW_TAX_RATE1", "NEW_TAX_RATE5", "CHG_DAYS1", "CHG_DAYS5",
                     "KANSA_FIXDATE", "KANSA_DATE", "CALCU", "TAXU_HASUU", "TAXH_HASUU", "TAXDEFUH", "TAXKANNI",
                     "TAXJIGYOU", "GENKAPRINT", "KANSA_LOCK", "TEGATADICSW", "KESSAN_KIKAN", "CASHFLOW_KIKAN1",
                     "CASHFLOW_KIKAN2", "CASHFLOWSW", "SDAI_HASUU1", "SDAI_HASUU2", "SDAI_HASUU3", "CONVERT",
                     "SHOUHYOU", "SITEN", "BUMON", "DATALOCK", "FUMEI_KCODE", "GENKA_USE", "GENKA_HWORD1",
                     "GENKA_HWORD5", "GENKA_HWORD6", "PASWORD", "WEB_HOLDER", "KURIKOSI1", "KURIKOSI2",
                     "CLOUD_LINE", "CLOUD_TIME", "READ_ONLY"}},
        {"ACCDEF2", {"KCODE", "KNAME", "KGROUP", "HYOUJYUN"}},
        {"ACCVERSION", {"REC", "MAJOR", "MINOR1", "MINOR2", "MEMO"}},
        {"ACCTOTALNAME", {"REC", "VERSION", "KGROUP", "KESKUBUN", "ARRAYNUM", "KOUMOKU", "PLUSNAME", "MINUSNAME",
                          "MODIFY", "MB_JIGYOU"}},
        {"ACCREG", {"AGROUP", "ACODE", "ATYPE", "ATEXT", "AMEMO"}},
        {"ACCREG_BLOB_BINARY", {"FGROUP", "FKEY", "FTYPE", "FVALUE"}},
        {"KAMOKUMST", {"KCODE", "USERCODE", "REC", "GROUPM1", "GROUPM2", "KNAME", "BLDAC", "DAC", "DELFLG",
                       "TAX_LCODE", "TAX_RCODE", "FUN_LCODE", "FUN_RCODE", "HOJOSW", "BPFLG", "KEIHKUBU",
                       "EXT1_A4", "EXT1_A3", "EXT1_KS", "ZEIRITUKBN"}},
        {"HOJOMST", {"KCODE", "HCODE", "HNAME", "REC", "TAX_LCODE", "TAX_RCODE", "BPFLG", "SIME", "SAITO",
                     "CODATE", "GENDO", "WARIAISW", "WARI1", "WARI2", "WARI3", "TEGATA", "YOKKMK", "YOKHOJ",
                     "ADDRESS", "KOUZA", "BANK", "SITEN", "KANKEI", "TORIHIK", "RIRITU", "RIYUU", "TANPO", "YOUTO",
                     "FURIKOMI", "KARINAME", "KARIDADD", "ZEIRITUKBN"}},
        {"SISETUMST", {"SCODE", "SNAME", "MB_JIGYOU", "XSTR", "SIWAKECOUNT", "BUMEX"}},
        {"SISETUBUM", {"SCODE", "BCODE", "HAIBUN"}},
        {"SISETUGROUP", {"GCODE", "GNAME"}},
        {"SISETUGROUPLIST", {"GCODE", "SCODE"}},
        {"BUMONMST", {"BCODE", "BNAME"}},
        {"KAMOKU_SZ", {"SCODE", "KCODE", "HCODE", "BCODE"}},
        {"OPDEFSISETU", {"OPCODE", "SCODE"}},
        {"OPLICENSE", {"OPCODE", "SCODE"}},
        {"SIWAKE", journal},
        {"SIWAKE_VIEW", view},
        {"OPINF", {"OPCODE", "JOBNAME", "PCNAME", "OPENTIME"}},
        {"MYNUMBER_LOG", {"FHIZUKE", "FSERIAL", "FOPCODE", "FOPNAME", "FHOST", "FSTATE", "FPROCNAME", "FCOMMENT"}},
    });
}

// One table whose describe output must equal columns line for line. system selects the system
// database; otherwise the data-set database is used.
struct DdlCase {
    const char* table;
    bool system;
    std::vector<std::string> columns;
};

// Full definitions for tables where every type, character set, domain, nullability and default
// matters to the programs.
TEST(SchemaScripts, TablesWithGivenDefinitionsMatchThemExactly) {
    // The expected lines follow describe's order of parts: type, character set for texts,
    // "=DOMAIN", NOT NULL, then the upper-cased default. For example, "KAITEISYUTOKUKAGAKU
    // NUMERIC(16,4) =CURRENCY DEFAULT 0" is a CURRENCY-domain column with its own default.
    const std::vector<DdlCase> cases{
        {"GENGO", true, {"GNAME VARCHAR(10) SJIS_0208 DEFAULT ''", "GSIGN VARCHAR(2) ASCII DEFAULT ''",
                         "STARTDATE TIMESTAMP", "YEAROFFSET INTEGER DEFAULT 0"}},
        {"DATALIST_EX", true, {
            "DATAPLACEREC INTEGER NOT NULL", "REC INTEGER NOT NULL", "GROUPID INTEGER DEFAULT 10000",
            "ENTTEXT VARCHAR(20) SJIS_0208 DEFAULT ''", "SHOUGOU VARCHAR(20) SJIS_0208 DEFAULT ''",
            "PASNAME VARCHAR(127) SJIS_0208 DEFAULT ''", "NETDRIVE INTEGER DEFAULT 0",
            "DATATYPE INTEGER DEFAULT 0", "CODETYPE INTEGER DEFAULT 0", "NENDO INTEGER DEFAULT 0",
            "KISHU TIMESTAMP", "KIMATU TIMESTAMP", "DATALOCK INTEGER DEFAULT 0", "TANTOU INTEGER DEFAULT 0",
            "VER_MAJOR INTEGER DEFAULT 0", "VER_MINOR1 INTEGER DEFAULT 0", "VER_MINOR2 INTEGER DEFAULT 0",
            "VER_TEXT VARCHAR(20) SJIS_0208 DEFAULT ''", "KYOYULOCK INTEGER DEFAULT 0",
            "UPDATE_LOCK INTEGER DEFAULT 0", "GASSAN INTEGER DEFAULT 0", "DATACODE VARCHAR(10) ASCII DEFAULT ''",
            "DATA_STATUS INTEGER DEFAULT 0", "YOBI1 VARCHAR(10) ASCII DEFAULT ''",
            "YOBI2 VARCHAR(10) ASCII DEFAULT ''", "YOBI3 VARCHAR(10) ASCII DEFAULT ''",
            // cloud share (11.0.1) and read-only (12.0.0) marks added after the table's own step
            "CLOUD INTEGER DEFAULT 0", "READ_ONLY INTEGER DEFAULT 0"}},
        {"CHILD_DATALIST", true, {
            "REC INTEGER NOT NULL", "ROWNO INTEGER NOT NULL", "GROUPID INTEGER DEFAULT 10000",
            "ENTTEXT VARCHAR(20) SJIS_0208", "SHOUGOU VARCHAR(20) SJIS_0208", "PASNAME VARCHAR(127) SJIS_0208",
            "NETDRIVE INTEGER DEFAULT 0", "DATATYPE INTEGER DEFAULT 0", "CODETYPE INTEGER DEFAULT 0",
            "NENDO INTEGER DEFAULT 0", "KISHU TIMESTAMP", "KIMATU TIMESTAMP", "DATALOCK INTEGER DEFAULT 0",
            "TANTOU INTEGER DEFAULT 0", "VER_MAJOR INTEGER DEFAULT 0", "VER_MINOR1 INTEGER DEFAULT 0",
            "VER_MINOR2 INTEGER DEFAULT 0", "VER_TEXT VARCHAR(20) SJIS_0208", "KYOYULOCK INTEGER DEFAULT 0",
            "UPDATE_LOCK INTEGER DEFAULT 0", "GASSAN INTEGER DEFAULT 0", "DATACODE VARCHAR(10) ASCII DEFAULT ''",
            "DATA_STATUS INTEGER DEFAULT 0", "YOBI1 VARCHAR(10) ASCII DEFAULT ''",
            "YOBI2 VARCHAR(10) ASCII DEFAULT ''", "YOBI3 VARCHAR(10) ASCII DEFAULT ''",
            "CLOUD INTEGER DEFAULT 0", "READ_ONLY INTEGER DEFAULT 0"}},
        {"SERVERDATALIST", true, {
            "GROUPID INTEGER NOT NULL", "DRIVELETTER VARCHAR(1) ASCII NOT NULL", "REC INTEGER NOT NULL",
            "ENTTEXT VARCHAR(20) SJIS_0208", "SHOUGOU VARCHAR(20) SJIS_0208", "PASNAME VARCHAR(128) SJIS_0208",
            "DATATYPE INTEGER DEFAULT 0", "CODETYPE INTEGER DEFAULT 0", "NENDO INTEGER DEFAULT 0",
            "KISHU TIMESTAMP", "KIMATU TIMESTAMP", "DATALOCK INTEGER DEFAULT 0", "TANTOU INTEGER DEFAULT 0",
            "VER_MAJOR INTEGER DEFAULT 0", "VER_MINOR1 INTEGER DEFAULT 0", "VER_MINOR2 INTEGER DEFAULT 0",
            "VER_TEXT VARCHAR(20) SJIS_0208", "UPDATE_LOCK INTEGER DEFAULT 0", "GASSAN INTEGER DEFAULT 0",
            "DATACODE VARCHAR(10) ASCII DEFAULT ''", "DATA_STATUS INTEGER DEFAULT 0",
            "YOBI1 VARCHAR(10) ASCII DEFAULT ''", "YOBI2 VARCHAR(10) ASCII DEFAULT ''",
            "YOBI3 VARCHAR(10) ASCII DEFAULT ''", "CLOUD INTEGER DEFAULT 0", "READ_ONLY INTEGER DEFAULT 0"}},
        {"CHILD_SERVERDATALIST", true, {
            "GROUPID INTEGER NOT NULL", "DRIVELETTER VARCHAR(1) ASCII NOT NULL", "REC INTEGER NOT NULL",
            "ROWNO INTEGER NOT NULL", "ENTTEXT VARCHAR(20) SJIS_0208", "SHOUGOU VARCHAR(20) SJIS_0208",
            "PASNAME VARCHAR(127) SJIS_0208", "DATATYPE INTEGER DEFAULT 0", "CODETYPE INTEGER DEFAULT 0",
            "NENDO INTEGER DEFAULT 0", "KISHU TIMESTAMP", "KIMATU TIMESTAMP", "DATALOCK INTEGER DEFAULT 0",
            "TANTOU INTEGER DEFAULT 0", "VER_MAJOR INTEGER DEFAULT 0", "VER_MINOR1 INTEGER DEFAULT 0",
            "VER_MINOR2 INTEGER DEFAULT 0", "VER_TEXT VARCHAR(20) SJIS_0208", "UPDATE_LOCK INTEGER DEFAULT 0",
            "GASSAN INTEGER DEFAULT 0", "DATACODE VARCHAR(10) ASCII DEFAULT ''", "DATA_STATUS INTEGER DEFAULT 0",
            "YOBI1 VARCHAR(10) ASCII DEFAULT ''", "YOBI2 VARCHAR(10) ASCII DEFAULT ''",
            "YOBI3 VARCHAR(10) ASCII DEFAULT ''", "CLOUD INTEGER DEFAULT 0", "READ_ONLY INTEGER DEFAULT 0"}},
        // The list name and product name take what the search dialog's edits hold: 20 characters of
        // SJIS_0208 are 40 bytes, 40 half-width characters.
        {"KENSAKUJYOKEN", true, {
            "OPCODE INTEGER NOT NULL", "LISTTYPE INTEGER NOT NULL", "JYOKENUSE INTEGER", "DATATYPE INTEGER",
            "CODETYPE INTEGER", "DATACODE VARCHAR(10) ASCII", "DATANAME VARCHAR(20) SJIS_0208", "TANTO INTEGER",
            "DATAVER VARCHAR(10) ASCII", "SEIHINNAME VARCHAR(20) SJIS_0208", "SORTCOL INTEGER", "SORTTYPE INTEGER"}},
        {"DATAPLACEMAN", true, {
            "REC INTEGER NOT NULL", "ORDERKBN INTEGER DEFAULT 0", "NAME VARCHAR(20) SJIS_0208 DEFAULT ''",
            "PATH VARCHAR(127) SJIS_0208 DEFAULT ''", "YOBI1 VARCHAR(10) ASCII DEFAULT ''",
            "YOBI2 VARCHAR(10) ASCII DEFAULT ''", "YOBI3 VARCHAR(10) ASCII DEFAULT ''"}},
        {"TUSIN_ID", false, {"REC INTEGER NOT NULL", "HOLDER VARCHAR(30) ASCII DEFAULT ''",
                             "PASWORD VARCHAR(16) ASCII DEFAULT ''"}},
        {"KS_SISAN", false, {
        "REC INTEGER NOT NULL",
        "SCODE VARCHAR(6) ASCII =AC_CODE",
        "KANRI VARCHAR(10) ASCII DEFAULT ''",
        "KCODE VARCHAR(6) ASCII DEFAULT ''",
        "HCODE VARCHAR(6) ASCII DEFAULT ' '",
        "BCODE VARCHAR(6) ASCII DEFAULT ''",
        "MEISYOU VARCHAR(20) SJIS_0208 DEFAULT ''",
        "SURYO NUMERIC(16,4) =CURRENCY",
        "JYOKYO INTEGER DEFAULT 1",
        "GSKAHI INTEGER DEFAULT 0",
        "GSHOUHOU INTEGER DEFAULT 1",
        "GSSISANZEI INTEGER DEFAULT 0",
        "SYUTODATE DATE",
        "SYUTOSWK INTEGER DEFAULT 0",
        "SIHAKCODE VARCHAR(6) ASCII DEFAULT ''",
        "SIHAHCODE VARCHAR(6) ASCII DEFAULT ''",
        "KOUNYUTAXCODE INTEGER =LONGINT",
        "KOUNYUKIN NUMERIC(16,4) =CURRENCY",
        "KOUNYUTAX NUMERIC(16,4) =CURRENCY",
        "KOUNYUTAXCALCU INTEGER =LONGINT",
        "ISINPKOUNYUTAX INTEGER DEFAULT 0",
        "SYUTOKIN NUMERIC(16,4) =CURRENCY",
        "ISINPSYUTOKIN INTEGER DEFAULT 0",
        "KISYUMISYOUKIN NUMERIC(16,4) =CURRENCY",
        "KISOKIN NUMERIC(16,4) =CURRENCY",
        "ISINPKISOKIN INTEGER DEFAULT 0",
        "TAIYOUYY INTEGER",
        "SYOURITU NUMERIC(16,4) =CURRENCY",
        "ISINPSYOURITU INTEGER DEFAULT 0",
        "JYOBAI INTEGER DEFAULT 0",
        "GENSYODATE DATE",
        "GENSYOSWK INTEGER DEFAULT 0",
        "SYUNYUKCODE VARCHAR(6) ASCII DEFAULT ''",
        "SYUNYUHCODE VARCHAR(6) ASCII DEFAULT ''",
        "BAIKYAKUTAXCODE INTEGER =LONGINT",
        "BAIKYAKUKIN NUMERIC(16,4) =CURRENCY",
        "BAIKYAKUTAX NUMERIC(16,4) =CURRENCY",
        "BAIKYAKUTAXCALCU INTEGER =LONGINT",
        "ISINPBAIKYAKUTAX INTEGER DEFAULT 0",
        "SYOUKIKANSTR INTEGER",
        "SYOUKIKANEND INTEGER",
        "ISINPSYOUKIKAN INTEGER DEFAULT 0",
        "FUTUSYOUKIN NUMERIC(16,4) =CURRENCY",
        "ISINPFUTUSYOUKIN INTEGER DEFAULT 0",
        "WARISYOUKIN NUMERIC(16,4) =CURRENCY",
        "SYOUKINKEI NUMERIC(16,4) =CURRENCY",
        "MATUMISYOUKIN NUMERIC(16,4) =CURRENCY",
        "TEKIYO VARCHAR(50) SJIS_0208 DEFAULT ''",
        "TRANSKBN INTEGER",
        "KAITEISYUTOKUKAGAKU NUMERIC(16,4) =CURRENCY DEFAULT 0",
        "KAITEISYUTOKUKAGAKU_INPUT NUMERIC(16,4) =CURRENCY DEFAULT 0",
        "ISINPKAITEISYUTOKUKAGAKU INTEGER DEFAULT 0",
        "HANBAIHIWARIAI INTEGER DEFAULT 100",
        "JIGYOUWARIAI INTEGER DEFAULT 100",
        "ZANKAHOSYOUGAKU NUMERIC(16,4) =CURRENCY DEFAULT 0",
        "DUMMY VARCHAR(128) ASCII DEFAULT ''",
        "TEIRITU250 INTEGER DEFAULT 0",
        "TEIRITU200 INTEGER DEFAULT 0",
        "SYUTOKUKAGAKUCHOSEI NUMERIC(16,4) DEFAULT 0",
        }},
        {"KS_SETSWK_INIT", false, {
            "REC INTEGER NOT NULL", "ACCGROUP INTEGER DEFAULT 0", "KGROUP INTEGER DEFAULT 0",
            "KCODE VARCHAR(6) ASCII DEFAULT ''", "NOTLIST INTEGER DEFAULT 0", "TEKIYO VARCHAR(50) SJIS_0208 DEFAULT ''",
            "GSTAISYOU INTEGER DEFAULT 0", "GSKEIJYO INTEGER DEFAULT 0", "GSKAHI INTEGER DEFAULT 0",
            "GSHOUHOU INTEGER DEFAULT 0", "GSSISANZEI INTEGER DEFAULT 0", "SETSWK INTEGER DEFAULT 0",
            "RUIKEIKCODE VARCHAR(6) ASCII DEFAULT ''", "SYOKYAKU1_KCODE VARCHAR(6) ASCII DEFAULT ''",
            "SYOKYAKU2_KCODE VARCHAR(6) ASCII DEFAULT ''", "JIGYOUNUSI_KCODE VARCHAR(6) ASCII DEFAULT ''",
            "SYOKYAKUTEKIYO VARCHAR(50) SJIS_0208 DEFAULT ''", "BAISONKCODE VARCHAR(6) ASCII DEFAULT ''",
            "BAISONTEKIYO VARCHAR(50) SJIS_0208 DEFAULT ''", "JYOSONKCODE VARCHAR(6) ASCII DEFAULT ''",
            "JYOSONTEKIYO VARCHAR(50) SJIS_0208 DEFAULT ''", "BAIEKIKCODE VARCHAR(6) ASCII DEFAULT ''",
            "BAIEKITEKIYO VARCHAR(50) SJIS_0208 DEFAULT ''"}},
        {"KS_SETSWK", false, {
            "REC INTEGER NOT NULL", "SCODE VARCHAR(6) ASCII =AC_CODE", "KCODE VARCHAR(6) ASCII =AC_CODE",
            "NOTLIST INTEGER DEFAULT 0", "TEKIYO VARCHAR(50) SJIS_0208 DEFAULT ''", "GSTAISYOU INTEGER DEFAULT 0",
            "GSKEIJYO INTEGER DEFAULT 0", "GSKAHI INTEGER DEFAULT 0", "GSHOUHOU INTEGER DEFAULT 0",
            "GSSISANZEI INTEGER DEFAULT 0", "SETSWK INTEGER DEFAULT 0",
            "RUIKEIKCODE VARCHAR(6) ASCII DEFAULT ''", "RUIKEIHCODE VARCHAR(6) ASCII DEFAULT ''",
            "SYOKYAKU1_KCODE VARCHAR(6) ASCII DEFAULT ''", "SYOKYAKU1_HCODE VARCHAR(6) ASCII DEFAULT ''",
            "SYOKYAKU2_KCODE VARCHAR(6) ASCII DEFAULT ''", "SYOKYAKU2_HCODE VARCHAR(6) ASCII DEFAULT ''",
            "JIGYOUNUSI_KCODE VARCHAR(6) ASCII DEFAULT ''", "JIGYOUNUSI_HCODE VARCHAR(6) ASCII DEFAULT ''",
            "SYOKYAKUTEKIYO VARCHAR(50) SJIS_0208 DEFAULT ''",
            "BAISONKCODE VARCHAR(6) ASCII DEFAULT ''", "BAISONHCODE VARCHAR(6) ASCII DEFAULT ''",
            "BAISONTEKIYO VARCHAR(50) SJIS_0208 DEFAULT ''",
            "JYOSONKCODE VARCHAR(6) ASCII DEFAULT ''", "JYOSONHCODE VARCHAR(6) ASCII DEFAULT ''",
            "JYOSONTEKIYO VARCHAR(50) SJIS_0208 DEFAULT ''",
            "BAIEKIKCODE VARCHAR(6) ASCII DEFAULT ''", "BAIEKIHCODE VARCHAR(6) ASCII DEFAULT ''",
            "BAIEKITEKIYO VARCHAR(50) SJIS_0208 DEFAULT ''", "DUMMY VARCHAR(128) ASCII DEFAULT ''"}},
        {"UTIWAKE_ORDER", false, {"UTIWAKE INTEGER NOT NULL", "KGROUP INTEGER NOT NULL", "SORTKEY INTEGER DEFAULT 0",
                                  "KAMOKUZAN NUMERIC(16,4) =CURRENCY", "MEMO VARCHAR(10) SJIS_0208"}},
        {"UTIWAKE01", false, {"REC INTEGER NOT NULL", "KGROUP INTEGER DEFAULT 0", "MEISAIKUBUN INTEGER DEFAULT 0",
                              "NUMBER INTEGER DEFAULT 0", "KCODE VARCHAR(6) ASCII", "HCODE VARCHAR(6) ASCII",
                              "GINKOU VARCHAR(10) SJIS_0208", "SITEN VARCHAR(10) SJIS_0208",
                              "SYURUI VARCHAR(4) SJIS_0208", "KOUZA VARCHAR(8) ASCII",
                              "KIMATUZAN NUMERIC(16,4) =CURRENCY", "TEKIYOU VARCHAR(15) SJIS_0208"}},
        {"UTIWAKE02", false, {"REC INTEGER NOT NULL", "NUMBER INTEGER DEFAULT 0", "FURIDASI VARCHAR(10) SJIS_0208",
                              "FURIDASI_YY VARCHAR(2) ASCII", "FURIDASI_MM VARCHAR(2) ASCII",
                              "FURIDASI_DD VARCHAR(2) ASCII", "KIJITU_YY VARCHAR(2) ASCII",
                              "KIJITU_MM VARCHAR(2) ASCII", "KIJITU_DD VARCHAR(2) ASCII",
                              "GINKOU VARCHAR(10) SJIS_0208", "SITEN VARCHAR(10) SJIS_0208",
                              "KINGAKU NUMERIC(16,4) =CURRENCY", "WARI_GINKOU VARCHAR(10) SJIS_0208",
                              "WARI_SITEN VARCHAR(10) SJIS_0208", "TEKIYOU VARCHAR(10) SJIS_0208"}},
        {"UTIWAKE10B", false, {"REC INTEGER NOT NULL", "YY VARCHAR(2) ASCII", "MM VARCHAR(2) ASCII",
                               "SYURUI VARCHAR(10) SJIS_0208", "KINGAKU NUMERIC(16,4) =CURRENCY"}},
        {"UTIWAKE17", false, {"UTIWAKE INTEGER NOT NULL", "REC INTEGER NOT NULL", "NUMBER INTEGER DEFAULT 0",
                              "KAMOKU VARCHAR(14) SJIS_0208", "SIMEI VARCHAR(10) SJIS_0208",
                              "JYUSYO VARCHAR(20) SJIS_0208", "KIMATUZAN NUMERIC(16,4) =CURRENCY",
                              "TEKIYOU VARCHAR(10) SJIS_0208"}},
        {"VELMORA_HIKAKU", false, {"REC INTEGER NOT NULL", "BUNRUI INTEGER DEFAULT 0", "MEISHOU VARCHAR(20) SJIS_0208",
                                   "TANIMEI VARCHAR(5) SJIS_0208", "BADRATE NUMERIC(16,4) DEFAULT 0",
                                   "BADKIND INTEGER DEFAULT 0", "GOODRATE NUMERIC(16,4) DEFAULT 0",
                                   "GOODKIND INTEGER DEFAULT 1", "GROUPA1 VARCHAR(6) ASCII =AC_CODE",
                                   "GROUPA2 VARCHAR(6) ASCII =AC_CODE", "GROUPB1 VARCHAR(6) ASCII =AC_CODE",
                                   "GROUPB2 VARCHAR(6) ASCII =AC_CODE"}},
        {"VELMORA_HIKAKU_COL", false, {"REC INTEGER NOT NULL", "NUM INTEGER DEFAULT 0",
                                       "MEISHOU VARCHAR(20) SJIS_0208"}},
        {"VELMORA_YOJITUHENDOU", false, {"REC INTEGER NOT NULL", "MEISHOU VARCHAR(14) SJIS_0208",
                                         "RATE1 NUMERIC(16,4) DEFAULT 0", "KIND1 INTEGER DEFAULT 0",
                                         "RATE2 NUMERIC(16,4) DEFAULT 0", "KIND2 INTEGER DEFAULT 1"}},
        {"GAIKYOSYO_ITEM", false, {"FORMVER INTEGER NOT NULL", "ID INTEGER NOT NULL",
                                   "ITEMNO VARCHAR(4) ASCII DEFAULT ''", "KCODE VARCHAR(6) ASCII DEFAULT ''",
                                   "HCODE VARCHAR(6) ASCII DEFAULT ''"}},
        {"SUITOTYO_SABUN", false, {"SWKREC INTEGER NOT NULL"}},
        {"JOBCONTROL", false, {"REC INTEGER NOT NULL", "LEVELNO INTEGER DEFAULT 1", "PAGENO INTEGER DEFAULT 0",
                               "MENUNO INTEGER DEFAULT 0"}},
        {"CHARTINF", false, {"OPCODE INTEGER NOT NULL", "CTYPE1 INTEGER DEFAULT 0", "CTYPE2 INTEGER DEFAULT 0",
                             "CTYPE3 INTEGER DEFAULT 0", "CTYPE4 INTEGER DEFAULT 0", "BAKCOL INTEGER DEFAULT 16777215",
                             "FORCOL INTEGER DEFAULT 0", "GRID INTEGER DEFAULT 3", "FONTSIZE INTEGER DEFAULT 2",
                             "ECOL1 INTEGER DEFAULT 16711680", "ECOL2 INTEGER DEFAULT 65535",
                             "ECOL3 INTEGER DEFAULT 255", "ECOL4 INTEGER DEFAULT 16776960",
                             "THREE_D INTEGER DEFAULT 20", "HANREI INTEGER DEFAULT 1", "TANI INTEGER DEFAULT 0",
                             "HASUU INTEGER DEFAULT 0", "RESERVE1 INTEGER DEFAULT 0", "RESERVE2 INTEGER DEFAULT 0",
                             "RESERVE3 INTEGER DEFAULT 0"}},
        {"KS_BUMONHB", false, {"KS_REC INTEGER NOT NULL", "SCODE VARCHAR(6) ASCII NOT NULL",
                               "BCODE VARCHAR(6) ASCII NOT NULL", "HAIBUN NUMERIC(16,4) =CURRENCY",
                               "DUMMY VARCHAR(128) ASCII DEFAULT ''"}},
        {"KS_DAICHO", false, {"REC INTEGER NOT NULL", "HIZUKE DATE NOT NULL", "DTYPE INTEGER NOT NULL",
                              "TEKIYO VARCHAR(50) SJIS_0208 DEFAULT ''", "SYUTOKIN NUMERIC(16,4) =CURRENCY",
                              "KISHU NUMERIC(16,4) =CURRENCY", "SYOKYAKU NUMERIC(16,4) =CURRENCY",
                              "BOKAGAKU NUMERIC(16,4) =CURRENCY", "DUMMY VARCHAR(128) ASCII DEFAULT ''"}},
    };
    // Whole-vector equality, so a missing, extra, retyped or reordered column fails the table, and
    // the table name is printed with the difference. An absent table yields an empty vector and
    // fails too.
    for (const auto& c : cases)
        EXPECT_EQ(describe(c.system ? systemDb() : datasetDb(), c.table), c.columns) << c.table;
}

namespace {

// Column shorthands for the data-set tables below: texts are SJIS_0208 unless ASCII, amounts the
// CURRENCY domain.
std::string sjis(const std::string& name, int length) {
    // sjis("TEXT", 15) gives "TEXT VARCHAR(15) SJIS_0208", exactly the form describe prints.
    return name + " VARCHAR(" + std::to_string(length) + ") SJIS_0208";
}
// ascii("KCODE", 6) gives "KCODE VARCHAR(6) ASCII"; callers append " DEFAULT NULL" or " NOT NULL"
// where needed.
std::string ascii(const std::string& name, int length) {
    return name + " VARCHAR(" + std::to_string(length) + ") ASCII";
}
// Every amount is NUMERIC(16,4) over the CURRENCY domain with no default of its own.
std::string amount(const std::string& name) { return name + " NUMERIC(16,4) =CURRENCY"; }
std::string zero(const std::string& name) { return name + " INTEGER DEFAULT 0"; }
// Row keys are INTEGER NOT NULL with no default.
std::string key(const std::string& name) { return name + " INTEGER NOT NULL"; }

// head is taken by value, so the caller's list is copied and tail is appended after it, keeping
// the order of both.
std::vector<std::string> cat(std::vector<std::string> head, const std::vector<std::string>& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

// The breakdown statements' two column prefixes: lines linked to an account, and plain numbered lines.
std::vector<std::string> linked(const std::vector<std::string>& rest) {
    // Prefix of lines linked to an account: the REC key, then KGROUP, MEISAIKUBUN and NUMBER with
    // default 0, then the 6-character KCODE and HCODE.
    return cat({key("REC"), zero("KGROUP"), zero("MEISAIKUBUN"), zero("NUMBER"), ascii("KCODE", 6), ascii("HCODE", 6)},
               rest);
}
// Prefix of plain numbered lines: only the REC key and NUMBER.
std::vector<std::string> plain(const std::vector<std::string>& rest) { return cat({key("REC"), zero("NUMBER")}, rest); }
// A date as three 2-character ASCII columns: ymd("IDOU") gives IDOU_YY, IDOU_MM and IDOU_DD.
std::vector<std::string> ymd(const std::string& stem) {
    return {ascii(stem + "_YY", 2), ascii(stem + "_MM", 2), ascii(stem + "_DD", 2)};
}

} // namespace

// The data-set tables that the update steps create whole, as the steps leave them at version 12.0.0.
TEST(SchemaScripts, DataSetTablesWithGivenDefinitionsMatchThemExactly) {
    // Nested cat calls keep column order. UTIWAKE08 expands to REC, NUMBER, SIHARAI,
    // FURIDASI_YY/MM/DD, KIJITU_YY/MM/DD, GINKOU, SITEN, KINGAKU, TEKIYOU.
    const std::vector<DdlCase> cases{
        {"KANSA_ITEM", false, {
            key("REC"), zero("JUNJO"), sjis("TEXT", 15), sjis("NOTE", 64), "PRINT INTEGER DEFAULT 1", zero("CHECKMARK"),
            zero("CHOUBO"), zero("KENSAKU"), "SWK_KENSAKU INTEGER DEFAULT NULL", "MOT_KENSAKU INTEGER DEFAULT NULL",
            ascii("MOT_KCODE", 6) + " DEFAULT NULL", ascii("MOT_HCODE", 6) + " DEFAULT NULL",
            ascii("MOT_BCODE", 6) + " DEFAULT NULL", ascii("TOZ_KCODE", 6) + " DEFAULT NULL",
            ascii("TOZ_HCODE", 6) + " DEFAULT NULL", ascii("TOZ_BCODE", 6) + " DEFAULT NULL"}},
        {"AO_SINKOKU", false, {
            key("REC"), sjis("ZEIRISI_ADD1", 20), sjis("ZEIRISI_ADD2", 20), sjis("ZEIRISI_SIMEI1", 20),
            sjis("ZEIRISI_SIMEI2", 20), ascii("ZEIRISI_TEL", 15), zero("GYOUSHUKUBUN"), amount("KURIIRE1"),
            amount("KURIIRE2"), amount("KURIIRE3"), amount("KURIIRE4"), amount("KURIIRE5"), zero("HASUU"),
            zero("KOUJOKUBUN"), amount("KOUJO6"), amount("KOUJO7"), amount("KOUJO8"), amount("KOUJO9"),
            amount("FUSAIRISI"), "HIZUKE DATE", "KISHU DATE", "KIMATU DATE", zero("YOUSI"), "COLOR INTEGER DEFAULT 1",
            "WAKU INTEGER DEFAULT 1", zero("TEGAKI")}},
        {"AO_URIAGE", false, {key("REC"), amount("URIAGE"), amount("SIIRE")}},
        {"AO_KYUUYO", false, {
            key("REC"), zero("NUMBER"), zero("SENJYU"), sjis("SIMEI", 8), sjis("TUZUKIGARA", 5), zero("NENREI"),
            zero("TUKISUU"), amount("KYUUYO"), amount("SHOUYO"), "GOUKEI BIGINT COMPUTED BY (KYUUYO + SHOUYO)",
            amount("GENSEN")}},
        {"AO_TIDAI", false, {
            key("REC"), sjis("SIHARAISAKI1", 20), sjis("SIHARAISAKI2", 20), sjis("BUKKEN1", 7), sjis("BUKKEN2", 7),
            amount("KENRI"), amount("KOUSIN"), amount("TINRYOU"), amount("KEIHI")}},
        // re-created with the year-end column KIMATU when the blue-return tables were revised
        {"AO_RISI", false, {
            key("REC"), sjis("SIHARAISAKI1", 20), sjis("SIHARAISAKI2", 20), amount("KIMATU"), amount("RISI"),
            amount("KEIHI")}},
        {"AO_HOUSHU", false, {
            key("REC"), sjis("SIHARAISAKI1", 20), sjis("SIHARAISAKI2", 20), amount("HOUSHU"), amount("KEIHI"),
            amount("GENSEN")}},
        {"AO_NOTE", false, {key("REC"), sjis("MEMO", 300)}},
        {"AO_FUDOUSAN", false, {
            key("REC"), zero("NUMBER"), sjis("KUBUN", 6), sjis("YOUTO", 6), sjis("SHOZAITI", 30),
            sjis("TINSYAKU", 30), zero("KAISI_YY"), zero("KAISI_MM"), zero("SHUURYOU_YY"), zero("SHUURYOU_MM"),
            amount("MENSEKI"), amount("GETUGAKU"), amount("NENGAKU"), amount("REIKIN"), amount("KENRIKIN"),
            amount("KOUSINRYOU"), amount("MEIGIRYOU"), amount("SIKIKIN")}},
        // MB_JIGYOU (the medical corporation's business split) came with a later step
        {"ACCTOTALNAME", false, {
            key("REC"), "VERSION INTEGER DEFAULT 1", ascii("KGROUP", 6) + " NOT NULL", zero("KESKUBUN"),
            zero("ARRAYNUM"), sjis("KOUMOKU", 14), sjis("PLUSNAME", 28) + " =AC_NAME",
            sjis("MINUSNAME", 28) + " =AC_NAME", zero("MODIFY"), sjis("LAYOUT_TEXT", 28) + " =AC_NAME",
            "LAYOUT_MAX INTEGER", "LAYOUT_USE INTEGER DEFAULT 1", sjis("KESSAN_TEXT", 28) + " =AC_NAME",
            "KESSAN_USE INTEGER DEFAULT 1", zero("MB_JIGYOU")}},
        {"UTIWAKE03", false, linked({sjis("KAMOKU", 14), sjis("SIMEI", 10), sjis("JYUSYO", 20), amount("KIMATUZAN"),
                                     sjis("TEKIYOU", 10)})},
        {"UTIWAKE04A", false, linked({sjis("KAMOKU", 14), sjis("SIMEI", 10), sjis("JYUSYO", 20), sjis("KANKEI", 4),
                                      amount("KINGAKU"), sjis("TEKIYOU", 10)})},
        {"UTIWAKE04B", false, linked({sjis("KAMOKU", 14), sjis("KASITUKE", 10), sjis("KANKEI", 4),
                                      sjis("JYUSYO", 20), amount("KINGAKU"), amount("RISOKU"), amount("RIRITU"),
                                      sjis("RIYUU", 6), sjis("TANPO", 12)})},
        {"UTIWAKE05_INI", false, {key("REC"), zero("TANAOROSI"), ascii("YY", 2), ascii("MM", 2), ascii("DD", 2)}},
        {"UTIWAKE05", false, plain({sjis("KAMOKU", 14), sjis("HINMOKU", 10), amount("SURYOU"), amount("TANKA"),
                                    amount("KIMATUZAN"), sjis("TEKIYOU", 10)})},
        {"UTIWAKE06", false, plain(cat({sjis("KUBUN", 5), sjis("SYURUI", 5), sjis("MEIGARA", 5),
                                        amount("KIMATUSURYO"), amount("KIMATUZAN1"), amount("KIMATUZAN2")},
                                       cat(ymd("IDOU"), {sjis("JIYUU", 5), amount("SURYO"), amount("KINGAKU"),
                                                         sjis("SIMEI", 10), sjis("JYUSYO", 20),
                                                         sjis("TEKIYOU", 10)})))},
        {"UTIWAKE07", false, plain(cat({sjis("SYURUI", 5), sjis("YOUTO", 5), amount("MENSEKI"), sjis("SYOZAITI", 20),
                                        amount("KIMATUZAN")},
                                       cat(ymd("IDOU"), {sjis("JIYU", 5), amount("SYUTOKU"), amount("TYOUBO"),
                                                         sjis("SIMEI", 10), sjis("JYUSYO", 20), sjis("GENGO", 3),
                                                         ascii("SYUTOKU_YY", 2), ascii("SYUTOKU_MM", 2)})))},
        {"UTIWAKE08", false, plain(cat(cat({sjis("SIHARAI", 10)}, ymd("FURIDASI")),
                                       cat(ymd("KIJITU"), {sjis("GINKOU", 10), sjis("SITEN", 10), amount("KINGAKU"),
                                                           sjis("TEKIYOU", 10)})))},
        {"UTIWAKE09", false, linked({sjis("KAMOKU", 14), sjis("SIMEI", 10), sjis("JYUSYO", 20), amount("KIMATUZAN"),
                                     sjis("TEKIYOU", 10)})},
        {"UTIWAKE09B", false, cat(cat({key("REC")}, ymd("SIHARAI")), {amount("KIMATUZAN")})},
        {"UTIWAKE10A", false, linked({sjis("KAMOKU", 14), sjis("SIMEI", 10), sjis("JYUSYO", 20), sjis("KANKEI", 4),
                                      amount("KINGAKU"), sjis("TEKIYOU", 10)})},
        {"UTIWAKE11", false, linked({sjis("KAMOKU", 14), sjis("KARIIRE", 10), sjis("KANKEI", 4), sjis("JYUSYO", 20),
                                     amount("KINGAKU"), amount("RISOKU"), amount("RIRITU"), sjis("RIYUU", 6),
                                     sjis("TANPO", 12)})},
        {"UTIWAKE12", false, plain({sjis("KUBUN", 5), sjis("SYOZAITI", 20), sjis("TIMOKU", 10),
                                    amount("SOUMENSEKI"), sjis("URIAGE_GG", 3), ascii("URIAGE_YY", 2),
                                    ascii("URIAGE_MM", 3), sjis("SIMEI", 10), sjis("JYUSYO", 20), amount("MENSEKI"),
                                    amount("URIAGE"), amount("TESURYO"), "GOUKEI BIGINT COMPUTED BY (URIAGE + TESURYO)",
                                    sjis("SYUTOKU_GG", 3), ascii("SYUTOKU_YY", 2)})},
        {"UTIWAKE13", false, plain({sjis("MEISYOU", 10), sjis("SYOZAI", 20), sjis("SIMEI", 14), sjis("KANKEI", 7),
                                    sjis("NAIYOU", 10), amount("URIAGE"), amount("KIMATUZAN"), zero("NINZU"),
                                    amount("MENSEKI"), sjis("ZEIMUSYO", 10), sjis("TEKIYOU", 10)})},
        {"UTIWAKE14", false, plain({sjis("YAKUSYOKU", 6), sjis("GYOUMU", 6), sjis("SIMEI", 10), sjis("KANKEI", 4),
                                    sjis("JYUSYO", 20), zero("KINMU"), amount("SIYOUNIN"), amount("TEIKIDOUGAKU"),
                                    amount("JIZENTODOKE"), amount("RIEKIRENDOU"), amount("SONOTA"),
                                    amount("TAISYOKU"),
                                    "GOUKEI BIGINT COMPUTED BY (SIYOUNIN + TEIKIDOUGAKU + JIZENTODOKE + RIEKIRENDOU "
                                    "+ SONOTA)"})},
        {"UTIWAKE14B", false, {
            key("REC"), zero("TEGAKI"), amount("SOUGAKU1"), amount("SOUGAKU2"), amount("SOUGAKU3"),
            "SOUGAKU_KEI BIGINT COMPUTED BY (SOUGAKU1 + SOUGAKU2 + SOUGAKU3)", amount("KAZOKU1"), amount("KAZOKU2"),
            amount("KAZOKU3"), "KAZOKU_KEI BIGINT COMPUTED BY (KAZOKU1 + KAZOKU2 + KAZOKU3)"}},
        {"UTIWAKE15A", false, plain(cat(cat({sjis("KUBUN", 3), sjis("YOUTO", 10), sjis("SYOZAITI", 20),
                                             sjis("SIMEI", 10), sjis("JYUSYO", 20)}, ymd("KAISI")),
                                        cat(ymd("SYURYO"), {amount("KINGAKU"), sjis("TEKIYO", 10)})))},
        {"UTIWAKE15B", false, plain(cat(cat({sjis("SIMEI", 10), sjis("JYUSYO", 20)}, ymd("SIHARAI")),
                                        {amount("KINGAKU"), sjis("NAIYO", 10), sjis("TEKIYO", 10)}))},
        {"UTIWAKE15C", false, plain({sjis("MEISYO", 10), sjis("SIMEI", 10), sjis("JYUSYO", 20),
                                     ascii("KEIYAKU_SYY", 2), ascii("KEIYAKU_SMM", 2), ascii("KEIYAKU_EYY", 2),
                                     ascii("KEIYAKU_EMM", 2), ascii("SIHARAI_SYY", 2), ascii("SIHARAI_SMM", 2),
                                     ascii("SIHARAI_EYY", 2), ascii("SIHARAI_EMM", 2), amount("KINGAKU"),
                                     sjis("TEKIYO", 10)})},
        {"UTIWAKE16A", false, plain({sjis("KAMOKU", 14), sjis("NAIYOU", 10), sjis("AITESAKI", 10),
                                     sjis("SYOZAI", 20), amount("KINGAKU")})},
        {"UTIWAKE16B", false, plain({sjis("KAMOKU", 14), sjis("NAIYOU", 10), sjis("AITESAKI", 10),
                                     sjis("SYOZAI", 20), amount("KINGAKU")})},
        {"UTIWAKE17_TITLE", false, {key("REC"), sjis("TITLE1", 20), sjis("TITLE2", 20), sjis("TITLE3", 20),
                                    sjis("TITLE4", 20), sjis("TITLE5", 20)}},
    };
    // Every table here is in the data-set database, so the loop reads datasetDb() directly and the
    // system field is not consulted.
    for (const auto& c : cases) EXPECT_EQ(describe(datasetDb(), c.table), c.columns) << c.table;
}

// Columns that the update steps add to tables of the base schema, each as its step adds it. The step
// fills the rows present at that moment; a row written later gets no value it was not given: an
// account without thresholds has null rates, not rates of 0.
TEST(SchemaScripts, ColumnsAddedByTheStepsMatchTheirDefinitions) {
    // Only the named columns are checked, each wherever it sits in its table; the other columns of
    // the table are ignored.
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases{
        {"KESSAN", {zero("CHUKI_TITLEPRINT")}},
        {"EXTERKS", {amount("AO_KISHUZAN"), amount("AO_KIMATUZAN")}},
        {"ACCDEF1", {ascii("WEB_HOLDER", 30)}},
        {"KAMOKUMST", {amount("VELMORA_BADRATE"), zero("VELMORA_BADKIND"), amount("VELMORA_GOODRATE"),
                       zero("VELMORA_GOODKIND"), amount("VELMORA_YOJITU_RATE1"), zero("VELMORA_YOJITU_KIND1"),
                       amount("VELMORA_YOJITU_RATE2"), zero("VELMORA_YOJITU_KIND2")}},
        // kept at 0 for rows written later: see docs/schema.md
        {"KAMOKU_MS", {amount("RYOSAN") + " DEFAULT 0"}},
        // the business kind of the cash-flow lines, which the medical lines of 4.0.0 name
        {"CASHFMST", {zero("CM_JIGYOU")}},
    };
    for (const auto& [table, added] : cases) {
        // describe runs once per table, and the same output is searched for each added column.
        const auto have = describe(datasetDb(), table);
        for (const auto& column : added) {
            // The column name is the text before the first space: RYOSAN from "RYOSAN
            // NUMERIC(16,4) =CURRENCY DEFAULT 0".
            const auto name = column.substr(0, column.find(' '));
            // Matches the name followed by a space at the start of a line, so a name cannot match
            // a longer column that merely begins with it.
            const auto it = std::find_if(have.begin(), have.end(),
                                         [&](const std::string& l) { return l.rfind(name + " ", 0) == 0; });
            // ASSERT ends the test at the first missing column, so the dereference on the next
            // line never sees end().
            ASSERT_NE(it, have.end()) << table << "." << name;
            // The whole line must match, including the domain and the presence or absence of a
            // default.
            EXPECT_EQ(*it, column) << table;
        }
    }
}

// Account group codes are codes: compared as texts ("4000" to "8000" are the profit-and-loss groups).
TEST(SchemaScripts, AccountGroupCodesAreCodes) {
    // Collects the group-code columns of KAMOKUMST in column order.
    std::vector<std::string> groups;
    for (const auto& line : describe(datasetDb(), "KAMOKUMST"))
        if (line.rfind("GROUPM", 0) == 0 && line.rfind("GROUPM3", 0) != 0) groups.push_back(line);
    // Each group code must be 6-character ASCII over AC_CODE with the text default '0', so codes
    // compare as texts.
    EXPECT_EQ(groups, (std::vector<std::string>{"GROUPM0 VARCHAR(6) ASCII =AC_CODE DEFAULT '0'",
                                                "GROUPM1 VARCHAR(6) ASCII =AC_CODE DEFAULT '0'",
                                                "GROUPM2 VARCHAR(6) ASCII =AC_CODE DEFAULT '0'"}));
}

TEST(SchemaScripts, AccountViewHasItsColumnsInOrder) {
    // The view's column names, in field-position order, must match this list exactly.
    EXPECT_EQ(queryLines(datasetDb(), "SELECT TRIM(RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS "
                                      "WHERE RDB$RELATION_NAME = 'KAMOKU_VIEW' ORDER BY RDB$FIELD_POSITION;"),
              (std::vector<std::string>{"SCODE", "SNAME", "GROUPM0", "GROUPM1", "GROUPM2", "KCODE", "USERCODE", "KNAME",
                                        "DAC", "BCODE", "BNAME", "BPFLG", "HCODE", "HNAME", "KAISIZAN"}));
    // Counts KAMOKU_VIEW only among relations with view BLR, so the test fails if the name exists
    // as a plain table.
    EXPECT_EQ(queryLines(datasetDb(), "SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'KAMOKU_VIEW' "
                                      "AND RDB$VIEW_BLR IS NOT NULL;"),
              std::vector<std::string>{"1"});
}

TEST(SchemaScripts, ForeignKeysOfTheAssetAndCatalogueTablesKeepTheirRules) {
    // One line per foreign key of the table: "CONSTRAINT UPDATE_RULE DELETE_RULE", sorted by that
    // text so the expected lists have a fixed order.
    auto rules = [](const std::string& db, const std::string& table) {
        return queryLines(db,
            "SELECT TRIM(RC.RDB$CONSTRAINT_NAME) || ' ' || TRIM(RC.RDB$UPDATE_RULE) || ' ' || TRIM(RC.RDB$DELETE_RULE)\n"
            "FROM RDB$REF_CONSTRAINTS RC JOIN RDB$RELATION_CONSTRAINTS R ON R.RDB$CONSTRAINT_NAME = RC.RDB$CONSTRAINT_NAME\n"
            "WHERE R.RDB$RELATION_NAME = '" + table + "' ORDER BY 1;");
    };
    // KS_SISAN's account and branch links follow a code change but block deletion. The payment and
    // income account links are set to null when their target is deleted.
    EXPECT_EQ(rules(datasetDb(), "KS_SISAN"),
              (std::vector<std::string>{"KSSISAN_KAMOKU CASCADE NO ACTION", "KSSISAN_SCODE CASCADE NO ACTION",
                                        "KSSISAN_SIHARAI_KAMOKU CASCADE SET NULL",
                                        "KSSISAN_SYUNYU_KAMOKU CASCADE SET NULL"}));
    EXPECT_EQ(rules(datasetDb(), "KS_BUMONHB"),
              (std::vector<std::string>{"KSBUMONHB_REC RESTRICT CASCADE", "KSBUMONHB_SBCODE CASCADE CASCADE"}));
    EXPECT_EQ(rules(datasetDb(), "KS_DAICHO"), (std::vector<std::string>{"KSDAICHO_REC CASCADE CASCADE"}));
    // The data-list child and extension tables cascade both updates and deletes from their
    // parents.
    EXPECT_EQ(rules(systemDb(), "CHILD_DATALIST"), (std::vector<std::string>{"FK_CHILD_DATALIST CASCADE CASCADE"}));
    EXPECT_EQ(rules(systemDb(), "DATALIST_EX"),
              (std::vector<std::string>{"FK_DATALIST_EX_GROUP CASCADE CASCADE", "FK_DATALIST_EX_PLACE CASCADE CASCADE"}));
}

TEST(SchemaScripts, NewestEraComesFirstByStartYear) {
    // Casting the TIMESTAMP to DATE drops the time, and the VARCHAR cast prints YYYY-MM-DD.
    // Descending YEAROFFSET puts the newest era first, and each offset equals its start year.
    EXPECT_EQ(queryLines(systemDb(),
                         "SELECT GNAME || ' ' || GSIGN || ' ' || CAST(CAST(STARTDATE AS DATE) AS VARCHAR(10)) || ' ' || YEAROFFSET "
                         "FROM GENGO ORDER BY YEAROFFSET DESC;"),
              (std::vector<std::string>{"令和 R 2019-05-01 2019", "平成 H 1989-01-08 1989", "昭和 S 1926-12-25 1926",
                                        "大正 T 1912-07-30 1912", "明治 M 1868-09-08 1868"}));
}

// Both databases must report 12.0.0 as their schema version.
TEST(SchemaScripts, DatabasesSayVersion12) {
    // FIRST 1 after a descending sort on all three parts picks the highest version row, whatever
    // other rows the table holds.
    EXPECT_EQ(queryLines(systemDb(), "SELECT FIRST 1 MAJOR || '.' || MINOR1 || '.' || MINOR2 FROM VERSION "
                                       "ORDER BY MAJOR DESC, MINOR1 DESC, MINOR2 DESC;"),
              std::vector<std::string>{"12.0.0"});
    // The data-set database keeps its version in the ACCVERSION row with REC 1.
    EXPECT_EQ(queryLines(datasetDb(), "SELECT MAJOR || '.' || MINOR1 || '.' || MINOR2 FROM ACCVERSION WHERE REC = 1;"),
              std::vector<std::string>{"12.0.0"});
}

// Each case runs on a fresh copy of the system database's state: the statements are rolled back.
struct LogonCase {
    const char* name;
    // SQL run in the same transaction before the call, so its rows are visible to the procedure.
    std::string setup;      // statements before the call
    // Argument text pasted verbatim between the parentheses of LOGONUSERTEST.
    std::string call;       // the LOGONUSERTEST arguments
    std::vector<std::string> expect;   // NUM LOGINCODE JOBLEVEL, then the logon rows afterwards
};

// Each case checks both the procedure's answer and what LOGONUSERLIST holds afterwards.
TEST(SchemaScripts, LogonUserTestAnswersAsTheLoginDialogExpects) {
    // One operator: code 11 in group 10000 at job level 5, with a known password. Every case
    // starts from it.
    const std::string op =
        "INSERT INTO OPERATOR (GROUPID, OPCODE, OPNAME, JOBLEVEL, PASWORD) VALUES (10000, 11, '経理', 5, 'pw');\n";
    // A success answers "1 11 5" and leaves one logon row for PC1. Failures (wrong or empty
    // password, including one differing only in case; unknown operator; other group) answer "-1 0
    // 0" and add no row. A login held on PC2 answers -3 and keeps PC2's row. An existing row for
    // the same workstation is replaced, not refused.
    const std::vector<LogonCase> cases{
        {"valid operator", op, "'PC1', 10000, 11, 2, 'pw'", {"1 11 5", "100000011 10000 11 PC1"}},
        {"wrong password", op, "'PC1', 10000, 11, 2, 'PW'", {"-1 0 0"}},
        {"empty password for a set one", op, "'PC1', 10000, 11, 2, ''", {"-1 0 0"}},
        {"unknown operator", op, "'PC1', 10000, 12, 2, 'pw'", {"-1 0 0"}},
        {"other group", op, "'PC1', 10001, 11, 2, 'pw'", {"-1 0 0"}},
        {"logged in elsewhere",
         op + "INSERT INTO LOGONUSERLIST (OPCODE, GROUPID, OPERATORCODE, PCNAME) VALUES (100000011, 10000, 11, 'PC2');\n",
         "'PC1', 10000, 11, 2, 'pw'", {"-3 0 0", "100000011 10000 11 PC2"}},
        {"stale row of the same workstation is replaced",
         op + "INSERT INTO LOGONUSERLIST (OPCODE, GROUPID, OPERATORCODE, PCNAME) VALUES (100000011, 10000, 11, 'PC1');\n",
         "'PC1', 10000, 11, 2, 'pw'", {"1 11 5", "100000011 10000 11 PC1"}},
    };
    // Setup, call, listing and ROLLBACK run as one isql script, so no case sees another's rows.
    // The listing has no ORDER BY, which is enough because no case expects more than one row.
    for (const auto& c : cases) {
        const auto lines = queryLines(systemDb(),
            c.setup + "SELECT NUM || ' ' || LOGINCODE || ' ' || JOBLEVEL FROM LOGONUSERTEST(" + c.call + ");\n"
            "SELECT OPCODE || ' ' || GROUPID || ' ' || OPERATORCODE || ' ' || PCNAME FROM LOGONUSERLIST;\nROLLBACK;");
        EXPECT_EQ(lines, c.expect) << c.name;
    }
}

TEST(SchemaScripts, CatalogueRowNumbersAreUniqueOverAllGroups) {
    // Uses runIsql rather than queryLines because the error is the expected outcome, and
    // queryLines would throw on it. The second insert reuses REC 5 in another group.
    const auto r = runIsql(
        "INSERT INTO USERGROUP (GROUPID) VALUES (10001);\n"
        "INSERT INTO DATALIST (REC, GROUPID, PASNAME) VALUES (5, 10000, '/a/0005');\n"
        "INSERT INTO DATALIST (REC, GROUPID, PASNAME) VALUES (5, 10001, '/b/0005');\nROLLBACK;\n",
        systemDb());
    // The error text must name PK_DATALIST, which shows REC is a key across all groups rather than
    // per group.
    EXPECT_NE(r.err.find("PK_DATALIST"), std::string::npos) << r.err;
}

TEST(SchemaScripts, EmptySlotsAreNumberedOnFromTheHighestRowAndJoinedWithSlash) {
    // With REC 1 taken, SP_DATALIST_INSERT(0, '/d', 3) yields "2 /d/0002" and "3 /d/0003": the
    // folder, a slash, and the number written as four digits. A second call in the same
    // transaction yields no rows, so COUNT(*) prints 0.
    EXPECT_EQ(queryLines(systemDb(),
                         "INSERT INTO DATALIST (REC, GROUPID, PASNAME) VALUES (1, 10000, '/d/0001');\n"
                         "SELECT REC || ' ' || PATHNAME FROM SP_DATALIST_INSERT(0, '/d', 3);\n"
                         "SELECT COUNT(*) FROM SP_DATALIST_INSERT(0, '/d', 3);\nROLLBACK;"),
              (std::vector<std::string>{"2 /d/0002", "3 /d/0003", "0"}));
}

} // namespace

// The scripts' own functions: right part of a text, and rounding of money to whole yen with halves
// away from zero.
TEST(SchemaScripts, TextAndRoundingFunctions) {
    // db points at one of the two path copies below; expr is the SELECT expression, and expect is
    // its single output line.
    struct Case {
        const std::string* db;
        const char* expr;
        const char* expect;
    };
    // Local copies of the paths, so the pointers in cases stay valid through the loop; both
    // databases are built before any case runs.
    const std::string sys = systemDb();
    const std::string dat = datasetDb();
    // F_RIGHT returns the last n characters, "会社" for the two of "株式会社". It returns the whole text
    // when n exceeds its length, and an empty text for n of 0 or below. The brackets keep an empty
    // result visible, since queryLines drops blank lines. F_ROUND rounds halves away from zero, so
    // 123.5 gives 124 and -123.5 gives -124, printed with four decimals. A null argument prints as
    // isql's <null>.
    const Case cases[] = {
        {&sys, "F_RIGHT('10012', 4)", "0012"},
        {&sys, "F_RIGHT('株式会社', 2)", "会社"},
        {&sys, "F_RIGHT('abc', 9)", "abc"},
        {&sys, "'[' || F_RIGHT('abc', 0) || ']'", "[]"},
        {&sys, "'[' || F_RIGHT('abc', -1) || ']'", "[]"},
        {&sys, "F_RIGHT(NULL, 2)", "<null>"},
        {&dat, "F_ROUND(123.4999)", "123.0000"},
        {&dat, "F_ROUND(123.5000)", "124.0000"},
        {&dat, "F_ROUND(-123.5000)", "-124.0000"},
        {&dat, "F_ROUND(-123.4999)", "-123.0000"},
        {&dat, "F_ROUND(0)", "0.0000"},
        {&dat, "F_ROUND(NULL)", "<null>"},
    };
    // RDB$DATABASE has exactly one row, so each expression yields exactly one line.
    for (const auto& c : cases)
        EXPECT_EQ(queryLines(*c.db, std::string("SELECT ") + c.expr + " FROM RDB$DATABASE;"),
                  std::vector<std::string>{c.expect})
            << c.expr;
}

// What the analysis dump reads from a data set: every table of its 46 sections with the columns its
// source queries name (the value lists of the sections), and the balance columns of KAMOKU_SZ.
TEST(SchemaScripts, DataSetHasEveryTableAndColumnTheAnalysisDumpReads) {
    // The journal columns as the dump names them; the two past-journal tables KAKOSIWAKE1 and
    // KAKOSIWAKE2 must both hold all of them.
    std::vector<std::string> journal{"REC", "SWKREC", "SWKNO", "DELFLG", "TAISHAKU", "HIZUKE", "MNUM", "KESSAN",
        "SDAYNUM", "MDAYNUM", "DNUM", "SNUM", "SCODE", "SITREC", "KGROUP", "KCODE", "HCODE", "BCODE", "KNAME", "HNAME",
        "BNAME", "TAXCODE", "TAXUH", "TAXDC", "NUK", "ZEI", "RIT", "SIKIN", "R_KGROUP", "R_KCODE", "R_HCODE",
        "R_BCODE", "R_KNAME", "R_HNAME", "R_BNAME", "R_TAXCODE", "R_TAXUH", "R_TAXDC", "R_NUK", "R_ZEI", "R_RIT",
        "R_SIKIN", "KINGAKU", "ZEIGAKU", "ZEIRITUNO", "AUTCALCU", "TAXCALCU", "OLDRATE", "TEKCODE", "TEKTEXT",
        "TORCODE", "TORTEXT", "FUSEN1", "FUSEN2", "FUSEN3", "FUSEN4", "FUSEN5", "CTIME", "COMMENT", "AO_COMMENT",
        "LINKKEY", "LINKKUB", "LINKREC", "LOCALFLG", "RESERVE1", "RESERVE2", "RTIME", "OPCODE"};
    // KAKOZAN's fixed columns; the loop below adds its numbered ones.
    std::vector<std::string> kakozan{"NENDO", "SCODE", "BCODE", "KCODE", "HCODE", "KISHU", "TRIGGER_SWITCH"};
    // KAMOKU_SZ's fixed columns; the loop below adds its HAIBUN columns.
    std::vector<std::string> kamokuSz{"SCODE", "KCODE", "HCODE", "BCODE", "KAISIZAN", "KISHU_KOMI", "KISHU_NUKI",
                                      "KAKOZAN"};
    // Adds sixteen numbered sets. KAKOZAN gets KOMIZAN_1 through HAIBUN_16 without padding, 64
    // names. KAMOKU_SZ gets HAIBUN01 to HAIBUN16, padded to two digits below 10.
    for (int n = 1; n <= 16; ++n) {
        for (const char* c : {"KOMIZAN_", "NUKIZAN_", "IKKATSU_", "HAIBUN_"}) kakozan.push_back(c + std::to_string(n));
        kamokuSz.push_back((n < 10 ? "HAIBUN0" : "HAIBUN") + std::to_string(n));
    }
    // Name checks only. These tables are read by the dump, and a missing column here would break
    // it.
    expectColumns(datasetDb(), {
        {"ACCDEF5", {"SCODE", "BCODE", "MNUM", "NUM1", "NUM2", "NUM3", "NUM4", "NUM5", "NUM6", "NUM7", "NUM8"}},
        {"BUNSEKI_SYUKEIHYO", {"CODE", "TITLE", "CHOHYO_BS", "CHOHYO_PL", "SYUKEIKBN", "ROW_JYODAN", "ROW_CHUDAN",
                               "ROW_GEDAN"}},
        {"CHARTINF", {"OPCODE", "CTYPE1", "CTYPE2", "CTYPE3", "CTYPE4", "BAKCOL", "FORCOL", "GRID", "FONTSIZE",
                      "ECOL1", "ECOL2", "ECOL3", "ECOL4", "THREE_D", "HANREI", "TANI", "HASUU", "RESERVE1", "RESERVE2",
                      "RESERVE3"}},
        {"EXTERKS", {"REC", "KUBUN", "KGROUP", "SUBREC", "KNAME1", "KNAMELOCK", "AO_KISHUZAN", "AO_KIMATUZAN"}},
        {"FINMST", {"F_CODE", "F_REC", "F_KUBU", "F_CAD", "F_TEXT"}},
        {"GROUPLIST", {"GCODE", "BCODE"}},
        {"GROUPMST", {"GCODE", "GNAME"}},
        {"HIKAKU_BUMON", {"PCODE", "BCODE", "NUMBER"}},
        {"HIKAKU_GROUP", {"PCODE", "GCODE", "NUMBER"}},
        {"HIKAKU_PATTERN", {"PCODE", "PNAME", "JIGYOKBN"}},
        {"HIKAKU_SISETU", {"PCODE", "SCODE", "NUMBER"}},
        {"HIKAKU_SISETU_GROUP", {"PCODE", "GCODE", "JIGYOKBN", "NUMBER"}},
        {"HIKAKU_SISETU_PATTERN", {"PCODE", "PNAME", "JIGYOKBN"}},
        {"JOBCONTROL2", {"LEVELNO", "PROC_ID", "PROC_OPTION"}},
        {"KAKOSIWAKE1", journal},
        {"KAKOSIWAKE2", journal},
        {"KAKOZAN", kakozan},
        {"KAMOKU_MS", {"SCODE", "KCODE", "HCODE", "BCODE", "MNUM", "KAR_NUK", "KAR_TAX", "KAR_IKKATSU", "KAS_NUK",
                       "KAS_TAX", "KAS_IKKATSU", "BYOSAN", "BYOSOKU", "RYOSAN", "BYOSAN2", "BYOSAN3"}},
        {"KAMOKU_SZ", kamokuSz},
        {"KAMOKU_TAX", {"SCODE", "BCODE", "KKUBUN", "MNUM", "KAR", "KAS"}},
        {"KAMOKUMST", {"GROUPM0", "GROUPR1", "GROUPR2", "GROUPM3", "KKANA", "USE", "USEDEF", "TAX_NUM", "EXT2_A4",
                       "EXT2_A3", "EXT3_A4", "EXT3_A3", "EXT4_A4", "EXT4_A3", "VELMORA_BADRATE", "VELMORA_BADKIND",
                       "VELMORA_GOODRATE", "VELMORA_GOODKIND", "VELMORA_YOJITU_RATE1", "VELMORA_YOJITU_KIND1",
                       "VELMORA_YOJITU_RATE2", "VELMORA_YOJITU_KIND2", "SIKINGURIKUBUN", "KENSAKU_KEY", "XSTR",
                       "OPCODE", "RTIME"}},
        {"MB_KMKGROUP", {"GCODE", "KCODE"}},
        {"VELMORA_HIKAKU", {"REC", "BUNRUI", "MEISHOU", "TANIMEI", "BADRATE", "BADKIND", "GOODRATE", "GOODKIND",
                            "GROUPA1", "GROUPA2", "GROUPB1", "GROUPB2"}},
        {"VELMORA_HIKAKU_COL", {"REC", "NUM", "MEISHOU"}},
        {"VELMORA_YOJITUHENDOU", {"REC", "MEISHOU", "RATE1", "KIND1", "RATE2", "KIND2"}},
        {"SISETUMST", {"ADDUP", "XSTR1", "XSTR6", "XSTR7", "XSTR8", "KENSAKU_KEY", "MB_SINRYOZYO", "MB_SISETU_NUM",
                       "MB_SYOZAITI"}},
        {"SIWAKE2", {"REC", "SWKREC", "LINKKEY", "LINKKUB", "LINKREC"}},
        {"SWK_SEARCH", {"REC", "NAME", "KIND", "STYPE", "SSTR"}},
        {"TAXMST", {"TAX_CODE", "TAX_REC", "TAX_GNAM", "TAX_NAME", "TAX_HOUSIKI", "TAX_UH", "TAX_DAC", "TAX_NAME2"}},
        {"MSD_HOUKOKU", {"MDGROUP", "MDCODE", "MDTYPE", "MDTEXT1", "MDTEXT2", "MDTEXT3"}},
        {"AOPRO_YOSAN_KANRI", {"FYOSAN_ID", "FYOSAN_NAME", "FYOSAN_HOUHOU", "FJISSEKI_TUKI16", "FYOSOKU_HOUHOU",
                               "FZOUGENRITU", "FIS_DIRECT_ZANDAKA", "FANBUN_HOUHOU", "FTOUKI_BUILD"}},
        {"AOPRO_KAMOKU_YOSAN", {"FYOSAN_ID", "FNENDO", "FSCODE", "FKCODE", "FHCODE", "FBCODE", "FMNUM", "FYOSAN"}},
        {"AOPRO_YOSAN_KIHONRULE", {"FKOMOKU", "FROW", "FKBN", "FWARIAI", "FSITE", "FMEMO", "FHIZUKE", "FKINGAKU"}},
        {"KAMOKU_KOSEI_GROUP", {"FGNAME", "FKCODE"}},
        {"VELMORA_YOJITU_HYOKARULE", {"FGCODE", "FMEISHOU", "FBAD_RATE", "FBAD_HANI", "FGOOD_RATE", "FGOOD_HANI"}},
    });
}

// The dictionaries, the update steps' tables and the run-time objects the other features name.
TEST(SchemaScripts, DataSetHasTheDictionariesAndTheTablesOfTheUpdateSteps) {
    // Columns shared by the dictionary entry tables TEKDIC and TORDIC.
    const std::vector<std::string> dicEntry{"TEKCODE", "CREC", "KANA", "TEXT", "SCODE", "ROW", "COL", "KAR_KCODE",
        "KAR_HCODE", "KAR_BCODE", "KAR_TAXCODE", "KAS_KCODE", "KAS_HCODE", "KAS_BCODE", "KAS_TAXCODE", "WAITFLG",
        "TAXOLD", "TAXNUM", "MOVEMENT", "RTIME"};
    // Returns the table's own columns followed by the shared ones; order does not matter to
    // expectColumns.
    auto with = [&](std::vector<std::string> extra) {
        extra.insert(extra.end(), dicEntry.begin(), dicEntry.end());
        return extra;
    };
    // The comments inside group the tables by the feature that reads them.
    expectColumns(datasetDb(), {
        // dictionary settings file, new-branch trigger, merge of received data
        {"TEKDICTI", {"CREC", "SCODE", "SORTCODE", "TEXT", "MOVEMENT"}},
        {"TORDICTI", {"CREC", "SCODE", "SORTCODE", "TEXT", "MOVEMENT"}},
        {"TEKDIC", with({"FNUM", "HAIBUN"})},
        {"TORDIC", with({"MCODE", "TEKTEXT"})},
        {"SWKDICTI", {"REC", "SCODE", "SORTCODE", "TEXT", "E_HIZUKE", "E_SIWAKE", "E_KINGAKU", "E_TEKIYOU",
                      "E_TORIHIKI", "E_CARET"}},
        {"SWKDIC", {"L_KCODE", "L_HCODE", "L_BCODE", "R_KCODE", "R_HCODE", "R_BCODE"}},
        {"ORGDIC_1", {"REC", "CREC", "SORTCODE", "TEXT"}},
        {"ORGDIC_2", {"REC", "CREC", "KANA", "TEXT", "ROW", "COL", "KAR_KCODE", "KAR_HCODE", "KAR_TAXCODE",
                      "KAS_KCODE", "KAS_HCODE", "KAS_TAXCODE"}},
        // cash-book merge and combined-data reset
        {"ACCDEF1", {"HOJO_INS_MODE"}},
        {"KAKOZAN", {"TRIGGER_SWITCH"}},
        // closing statements, menu restrictions, favourite menus
        {"KESSAN", {"REC", "CHUKI_TITLEPRINT", "ZEROKAMOKUPRINT", "ZEROPRINT", "SONSHITUSANKAKU", "SOTOWAKUKAHEN",
                    "FUSAINOBUKAIPAGE", "HANBAIHIKUMIIRE", "TEGATASOSAI"}},
        {"JOBCONTROL", {"REC", "LEVELNO", "PAGENO", "MENUNO"}},
        {"OPMENU", {"CLASS"}},
        // update steps
        {"KS_TRANSSWK", {}},
        {"YOSOKUINF", {"SCODE", "BCODE"}},
        {"KANSA", {"REC", "TITLE", "NOTE", "JIMUSHO", "TANTOU"}},
        {"KANSA_ITEM", {"REC", "JUNJO", "TEXT", "NOTE", "PRINT", "CHECKMARK", "CHOUBO", "KENSAKU", "SWK_KENSAKU",
                        "MOT_KENSAKU", "MOT_KCODE", "MOT_HCODE", "MOT_BCODE", "TOZ_KCODE", "TOZ_HCODE", "TOZ_BCODE"}},
        {"CASHFMST", {"CM_REC", "CM_KIND", "CM_GROUP", "CM_ORDER", "CM_DEL", "CM_MKU", "CM_MARGIN", "CM_NAME1",
                      "CM_HOSEI", "CM_JIGYOU"}},
        {"CASHFMKU", {"CF_REC", "CM_REC", "CF_CAL", "CF_KCODE", "CF_CTYPE"}},
        {"AO_SINKOKU", {"REC", "ZEIRISI_ADD1", "ZEIRISI_TEL", "GYOUSHUKUBUN", "KURIIRE5", "HASUU", "KOUJOKUBUN",
                        "KOUJO9", "FUSAIRISI", "HIZUKE", "KISHU", "KIMATU", "YOUSI", "COLOR", "WAKU", "TEGAKI"}},
        {"AO_URIAGE", {"REC", "URIAGE", "SIIRE"}},
        {"AO_KYUUYO", {"REC", "NUMBER", "SENJYU", "SIMEI", "TUZUKIGARA", "NENREI", "TUKISUU", "KYUUYO", "SHOUYO",
                       "GOUKEI", "GENSEN"}},
        {"AO_TIDAI", {"REC", "SIHARAISAKI1", "SIHARAISAKI2", "BUKKEN1", "BUKKEN2", "KENRI", "KOUSIN", "TINRYOU",
                      "KEIHI"}},
        {"AO_RISI", {"REC", "SIHARAISAKI1", "SIHARAISAKI2", "KIMATU", "RISI", "KEIHI"}},
        {"AO_HOUSHU", {"REC", "SIHARAISAKI1", "SIHARAISAKI2", "HOUSHU", "KEIHI", "GENSEN"}},
        {"AO_NOTE", {"REC", "MEMO"}},
        {"AO_FUDOUSAN", {"REC", "NUMBER", "KUBUN", "YOUTO", "SHOZAITI", "TINSYAKU", "KAISI_YY", "KAISI_MM",
                         "SHUURYOU_YY", "SHUURYOU_MM", "MENSEKI", "GETUGAKU", "NENGAKU", "REIKIN", "KENRIKIN",
                         "KOUSINRYOU", "MEIGIRYOU", "SIKIKIN"}},
        {"HOJOLOG", {"REC", "KCODE", "HCODE", "HKANA", "HNAME", "TAX_LCODE", "TAX_RCODE", "TAX_NUM", "BPFLG", "SIME",
                     "SAITO", "CODATE", "GENDO", "WARIAISW", "WARI1", "WARI2", "WARI3", "TEGATA", "YOKKMK", "YOKHOJ",
                     "ADDRESS", "KOUZA", "BANK", "SITEN", "KANKEI", "TORIHIK", "RIRITU", "RIYUU", "TANPO", "YOUTO",
                     "FURIKOMI", "KARINAME", "KARIDADD", "RTIME", "OPCODE"}},
        {"KAMOKU_PZ", {"SCODE", "KCODE", "HCODE", "BCODE", "MNUM", "KOMIZAN", "NUKIZAN", "ZEIGAKU", "HAIBUN"}},
        {"EXTERA3", {"REC", "SUBREC", "KGROUP", "KNAME1"}},
        {"EXTERA4", {"REC", "SUBREC", "KGROUP", "KNAME1"}},
        {"GENKADIV", {"CODE", "GDNAM"}},
        {"TUSIN_ID", {"REC", "HOLDER", "PASWORD"}},
    });
    // The system database has a JOBCONTROL too, checked only for the three menu columns.
    expectColumns(systemDb(), {{"JOBCONTROL", {"LEVELNO", "PAGENO", "MENUNO"}}});
    // KS_TRANSSWK is filled by position with seven values.
    EXPECT_EQ(columnNames(datasetDb(), "KS_TRANSSWK").size(), 7u);

    // User generators other than the journal ones, sorted by name, must be exactly these seven.
    // The journal generators are checked by the script below.
    EXPECT_EQ(queryLines(datasetDb(), "SELECT TRIM(RDB$GENERATOR_NAME) FROM RDB$GENERATORS WHERE RDB$SYSTEM_FLAG = 0 "
                                      "AND RDB$GENERATOR_NAME NOT STARTING WITH 'SIWAKE' ORDER BY 1;"),
              (std::vector<std::string>{"CASHFMKU_GEN", "CASHFMST_GEN", "HOJOLOG_REC_GEN", "KSSETSWKINIT_GEN",
                                        "KSSETSWK_GEN", "KSSISAN_GEN", "TEKDICTI_GEN"}));
    // The combined-data reset sets every journal generator back to 0, one statement each.
    std::string script;
    // %.2d pads to two digits, so the loop writes 100 statements, SIWAKE00_GEN to SIWAKE99_GEN.
    for (int n = 0; n < 100; ++n) {
        // 64 bytes comfortably hold the longest line, "SET GENERATOR SIWAKE99_GEN TO 0;" plus its
        // newline.
        char line[64];
        std::snprintf(line, sizeof line, "SET GENERATOR SIWAKE%.2d_GEN TO 0;\n", n);
        script += line;
    }
    // Any missing generator makes its SET GENERATOR fail on standard error, which the next check
    // catches. The count must be 101: the 100 numbered generators plus SIWAKE_REC_GEN. The whole
    // script runs in one isql session.
    const auto r = runIsql("SET GENERATOR SIWAKE_REC_GEN TO 0;\n" + script + "SET GENERATOR KSSISAN_GEN TO 0;\n"
                           "SELECT COUNT(*) FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME STARTING WITH 'SIWAKE';\n",
                           datasetDb());
    EXPECT_EQ(r.err, "");
    // The raw output is searched for the count because this run goes through runIsql, which
    // returns it untrimmed.
    EXPECT_NE(r.out.find("101"), std::string::npos) << r.out;
    // The sub-account procedure must exist; its behaviour is checked in the next test.
    EXPECT_EQ(queryLines(datasetDb(), "SELECT TRIM(RDB$PROCEDURE_NAME) FROM RDB$PROCEDURES "
                                      "WHERE RDB$PROCEDURE_NAME = 'SP_HOJO_KAMOKUSZ_INS';"),
              std::vector<std::string>{"SP_HOJO_KAMOKUSZ_INS"});
}

// A new sub-account gets its balance rows from SP_HOJO_KAMOKUSZ_INS: where the account has rows,
// by the insert mode and the department use; department "00" starts with every rate at 100.
TEST(SchemaScripts, NewSubAccountGetsItsBalanceRowsByModeAndDepartmentUse) {
    // Two branches, 01 and 02, and two accounts: 5001 in group 5000 and 1401 in group 1400. The
    // cases below expect different rows for each account.
    const std::string setup =
        "INSERT INTO SISETUMST (SCODE, SNAME) VALUES ('01', 'A');\n"
        "INSERT INTO SISETUMST (SCODE, SNAME) VALUES ('02', 'B');\n"
        "INSERT INTO KAMOKUMST (KCODE, USERCODE, GROUPM1, KNAME) VALUES ('5001', '501', '5000', 'PL');\n"
        "INSERT INTO KAMOKUMST (KCODE, USERCODE, GROUPM1, KNAME) VALUES ('1401', '401', '1400', 'BS');\n";
    // The account's rows: branch 01 with departments " ", "00", "10"; branch 02 uses sub-accounts in
    // department " " (two rows there) and has one row in "00".
    auto accountRows = [](const std::string& k) {
        // One INSERT per row, with the account code k appended as KCODE.
        std::string s;
        // Each triple is SCODE, HCODE, BCODE; HCODE ' ' is an account-level row, and branch 02
        // also has one row for sub-account H0.
        for (const char* row : {"'01', ' ', ' '", "'01', ' ', '00'", "'01', ' ', '10'", "'02', ' ', ' '",
                                "'02', 'H0', ' '", "'02', ' ', '00'"}) {
            std::string r = row;
            s += "INSERT INTO KAMOKU_SZ (SCODE, HCODE, BCODE, KCODE) VALUES (" + r + ", '" + k + "');\n";
        }
        return s;
    };
    // Expected when nothing is copied: one row per branch in department ' ', with rates of 0.
    const std::vector<std::string> blank{"01| |0.0000|0.0000", "02| |0.0000|0.0000"};
    // Expected when departments are copied: every department the account has per branch, sorted by
    // SCODE then BCODE. Department 00 starts with rates of 100.
    const std::vector<std::string> allMode0{"01| |0.0000|0.0000", "01|00|100.0000|100.0000", "01|10|0.0000|0.0000",
                                            "02| |0.0000|0.0000", "02|00|100.0000|100.0000"};
    // Same as allMode0 without branch 02's department 00 row.
    const std::vector<std::string> allMode1{"01| |0.0000|0.0000", "01|00|100.0000|100.0000", "01|10|0.0000|0.0000",
                                            "02| |0.0000|0.0000"};
    struct Case {
        // mode is written to ACCDEF1.HOJO_INS_MODE and bumon to ACCDEF1.BUMON.
        int mode, bumon;
        const char* account;
        std::vector<std::string> rows;   // SCODE|BCODE|HAIBUN01|HAIBUN16 of the new sub-account's rows
    };
    // With bumon 0 both accounts get the blank rows. With bumon 1, departments are copied for 5001
    // while 1401 stays blank. With bumon 2, they are copied for both. The mode chooses between
    // allMode0 and allMode1.
    const std::vector<Case> cases{
        {0, 0, "5001", blank}, {0, 1, "5001", allMode0}, {0, 2, "5001", allMode0},
        {0, 0, "1401", blank}, {0, 1, "1401", blank}, {0, 2, "1401", allMode0},
        {1, 0, "5001", blank}, {1, 1, "5001", allMode1}, {1, 2, "5001", allMode1},
        {1, 0, "1401", blank}, {1, 1, "1401", blank}, {1, 2, "1401", allMode1},
    };
    for (const auto& c : cases) {
        // One script per case: masters, the account's rows, the ACCDEF1 row with REC 1, the
        // procedure call for branch 01 and sub-account H1, the new rows' listing, then ROLLBACK,
        // so the next case starts from the built state.
        const auto lines = queryLines(datasetDb(),
            setup + accountRows(c.account) + "INSERT INTO ACCDEF1 (REC, HOJO_INS_MODE, BUMON) VALUES (1, " +
                std::to_string(c.mode) + ", " + std::to_string(c.bumon) + ");\n"
            "SELECT OUT_SCODE || '|' || OUT_KCODE || '|' || OUT_HCODE FROM SP_HOJO_KAMOKUSZ_INS('01', '" +
                c.account + "', 'H1');\n"
            "SELECT SCODE || '|' || BCODE || '|' || HAIBUN01 || '|' || HAIBUN16 FROM KAMOKU_SZ WHERE HCODE = 'H1' "
            "ORDER BY SCODE, BCODE;\nROLLBACK;");
        // The first expected line is the procedure's own output, "01|5001|H1" for account 5001,
        // followed by the expected KAMOKU_SZ rows.
        std::vector<std::string> expect{std::string("01|") + c.account + "|H1"};
        expect.insert(expect.end(), c.rows.begin(), c.rows.end());
        // The message names all three case inputs, because several cases share the same expected
        // rows.
        EXPECT_EQ(lines, expect) << "mode " << c.mode << ", departments " << c.bumon << ", account " << c.account;
    }
}

// The account breakdown statements: every table, the seed rows, the computed totals, and lines linked
// to a sub-account following its code and losing it when it is deleted.
TEST(SchemaScripts, BreakdownStatementTablesSeedsTotalsAndSubAccountLinks) {
    // All 27 breakdown tables; each must exist with at least one column.
    const std::vector<std::string> tables{"UTIWAKE_ORDER", "UTIWAKE01", "UTIWAKE02", "UTIWAKE03", "UTIWAKE04A",
        "UTIWAKE04B", "UTIWAKE05_INI", "UTIWAKE05", "UTIWAKE06", "UTIWAKE07", "UTIWAKE08", "UTIWAKE09", "UTIWAKE09B",
        "UTIWAKE10A", "UTIWAKE10B", "UTIWAKE11", "UTIWAKE12", "UTIWAKE13", "UTIWAKE14", "UTIWAKE14B", "UTIWAKE15A",
        "UTIWAKE15B", "UTIWAKE15C", "UTIWAKE16A", "UTIWAKE16B", "UTIWAKE17_TITLE", "UTIWAKE17"};
    for (const auto& t : tables) EXPECT_FALSE(columnNames(datasetDb(), t).empty()) << t;
    // Seed rows the scripts leave: one in UTIWAKE05_INI, four in UTIWAKE09B, twelve in UTIWAKE10B,
    // and one each in UTIWAKE14B and UTIWAKE17_TITLE. The seeded UTIWAKE14B row's SOUGAKU_KEI
    // computes to 0.0000.
    EXPECT_EQ(queryLines(datasetDb(),
                         "SELECT (SELECT COUNT(*) FROM UTIWAKE05_INI) || ' ' || (SELECT COUNT(*) FROM UTIWAKE09B) || ' ' "
                         "|| (SELECT COUNT(*) FROM UTIWAKE10B) || ' ' || (SELECT COUNT(*) FROM UTIWAKE14B) || ' ' || "
                         "(SELECT COUNT(*) FROM UTIWAKE17_TITLE) || ' ' || (SELECT SOUGAKU_KEI FROM UTIWAKE14B) "
                         "FROM RDB$DATABASE;"),
              std::vector<std::string>{"1 4 12 1 1 0.0000"});
    // GOUKEI is URIAGE + TESURYO: 1000 + 50 gives 1050.0000. A null TESURYO makes the sum null,
    // which the COALESCE prints as <null>.
    EXPECT_EQ(queryLines(datasetDb(),
                         "INSERT INTO UTIWAKE12 (REC, URIAGE, TESURYO) VALUES (1, 1000, 50);\n"
                         "INSERT INTO UTIWAKE12 (REC, URIAGE, TESURYO) VALUES (2, 1000, NULL);\n"
                         "SELECT REC || ' ' || COALESCE(CAST(GOUKEI AS VARCHAR(20)), '<null>') FROM UTIWAKE12 ORDER BY REC;\n"
                         "ROLLBACK;"),
              (std::vector<std::string>{"1 1050.0000", "2 <null>"}));
    // Renaming sub-account 01 to 11 carries the new code into UTIWAKE01 row 1. Deleting
    // sub-account 02 sets both KCODE and HCODE of row 2 to null while the row stays.
    EXPECT_EQ(queryLines(datasetDb(),
                         "INSERT INTO KAMOKUMST (KCODE, USERCODE, KNAME) VALUES ('1101', '101', '現金');\n"
                         "INSERT INTO HOJOMST (KCODE, HCODE, HNAME) VALUES ('1101', '01', '本店');\n"
                         "INSERT INTO HOJOMST (KCODE, HCODE, HNAME) VALUES ('1101', '02', '支店');\n"
                         "INSERT INTO UTIWAKE01 (REC, KCODE, HCODE) VALUES (1, '1101', '01');\n"
                         "INSERT INTO UTIWAKE01 (REC, KCODE, HCODE) VALUES (2, '1101', '02');\n"
                         "UPDATE HOJOMST SET HCODE = '11' WHERE KCODE = '1101' AND HCODE = '01';\n"
                         "DELETE FROM HOJOMST WHERE KCODE = '1101' AND HCODE = '02';\n"
                         "SELECT REC || ' ' || COALESCE(KCODE, '<null>') || ' ' || COALESCE(HCODE, '<null>') "
                         "FROM UTIWAKE01 ORDER BY REC;\nROLLBACK;"),
              (std::vector<std::string>{"1 1101 11", "2 <null> <null>"}));
}
