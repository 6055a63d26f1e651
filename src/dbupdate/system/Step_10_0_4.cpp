// System database step 10.0.4: its catalogue slot (15).
#include "dbupdate/system/SystemSteps.h"

namespace zr::dbupdate::system_10_0_4 {

void GetDbUpdateListRec(TDbUpdateListRec& Rec) {
    if (IsDistributor()) {
        SetDbUpdateListRec(Rec, 10, 0, 4, 1, std::string("機能強化および不具合修正"),
                           std::string("１）機能強化および不具合の修正（詳しくはＨＰで確認ください）"));
        return;
    }
    SetDbUpdateListRec(Rec, 10, 0, 4, 1, std::string("オペレータの種類に承認者を追加"),
                       std::string("１）オペレータの種類に承認者を追加しました。"));
}

} // namespace zr::dbupdate::system_10_0_4
