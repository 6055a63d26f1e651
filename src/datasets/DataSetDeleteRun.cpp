#include "datasets/DataSetDeleteRun.h"

#include "data/uAccDataSetSwap.h"
#include "data/uAccDM.h"
#include "data/uAccFunction.h"
#include "data/uAccFunctionFileOp.h"
#include "data/uAccModes.h"
#include "data/uDataSetWrite.h"
#include "datasets/z5GassanSyori.h"
#include "platform/log.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace zr {

namespace {

constexpr const char* kDeleteRunFailedText = "データの削除に失敗しました。\r";
constexpr const char* kDeleteRunInUseText = "このデータは他のオペレータが使用中のため削除は行えません。";

// The guarded delete's refusal as its message box shows it: each comma-separated part on a line.
std::string protectedFolderText(const std::string& Folder) {
    std::vector<std::string> items(1);
    const std::int32_t last =
        uAccFunction::SplitText("ルート・システムディレクトリは、削除できません。<" + Folder + "> ", ",", items);
    std::string text;
    for (std::int32_t i = 0; i <= last; ++i)
        text += items[static_cast<std::size_t>(i)] + "\r";
    return text;
}

} // namespace

TFailureBox DeleteFailureBox(TDeleteFailure Failure, const std::string& Folder) {
    using F = TDeleteFailure;
    switch (Failure) {
    case F::None: return {MsgDlgType::Error, "", mbOK};
    case F::Protected: return {MsgDlgType::Error, protectedFolderText(Folder), mbOK};
    case F::InUse: return {MsgDlgType::Information, kDeleteRunInUseText, mbOK};
    case F::DropRefused: return {MsgDlgType::Error, "", mbOK};
    case F::NotRemoved:
    case F::CatalogueRows: return {MsgDlgType::Error, kDeleteRunFailedText, mbYes};
    }
    return {MsgDlgType::Error, "", mbOK};
}

TDataSetDeleteRun::TDataSetDeleteRun(TDeleteRow Row, IDeleteHost& Host, TProgressSink& Progress, TLongStep Long)
    : row_(std::move(Row)), host_(Host), progress_(Progress), long_(std::move(Long)) {}

TDeleteFailure TDataSetDeleteRun::Run() {
    const bool server = row_.Location == cmClientServer || row_.Location == cmTerminalServer;
    // A row may name any folder (an edited or foreign catalogue): the data root, the home folder, the
    // system data folder and what holds a system database are refused as the guarded delete refuses them.
    if (!server && !uAccFunction::IsDeletableFolder(row_.Folder))
        return TDeleteFailure::Protected;
    // Owned from the first change to the end: no save, restore, receive or paste runs on it meanwhile.
    const auto owner = TDataSetWrite::Take(row_.Location, row_.Folder + "/" + DataDbFileName);
    if (!owner)
        return TDeleteFailure::InUse;
    progress_.step(0, TStepState::Running);
    TDeleteFailure failure = remove();
    if (failure == TDeleteFailure::None) {
        progress_.step(0, TStepState::Done);
        // The catalogue rows follow the data set: a failure here leaves an empty row, never a lost one.
        TDataListRec gone = row_.Row;
        gone.DATA_STATUS = 0;
        if (!host_.DeleteCatalogueRows(gone))
            failure = TDeleteFailure::CatalogueRows;
    }
    progress_.close();
    return failure;
}

TDeleteFailure TDataSetDeleteRun::remove() {
    bool removed = true;
    if (DM)
        DM->AccDatDisconnect(row_.Folder, 0, 0);
    if (row_.Location == cmStandAlone) {
        // Renamed to a hidden work name at once, then removed; what a cut-off removal leaves is taken
        // away at the next start.
        long_([&] { removed = dataswap::RetireFolder(row_.Folder); });
        if (removed && !row_.EntryFolder.empty())
            gassan::WriteSetting(row_.EntryFolder, row_.EntryKind, std::max(row_.EntryCount - 1, 0));
    } else {
        // The database is dropped on the server before its folder goes; a data set someone is attached
        // to is refused by the engine (which said so) and stays whole.
        if (!row_.Damaged && DM && !DM->AccDatDropDatabase(row_.Host, row_.Folder))
            return TDeleteFailure::DropRefused;
        if (DM && DM->DExist(row_.Folder, row_.Location))
            removed = DM->RmDir(row_.Folder, row_.Location, false);
    }
    if (!removed) {
        qCWarning(lcDatasets(), "data set folder could not be removed: %s", row_.Folder.c_str());
        return TDeleteFailure::NotRemoved;
    }
    return TDeleteFailure::None;
}

} // namespace zr
