// Data-set database step 1.0.0: its catalogue slot (15).
#include "dbupdate/dataset/DatasetSteps.h"

namespace zr::dbupdate::dataset_1_0_0 {

void GetDbUpdateListRec(TDbUpdateListRec& Rec) {
    SetDbUpdateListRec(Rec, 1, 0, 0, 1, std::string("コルベル財務０９ Ver1.0.0"),
                       std::string("コルベル財務０９ Ver1.0.0データへ更新します。"));
}

} // namespace zr::dbupdate::dataset_1_0_0
