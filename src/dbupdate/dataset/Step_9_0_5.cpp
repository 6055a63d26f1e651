// Data-set database step 9.0.5: its catalogue slot (48).
#include "dbupdate/dataset/DatasetSteps.h"

namespace zr::dbupdate::dataset_9_0_5 {

void GetDbUpdateListRec(TDbUpdateListRec& Rec) {
    if (IsDistributor()) {
        SetDbUpdateListRec(Rec, 9, 0, 5, 1, std::string("機能強化および不具合修正"),
                           std::string("１）機能強化および不具合の修正（詳しくはＨＰで確認ください）"));
        return;
    }
    SetDbUpdateListRec(Rec, 9, 0, 5, 1, std::string("中期予算作成の一括調整機能の不具合修正"),
                       std::string("１）中期予算作成の実績調整の一括調整機能の不具合を修正しました。"));
}

} // namespace zr::dbupdate::dataset_9_0_5
