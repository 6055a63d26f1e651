// Data-set database step 5.0.5: its catalogue slot (32).
#include "dbupdate/dataset/DatasetSteps.h"

namespace zr::dbupdate::dataset_5_0_5 {

void GetDbUpdateListRec(TDbUpdateListRec& Rec) {
    SetDbUpdateListRec(Rec, 5, 0, 5, 1, std::string("法人決算書の手形相殺機能に対応"),
                       std::string("１）法人決算書の手形相殺機能に対応します。"));
}

} // namespace zr::dbupdate::dataset_5_0_5
