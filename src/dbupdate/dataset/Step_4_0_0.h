#pragma once
// Data-set step 4.0.0: the files of the data set's kind, then the statements after them: the "諸口"
// account's locked sub-account marker given back, the medical cash-flow statement's new group 40, and
// the combined-data setting of the rows without a branch or department.
#include "dbupdate/DbUpdateIsql.h"

#include <string>
#include <vector>

namespace zr::dbupdate::dataset {

// The statements after the files, for the data set of AccInf.
std::vector<std::string> Step_4_0_0_After();

void Step_4_0_0(TFileStep& Step);

} // namespace zr::dbupdate::dataset
