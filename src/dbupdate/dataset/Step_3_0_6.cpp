// Data-set database step 3.0.6: its catalogue slot (26).
#include "dbupdate/dataset/DatasetSteps.h"

namespace zr::dbupdate::dataset_3_0_6 {

void GetDbUpdateListRec(TDbUpdateListRec& Rec) {
    SetDbUpdateListRec(Rec, 3, 0, 6, 1, std::string("医療法人データの既定科目数の増加 他"),
                       std::string("１）医療法人データの既定の科目数を増やします。"));
}

} // namespace zr::dbupdate::dataset_3_0_6
