// System database step 4.0.0: its catalogue slot (7).
#include "dbupdate/system/SystemSteps.h"

namespace zr::dbupdate::system_4_0_0 {

void GetDbUpdateListRec(TDbUpdateListRec& Rec) {
    SetDbUpdateListRec(Rec, 4, 0, 0, 1, std::string("データ選択に会社コード列を追加 他"),
                       std::string("１）データ選択で会社コードをキーとした検索機能が利用可能となります。\r"
                       "２）コード体系保存件数が20件へ拡張となります。"));
}

} // namespace zr::dbupdate::system_4_0_0
