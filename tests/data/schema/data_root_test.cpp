// The data-root builder: a complete root from nothing, an existing root left alone, the data-set
// variants the tests of other parts rely on.
#include "isql_runner.h"

#include "platform/cp932.h"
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

struct BuildRun {
    int exitCode = -1;
    std::string out, err;
};

BuildRun runBuilder(const QStringList& args) {
    QProcess p;
    p.setProcessEnvironment(engineEnvironment());
    p.start("python3", QStringList{QString::fromStdString(sourcePath("tools/build_data_root.py"))} + args);
    EXPECT_TRUE(p.waitForFinished(600000));
    return {p.exitCode(), p.readAllStandardOutput().toStdString(), p.readAllStandardError().toStdString()};
}

std::string readCp932(const std::string& path) {
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return zr::cp932::toUtf8(f.readAll().toStdString());
}

bool exists(const std::string& path) { return QFile::exists(QString::fromStdString(path)); }

TEST(DataRootBuilder, BuildsACompleteRootWithEveryDepreciationScheduleAndTheBenchmarkSet) {
    QTemporaryDir tmp;
    const std::string root = tmp.path().toStdString() + "/root";
    const std::string fileopsConf = tmp.path().toStdString() + "/udr/zarumi_fileops.conf";
    const auto run = runBuilder({"--root", QString::fromStdString(root), "--sets", "corp12,medical,individual",
                                 "--bench", "10000", "--fileops-conf", QString::fromStdString(fileopsConf)});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("operator 10, password \"zarumi\""), std::string::npos) << run.out;

    const std::string data = root + "/data";
    for (const char* f : {"/vqzaimu.ini", "/program/AppInfo.ini", "/registry.ini", "/data/vqaccdef.fdb",
                          "/data/vqfileman.fdb", "/ini", "/log", "/temp"})
        EXPECT_TRUE(exists(root + f)) << f;
    for (const char* set : {"/0001", "/0002", "/0003", "/0004"}) {
        EXPECT_TRUE(exists(data + set + "/rarev.uvu")) << set;
        EXPECT_NE(readCp932(data + set + "/vqacc.ini").find("[DATASTS]\r\nSTATUS=1\r\n"), std::string::npos) << set;
    }
    const std::string settings = readCp932(root + "/vqzaimu.ini");
    EXPECT_NE(settings.find("[LOCAL]\r\nHOSTNAME=\r\nGOGLOBAL=NO\r\nGROUP=NO\r\nSYSDIR=" + data + "\r\n"), std::string::npos)
        << settings;
    // The program reads the installed product through the registry stand-in: the file must suit it.
    const zr::Registry registry(root + "/registry.ini");
    EXPECT_EQ(registry.readValue("SOFTWARE\\QUENDA\\ZUVUDIZIZAV12", "Product").value_or(""), "コルベル財務１２");
    EXPECT_EQ(registry.readValue("SOFTWARE\\QUENDA\\ZUVUDIZIZAV12", "Version").value_or(""), "12.0.0");
    EXPECT_NE(readCp932(data + "/0001/vqacc.ini").find("SHOUGOU=デモ株式会社\r\n"), std::string::npos);
    // The server's data and work folders of the application information are the folders the
    // server-side file operations may touch, so client/server use of the root is not refused.
    const std::string appInfo = readCp932(root + "/program/AppInfo.ini");
    EXPECT_NE(appInfo.find("ServerDir=" + data + "\r\nServerTempDir=" + root + "/temp\r\n"), std::string::npos)
        << appInfo;
    EXPECT_EQ(readCp932(fileopsConf).substr(readCp932(fileopsConf).find("DataRoot=")),
              "DataRoot=" + data + "\nWorkRoot=" + root + "/temp\n");

    // The catalogue names every data set by its folder, then empty slots up to 120.
    const std::string sys = data + "/vqaccdef.fdb";
    EXPECT_EQ(queryLines(sys, "SELECT REC || ' ' || DATATYPE || ' ' || PASNAME || ' ' || VER_MAJOR FROM DATALIST "
                              "WHERE REC <= 5 ORDER BY REC;"),
              (std::vector<std::string>{"1 1 " + data + "/0001 12", "2 3 " + data + "/0002 12",
                                        "3 2 " + data + "/0003 12", "4 1 " + data + "/0004 12",
                                        "5 0 " + data + "/0005 0"}));
    EXPECT_EQ(queryLines(sys, "SELECT COUNT(*) || ' ' || MAX(REC) FROM DATALIST;"), std::vector<std::string>{"120 120"});
    EXPECT_EQ(queryLines(sys, "SELECT COUNT(*) || ' ' || MIN(REC) || ' ' || MAX(REC) FROM DATAPLACEMAN;"),
              std::vector<std::string>{"100 0 99"});

    // The demo login works; no operator below code 10 other than the built-in system user.
    EXPECT_EQ(queryLines(sys, "SELECT NUM || ' ' || LOGINCODE || ' ' || JOBLEVEL FROM "
                              "LOGONUSERTEST('PC', 10000, 10, 2, 'zarumi');\nROLLBACK;"),
              std::vector<std::string>{"1 10 9"});
    EXPECT_EQ(queryLines(sys, "SELECT COUNT(*) || ' ' || MIN(OPCODE) FROM OPERATOR WHERE OPCODE < 10;"),
              std::vector<std::string>{"1 1"});

    // The corporation holds every schedule and the branches the export tells apart.
    const std::string corp = data + "/0001/rarev.uvu";
    EXPECT_EQ(queryLines(corp, "SELECT GSHOUHOU || ' ' || COUNT(*) FROM KS_SISAN GROUP BY GSHOUHOU;"),
              (std::vector<std::string>{"1 3", "2 5", "3 1", "4 2", "5 3", "6 1"}));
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
    EXPECT_EQ(queryLines(data + "/0002/rarev.uvu", "SELECT DATATYPE || ' ' || CODETYPE || ' ' || SITEN FROM ACCDEF1;"),
              std::vector<std::string>{"3 1 1"});
    EXPECT_EQ(queryLines(data + "/0003/rarev.uvu", "SELECT DATATYPE || ' ' || CODETYPE FROM ACCDEF1;"),
              std::vector<std::string>{"2 1"});
    EXPECT_EQ(queryLines(data + "/0004/rarev.uvu", "SELECT COUNT(*) || ' ' || COUNT(DISTINCT GSHOUHOU) FROM KS_SISAN;"),
              std::vector<std::string>{"10000 6"});
}

TEST(DataRootBuilder, LeavesAnExistingRootAlone) {
    QTemporaryDir tmp;
    const std::string root = tmp.path().toStdString() + "/root";
    ASSERT_EQ(runBuilder({"--root", QString::fromStdString(root), "--sets", ""}).exitCode, 0);
    QFile marker(QString::fromStdString(root + "/vqzaimu.ini"));
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly | QIODevice::Truncate));
    marker.write("kept");
    marker.close();
    const auto again = runBuilder({"--root", QString::fromStdString(root), "--sets", "corp12"});
    EXPECT_EQ(again.exitCode, 0) << again.err;
    EXPECT_EQ(readCp932(root + "/vqzaimu.ini"), "kept");
    EXPECT_FALSE(exists(root + "/data/0001"));
}

TEST(DataRootBuilder, RefusesAnUnknownDataSetWithoutLeavingAnything) {
    QTemporaryDir tmp;
    const std::string root = tmp.path().toStdString() + "/root";
    const auto run = runBuilder({"--root", QString::fromStdString(root), "--sets", "corp12,nonsense"});
    EXPECT_NE(run.exitCode, 0);
    EXPECT_NE(run.err.find("unknown data set nonsense"), std::string::npos) << run.err;
    EXPECT_FALSE(exists(root));
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size(), 0);
}

TEST(DataRootBuilder, VariantsForOlderDataSets) {
    QTemporaryDir tmp;
    const std::string root = tmp.path().toStdString() + "/root";
    const auto run = runBuilder({"--root", QString::fromStdString(root), "--sets", "corp11,noopt,stale"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string data = root + "/data";
    auto columns = [&](const std::string& set, const std::string& table, const std::string& names) {
        return queryLines(data + set + "/rarev.uvu",
                          "SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = '" + table +
                              "' AND RDB$FIELD_NAME IN (" + names + ");");
    };
    const std::string optional = "'TEIRITU250', 'TEIRITU200', 'SYUTOKUKAGAKUCHOSEI'";
    EXPECT_EQ(columns("/0001", "ACCDEF1", "'READ_ONLY'"), std::vector<std::string>{"0"});
    EXPECT_EQ(columns("/0001", "KS_SISAN", optional), std::vector<std::string>{"3"});
    EXPECT_EQ(columns("/0002", "KS_SISAN", optional), std::vector<std::string>{"0"});
    EXPECT_EQ(columns("/0002", "ACCDEF1", "'READ_ONLY'"), std::vector<std::string>{"1"});
    for (const char* set : {"/0001", "/0003"})
        EXPECT_EQ(queryLines(data + set + "/rarev.uvu", "SELECT MAJOR || '.' || MINOR1 || '.' || MINOR2 FROM ACCVERSION;"),
                  std::vector<std::string>{"11.1.0"}) << set;
    EXPECT_EQ(queryLines(data + "/vqaccdef.fdb", "SELECT REC || ' ' || VER_MAJOR || '.' || VER_MINOR1 || '.' || VER_MINOR2 "
                                                 "FROM DATALIST WHERE REC <= 3 ORDER BY REC;"),
              (std::vector<std::string>{"1 11.1.0", "2 12.0.0", "3 12.0.0"}));
}

} // namespace
