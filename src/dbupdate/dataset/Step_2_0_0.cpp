#include "dbupdate/dataset/Step_2_0_0.h"

namespace zr::dbupdate {

void Step_2_0_0(const std::vector<TStatementFragment>& Fragments, TEmbeddedStep& Step) {
    for (const TStatementFragment& Fragment : Fragments)
        Step.Statements.insert(Step.Statements.end(), Fragment.Lines.begin(), Fragment.Lines.end());
    Step.Statements.push_back("Commit;");
}

} // namespace zr::dbupdate
