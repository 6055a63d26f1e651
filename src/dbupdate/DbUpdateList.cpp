#include "dbupdate/DbUpdateList.h"

#include "data/uAccRecord.h"
#include "data/z5AppInfo.h"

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

std::string ProductTitle() {
    return z5AppInfo::AppInfo.ZaimuAppTitle;
}

bool IsDistributor() {
    return OemKind == 1 || OemKind == 2;
}

} // namespace zr::dbupdate
