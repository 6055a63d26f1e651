// Data-set database step 8.0.0: its catalogue slot (40).
#include "dbupdate/dataset/DatasetSteps.h"

namespace zr::dbupdate::dataset_8_0_0 {

void GetDbUpdateListRec(TDbUpdateListRec& Rec) {
    SetDbUpdateListRec(Rec, 8, 0, 0, 1, ProductTitle() + "１６のデータ形式に変換 他",
                       std::string("１）") + ProductTitle() + "１６のデータ形式に変換する。\r"
                       "２）マイナンバー制度に対応する。");
}

} // namespace zr::dbupdate::dataset_8_0_0
