// Data-set database step 9.0.1: its catalogue slot (44).
#include "dbupdate/dataset/DatasetSteps.h"

namespace zr::dbupdate::dataset_9_0_1 {

void GetDbUpdateListRec(TDbUpdateListRec& Rec) {
    if (IsDistributor()) {
        SetDbUpdateListRec(Rec, 9, 0, 1, 1, std::string("機能強化および不具合修正"),
                           std::string("１）機能強化および不具合の修正（詳しくはＨＰで確認ください）"));
        return;
    }
    SetDbUpdateListRec(Rec, 9, 0, 1, 1, std::string("補助の削除処理障害に対応"),
                       std::string("１）補助の削除処理が適正におこなえるように対応します。"));
}

} // namespace zr::dbupdate::dataset_9_0_1
