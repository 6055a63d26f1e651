// Data-set database step 0.3.2: its catalogue slot and its run, which only records the version; slot (10).
#include "dbupdate/DbUpdateIsql.h"
#include "dbupdate/dataset/DatasetSteps.h"

namespace zr::dbupdate::dataset_0_3_2 {

std::int32_t DbUpdateProc() {
    return RunVersionOnlyStep(TDbKind::DataSet, 0, 3, 2);
}

void GetDbUpdateListRec(TDbUpdateListRec& Rec) {
    SetDbUpdateListRec(Rec, 0, 3, 2, 0, std::string("電子帳簿用ユーザーの追加"),
                       std::string("電子帳簿用ユーザーを追加します。"));
    Rec.Proc = &DbUpdateProc;
}

} // namespace zr::dbupdate::dataset_0_3_2
