// Data-set database step 0.1.2: its catalogue slot (1).
#include "dbupdate/dataset/DatasetSteps.h"

namespace zr::dbupdate::dataset_0_1_2 {

void GetDbUpdateListRec(TDbUpdateListRec& Rec) {
    SetDbUpdateListRec(Rec, 0, 1, 2, 1, std::string("当座残高調整表を追加"),
                       std::string("当座残高調整表用のプロシジャーを作成します。"));
}

} // namespace zr::dbupdate::dataset_0_1_2
