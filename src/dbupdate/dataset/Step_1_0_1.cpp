// Data-set database step 1.0.1: its catalogue slot (16).
#include "dbupdate/dataset/DatasetSteps.h"

namespace zr::dbupdate::dataset_1_0_1 {

// Fills step 1.0.1's record as version 1.0.1 with flag 1. Its two description items are one string
// separated by \r.
void GetDbUpdateListRec(TDbUpdateListRec& Rec) {
    SetDbUpdateListRec(Rec, 1, 0, 1, 1, std::string("財務分析で期中開始データが適正に集計されない不具合を修正 他"),
                       std::string("１）財務分析で期中開始データが適正に集計されるように修正します。\r"
                       "２）比較経営分析の科目内訳表示範囲を修正します。（経営ベルモラ）"));
}

} // namespace zr::dbupdate::dataset_1_0_1
