// Data-set database step 9.0.0: its catalogue slot (43).
#include "dbupdate/dataset/DatasetSteps.h"

namespace zr::dbupdate::dataset_9_0_0 {

void GetDbUpdateListRec(TDbUpdateListRec& Rec) {
    if (IsDistributor()) {
        SetDbUpdateListRec(Rec, 9, 0, 0, 1, std::string("機能強化および不具合修正"),
                           std::string("１）機能強化および不具合の修正（詳しくはＨＰで確認ください）"));
        return;
    }
    SetDbUpdateListRec(Rec, 9, 0, 0, 1, ProductTitle() + "１７のデータ形式に変換",
                       std::string("１）") + ProductTitle() + "１７のデータ形式に変換する。");
}

} // namespace zr::dbupdate::dataset_9_0_0
