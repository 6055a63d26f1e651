// Data-set database step 0.2.0: its catalogue slot (5).
#include "dbupdate/dataset/DatasetSteps.h"

namespace zr::dbupdate::dataset_0_2_0 {

void GetDbUpdateListRec(TDbUpdateListRec& Rec) {
    SetDbUpdateListRec(Rec, 0, 2, 0, 0, std::string("コルベル財務０９評価版 Ver0.2.0"),
                       std::string("コルベル財務０９評価版 Ver0.2.0データへ更新します。"));
}

} // namespace zr::dbupdate::dataset_0_2_0
