#pragma once
// The backup that a database update run makes before its first step, and the marker beside it that
// says in which state the run is. One pair per database ("dataup-<key>.fbk" and "dataup-<key>.run" in
// the data root's temporary folder, the key from host and database), so that updates of two data sets
// of one data root never share a file. The marker is written before the backup is begun and goes last:
// - Backing up: the database is as it was; the backup is not yet whole.
// - Updating: steps may have changed the database; the backup is the only sound copy of it. A run cut
//   off here is undone by restoring the backup, at the next start of the program or before the next
//   run of that database, whichever comes first.
// - Finished: the database is whole (updated, or restored); the backup goes, then the marker.
// Only what no living owner of the database holds is settled (the data set's owner lock).
#include "data/uAccRecord.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zr {

class TBackupRestoreThread;

enum class TDbUpdateRunState : std::uint8_t { BackingUp = 0, Updating = 1, Finished = 2 };

struct TDbUpdateRunMarker {
    std::int32_t Mode = 0;         // 0 system database, 1 data set
    std::string HostName;
    std::string DatabaseFile;
    std::string BackupFile;
    std::string StartVersion;      // "major.minor1.minor2" before the run
    TDbUpdateRunState State = TDbUpdateRunState::Updating;
};

// The pair of one database: its backup and its marker.
std::string DbUpdateBackupPath(const std::string& HostName, const std::string& DatabaseFile);
std::string DbUpdateMarkerPath(const std::string& HostName, const std::string& DatabaseFile);

// Written atomically at the marker path of the marker's database; throws FileWriteError.
void WriteDbUpdateMarker(const TDbUpdateRunMarker& Marker);
// False when there is no marker at MarkerFile or it cannot be read as one.
bool ReadDbUpdateMarker(const std::string& MarkerFile, TDbUpdateRunMarker& Marker);
// The lines of a marker after its first: mode, host, database, backup, start version. False when they
// are not a marker's.
bool ParseDbUpdateMarkerLines(std::istream& In, TDbUpdateRunMarker& Marker);
// A finished run: the marker says so, the backup goes, then the marker.
void FinishDbUpdateRun(const std::string& HostName, const std::string& DatabaseFile);

// The settings of the update's backup (Restore false) or restore: the connection mode decides the
// remote mode, the personal-number check is on for a data set only, no question about including the
// personal numbers, the run's host, database and backup, replace mode 1.
void SetUpDbUpdateThread(TBackupRestoreThread& Thread, bool Restore, std::int32_t Mode, const std::string& HostName,
                         const std::string& DatabaseFile, const std::string& BackupFile);

// Settles what a run of one database left; the caller owns the database. A run cut off while updating
// is undone: the database restored from its backup (waiting for the worker), then backup and marker
// removed. A run cut off while backing up or after it finished leaves nothing to restore: its files go.
// True when nothing is marked any more; false when the restore failed or the marker cannot be read
// (marker and backup stay; ErrInfo, when given, says why). Restored, when given, tells whether a
// database was put back.
bool RecoverDbUpdateRun(const std::string& HostName, const std::string& DatabaseFile, TErrInfomation* ErrInfo = nullptr,
                        bool* Restored = nullptr);
// The same for a marker read already (its backup and marker files given), as the start-up finds them.
bool RecoverMarkedDbUpdateRun(const TDbUpdateRunMarker& Marker, const std::string& MarkerFile,
                              TErrInfomation* ErrInfo = nullptr, bool* Restored = nullptr);
// At start-up: every marked run of the data root whose database no living process owns, and the
// backups without a marker of the databases Known names (as the update names them, with the host
// SysDef.HostName) that no living process owns.
void RecoverDbUpdateRuns(const std::vector<std::string>& Known);

} // namespace zr
