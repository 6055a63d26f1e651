// Data-set database step 0.3.1: its catalogue slot (9).
#include "dbupdate/dataset/DatasetSteps.h"

namespace zr::dbupdate::dataset_0_3_1 {

void GetDbUpdateListRec(TDbUpdateListRec& Rec) {
    SetDbUpdateListRec(Rec, 0, 3, 1, 1, std::string("３期比較集計プログラムの更新 他"),
                       std::string("３期比較集計プログラムを更新します。\r"
                       "基本情報に通信フォルダー列を追加します。"));
}

} // namespace zr::dbupdate::dataset_0_3_1
