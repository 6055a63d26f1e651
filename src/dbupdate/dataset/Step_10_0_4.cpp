// Data-set database step 10.0.4: its catalogue slot (52).
#include "dbupdate/dataset/DatasetSteps.h"

namespace zr::dbupdate::dataset_10_0_4 {

// Both branches give version 10.0.4 and flag 1. Only the title and description differ.
void GetDbUpdateListRec(TDbUpdateListRec& Rec) {
    // The early return keeps the detailed text from replacing the generic one.
    if (IsDistributor()) {
        SetDbUpdateListRec(Rec, 10, 0, 4, 1, std::string("機能強化および不具合修正"),
                           std::string("１）機能強化および不具合の修正（詳しくはＨＰで確認ください）"));
        return;
    }
    SetDbUpdateListRec(Rec, 10, 0, 4, 1, std::string("仕訳の承認機能の追加 他"),
                       std::string("１）日常処理に仕訳の承認機能を追加しました。\r"
                       "２）取引明細ファイルのインポートのマッピング項目を強化しました。\r"));
}

} // namespace zr::dbupdate::dataset_10_0_4
