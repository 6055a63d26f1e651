// Data-set database step 11.0.0: its catalogue slot (54).
#include "dbupdate/dataset/DatasetSteps.h"

namespace zr::dbupdate::dataset_11_0_0 {

// Both branches record version 11.0.0 with flag 1. Only the title and description depend on
// IsDistributor.
void GetDbUpdateListRec(TDbUpdateListRec& Rec) {
    if (IsDistributor()) {
        SetDbUpdateListRec(Rec, 11, 0, 0, 1, std::string("機能強化および不具合修正"),
                           std::string("１）機能強化および不具合の修正（詳しくはＨＰで確認ください）"));
        return;
    }
    // The description's numbered items are one string, separated by \r, since the record takes a
    // single description.
    SetDbUpdateListRec(Rec, 11, 0, 0, 1, std::string("取引明細ファイルのインポートの強化 他"),
                       std::string("１）取引明細ファイルのインポートで設定条件に応じた仕訳が作成可能となりました。\r"
                       "２）取引明細ファイルのインポートで割り当てのない取引でも設定に応じて仕訳が作成可能となりました。\r"
                       "３）取引明細ファイルのインポートで全銀協規定フォーマット（改行なし）に対応しました。\r"
                       "４）総合比較損益計算書で棚卸の洗替設定が可能となりました。"));
}

} // namespace zr::dbupdate::dataset_11_0_0
