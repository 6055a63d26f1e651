#pragma once
// Data-set steps 0.1.3 and 0.1.4: the audit items and the cash-flow master, each followed by the basic
// information's column tests made while the script is written.
#include "dbupdate/DbUpdateSteps.h"
#include "dbupdate/dataset/Step_0_1_1.h"

#include <vector>

namespace zr::dbupdate {

// Every fragment, then both column tests.
void Step_0_1_3(const std::vector<TStatementFragment>& Fragments, TEmbeddedStep& Step);
// Every fragment, then the KESSAN_KIKAN test.
void Step_0_1_4(const std::vector<TStatementFragment>& Fragments, TEmbeddedStep& Step);

} // namespace zr::dbupdate
