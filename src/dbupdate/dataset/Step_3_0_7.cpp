// Data-set database step 3.0.7: its catalogue slot (27).
#include "dbupdate/dataset/DatasetSteps.h"

namespace zr::dbupdate::dataset_3_0_7 {

// Fills the catalogue record for version 3.0.7 with its title and its three-item description.
void GetDbUpdateListRec(TDbUpdateListRec& Rec) {
    // The description's items are separated by carriage returns.
    SetDbUpdateListRec(Rec, 3, 0, 7, 1, std::string("医療法人データの施設グループ集計を追加 他"),
                       std::string("１）医療法人データの施設グループ集計を追加します。\r"
                       "２）窓口日報の参照キーを変更します。\r"
                       "３）支店比較パターンの保持情報を変更します。"));
}

} // namespace zr::dbupdate::dataset_3_0_7
