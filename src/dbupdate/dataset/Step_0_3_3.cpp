// Data-set database step 0.3.3: its catalogue slot (11).
#include "dbupdate/dataset/DatasetSteps.h"

namespace zr::dbupdate::dataset_0_3_3 {

void GetDbUpdateListRec(TDbUpdateListRec& Rec) {
    SetDbUpdateListRec(Rec, 0, 3, 3, 1, std::string("経営ベルモラ機能の追加 他"),
                       std::string("比較経営分析表の初期値を設定します。\r"
                       "元入金の繰り入れ計算を更新します。"));
}

} // namespace zr::dbupdate::dataset_0_3_3
