#pragma once
// Asset rows given directly to the schedule builder: the schedule filters and the order of the
// queries (GSHOUHOU, the period for small amounts, KANRI then REC) applied to a list of rows.
#include "data/DateSerial.h"
#include "export/hj19.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace zr::test {

// An amount in yen as the rows hold it (ten-thousandths, rounded half away from zero), and a day.
inline Currency yen(double v) { return static_cast<Currency>(v * 10000 + (v < 0 ? -0.5 : 0.5)); }
inline TDate d(int y, int m, int day) { return date::encode(y, m, day); }

class MemoryAssetSource : public TKsSisanSource {
public:
    std::vector<TKsSisanRow> rows;
    bool active = false;          // the connection's transaction was already running
    int starts = 0, commits = 0;
    std::optional<std::string> failOnSchedule; // "2": a database error when schedule 2 is read
    int failGshouhou = 0;

    bool StartTransaction() override {
        if (active)
            return false;
        active = true;
        ++starts;
        return true;
    }
    void Commit() override {
        active = false;
        ++commits;
    }
    void ReadSchedule(int g, TDate k1, TDate k2, const RowHandler& onRow) override {
        if (failGshouhou == g)
            throw TKsSisanSourceError("lock conflict on no wait transaction");
        std::vector<const TKsSisanRow*> hit;
        for (const auto& r : rows)
            if (r.GSHOUHOU == g && (g != 5 || (r.SYUTODATE >= k1 && r.SYUTODATE <= k2)))
                hit.push_back(&r);
        std::stable_sort(hit.begin(), hit.end(), [](const TKsSisanRow* a, const TKsSisanRow* b) {
            return a->KANRI != b->KANRI ? a->KANRI < b->KANRI : a->REC < b->REC;
        });
        for (const auto* r : hit)
            onRow(*r);
    }
};

} // namespace zr::test
