#pragma once
// Record types of the Japanese era calendar.
#include "data/DateSerial.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zr {

// One era.
struct TGengoRec {
    std::string Name;        // e.g. "令和"
    std::string Sign;        // one Latin letter, e.g. "R"
    TDate StartDate = 0;     // the era's first day
    std::int32_t StartYear = 0;   // the Gregorian year of StartDate
};

// The era table, newest era first.
using TGengoArray = std::vector<TGengoRec>;

// One row of the built-in era table.
struct TGengo2Rec {
    const char* Name;
    const char* Sign;
    const char* StartDateText;   // "yyyy/mm/dd"
    std::int32_t StartYear;
};

// A date in era form.
struct TWarekiRec {
    std::string Name;
    std::string Sign;
    std::uint16_t Year = 0;
    std::uint16_t Month = 0;
    std::uint16_t Day = 0;
};

} // namespace zr
