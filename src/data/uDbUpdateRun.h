#pragma once
// The backup that a database update run makes before its first step, and the marker beside it that
// says "this database is being updated". While the marker exists the backup is the only sound copy of
// the database: a run that was cut off (killed, crashed, power gone) is undone by restoring the
// backup, at the next start of the program or before the next run's backup, whichever comes first.
// Marker and backup go only after the database is known to be whole (updated, or restored).
#include "data/uAccRecord.h"

#include <cstdint>
#include <string>

namespace zr {

class TBackupRestoreThread;

struct TDbUpdateRunMarker {
    std::int32_t Mode = 0;         // 0 system database, 1 data set
    std::string HostName;
    std::string DatabaseFile;
    std::string BackupFile;
    std::string StartVersion;      // "major.minor1.minor2" before the run
};

// "dataup.fbk" and "dataup.run" in the data root's temporary folder.
std::string DbUpdateBackupPath();
std::string DbUpdateMarkerPath();

// Written atomically; throws FileWriteError.
void WriteDbUpdateMarker(const TDbUpdateRunMarker& Marker);
// False when there is no marker or it cannot be read as one.
bool ReadDbUpdateMarker(TDbUpdateRunMarker& Marker);
void RemoveDbUpdateMarker();

// The settings of the update's backup (Restore false) or restore: the connection mode decides the
// remote mode, the personal-number check is on for a data set only, no question about including the
// personal numbers, the run's host, database and backup, replace mode 1.
void SetUpDbUpdateThread(TBackupRestoreThread& Thread, bool Restore, std::int32_t Mode, const std::string& HostName,
                         const std::string& DatabaseFile, const std::string& BackupFile);

// When a marker exists: restores the marked database from its backup (waiting for the worker), then
// removes marker and backup. True when nothing is marked any more; false when the restore failed (marker
// and backup stay; ErrInfo, when given, says why). Restored, when given, tells whether a database was
// put back.
bool RecoverDbUpdateRun(TErrInfomation* ErrInfo = nullptr, bool* Restored = nullptr);

} // namespace zr
