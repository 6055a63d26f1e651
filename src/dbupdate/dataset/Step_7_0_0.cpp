// Data-set database step 7.0.0: its catalogue slot (36).
#include "dbupdate/dataset/DatasetSteps.h"

namespace zr::dbupdate::dataset_7_0_0 {

void GetDbUpdateListRec(TDbUpdateListRec& Rec) {
    if (IsDistributor()) {
        SetDbUpdateListRec(Rec, 7, 0, 0, 1, ProductTitle() + "１５のデータ形式に変換 他",
                           std::string("１）") + ProductTitle() + "１５のデータ形式に変換します。\r"
                           "２）「個人／農業」体系を新たに追加し、青色申告決算書（農業所得用）を作成します。\r"
                           "３）個別原価管理機能を新たに追加します。");
        return;
    }
    SetDbUpdateListRec(Rec, 7, 0, 0, 1, ProductTitle() + "１５のデータ形式に変換 他",
                       std::string("１）") + ProductTitle() + "１５のデータ形式に変換します。\r"
                       "２）「個人／農業」体系を新たに追加し、青色申告決算書（農業所得用）を作成します。");
}

} // namespace zr::dbupdate::dataset_7_0_0
