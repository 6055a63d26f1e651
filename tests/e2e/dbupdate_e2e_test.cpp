// The update dialog as a new user meets it, through the form host: a data set one step behind, the
// dialog listing that step, the agreement ticked by Space and the run started by F12; the data set,
// its catalogue row and the data root afterwards.
#include "common/build_dirs.h"
#include "e2e/dbupdate_walk.h"
#include "e2e/e2e_screen.h"
#include "e2e/e2e_support.h"
#include "common/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

namespace zr::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(DbUpdateE2E, VersionStepRunsByKeysAndLeavesTheNewVersionEverywhere) {
    ASSERT_FALSE(display().empty());
    test::TempFolder tmp;
    const std::string base = tmp / "base";
    // An old data set, so that its objects do not contradict the version it is given: a current one said
    // to be 0.1.5 reads as damaged version information and is offered no step.
    ASSERT_TRUE(copyBuiltRoot(base, {"--sets", "corp12", "--sets-at", "0.1.0"}));
    const UpdateRoot r = firstDataSet(base);
    ASSERT_FALSE(r.folder.empty());
    isql(r.dataDb, "UPDATE ACCVERSION SET MAJOR=0,MINOR1=1,MINOR2=5 WHERE REC=1; COMMIT;");
    isql(r.sysDb, "UPDATE DATALIST SET VER_MAJOR=0,VER_MINOR1=1,VER_MINOR2=5 WHERE REC=1; COMMIT;");

    EXPECT_EQ(runUpdate(tmp.path(), base, {"--dbupdate", "1", "--folder", QString::fromStdString(r.folder), "--to", "0.2.0"},
                        {"space", "F12"}),
              (std::vector<std::string>{"result=1 version=0.2.0"}));
    const std::vector<std::string> version = lines(QByteArray::fromStdString(
        isql(r.dataDb, "SELECT MAJOR || '.' || MINOR1 || '.' || MINOR2 || ' ' || MEMO FROM ACCVERSION;")));
    ASSERT_EQ(version.size(), 1u);
    EXPECT_TRUE(std::regex_match(version[0], std::regex(R"(0\.2\.0 \d{4}/\d\d/\d\d \d\d:\d\d:\d\d)")))
        << version[0];
    EXPECT_EQ(catalogueVersion(r.sysDb), (std::vector<std::string>{"0.2.0"}));
    EXPECT_FALSE(fs::exists(r.root + "/temp/dataup.fbk"));
    EXPECT_FALSE(fs::exists(r.root + "/temp/dataup.run"));
}

// The oldest corporation data set brought through the fixed-asset step and the steps that write the
// reconciliation procedures, the audit items, the cash-flow master, the dictionaries' triggers
// and the prior-year repair, by keys from the dialog.
TEST(DbUpdateE2E, DataSetStepsFromReconciliationToPriorYearRepair) {
    ASSERT_FALSE(display().empty());
    test::TempFolder tmp;
    const std::string base = tmp / "base";
    ASSERT_TRUE(copyBuiltRoot(base, {"--sets", "corp12", "--sets-at", "0.1.0"}));
    const UpdateRoot r = firstDataSet(base);
    ASSERT_FALSE(r.folder.empty());
    isql(r.dataDb, "INSERT INTO CASHFMST (CM_REC, CM_NAME1) VALUES (500, 'old'); COMMIT;");

    EXPECT_EQ(runUpdate(tmp.path(), base, {"--dbupdate", "1", "--folder", QString::fromStdString(r.folder), "--to", "0.2.1"},
                        {"space", "F12"}),
              (std::vector<std::string>{"result=1 version=0.2.1"}));
    EXPECT_EQ(lines(QByteArray::fromStdString(isql(
                  r.dataDb, "SELECT MAJOR || '.' || MINOR1 || '.' || MINOR2 || ' ' || (SELECT COUNT(*) FROM CASHFMST) "
                            "|| ' ' || (SELECT COUNT(*) FROM CASHFMKU) || ' ' || (SELECT COUNT(*) FROM KANSA) FROM "
                            "ACCVERSION;"))),
              (std::vector<std::string>{"0.2.1 102 502 1"}));
    EXPECT_EQ(catalogueVersion(r.sysDb), (std::vector<std::string>{"0.2.1"}));
    EXPECT_FALSE(fs::exists(r.root + "/temp/dataup.fbk"));
    EXPECT_FALSE(fs::exists(r.root + "/temp/dataup.run"));
}

// The account group code step by keys, on a data set the earlier steps brought to 0.2.1 through the
// same dialog: the data set, its account master and its catalogue row afterwards.
TEST(DbUpdateE2E, AccountGroupCodeStepOnADataSetAt021) {
    ASSERT_FALSE(display().empty());
    test::TempFolder tmp;
    const std::string base = tmp / "base";
    ASSERT_TRUE(copyBuiltRoot(base, {"--sets", "corp12", "--sets-at", "0.1.0"}));
    const UpdateRoot r = firstDataSet(base);
    ASSERT_FALSE(r.folder.empty());
    const QString folder = QString::fromStdString(r.folder);
    ASSERT_EQ(runUpdate(tmp.path(), base, {"--dbupdate", "1", "--folder", folder, "--to", "0.2.1"}, {"space", "F12"}),
              (std::vector<std::string>{"result=1 version=0.2.1"}));

    EXPECT_EQ(runUpdate(tmp.path(), base, {"--dbupdate", "1", "--folder", folder, "--to", "0.2.2"}, {"space", "F12"}),
              (std::vector<std::string>{"result=1 version=0.2.2"}));
    EXPECT_EQ(lines(QByteArray::fromStdString(isql(
                  r.dataDb, "SELECT MAJOR || '.' || MINOR1 || '.' || MINOR2 || ' ' || (SELECT COUNT(*) FROM KAMOKUMST "
                            "WHERE GROUPM0 IS DISTINCT FROM GROUPM1) || ' ' || (SELECT COUNT(*) FROM AO_RISI) FROM "
                            "ACCVERSION;"))),
              (std::vector<std::string>{"0.2.2 0 2"}));
    EXPECT_EQ(catalogueVersion(r.sysDb), (std::vector<std::string>{"0.2.2"}));
    EXPECT_FALSE(fs::exists(r.root + "/temp/dataup.fbk"));
    EXPECT_FALSE(fs::exists(r.root + "/temp/dataup.run"));
}

// The system update of the form host, F12 in the dialog when it is expected; what the host printed.
std::vector<std::string> runSystemUpdate(const test::TempFolder& tmp, const std::string& base, const QStringList& args,
                                         bool dialogShown) {
    return runUpdate(tmp.path(), base, args, dialogShown ? std::vector<std::string>{"F12"} : std::vector<std::string>{});
}

// The system database at the oldest version: the first ten system steps run from the dialog by keys,
// and the next start finds nothing to do.
TEST(DbUpdateE2E, SystemStepsFromTheOldestSystemDatabase) {
    ASSERT_FALSE(display().empty());
    test::TempFolder tmp;
    const std::string base = tmp / "base";
    ASSERT_TRUE(copyBuiltRoot(base, {"--sets", "corp12", "--system-at", "0.3.0"}));
    const std::string sysDb = base + "/quenda/zuvudizizav/data/vqaccdef.fdb";
    const auto run = [&](bool dialogShown) {
        return runSystemUpdate(tmp, base, {"--dbupdate", "0", "--to", "5.0.0"}, dialogShown);
    };
    EXPECT_EQ(run(true), (std::vector<std::string>{"result=1 version=5.0.0"}));
    EXPECT_EQ(lines(QByteArray::fromStdString(isql(
                  sysDb, "SELECT CAST(LIST(MAJOR || '.' || MINOR1 || '.' || MINOR2, ' ') AS VARCHAR(200)) FROM VERSION;"))),
              (std::vector<std::string>{"0.3.0 0.3.1 0.3.2 0.3.3 1.0.1 3.0.0 3.0.5 3.0.7 4.0.0 4.0.2 5.0.0"}));
    EXPECT_EQ(run(false), (std::vector<std::string>{"result=0 version=5.0.0"}));
}

// Every system step from the oldest system database, then the data-set selection on the same root
// reads the catalogue with its new columns without a word.
TEST(DbUpdateE2E, SystemStepsToTheCurrentSchemaThenTheSelection) {
    ASSERT_FALSE(display().empty());
    test::TempFolder tmp;
    const std::string base = tmp / "base";
    ASSERT_TRUE(copyBuiltRoot(base, {"--sets", "corp12", "--system-at", "0.3.0"}));
    // The installation's script files lie beside its program folder.
    ASSERT_TRUE(installLayout(base, {"scripts"}));
    const std::string sysDb = base + "/quenda/zuvudizizav/data/vqaccdef.fdb";
    EXPECT_EQ(runSystemUpdate(tmp, base, {"--dbupdate", "0"}, true),
              (std::vector<std::string>{"result=1 version=12.0.0"}));
    EXPECT_EQ(lines(QByteArray::fromStdString(isql(
                  sysDb, "SELECT CAST(LIST(MAJOR || '.' || MINOR1 || '.' || MINOR2, ' ') AS VARCHAR(300)) FROM VERSION;"))),
              (std::vector<std::string>{"0.3.0 0.3.1 0.3.2 0.3.3 1.0.1 3.0.0 3.0.5 3.0.7 4.0.0 4.0.2 5.0.0 7.0.0 7.0.4 "
                                        "8.0.0 8.0.2 9.0.4 10.0.4 11.0.1 12.0.0"}));
    isql(sysDb, "UPDATE DATALIST SET READ_ONLY=1, CLOUD=1 WHERE REC=1; COMMIT;");

    QProcessEnvironment env = programEnvironment(tmp / "run", base);
    const std::string journal = tmp / "boxes.txt";
    env.insert("ZARUMI_BOX_JOURNAL", QString::fromStdString(journal));
    QProcess host;
    host.setProcessEnvironment(env);
    host.start(QString::fromStdString(formHostPath()), {"XqDataSenkaku", "SyoriType=0"});
    ASSERT_TRUE(host.waitForStarted());
    const auto login = waitForWindow("^ログイン$", 60s);
    ASSERT_TRUE(login) << "the host's login";
    logIn(*login);
    const auto dialog = waitForWindow("^データ選択$", 60s);
    ASSERT_TRUE(dialog) << "the selection dialog";
    waitUntilStill(*dialog);
    std::ifstream boxes(journal, std::ios::binary);
    std::stringstream shown;
    shown << boxes.rdbuf();
    EXPECT_EQ(shown.str(), "") << "a box over the catalogue";
    keys(*dialog, {"Escape"});
    ASSERT_TRUE(host.waitForFinished(60000));
    const std::vector<std::string> out = lines(host.readAllStandardOutput());
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].substr(0, out[0].find(' ')), "result=2");
}

} // namespace
} // namespace zr::e2e
