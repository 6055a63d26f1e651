/*
 * Turns an operation kind or a data set's version numbers into captions, display text and flags,
 * with no state, so the form's handlers can call these in any order.
 */
#include "comm/z5DataTusinRules.h"

#include "data/uAccFunction2.h"

namespace zr::tusin {

TKeyCaptions KeyCaptionsOf(int SyoriType) {
    TKeyCaptions k{"ESC:ｷｬﾝｾﾙ", "F1:ヘルプ", "F2:", "F3:", "F4:", "F5:ﾃﾞｰﾀ削除", "F6:", "F7:", "F8:", "F12:実  行"};
    // Kinds from skCloudAreaSelect on, 25 and 26 among those shown, relabel F4, F5 and F12 for
    // picking an area.
    if (SyoriType >= skCloudAreaSelect) {
        k.F4 = "F4: 解除";
        k.F5 = "F5: 削除";
        k.F12 = "F12: 選択";
    }
    return k;
}

std::string GetVersionText(int Major, int Minor) {
    if (Major == 11 && Minor == 1)
        return "19消改版";
    if (Major == 6 && Minor == 1)
        return "14消改版";
    if (Minor != 0)
        return std::to_string(Major) + "." + std::to_string(Minor);
    if (Major == 1)
        return "09版";
    if (Major == 2)
        return "10版";
    // Any other whole version shows eight above its major number: Major 12, Minor 0 gives "20版".
    return std::to_string(Major + 8) + "版";
}

bool HasCloudColumns(int Major, int Minor1, int Minor2) {
    const std::string version =
        std::to_string(Major) + "." + std::to_string(Minor1) + "." + std::to_string(Minor2);
    return uAccFunction2::IsNewerVersion(version, "11.0.0");
}

std::string HostPeriodText(TDate Start, TDate End) {
    return date::format("yyyy/mm/dd", Start) + " ～ " + date::format("yyyy/mm/dd", End);
}

} // namespace zr::tusin
