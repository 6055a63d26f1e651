// Data-set database step 1.0.2: its catalogue slot (17).
#include "dbupdate/dataset/DatasetSteps.h"

namespace zr::dbupdate::dataset_1_0_2 {

void GetDbUpdateListRec(TDbUpdateListRec& Rec) {
    SetDbUpdateListRec(Rec, 1, 0, 2, 1, std::string("コンバートデータの減価償却資産の修復 他"),
                       std::string("１）コンバートデータの減価償却資産を修復します。\r"
                       "２）前期末残高が正しいか評価し、異常があった場合は修復します。"));
}

} // namespace zr::dbupdate::dataset_1_0_2
