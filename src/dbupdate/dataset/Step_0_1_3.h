#pragma once
// Data-set steps 0.1.3 and 0.1.4: the audit items and the cash-flow master, each followed by the basic
// information's column tests made while the script is written.
#include "dbupdate/DbUpdateSteps.h"

#include <string>
#include <vector>

namespace zr::dbupdate {

// Whether the selected data set's table has the column, asked on the data module's data-set connection,
// which is let go again without status or catalogue writes. A data set that cannot be reached counts as
// lacking the column, so that its add statements are written.
bool DataSetHasColumn(const std::string& Table, const std::string& Field);

// The add statements of ACCDEF1.SDAI_HASUU3, and of KESSAN_KIKAN with the two cash-flow periods, where
// the data set lacks them.
void AddSdaiHasuu3Test(TEmbeddedStep& Step);
void AddKessanKikanTest(TEmbeddedStep& Step);

// Every fragment, then both column tests.
void Step_0_1_3(const std::vector<TStatementFragment>& Fragments, TEmbeddedStep& Step);
// Every fragment, then the KESSAN_KIKAN test.
void Step_0_1_4(const std::vector<TStatementFragment>& Fragments, TEmbeddedStep& Step);

} // namespace zr::dbupdate
