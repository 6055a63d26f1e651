/*
 * Formats the intermediate file's money and rate texts from 128-bit integers, with every division
 * going through RoundDiv so each rounding mode is decided in one place. Amounts in 1/10000 yen are
 * divided by 10000 to whole yen; decimal texts first scale the value by a power of ten.
 */
#include "export/ExportFormat.h"

#include <cstdint>
#include <stdexcept>

namespace zr::exportfmt {
namespace {

// Decimal digits of v, written from the last into a buffer; a magnitude that fits 64 bits (every
// amount an export meets) is divided as such, which costs far less than the 128-bit division.
std::string wideToString(Wide v) {
    char buf[48];
    char* end = buf + sizeof buf;
    char* p = end;
    const bool neg = v < 0;
    // Negating after the cast to unsigned keeps the most negative value from overflowing.
    unsigned __int128 m = neg ? -static_cast<unsigned __int128>(v) : static_cast<unsigned __int128>(v);
    while (m > UINT64_MAX) {
        *--p = static_cast<char>('0' + static_cast<int>(m % 10));
        m /= 10;
    }
    auto small = static_cast<std::uint64_t>(m);
    // A do-while, so a zero value still writes "0".
    do {
        *--p = static_cast<char>('0' + static_cast<int>(small % 10));
        small /= 10;
    } while (small > 0);
    if (neg)
        *--p = '-';
    return std::string(p, end);
}

Wide pow10(int n) {
    Wide r = 1;
    while (n-- > 0)
        r *= 10;
    return r;
}

} // namespace

Wide RoundDiv(Wide num, Wide den, Rounding mode) {
    if (den <= 0)
        throw std::invalid_argument("RoundDiv: denominator must be positive");
    // Truncated toward zero, the remainder with num's sign; in 64 bits when both fit.
    const bool narrow = num >= INT64_MIN && num <= INT64_MAX && den <= INT64_MAX && num != INT64_MIN;
    const Wide q = narrow ? Wide(static_cast<std::int64_t>(num) / static_cast<std::int64_t>(den)) : num / den;
    const Wide r = narrow ? Wide(static_cast<std::int64_t>(num) % static_cast<std::int64_t>(den)) : num % den;
    if (r == 0)
        return q;
    // Example: -25/10 gives q -2, r -5 and away -3; r2 is 10, equal to den, so HalfAwayFromZero
    // gives -3 while HalfEven keeps the even -2.
    const Wide away = num < 0 ? q - 1 : q + 1;
    const Wide r2 = (r < 0 ? -r : r) * 2;
    switch (mode) {
    case Rounding::TowardZero:
        return q;
    case Rounding::AwayFromZero:
        return away;
    case Rounding::HalfAwayFromZero:
        return r2 >= den ? away : q;
    case Rounding::HalfEven:
        if (r2 > den)
            return away;
        if (r2 < den)
            return q;
        // On a tie with a negative odd q, q % 2 is -1, so that odd quotient also steps away.
        return (q % 2 == 0) ? q : away;
    }
    return q;
}

Rounding HasuuRounding(int mode) {
    if (mode == 0)
        return Rounding::TowardZero;
    if (mode == 2)
        return Rounding::AwayFromZero;
    return Rounding::HalfAwayFromZero;
}

std::string AmountZeroText(Wide money) {
    return wideToString(RoundDiv(money, 10000, Rounding::HalfAwayFromZero));
}

std::string AmountText(Wide money) {
    const Wide yen = RoundDiv(money, 10000, Rounding::HalfAwayFromZero);
    // E.g. 4999 (0.4999 yen) rounds to 0 and gives an empty text; 5000 gives "1".
    return yen == 0 ? std::string() : wideToString(yen);
}

std::string DecimalText(Wide num, Wide scale, int decimals) {
    // E.g. num 12345, scale 100000, 3 decimals: 12345000/100000 leaves 45000, under half, so units
    // is 123 and the text is "0.123".
    const Wide units = RoundDiv(num * pow10(decimals), scale, Rounding::HalfAwayFromZero);
    const Wide p = pow10(decimals);
    const Wide mag = units < 0 ? -units : units;
    std::string frac = wideToString(mag % p);
    // Left-pads the fraction to exactly `decimals` digits, so units 5 with 3 decimals gives
    // "0.005".
    frac.insert(frac.begin(), static_cast<std::size_t>(decimals) - frac.size(), '0');
    std::string text = (units < 0 ? "-" : "") + wideToString(mag / p);
    if (decimals > 0)
        text += "." + frac;
    return text;
}

// Toward zero, so -15000 becomes -10000, not -20000.
Wide TruncYen(Wide money) { return RoundDiv(money, 10000, Rounding::TowardZero) * 10000; }

} // namespace zr::exportfmt
