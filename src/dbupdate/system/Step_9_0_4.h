#pragma once
// System step 9.0.4: the two per-operator switches of SYSDEF for how the description and partner
// dictionaries open (DICTEKAUTO, DICTORAUTO: 0 none, 1 dictionary, 2 association) and the two input
// settings of the settings store become eight integer entries of the settings store per operator.
#include "dbupdate/DbUpdateSteps.h"

#include <vector>

namespace zr::dbupdate {

// Works on the system database in its current transaction, or one of its own; its errors raise, those
// of the settings store are handled there.
void MoveSysDefToSysReg();

// The move as the post-processing of the step, whose script records its version and nothing else.
void Step_9_0_4(const std::vector<TStatementFragment>& Fragments, TEmbeddedStep& Step);

} // namespace zr::dbupdate
