#include "platform/named_mutex.h"

#include "common/test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include <sys/stat.h>
#include <unistd.h>

using namespace zr;
using zr::test::ScopedEnv;
using zr::test::TempFolder;

namespace {

// Each test gets a runtime folder of its own, which child processes inherit.
struct MutexFolder {
    TempFolder dir;
    ScopedEnv env{"XDG_RUNTIME_DIR", dir.path()};
};

} // namespace

TEST(NamedMutex, ExistsExactlyWhileHeld) {
    MutexFolder folder;
    EXPECT_FALSE(NamedMutex::exists("ZARUMI_RENDO"));
    {
        NamedMutex first("ZARUMI_RENDO");
        EXPECT_TRUE(NamedMutex::exists("ZARUMI_RENDO"));
        EXPECT_FALSE(NamedMutex::exists("TORVELI000")); // another name is another mutex
        {
            NamedMutex second("ZARUMI_RENDO"); // joining an existing mutex does not block
            EXPECT_TRUE(NamedMutex::exists("ZARUMI_RENDO"));
        }
        EXPECT_TRUE(NamedMutex::exists("ZARUMI_RENDO")); // the first handle still holds it
    }
    EXPECT_FALSE(NamedMutex::exists("ZARUMI_RENDO"));
}

TEST(NamedMutex, AStaleLockFileNeverBlocks) {
    MutexFolder folder;
    std::ofstream(NamedMutex::lockFile("TORVELI_TOOLS")) << "left behind";
    EXPECT_FALSE(NamedMutex::exists("TORVELI_TOOLS"));
    NamedMutex m("TORVELI_TOOLS");
    EXPECT_TRUE(NamedMutex::exists("TORVELI_TOOLS"));
}

TEST(NamedMutex, NamesBecomeSafeFileNames) {
    MutexFolder folder;
    struct Case { const char* name; const char* file; };
    const Case cases[] = {
        {"ZARUMI_RENDO", "ZARUMI_RENDO.lock"},
        {"Global\\App-1.0", "Global%5CApp-1.0.lock"},
        {"../etc/x", "%2E.%2Fetc%2Fx.lock"},
        {"名前", "%E5%90%8D%E5%89%8D.lock"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(NamedMutex::lockFile(c.name), folder.dir.path() + "/" + c.file);
        NamedMutex m(c.name);
        EXPECT_TRUE(NamedMutex::exists(c.name));
    }
    EXPECT_FALSE(NamedMutex::exists("Global/App-1.0")); // a different name, a different file
}

TEST(NamedMutex, WithoutARuntimeFolderUsesAPrivateFolderBelowTmp) {
    ScopedEnv env("XDG_RUNTIME_DIR", std::nullopt);
    const std::string folder = NamedMutex::lockFolder();
    EXPECT_EQ(folder, "/tmp/zarumi-rendo-locks-" + std::to_string(getuid()));
    struct stat st{};
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, getuid());
    const std::string name = "zr-test-" + std::to_string(getpid());
    {
        NamedMutex m(name);
        EXPECT_TRUE(NamedMutex::exists(name));
    }
    EXPECT_FALSE(NamedMutex::exists(name));
    std::remove(NamedMutex::lockFile(name).c_str());
}

// Helper mode: holds a mutex and waits until its standard input closes or it is killed.
TEST(NamedMutexHelper, Hold) {
    if (!zr::test::helperMode("mutex"))
        GTEST_SKIP();
    NamedMutex m("ZARUMI_RENDO");
    std::printf("HOLDING\n");
    std::fflush(stdout);
    while (std::getchar() != EOF) {
    }
}

TEST(NamedMutex, ASecondProcessSeesItWhileTheFirstLivesAndNotAfterItIsKilled) {
    MutexFolder folder;
    QProcess holder;
    zr::test::startHelper(holder, "NamedMutexHelper.Hold", "mutex");
    ASSERT_TRUE(zr::test::readHelperLine(holder, "HOLDING")) << holder.readAllStandardError().toStdString();

    EXPECT_TRUE(NamedMutex::exists("ZARUMI_RENDO"));
    holder.kill(); // SIGKILL: no destructor, no clean-up; the lock file stays behind
    ASSERT_TRUE(holder.waitForFinished(30000));
    EXPECT_EQ(holder.exitStatus(), QProcess::CrashExit);

    EXPECT_TRUE(std::filesystem::exists(NamedMutex::lockFile("ZARUMI_RENDO")));
    EXPECT_FALSE(NamedMutex::exists("ZARUMI_RENDO"));
    NamedMutex next("ZARUMI_RENDO"); // the next start is not blocked
    EXPECT_TRUE(NamedMutex::exists("ZARUMI_RENDO"));
}

TEST(NamedMutex, ProcessesShareAMutexAndANormalEndReleasesOnlyTheirHold) {
    MutexFolder folder;
    QProcess holder;
    zr::test::startHelper(holder, "NamedMutexHelper.Hold", "mutex");
    ASSERT_TRUE(zr::test::readHelperLine(holder, "HOLDING"));
    EXPECT_TRUE(NamedMutex::exists("ZARUMI_RENDO"));
    {
        NamedMutex mine("ZARUMI_RENDO"); // joins while the other process holds it
        holder.closeWriteChannel();      // the helper ends normally
        ASSERT_TRUE(holder.waitForFinished(30000));
        EXPECT_EQ(holder.exitCode(), 0);
        EXPECT_TRUE(NamedMutex::exists("ZARUMI_RENDO")); // still held here
    }
    EXPECT_FALSE(NamedMutex::exists("ZARUMI_RENDO"));
}
