#pragma once
// Data-set step 1.0.5: the description dictionary's headings numbered, the data set's menu restrictions
// table made anew, and the totals-line names of the trial balance made anew with the rows of the data
// set's kind.
#include "dbupdate/DbUpdateSteps.h"

#include <string>
#include <vector>

namespace zr::dbupdate {

// The fragment of totals-line rows for a data kind and code structure; empty for kinds without rows
// (medical corporations, individuals other than general and real-estate bookkeeping).
std::string TotalNameRows(std::int32_t DataType, std::int32_t CodeType);

// The dictionary and table fragments, the rows of the open data set's kind, "Commit;".
void Step_1_0_5(const std::vector<TStatementFragment>& Fragments, TEmbeddedStep& Step);

} // namespace zr::dbupdate
