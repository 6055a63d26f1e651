// System database step 0.3.3: its catalogue slot (2).
#include "dbupdate/system/SystemSteps.h"

namespace zr::dbupdate::system_0_3_3 {

void GetDbUpdateListRec(TDbUpdateListRec& Rec) {
    SetDbUpdateListRec(Rec, 0, 3, 3, 0, std::string("経営ベルモラユーザーの追加"),
                       std::string("経営ベルモラユーザーを追加します。"));
}

} // namespace zr::dbupdate::system_0_3_3
