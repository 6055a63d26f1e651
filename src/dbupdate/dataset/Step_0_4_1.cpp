/*
 * Copies every fragment of step 0.4.1, keeping of the 02_items_ ones only the corporation file
 * when AccInf.DATATYPE is 1, else the other file, then COMMIT.
 */
#include "dbupdate/dataset/Step_0_4_1.h"

#include "data/uAccRecord.h"
#include "dbupdate/dataset/Step_0_3_3.h"

namespace zr::dbupdate {

void Step_0_4_1(const std::vector<TStatementFragment>& Fragments, TEmbeddedStep& Step) {
    constexpr const char* kItemsPrefix = "02_items_";
    AddFragmentsChoosing(Fragments, kItemsPrefix,
                         std::string(kItemsPrefix) + (AccInf.DATATYPE == 1 ? "corporation.sql" : "other.sql"), Step);
}

} // namespace zr::dbupdate
