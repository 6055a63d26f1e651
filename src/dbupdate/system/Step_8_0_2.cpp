// System database step 8.0.2: its catalogue slot (13).
#include "dbupdate/system/SystemSteps.h"

namespace zr::dbupdate::system_8_0_2 {

void GetDbUpdateListRec(TDbUpdateListRec& Rec) {
    SetDbUpdateListRec(Rec, 8, 0, 2, 1, std::string("メニューの起動管理方法を変更"),
                       std::string("１）メニューの起動管理方法を変更しました。"));
}

} // namespace zr::dbupdate::system_8_0_2
