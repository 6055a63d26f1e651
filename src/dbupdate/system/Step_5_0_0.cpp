// System database step 5.0.0: its catalogue slot (9).
#include "dbupdate/system/SystemSteps.h"

namespace zr::dbupdate::system_5_0_0 {

void GetDbUpdateListRec(TDbUpdateListRec& Rec) {
    SetDbUpdateListRec(Rec, 5, 0, 0, 1, std::string("Ｃ／Ｓ版でフォルダ毎にデータを管理する機能を追加"),
                       std::string("１）Ｃ／Ｓ版でフォルダ毎にデータを管理する機能を追加する。"));
}

} // namespace zr::dbupdate::system_5_0_0
