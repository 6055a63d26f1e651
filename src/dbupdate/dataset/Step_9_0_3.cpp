// Data-set database step 9.0.3: its catalogue slot (46).
#include "dbupdate/dataset/DatasetSteps.h"

namespace zr::dbupdate::dataset_9_0_3 {

void GetDbUpdateListRec(TDbUpdateListRec& Rec) {
    if (IsDistributor()) {
        SetDbUpdateListRec(Rec, 9, 0, 3, 1, std::string("機能強化および不具合修正"),
                           std::string("１）機能強化および不具合の修正（詳しくはＨＰで確認ください）"));
        return;
    }
    SetDbUpdateListRec(Rec, 9, 0, 3, 1, std::string("法人全体試算表の科目内訳の取得方法を変更 他"),
                       std::string("１）法人全体試算表の科目内訳の取得方法を変更しました。"));
}

} // namespace zr::dbupdate::dataset_9_0_3
