// The installed layout as `cmake --install` makes it: the program starts from it, and the update of the
// oldest data set runs from it to the current version with the scripts, the engine root and the
// settings file the installation holds (the installed form host, nothing of the build's named).
#include "e2e/dbupdate_walk.h"
#include "e2e/e2e_support.h"
#include "common/test_support.h"

#include <gtest/gtest.h>

#include <QProcess>

#include <filesystem>

namespace zr::e2e {
namespace {

namespace fs = std::filesystem;

TEST(InstalledLayoutE2E, TheOldestDataSetUpdatesToTheCurrentVersionFromAnInstallation) {
    ASSERT_FALSE(display().empty());
    test::TempFolder tmp;
    const std::string prefix = tmp / "installed";
    ASSERT_TRUE(installLayout(prefix));
    ASSERT_TRUE(installLayout(prefix, {"testhosts"}));
    for (const char* part : {"program/zarumi_rendo", "program/libzr_icu_lookup.so", "program/AppInfo.ini",
                             "firebird/firebird.conf",
                             "firebird/plugins/udr/libzarumi_fileops.so", "init/velmora_empty_data.sql",
                             "sql/1200/vqzup01.sql", "sql/1200/sysup01.sql"})
        EXPECT_TRUE(fs::exists(prefix + "/" + part)) << part;
    EXPECT_FALSE(fs::exists(prefix + "/firebird/lock"));

    // The installed program answers from its own folder.
    QProcess version;
    version.start(QString::fromStdString(prefix + "/program/zarumi_rendo"), {"--version"});
    ASSERT_TRUE(version.waitForFinished(30000));
    EXPECT_EQ(version.exitCode(), 0);
    EXPECT_EQ(version.readAllStandardOutput().toStdString(), "zarumi_rendo 12.0.0\n");

    const std::string base = tmp / "base";
    ASSERT_TRUE(copyBuiltRoot(base, {"--sets", "corp12", "--sets-at", "0.1.0"}));
    const UpdateRoot r = firstDataSet(base);
    ASSERT_FALSE(r.folder.empty());
    ASSERT_EQ(dataSetVersion(r.dataDb), "0.1.0");
    // The data root's own, not the build's: the engine root, the program folder (AppInfo.ini) and the
    // script folder are the installation's, found beside the installed host.
    QProcessEnvironment env = programEnvironment(tmp / "run", base);
    for (const char* name : {"FIREBIRD", "FIREBIRD_LOCK", "ZARUMI_PROGRAM_DIR"})
        env.remove(name);
    EXPECT_EQ(runUpdateOf(prefix + "/program/zarumi_test_form_host", env,
                          {"--dbupdate", "1", "--folder", QString::fromStdString(r.folder)}, {"space", "F12"}),
              (std::vector<std::string>{"result=1 version=12.0.0"}));
    EXPECT_EQ(dataSetVersion(r.dataDb), "12.0.0");
    EXPECT_EQ(catalogueVersion(r.sysDb), (std::vector<std::string>{"12.0.0"}));
    EXPECT_FALSE(fs::exists(r.root + "/temp/dataup.fbk"));
    // The engine's lock files went to the installation's root, none to the build's.
    EXPECT_TRUE(fs::exists(prefix + "/firebird/lock"));
}

} // namespace
} // namespace zr::e2e
