// Data-set database step 8.0.3: its catalogue slot (42).
#include "dbupdate/dataset/DatasetSteps.h"

namespace zr::dbupdate::dataset_8_0_3 {

void GetDbUpdateListRec(TDbUpdateListRec& Rec) {
    if (IsDistributor()) {
        SetDbUpdateListRec(Rec, 8, 0, 3, 1, std::string("機能強化および不具合修正"),
                           std::string("１）機能強化および不具合の修正（詳しくはＨＰで確認ください）"));
        return;
    }
    SetDbUpdateListRec(Rec, 8, 0, 3, 1, std::string("個人データの予算管理機能強化 他"),
                       std::string("１）個人データの予算管理を強化します。\r"
                       "２）決算書の個別注記表項目を「法人税のザルミ」へ連動可能にします。"));
}

} // namespace zr::dbupdate::dataset_8_0_3
