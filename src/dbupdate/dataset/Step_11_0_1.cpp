// Data-set database step 11.0.1: its catalogue slot (55).
#include "dbupdate/dataset/DatasetSteps.h"

namespace zr::dbupdate::dataset_11_0_1 {

// Both branches record version 11.0.1 with flag 1. Only the text shown depends on the installation
// kind.
void GetDbUpdateListRec(TDbUpdateListRec& Rec) {
    if (IsDistributor()) {
        SetDbUpdateListRec(Rec, 11, 0, 1, 1, std::string("機能強化および不具合修正"),
                           std::string("１）機能強化および不具合の修正（詳しくはＨＰで確認ください）"));
        return;
    }
    // The five numbered items form one description string, with \r between items.
    SetDbUpdateListRec(Rec, 11, 0, 1, 1, std::string("「予算管理クラウド」データ送信の追加 他"),
                       std::string("１）「予算管理クラウド」へ過去データ、仕訳データが送信できるようになりました。\r"
                       "２）クラウドシェア機能を追加しました。\r"
                       "３）科目内訳書の新様式（平成31年4月以降終了事業年度）に対応しました。\r"
                       "４）月次監査報告書の仕訳重複の確認で対象項目が選択できるようになりました。\r"
                       "５）仕訳帳、元帳で選択行の合計金額が確認できるようになりました。。"));
}

} // namespace zr::dbupdate::dataset_11_0_1
