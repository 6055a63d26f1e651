#pragma once
// Data-set steps 5.0.0 to 6.1.3: which of their shipped files a data set takes, by its kind, the
// installation (ordinary or distributor) and its data type.
#include "dbupdate/DbUpdateIsql.h"

namespace zr::dbupdate::dataset {

void Step_5_0_0(TFileStep& Step);
void Step_5_0_2(TFileStep& Step);
void Step_5_0_5(TFileStep& Step);
void Step_6_0_0(TFileStep& Step);
void Step_6_1_0(TFileStep& Step);
void Step_6_1_3(TFileStep& Step);

} // namespace zr::dbupdate::dataset
