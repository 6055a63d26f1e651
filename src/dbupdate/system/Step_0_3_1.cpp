// System database step 0.3.1: its catalogue slot (0).
#include "dbupdate/system/SystemSteps.h"

namespace zr::dbupdate::system_0_3_1 {

void GetDbUpdateListRec(TDbUpdateListRec& Rec) {
    SetDbUpdateListRec(Rec, 0, 3, 1, 1, std::string("共有サーバー機能の追加"),
                       std::string("共有サーバー機能を追加します。"));
}

} // namespace zr::dbupdate::system_0_3_1
