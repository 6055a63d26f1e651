// Data-set database step 0.4.1: its catalogue slot (14).
#include "dbupdate/dataset/DatasetSteps.h"

namespace zr::dbupdate::dataset_0_4_1 {

void GetDbUpdateListRec(TDbUpdateListRec& Rec) {
    SetDbUpdateListRec(Rec, 0, 4, 1, 1, std::string("監査処理項目の変更"),
                       std::string("監査処理の規定項目を変更します。"));
}

} // namespace zr::dbupdate::dataset_0_4_1
