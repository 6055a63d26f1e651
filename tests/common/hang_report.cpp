/*
 * Keeps the running test's name in a shared string that a listener sets, and a detached thread
 * started by StartHangReport reports on it when its time comes. Each report collects this process
 * and its descendants from /proc, has gdb print every thread's stack for each process in turn, and
 * then counts itself.
 */
#include "common/hang_report.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace zr::test {
namespace {

std::mutex g_mutex;
std::string g_running;
std::atomic<int> g_reportsWritten{0};

class FollowTheRunningTest : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo& info) override {
        const std::lock_guard lock(g_mutex);
        g_running = std::string(info.test_suite_name()) + "." + info.name();
    }
    void OnTestEnd(const ::testing::TestInfo&) override {
        const std::lock_guard lock(g_mutex);
        g_running = "(between tests)";
    }
};

// The process `pid` and every process below it, parents first.
void addDescendants(pid_t pid, std::vector<pid_t>& into) {
    // Pushed before its children, so the list runs parents first.
    into.push_back(pid);
    std::error_code ec;
    // Each thread lists its own children. With the error code, a process that has already ended
    // gives an empty walk instead of an exception.
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
        std::ifstream children(task.path() / "children");
        for (pid_t child; children >> child;)
            addDescendants(child, into);
    }
}

std::string programOf(pid_t pid) {
    std::error_code ec;
    return std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec).string();
}

// The debugger's stacks of one process, on this process's error output.
void printStacks(pid_t pid) {
    std::fprintf(stderr, "== hang report: stacks of process %d (%s)\n", static_cast<int>(pid), programOf(pid).c_str());
    // Flushed first, since the debugger writes to the same descriptor directly.
    std::fflush(stderr);
    const std::string id = std::to_string(pid);
    const char* const argv[] = {"gdb", "-q", "-nx", "-batch", "-p", id.c_str(), "-ex", "thread apply all bt 40", nullptr};
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
    // Makes the debugger's standard output a copy of this process's error output. Input from
    // /dev/null keeps it from waiting on a terminal.
    posix_spawn_file_actions_adddup2(&files, 2, 1);
    pid_t debugger = 0;
    if (posix_spawnp(&debugger, "gdb", &files, nullptr, const_cast<char* const*>(argv), environ) == 0) {
        int status = 0;
        // Waiting keeps one process's stacks apart from the next one's.
        waitpid(debugger, &status, 0);
    } else {
        std::fputs("== hang report: no debugger to show the stacks\n", stderr);
    }
    posix_spawn_file_actions_destroy(&files);
}

void report(std::chrono::seconds after) {
    std::string running;
    {
        const std::lock_guard lock(g_mutex);
        running = g_running;
    }
    std::fprintf(stderr, "== hang report: %s still running after %lld s\n", running.c_str(),
                 static_cast<long long>(after.count()));
    std::vector<pid_t> processes;
    addDescendants(getpid(), processes);
    for (const pid_t pid : processes)
        printStacks(pid);
    std::fflush(stderr);
    ++g_reportsWritten;
}

} // namespace

int HangReportsWritten() { return g_reportsWritten.load(); }

void StartHangReport(::testing::TestEventListeners& listeners) {
    const char* value = std::getenv("ZR_TEST_HANG_REPORT");
    // A value that is no number reads as 0, and 0 or less leaves the report off.
    const long seconds = value ? std::strtol(value, nullptr, 10) : 0;
    if (seconds <= 0)
        return;
    listeners.Append(new FollowTheRunningTest);
    std::thread([first = std::chrono::seconds(seconds)] {
        auto after = first;
        std::this_thread::sleep_for(first);
        for (;;) {
            report(after);
            std::this_thread::sleep_for(std::chrono::minutes(5));
            // With n = 60 the reports say 60, 360, 660 s and so on. The detached thread never
            // ends.
            after += std::chrono::minutes(5);
        }
    }).detach();
}

} // namespace zr::test
