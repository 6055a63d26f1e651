#pragma once
// Data-set step 0.3.3 chooses the account presets of the comparison analysis by the data and code type
// of the data set being updated (AccInf, read before the run).
#include "dbupdate/DbUpdateSteps.h"

namespace zr::dbupdate {

// The preset fragment of a data set: "05_presets_corporation.sql", "05_presets_general.sql",
// "05_presets_realestate.sql", or empty for individuals of other code types (clinic, agriculture).
std::string AccountPresetFragment(std::int32_t DataType, std::int32_t CodeType);

// Every fragment in name order, of those whose names start with Prefix only the one named Chosen, then
// "COMMIT;".
void AddFragmentsChoosing(const std::vector<TStatementFragment>& Fragments, const char* Prefix,
                          const std::string& Chosen, TEmbeddedStep& Step);

// 0.3.3: the procedure, the new columns and tables, the data set's presets, "COMMIT;".
void Step_0_3_3(const std::vector<TStatementFragment>& Fragments, TEmbeddedStep& Step);

} // namespace zr::dbupdate
