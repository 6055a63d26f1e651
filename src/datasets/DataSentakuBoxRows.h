#pragma once
// Small helpers shared by the units of the data-set selection dialog.
#include "data/uAccDM.h"
#include "data/uAccRecord.h"
#include "data/uAccFunction2Folder.h"
#include "datasets/DataSentakuListCtlText.h"
#include "platform/log.h"
#include "platform/uiservice.h"

#include <QFileInfo>

#include <cstdint>
#include <exception>
#include <functional>
#include <string>

namespace zr::sentakurows {

using catalogue::upperAscii;

inline constexpr std::uint32_t kSentakuRed = 0x0000FF;   // back colour of a damaged row
inline constexpr const char* kBadFolderText = "データフォルダパスが不正です。\r処理を中止します。";
inline constexpr const char* kNoDataText = "このフォルダには財務データがありません。\r";

// Folders compare as the catalogue compares them: trailing "/" and ASCII letter case ignored.
inline bool sameFolder(const std::string& a, const std::string& b) {
    return upperAscii(uAccFunction2::ExcludeLastDelimiter(a)) == upperAscii(uAccFunction2::ExcludeLastDelimiter(b));
}

// Whether a file exists where the connection mode keeps data sets (this computer or the server).
inline bool fileExistsHere(const std::string& Path) {
    if (DM)
        return DM->FExist(Path, ConnectMode);
    return QFileInfo(QString::fromStdString(Path)).isFile();
}

// An error that reaches an event handler is shown, as the application's exception handler would, and
// the dialog stays.
inline void showException(const std::exception& e) { ui().messageBox(MsgDlgType::Error, e.what(), mbOK); }

// A login code reduced to the operator's code within the group.
inline std::int32_t codeInGroup(std::int32_t Code) {
    const std::int64_t base = std::int64_t(SysDef.GroupId) * 10000;
    return base > 0 ? static_cast<std::int32_t>(Code % base) : Code;
}

// Runs at the end of its scope, whatever way the scope is left; a failure there is only logged.
struct AtScopeEnd {
    std::function<void()> act;
    const char* doing;
    ~AtScopeEnd() {
        try {
            act();
        } catch (const std::exception& e) {
            logPassedOver(lcDatasets(), doing, e);
        }
    }
};

} // namespace zr::sentakurows
