// Data-set database step 5.0.0: its catalogue slot (30).
#include "dbupdate/dataset/DatasetSteps.h"

namespace zr::dbupdate::dataset_5_0_0 {

void GetDbUpdateListRec(TDbUpdateListRec& Rec) {
    SetDbUpdateListRec(Rec, 5, 0, 0, 1, ProductTitle() + "１３のデータ形式に変換",
                       std::string("１）") + ProductTitle() + "１３のデータ形式に変換します。\r");
}

} // namespace zr::dbupdate::dataset_5_0_0
