#pragma once
// A test process still running when its time is nearly up is about to be killed by the test runner,
// which keeps nothing of where it hung. With ZR_TEST_HANG_REPORT=n set, the stacks of every thread of
// the process and of every process it started go to its error output after n seconds, and every five
// minutes after that; the process itself goes on.
#include <gtest/gtest.h>

namespace zr::test {

// Follows the running test through `listeners` and starts the report's clock when the variable is set.
void StartHangReport(::testing::TestEventListeners& listeners);

// How many reports this process has written in full (its own test waits for the first one).
int HangReportsWritten();

} // namespace zr::test
