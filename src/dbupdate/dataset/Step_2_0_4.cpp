// Data-set database step 2.0.4: its catalogue slot (21).
#include "dbupdate/dataset/DatasetSteps.h"

namespace zr::dbupdate::dataset_2_0_4 {

void GetDbUpdateListRec(TDbUpdateListRec& Rec) {
    SetDbUpdateListRec(Rec, 2, 0, 4, 1, std::string("出納帳スペシャル機能の追加"),
                       std::string("１）出納帳スペシャル機能を追加します。"));
}

} // namespace zr::dbupdate::dataset_2_0_4
