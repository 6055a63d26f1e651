#pragma once
// Value texts of the intermediate file: money and rates as exact decimals with the file's rounding.
// Money is held in 1/10000 yen (Currency).
#include "data/DateSerial.h"

#include <string>
#include <string_view>

namespace zr::exportfmt {

using Wide = __int128;

enum class Rounding {
    TowardZero,        // truncation
    AwayFromZero,      // the next whole unit away from zero whenever a fraction remains
    HalfAwayFromZero,  // half a unit rounds away from zero
    HalfEven,          // half a unit rounds to the even neighbour
};

// num / den rounded to a whole number; den > 0.
Wide RoundDiv(Wide num, Wide den, Rounding mode);

// The rounding of amounts to whole yen by a data set's rounding setting: 0 truncates, 2 rounds away
// from zero when a fraction remains, every other value rounds half away from zero.
Rounding HasuuRounding(int mode);

// Amount "#": whole yen rounded half away from zero; zero (after rounding) gives an empty text.
std::string AmountText(Wide money);
// Amount "0": the same, but zero gives "0".
std::string AmountZeroText(Wide money);
// num / scale with `decimals` decimals, rounded half away from zero ("%1.3f", "%1.5f"); never "-0…".
std::string DecimalText(Wide num, Wide scale, int decimals);

// Money truncated to whole yen (still in 1/10000 yen).
Wide TruncYen(Wide money);

} // namespace zr::exportfmt
