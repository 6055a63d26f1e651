#include "data/uDbUpdateRun.h"

#include "data/uAccModes.h"
#include "data/uBackupRestoreThread.h"
#include "platform/atomic_file.h"
#include "platform/log.h"
#include "platform/paths.h"

#include <filesystem>
#include <sstream>

namespace zr {

namespace {

constexpr const char* kMarkerHead = "dataup.run 1";

void RemoveQuietly(const std::string& Path) {
    std::error_code Ec;
    std::filesystem::remove(Path, Ec);
}

} // namespace

std::string DbUpdateBackupPath() { return paths::joinPath(SysDef.TempFolder, "dataup.fbk"); }
std::string DbUpdateMarkerPath() { return paths::joinPath(SysDef.TempFolder, "dataup.run"); }

void WriteDbUpdateMarker(const TDbUpdateRunMarker& Marker) {
    std::string Text = std::string(kMarkerHead) + "\n";
    Text += std::to_string(Marker.Mode) + "\n" + Marker.HostName + "\n" + Marker.DatabaseFile + "\n" +
            Marker.BackupFile + "\n" + Marker.StartVersion + "\n";
    writeFileAtomically(DbUpdateMarkerPath(), Text);
}

bool ReadDbUpdateMarker(TDbUpdateRunMarker& Marker) {
    std::string Bytes;
    try {
        if (!readWholeFile(DbUpdateMarkerPath(), Bytes))
            return false;
    } catch (const std::exception& E) {
        logPassedOver(lcData(), "update marker read", E);
        return false;
    }
    std::istringstream In(Bytes);
    std::string Head, ModeText;
    TDbUpdateRunMarker Read;
    if (!std::getline(In, Head) || Head != kMarkerHead || !std::getline(In, ModeText) ||
        !std::getline(In, Read.HostName) || !std::getline(In, Read.DatabaseFile) ||
        !std::getline(In, Read.BackupFile) || !std::getline(In, Read.StartVersion))
        return false;
    if (ModeText != "0" && ModeText != "1")
        return false;
    Read.Mode = ModeText == "1" ? 1 : 0;
    Marker = Read;
    return true;
}

void RemoveDbUpdateMarker() { RemoveQuietly(DbUpdateMarkerPath()); }

void SetUpDbUpdateThread(TBackupRestoreThread& Thread, bool Restore, std::int32_t Mode, const std::string& HostName,
                         const std::string& DatabaseFile, const std::string& BackupFile) {
    Thread.Mode = Restore ? 1 : 0;
    Thread.RemoteMode = (ConnectMode == cmClientServer || ConnectMode == cmTerminalServer) ? 1 : 0;
    Thread.MyNumberCheck = Mode == 1 ? 1 : 0;
    Thread.AskInclude = 0;
    Thread.HostName = HostName;
    Thread.DatabaseFile = DatabaseFile;
    Thread.BackupFile = BackupFile;
    Thread.ReplaceMode = 1;
}

bool RecoverDbUpdateRun(TErrInfomation* ErrInfo, bool* Restored) {
    if (Restored)
        *Restored = false;
    // Without the data root's temporary folder there is no place a marker could be.
    if (SysDef.TempFolder.empty())
        return true;
    TDbUpdateRunMarker Marker;
    if (!ReadDbUpdateMarker(Marker)) {
        // A marker that is no marker (cut short while it was written is impossible: it is written
        // atomically) is left for a person to look at, with its backup.
        if (std::filesystem::exists(DbUpdateMarkerPath()))
            return false;
        // A backup without a marker was cut off before the first step or left after the last one:
        // the database never depends on it.
        RemoveQuietly(DbUpdateBackupPath());
        return true;
    }
    std::error_code Ec;
    if (!std::filesystem::is_regular_file(Marker.BackupFile, Ec)) {
        if (ErrInfo) {
            ErrInfo->IsError = 1;
            ErrInfo->Message = "更新前のバックアップファイルがありません。";
            ErrInfo->Detail = Marker.BackupFile;
        }
        return false;
    }
    TBackupRestoreThread Thread(true);
    SetUpDbUpdateThread(Thread, true, Marker.Mode, Marker.HostName, Marker.DatabaseFile, Marker.BackupFile);
    // No personal-number question at this point: the backup is put back as it was taken.
    Thread.MyNumberCheck = 0;
    Thread.Resume();
    WaitBackupRestore(Thread);
    if (!Thread.ResultOK) {
        if (ErrInfo)
            *ErrInfo = Thread.ErrInfo;
        return false;
    }
    RemoveDbUpdateMarker();
    RemoveQuietly(Marker.BackupFile);
    if (Restored)
        *Restored = true;
    return true;
}

} // namespace zr
