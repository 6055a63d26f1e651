// Data-set database step 6.1.3: its catalogue slot (35).
#include "dbupdate/dataset/DatasetSteps.h"

namespace zr::dbupdate::dataset_6_1_3 {

void GetDbUpdateListRec(TDbUpdateListRec& Rec) {
    SetDbUpdateListRec(Rec, 6, 1, 3, 1, std::string("仕訳変更時の並び順の調整 他"),
                       std::string("１）決算同日仕訳変更時の並び順を調整します。\r"
                       "２）定形試算表の販売費及び一般管理費の集計項目名称（縦）の入力文字数を拡張します。"));
}

} // namespace zr::dbupdate::dataset_6_1_3
