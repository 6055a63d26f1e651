/*
 * Defines the logging categories with warnings as their lowest level shown by default, and the two
 * helpers that log a passed-over error at debug level.
 */
#include "platform/log.h"

namespace zr {

// Debug and info messages are off unless a logging rule turns them on.
Q_LOGGING_CATEGORY(lcPlatform, "zr.platform", QtWarningMsg)
Q_LOGGING_CATEGORY(lcData, "zr.data", QtWarningMsg)
Q_LOGGING_CATEGORY(lcUi, "zr.ui", QtWarningMsg)
Q_LOGGING_CATEGORY(lcExport, "zr.export", QtWarningMsg)
Q_LOGGING_CATEGORY(lcPrint, "zr.print", QtWarningMsg)
Q_LOGGING_CATEGORY(lcComm, "zr.comm", QtWarningMsg)
Q_LOGGING_CATEGORY(lcDbUpdate, "zr.dbupdate", QtWarningMsg)
Q_LOGGING_CATEGORY(lcDatasets, "zr.datasets", QtWarningMsg)
Q_LOGGING_CATEGORY(lcApp, "zr.app", QtWarningMsg)

void logPassedOver(const QLoggingCategory& category, const char* doing, const std::exception& e) {
    // For example "passed over: removing the file: Permission denied".
    qCDebug(category, "passed over: %s: %s", doing, e.what());
}

void logPassedOver(const QLoggingCategory& category, const char* doing) {
    qCDebug(category, "passed over: %s", doing);
}

} // namespace zr
