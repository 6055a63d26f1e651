#pragma once
// Work files under the names an earlier version of the program gave them, found at start-up: settled
// once, as that version would have settled them, so that what it left never stays beside the data.
#include "data/uAccRecord.h"

#include <string>

namespace zr {

// From TDM::RecoverRestores, before the current work names are settled.
void SettleOldWorkNames();

// What a restore of an earlier version left beside one database: its new database that never took the
// old one's place goes; the old database it copied aside comes back when the database is missing or
// unusable, and goes beside a usable one. False when that copy had to stay (AsideLeft: its name), or a
// living owner holds the database. A restore settles them before it begins (TDM::RecoverRestore).
bool SettleOldRestoreNames(byte Location, const std::string& Host, const std::string& DatabaseFile,
                           std::string* AsideLeft = nullptr);
// What a receive of an earlier version left in one data-set folder: its kept copies of the database and
// the status file, settled as TDM::SettleReceive settles the current ones. False when a kept copy had to
// stay, or a living owner holds the data set. A receive settles them before it keeps the data set.
bool SettleOldReceiveNames(byte Location, const std::string& Host, const std::string& Folder);

} // namespace zr
