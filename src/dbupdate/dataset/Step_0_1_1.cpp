// Data-set database step 0.1.1: its catalogue slot (0).
#include "dbupdate/dataset/DatasetSteps.h"

namespace zr::dbupdate::dataset_0_1_1 {

void GetDbUpdateListRec(TDbUpdateListRec& Rec) {
    SetDbUpdateListRec(Rec, 0, 1, 1, 1, std::string("減価償却処理を追加　他"),
                       std::string("1)減価償却処理用のテーブルを作成します。\r"
                       "2)３期比較経営分析用のプロシジャーを作成します。"));
}

} // namespace zr::dbupdate::dataset_0_1_1
