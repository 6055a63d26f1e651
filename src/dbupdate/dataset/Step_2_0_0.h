#pragma once
// Data-set step 2.0.0: the data format of the accounting product's version 10. Its statements stand in
// the fragments of its folder in their order: the journal and ledger paging procedures first, then the
// schema changes, budgets and reports (the depreciation settings only for an individual), then
// "Commit;" before the version record.
#include "dbupdate/DbUpdateSteps.h"

#include <vector>

namespace zr::dbupdate {

void Step_2_0_0(const std::vector<TStatementFragment>& Fragments, TEmbeddedStep& Step);

} // namespace zr::dbupdate
