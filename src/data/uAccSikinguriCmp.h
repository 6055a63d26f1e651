#pragma once
// Cash-flow (資金繰り) items, in the medical or the normal layout; refilled each time a data set is read.
#include <cstdint>
#include <string>
#include <vector>

namespace zr::uAccSikinguriCmp {

struct TSikinguriRec {
    std::string Code;     // one or two digits: "0", "11" … "99"
    std::string Name;
    std::string Suffix;   // group name on the last item of a group, e.g. "（経常収支）"
};
using TSikinguriList = std::vector<TSikinguriRec>;

extern TSikinguriList SikinguriList;

// Empties the list, then loads the 38 medical items for 1 and the 39 normal items otherwise.
void SetSikinguriList(std::uint8_t IryouFlag);

} // namespace zr::uAccSikinguriCmp
