// Data-set database step 8.0.2: its catalogue slot (41).
#include "dbupdate/dataset/DatasetSteps.h"

namespace zr::dbupdate::dataset_8_0_2 {

void GetDbUpdateListRec(TDbUpdateListRec& Rec) {
    if (IsDistributor()) {
        SetDbUpdateListRec(Rec, 8, 0, 2, 1, std::string("不具合修正"),
                           std::string("１）不具合を修正（詳しくはＨＰで確認ください）"));
        return;
    }
    SetDbUpdateListRec(Rec, 8, 0, 2, 1, std::string("予算管理機能強化"),
                       std::string("１）法人データの予算管理を強化します。"));
}

} // namespace zr::dbupdate::dataset_8_0_2
