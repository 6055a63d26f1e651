/*
 * Sets which shipped files steps 5.0.0 to 6.1.3 take. Each step passes LeaveOutByKind two lists of
 * numbers. Steps 5.0.0 and 5.0.5 also pass a file-name test that reads OemKind and DATATYPE when
 * it is called.
 */
#include "dbupdate/dataset/Step_5_0_0.h"

#include "data/uAccRecord.h"
#include "dbupdate/dataset/FileStepWork.h"

namespace zr::dbupdate::dataset {

namespace {

bool Distributor() { return OemKind == 1 || OemKind == 2; }
bool IndividualOrMedical() { return AccInf.DATATYPE == 2 || AccInf.DATATYPE == 3; }

} // namespace

void Step_5_0_0(TFileStep& Step) {
    // vqzup09.sql is taken only when OemKind is not 0.
    LeaveOutByKind(Step, {2, 10}, {1, 3}, [](const std::string& F) { return F != "vqzup09.sql" || OemKind != 0; });
}

void Step_5_0_2(TFileStep& Step) { LeaveOutByKind(Step, {1}, {2}); }

void Step_5_0_5(TFileStep& Step) {
    // The bill-offset files are a corporation's: the ordinary one or the distributor's, never both.
    LeaveOutByKind(Step, {2}, {3}, [](const std::string& F) {
        // With OemKind 0 and a corporation data set, vqzup04.sql is taken and vqzup05.sql is not.
        // OemKind 3 is not a distributor here, so it takes both.
        if (F == "vqzup04.sql")
            return !Distributor() && !IndividualOrMedical();
        if (F == "vqzup05.sql")
            return OemKind != 0 && !IndividualOrMedical();
        return true;
    });
}

void Step_6_0_0(TFileStep& Step) {
    LeaveOutByKind(Step, {3, 4, 5, 6, 7, 8, 9, 16}, {10, 11, 12, 13, 14, 17});
}

void Step_6_1_0(TFileStep& Step) { LeaveOutByKind(Step, {4}, {5}); }

void Step_6_1_3(TFileStep& Step) { LeaveOutByKind(Step, {3, 6}, {2}); }

} // namespace zr::dbupdate::dataset
