#pragma once
// The connection settings file ("vqzaimu.ini" in the data root, its path in SysDef.IniFileName): per
// connection mode where the system database lives and with which database user the program connects
// (sections LOCAL, SERVER, SBC), and the connection mode of the last login (APPLICATION/CONNECT).
// The values go to and come from the system settings (SysDef). File errors raise IniError or
// FileWriteError and reach the caller.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include <sys/types.h>

namespace zr::AppIniFile {

// The value texts of the YES/NO keys, by flag (0 "NO", 1 "YES").
extern const std::array<std::string, 2> YesNo;

// The section of a connection mode: 0 "LOCAL", 1 "SERVER", 2 "SBC"; any other mode "LOCAL".
std::string SectionOf(std::int32_t Mode);

// The writer's process of a file named `Name` when it is a copy that a rewrite of the settings file
// `Base` makes beside it ("<Base>.new<pid>", or the atomic writer's temporary file of such a copy);
// nothing for any other name. A writer killed before its rename leaves such a copy, which the next
// rewrite removes once that process is gone.
std::optional<pid_t> WriterOfCopy(const std::string& Base, const std::string& Name);

// Mode 1: recreates the file from the current settings (APPLICATION with its defaults, LOCAL from the
// settings, SERVER with the database user only); any other Mode: the section of the current connection
// mode from the settings. The whole file is replaced at once, never left half-written. Always true.
bool WriteIniFile(std::int32_t Mode);
// APPLICATION/CONNECT := Mode, only when Mode < 3 and the run mode is 0.
void WriteConnectMode(std::int32_t Mode);
// 0 outside run mode 0; else the number in APPLICATION/CONNECT (0 when none).
std::int32_t ReadConnectMode();
// Reads the section of Mode into the settings: host, GO-Global flag ("YES" exactly), data path (as
// written: a path keeps its case), database user upper-cased, password lower-cased; the group-entry flag
// and the two flags after it cleared. Answers 1.
std::int32_t ReadIniFile(std::int32_t Mode);
// The connection settings of the run mode: 0 and 2 read the file; 1 and 3 use the product's own local
// folders; other run modes answer 0.
std::int32_t ReadConnectionSettings(std::int32_t Mode);

} // namespace zr::AppIniFile
