#pragma once
// The catalogue of database update steps: one slot per step, filled from the kind's step table.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zr {

// A step function: runs the step and returns its result (1 done).
using TDbUpdateProc = std::function<std::int32_t()>;

struct TDbUpdateListRec {
    std::int32_t Major = 0;
    std::int32_t Minor1 = 0;
    std::int32_t Minor2 = 0;
    TDbUpdateProc Proc = nullptr;
    // 1: the database is backed up before a run in which this step is pending.
    std::int32_t Backup = 0;
    std::string Title;
    // Lines separated by "\r".
    std::string Description;
};

using TArrayDbUpdateListRec = std::vector<TDbUpdateListRec>;

namespace dbupdate {

// The steps a database of a version still needs: from the first slot above that version (compared by
// major, minor and revision in turn) to the last slot, and how many of them ask for a backup. None
// needed: both indices -1 and no backup.
struct TPendingSteps {
    std::int32_t FirstIndex = -1;
    std::int32_t LastIndex = -1;
    std::int32_t BackupCount = 0;
    bool Needed() const { return FirstIndex >= 0; }
};
TPendingSteps PendingSteps(const TArrayDbUpdateListRec& List, std::int32_t Major, std::int32_t Minor1,
                           std::int32_t Minor2);

// Fills a slot's version, backup flag and texts; the step function is set apart.
void SetDbUpdateListRec(TDbUpdateListRec& Rec, std::int32_t Major, std::int32_t Minor1, std::int32_t Minor2,
                        std::int32_t Backup, std::string Title, std::string Description);
// The product title the texts name (AppTitle of section Zaimu of the application information).
std::string ProductTitle();
// Distributor installations (OemKind 1 or 2) show their own texts for some steps.
bool IsDistributor();

} // namespace dbupdate
} // namespace zr
