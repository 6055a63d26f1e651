// Data-set database step 10.0.1: its catalogue slot (50).
#include "dbupdate/dataset/DatasetSteps.h"

namespace zr::dbupdate::dataset_10_0_1 {

// Fills step 10.0.1's catalogue record with version 10.0.1 and flag value 1. Only the title and
// description depend on the installation kind.
void GetDbUpdateListRec(TDbUpdateListRec& Rec) {
    // Distributors get the generic title and one-line text. The return keeps the detailed feature
    // list from overwriting it.
    if (IsDistributor()) {
        SetDbUpdateListRec(Rec, 10, 0, 1, 1, std::string("機能強化および不具合修正"),
                           std::string("１）機能強化および不具合の修正（詳しくはＨＰで確認ください）"));
        return;
    }
    SetDbUpdateListRec(Rec, 10, 0, 1, 1, std::string("「取引明細ファイルのインポート」の追加 他"),
                       std::string("１）取引明細ファイルのインポートを日常処理に追加しました。\r"
                       "２）返済予定表を拡張機能に追加しました。\r"
                       "３）法人事業概況書の新様式に対応しました。（平成30年4月1日以後終了事業分）\r"
                       "４）資金繰実績表の機能を強化しました。（内訳の表示、印刷 他）\r"
                       "５）他社仕訳データのインポートで「ソリマチ会計王」に対応しました。\r"
                       "６）他社仕訳データのインポートで「エプソン財務応援」に対応しました。"));
}

} // namespace zr::dbupdate::dataset_10_0_1
