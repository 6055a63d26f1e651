// System database step 8.0.0: its catalogue slot (12).
#include "dbupdate/system/SystemSteps.h"

namespace zr::dbupdate::system_8_0_0 {

void GetDbUpdateListRec(TDbUpdateListRec& Rec) {
    SetDbUpdateListRec(Rec, 8, 0, 0, 1, std::string("マイナンバー制度に対応"),
                       std::string("１）マイナンバー制度に対応しました。"));
}

} // namespace zr::dbupdate::system_8_0_0
