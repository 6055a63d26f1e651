// Data-set database step 7.0.3: its catalogue slot (38).
#include "dbupdate/dataset/DatasetSteps.h"

namespace zr::dbupdate::dataset_7_0_3 {

// A distributor installation gets a different title and description for the same version slot.
void GetDbUpdateListRec(TDbUpdateListRec& Rec) {
    if (IsDistributor()) {
        SetDbUpdateListRec(Rec, 7, 0, 3, 1, std::string("消費税試算表の仕訳帳ジャンプ機能の仕様変更"),
                           std::string("１）消費税試算表の仕訳帳ジャンプ機能の仕様を変更しました。\r"));
        return;
    }
    SetDbUpdateListRec(Rec, 7, 0, 3, 1, std::string("医療法人データの決算書レイアウトを変更"),
                       std::string("１）医療法人データの決算書レイアウトを変更しました。\r"));
}

} // namespace zr::dbupdate::dataset_7_0_3
