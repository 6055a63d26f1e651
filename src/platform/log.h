#pragma once
// The program's logging categories, one per library. Errors that the program deliberately passes over
// (a clean-up that may fail, a value that reads as its default when it cannot be decoded) are logged
// at debug level and stay silent by default; QT_LOGGING_RULES="zr.*.debug=true" (or one category, e.g.
// "zr.data.debug=true") shows them. Warnings are shown by default, as before.
#include <QLoggingCategory>

#include <exception>

namespace zr {

Q_DECLARE_LOGGING_CATEGORY(lcPlatform)  // "zr.platform"
Q_DECLARE_LOGGING_CATEGORY(lcData)  // "zr.data"
Q_DECLARE_LOGGING_CATEGORY(lcUi)  // "zr.ui"
Q_DECLARE_LOGGING_CATEGORY(lcExport)  // "zr.export"
Q_DECLARE_LOGGING_CATEGORY(lcPrint)  // "zr.print"
Q_DECLARE_LOGGING_CATEGORY(lcComm)  // "zr.comm"
Q_DECLARE_LOGGING_CATEGORY(lcDbUpdate)  // "zr.dbupdate"
Q_DECLARE_LOGGING_CATEGORY(lcDatasets)  // "zr.datasets"
Q_DECLARE_LOGGING_CATEGORY(lcApp)  // "zr.app"

// Notes an error passed over on purpose (debug level): what was being done and what the error said.
void logPassedOver(const QLoggingCategory& category, const char* doing, const std::exception& e);
// The same where no exception object is at hand (catch (...)).
void logPassedOver(const QLoggingCategory& category, const char* doing);

} // namespace zr
