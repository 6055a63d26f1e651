// System database step 7.0.0: its catalogue slot (10).
#include "dbupdate/system/SystemSteps.h"

namespace zr::dbupdate::system_7_0_0 {

void GetDbUpdateListRec(TDbUpdateListRec& Rec) {
    if (IsDistributor()) {
        SetDbUpdateListRec(Rec, 7, 0, 0, 0, std::string("個別原価管理機能の追加"),
                           std::string("１）個別原価管理機能を追加する。"));
        return;
    }
    SetDbUpdateListRec(Rec, 7, 0, 0, 0, ProductTitle() + "１５のデータ形式に変換",
                       std::string("１）") + ProductTitle() + "１５のデータ形式に変換する。");
}

} // namespace zr::dbupdate::system_7_0_0
