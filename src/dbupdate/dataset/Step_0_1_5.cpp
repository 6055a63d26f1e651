// Data-set database step 0.1.5: its catalogue slot (4).
#include "dbupdate/dataset/DatasetSteps.h"

namespace zr::dbupdate::dataset_0_1_5 {

void GetDbUpdateListRec(TDbUpdateListRec& Rec) {
    SetDbUpdateListRec(Rec, 0, 1, 5, 1, std::string("ページ辞書機能の仕様変更 他"),
                       std::string("1)補助または部門を削除したときに、削除対象の補助または部門がページ辞書仕訳に使用されていた場合に削除されないように仕様を変更しました。\r"
                       "2)決算書の注記表「タイトルと会計期間を印刷する」のフィールドを追加しました。\r"
                       "3)青色申告書用テーブルを作成します。"));
}

} // namespace zr::dbupdate::dataset_0_1_5
