#pragma once
// Data-set step 0.1.1: the five fixed-asset tables anew, their procedures and initial journal
// settings, the journal and master triggers, the head-count procedure of the three-period analysis,
// the single version row, and the ACCDEF1 columns an older data set lacks. Every statement but the
// column additions is an embedded fragment; the additions depend on what the data set holds.
#include "dbupdate/DbUpdateSteps.h"

#include <string>
#include <vector>

namespace zr::dbupdate {

// The two groups of ACCDEF1 columns that the first steps add where a data set lacks them: the third
// rounding switch of the depreciation (SDAI_HASUU3), and the closing and cash-flow periods, which are
// tested by KESSAN_KIKAN alone.
enum class TAccDef1Columns { SdaiHasuu3, KessanKikan };

// The statements that add the group and set its values in the basic-information row.
std::vector<std::string> AccDef1ColumnStatements(TAccDef1Columns Group);

// Whether the selected data set's table has the column, asked on the data module's data-set connection,
// which is let go again without status or catalogue writes. A data set that cannot be reached counts as
// lacking the column, so that its add statements are written.
bool DataSetHasColumn(const std::string& Table, const std::string& Field);

// Asks the selected data set whether the group's tested column exists, on the data module's data-set
// connection made and let go for this question alone (nothing marked in use, no status written). A
// connection or query that fails counts as a missing column.
bool AccDef1ColumnExists(TAccDef1Columns Group);

// Adds the group's statements where the data set lacks its column.
void AddMissingAccDef1Columns(TAccDef1Columns Group, std::vector<std::string>& Statements);

void Step_0_1_1(const std::vector<TStatementFragment>& Fragments, TEmbeddedStep& Step);

} // namespace zr::dbupdate
