/*
 * Row hooks for file-based data-set steps. Each passes two lists of shipped script names to
 * LeaveOutByMedicalFlag, which drops files from the step by the medical-corporation flag.
 */
#include "dbupdate/dataset/Step_10_0_0.h"

#include "dbupdate/dataset/Step_8_0_0.h"

namespace zr::dbupdate::dataset {

void Step_10_0_0(TFileStep& Step) { LeaveOutByMedicalFlag(Step, {"vqzup04.sql"}, {}); }

void Step_10_0_1(TFileStep& Step) { LeaveOutByMedicalFlag(Step, {"vqzup03.sql"}, {"vqzup04.sql"}); }

void Step_10_0_3(TFileStep& Step) { LeaveOutByMedicalFlag(Step, {}, {"vqzup02.sql", "vqzup03.sql"}); }

void Step_11_0_0(TFileStep& Step) {
    LeaveOutByMedicalFlag(Step, {"vqzup06.sql", "vqzup08.sql"}, {"vqzup07.sql"});
}

void Step_11_0_1(TFileStep& Step) { LeaveOutByMedicalFlag(Step, {}, {"vqzup03.sql"}); }

void Step_11_1_0(TFileStep& Step) { LeaveOutByMedicalFlag(Step, {"vqzup01.sql"}, {"vqzup02.sql"}); }

void Step_12_0_0(TFileStep& Step) {
    LeaveOutByMedicalFlag(Step, {"vqzup03.sql"}, {});
    // Step.After is assigned outright, so any earlier After lines are replaced. Only distributor
    // installations get the OPMENU delete and its commit.
    if (IsDistributor())
        Step.After = {"", "/* お気に入りメニューからOmU(USB)保存／復元レコードを削除 */", "DELETE FROM OPMENU",
                      "WHERE (CLASS='XqOmuHozn');", "COMMIT;"};
}

} // namespace zr::dbupdate::dataset
