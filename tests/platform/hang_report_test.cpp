#include "platform/test_support.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace zr::test {
namespace {

// Helper: a test that outlasts a short report time, with a process of its own started below it.
TEST(HangReportChild, WaitsWithAProcessOfItsOwn) {
    const char* mode = std::getenv("ZR_HELPER");
    if (!mode || std::string(mode) != "hang")
        GTEST_SKIP() << "runs only as the child of the hang report test";
    QProcess below;
    below.start(QStringLiteral("sleep"), {QStringLiteral("60")});
    ASSERT_TRUE(below.waitForStarted(10000));
    std::printf("BELOW %lld\n", static_cast<long long>(below.processId()));
    std::fflush(stdout);
    // Where a report is expected, the test lives until its parent has read the stacks of both processes:
    // under load the debugger can take longer than any fixed wait, and the report dies with the test.
    if (const char* release = std::getenv("ZR_HANG_RELEASE")) {
        for (int i = 0; i < 1200 && !std::filesystem::exists(release); ++i)
            QThread::msleep(100);
    } else {
        QThread::sleep(5);
    }
    below.kill();
    below.waitForFinished(10000);
}

TEST(HangReport, ShowsTheRunningTestAndTheStacksOfItsProcessesOnlyWhenAsked) {
    struct Case {
        std::optional<std::string> seconds;
        bool reported;
    };
    for (const Case& c : std::vector<Case>{{"1", true}, {std::nullopt, false}, {"0", false}}) {
        SCOPED_TRACE(c.seconds.value_or("(unset)"));
        ScopedEnv env("ZR_TEST_HANG_REPORT", c.seconds);
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        const std::string release = folder.filePath(QStringLiteral("release")).toStdString();
        ScopedEnv releaseEnv("ZR_HANG_RELEASE", c.reported ? std::optional<std::string>(release) : std::nullopt);
        QProcess child;
        startHelper(child, "HangReportChild.WaitsWithAProcessOfItsOwn", "hang");
        const auto below = readHelperLine(child, "BELOW ");
        ASSERT_TRUE(below) << child.readAllStandardError().toStdString();
        const std::string parent = std::to_string(child.processId());
        std::string err;
        if (c.reported) {
            // Read until the second process's stack has come, then let the test end.
            const std::string lastHeader = "== hang report: stacks of process " + *below + " (";
            QElapsedTimer waited;
            waited.start();
            for (;;) {
                err += child.readAllStandardError().toStdString();
                const auto at = err.find(lastHeader);
                if ((at != std::string::npos && err.find("\n#0 ", at) != std::string::npos) ||
                    child.state() == QProcess::NotRunning || waited.elapsed() > 120000)
                    break;
                child.waitForReadyRead(200);
            }
            std::ofstream(release).put('\n');
        }
        ASSERT_TRUE(child.waitForFinished(120000));
        err += child.readAllStandardError().toStdString();
        EXPECT_EQ(child.exitCode(), 0) << "the report stopped the test: " << err;
        const bool running =
            err.find("== hang report: HangReportChild.WaitsWithAProcessOfItsOwn still running after 1 s") != std::string::npos;
        EXPECT_EQ(running, c.reported) << err;
        if (!c.reported) {
            EXPECT_EQ(err.find("== hang report"), std::string::npos) << err;
            continue;
        }
        // Both processes, each with the debugger's stack of its threads.
        for (const std::string& pid : {parent, *below}) {
            const auto at = err.find("== hang report: stacks of process " + pid + " (");
            ASSERT_NE(at, std::string::npos) << pid << "\n" << err;
            const std::string stacks = err.substr(at, err.find("== hang report", at + 1) - at);
            EXPECT_NE(stacks.find("\n#0 "), std::string::npos) << "no stack for " << pid << "\n" << err;
        }
        EXPECT_NE(err.find("(/usr/bin/sleep)"), std::string::npos) << err;
    }
}

} // namespace
} // namespace zr::test
