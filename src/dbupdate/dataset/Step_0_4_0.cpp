// Data-set database step 0.4.0: its catalogue slot (13).
#include "dbupdate/dataset/DatasetSteps.h"

namespace zr::dbupdate::dataset_0_4_0 {

void GetDbUpdateListRec(TDbUpdateListRec& Rec) {
    SetDbUpdateListRec(Rec, 0, 4, 0, 0, std::string("コルベル財務０９評価版 Ver0.4.0"),
                       std::string("コルベル財務０９評価版 Ver0.4.0データへ更新します。"));
}

} // namespace zr::dbupdate::dataset_0_4_0
