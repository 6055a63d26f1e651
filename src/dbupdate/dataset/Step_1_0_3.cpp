#include "dbupdate/dataset/Step_1_0_3.h"

#include "data/uAccRecord.h"

#include <string>
#include <utility>

namespace zr::dbupdate {

namespace {

// Without branch management the figures under the blank branch are the data set's own.
constexpr const char* kBlankBranchReset = "01_blank_branch.sql";
// The A3 trial balance is the A4 one on its own print lines and account column; it follows it.
constexpr const char* kTrialBalanceA4 = "04_sisanhyo_bumon_a4.sql";

std::string Replaced(std::string Line, const std::string& From, const std::string& To) {
    for (std::size_t At = Line.find(From); At != std::string::npos; At = Line.find(From, At + To.size()))
        Line.replace(At, From.size(), To);
    return Line;
}

std::string ForA3(std::string Line) {
    const std::pair<const char*, const char*> Names[] = {
        {"SP_SISANHYO_BUMON_A4", "SP_SISANHYO_BUMON_A3"}, {"EXTERA4", "EXTERA3"}, {"EXT1_A4", "EXT1_A3"}};
    for (const auto& [From, To] : Names)
        Line = Replaced(std::move(Line), From, To);
    return Line;
}

} // namespace

void Step_1_0_3(const std::vector<TStatementFragment>& Fragments, TEmbeddedStep& Step) {
    for (const TStatementFragment& Fragment : Fragments) {
        if (Fragment.Name == kBlankBranchReset && AccInf.SITEN != 1)
            continue;
        Step.Statements.insert(Step.Statements.end(), Fragment.Lines.begin(), Fragment.Lines.end());
        if (Fragment.Name == kTrialBalanceA4)
            for (const std::string& Line : Fragment.Lines)
                Step.Statements.push_back(ForA3(Line));
    }
}

} // namespace zr::dbupdate
