/*
 * Assembles step 0.2.2's statements from its own fragments and splices in seed fragments read from
 * the folders of steps 0.1.1 and 0.1.4. A data set whose KAMOKUMST already has GROUPM0 gets no
 * statements.
 */
#include "dbupdate/dataset/Step_0_2_2.h"

#include "dbupdate/dataset/Step_0_1_1.h"

#include <stdexcept>
#include <string>

namespace zr::dbupdate {

namespace {

// The fragment of another step's folder; its absence is a broken build, not a data-set condition.
std::vector<std::string> LinesOf(const TStepVersion& Version, const std::string& Name) {
    // Reads the whole fragment list of that version's folder on each call and returns the first
    // fragment with the given name.
    for (const TStatementFragment& Fragment : ReadStatementFragments(EmbeddedFolder(TDbKind::DataSet, Version)))
        if (Fragment.Name == Name)
            return Fragment.Lines;
    throw std::runtime_error("missing statements " + Name);
}

void Append(TEmbeddedStep& Step, const std::vector<std::string>& Lines) {
    Step.Statements.insert(Step.Statements.end(), Lines.begin(), Lines.end());
}

} // namespace

void Step_0_2_2(const std::vector<TStatementFragment>& Fragments, TEmbeddedStep& Step) {
    if (DataSetHasColumn("KAMOKUMST", "GROUPM0"))
        return;
    for (const TStatementFragment& Fragment : Fragments) {
        Append(Step, Fragment.Lines);
        // Append runs first, so the borrowed lines follow the matching fragment's own lines.
        if (Fragment.Name == "01_chartinf.sql") {
            Append(Step, LinesOf({0, 1, 1}, "04_seed.sql"));
            Append(Step, LinesOf({0, 1, 1}, "05_fill_settings.sql"));
        }
        else if (Fragment.Name == "07_cashflow_reset.sql")
            Append(Step, LinesOf({0, 1, 4}, "02_rows.sql"));
    }
}

} // namespace zr::dbupdate
