#include "dbupdate/dataset/Step_1_0_3.h"

#include "data/uAccRecord.h"

namespace zr::dbupdate {

namespace {

// Without branch management the figures under the blank branch are the data set's own.
constexpr const char* kBlankBranchReset = "01_blank_branch.sql";

} // namespace

void Step_1_0_3(const std::vector<TStatementFragment>& Fragments, TEmbeddedStep& Step) {
    for (const TStatementFragment& Fragment : Fragments) {
        if (Fragment.Name == kBlankBranchReset && AccInf.SITEN != 1)
            continue;
        Step.Statements.insert(Step.Statements.end(), Fragment.Lines.begin(), Fragment.Lines.end());
    }
}

} // namespace zr::dbupdate
