#pragma once
// The update scripts' clock held at 2025/01/02 03:04:05, so that headers and MEMO columns are known.
#include "dbupdate/DbUpdateScript.h"

namespace zr::dbupdate {

class FixedScriptClock : public TScriptClock {
public:
    TDateTime Now() override { return date::encode(2025, 1, 2) + date::encodeTime(3, 4, 5); }
};

} // namespace zr::dbupdate
