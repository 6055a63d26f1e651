// Data-set database step 0.3.0: its catalogue slot and its run, which only records the version; slot (8).
#include "dbupdate/DbUpdateIsql.h"
#include "dbupdate/dataset/DatasetSteps.h"

namespace zr::dbupdate::dataset_0_3_0 {

std::int32_t DbUpdateProc() {
    return RunVersionOnlyStep(TDbKind::DataSet, 0, 3, 0);
}

void GetDbUpdateListRec(TDbUpdateListRec& Rec) {
    SetDbUpdateListRec(Rec, 0, 3, 0, 0, std::string("コルベル財務０９評価版 Ver0.3.0"),
                       std::string("コルベル財務０９評価版 Ver0.3.0データへ更新します。"));
    Rec.Proc = &DbUpdateProc;
}

} // namespace zr::dbupdate::dataset_0_3_0
