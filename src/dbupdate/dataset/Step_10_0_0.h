#pragma once
// Data-set steps 10.0.0 to 12.0.0: shipped script files chosen by the medical-corporation flag; 12.0.0
// also removes, in distributor installations, the USB save and restore screen from the operators'
// favourite menus.
#include "dbupdate/DbUpdateSteps.h"

namespace zr::dbupdate::dataset {

// The row hooks.
void Step_10_0_0(TFileStep& Step);
void Step_10_0_1(TFileStep& Step);
void Step_10_0_3(TFileStep& Step);
void Step_11_0_0(TFileStep& Step);
void Step_11_0_1(TFileStep& Step);
void Step_11_1_0(TFileStep& Step);
void Step_12_0_0(TFileStep& Step);

} // namespace zr::dbupdate::dataset
