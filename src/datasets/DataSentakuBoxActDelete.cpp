// The selection dialog's actions that remove data or add room for it: the delete of a data set (F5), the
// unassign of shared data (F4 on this computer) and the new area row (F4 in client/server work).
#include "datasets/DataSentakuBoxActions.h"

#include "data/uAccDataSetSwap.h"
#include "data/uAccDM.h"
#include "data/uAccFunction.h"
#include "data/uAccFunction2.h"
#include "data/uAccModes.h"
#include "data/uAccRecord.h"
#include "datasets/DataSentakuBox.h"
#include "datasets/DataSentakuBoxRows.h"
#include "datasets/DataSetDeleteRun.h"
#include "datasets/DataSentakuRules.h"
#include "datasets/z5ServerSentakuRules.h"
#include "platform/log.h"
#include "platform/uiservice.h"
#include "platform/worker.h"
#include "ui/PerfectGrid.h"

#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace zr {

namespace {

constexpr std::size_t kMaxAreaRows = 2000;

bool clientServer() { return ConnectMode == cmClientServer || ConnectMode == cmTerminalServer; }

// The current row, or -1 when none is highlighted or it shows no record.
int currentRow(TDataSentakuBox& Box) {
    TPerfectGrid& g = *Box.PerfectGrid1;
    const int cur = g.CurRow();
    if (cur == TPerfectGrid::NoCurrentRow || cur < 0 || cur >= g.Rows() || !Box.RowRecord(cur))
        return -1;
    return cur;
}

void infoLines(const std::vector<std::string>& Lines) {
    TMessage2InfoRec info;
    InitMessage2InfoRec(2, info);
    for (std::size_t i = 0; i < Lines.size() && i < std::size(info.Lines); ++i)
        info.Lines[i].Text = Lines[i];
    ui().messageBox2(info);
}

void warning(const std::string& Text) { ui().messageBox(MsgDlgType::Warning, Text, mbYes); }

// The confirmation of the delete and of the unassign: the row's name, period and folder as the grid
// shows them.
TMessageInfoRec rowConfirmation(TDataSentakuBox& Box, int Row, const std::string& FolderHeading) {
    const TPerfectGrid& g = *Box.PerfectGrid1;
    TMessageInfoRec info;
    InitMessageInfoRec(info);
    info.Color = clRed;
    info.Details = {"【データ名】",   "　" + g.CellText(Row, sentakucol::Name),  "",
                    "【会計期間】",   "　" + g.CellText(Row, sentakucol::Kikan), "",
                    FolderHeading, "　" + g.CellText(Row, sentakucol::Folder)};
    return info;
}

// The delete shows no wait window: its removal runs off the window thread, which keeps painting.
class TDeleteNoWindow : public TProgressSink {
public:
    void step(int, TStepState) override {}
    void close() override {}
};

// The catalogue deletion the dialog lends the delete run (the actions' seam, which a test may fail).
class TDeleteCatalogue : public IDeleteHost {
public:
    explicit TDeleteCatalogue(std::function<bool(const TDataListRec&)> Delete) : delete_(std::move(Delete)) {}
    bool DeleteCatalogueRows(const TDataListRec& Row) override { return delete_(Row); }

private:
    std::function<bool(const TDataListRec&)> delete_;
};

} // namespace

// ---- the delete (F5) ----

void TDataSentakuActions::DataDelete(TDataSentakuBox& Box) { DataDelete(Box, 1); }

bool TDataSentakuActions::DeleteCatalogueRows(TDataSentakuBox& Box, const TDataListRec& Row) {
    return Box.DataListCtl->DeleteDataListRecord(Row, true);
}

std::int32_t TDataSentakuActions::DataDelete(TDataSentakuBox& Box, std::int32_t Report) {
    TPerfectGrid& g = *Box.PerfectGrid1;
    // 1. The row, its entry and its working folder.
    const int cur = currentRow(Box);
    const TSentakuRowRef* ref = cur < 0 ? nullptr : Box.RowRef(cur);
    if (!ref)
        return 1;
    const TDataListRec row = Box.GetRowDataListRec(cur);
    const TDataSentakuRec entry = Box.DataList[static_cast<std::size_t>(ref->Entry)];
    const bool member = ref->Member >= 0;
    const int entryRow = member ? Box.GetParentRow(cur) : cur;
    const std::string folder = Box.GetRowDataPath(cur);
    const bool damaged = row.DATA_STATUS == 1;

    // 2. and 3. A row marked damaged goes straight to the question; any other is checked first.
    sentakurules::DeleteInput in;
    in.SyoriType = Box.SyoriType;
    in.ConnectMode = static_cast<byte>(ConnectMode);
    in.Row = row;
    in.EntryGassan = entry.GASSAN;
    for (const TDataListRec& m : entry.CHILDLIST)
        in.MemberDamaged = in.MemberDamaged || m.DATA_STATUS == 1;
    in.CloudShareMode = DM && DM->IsCloudShareMode(0);
    in.IsSelectedData = sentakurows::sameFolder(folder, SysDef.DataDir);
    const auto refused = [&](const sentakurules::DeleteVerdict& v) {
        if (v.Step == sentakurules::DeleteStep::GoOn)
            return false;
        if (v.ClearCopyPending)
            Box.CopyPending = 0;
        if (v.Step == sentakurules::DeleteStep::Refuse)
            infoLines(v.Lines);
        return true;
    };
    if (damaged) {
        if (DM)
            DM->AccDatDisconnect(folder, 0, 0);
    } else {
        if (DM && DM->DataHasonCheck(SysDef.HostName, folder, 0, 0) == 0) {
            if (TDataListRec* rec = Box.RowRecord(cur)) {
                rec->DATA_STATUS = 1;
                Box.WriteDataListRec(*rec);
            }
            Box.DataListRefresh(cur);
            Box.SetFKeyCaptions();
            return 1;
        }
        if (refused(sentakurules::DecideDelete(in, std::nullopt)))
            return 1;
        if (refused(sentakurules::DecideDelete(in, Box.CheckDataStatus(folder, true, true))))
            return 1;
        if (!Box.DataInfo->IsDataSiyouKengen(folder))
            return 1;
    }

    // 4. The operator agrees.
    TMessageInfoRec ask = rowConfirmation(Box, cur, "【データフォルダ】");
    ask.Kind = 2;
    ask.Caption = "データの削除";
    ask.Message = "選択したデータを削除します。";
    ask.AgreeText = "データの削除に同意します";
    if (ui().messageDialog(ask) != mrOk)
        return 1;

    // 5. to 8. The run: the data set goes first, then its catalogue rows.
    TDeleteRow target;
    target.Row = Box.RowRecord(cur) ? *Box.RowRecord(cur) : row;
    target.Folder = folder;
    target.Damaged = damaged;
    target.Location = static_cast<byte>(ConnectMode);
    target.Host = SysDef.HostName;
    if (member && entryRow >= 0) {
        target.EntryFolder = Box.GetRowDataPath(entryRow);
        target.EntryKind = entry.GASSAN;
        target.EntryCount = entry.CHILDCNT;
    }
    TDeleteCatalogue catalogue([&](const TDataListRec& Rec) { return DeleteCatalogueRows(Box, Rec); });
    TDeleteNoWindow progress;
    TDataSetDeleteRun run(target, catalogue, progress, [](const std::function<void()>& Step) { RunOnWorker(Step); });
    const TDeleteFailure failure = run.Run();
    const TFailureBox said = DeleteFailureBox(failure, folder);
    switch (failure) {
    case TDeleteFailure::Protected:
        ui().messageBox(said.Type, said.Text, said.Buttons);
        return 1;
    case TDeleteFailure::InUse:
        infoLines({said.Text});
        return 1;
    default:
        break;
    }
    if (TDataListRec* rec = Box.RowRecord(cur))
        rec->DATA_STATUS = 0;
    if (failure == TDeleteFailure::DropRefused) {
        Box.DataListRefresh(cur);
        return 0;
    }
    if (failure == TDeleteFailure::NotRemoved) {
        if (Report == 1)
            ui().messageBox(said.Type, said.Text, said.Buttons);
        Box.DataListRefresh(cur);
        return 0;
    }

    // 8. A combined entry's members went with it.
    const bool deleted = failure == TDeleteFailure::None;
    if (!member && IsParentKind(entry.GASSAN))
        Box.ResetChildRows(cur, 1);
    // 9. The row as its folder now is.
    Box.DataListRefresh(cur);
    // 10. The outcome.
    if (!deleted && Report == 1) {
        ui().messageBox(said.Type, said.Text, said.Buttons);
    } else if ((member && !clientServer()) || clientServer()) {
        TDataListRec gone = target.Row;
        gone.DATA_STATUS = 0;
        Box.SelectDataListRow(g.TopRow(), gone);
        g.setFocus();
    }
    return deleted ? 1 : 0;
}

// ---- unassigning shared data (F4 on this computer) ----

void TDataSentakuActions::KyoyuDataUnassign(TDataSentakuBox& Box) {
    // 1. The row and its shared folder.
    const int cur = currentRow(Box);
    if (cur < 0)
        return;
    const TSentakuRowRef* ref = Box.RowRef(cur);
    TDataListRec* rec = Box.RowRecord(cur);
    if (!ref || !rec || rec->NETDRIVE != 1)
        return;
    const std::string networkFolder = rec->PASNAME;
    const bool held = rec->KYOYULOCK == 1;
    // Shared data held here is unassigned only as a free area: a working copy with books in it is
    // never thrown away by this key.
    if (held && rec->ENTTEXT != KyoyuFreeAreaName && rec->ENTTEXT != KyoyuNewAreaName)
        return;
    // 2. The operator confirms.
    TMessageInfoRec ask = rowConfirmation(Box, cur, "【共有データフォルダ】");
    ask.Kind = 0;
    ask.Caption = "共有データの割当解除";
    ask.Message = "選択した共有データの割り当てを解除します。\rよろしいですか？";
    ask.AgreeText.clear();
    if (ui().messageDialog(ask) != mrOk)
        return;
    // 3. The row first: it names the local working folder, as an empty row of this computer.
    const std::string work = Box.GetRowDataPath(cur);
    if (ref->Member < 0) {
        TDataSentakuRec& entry = Box.DataList[static_cast<std::size_t>(ref->Entry)];
        for (const TDataListRec& m : entry.CHILDLIST)
            Box.DataListCtl->DeleteDataListChildRecord(m, true);
        entry.CHILDCNT = 0;
        entry.CHILDLIST.clear();
    }
    rec->PASNAME = work;
    rec->NETDRIVE = 0;
    rec->KYOYULOCK = 0;
    Box.SetDataListRecFromInfo(*rec, 1);
    Box.WriteDataListRec(*rec);
    // 4. The working copy goes; the data on the network drive stays.
    const bool removed = dataswap::RetireFolder(work);
    // 5. The network area is free again.
    if (removed && held) {
        try {
            Box.ServerSentakuBox->ChangeShareStatus(networkFolder, 1);
        } catch (const std::exception& e) {
            sentakurows::showException(e);
        }
    }
    // 6. The row as its folder now is.
    Box.DataListRefresh(cur);
}

// ---- a new area row (F4 in client/server work) ----

void TDataSentakuActions::DataAreaAdd(TDataSentakuBox& Box) {
    TPerfectGrid& g = *Box.PerfectGrid1;
    // 1. The limit of the list.
    if (Box.DataList.size() >= kMaxAreaRows) {
        warning("これ以上の領域追加は行えません。(最大" + std::to_string(kMaxAreaRows) + "件)");
        return;
    }
    // 2. The folder name.
    InputDlgRequest r;
    r.InputKind = 0;
    r.CaptionText = "データの領域追加";
    r.MessageText = "新しく作成するフォルダ名を入力して下さい。";
    r.MessageColor = clWindowText;
    char proposal[16];
    std::snprintf(proposal, sizeof proposal, "%.4d", Box.DataListCtl->GetDataFolderName(1));
    r.ValueText = proposal;
    r.MaxLen = 8;
    r.InputImeMode = imDisable;
    r.KeyFilter = 40;
    r.HintText = "新しく作成するフォルダ名を入力します。";
    const InputDlgAnswer answer = ui().inputDialog(r);
    if (answer.result != mrOk)
        return;
    // 3. and 4. The path in the current data place. A name the key filter keeps out can still be pasted
    // in; it would name another folder than the one asked for.
    const std::string name = uAccFunction::TrimZenkaku(answer.ValueText);
    if (name.empty())
        return;
    if (name.find_first_of(serverrules::kNotInFolderName) != std::string::npos) {
        warning(serverrules::kNotInFolderNameText);
        return;
    }
    // A leading dot would hide the folder, and "." and ".." name folders that are no area.
    if (name.front() == '.') {
        warning(sentakurows::kBadFolderText);
        return;
    }
    const std::string path = uAccFunction2::ExcludeLastDelimiter(Box.DataPlacePath) + "/" + name;
    // 5. and 6. Neither in the catalogue nor in the place yet.
    if (Box.DataListCtl->IsDataPathToroku(path)) {
        warning("\"" + path + "\"は既にデータリスト上に作成されています。\r");
        return;
    }
    if (DM && DM->DExist(path, ConnectMode)) {
        warning("\"" + path + "\"に会計データが作成されています。\r");
        return;
    }
    // 7. The new empty row; its folder is made by the first save into it.
    TDataSentakuRec added;
    Box.SetDataListRecFromInfo(added, 1);
    added.ENTTEXT.clear();
    added.DISPNAME.clear();
    added.PASNAME = path;
    if (!Box.DataListCtl->InsertDataListRecord(added, true))
        return;
    Box.DataList.push_back(added);
    Box.SelectDataListRow(g.TopRow(), added);
    g.setFocus();
}

} // namespace zr
