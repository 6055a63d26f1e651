#pragma once
// Data-set step 2.0.4: the cash-book exchange's communication ID and exchanged entries, the journal
// update that keeps its history, the refined trial balances and journal pages, the multi-year balances
// per department, the sub-account creation. For an individual with real-estate bookkeeping whose
// depreciation settings lack the first building account, the settings are rebuilt; what that needs is
// read from the data set before the script is written.
#include "dbupdate/DbUpdateSteps.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zr::dbupdate {

// The real-estate settings' rebuild: whether it is due, and the branches whose journal settings are made
// again (" " alone without branch management). Reads the selected data set; a database error is thrown.
struct TRealEstateSettings {
    bool Due = false;
    std::vector<std::string> Branches;
};
TRealEstateSettings ReadRealEstateSettings();

// The statements of the rebuild after its fragment's lines: one settings run per branch, then COMMIT.
std::vector<std::string> RealEstateSettingsRuns(const std::vector<std::string>& Branches);

void Step_2_0_4(const std::vector<TStatementFragment>& Fragments, TEmbeddedStep& Step);

} // namespace zr::dbupdate
