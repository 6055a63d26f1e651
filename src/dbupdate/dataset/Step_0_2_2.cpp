// Data-set database step 0.2.2: its catalogue slot (7).
#include "dbupdate/dataset/DatasetSteps.h"

namespace zr::dbupdate::dataset_0_2_2 {

void GetDbUpdateListRec(TDbUpdateListRec& Rec) {
    SetDbUpdateListRec(Rec, 0, 2, 2, 1, std::string("科目マスタの構造変更 他"),
                       std::string("1)科目マスタの構造を変更します。\r"
                       "2)キャッシュフロー項目を再作成します。\r"
                       "3)青色申告決算書で上書入力に対応します。\r"
                       "4)内訳書用テーブルを作成します。"));
}

} // namespace zr::dbupdate::dataset_0_2_2
