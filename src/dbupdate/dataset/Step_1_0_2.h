#pragma once
// Data-set step 1.0.2, before its script: the prior-period balances of every account are repaired
// from the opening balances over the data set's own connection.
#include "dbupdate/DbUpdateSteps.h"

#include <cstdint>

namespace zr::dbupdate {

// The prior-period month number that holds the balance at the data start: 0 for a start at the year
// start, else the month of the start month KAISINO (1 → 0 … 12 → 14); -1 when KAISINO is no month.
std::int32_t KanendoZanMonth(bool StartsAtYearStart, std::int32_t Kaisino);

// Writes each opening balance of KAMOKU_SZ as NUKIZAN of its KAMOKU_PZ row at that month number, on
// the data module's data-set connection and AccInf of the data set: at a year start the balance-sheet
// accounts only, and for an individual not the three owner accounts. A data set whose start month is
// no month keeps its rows. On an error the work is undone, the failure box shown, and false returned.
bool fnRepairKanendoZan();

// Connects the selected data set without marking it in use, repairs, lets it go again; the repair's
// outcome.
bool RepairKanendoZanConnected();

// 1.0.2: the repair first, its failure ending the step; then every statement of the step.
void Step_1_0_2(const std::vector<TStatementFragment>& Fragments, TEmbeddedStep& Step);

} // namespace zr::dbupdate
