/*
 * Builds step 0.1.5's statement list by copying each fragment's lines in order. Just before the
 * blue-return fragment, it adds the CHUKI_TITLEPRINT column to KESSAN where the data set lacks it.
 */
#include "dbupdate/dataset/Step_0_1_5.h"

#include "dbupdate/dataset/Step_0_1_1.h"

namespace zr::dbupdate {

void Step_0_1_5(const std::vector<TStatementFragment>& Fragments, TEmbeddedStep& Step) {
    for (const TStatementFragment& Fragment : Fragments) {
        // The check is made against the data set being updated, so a data set that already has the
        // column gets no ALTER. The added lines come before the fragment's own lines and set the
        // new column to 0 in row REC=1.
        if (Fragment.Name == "02_blue_return.sql" && !DataSetHasColumn("KESSAN", "CHUKI_TITLEPRINT"))
            Step.Statements.insert(Step.Statements.end(),
                                   {"/* KESSANテーブルへ注記表タイトル印字区分を追加 */", "ALTER TABLE KESSAN",
                                    "ADD CHUKI_TITLEPRINT INTEGER DEFAULT 0;",
                                    "UPDATE KESSAN SET CHUKI_TITLEPRINT=0 WHERE REC=1;", "COMMIT;"});
        Step.Statements.insert(Step.Statements.end(), Fragment.Lines.begin(), Fragment.Lines.end());
    }
}

} // namespace zr::dbupdate
