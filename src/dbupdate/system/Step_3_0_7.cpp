// System database step 3.0.7: its catalogue slot (6).
#include "dbupdate/system/SystemSteps.h"

namespace zr::dbupdate::system_3_0_7 {

void GetDbUpdateListRec(TDbUpdateListRec& Rec) {
    SetDbUpdateListRec(Rec, 3, 0, 7, 0, std::string("処理コントロールデータの改修"),
                       std::string("処理レベルによる処理コントロールのデータ関連性を改修します。"));
}

} // namespace zr::dbupdate::system_3_0_7
