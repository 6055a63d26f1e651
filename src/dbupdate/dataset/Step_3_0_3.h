#pragma once
// Data-set steps 3.0.3 to 3.0.7: which of their shipped files a data set takes, and the work they do
// on the data set before the script: the real-estate name lock (3.0.3), the trigger tests (3.0.4,
// 3.0.7), the medical chart's variant, its locked sub-account markers and the converted opening
// balances (3.0.6).
#include "dbupdate/DbUpdateIsql.h"

#include <cstdint>
#include <string>

namespace zr::fb { class Statement; }

namespace zr::dbupdate::dataset {

// The medical chart a count of accounts is: 377 → 1, 567 → 2, else 0.
std::int32_t MedicalChartVariant(std::int64_t Accounts);

// The prior-year period that holds a converted data set's opening balances: the one before the start
// month KAISINO (1 → 0 … 12 → 14), 0 for a value that is no month.
std::int32_t ConvertedBalancePeriod(std::int32_t Kaisino);

// Writes each opening balance of KAMOKU_SZ as the tax-excluded amount of its KAMOKU_PZ row at that
// period, on Sql's transaction: balance-sheet rows (an individual's owner accounts left out when the
// year starts in month 1), and profit-and-loss rows unless the year starts in month 1, where the walk
// ends at the first of them.
void RepairConvertedBalances(fb::Statement& Sql);

void Step_3_0_3(TFileStep& Step);
void Step_3_0_4(TFileStep& Step);
void Step_3_0_6(TFileStep& Step);
void Step_3_0_7(TFileStep& Step);

} // namespace zr::dbupdate::dataset
