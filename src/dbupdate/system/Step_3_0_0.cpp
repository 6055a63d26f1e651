// System database step 3.0.0: its catalogue slot (4).
#include "dbupdate/system/SystemSteps.h"

namespace zr::dbupdate::system_3_0_0 {

void GetDbUpdateListRec(TDbUpdateListRec& Rec) {
    SetDbUpdateListRec(Rec, 3, 0, 0, 0, std::string("旧バージョンデータの更新を禁止する機能を追加"),
                       std::string("旧バージョンデータの更新を設定により禁止することが可能になります。"));
}

} // namespace zr::dbupdate::system_3_0_0
