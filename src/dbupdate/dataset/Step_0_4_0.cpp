// Data-set database step 0.4.0: its catalogue slot and its run, which only records the version; slot (13).
#include "dbupdate/DbUpdateIsql.h"
#include "dbupdate/dataset/DatasetSteps.h"

namespace zr::dbupdate::dataset_0_4_0 {

std::int32_t DbUpdateProc() {
    return RunVersionOnlyStep(TDbKind::DataSet, 0, 4, 0);
}

void GetDbUpdateListRec(TDbUpdateListRec& Rec) {
    SetDbUpdateListRec(Rec, 0, 4, 0, 0, std::string("コルベル財務０９評価版 Ver0.4.0"),
                       std::string("コルベル財務０９評価版 Ver0.4.0データへ更新します。"));
    Rec.Proc = &DbUpdateProc;
}

} // namespace zr::dbupdate::dataset_0_4_0
