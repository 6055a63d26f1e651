/*
 * Tests the folder-path helpers. The lexical normaliser turns relative or empty input into paths
 * under the current directory. Each standard folder can be overridden by its environment variable
 * or otherwise comes from Qt's standard locations. The program and installation folders derive
 * from the executable. The system-folder check matches whole normalised paths. The per-process
 * private work folder is private to its owner and survives a concurrent sweep of dead processes'
 * folders, and is removed at exit. The last two properties need a second process, so helper tests
 * run in a child started with a mode name and report through tagged stdout lines.
 */
#include "platform/paths.h"

#include "common/test_support.h"

#include <QStandardPaths>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include <sys/stat.h>
#include <unistd.h>

using namespace zr;
using zr::test::ScopedEnv;

TEST(Paths, NormalizeResolvesLexically) {
    const std::string cwd = std::filesystem::current_path().string();
    struct Case { const char* in; std::string out; };
    // Only lexical rules apply: `..` above the root stays at the root, repeated slashes collapse,
    // and a relative, `.` or empty input is taken from the current directory.
    const Case cases[] = {
        {"/", "/"},
        {"//", "/"},
        {"/a/b/", "/a/b"},
        {"/a//b///c", "/a/b/c"},
        {"/a/./b/.", "/a/b"},
        {"/a/b/../c", "/a/c"},
        {"/a/b/../../..", "/"},
        {"/../x", "/x"},
        {"/a/b/..", "/a"},
        {"/データ/年度/", "/データ/年度"},
        {"rel/x/", paths::normalize(cwd + "/rel/x")},
        {".", paths::normalize(cwd)},
        {"", paths::normalize(cwd)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(paths::normalize(c.in), c.out);
    }
}

TEST(Paths, EnvironmentOverridesComeBackNormalised) {
    struct Case { const char* variable; std::function<std::string()> lookup; };
    const Case cases[] = {
        {"ZARUMI_PROGRAM_DIR", paths::programDir}, {"ZARUMI_DATA_ROOT", paths::dataRoot},
        {"ZARUMI_DOCUMENTS", paths::documentsDir}, {"ZARUMI_TEMP", paths::tempDir},
        {"ZARUMI_APPDATA", paths::appDataDir},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.variable);
        {
            // The override value is returned normalised, with the double slash and trailing slash
            // removed.
            ScopedEnv env(c.variable, std::string("/srv/zr//folder/"));
            EXPECT_EQ(c.lookup(), "/srv/zr/folder");
        }
        {
            // With an empty value the lookup must fall back to its default, which is neither empty
            // nor the override used just above.
            ScopedEnv env(c.variable, std::string(""));  // an empty value counts as not set
            EXPECT_NE(c.lookup(), "");
            EXPECT_NE(c.lookup(), "/srv/zr/folder");
        }
    }
}

TEST(Paths, DefaultsComeFromTheStandardLocations) {
    ScopedEnv a("ZARUMI_DATA_ROOT", std::nullopt), b("ZARUMI_DOCUMENTS", std::nullopt),
        c("ZARUMI_TEMP", std::nullopt), d("ZARUMI_APPDATA", std::nullopt);
    const auto std = [](QStandardPaths::StandardLocation l) {
        return paths::normalize(QStandardPaths::writableLocation(l).toStdString());
    };
    // Only the data root adds a sub-folder to its standard location; the temporary folder follows
    // TMPDIR when no override is set, as Qt's temp location does on Unix.
    EXPECT_EQ(paths::dataRoot(), std(QStandardPaths::GenericDataLocation) + "/zarumi-rendo");
    EXPECT_EQ(paths::documentsDir(), std(QStandardPaths::DocumentsLocation));
    EXPECT_EQ(paths::tempDir(), std(QStandardPaths::TempLocation));
    EXPECT_EQ(paths::appDataDir(), std(QStandardPaths::GenericDataLocation));
    {
        ScopedEnv tmp("TMPDIR", std::string("/var/tmp/"));
        EXPECT_EQ(paths::tempDir(), "/var/tmp");
    }
}

TEST(Paths, ProgramFolderIsTheExecutablesAndInstallationItsParent) {
    ScopedEnv env("ZARUMI_PROGRAM_DIR", std::nullopt);
    const std::string exeDir = paths::normalize(std::filesystem::read_symlink("/proc/self/exe").parent_path().string());
    EXPECT_EQ(paths::programDir(), exeDir);
    EXPECT_EQ(paths::installDir(), paths::normalize(exeDir + "/.."));

    // setProgramDir replaces the executable's folder, and the environment variable beats both;
    // installDir is always the parent of whatever programDir answers. Passing an empty string goes
    // back to the executable's folder.
    paths::setProgramDir("/opt/zarumi-rendo/bin/");
    EXPECT_EQ(paths::programDir(), "/opt/zarumi-rendo/bin");
    EXPECT_EQ(paths::installDir(), "/opt/zarumi-rendo");
    {
        ScopedEnv over("ZARUMI_PROGRAM_DIR", std::string("/usr/lib/zr/bin"));  // the environment wins
        EXPECT_EQ(paths::programDir(), "/usr/lib/zr/bin");
        EXPECT_EQ(paths::installDir(), "/usr/lib/zr");
    }
    paths::setProgramDir("");
    EXPECT_EQ(paths::programDir(), exeDir);
}

TEST(Paths, SystemFoldersAreRecognisedAfterNormalising) {
    ScopedEnv root("ZARUMI_DATA_ROOT", std::string("/srv/zr-data"));
    ScopedEnv home("HOME", std::string("/home/keiri"));
    struct Case { const char* path; bool system; };
    // Matching is on the whole normalised path: /usr/../usr and /tmp/. count, but folders below a
    // system folder such as /tmp/work or /usr/local do not, and /etcetera is not taken for /etc.
    // The home folder and the data root come from HOME and ZARUMI_DATA_ROOT as set above.
    const Case cases[] = {
        {"/", true}, {"//", true}, {"/etc/", true}, {"/usr/../usr", true}, {"/var", true},
        {"/home", true}, {"/tmp/.", true}, {"/lib64", true}, {"/proc", true}, {"", true},
        {"/home/keiri", true}, {"/home/keiri/", true},        // the user's home
        {"/srv/zr-data", true}, {"/srv/zr-data/x/..", true},  // the data root itself
        {"/srv", true},
        {"/home/keiri/data", false}, {"/srv/zr-data/quenda", false}, {"/tmp/work", false},
        {"/usr/local", false}, {"/etcetera", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(paths::isSystemFolder(c.path), c.system);
    }
    // A protected folder is matched exactly after normalising, so its contents stay unprotected.
    paths::addProtectedFolder("/srv/zr-data/quenda/zuvudizizav/");
    EXPECT_TRUE(paths::isSystemFolder("/srv/zr-data/quenda/zuvudizizav"));
    EXPECT_FALSE(paths::isSystemFolder("/srv/zr-data/quenda/zuvudizizav/data"));
}

TEST(Paths, PrivateWorkFolderIsTheProcesssOwn) {
    const std::string dir = paths::privateWorkDir();
    struct stat st{};
    ASSERT_EQ(stat(dir.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // Only the owner may enter the folder; the same path comes back on every call within the
    // process.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, getuid());
    EXPECT_EQ(paths::privateWorkDir(), dir);  // one folder for the whole process
    EXPECT_EQ(dir.back() == '/', false);
}

// Helper mode: prints its private work folder with a file in it and ends normally.
TEST(PathsHelper, PrintWorkDir) {
    if (!zr::test::helperMode("workdir"))
        GTEST_SKIP();
    const std::string dir = paths::privateWorkDir();
    // The file makes the folder non-empty, so the removal at exit has to take contents too.
    FILE* f = std::fopen((dir + "/work.tmp").c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    std::printf("WORKDIR=%s\n", dir.c_str());
    std::fflush(stdout);
}

// Helper mode: makes its private work folder again and again (removing the last one each time) and
// prints how many of them were gone by the time the making had ended.
TEST(PathsHelper, MakeWorkDirsInALoop) {
    if (!zr::test::helperMode("workdirloop"))
        GTEST_SKIP();
    std::printf("MAKING\n");
    std::fflush(stdout);
    int lost = 0;
    // Each pass deletes the folder, so the next privateWorkDir call has to make it again; a folder
    // missing right after being made counts as lost, which is what a concurrent sweep taking it
    // would cause.
    for (int i = 0; i < 2000; ++i) {
        const std::string dir = paths::privateWorkDir();
        if (!std::filesystem::is_directory(dir))
            ++lost;
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    std::printf("LOST=%d\n", lost);
    std::fflush(stdout);
}

// A start-up that tidies the folders of dead processes while another process makes its folder never
// takes that folder away from it.
TEST(Paths, RemovalOfDeadWorkFoldersSparesOneBeingMade) {
    zr::test::TempFolder temp;
    ScopedEnv env("ZARUMI_TEMP", temp.path());
    QProcess child;
    zr::test::startHelper(child, "PathsHelper.MakeWorkDirsInALoop", "workdirloop");
    ASSERT_TRUE(zr::test::readHelperLine(child, "MAKING"));
    // MAKING is read before sweeping, so every sweep overlaps the child's loop; waitForFinished(0)
    // only polls, letting the sweep repeat until the child exits.
    while (!child.waitForFinished(0))
        paths::removeDeadWorkDirs();
    const auto lost = zr::test::readHelperLine(child, "LOST=");
    ASSERT_TRUE(lost);
    EXPECT_EQ(*lost, "0");
    EXPECT_EQ(child.exitCode(), 0);
    EXPECT_TRUE(std::filesystem::is_empty(temp.path()));
}

TEST(Paths, PrivateWorkFolderIsRemovedWhenTheProcessEnds) {
    zr::test::TempFolder temp;
    ScopedEnv env("ZARUMI_TEMP", temp.path());
    QProcess child;
    zr::test::startHelper(child, "PathsHelper.PrintWorkDir", "workdir");
    const auto dir = zr::test::readHelperLine(child, "WORKDIR=");
    ASSERT_TRUE(dir);
    ASSERT_TRUE(child.waitForFinished(30000));
    EXPECT_EQ(child.exitCode(), 0);
    // The child used the temporary folder set here, and its folder is gone after a normal exit,
    // leaving the temporary folder empty.
    EXPECT_EQ(dir->rfind(temp.path() + "/", 0), 0u) << *dir;  // below the temporary folder
    EXPECT_FALSE(std::filesystem::exists(*dir));
    EXPECT_TRUE(std::filesystem::is_empty(temp.path()));
}
