// System database step 1.0.1: its catalogue slot (3).
#include "dbupdate/system/SystemSteps.h"

namespace zr::dbupdate::system_1_0_1 {

void GetDbUpdateListRec(TDbUpdateListRec& Rec) {
    SetDbUpdateListRec(Rec, 1, 0, 1, 0, std::string("データリスト上のデータフォルダ名を大文字に統一"),
                       std::string("データリスト上のデータフォルダ名が大文字と小文字の混在表記のため全て大文字に統一します。"));
}

} // namespace zr::dbupdate::system_1_0_1
