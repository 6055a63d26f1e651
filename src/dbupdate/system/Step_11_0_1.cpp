#include "dbupdate/system/Step_11_0_1.h"

#include "data/uAccDM.h"
#include "data/uAccRecord.h"

namespace zr::dbupdate {

namespace {

void ReloadEras() {
    if (DM->IBDatabaseDEF.connected() || DM->fnAccDefConnected(SysDef.HostName, 1))
        DM->LoadGengoArray();
    DM->IBDatabaseDEF.disconnect();
}

} // namespace

void Step_11_0_1(TFileStep& Step) { Step.Finally = ReloadEras; }

} // namespace zr::dbupdate
