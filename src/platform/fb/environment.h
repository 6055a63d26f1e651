#pragma once
// The program's Firebird root and the command-line tools.
//
// The embedded engine reads its configuration from the root named by FIREBIRD (firebird.conf with
// ServerMode = SuperClassic, so other processes can open the same database) and keeps its lock files
// in FIREBIRD_LOCK. Both must be set before the first database call of the process; the tools the
// program starts inherit them, so gbak and isql-fb share databases with the program.
#include <QProcessEnvironment>

#include <string>

namespace zr::fb {

// Sets FIREBIRD=root and FIREBIRD_LOCK=root/lock for this process (creating the lock folder).
void configureEnvironment(const std::string& root);

// The root the process runs with (FIREBIRD), empty when none was set.
std::string configuredRoot();

// Environment for gbak/isql-fb: this process's environment with FIREBIRD/FIREBIRD_LOCK, and the
// credentials as ISC_USER/ISC_PASSWORD so they never appear on a command line.
QProcessEnvironment toolEnvironment(const std::string& user, const std::string& password);

// On SIGINT or SIGTERM the client library shuts every attachment of the process down from a thread of
// its own, while the program goes on running with dead connections. The program ends on those signals
// in its own way and needs its attachments for that (the data set is given back, the logon record
// removed): this refuses the library's shutdown on a signal. Its shutdown at the process's end stays.
// Call it before the first database call; calling it again changes nothing.
void keepAttachmentsOnSignal();

// The embedded engine's restore of a backup that ends early asks for the file's next volume on the
// process's standard input and waits there: on a terminal it would wait for a key in the terminal.
// The program reads nothing from standard input; this puts /dev/null in its place, so the restore ends
// at once (and is refused as a restore that did not finish). True when /dev/null took its place.
bool detachStandardInput();

// Paths of the tools; ZR_GBAK / ZR_ISQL override the installed ones.
std::string gbakPath();
std::string isqlPath();

} // namespace zr::fb
