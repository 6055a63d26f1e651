// System database step 0.3.2: its catalogue slot (1).
#include "dbupdate/system/SystemSteps.h"

namespace zr::dbupdate::system_0_3_2 {

void GetDbUpdateListRec(TDbUpdateListRec& Rec) {
    SetDbUpdateListRec(Rec, 0, 3, 2, 0, std::string("電子帳簿用ユーザーの追加"),
                       std::string("電子帳簿用ユーザーを追加します。"));
}

} // namespace zr::dbupdate::system_0_3_2
