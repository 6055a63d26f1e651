#pragma once
// The kill harness of the tests of what writes a data set: a child run of this binary, started afresh on a data
// root put back before every run, killed at points spread over one uninterrupted run (from a fixed seed,
// so every test run kills at the same fractions), and the caller's checks after each kill.
#include "common/race_child.h"
#include "common/slow_suites.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <algorithm>
#include <filesystem>
#include <functional>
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
};

// One uninterrupted run (which must answer "1"), then ZR_KILL_RUNS (else Usual) killed runs. The kill
// points are spread over the run up to its result line: the child's teardown after it is no part of the
// work, and a point spent there would only wait for the child to end.
inline void RunKilledAnywhere(const KillRuns& Runs, int Usual = 6) {
    qint64 length = 0;
    {
        Runs.reset();
        test::RaceChild whole;
        ASSERT_TRUE(Runs.start(whole)) << whole.out.toStdString();
        QElapsedTimer clock;
        clock.start();
        // A child may stay silent longer than one wait for its output.
        while (!whole.waitFor("RESULT") && whole.process.state() == QProcess::Running && clock.elapsed() < 300000) {
        }
        ASSERT_TRUE(whole.out.contains("RESULT")) << whole.out.toStdString();
        length = std::max<qint64>(clock.elapsed(), 50);
        ASSERT_EQ(whole.finish(), "1") << whole.out.toStdString();
    }
    const int runs = test::CaseCount("ZR_KILL_RUNS", Usual);
    std::mt19937 pick(20261214);
    std::uniform_real_distribution<double> within(0.0, 1.0);
    for (int run = 0; run < runs; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        Runs.reset();
        test::RaceChild child;
        ASSERT_TRUE(Runs.start(child)) << child.out.toStdString();
        const auto at = static_cast<int>(length * 1.3 * (run + within(pick)) / runs);
        if (!child.process.waitForFinished(at)) {
            child.process.kill();
            child.process.waitForFinished(30000);
        }
        Runs.afterKill();
        if (::testing::Test::HasFailure())
            return;
    }
}

} // namespace zr::testcat
