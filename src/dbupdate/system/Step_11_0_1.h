#pragma once
// System step 11.0.1: after its script, whatever it gave, the data module's era table is read again
// from GENGO, so that a new era the script added is known at once.
#include "dbupdate/DbUpdateIsql.h"

namespace zr::dbupdate {

void Step_11_0_1(TFileStep& Step);

} // namespace zr::dbupdate
