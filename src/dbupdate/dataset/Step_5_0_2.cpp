// Data-set database step 5.0.2: its catalogue slot (31).
#include "dbupdate/dataset/DatasetSteps.h"

namespace zr::dbupdate::dataset_5_0_2 {

void GetDbUpdateListRec(TDbUpdateListRec& Rec) {
    SetDbUpdateListRec(Rec, 5, 0, 2, 1, std::string("法人・個人データの日報入力に対応 他"),
                       std::string("１）法人・個人データの日報入力に対応します。"));
}

} // namespace zr::dbupdate::dataset_5_0_2
