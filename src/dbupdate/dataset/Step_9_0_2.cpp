// Data-set database step 9.0.2: its catalogue slot (45).
#include "dbupdate/dataset/DatasetSteps.h"

namespace zr::dbupdate::dataset_9_0_2 {

void GetDbUpdateListRec(TDbUpdateListRec& Rec) {
    if (IsDistributor()) {
        SetDbUpdateListRec(Rec, 9, 0, 2, 1, std::string("機能強化および不具合修正"),
                           std::string("１）機能強化および不具合の修正（詳しくはＨＰで確認ください）"));
        return;
    }
    SetDbUpdateListRec(Rec, 9, 0, 2, 1, std::string("仕訳帳の法人全体参照時の機能強化 他"),
                       std::string("１）仕訳帳の法人全体参照時に仕訳登録や他支店への訂正が可能となります。\r"
                       "２）総勘定元帳の法人全体参照時に仕訳登録や他支店への訂正が可能となります。\r"
                       "３）仕訳モニターで法人全体の参照が可能となります。"));
}

} // namespace zr::dbupdate::dataset_9_0_2
