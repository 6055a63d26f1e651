/*
 * Picks which preset fragment a data set receives. AccountPresetFragment maps AccInf's data and
 * code type to one name, and AddFragmentsChoosing copies the other fragments, drops prefixed ones
 * not so named, and ends with COMMIT.
 */
#include "dbupdate/dataset/Step_0_3_3.h"

#include "data/uAccRecord.h"

namespace zr::dbupdate {

namespace {

constexpr const char* kPresetPrefix = "05_presets_";

// rfind starting at position 0 can only match at index 0, so this is a prefix test.
bool StartsWith(const std::string& Text, const char* Prefix) { return Text.rfind(Prefix, 0) == 0; }

void Add(const TStatementFragment& Fragment, TEmbeddedStep& Step) {
    Step.Statements.insert(Step.Statements.end(), Fragment.Lines.begin(), Fragment.Lines.end());
}

} // namespace

void AddFragmentsChoosing(const std::vector<TStatementFragment>& Fragments, const char* Prefix,
                          const std::string& Chosen, TEmbeddedStep& Step) {
    for (const TStatementFragment& Fragment : Fragments)
        if (!StartsWith(Fragment.Name, Prefix) || Fragment.Name == Chosen)
            Add(Fragment, Step);
    Step.Statements.push_back("COMMIT;");
}

std::string AccountPresetFragment(std::int32_t DataType, std::int32_t CodeType) {
    // Medical corporations keep code type 1 and so take the general accounts.
    if (DataType == 1)
        return std::string(kPresetPrefix) + "corporation.sql";
    if (CodeType == 1)
        return std::string(kPresetPrefix) + "general.sql";
    if (CodeType == 2)
        return std::string(kPresetPrefix) + "realestate.sql";
    // No fragment matches an empty name, so every preset fragment is dropped while the unprefixed
    // ones still go in.
    return "";
}

void Step_0_3_3(const std::vector<TStatementFragment>& Fragments, TEmbeddedStep& Step) {
    AddFragmentsChoosing(Fragments, kPresetPrefix, AccountPresetFragment(AccInf.DATATYPE, AccInf.CODETYPE), Step);
}

} // namespace zr::dbupdate
