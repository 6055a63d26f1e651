#pragma once
// The program's Firebird root and the command-line tools.
//
// The embedded engine reads its configuration from the root named by FIREBIRD (firebird.conf with
// ServerMode = SuperClassic, so other processes can open the same database) and keeps its lock files
// in FIREBIRD_LOCK. Both must be set before the first database call of the process; the tools the
// program starts inherit them, so gbak and isql-fb share databases with the program.
#include <QProcessEnvironment>

#include <chrono>
#include <functional>
#include <string>

namespace zr::fb {

// Sets FIREBIRD=root and FIREBIRD_LOCK=root/lock for this process (creating the lock folder).
void configureEnvironment(const std::string& root);

// The root the process runs with (FIREBIRD), empty when none was set.
std::string configuredRoot();

// Environment for gbak/isql-fb: this process's environment with FIREBIRD/FIREBIRD_LOCK, the
// credentials as ISC_USER/ISC_PASSWORD so they never appear on a command line, and the program's short
// cut for the engine's search of the Unicode library (src/icu_lookup) in LD_PRELOAD.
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

// Shuts this process's engine down (its attachments, its services and their threads) and hands `code`
// back: call it last in main, `return zr::fb::endWithEngineShutdown(rc);`. Left to the exit handlers
// of the engine's modules, the shutdown starts inside exit() while an engine thread may still be
// finishing a service's detach, and the two can deadlock: a process whose work has ended well never
// ends. Should the shutdown not end within `limit`, the process ends at once with `code`, its output
// flushed and a line on standard error saying so.
int endWithEngineShutdown(int code, std::chrono::milliseconds limit = std::chrono::seconds(20));
// The same with the shutdown given: it returns when the engine is down.
int endWithEngineShutdown(int code, std::chrono::milliseconds limit, const std::function<void()>& shutdown);

// Paths of the tools; ZR_GBAK / ZR_ISQL override the installed ones.
std::string gbakPath();
std::string isqlPath();

} // namespace zr::fb
