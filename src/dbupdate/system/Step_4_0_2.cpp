// System database step 4.0.2: its catalogue slot (8).
#include "dbupdate/system/SystemSteps.h"

namespace zr::dbupdate::system_4_0_2 {

void GetDbUpdateListRec(TDbUpdateListRec& Rec) {
    SetDbUpdateListRec(Rec, 4, 0, 2, 1, std::string("データ選択でデータの破損検証"),
                       std::string("１）データ選択でデータの破損を検証する機能が追加されます。"));
}

} // namespace zr::dbupdate::system_4_0_2
