#pragma once
// Data-set steps 0.3.3 and 0.4.1 choose statements by the kind of the data set being updated (AccInf,
// read before the run): the account presets of the comparison analysis by data and code type, and
// the audit items by data type.
#include "dbupdate/DbUpdateSteps.h"

namespace zr::dbupdate {

// The preset fragment of a data set: "05_presets_corporation.sql", "05_presets_general.sql",
// "05_presets_realestate.sql", or empty for individuals of other code types (clinic, agriculture).
std::string AccountPresetFragment(std::int32_t DataType, std::int32_t CodeType);

// 0.3.3: the procedure, the new columns and tables, the data set's presets, "COMMIT;".
void Step_0_3_3(const std::vector<TStatementFragment>& Fragments, TEmbeddedStep& Step);
// 0.4.1: the delete, the twelve audit items of a corporation or of the other data sets, "COMMIT;".
void Step_0_4_1(const std::vector<TStatementFragment>& Fragments, TEmbeddedStep& Step);

} // namespace zr::dbupdate
