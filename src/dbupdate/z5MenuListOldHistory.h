#pragma once
// The accounting product's old main menu, which started screens by page and position per job level,
// and the lookup that names the screen of a position. The system database's update reads it once, when
// it moves the menu control from positions (JOBCONTROL) to screens (JOBCONTROL2).
//
// Two tables, 20 positions a page, empty positions included, the row of a position at
// (page - 1) x 20 + position: one for job levels up to 1000 (pages 1 to 10), one above (pages 1 to 12).
// The product's other old menus (analysis screens and the like) are not carried: nothing reads them.
#include "dbupdate/z5MenuList.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zr::dbupdate {

// Job levels up to 1000: 200 rows.
const std::vector<TMenuListRec>& OldMenuListUpTo1000();
// Job levels above 1000: 240 rows.
const std::vector<TMenuListRec>& OldMenuListAbove1000();

// The screen class name and the "SyoriType" line of the option of an old menu position; both empty
// for an empty position or one outside the tables. Distributor installations (job levels up to 1000)
// started their own screens from four positions of page 1.
void GetOldMenuProcId(std::int32_t LevelNo, std::int32_t PageNo, std::int32_t MenuNo, std::string& ProcId,
                      std::string& ProcOption);

} // namespace zr::dbupdate
