// Data-set database step 0.3.4: its catalogue slot (12).
#include "dbupdate/dataset/DatasetSteps.h"

namespace zr::dbupdate::dataset_0_3_4 {

void GetDbUpdateListRec(TDbUpdateListRec& Rec) {
    SetDbUpdateListRec(Rec, 0, 3, 4, 1, std::string("特定科目コード取得プログラムの変更 他"),
                       std::string("特定科目コード取得プログラムを変更します。\r"
                       "試算表用の当座資産分類コードを変更します。"));
}

} // namespace zr::dbupdate::dataset_0_3_4
