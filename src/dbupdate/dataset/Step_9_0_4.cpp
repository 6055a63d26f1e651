// Data-set database step 9.0.4: its catalogue slot (47).
#include "dbupdate/dataset/DatasetSteps.h"

namespace zr::dbupdate::dataset_9_0_4 {

void GetDbUpdateListRec(TDbUpdateListRec& Rec) {
    if (IsDistributor()) {
        SetDbUpdateListRec(Rec, 9, 0, 4, 1, std::string("機能強化および不具合修正"),
                           std::string("１）機能強化および不具合の修正（詳しくはＨＰで確認ください）"));
        return;
    }
    SetDbUpdateListRec(Rec, 9, 0, 4, 1, std::string("中期予算作成時の実績額の調整機能 他"),
                       std::string("１）中期予算作成時に実績額の調整が可能となります。\r"
                       "２）汎用仕訳データのインポートが可能となります。\r"
                       "３）フリーウェイ仕訳データのインポートが可能となります。\r"
                       "４）ページ辞書からの仕訳追加時にグループ化し登録します。"));
}

} // namespace zr::dbupdate::dataset_9_0_4
