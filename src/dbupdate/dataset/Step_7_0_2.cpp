// Data-set database step 7.0.2: its catalogue slot (37).
#include "dbupdate/dataset/DatasetSteps.h"

namespace zr::dbupdate::dataset_7_0_2 {

void GetDbUpdateListRec(TDbUpdateListRec& Rec) {
    SetDbUpdateListRec(Rec, 7, 0, 2, 1, std::string("簡易課税制度のみなし仕入率の見直し"),
                       std::string("１）簡易課税制度のみなし仕入率の見直しに対応します。\r"));
}

} // namespace zr::dbupdate::dataset_7_0_2
