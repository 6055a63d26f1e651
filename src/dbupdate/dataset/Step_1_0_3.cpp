// Data-set database step 1.0.3: its catalogue slot (18).
#include "dbupdate/dataset/DatasetSteps.h"

namespace zr::dbupdate::dataset_1_0_3 {

void GetDbUpdateListRec(TDbUpdateListRec& Rec) {
    SetDbUpdateListRec(Rec, 1, 0, 3, 1, std::string("本・支店管理データの予算または過年度残高を調整 他"),
                       std::string("１）本・支店管理データの予算または過年度残高を調整します。\r"
                       "２）定形試算表の共通部門集計を適正に処理出来るように修正します。"));
}

} // namespace zr::dbupdate::dataset_1_0_3
