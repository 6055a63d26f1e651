#pragma once
// The data communication form's decisions that need no widget and no database: the function-key
// captions of an operation kind, the display text of a data version, whether a data set is new enough
// to carry the cloud-share columns, and the period text handed to a hosting menu program.
#include "data/DateSerial.h"

#include <cstdint>
#include <string>

namespace zr::tusin {

// Operation kinds of the form that its own handlers tell apart.
enum : int {
    skDataSend = 1,
    skDataReceive = 2,
    skServerCheck = 8,
    skCloudFirst = 20,      // from here on the operation works on the target folder
    skCloudReceive = 21,    // from here on the backup file is "vuzaz.fbk"
    skCloudAreaSelect = 25,
    skCloudAreaSelectNextYear = 26,
};

// The fixed head of every transfer file's pass phrase; the area password follows it. Never logged.
inline constexpr const char* kTransferPassPrefix = "RT7305";

// Captions of the function keys; a caption of the key alone ("F2:") marks the key disabled.
struct TKeyCaptions {
    std::string ESC, F1, F2, F3, F4, F5, F6, F7, F8, F12;
};
TKeyCaptions KeyCaptionsOf(int SyoriType);

// "19消改版", "14消改版", "12.3", "09版", "10版", "20版" ...
std::string GetVersionText(int Major, int Minor);

// A data set later than version 11.0.0 keeps its cloud-share area and time in ACCDEF1.
bool HasCloudColumns(int Major, int Minor1, int Minor2);

// "yyyy/mm/dd ～ yyyy/mm/dd" of a data set's period.
std::string HostPeriodText(TDate Start, TDate End);

} // namespace zr::tusin
