// Data-set database step 11.1.0: its catalogue slot (56).
#include "dbupdate/dataset/DatasetSteps.h"

namespace zr::dbupdate::dataset_11_1_0 {

// Both branches record version 11.1.0 with flag 1. Only the title and description differ.
void GetDbUpdateListRec(TDbUpdateListRec& Rec) {
    // Distributors get the generic text and return early.
    if (IsDistributor()) {
        SetDbUpdateListRec(Rec, 11, 1, 0, 1, std::string("機能強化および不具合修正"),
                           std::string("１）機能強化および不具合の修正（詳しくはＨＰで確認ください）"));
        return;
    }
    SetDbUpdateListRec(Rec, 11, 1, 0, 1, std::string("１９ 消費税改正版のデータ形式に変換"),
                       std::string("１）２０１９年１０月の消費税改正 に対応しました。"));
}

} // namespace zr::dbupdate::dataset_11_1_0
