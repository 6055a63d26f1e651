// Data-set database step 10.0.0: its catalogue slot (49).
#include "dbupdate/dataset/DatasetSteps.h"

namespace zr::dbupdate::dataset_10_0_0 {

void GetDbUpdateListRec(TDbUpdateListRec& Rec) {
    if (IsDistributor()) {
        SetDbUpdateListRec(Rec, 10, 0, 0, 1, std::string("機能強化および不具合修正"),
                           std::string("１）機能強化および不具合の修正（詳しくはＨＰで確認ください）"));
        return;
    }
    SetDbUpdateListRec(Rec, 10, 0, 0, 1, std::string("試算表、分析表の印刷で出力科目の設定機能を追加 他"),
                       std::string("１）試算表、分析表の印刷で出力する科目が設定可能となりました。\r"
                       "２）法人決算書の製造原価報告書に当期製造費用行を追加しました。\r"
                       "３）繰越残高調整で前期データの内訳書を移行する機能を追加しました。\r"
                       "４）総勘定元帳の印刷時に総計行の出力の有無が選択可能となりました。"));
}

} // namespace zr::dbupdate::dataset_10_0_0
