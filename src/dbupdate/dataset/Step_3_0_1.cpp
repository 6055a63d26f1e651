// Data-set database step 3.0.1: its catalogue slot (23).
#include "dbupdate/dataset/DatasetSteps.h"

namespace zr::dbupdate::dataset_3_0_1 {

void GetDbUpdateListRec(TDbUpdateListRec& Rec) {
    SetDbUpdateListRec(Rec, 3, 0, 1, 1, std::string("仕訳更新プログラムの改修"),
                       std::string("１）仕訳の更新プログラムを改修します。"));
}

} // namespace zr::dbupdate::dataset_3_0_1
