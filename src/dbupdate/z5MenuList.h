#pragma once
// The records of the accounting product's menu tables: one menu position (the screen it opens, where it
// sits, its option line) and one menu category. The update of the system database reads the old
// menus through them when it moves the menu control from positions to screens.
//
// The product's own menus (its editions' tabs and the first page of the old menu) are not carried here:
// nothing in this program reads them.
#include <cstdint>
#include <string>

namespace zr::dbupdate {

// One menu position.
struct TMenuListRec {
    std::string ProcId;          // the screen's class name; empty for an empty position
    std::int32_t PageNo = 0;
    std::int32_t MenuNo = 0;     // position on the page, 0 to 19
    std::int32_t Reserve1 = 0;
    std::int32_t SetupKind = 0;  // 1 settings, maintenance, year-end, combination, communication; 0 the rest
    std::int32_t MenuId = -1;    // the menu function's number; -1 for an empty position
    std::string Caption;         // lines separated by CR
    std::string Reserve2;
    std::string ProcOption;      // "SyoriType=n", or empty
    std::uint8_t Reserve3 = 0;
};

// One menu category (tab).
struct TMenuBunruiRec {
    std::int32_t Order = -1;
    std::int32_t DispPos = -1;   // -1 when not shown
    std::string Name;            // "日常処理", "決算処理", …
    std::int32_t PageNo = 0;
    std::uint8_t Visible = 0;
    std::int32_t Index = -1;     // -1 when not shown
    std::string ShortName;
    std::string Key;             // one letter
};

} // namespace zr::dbupdate
