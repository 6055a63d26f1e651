#include "common/hang_report.h"
#include "common/test_support.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace zr::test {
namespace {

// The helper's process below it starts before main, and so before the report's clock: however slowly
// the helper starts on a loaded machine, that process is there when the first report comes.
pid_t startProcessBelowTheHangHelper() {
    const char* mode = std::getenv("ZR_HELPER");
    if (!mode || std::string(mode) != "hang")
        return 0;
    const char* const argv[] = {"sleep", "60", nullptr};
    pid_t pid = 0;
    return ::posix_spawnp(&pid, "sleep", nullptr, nullptr, const_cast<char* const*>(argv), environ) == 0 ? pid : -1;
}
const pid_t g_belowTheHangHelper = startProcessBelowTheHangHelper();

// Helper: a test that outlasts a short report time, with a process of its own started below it. Asked for
// a report, it waits until the report is written in full (its debugger runs take seconds on a loaded
// machine); else it waits long enough for a report that should never come.
TEST(HangReportChild, WaitsWithAProcessOfItsOwn) {
    const char* mode = std::getenv("ZR_HELPER");
    if (!mode || std::string(mode) != "hang")
        GTEST_SKIP() << "runs only as the child of the hang report test";
    ASSERT_GT(g_belowTheHangHelper, 0) << "no process below the helper";
    std::printf("BELOW %lld\n", static_cast<long long>(g_belowTheHangHelper));
    std::fflush(stdout);
    const char* asked = std::getenv("ZR_TEST_HANG_REPORT");
    if (asked && std::strtol(asked, nullptr, 10) > 0) {
        QElapsedTimer waited;
        waited.start();
        while (HangReportsWritten() == 0 && waited.elapsed() < 100000)
            QThread::msleep(50);
        EXPECT_GT(HangReportsWritten(), 0) << "no report within 100 s";
    } else {
        QThread::sleep(5);
    }
    ::kill(g_belowTheHangHelper, SIGKILL);
    ::waitpid(g_belowTheHangHelper, nullptr, 0);
}

TEST(HangReport, ShowsTheRunningTestAndTheStacksOfItsProcessesOnlyWhenAsked) {
    struct Case {
        std::optional<std::string> seconds;
        bool reported;
    };
    for (const Case& c : std::vector<Case>{{"1", true}, {std::nullopt, false}, {"0", false}}) {
        SCOPED_TRACE(c.seconds.value_or("(unset)"));
        ScopedEnv env("ZR_TEST_HANG_REPORT", c.seconds);
        QProcess child;
        startHelper(child, "HangReportChild.WaitsWithAProcessOfItsOwn", "hang");
        const auto below = readHelperLine(child, "BELOW ");
        ASSERT_TRUE(below) << child.readAllStandardError().toStdString();
        const std::string parent = std::to_string(child.processId());
        ASSERT_TRUE(child.waitForFinished(120000));
        const std::string err = child.readAllStandardError().toStdString();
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
