#pragma once
// The two declining-balance rate tables (250 % and 200 %), indexed by the useful life 0 to 100.
#include <array>
#include <cstdint>

namespace zr {

// Rates are exact decimals held in 1/100000 (the ordinance prints at most five decimals).
constexpr std::int64_t RateScale = 100000;

struct TTeirituRate {
    std::int32_t Taiyou;       // useful life in years
    std::int32_t Teigaku;      // straight-line rate
    std::int32_t Teiritu;      // declining-balance rate
    std::int32_t Kaitei;       // revised rate
    std::int32_t Hosyou;       // guarantee rate
    std::int32_t OldTeigaku;   // old straight-line rate
    std::int32_t OldTeiritu;   // old declining-balance rate
};

extern const std::array<TTeirituRate, 101> Teiritu250Table;
extern const std::array<TTeirituRate, 101> Teiritu200Table;

} // namespace zr
