#include "dbupdate/DbUpdateList.h"

#include "data/uAccRecord.h"
#include "data/z5AppInfo.h"

#include <tuple>
#include <utility>

namespace zr::dbupdate {

void SetDbUpdateListRec(TDbUpdateListRec& Rec, std::int32_t Major, std::int32_t Minor1, std::int32_t Minor2,
                        std::int32_t Backup, std::string Title, std::string Description) {
    Rec.Major = Major;
    Rec.Minor1 = Minor1;
    Rec.Minor2 = Minor2;
    Rec.Proc = nullptr;
    Rec.Backup = Backup;
    Rec.Title = std::move(Title);
    Rec.Description = std::move(Description);
}

TPendingSteps PendingSteps(const TArrayDbUpdateListRec& List, std::int32_t Major, std::int32_t Minor1,
                           std::int32_t Minor2) {
    TPendingSteps Pending;
    for (std::size_t i = 0; i < List.size(); ++i) {
        const TDbUpdateListRec& Rec = List[i];
        if (std::tie(Rec.Major, Rec.Minor1, Rec.Minor2) > std::tie(Major, Minor1, Minor2)) {
            Pending.FirstIndex = static_cast<std::int32_t>(i);
            break;
        }
    }
    if (!Pending.Needed())
        return Pending;
    Pending.LastIndex = static_cast<std::int32_t>(List.size()) - 1;
    for (std::int32_t i = Pending.FirstIndex; i <= Pending.LastIndex; ++i)
        Pending.BackupCount += List[static_cast<std::size_t>(i)].Backup;
    return Pending;
}

std::string ProductTitle() {
    return z5AppInfo::AppInfo.ZaimuAppTitle;
}

bool IsDistributor() {
    return OemKind == 1 || OemKind == 2;
}

} // namespace zr::dbupdate
