// Data-set database step 6.1.0: its catalogue slot (34).
#include "dbupdate/dataset/DatasetSteps.h"

namespace zr::dbupdate::dataset_6_1_0 {

void GetDbUpdateListRec(TDbUpdateListRec& Rec) {
    SetDbUpdateListRec(Rec, 6, 1, 0, 1, ProductTitle() + "１４ 消費税改正版のデータ形式に変換 他",
                       std::string("１）２０１４年４月の消費税改正 に対応します。\r"));
}

} // namespace zr::dbupdate::dataset_6_1_0
