// Data-set database step 0.1.3: its catalogue slot (2).
#include "dbupdate/dataset/DatasetSteps.h"

namespace zr::dbupdate::dataset_0_1_3 {

void GetDbUpdateListRec(TDbUpdateListRec& Rec) {
    SetDbUpdateListRec(Rec, 0, 1, 3, 1, std::string("監査処理機能を追加"),
                       std::string("監査処理用のテーブルを作成します。"));
}

} // namespace zr::dbupdate::dataset_0_1_3
