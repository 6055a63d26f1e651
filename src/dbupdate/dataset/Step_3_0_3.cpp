// Data-set database step 3.0.3: its catalogue slot (24).
#include "dbupdate/dataset/DatasetSteps.h"

namespace zr::dbupdate::dataset_3_0_3 {

void GetDbUpdateListRec(TDbUpdateListRec& Rec) {
    SetDbUpdateListRec(Rec, 3, 0, 3, 1, std::string("科目設定プログラムの改修 他"),
                       std::string("１）医療法人用の科目設定の更新プログラムを改修します。\r"
                       "２）医療法人用の残高集計プログラムを改修します。"));
}

} // namespace zr::dbupdate::dataset_3_0_3
