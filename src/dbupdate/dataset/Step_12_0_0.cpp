// Data-set database step 12.0.0: its catalogue slot (57).
#include "dbupdate/dataset/DatasetSteps.h"

namespace zr::dbupdate::dataset_12_0_0 {

// Both branches record version 12.0.0 with flag 1. Only the wording depends on IsDistributor.
void GetDbUpdateListRec(TDbUpdateListRec& Rec) {
    if (IsDistributor()) {
        SetDbUpdateListRec(Rec, 12, 0, 0, 1, std::string("機能強化および不具合修正"),
                           std::string("１）機能強化および不具合の修正（詳しくはＨＰで確認ください）"));
        return;
    }
    // The three items are one string, each ended by \r.
    SetDbUpdateListRec(Rec, 12, 0, 0, 1, std::string("データの参照専用化 他"),
                       std::string("１）データを参照専用として設定可能になりました。\r"
                       "２）取引明細ファイルのインポートで販売管理ファイルの取り込みが可能となりました。\r"
                       "３）青色申告決算書（一般用）の税制改正に対応しました。\r"));
}

} // namespace zr::dbupdate::dataset_12_0_0
