// The end of a process that used the engine: the shutdown at the end of main hands the exit code back,
// and a shutdown that never returns cannot keep a process alive whose work has ended.
#include "common/fb_test_env.h"

#include "platform/fb/environment.h"
#include "platform/fb/services.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

using namespace zr::fb;
namespace te = zr::fb::testenv;

namespace {

// What the child does before its end: `engine` attaches, backs a database up and lists its limbo
// transactions through this process's engine, as a program does before it ends.
void workWithTheEngine()
{
    te::useBuildRoot();
    static te::DbFolder folder;
    Database db;
    te::createDatabase(db, folder.file("end.fdb"), {"CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY)"});
    db.disconnect();
    Services services("", "CORVEL", "tamrox");
    BackupOptions quiet;
    quiet.verbose = false;
    services.backup(folder.file("end.fdb"), folder.file("end.fbk"), quiet);
    services.limboTransactions(folder.file("end.fdb"));
}

} // namespace

// Run only as the child of the next test: ends through endWithEngineShutdown as ZR_END_CHILD says,
// printing what main would go on with after it.
TEST(EngineShutdownChild, Ends)
{
    const char* kind = std::getenv("ZR_END_CHILD");
    if (!kind)
        GTEST_SKIP() << "run by EngineShutdown.TheProcessEndsWithItsCodeWhateverTheShutdownDoes";
    const std::string k = kind;
    int rc = -1;
    if (k == "engine") {
        workWithTheEngine();
        rc = endWithEngineShutdown(7);
    } else if (k == "returns") {
        rc = endWithEngineShutdown(7, std::chrono::seconds(20), [] {});
    } else if (k == "never") {
        std::fputs("WRITTEN BEFORE", stdout);   // left in the buffer: the early end must still write it
        std::mutex m;
        std::condition_variable never;
        rc = endWithEngineShutdown(7, std::chrono::milliseconds(300), [&] {
            std::unique_lock<std::mutex> lock(m);
            never.wait(lock, [] { return false; });
        });
    }
    std::printf("\nRETURNED %d\n", rc);
    std::fflush(stdout);
    std::exit(rc);   // as main returning it: the exit handlers of the engine's modules run after the shutdown
}

TEST(EngineShutdown, TheProcessEndsWithItsCodeWhateverTheShutdownDoes)
{
    struct Case {
        const char* kind;
        bool returns;     // main goes on after the shutdown
        qint64 withinMs;  // the child has ended by then
    };
    const Case cases[] = {
        {"returns", true, 60000},
        {"never", false, 60000},   // the 300 ms limit, then the end at once
        {"engine", true, 120000},  // the real engine, after a backup and a service query
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("ZR_END_CHILD", c.kind);
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=EngineShutdownChild.Ends"});
        ASSERT_TRUE(child.waitForStarted());
        ASSERT_TRUE(child.waitForFinished(static_cast<int>(c.withinMs))) << "the child did not end";
        const std::string out = child.readAll().toStdString();
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << out;
        EXPECT_EQ(child.exitCode(), 7) << out;
        EXPECT_EQ(out.find("RETURNED 7") != std::string::npos, c.returns) << out;
        if (!c.returns) {
            EXPECT_NE(out.find("WRITTEN BEFORE"), std::string::npos) << out;
            EXPECT_NE(out.find("the database engine did not shut down within 300 ms"), std::string::npos) << out;
        }
    }
}
