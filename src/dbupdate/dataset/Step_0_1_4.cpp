// Data-set database step 0.1.4: its catalogue slot (3).
#include "dbupdate/dataset/DatasetSteps.h"

namespace zr::dbupdate::dataset_0_1_4 {

void GetDbUpdateListRec(TDbUpdateListRec& Rec) {
    SetDbUpdateListRec(Rec, 0, 1, 4, 1, std::string("キャッシュ・フロー計算書を追加"),
                       std::string("キャッシュ・フロー計算書用のテーブルを作成します。"));
}

} // namespace zr::dbupdate::dataset_0_1_4
