#pragma once
// The kill harness of the tests of what writes a data set (and of every other kill test): a child run of
// this binary, started afresh on a data root put back before every run, killed at points spread over one
// uninterrupted run (from a fixed seed, so every test run kills at the same fractions), and the caller's
// checks after each kill.
#include "common/race_child.h"
#include "common/slow_suites.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <numeric>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace zr::testcat {

// The reset of the runs: puts Folders back as they are at the call, from copies kept below Aside.
inline std::function<void()> PutBackAsNow(const std::string& Aside, const std::vector<std::string>& Folders) {
    namespace fs = std::filesystem;
    std::vector<std::pair<std::string, std::string>> kept;
    for (const std::string& folder : Folders) {
        const std::string copy = Aside + "/as-before-" + std::to_string(kept.size());
        fs::remove_all(copy);
        fs::copy(folder, copy, fs::copy_options::recursive);
        kept.emplace_back(folder, copy);
    }
    return [kept] {
        for (const auto& [folder, copy] : kept) {
            fs::remove_all(folder);
            fs::copy(copy, folder, fs::copy_options::recursive);
        }
    };
}

struct KillRuns {
    std::function<void()> reset;                          // the data root as before the first run
    std::function<bool(test::RaceChild&)> start;          // starts the child; false when it ended first
    std::function<void()> afterKill;                      // the next start-up and the checks
    // What the test needs beyond that; the defaults are the usual kill test's.
    std::function<void()> afterWhole;                     // the checks after the uninterrupted run
    std::function<void(int)> onRun;                       // told each run's number first (-1: the uninterrupted)
    std::string answer = "1";                             // what the uninterrupted run's RESULT line says
    double past = 1.3;                                    // the kills spread over this much of its length
    int spanMs = 0;                                       // > 0: no uninterrupted run, the kills spread over
                                                          // this long after start returns
    const char* variable = "ZR_KILL_RUNS";                // the variable that asks for another number of kills
    bool shuffled = false;                                // the slices in a shuffled order, so that a long hunt
                                                          // stopped early has still seen the whole run
    int wholeLimitMs = 300000;                            // the longest the uninterrupted run may take
};

// One uninterrupted run (whose RESULT line must give the answer), then ZR_KILL_RUNS (else Usual) killed runs. The kill
// points are spread over the run up to its result line: the child's teardown after it is no part of the
// work, and a point spent there would only wait for the child to end. Run k is killed in the k-th of as
// many slices of that length as there are runs, at a point within it from a fixed seed. The number of
// runs killed goes into the test's record.
inline void RunKilledAnywhere(const KillRuns& Runs, int Usual = 6) {
    qint64 length = Runs.spanMs;
    if (length <= 0) {
        if (Runs.onRun)
            Runs.onRun(-1);
        if (Runs.reset)
            Runs.reset();
        test::RaceChild whole;
        ASSERT_TRUE(Runs.start(whole)) << whole.out.toStdString();
        QElapsedTimer clock;
        clock.start();
        // A child may stay silent longer than one wait for its output.
        while (!whole.waitFor("RESULT") && whole.process.state() == QProcess::Running &&
               clock.elapsed() < Runs.wholeLimitMs) {
        }
        ASSERT_TRUE(whole.out.contains("RESULT")) << whole.out.toStdString();
        length = static_cast<qint64>(std::max<qint64>(clock.elapsed(), 50) * Runs.past);
        ASSERT_EQ(whole.finish(), Runs.answer) << whole.out.toStdString();
        if (Runs.afterWhole)
            Runs.afterWhole();
        if (::testing::Test::HasFailure())
            return;
    }
    const int runs = test::CaseCount(Runs.variable, Usual);
    std::mt19937 pick(20261214);
    std::uniform_real_distribution<double> within(0.0, 1.0);
    std::vector<int> slices(static_cast<std::size_t>(runs));
    std::iota(slices.begin(), slices.end(), 0);
    if (Runs.shuffled)
        std::shuffle(slices.begin(), slices.end(), pick);
    int killed = 0;
    for (int run = 0; run < runs; ++run) {
        const auto at = static_cast<int>(length * (slices[static_cast<std::size_t>(run)] + within(pick)) / runs);
        SCOPED_TRACE("run " + std::to_string(run) + ", killed after " + std::to_string(at) + " of " +
                     std::to_string(length) + " ms");
        if (Runs.onRun)
            Runs.onRun(run);
        if (Runs.reset)
            Runs.reset();
        test::RaceChild child;
        ASSERT_TRUE(Runs.start(child)) << child.out.toStdString();
        if (!child.process.waitForFinished(at)) {
            EXPECT_TRUE(child.kill()) << "the killed child did not end";
            ++killed;
        }
        // For the log of a long hunt.
        std::printf("kill run %d after %d of %lld ms\n", run, at, static_cast<long long>(length));
        std::fflush(stdout);
        Runs.afterKill();
        if (::testing::Test::HasFailure())
            return;
    }
    ::testing::Test::RecordProperty("killed", killed);
}

} // namespace zr::testcat
