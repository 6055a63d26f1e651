#pragma once
// Data-set step 0.2.2: the account group code GROUPM0 with the account view that shows it, the chart
// settings, the asset journal settings and the cash-flow lines seeded anew, the blue-return tables in
// their second form, the breakdown-statement tables. A data set whose account master already has
// GROUPM0 gets nothing but the version record. The balance and budget procedures that read the view are
// dropped before it and written anew after it (tools/gen_dataset_022_procedures.py writes them).
#include "dbupdate/DbUpdateSteps.h"

#include <vector>

namespace zr::dbupdate {

// Puts the statements together where the data set lacks GROUPM0: the step's own fragments in order,
// with the asset journal settings' initial rows of 0.1.1 and its per-branch fill after the chart
// settings, and the cash-flow rows of 0.1.4 after the cash-flow reset, so that both seeds stay the same
// rows as the first time.
void Step_0_2_2(const std::vector<TStatementFragment>& Fragments, TEmbeddedStep& Step);

} // namespace zr::dbupdate
