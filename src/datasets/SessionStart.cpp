#include "datasets/SessionStart.h"

#include "data/uAccDM.h"

namespace zr {

TSessionStart StartSession(const std::function<bool()>& Login) {
    // A restore that a crash cut off is settled before anything opens the databases it touched.
    if (DM)
        DM->RecoverRestores();
    if (!Login()) {
        if (DM)
            DM->IBDatabaseDEF.disconnect();
        return TSessionStart::NotLoggedIn;
    }
    if (!DM)
        return TSessionStart::NoSettings;
    // Only now is it known whether the work is on a server, whose rows a cut-off take-out, bring-back
    // or paste may have left behind: settled before the selection dialog reads them.
    DM->RecoverServerWork();
    if (!DM->fnGetSysDef()) {
        DM->DeleteLogonInfo();
        return TSessionStart::NoSettings;
    }
    DM->LoadGengoArray();
    return TSessionStart::Started;
}

} // namespace zr
