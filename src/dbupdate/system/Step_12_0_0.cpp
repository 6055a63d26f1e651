// System database step 12.0.0: its catalogue slot (17).
#include "dbupdate/system/SystemSteps.h"

namespace zr::dbupdate::system_12_0_0 {

void GetDbUpdateListRec(TDbUpdateListRec& Rec) {
    SetDbUpdateListRec(Rec, 12, 0, 0, 1, std::string("データの参照専用化"),
                       std::string("１）データを参照専用として設定可能になりました。"));
}

} // namespace zr::dbupdate::system_12_0_0
