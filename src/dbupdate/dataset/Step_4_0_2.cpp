// Data-set database step 4.0.2: its catalogue slot (29).
#include "dbupdate/dataset/DatasetSteps.h"

namespace zr::dbupdate::dataset_4_0_2 {

// Fills the catalogue record for version 4.0.2.
void GetDbUpdateListRec(TDbUpdateListRec& Rec) {
    // The three numbered description items are joined by carriage returns into one string.
    SetDbUpdateListRec(Rec, 4, 0, 2, 1, std::string("消費税の仕入税額控除制度における追加要件に対応 他"),
                       std::string("１）消費税の仕入税額控除制度における追加要件に対応します。\r"
                       "２）還付申告書への「消費税の還付申告に関する明細書」に対応します。\r"
                       "３）減価償却制度の平成23年12月改正に対応します。"));
}

} // namespace zr::dbupdate::dataset_4_0_2
