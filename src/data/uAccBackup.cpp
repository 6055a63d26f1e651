// TDM: backup, restore and validation of a database through the engine's services or the
// command-line backup tool.
#include "data/uAccDM.h"

#include "data/uAccRecord.h"
#include "platform/fb/error.h"
#include "platform/fb/services.h"

#include <QCoreApplication>

namespace zr {

namespace {

// The services of this computer are the in-process engine's; any other protocol names the server.
std::string serviceHost(std::int32_t Protocol, const std::string& ServerName) {
    return Protocol == ProtocolLocal ? std::string() : ServerName;
}

// The services run on the main thread: the window keeps painting between their output lines.
void processEvents() {
    if (QCoreApplication::instance())
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// Failures that say the check could not run at all, not that the database is damaged: the file is
// not there or cannot be opened, the connection parameters or the server are wrong or unreachable, or
// another process holds the database (validation needs it alone).
bool validationCouldNotRun(const fb::FbError& e) {
    static const int kCodes[] = {
        fb::code::badDpbContent, fb::code::ioError,     fb::code::networkError, fb::code::unavailable,
        fb::code::loginFailed,   fb::code::lockTimeout, fb::code::lockConflict, 335544453 /* object in use */,
        335544528 /* database shut down */,
    };
    for (int c : kCodes)
        if (e.has(c))
            return true;
    return false;
}

} // namespace

TValidateResult TDM::ValidateFDB(std::int32_t Protocol, const std::string& ServerName,
                                 const std::string& DatabaseFile) {
    const bool wasOpen = IBDatabaseDAT.connected();
    if (wasOpen)
        IBDatabaseDAT.disconnect();

    TValidateResult result = TValidateResult::Sound;
    try {
        fb::Services svc(serviceHost(Protocol, ServerName), SysDef.DbUser, SysDef.DbPassword);
        fb::ValidateOptions options;
        options.full = true;
        options.ignoreChecksum = true;
        svc.validate(DatabaseFile, options, [&](const std::string& line) {
            // A sound database gives no output; any report line is a finding.
            if (line.find_first_not_of(" \t\r\n") != std::string::npos)
                result = TValidateResult::Damaged;
            processEvents();
        });
    } catch (const fb::FbError& e) {
        result = validationCouldNotRun(e) ? TValidateResult::Unknown : TValidateResult::Damaged;
    } catch (const std::exception&) {
        result = TValidateResult::Damaged;
    }

    // The data set that was open is open again afterwards, also when the check failed.
    if (wasOpen) {
        try {
            IBDatabaseDAT.connect();
        } catch (const std::exception& e) {
            qWarning("data set not reopened after validation: %s", e.what());
        }
    }
    return result;
}

} // namespace zr
