// Data-set database step 3.0.0: its catalogue slot (22).
#include "dbupdate/dataset/DatasetSteps.h"

namespace zr::dbupdate::dataset_3_0_0 {

void GetDbUpdateListRec(TDbUpdateListRec& Rec) {
    SetDbUpdateListRec(Rec, 3, 0, 0, 1, std::string("コルベル財務１１のデータ形式に変換"),
                       std::string("１）コルベル財務１１のデータ形式に変換します。"));
}

} // namespace zr::dbupdate::dataset_3_0_0
