// Data-set database step 4.0.0: its catalogue slot (28).
#include "dbupdate/dataset/DatasetSteps.h"

namespace zr::dbupdate::dataset_4_0_0 {

void GetDbUpdateListRec(TDbUpdateListRec& Rec) {
    SetDbUpdateListRec(Rec, 4, 0, 0, 1, ProductTitle() + "１２のデータ形式に変換",
                       std::string("１）") + ProductTitle() + "１２のデータ形式に変換します。\r"
                       "２）過年度残高集計処理を高速化します。");
}

} // namespace zr::dbupdate::dataset_4_0_0
