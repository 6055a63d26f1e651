// Data-set database step 2.0.0: its catalogue slot (20).
#include "dbupdate/dataset/DatasetSteps.h"

namespace zr::dbupdate::dataset_2_0_0 {

void GetDbUpdateListRec(TDbUpdateListRec& Rec) {
    SetDbUpdateListRec(Rec, 2, 0, 0, 1, std::string("コルベル財務１０のデータ形式に変換"),
                       std::string("１）コルベル財務１０のデータ形式に変換します。"));
}

} // namespace zr::dbupdate::dataset_2_0_0
