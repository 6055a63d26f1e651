// Data-set database step 7.0.4: its catalogue slot (39).
#include "dbupdate/dataset/DatasetSteps.h"

namespace zr::dbupdate::dataset_7_0_4 {

void GetDbUpdateListRec(TDbUpdateListRec& Rec) {
    SetDbUpdateListRec(Rec, 7, 0, 4, 1, std::string("消費税・特定課税仕入れ に対応"),
                       std::string("１）消費税申告書・付表の新様式に対応します。\r"));
}

} // namespace zr::dbupdate::dataset_7_0_4
