#pragma once
// How much of a slow suite (kill loops, race tests, update chains) the test command runs. By default a
// few cases spread over the whole range, so that the command stays inside its CI budget; an environment
// variable sets another number for a long hunt, for example ZR_KILL_RUNS=200.
//
//     for (int at : SpreadCases(steps.size(), CaseCount("ZR_CHAIN_RUNS", 3))) ...
#include <cstddef>
#include <vector>

namespace zr::test {

// The number the variable holds when it is a positive number, usual otherwise.
int CaseCount(const char* variable, int usual);

// count indices of [0, total) spread evenly, the last always among them and the first too when count is
// two or more; every index when count is total or more.
std::vector<std::size_t> SpreadCases(std::size_t total, int count);

} // namespace zr::test
