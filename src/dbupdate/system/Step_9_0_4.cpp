// System database step 9.0.4: its catalogue slot (14).
#include "dbupdate/system/SystemSteps.h"

namespace zr::dbupdate::system_9_0_4 {

void GetDbUpdateListRec(TDbUpdateListRec& Rec) {
    SetDbUpdateListRec(Rec, 9, 0, 4, 1, std::string("仕訳帳、元帳の入力方法の管理項目を変更"),
                       std::string("１）仕訳帳、元帳の入力方法の管理項目を変更しました。"));
}

} // namespace zr::dbupdate::system_9_0_4
