#pragma once
// Days written as year, month and day in the tables of cases: one definition for the sources of this
// binary, which are compiled several to an object.
#include "data/DateSerial.h"

namespace zr::test {

inline TDate d(int y, int m, int day) { return date::encode(y, m, day); }
inline TDateTime dt(int y, int m, int day) { return date::encode(y, m, day); }

} // namespace zr::test
