#pragma once
// Data-set step 1.0.3: the blank branch's budgets and prior-year figures cleared in data sets kept per
// branch, the capital carry-forward, the consumption tax and free-layout trial balances per department,
// and the journal screen's two paging procedures.
#include "dbupdate/DbUpdateSteps.h"

#include <vector>

namespace zr::dbupdate {

// Every fragment in order; the blank-branch reset (the first) only where the data set keeps branches.
void Step_1_0_3(const std::vector<TStatementFragment>& Fragments, TEmbeddedStep& Step);

} // namespace zr::dbupdate
