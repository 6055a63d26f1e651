#pragma once
// Data-set step 0.4.1 writes the audit items of a corporation or of the other data sets, by the data
// type of the data set being updated (AccInf, read before the run).
#include "dbupdate/DbUpdateSteps.h"

namespace zr::dbupdate {

// The delete, the twelve items of the data set's kind, "COMMIT;".
void Step_0_4_1(const std::vector<TStatementFragment>& Fragments, TEmbeddedStep& Step);

} // namespace zr::dbupdate
