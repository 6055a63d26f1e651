// Data-set database step 10.0.5: its catalogue slot (53).
#include "dbupdate/dataset/DatasetSteps.h"

namespace zr::dbupdate::dataset_10_0_5 {

// Both branches record version 10.0.5 with flag 1. Only the text depends on the installation kind.
void GetDbUpdateListRec(TDbUpdateListRec& Rec) {
    // Distributors stop here with the generic text.
    if (IsDistributor()) {
        SetDbUpdateListRec(Rec, 10, 0, 5, 1, std::string("機能強化および不具合修正"),
                           std::string("１）機能強化および不具合の修正（詳しくはＨＰで確認ください）"));
        return;
    }
    SetDbUpdateListRec(Rec, 10, 0, 5, 1, std::string("過去仕訳の検索時の不具合修正"),
                       std::string("１）過去仕訳の検索時の不具合を修正しました。\r"));
}

} // namespace zr::dbupdate::dataset_10_0_5
