// Data-set database step 0.2.1: its catalogue slot (6).
#include "dbupdate/dataset/DatasetSteps.h"

namespace zr::dbupdate::dataset_0_2_1 {

void GetDbUpdateListRec(TDbUpdateListRec& Rec) {
    SetDbUpdateListRec(Rec, 0, 2, 1, 1, std::string("過年度残高の修復 "),
                       std::string("過年度残高を修復します。"));
}

} // namespace zr::dbupdate::dataset_0_2_1
