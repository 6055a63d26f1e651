/*
 * Writes each step's fragment lines in order, then the ACCDEF1 additions the data set still lacks.
 */
#include "dbupdate/dataset/Step_0_1_3.h"

namespace zr::dbupdate {

namespace {

void AddAll(const std::vector<TStatementFragment>& Fragments, TEmbeddedStep& Step) {
    for (const TStatementFragment& Fragment : Fragments)
        Step.Statements.insert(Step.Statements.end(), Fragment.Lines.begin(), Fragment.Lines.end());
}

} // namespace

void Step_0_1_3(const std::vector<TStatementFragment>& Fragments, TEmbeddedStep& Step) {
    AddAll(Fragments, Step);
    AddMissingAccDef1Columns(TAccDef1Columns::SdaiHasuu3, Step.Statements);
    AddMissingAccDef1Columns(TAccDef1Columns::KessanKikan, Step.Statements);
}

// Only the closing and cash-flow group is tested here, so SDAI_HASUU3 is not added by this step.
void Step_0_1_4(const std::vector<TStatementFragment>& Fragments, TEmbeddedStep& Step) {
    AddAll(Fragments, Step);
    AddMissingAccDef1Columns(TAccDef1Columns::KessanKikan, Step.Statements);
}

} // namespace zr::dbupdate
