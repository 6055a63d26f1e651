// Data-set database step 6.0.0: its catalogue slot (33).
#include "dbupdate/dataset/DatasetSteps.h"

namespace zr::dbupdate::dataset_6_0_0 {

// The title and the first description item are built from ProductTitle() each time the record is
// filled.
void GetDbUpdateListRec(TDbUpdateListRec& Rec) {
    SetDbUpdateListRec(Rec, 6, 0, 0, 1, ProductTitle() + "１４のデータ形式に変換 他",
                       std::string("１）") + ProductTitle() + "１４のデータ形式に変換します。\r"
                       "２）過年度残高に税込・税抜額の記録が可能になります。\r"
                       "３）法人・個人データの製造原価報告書に外注費ブロックを追加します。");
}

} // namespace zr::dbupdate::dataset_6_0_0
