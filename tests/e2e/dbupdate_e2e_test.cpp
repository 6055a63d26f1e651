// The update dialog as a new user meets it, through the form host: a data set one step behind, the
// dialog listing that step, the agreement ticked by Space and the run started by F12; the data set,
// its catalogue row and the data root afterwards.
#include "e2e/e2e_support.h"
#include "platform/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

namespace zr::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(DbUpdateE2E, VersionStepRunsByKeysAndLeavesTheNewVersionEverywhere) {
    ASSERT_FALSE(display().empty());
    test::TempFolder tmp;
    const std::string base = tmp / "base";
    ASSERT_TRUE(copyBuiltRoot(base, {"--sets", "corp12"}));
    const std::string root = base + "/quenda/zuvudizizav";
    const std::string sysDb = root + "/data/vqaccdef.fdb";
    const std::vector<std::string> folder = lines(QByteArray::fromStdString(
        isql(sysDb, "SELECT PASNAME FROM DATALIST WHERE REC=1;")));
    ASSERT_EQ(folder.size(), 1u);
    const std::string dataDb = folder[0] + "/rarev.uvu";
    isql(dataDb, "UPDATE ACCVERSION SET MAJOR=0,MINOR1=1,MINOR2=5 WHERE REC=1; COMMIT;");
    isql(sysDb, "UPDATE DATALIST SET VER_MAJOR=0,VER_MINOR1=1,VER_MINOR2=5 WHERE REC=1; COMMIT;");

    QProcess host;
    host.setProcessEnvironment(programEnvironment(tmp.path(), base));
    host.start(QString::fromStdString(formHostPath()),
               {"--dbupdate", "1", "--folder", QString::fromStdString(folder[0]), "--to", "0.2.0"});
    ASSERT_TRUE(host.waitForStarted());
    const auto login = waitForWindow("^ログイン$", 60s);
    ASSERT_TRUE(login) << "the host's login";
    logIn(*login);
    const auto dialog = waitForWindow("^データベースの更新$", 60s);
    ASSERT_TRUE(dialog) << "the update dialog";
    keys(*dialog, {"space", "F12"});
    ASSERT_TRUE(host.waitForFinished(120000));
    EXPECT_EQ(host.exitCode(), 0);
    EXPECT_EQ(lines(host.readAllStandardOutput()), (std::vector<std::string>{"result=1 version=0.2.0"}));

    const std::vector<std::string> version = lines(QByteArray::fromStdString(
        isql(dataDb, "SELECT MAJOR || '.' || MINOR1 || '.' || MINOR2 || ' ' || MEMO FROM ACCVERSION;")));
    ASSERT_EQ(version.size(), 1u);
    EXPECT_TRUE(std::regex_match(version[0], std::regex(R"(0\.2\.0 \d{4}/\d\d/\d\d \d\d:\d\d:\d\d)")))
        << version[0];
    EXPECT_EQ(lines(QByteArray::fromStdString(isql(
                  sysDb, "SELECT VER_MAJOR || '.' || VER_MINOR1 || '.' || VER_MINOR2 FROM DATALIST WHERE REC=1;"))),
              (std::vector<std::string>{"0.2.0"}));
    EXPECT_FALSE(fs::exists(root + "/temp/dataup.fbk"));
    EXPECT_FALSE(fs::exists(root + "/temp/dataup.run"));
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
        QProcess host;
        host.setProcessEnvironment(programEnvironment(tmp.path(), base));
        host.start(QString::fromStdString(formHostPath()), {"--dbupdate", "0", "--to", "5.0.0"});
        EXPECT_TRUE(host.waitForStarted());
        const auto login = waitForWindow("^ログイン$", 60s);
        EXPECT_TRUE(login) << "the host's login";
        if (!login) {
            host.kill();
            host.waitForFinished();
            ADD_FAILURE() << host.readAllStandardOutput().toStdString() << host.readAllStandardError().toStdString();
            return std::vector<std::string>{};
        }
        logIn(*login);
        if (dialogShown) {
            const auto dialog = waitForWindow("^データベースの更新$", 60s);
            EXPECT_TRUE(dialog) << "the update dialog";
            if (dialog)
                keys(*dialog, {"F12"});
        }
        EXPECT_TRUE(host.waitForFinished(300000));
        EXPECT_EQ(host.exitCode(), 0);
        return lines(host.readAllStandardOutput());
    };
    EXPECT_EQ(run(true), (std::vector<std::string>{"result=1 version=5.0.0"}));
    EXPECT_EQ(lines(QByteArray::fromStdString(isql(
                  sysDb, "SELECT CAST(LIST(MAJOR || '.' || MINOR1 || '.' || MINOR2, ' ') AS VARCHAR(200)) FROM VERSION;"))),
              (std::vector<std::string>{"0.3.0 0.3.1 0.3.2 0.3.3 1.0.1 3.0.0 3.0.5 3.0.7 4.0.0 4.0.2 5.0.0"}));
    EXPECT_EQ(run(false), (std::vector<std::string>{"result=0 version=5.0.0"}));
}

} // namespace
} // namespace zr::e2e
