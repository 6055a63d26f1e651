#pragma once
// Data-set step 0.1.5: the dictionaries keep their entries when a sub-account or department goes, the
// notes table's title-print flag where the data set lacks it, the blue-return tables.
#include "dbupdate/DbUpdateSteps.h"

#include <vector>

namespace zr::dbupdate {

// The dictionaries' fragment, the flag's add statements where KESSAN lacks it, the blue-return fragment.
void Step_0_1_5(const std::vector<TStatementFragment>& Fragments, TEmbeddedStep& Step);

} // namespace zr::dbupdate
