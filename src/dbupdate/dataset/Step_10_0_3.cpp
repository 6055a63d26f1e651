// Data-set database step 10.0.3: its catalogue slot (51).
#include "dbupdate/dataset/DatasetSteps.h"

namespace zr::dbupdate::dataset_10_0_3 {

// Both branches give version 10.0.3 and flag 1. Only the text differs.
void GetDbUpdateListRec(TDbUpdateListRec& Rec) {
    // Distributors get the generic text and return before the detailed list is written.
    if (IsDistributor()) {
        SetDbUpdateListRec(Rec, 10, 0, 3, 1, std::string("機能強化および不具合修正"),
                           std::string("１）機能強化および不具合の修正（詳しくはＨＰで確認ください）"));
        return;
    }
    SetDbUpdateListRec(Rec, 10, 0, 3, 1, std::string("「医療法人用決算届の新様式」に対応 他"),
                       std::string("１）医療法人用決算届の新様式に対応しました。\r"
                       "２）取引明細ファイルのインポートのマッピング項目を強化しました。\r"));
}

} // namespace zr::dbupdate::dataset_10_0_3
