// System database step 11.0.1: its catalogue slot (16).
#include "dbupdate/system/SystemSteps.h"

namespace zr::dbupdate::system_11_0_1 {

void GetDbUpdateListRec(TDbUpdateListRec& Rec) {
    if (IsDistributor()) {
        SetDbUpdateListRec(Rec, 11, 0, 1, 1, std::string("機能強化および不具合修正"),
                           std::string("１）機能強化および不具合の修正（詳しくはＨＰで確認ください）"));
        return;
    }
    SetDbUpdateListRec(Rec, 11, 0, 1, 1, std::string("新元号対応 他"),
                       std::string("１）新元号「令和」を追加しました。\r"
                       "２）クラウドシェア機能を追加しました。"));
}

} // namespace zr::dbupdate::system_11_0_1
