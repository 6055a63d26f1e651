#pragma once
// System step 8.0.2: after its script has made JOBCONTROL2, the menu control by old menu position
// (JOBCONTROL) becomes menu control by screen: every position that named a screen gives a row of the
// screen's class name and option line; positions without a screen are dropped.
#include "dbupdate/DbUpdateIsql.h"

namespace zr::dbupdate {

// Works in the system database's current transaction; its errors raise.
void ConvertJobControl();

// The conversion as the step's post-processing.
void Step_8_0_2(TFileStep& Step);

} // namespace zr::dbupdate
