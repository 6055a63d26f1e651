/*
 * Checks two helpers for slow suites: CaseCount reads how many cases to run from an environment
 * variable, and SpreadCases picks that many indices spread over a total. Each test walks a table
 * of rows, and SCOPED_TRACE names the failing row.
 */
#include "common/slow_suites.h"

#include "common/test_support.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace zr::test {
namespace {

TEST(SlowSuites, CaseCountTakesOnlyAPositiveNumberFromTheVariable) {
    struct Case {
        std::optional<std::string> value;
        int expected;
    };
    // The fallback 4 wins for unset, empty, zero, negative and non-numeric values; only "25"
    // replaces it.
    for (const Case& c : std::vector<Case>{{std::nullopt, 4}, {"", 4}, {"25", 25}, {"0", 4}, {"-3", 4}, {"many", 4}}) {
        SCOPED_TRACE(c.value.value_or("(unset)"));
        ScopedEnv env("ZR_SLOW_SUITES_TEST_RUNS", c.value);
        EXPECT_EQ(CaseCount("ZR_SLOW_SUITES_TEST_RUNS", 4), c.expected);
    }
}

TEST(SlowSuites, SpreadCasesReachBothEndsWithoutRepeats) {
    struct Case {
        std::size_t total;
        int count;
        std::vector<std::size_t> expected;
    };
    // For example, 100 cases with 6 picked expect 0, 20, 40, 59, 79, 99. A count above the total
    // expects every index, and a zero total or count expects nothing.
    for (const Case& c : std::vector<Case>{{10, 3, {0, 5, 9}},
                                           {10, 2, {0, 9}},
                                           {10, 1, {9}},
                                           {7, 4, {0, 2, 4, 6}},
                                           {5, 5, {0, 1, 2, 3, 4}},
                                           {3, 8, {0, 1, 2}},
                                           {100, 6, {0, 20, 40, 59, 79, 99}},
                                           {0, 3, {}},
                                           {4, 0, {}}}) {
        SCOPED_TRACE(std::to_string(c.total) + " cases, " + std::to_string(c.count) + " picked");
        EXPECT_EQ(SpreadCases(c.total, c.count), c.expected);
    }
}

} // namespace
} // namespace zr::test
