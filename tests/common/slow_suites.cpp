/*
 * Reads a case count from the environment and picks that many indices spread over a range. For 10
 * cases and a count of 3 the spacing formula gives (0+1)/2=0, (9+1)/2=5 and (18+1)/2=9.
 */
#include "common/slow_suites.h"

#include <cstdlib>

namespace zr::test {

int CaseCount(const char* variable, int usual) {
    const char* text = std::getenv(variable);
    const int n = text ? std::atoi(text) : 0;
    return n > 0 ? n : usual;
}

std::vector<std::size_t> SpreadCases(std::size_t total, int count) {
    std::vector<std::size_t> picked;
    if (total == 0 || count <= 0)
        return picked;
    const auto n = static_cast<std::size_t>(count);
    if (n >= total || total == 1) {
        for (std::size_t i = 0; i < total; ++i)
            picked.push_back(i);
        return picked;
    }
    // A single case is the last one.
    if (n == 1)
        return {total - 1};
    // Rounded from an even spacing: distinct since the spacing is more than one.
    for (std::size_t k = 0; k < n; ++k)
        picked.push_back((k * (total - 1) + (n - 1) / 2) / (n - 1));
    return picked;
}

} // namespace zr::test
