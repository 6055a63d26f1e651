// The data-root builder: a complete root from nothing, an existing root left alone, the data-set
// variants the tests of other parts rely on.
#include "common/build_dirs.h"
#include "isql_runner.h"

#include "data/uAccFunction2Folder.h"
#include "data/uSeihinVersionList.h"
#include "platform/cp932.h"
#include "common/fb_test_env.h"
#include "platform/ini_file.h"
#include "platform/netdrive.h"
#include "platform/registry.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using zr::test::engineEnvironment;
using zr::test::queryLines;
using zr::test::runIsql;
using zr::test::sourcePath;

namespace {

// The outcome of one builder run: its exit code and its whole standard output and error as text,
// so that a failing check can print what the script said.
struct BuildRun {
    int exitCode = -1;
    std::string out, err;
};

// Runs the builder script under python3 with the environment that engineEnvironment gives, passing
// the script path first and the caller's arguments after it in order, and waits for it to end.
BuildRun runBuilder(const QStringList& args) {
    QProcess p;
    p.setProcessEnvironment(engineEnvironment());
    p.start(QString::fromStdString(::zr::test::python3()), QStringList{QString::fromStdString(sourcePath("tools/build_data_root.py"))} + args);
    // The wait is up to 600000 ms, ten minutes; a timeout only records a failure, and the exit
    // code and output read afterwards are whatever the process has left.
    EXPECT_TRUE(p.waitForFinished(600000));
    return {p.exitCode(), p.readAllStandardOutput().toStdString(), p.readAllStandardError().toStdString()};
}

// Reads the whole file and converts it from CP932 to UTF-8, so that it can be searched with the
// UTF-8 literals of these tests; a file that cannot be opened gives an empty text, on which every
// find returns npos and the check fails instead of crashing.
std::string readCp932(const std::string& path) {
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return zr::cp932::toUtf8(f.readAll().toStdString());
}

// QFile::exists is true for folders as well as files, so this one helper serves both kinds of
// path.
bool exists(const std::string& path) { return QFile::exists(QString::fromStdString(path)); }

// Builds three named data sets and a benchmark set, so the data folder holds 0001 to 0004 in the
// order of --sets with the benchmark set last; the benchmark set gets the 10000 assets checked at
// the end.
TEST(DataRootBuilder, BuildsACompleteRootWithEveryDepreciationScheduleAndTheBenchmarkSet) {
    QTemporaryDir tmp;
    const std::string root = tmp.path().toStdString() + "/root";
    const std::string fileopsConf = tmp.path().toStdString() + "/udr/zarumi_fileops.conf";
    const auto run = runBuilder({"--root", QString::fromStdString(root), "--sets", "corp12,medical,individual",
                                 "--bench", "10000", "--fileops-conf", QString::fromStdString(fileopsConf)});
    // Stops at once on a failed build, since every check below reads what the builder wrote; the
    // script's error output goes with the message.
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The builder announces the demo login; the same operator 10 and password are the ones the
    // LOGONUSERTEST call below must accept.
    EXPECT_NE(run.out.find("operator 10, password \"zarumi\""), std::string::npos) << run.out;

    const std::string data = root + "/data";
    // Files and folders are mixed in this list ("/ini", "/log" and "/temp" are folders); exists
    // accepts both.
    for (const char* f : {"/vqzaimu.ini", "/program/AppInfo.ini", "/registry.ini", "/data/vqaccdef.fdb",
                          "/data/vqfileman.fdb", "/ini", "/log", "/temp"})
        EXPECT_TRUE(exists(root + f)) << f;
    for (const char* set : {"/0001", "/0002", "/0003", "/0004"}) {
        EXPECT_TRUE(exists(data + set + "/rarev.uvu")) << set;
        // Each data set's status file must hold the section header and STATUS=1 on consecutive
        // CRLF lines; a different line ending or an extra line between them fails the search.
        EXPECT_NE(readCp932(data + set + "/vqacc.ini").find("[DATASTS]\r\nSTATUS=1\r\n"), std::string::npos) << set;
    }
    const std::string settings = readCp932(root + "/vqzaimu.ini");
    // The LOCAL section must appear exactly in this key order with CRLF endings, with SYSDIR
    // naming the data folder of this root.
    EXPECT_NE(settings.find("[LOCAL]\r\nHOSTNAME=\r\nGOGLOBAL=NO\r\nGROUP=NO\r\nSYSDIR=" + data + "\r\n"), std::string::npos)
        << settings;
    // The program reads the installed product through the registry stand-in: the file must suit it.
    const zr::Registry registry(root + "/registry.ini");
    // value_or("") turns a missing value into an empty text, so an absent key fails as a plain
    // mismatch.
    EXPECT_EQ(registry.readValue("SOFTWARE\\QUENDA\\ZUVUDIZIZAV12", "Product").value_or(""), "コルベル財務１２");
    EXPECT_EQ(registry.readValue("SOFTWARE\\QUENDA\\ZUVUDIZIZAV12", "Version").value_or(""), "12.0.0");
    // The first data set is the corporation set, and its status file names the demo company.
    EXPECT_NE(readCp932(data + "/0001/vqacc.ini").find("SHOUGOU=デモ株式会社\r\n"), std::string::npos);
    // The server's data and work folders of the application information are the folders the
    // server-side file operations may touch, so client/server use of the root is not refused.
    const std::string appInfo = readCp932(root + "/program/AppInfo.ini");
    // The two keys must be adjacent, the data folder first and the work folder second.
    EXPECT_NE(appInfo.find("ServerDir=" + data + "\r\nServerTempDir=" + root + "/temp\r\n"), std::string::npos)
        << appInfo;
    // Compares from "DataRoot=" to the end of the file, so the file must end with exactly these
    // two lines; they use LF endings, unlike the CRLF of the ini files above.
    EXPECT_EQ(readCp932(fileopsConf).substr(readCp932(fileopsConf).find("DataRoot=")),
              "DataRoot=" + data + "\nWorkRoot=" + root + "/temp\n");

    // The catalogue names every data set by its folder, then empty slots up to 120.
    const std::string sys = data + "/vqaccdef.fdb";
    // Catalogue rows 1 to 4 follow the order of --sets: corporation type 1, medical type 3,
    // individual type 2, benchmark type 1, all at major version 12; row 5 is an empty slot of type
    // 0 and version 0 whose path still names its folder 0005.
    EXPECT_EQ(queryLines(sys, "SELECT REC || ' ' || DATATYPE || ' ' || PASNAME || ' ' || VER_MAJOR FROM DATALIST "
                              "WHERE REC <= 5 ORDER BY REC;"),
              (std::vector<std::string>{"1 1 " + data + "/0001 12", "2 3 " + data + "/0002 12",
                                        "3 2 " + data + "/0003 12", "4 1 " + data + "/0004 12",
                                        "5 0 " + data + "/0005 0"}));
    // A count of 120 together with a highest REC of 120 shows the slots run up to 120 and no
    // further.
    EXPECT_EQ(queryLines(sys, "SELECT COUNT(*) || ' ' || MAX(REC) FROM DATALIST;"), std::vector<std::string>{"120 120"});
    // The installed product names data version 12.0 as the catalogue rows do, so a row the program
    // reads again (a fetch of shared data, a refresh) keeps its version text.
    zr::TSeihinVersionList versions({}, &registry);
    // Fills Versions from the registry file; if no entry is major 12, minor 0, name12 stays empty
    // and the check below compares against an empty text.
    versions.Execute(0);
    std::string name12;
    for (const auto& v : versions.Versions)
        if (v.Major == 12 && v.Minor == 0)
            name12 = v.Name;
    // DISTINCT gives a single line only when every version-12 row carries the same text, and that
    // text must be the product's name for 12.0.
    EXPECT_EQ(queryLines(sys, "SELECT DISTINCT VER_TEXT FROM DATALIST WHERE VER_MAJOR = 12;"),
              std::vector<std::string>{name12});
    // The placement table holds 100 rows numbered 0 to 99.
    EXPECT_EQ(queryLines(sys, "SELECT COUNT(*) || ' ' || MIN(REC) || ' ' || MAX(REC) FROM DATAPLACEMAN;"),
              std::vector<std::string>{"100 0 99"});

    // The demo login works; no operator below code 10 other than the built-in system user.
    EXPECT_EQ(queryLines(sys, "SELECT NUM || ' ' || LOGINCODE || ' ' || JOBLEVEL FROM "
                              "LOGONUSERTEST('PC', 10000, 10, 2, 'zarumi');\nROLLBACK;"),
              std::vector<std::string>{"1 10 9"});
    // The only operator below code 10 has code 1, so no other low code was created besides it.
    EXPECT_EQ(queryLines(sys, "SELECT COUNT(*) || ' ' || MIN(OPCODE) FROM OPERATOR WHERE OPCODE < 10;"),
              std::vector<std::string>{"1 1"});

    // The corporation holds every schedule and the branches the export tells apart.
    const std::string corp = data + "/0001/rarev.uvu";
    // Asset counts per depreciation method 1 to 6: 3+5+1+2+3+1 gives 15, the same total the
    // account join below must reach.
    EXPECT_EQ(queryLines(corp, "SELECT GSHOUHOU || ' ' || COUNT(*) FROM KS_SISAN GROUP BY GSHOUHOU;"),
              (std::vector<std::string>{"1 3", "2 5", "3 1", "4 2", "5 3", "6 1"}));
    // Each subquery counts one case: methods 1 and 2 acquired before 2007-04-01, method 2 between
    // 2007-04-01 and 2012-03-31, method 2 from 2012-04-01 without the 250 flag, both rate flags
    // with an acquisition adjustment, and method 5 inside and before the fiscal year read from
    // ACCDEF1; FROM ACCDEF1 yields one line only when that table holds one row.
    EXPECT_EQ(queryLines(corp,
        "SELECT "
        "(SELECT COUNT(*) FROM KS_SISAN WHERE GSHOUHOU IN (1, 2) AND SYUTODATE < '2007-04-01') || ' ' || "
        "(SELECT COUNT(*) FROM KS_SISAN WHERE GSHOUHOU = 2 AND SYUTODATE BETWEEN '2007-04-01' AND '2012-03-31') || ' ' || "
        "(SELECT COUNT(*) FROM KS_SISAN WHERE GSHOUHOU = 2 AND SYUTODATE >= '2012-04-01' AND TEIRITU250 = 0) || ' ' || "
        "(SELECT COUNT(*) FROM KS_SISAN WHERE TEIRITU250 = 1 AND TEIRITU200 = 1 AND SYUTOKUKAGAKUCHOSEI > 0) || ' ' || "
        "(SELECT COUNT(*) FROM KS_SISAN WHERE GSHOUHOU = 5 AND SYUTODATE BETWEEN A.KISHU AND A.KIMATU) || ' ' || "
        "(SELECT COUNT(*) FROM KS_SISAN WHERE GSHOUHOU = 5 AND SYUTODATE < A.KISHU) "
        "FROM ACCDEF1 A;"),
              std::vector<std::string>{"3 1 1 1 2 1"});
    // Every asset joins its account, as the export's statement needs.
    EXPECT_EQ(queryLines(corp, "SELECT COUNT(*) FROM KS_SISAN KS INNER JOIN KAMOKUMST K ON (KS.KCODE=K.KCODE);"),
              std::vector<std::string>{"15"});
    // The medical set is data type 3, code type 1, with SITEN 1.
    EXPECT_EQ(queryLines(data + "/0002/rarev.uvu", "SELECT DATATYPE || ' ' || CODETYPE || ' ' || SITEN FROM ACCDEF1;"),
              std::vector<std::string>{"3 1 1"});
    // The individual set is data type 2, code type 1.
    EXPECT_EQ(queryLines(data + "/0003/rarev.uvu", "SELECT DATATYPE || ' ' || CODETYPE FROM ACCDEF1;"),
              std::vector<std::string>{"2 1"});
    // The benchmark set holds the 10000 assets that --bench asked for, spread over all six
    // methods.
    EXPECT_EQ(queryLines(data + "/0004/rarev.uvu", "SELECT COUNT(*) || ' ' || COUNT(DISTINCT GSHOUHOU) FROM KS_SISAN;"),
              std::vector<std::string>{"10000 6"});
}

// A root built once, with its settings file then overwritten, must come through a second run that
// asks for a data set unchanged: the run still succeeds, the file keeps its text and no data set
// folder appears.
TEST(DataRootBuilder, LeavesAnExistingRootAlone) {
    QTemporaryDir tmp;
    const std::string root = tmp.path().toStdString() + "/root";
    // An empty --sets builds the root with no data set at all.
    ASSERT_EQ(runBuilder({"--root", QString::fromStdString(root), "--sets", ""}).exitCode, 0);
    QFile marker(QString::fromStdString(root + "/vqzaimu.ini"));
    // Truncate leaves the file holding exactly the four bytes "kept", so any rewrite by the second
    // run shows.
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly | QIODevice::Truncate));
    marker.write("kept");
    marker.close();
    const auto again = runBuilder({"--root", QString::fromStdString(root), "--sets", "corp12"});
    EXPECT_EQ(again.exitCode, 0) << again.err;
    EXPECT_EQ(readCp932(root + "/vqzaimu.ini"), "kept");
    EXPECT_FALSE(exists(root + "/data/0001"));
}

// Each case must fail with a nonzero exit, say the given text on standard error, and leave nothing
// behind, not even the root folder.
TEST(DataRootBuilder, RefusesAnUnknownDataSetWithoutLeavingAnything) {
    struct Case {
        QStringList Args;
        const char* Says;
    };
    const Case Cases[] = {
        {{"--sets", "corp12,nonsense"}, "unknown data set nonsense"},
        // Baseline data sets are plain local ones: the share's and the members' rows name the current version.
        {{"--sets", "corp12", "--sets-at", "0.1.0", "--combined"}, "--sets-at makes plain local data sets only"},
    };
    // Each case gets its own temporary folder, so a leftover from one case cannot be counted
    // against the next.
    for (const Case& c : Cases) {
        SCOPED_TRACE(c.Args.join(' ').toStdString());
        QTemporaryDir tmp;
        const std::string root = tmp.path().toStdString() + "/root";
        const auto run = runBuilder(QStringList{"--root", QString::fromStdString(root)} + c.Args);
        EXPECT_NE(run.exitCode, 0);
        EXPECT_NE(run.err.find(c.Says), std::string::npos) << run.err;
        EXPECT_FALSE(exists(root));
        // Hidden entries are counted too, so a dot-file left by the builder also fails the case.
        EXPECT_EQ(QDir(tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size(), 0);
    }
}

// Builds corp11, noopt and stale as folders 0001, 0002 and 0003 and checks the columns and
// versions that set them apart from a current data set.
TEST(DataRootBuilder, VariantsForOlderDataSets) {
    QTemporaryDir tmp;
    const std::string root = tmp.path().toStdString() + "/root";
    const auto run = runBuilder({"--root", QString::fromStdString(root), "--sets", "corp11,noopt,stale"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string data = root + "/data";
    // Counts how many of the quoted, comma-separated column names the table has in the engine's
    // system table of fields; a result of 3 for the three optional names means all of them are
    // present.
    auto columns = [&](const std::string& set, const std::string& table, const std::string& names) {
        return queryLines(data + set + "/rarev.uvu",
                          "SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = '" + table +
                              "' AND RDB$FIELD_NAME IN (" + names + ");");
    };
    const std::string optional = "'TEIRITU250', 'TEIRITU200', 'SYUTOKUKAGAKUCHOSEI'";
    // The corp11 set lacks the READ_ONLY column but has all three optional asset columns; the
    // noopt set is the reverse.
    EXPECT_EQ(columns("/0001", "ACCDEF1", "'READ_ONLY'"), std::vector<std::string>{"0"});
    EXPECT_EQ(columns("/0001", "KS_SISAN", optional), std::vector<std::string>{"3"});
    EXPECT_EQ(columns("/0002", "KS_SISAN", optional), std::vector<std::string>{"0"});
    EXPECT_EQ(columns("/0002", "ACCDEF1", "'READ_ONLY'"), std::vector<std::string>{"1"});
    for (const char* set : {"/0001", "/0003"})
        EXPECT_EQ(queryLines(data + set + "/rarev.uvu", "SELECT MAJOR || '.' || MINOR1 || '.' || MINOR2 FROM ACCVERSION;"),
                  std::vector<std::string>{"11.1.0"}) << set;
    // The catalogue gives 11.1.0 for row 1 but 12.0.0 for row 3, while the stale set's own version
    // table reads 11.1.0, so the two places disagree for that set.
    EXPECT_EQ(queryLines(data + "/vqaccdef.fdb", "SELECT REC || ' ' || VER_MAJOR || '.' || VER_MINOR1 || '.' || VER_MINOR2 "
                                                 "FROM DATALIST WHERE REC <= 3 ORDER BY REC;"),
              (std::vector<std::string>{"1 11.1.0", "2 12.0.0", "3 12.0.0"}));
}

} // namespace

namespace {

// The cloud-shared data set: its line and time, the communication identity in both places, the
// communication setting, and the cloud marks of the catalogue and the status file.
// A fresh data set of each kind holds the reference rows and generator values that the update chain
// leaves for that kind (the file tools/reference_rows.py writes from the chain), and the asset journal
// settings of every branch and account filled from them.
TEST(DataRootBuilder, FreshSetsHoldTheReferenceRowsOfTheirKind) {
    QTemporaryDir tmp;
    const std::string root = tmp.path().toStdString() + "/root";
    // The six kinds become folders 0001 to 0006 in the order given, matching the folder column of
    // the cases below.
    const auto run = runBuilder({"--root", QString::fromStdString(root), "--sets",
                                 "corp12,individual,realestate,medical,clinic,agriculture"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // One row per folder; kind holds the data type and code type separated by a space and is split
    // into two arguments for the script.
    struct Case {
        const char* folder;
        const char* kind;            // DATATYPE, CODETYPE
        const char* totalNames;      // ACCTOTALNAME rows
        const char* settings;        // KS_SETSWK rows: branches times accounts of groups 1400 to 1800
        bool initial;                // the data type has initial settings (medical corporations have none)
    } cases[] = {{"0001", "1 1", "38", "9", true}, {"0002", "2 1", "31", "9", true}, {"0003", "2 2", "24", "9", true},
                 {"0004", "3 1", "0", "36", false}, {"0005", "2 3", "0", "9", true}, {"0006", "2 4", "0", "9", true}};
    // Each set is compared by the reference script's diff mode; an empty standard error and output
    // with exit code 0 count as a match.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        const std::string path = root + "/data/" + c.folder + "/rarev.uvu";
        QProcess p;
        p.setProcessEnvironment(engineEnvironment());
        const QStringList kind = QString(c.kind).split(' ');
        p.start(QString::fromStdString(::zr::test::python3()),
                {QString::fromStdString(sourcePath("tools/reference_rows.py")), "diff", QString::fromStdString(path),
                 kind[0], kind[1]});
        // A script that does not end stops the whole test, since an ASSERT inside the loop returns
        // from the test function.
        ASSERT_TRUE(p.waitForFinished(600000));
        EXPECT_EQ(p.readAllStandardError().toStdString(), "");
        EXPECT_EQ(p.readAllStandardOutput().toStdString(), "");
        EXPECT_EQ(p.exitCode(), 0);
        // Method code 6 must carry its name text in every kind of data set.
        EXPECT_EQ(queryLines(path, "SELECT GDNAM FROM GENKADIV WHERE CODE = 6;"),
                  std::vector<std::string>{"リース期間定額法"});
        // Seventy initial rows with the generator also at 70, so the next generated key follows
        // the last row.
        EXPECT_EQ(queryLines(path, "SELECT COUNT(*) || ' ' || GEN_ID(KSSETSWKINIT_GEN, 0) FROM KS_SETSWK_INIT;"),
                  std::vector<std::string>{"70 70"});
        EXPECT_EQ(queryLines(path, "SELECT COUNT(*) FROM ACCTOTALNAME;"), std::vector<std::string>{c.totalNames});
        // The settings of the building account on every branch come from the initial row of its kind.
        EXPECT_EQ(queryLines(path, "SELECT COUNT(*) || ' ' || GEN_ID(KSSETSWK_GEN, 0) FROM KS_SETSWK;"),
                  std::vector<std::string>{std::string(c.settings) + " " + c.settings});
        // Joins each branch's setting of account 1401 with the initial row of that account for the
        // set's own data type; IS NOT DISTINCT FROM lets a NULL depreciation account match a NULL
        // one. Where the type has initial settings the matches must equal the number of branches,
        // otherwise none may match.
        EXPECT_EQ(queryLines(path, "SELECT COUNT(*) FROM KS_SETSWK S JOIN KS_SETSWK_INIT I ON I.KCODE = S.KCODE "
                                   "AND I.ACCGROUP = (SELECT DATATYPE FROM ACCDEF1 WHERE REC = 1) "
                                   "WHERE S.KCODE = '1401' AND S.RUIKEIKCODE = I.RUIKEIKCODE "
                                   "AND S.SYOKYAKU1_KCODE IS NOT DISTINCT FROM I.SYOKYAKU1_KCODE;"),
                  c.initial ? queryLines(path, "SELECT COUNT(*) FROM SISETUMST;") : std::vector<std::string>{"0"});
    }
}

TEST(DataRootBuilder, CloudSetCarriesItsLineIdentityAndMarks) {
    QTemporaryDir tmp;
    const std::string root = tmp.path().toStdString() + "/root";
    const auto run = runBuilder({"--root", QString::fromStdString(root), "--sets", "cloud"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string db = root + "/data/0001/rarev.uvu";
    // The five values of record 1 come back as one space-joined line; CLOUD_TIME is cast to text
    // so that its form is fixed.
    EXPECT_EQ(queryLines(db, "SELECT ENTTEXT || ' ' || WEB_HOLDER || ' ' || PASWORD || ' ' || CLOUD_LINE || ' ' || "
                             "CAST(CLOUD_TIME AS VARCHAR(24)) FROM ACCDEF1 WHERE REC = 1;"),
              std::vector<std::string>{"ザルミ商事 ABCD12345678 abc123 3 2024-05-01 10:00:00.0000"});
    // The second place of the communication identity holds a holder and password different from
    // those in ACCDEF1.
    EXPECT_EQ(queryLines(db, "SELECT REC || ' ' || HOLDER || ' ' || PASWORD FROM TUSIN_ID;"),
              std::vector<std::string>{"1 EFGH56781234 xyz789"});
    EXPECT_EQ(queryLines(db, "SELECT ATYPE || ' ' || ATEXT FROM ACCREG WHERE AGROUP = '通信設定' "
                             "AND ACODE = 'クラウド区分';"),
              std::vector<std::string>{"整数 0"});
    EXPECT_EQ(queryLines(db, "SELECT MAJOR || '.' || MINOR1 || '.' || MINOR2 FROM ACCVERSION;"),
              std::vector<std::string>{"12.0.0"});
    // The catalogue row carries the cloud mark and the same company text as the data set.
    EXPECT_EQ(queryLines(root + "/data/vqaccdef.fdb", "SELECT CLOUD || ' ' || ENTTEXT FROM DATALIST WHERE REC = 1;"),
              std::vector<std::string>{"1 ザルミ商事"});
    const std::string status = readCp932(root + "/data/0001/vqacc.ini");
    // The search starts with CRLF so that only a whole CLOUD_SHARE line matches, and the next
    // check forbids a line with value 0 anywhere in the file.
    EXPECT_NE(status.find("\r\nCLOUD_SHARE=1\r\n"), std::string::npos) << status;
    EXPECT_EQ(status.find("CLOUD_SHARE=0"), std::string::npos) << status;
}

// The analysis dump's data set with a large journal: every line and entry number once, and the
// awkward values read back unchanged through the program's database layer.
TEST(DataRootBuilder, DumpSetHoldsTheJournalAndTheEdgeValues) {
    QTemporaryDir tmp;
    const std::string root = tmp.path().toStdString() + "/root";
    // --journals 100000 sets the number of journal lines, not entries.
    const auto run = runBuilder({"--root", QString::fromStdString(root), "--sets", "dump", "--journals", "100000"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string path = root + "/data/0001/rarev.uvu";
    // 100000 lines numbered 1 to 100000 over 50000 entries numbered 1 to 50000, so each entry has
    // two lines.
    EXPECT_EQ(queryLines(path, "SELECT COUNT(*) || ' ' || MIN(REC) || ' ' || MAX(REC) || ' ' || COUNT(DISTINCT SWKREC) "
                               "|| ' ' || MIN(SWKREC) || ' ' || MAX(SWKREC) FROM SIWAKE;"),
              std::vector<std::string>{"100000 1 100000 50000 1 50000"});
    EXPECT_EQ(queryLines(path, "SELECT COUNT(*) FROM SIWAKE WHERE REC <> 2 * SWKREC - 2 + TAISHAKU;"),
              std::vector<std::string>{"0"});
    // The next entry continues after the generated ones.
    EXPECT_EQ(queryLines(path, "SELECT GEN_ID(SIWAKE_REC_GEN, 0) FROM RDB$DATABASE;"), std::vector<std::string>{"50000"});

    // The engine environment is set and the default parameters applied before connecting, so the
    // probes read through the same database layer the program uses.
    zr::fb::testenv::useBuildRoot();
    zr::fb::Database db;
    db.setName(path);
    zr::fb::testenv::setDefaultParams(db);
    db.connect();
    zr::fb::Transaction tx(db);
    tx.start();
    zr::fb::Statement q(db, tx);
    // The awkward text that every probe with no expected value must read back in full.
    const std::string edge = "ザルミ'商事\\～①㈱";
    struct Probe {
        const char* sql;
        // A null expect means the value must equal the awkward text exactly.
        const char* expect;   // "<null>" for NULL
    } probes[] = {
        {"SELECT ADD1 FROM ACCDEF1", nullptr},
        {"SELECT TANTOU FROM ACCDEF1", "<null>"},
        {"SELECT GENGOU_NAME FROM ACCDEF1", "<null>"},
        {"SELECT AO_ADD1 FROM ACCDEF1", "<null>"},
        {"SELECT CHG_DAYS1 FROM ACCDEF1", "<null>"},
        {"SELECT CHG_DAYS2 FROM ACCDEF1", "1899/12/31"},
        {"SELECT CHG_DAYS3 FROM ACCDEF1", "2040/01/01"},
        {"SELECT YAKUMEI1 FROM ACCDEF1", "商事～①㈱"},
        {"SELECT BNAME FROM BUMONMST WHERE BCODE = '01'", nullptr},
        {"SELECT XSTR FROM BUMONMST WHERE BCODE = '01'", "<null>"},
        {"SELECT TEKTEXT FROM SIWAKE WHERE REC = 1", nullptr},
        {"SELECT TEKTEXT FROM SIWAKE WHERE REC = 3", "<null>"},
        {"SELECT NAME FROM SWK_SEARCH WHERE REC = 1", nullptr},
        {"SELECT FMEMO FROM AOPRO_YOSAN_KIHONRULE WHERE FKOMOKU = '売上債権' AND FROW = 1", nullptr},
        {"SELECT COUNT(*) FROM CHARTINF WHERE OPCODE = 100009999", "0"},
        {"SELECT COUNT(*) FROM AOPRO_YOSAN_KIHONRULE WHERE FKOMOKU = '納税'", "12"},
        {"SELECT COUNT(*) FROM KAMOKU_MS", "250"},
        {"SELECT COUNT(*) FROM ACCREG WHERE AGROUP = '経営ベルモラ'", "2"},
        {"SELECT MAJOR || '.' || MINOR1 || '.' || MINOR2 FROM ACCVERSION", "12.0.0"},
    };
    for (const auto& p : probes) {
        q.setSql(p.sql);
        q.open();
        // A probe with no row stops the test before its field is read.
        ASSERT_FALSE(q.eof()) << p.sql;
        const std::string got = q.field(0u).isNull() ? "<null>" : q.field(0u).asString();
        // With an expected text only that many leading bytes are compared, so a date such as
        // "1899/12/31" matches even with a time part after it; with none, the whole value must
        // equal the awkward text.
        EXPECT_EQ(got.substr(0, p.expect ? std::string(p.expect).size() : got.size()), p.expect ? p.expect : edge)
            << p.sql;
        q.close();
    }
    // Every table of the dump holds rows.
    for (const char* table : {"ACCDEF5", "BUNSEKI_SYUKEIHYO", "CHARTINF", "EXTERKS", "FINMST", "GROUPLIST", "GROUPMST",
                              "HIKAKU_BUMON", "HIKAKU_GROUP", "HIKAKU_PATTERN", "HIKAKU_SISETU", "HIKAKU_SISETU_GROUP",
                              "HIKAKU_SISETU_PATTERN", "JOBCONTROL2", "KAKOSIWAKE1", "KAKOSIWAKE2", "KAKOZAN",
                              "KAMOKU_SZ", "KAMOKU_TAX", "MB_KMKGROUP", "VELMORA_HIKAKU", "VELMORA_HIKAKU_COL",
                              "VELMORA_YOJITUHENDOU", "SISETUBUM", "SISETUGROUP", "SISETUGROUPLIST", "SIWAKE2",
                              "TAXMST", "MSD_HOUKOKU", "AOPRO_YOSAN_KANRI", "AOPRO_KAMOKU_YOSAN",
                              "KAMOKU_KOSEI_GROUP", "VELMORA_YOJITU_HYOKARULE", "ACCTOTALNAME", "HOJOMST"}) {
        // Each listed table must hold at least one row.
        q.setSql(std::string("SELECT COUNT(*) FROM ") + table);
        q.open();
        EXPECT_GT(q.field(0u).asInteger(), 0) << table;
        q.close();
    }
    // Nothing was written, and the rollback ends the transaction.
    tx.rollback();
}

// Drive Z stands in a folder of the root; the mount table says whether the share is there.
TEST(DataRootBuilder, SharedLayoutOnDriveZ) {
    QTemporaryDir tmp;
    const std::string root = tmp.path().toStdString() + "/root";
    const auto run = runBuilder({"--root", QString::fromStdString(root), "--sets", "corp12", "--shared"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The share lives under the folder that drive Z maps to, in the share folder named by the
    // settings.
    const std::string share = root + "/mnt/z/zuvudizizav";
    for (const std::string f : {"/sv0001/rarev.uvu", "/sv0001/vqacc.ini", "/sv0002/rarev.uvu", "/sv0002/001/rarev.uvu",
                                "/sv0002/002/rarev.uvu", "/sv0003"})
        EXPECT_TRUE(exists(share + f)) << f;
    // The third share folder exists but is empty.
    EXPECT_EQ(QDir(QString::fromStdString(share + "/sv0003")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), 0);
    EXPECT_EQ(queryLines(share + "/sv0001/rarev.uvu", "SELECT COUNT(*) FROM KS_SISAN;"), std::vector<std::string>{"15"});

    const std::string sys = root + "/data/vqaccdef.fdb";
    // Row 1 is local; row 2 is on the network; row 3 is on the network, locked for sharing and
    // combined.
    EXPECT_EQ(queryLines(sys, "SELECT REC || ' ' || NETDRIVE || ' ' || KYOYULOCK || ' ' || GASSAN || ' ' || PASNAME "
                              "FROM DATALIST WHERE REC <= 3 ORDER BY REC;"),
              (std::vector<std::string>{"1 0 0 0 " + root + "/data/0001", "2 1 0 0 " + share + "/sv0001",
                                        "3 1 1 1 " + share + "/sv0002"}));
    // The two members of the combined set carry GASSAN 10 and their own folders under the combined
    // set's share folder.
    EXPECT_EQ(queryLines(sys, "SELECT ROWNO || ' ' || NETDRIVE || ' ' || KYOYULOCK || ' ' || GASSAN || ' ' || PASNAME "
                              "FROM CHILD_DATALIST WHERE REC = 3 ORDER BY ROWNO;"),
              (std::vector<std::string>{"1 1 1 10 " + share + "/sv0002/001", "2 1 1 10 " + share + "/sv0002/002"}));
    // Only the two network rows appear in the server list, both on drive Z.
    EXPECT_EQ(queryLines(sys, "SELECT DRIVELETTER || ' ' || REC || ' ' || PASNAME FROM SERVERDATALIST ORDER BY REC;"),
              (std::vector<std::string>{"Z 2 " + share + "/sv0001", "Z 3 " + share + "/sv0002"}));
    EXPECT_EQ(queryLines(sys, "SELECT DRIVELETTER || ' ' || REC || ' ' || ROWNO FROM CHILD_SERVERDATALIST ORDER BY ROWNO;"),
              (std::vector<std::string>{"Z 3 1", "Z 3 2"}));

    // The combined data set is taken out: its local working folder holds the copy, and both status
    // files say who took it out.
    const std::string local = root + "/data/0003";
    // The combined set's local working folder holds the main database and both members' databases.
    for (const std::string f : {"/rarev.uvu", "/001/rarev.uvu", "/002/rarev.uvu"}) EXPECT_TRUE(exists(local + f)) << f;
    // The share's status file and the local copy's must both say that the set is taken out and by
    // which operator.
    for (const std::string& folder : {share + "/sv0002", local}) {
        const std::string status = readCp932(folder + "/vqacc.ini");
        EXPECT_NE(status.find("SHARE_STATUS=2\r\nSHARE_OPCODE=100000010\r\nSHARE_OPERATOR=デモ管理者\r\n"),
                  std::string::npos)
            << folder << "\n" << status;
        EXPECT_NE(status.find("GASSANKBN=1\r\n"), std::string::npos) << status;
    }
    // The uncombined shared set is shared but not taken out.
    EXPECT_NE(readCp932(share + "/sv0001/vqacc.ini").find("SHARE_STATUS=1\r\n"), std::string::npos);

    // The drive table as the settings give it, and the two mount tables.
    const zr::IniFile appInfo(root + "/program/AppInfo.ini");
    EXPECT_EQ(appInfo.readString("NetDrive", "Z", ""), root + "/mnt/z");
    EXPECT_EQ(appInfo.readString("Zaimu", "ShareDir", ""), "zuvudizizav");
    // Replaces the process-wide drive table with the single pair Z to the root's mount folder,
    // read back from the settings.
    zr::netdrive::driveTable() = zr::netdrive::DriveTable::fromPairs({{"Z", appInfo.readString("NetDrive", "Z", "")}});
    zr::netdrive::setMountInfoPath(root + "/mountinfo");
    // The local share path maps back to the server path that the mount table gives for drive Z.
    EXPECT_EQ(zr::uAccFunction2::GetUNCPath(share + "/sv0001"), "//fileserv/kaikei/zuvudizizav/sv0001");
    EXPECT_TRUE(zr::netdrive::isReachable(share + "/sv0001"));
    // With the mount table that lacks the share, the share is unreachable and no folder can be
    // made there.
    zr::netdrive::setMountInfoPath(root + "/mountinfo.unmounted");
    EXPECT_FALSE(zr::netdrive::isReachable(share + "/sv0001"));
    EXPECT_FALSE(zr::uAccFunction2::MakeDir(share + "/sv0009"));
    EXPECT_FALSE(exists(share + "/sv0009"));
    // Resets both process-wide settings, so later tests in the same process see no drive table and
    // no mount table.
    zr::netdrive::setMountInfoPath("");
    zr::netdrive::driveTable().clear();
}

} // namespace
