#include "data/uDbUpdateRun.h"

#include "data/uAccModes.h"
#include "data/uBackupRestoreThread.h"
#include "data/uDataSetWrite.h"
#include "platform/atomic_file.h"
#include "platform/log.h"
#include "platform/paths.h"

#include <cstdio>
#include <filesystem>
#include <set>
#include <sstream>

namespace zr {

namespace {

constexpr const char* kMarkerHead = "dataup 2";
constexpr const char* kPairPrefix = "dataup-";

void removeUpdateFileQuietly(const std::string& Path) {
    std::error_code Ec;
    std::filesystem::remove(Path, Ec);
}

// The pair's key: FNV-1a over host and database, stable from one version of the program to the next.
std::string pairKey(const std::string& HostName, const std::string& DatabaseFile) {
    std::uint64_t Hash = 14695981039346656037ull;
    for (const char C : HostName + "\n" + DatabaseFile) {
        Hash ^= static_cast<unsigned char>(C);
        Hash *= 1099511628211ull;
    }
    char Text[17];
    std::snprintf(Text, sizeof Text, "%016llx", static_cast<unsigned long long>(Hash));
    return Text;
}

std::string pairPath(const std::string& HostName, const std::string& DatabaseFile, const char* Extension) {
    return paths::joinPath(SysDef.TempFolder, kPairPrefix + pairKey(HostName, DatabaseFile) + Extension);
}

byte ownerLocation(const std::string& HostName) {
    return HostName.empty() ? static_cast<byte>(cmStandAlone) : static_cast<byte>(ConnectMode);
}

} // namespace

std::string DbUpdateBackupPath(const std::string& HostName, const std::string& DatabaseFile) {
    return pairPath(HostName, DatabaseFile, ".fbk");
}

std::string DbUpdateMarkerPath(const std::string& HostName, const std::string& DatabaseFile) {
    return pairPath(HostName, DatabaseFile, ".run");
}

void WriteDbUpdateMarker(const TDbUpdateRunMarker& Marker) {
    std::string Text = std::string(kMarkerHead) + "\n";
    Text += std::to_string(Marker.Mode) + "\n" + Marker.HostName + "\n" + Marker.DatabaseFile + "\n" +
            Marker.BackupFile + "\n" + Marker.StartVersion + "\n" +
            std::to_string(static_cast<int>(Marker.State)) + "\n";
    writeFileAtomically(DbUpdateMarkerPath(Marker.HostName, Marker.DatabaseFile), Text);
}

bool ParseDbUpdateMarkerLines(std::istream& In, TDbUpdateRunMarker& Marker) {
    std::string ModeText;
    TDbUpdateRunMarker Read;
    if (!std::getline(In, ModeText) || !std::getline(In, Read.HostName) || !std::getline(In, Read.DatabaseFile) ||
        !std::getline(In, Read.BackupFile) || !std::getline(In, Read.StartVersion))
        return false;
    if (ModeText != "0" && ModeText != "1")
        return false;
    Read.Mode = ModeText == "1" ? 1 : 0;
    Marker = Read;
    return true;
}

bool ReadDbUpdateMarker(const std::string& MarkerFile, TDbUpdateRunMarker& Marker) {
    std::string Bytes;
    try {
        if (!readWholeFile(MarkerFile, Bytes))
            return false;
    } catch (const std::exception& E) {
        logPassedOver(lcData(), "update marker read", E);
        return false;
    }
    std::istringstream In(Bytes);
    std::string Head, StateText;
    TDbUpdateRunMarker Read;
    if (!std::getline(In, Head) || Head != kMarkerHead || !ParseDbUpdateMarkerLines(In, Read) ||
        !std::getline(In, StateText) || StateText.size() != 1 || StateText[0] < '0' || StateText[0] > '2')
        return false;
    Read.State = static_cast<TDbUpdateRunState>(StateText[0] - '0');
    Marker = Read;
    return true;
}

void FinishDbUpdateRun(const std::string& HostName, const std::string& DatabaseFile) {
    const std::string MarkerFile = DbUpdateMarkerPath(HostName, DatabaseFile);
    TDbUpdateRunMarker Marker;
    if (ReadDbUpdateMarker(MarkerFile, Marker)) {
        if (Marker.State != TDbUpdateRunState::Finished) {
            // The backup may go only once the marker no longer says it is the database's sound copy.
            Marker.State = TDbUpdateRunState::Finished;
            WriteDbUpdateMarker(Marker);
        }
        removeUpdateFileQuietly(Marker.BackupFile);
    }
    removeUpdateFileQuietly(DbUpdateBackupPath(HostName, DatabaseFile));
    removeUpdateFileQuietly(MarkerFile);
}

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

bool RecoverMarkedDbUpdateRun(const TDbUpdateRunMarker& Marker, const std::string& MarkerFile, TErrInfomation* ErrInfo,
                              bool* Restored) {
    if (Restored)
        *Restored = false;
    if (Marker.State != TDbUpdateRunState::Updating) {
        // Cut off while backing up (no step ran) or after the database was whole again.
        removeUpdateFileQuietly(Marker.BackupFile);
        removeUpdateFileQuietly(MarkerFile);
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
    removeUpdateFileQuietly(Marker.BackupFile);
    removeUpdateFileQuietly(MarkerFile);
    if (Restored)
        *Restored = true;
    return true;
}

bool RecoverDbUpdateRun(const std::string& HostName, const std::string& DatabaseFile, TErrInfomation* ErrInfo,
                        bool* Restored) {
    if (Restored)
        *Restored = false;
    // Without the data root's temporary folder there is no place a marker could be.
    if (SysDef.TempFolder.empty())
        return true;
    const std::string MarkerFile = DbUpdateMarkerPath(HostName, DatabaseFile);
    TDbUpdateRunMarker Marker;
    if (!ReadDbUpdateMarker(MarkerFile, Marker)) {
        // A marker that is no marker (cut short while it was written is impossible: it is written
        // atomically) is left for a person to look at, with its backup.
        std::error_code Ec;
        if (std::filesystem::exists(MarkerFile, Ec))
            return false;
        // A backup without a marker is no run's: the marker is written before the backup and goes after it.
        removeUpdateFileQuietly(DbUpdateBackupPath(HostName, DatabaseFile));
        return true;
    }
    return RecoverMarkedDbUpdateRun(Marker, MarkerFile, ErrInfo, Restored);
}

void RecoverDbUpdateRuns(const std::vector<std::string>& Known) {
    if (SysDef.TempFolder.empty())
        return;
    const auto isPair = [](const std::string& Name, const char* Extension) {
        return Name.rfind(kPairPrefix, 0) == 0 && Name.size() > 4 && Name.substr(Name.size() - 4) == Extension;
    };
    removeInterruptedWritesIn(SysDef.TempFolder, [&](const std::string& Name) { return isPair(Name, ".run"); });
    std::vector<std::string> Markers;
    std::set<std::string> Backups;
    std::error_code Ec;
    for (const auto& E : std::filesystem::directory_iterator(SysDef.TempFolder, Ec)) {
        const std::string Name = E.path().filename().string();
        if (isPair(Name, ".run"))
            Markers.push_back(E.path().string());
        else if (isPair(Name, ".fbk"))
            Backups.insert(E.path().string());
    }
    // A backup without its marker is settled with its database, whose owner lock tells whether a run of
    // it is still going.
    for (const std::string& Database : Known) {
        const std::string Backup = DbUpdateBackupPath(SysDef.HostName, Database);
        if (!Backups.count(Backup) || std::filesystem::exists(DbUpdateMarkerPath(SysDef.HostName, Database), Ec))
            continue;
        if (const auto Owner = TDataSetWrite::Take(ownerLocation(SysDef.HostName), Database))
            RecoverDbUpdateRun(SysDef.HostName, Database);
    }
    for (const std::string& MarkerFile : Markers) {
        TDbUpdateRunMarker Marker;
        if (!ReadDbUpdateMarker(MarkerFile, Marker))
            continue;   // left for a person to look at
        // A run still going in another process is its own.
        const auto Owner = TDataSetWrite::Take(ownerLocation(Marker.HostName), Marker.DatabaseFile);
        if (!Owner)
            continue;
        if (!RecoverMarkedDbUpdateRun(Marker, MarkerFile))
            qCWarning(lcData(), "update run cut off, its database not restored: %s", Marker.DatabaseFile.c_str());
    }
}

} // namespace zr
