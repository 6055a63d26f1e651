/*
 * Copies step 1.0.5's fragments, keeping of the row fragments only the one TotalNameRows picks
 * from AccInf, then appends Commit;.
 */
#include "dbupdate/dataset/Step_1_0_5.h"

#include "data/uAccRecord.h"

namespace zr::dbupdate {

namespace {

// The row fragments are "10_rows_*.sql" and after; one of them goes in.
bool IsRowFragment(const std::string& Name) { return Name >= "10_"; }

} // namespace

std::string TotalNameRows(std::int32_t DataType, std::int32_t CodeType) {
    if (DataType == 1)
        return "10_rows_corporation.sql";
    if (DataType == 2 && CodeType == 1)
        return "11_rows_general.sql";
    if (DataType == 2 && CodeType == 2)
        return "12_rows_realestate.sql";
    // An empty name matches no fragment, so kinds without rows get no row fragment.
    return {};
}

void Step_1_0_5(const std::vector<TStatementFragment>& Fragments, TEmbeddedStep& Step) {
    const std::string Rows = TotalNameRows(AccInf.DATATYPE, AccInf.CODETYPE);
    for (const TStatementFragment& Fragment : Fragments) {
        // The comparison is lexical, so any name sorting at or after 10_, such as 11_ or 12_,
        // counts as a row fragment.
        if (IsRowFragment(Fragment.Name) && Fragment.Name != Rows)
            continue;
        Step.Statements.insert(Step.Statements.end(), Fragment.Lines.begin(), Fragment.Lines.end());
    }
    Step.Statements.push_back("Commit;");
}

} // namespace zr::dbupdate
