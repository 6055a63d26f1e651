// Data-set database step 3.0.4: its catalogue slot (25).
#include "dbupdate/dataset/DatasetSteps.h"

namespace zr::dbupdate::dataset_3_0_4 {

void GetDbUpdateListRec(TDbUpdateListRec& Rec) {
    SetDbUpdateListRec(Rec, 3, 0, 4, 1, std::string("現金出納帳の送受信処理の改修"),
                       std::string("１）現金出納帳の送受信処理の更新プログラムを改修します。"));
}

} // namespace zr::dbupdate::dataset_3_0_4
