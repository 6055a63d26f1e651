#include "export/ExportFormat.h"

#include <stdexcept>

namespace zr::exportfmt {
namespace {

std::string wideToString(Wide v) {
    if (v == 0)
        return "0";
    const bool neg = v < 0;
    // Digits of the magnitude, built from the last; safe for every value the callers pass (far
    // below the int128 limits).
    std::string digits;
    Wide m = neg ? -v : v;
    while (m > 0) {
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(m % 10)));
        m /= 10;
    }
    return neg ? "-" + digits : digits;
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
    const Wide q = num / den; // truncated toward zero
    const Wide r = num % den; // same sign as num
    if (r == 0)
        return q;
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
    return yen == 0 ? std::string() : wideToString(yen);
}

std::string DecimalText(Wide num, Wide scale, int decimals) {
    const Wide units = RoundDiv(num * pow10(decimals), scale, Rounding::HalfAwayFromZero);
    const Wide p = pow10(decimals);
    const Wide mag = units < 0 ? -units : units;
    std::string frac = wideToString(mag % p);
    frac.insert(frac.begin(), static_cast<std::size_t>(decimals) - frac.size(), '0');
    std::string text = (units < 0 ? "-" : "") + wideToString(mag / p);
    if (decimals > 0)
        text += "." + frac;
    return text;
}

Wide TruncYen(Wide money) { return RoundDiv(money, 10000, Rounding::TowardZero) * 10000; }

} // namespace zr::exportfmt
