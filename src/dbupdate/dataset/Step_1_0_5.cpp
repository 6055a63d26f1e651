// Data-set database step 1.0.5: its catalogue slot (19).
#include "dbupdate/dataset/DatasetSteps.h"

namespace zr::dbupdate::dataset_1_0_5 {

void GetDbUpdateListRec(TDbUpdateListRec& Rec) {
    SetDbUpdateListRec(Rec, 1, 0, 5, 1, std::string("合計残高試算表の集計項目名称の変更機能を追加"),
                       std::string("１）合計残高試算表の集計項目名称の変更機能を追加します。"));
}

} // namespace zr::dbupdate::dataset_1_0_5
