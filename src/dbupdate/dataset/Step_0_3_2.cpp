// Data-set database step 0.3.2: its catalogue slot (10).
#include "dbupdate/dataset/DatasetSteps.h"

namespace zr::dbupdate::dataset_0_3_2 {

void GetDbUpdateListRec(TDbUpdateListRec& Rec) {
    SetDbUpdateListRec(Rec, 0, 3, 2, 0, std::string("電子帳簿用ユーザーの追加"),
                       std::string("電子帳簿用ユーザーを追加します。"));
}

} // namespace zr::dbupdate::dataset_0_3_2
