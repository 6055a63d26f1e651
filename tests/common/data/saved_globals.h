#pragma once
// Every global of the program's shared records (the mode bytes, the framework hooks, the product
// constants start-up replaces, SysDef and AccInf), saved when the object is made and put back when it
// goes, with the network drives start-up sets up. A fixture holds one as its first member, so whatever a test sets never reaches the next test
// of the same binary, and no fixture has to list the globals it happens to change.
#include "data/uAccRecord.h"
#include "platform/netdrive.h"

#include <tuple>

namespace zr::test {

namespace detail {

// The globals as one tuple of references; the saved copy is the same tuple of values.
inline auto globalRefs() {
    return std::tie(RunMode, ConnectMode, OemKind, TerminalKind, IBErrorEnding, OnMenuCallback, OnFormActivate,
                    OnSyoriKidou, OnDataHasonCheck, OnHostDataReset, OnHostDataInfo, OnHostDataState,
                    VersionGroups, ProductFolderName, ConnectIniBaseName, ViewerFolderName, ProductKeyName,
                    ServerDataPath, ServerTempPath, ShareFolderName, SysDbFileName, DataDbFileName, CommBackupFileName,
                    StatusIniFileName, CashBookFolderName, CashBookBackupFileName, ELedgerFolderName,
                    AnalysisHomeFolder, InitDbFileNames, CompanyName, CompanyUrl, OptionUrl, ProductYears,
                    ProductPageUrl, OptionBlind, DataListCount, DefaultColors, SysDef, AccInf);
}

template <class... T>
std::tuple<T...> valuesOf(const std::tuple<T&...>&);

} // namespace detail

class SavedGlobals {
public:
    SavedGlobals() : saved_(detail::globalRefs()) {}
    ~SavedGlobals() {
        detail::globalRefs() = saved_;
        netdrive::driveTable() = drives_;
        netdrive::setMountInfoPath(mountInfo_);
    }
    SavedGlobals(const SavedGlobals&) = delete;
    SavedGlobals& operator=(const SavedGlobals&) = delete;

private:
    decltype(detail::valuesOf(detail::globalRefs())) saved_;
    netdrive::DriveTable drives_ = netdrive::driveTable();
    std::string mountInfo_ = netdrive::mountInfoPath();
};

} // namespace zr::test
