// System database step 3.0.5: its catalogue slot (5).
#include "dbupdate/system/SystemSteps.h"

namespace zr::dbupdate::system_3_0_5 {

void GetDbUpdateListRec(TDbUpdateListRec& Rec) {
    SetDbUpdateListRec(Rec, 3, 0, 5, 0, std::string("データ合算機能の追加"),
                       std::string("データの合算処理が可能になります。"));
}

} // namespace zr::dbupdate::system_3_0_5
