#include "data/uOldWorkNames.h"

#include "data/uAccDM.h"
#include "data/uAccLimbo.h"
#include "data/uAccModes.h"
#include "data/uAccRecord.h"
#include "data/uDataSetWrite.h"
#include "data/uDbUpdateRun.h"
#include "platform/atomic_file.h"
#include "platform/log.h"
#include "platform/paths.h"

#include <filesystem>
#include <sstream>

namespace zr {

namespace {

// An earlier version's restore wrote the new database as "<database>.rs_" and, on a server, copied the
// old one aside as "<database>.sv_"; its receive kept "<file>.rcv_" of the database and status file.
std::string oldRestoreFresh(const std::string& DatabaseFile) { return DatabaseFile + ".rs_"; }
std::string oldRestoreAside(const std::string& DatabaseFile) { return DatabaseFile + ".sv_"; }
std::string oldReceiveKept(const std::string& File) { return File + ".rcv_"; }

} // namespace

bool SettleOldRestoreNames(byte Location, const std::string& Host, const std::string& DatabaseFile,
                           std::string* AsideLeft) {
    const std::string fresh = oldRestoreFresh(DatabaseFile), aside = oldRestoreAside(DatabaseFile);
    if (AsideLeft)
        *AsideLeft = aside;
    // Nothing of the kind there (the usual case): no owner lock is taken for it.
    if (!DM || (!DM->FExist(fresh, Location) && !DM->FExist(aside, Location)))
        return true;
    return DM->SettleRestore(Location, Host, DatabaseFile, fresh, aside);
}

bool SettleOldReceiveNames(byte Location, const std::string& Host, const std::string& Folder) {
    const std::string database = paths::joinPath(Folder, DataDbFileName);
    const std::string status = paths::joinPath(Folder, StatusIniFileName);
    if (!DM || (!DM->FExist(oldReceiveKept(database), Location) &&
                !(Location == cmStandAlone && DM->FExist(oldReceiveKept(status), cmStandAlone))))
        return true;
    return DM->SettleReceive(Location, Host, Folder, oldReceiveKept(database), oldReceiveKept(status));
}

void SettleOldWorkNames() {
    // A restore or receive cut off: the system database first (on this computer the catalogue is read
    // from it below), then every data set. Before anything opens them.
    if (DM) {
        const auto location = static_cast<byte>(ConnectMode);
        const std::string host = ConnectMode == cmStandAlone ? std::string() : SysDef.HostName;
        TDM::TSystemDatabaseHold held(*DM);
        SettleOldRestoreNames(location, host, paths::joinPath(SysDef.SysDir, SysDbFileName));
        for (const std::string& folder : RecoveryDataSetFolders()) {
            SettleOldRestoreNames(location, host, paths::joinPath(folder, DataDbFileName));
            SettleOldReceiveNames(location, host, folder);
        }
    }
    // A replacement of a data file by a received database: its work copy "<file>.rp_" and the old file
    // under the extension ".f00". Settled before anything opens the data sets.
    if (DM) {
        const std::string host = ConnectMode == cmStandAlone ? std::string() : SysDef.HostName;
        TDM::TSystemDatabaseHold held(*DM);
        for (const std::string& folder : RecoveryDataSetFolders()) {
            const std::string database = paths::joinPath(folder, DataDbFileName);
            const std::string stem = std::filesystem::path(database).replace_extension().string();
            SettleDataFileReplace(static_cast<std::uint8_t>(ConnectMode), host, database, database + ".rp_",
                                  stem + ".f00");
        }
    }
    // The update run's single pair of the data root's temporary folder: a marked database is restored
    // from the backup; a backup without its marker was never needed.
    if (!SysDef.TempFolder.empty()) {
        const std::string markerFile = paths::joinPath(SysDef.TempFolder, "dataup.run");
        const std::string backupFile = paths::joinPath(SysDef.TempFolder, "dataup.fbk");
        removeInterruptedWrites(markerFile);
        std::string bytes;
        bool marked = false;
        try {
            marked = readWholeFile(markerFile, bytes);
        } catch (const std::exception& e) {
            logPassedOver(lcData(), "update marker of an earlier version", e);
            marked = true;   // there, but unreadable: left for a person to look at
        }
        if (!marked) {
            std::error_code ec;
            std::filesystem::remove(backupFile, ec);
        } else {
            std::istringstream in(bytes);
            std::string head;
            TDbUpdateRunMarker marker;
            marker.State = TDbUpdateRunState::Updating;
            if (std::getline(in, head) && head == "dataup.run 1" && ParseDbUpdateMarkerLines(in, marker)) {
                const byte location =
                    marker.HostName.empty() ? static_cast<byte>(cmStandAlone) : static_cast<byte>(ConnectMode);
                if (const auto owner = TDataSetWrite::Take(location, marker.DatabaseFile);
                    owner && !RecoverMarkedDbUpdateRun(marker, markerFile))
                    qCWarning(lcData(), "update run of an earlier version not undone: %s", marker.DatabaseFile.c_str());
            }
        }
    }
}

} // namespace zr
