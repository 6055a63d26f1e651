// System database step 7.0.4: its catalogue slot (11).
#include "dbupdate/system/SystemSteps.h"

namespace zr::dbupdate::system_7_0_4 {

void GetDbUpdateListRec(TDbUpdateListRec& Rec) {
    SetDbUpdateListRec(Rec, 7, 0, 4, 0, std::string("消費税・特定課税仕入れ に対応"),
                       std::string("１）特定課税仕入れの取引 に対応します。"));
}

} // namespace zr::dbupdate::system_7_0_4
