#include "dbupdate/dataset/Step_2_0_0.h"

#include "data/uAccRecord.h"

namespace zr::dbupdate {

namespace {

// The depreciation journal settings of individuals; other data sets keep theirs.
constexpr const char* kIndividualSettings = "07_individual_settings.sql";

} // namespace

void Step_2_0_0(const std::vector<TStatementFragment>& Fragments, TEmbeddedStep& Step) {
    for (const TStatementFragment& Fragment : Fragments) {
        if (Fragment.Name == kIndividualSettings && AccInf.DATATYPE != 2)
            continue;
        Step.Statements.insert(Step.Statements.end(), Fragment.Lines.begin(), Fragment.Lines.end());
    }
    Step.Statements.push_back("Commit;");
}

} // namespace zr::dbupdate
