// The selection dialog's shared-data commands: "共有取得" (fetch a shared data set into its local
// working folder, or assign a shared area to an empty row through the shared-data selection dialog)
// and "共有保管" (store it back), with the two workers that the choice key and the take-out list
// also run silently. The copying itself is the catalogue control's.
#include "datasets/DataSentakuBox.h"

#include "data/uAccDM.h"
#include "data/uAccFunction2Win.h"
#include "data/uAccRecord.h"
#include "datasets/DataSentakuBoxRows.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "platform/uiservice.h"
#include "ui/PerfectGrid.h"
#include "ui/xAnimeProgressDialog.h"
#include "ui/z5MessageDlg2.h"

#include <filesystem>

namespace zr {

namespace col = sentakucol;
using namespace sentakurows;

namespace {

// The progress window of a transfer: no cancel, the dialog takes no input while it shows.
void showTransferProgress(TxAnimeProgressDialog& Progress, QWidget* Owner, bool Get) {
    if (Progress.Showing())
        Progress.Close();
    Progress.setCaption(Get ? QStringLiteral("共有データ受信中") : QStringLiteral("共有データ送信中"));
    Progress.setInfoLabel(Get ? QStringLiteral("共有データから受信中…") : QStringLiteral("共有データへ送信中…"));
    Progress.setAviFile(QString::fromStdString(paths::programDir() + "/progress.avi"));
    Progress.setCancelBtnShow(false);
    Progress.Execute(Owner);
}

bool statusFileIn(const std::string& Folder) {
    std::error_code ec;
    return !Folder.empty() && std::filesystem::is_regular_file(Folder + "/" + StatusIniFileName, ec);
}

} // namespace

// The dialog comes forward and the grid takes the focus again on its current cell, without the
// cell-click command running.
static void reactivateGrid(TDataSentakuBox& Box) {
    Box.raise();
    Box.activateWindow();
    Box.PerfectGrid1->setFocus(Qt::OtherFocusReason);
}

void TDataSentakuBox::btnKyoyuDataDownClick() {
    TPerfectGrid& g = *PerfectGrid1;
    const int cur = g.CurRow();
    if (cur == TPerfectGrid::NoCurrentRow || cur < 0 || cur >= g.Rows())
        return;
    // 1. The row.
    TDataListRec* rec = RowRecord(cur);
    const TSentakuRowRef* ref = RowRef(cur);
    if (!rec || !ref)
        return;
    const std::int32_t entryIndex = ref->Entry;
    const std::string folder = GetRowDataPath(cur);
    if (rec->NETDRIVE == 1) {
        // 2. Shared data already linked: fetch it.
        KyoyuDataDownExec(0);
    } else if (!g.CellText(cur, col::Name).empty()) {
        // 3. Refuse a row in use.
        ui().messageBox(MsgDlgType::Information, "選択したフォルダには既にデータが登録されています。\r", mbYes);
        return;
    } else {
        // 4. The shared-data selection opens over this dialog (hiding a modal dialog would end its run).
        IServerSentakuBox& box = *ServerSentakuBox;
        if (auto* form = dynamic_cast<QWidget*>(&box); form && form->parentWidget() != this)
            form->setParent(this, form->windowFlags());
        box.KyoyuDrive = text::trim(SysDef.ZenkaiDrive);
        box.Setup(1);
        if (box.Execute() == mrOk) {
            TxAnimeProgressDialog& progress = *xAnimeProgressDialog1;
            showTransferProgress(progress, this, true);
            try {
                // 4.2 Remember the drive.
                SysDef.ZenkaiDrive = box.KyoyuDrive;
                if (DM)
                    DM->fnPutSysDef();
                // 4.3 Link the entry.
                TDataSentakuRec& entry = DataList[static_cast<std::size_t>(entryIndex)];
                entry.NETDRIVE = 1;
                entry.PASNAME = box.SelectPasName;
                entry.ENTTEXT = box.SelectEntText;
                entry.DISPNAME = box.SelectEntText;
                entry.LOCALPASNAME = folder;
                // 4.4 Fetch the data.
                if (DataListCtl->KyoyuDataDown(entry, 0) == 0 && statusFileIn(entry.PASNAME))
                    DataInfo->WriteShareStatus(entry.PASNAME, 1);
                // 4.5 Read its catalogue row.
                DataListCtl->GetKyoyuDataListRecord(folder, entry);
                // 4.6 Show the list again.
                GridRow = cur;
                DispIndex = GetDispIndex(cur);
                FillGrid(DispIndex);
                if (cur < g.Rows()) {
                    g.SetCurCell(cur, 0);
                    g.ShowRow(cur);
                }
            } catch (const std::exception& e) {
                progress.Close();
                showException(e);
            }
            // 4.7 Close the progress.
            raise();
            progress.Close();
        }
        LocateOnShow = 0;
        show();
        reactivateGrid(*this);
    }
    // 5. Keys.
    raise();
    SetFKeyCaptions();
}

void TDataSentakuBox::btnKyoyuDataUpClick() {
    KyoyuDataUpExec(0);
    raise();
    SetFKeyCaptions();
}

// Column 11 and the shared-data mark of an entry's row and its member rows.
static void markKyoyuRows(TDataSentakuBox& Box, int EntryRow, std::int32_t EntryIndex, bool Held) {
    TPerfectGrid& g = *Box.PerfectGrid1;
    for (int r = EntryRow; r < g.Rows(); ++r) {
        const TSentakuRowRef* ref = Box.RowRef(r);
        if (!ref || ref->Entry != EntryIndex)
            break;
        g.SetCellValue(r, col::Kyoyu, Held ? 1 : 0);
        g.SetCellPicture(r, col::KyoyuMark, Box.ImageList1[Held ? 0 : 2]);
    }
}

std::int32_t TDataSentakuBox::KyoyuDataDownExec(std::int32_t Silent) {
    TPerfectGrid& g = *PerfectGrid1;
    // 1. Ask.
    if (Silent == 0 &&
        ui().messageBox(MsgDlgType::Confirmation, "共有データの取得を行います。よろしいですか？", mbYes | mbNo) != mrYes)
        return 0;
    // 2. The row.
    const int cur = g.CurRow();
    if (cur == TPerfectGrid::NoCurrentRow || cur < 0 || cur >= g.Rows())
        return 0;
    // 3. Its entry.
    const int entryRow = GetParentRow(cur);
    const TSentakuRowRef* ref = RowRef(entryRow);
    if (!ref)
        return 0;
    const std::int32_t entryIndex = ref->Entry;
    const std::string folder = GetRowDataPath(entryRow);
    // 4. Fetch.
    TxAnimeProgressDialog& progress = *xAnimeProgressDialog1;
    showTransferProgress(progress, this, true);
    std::int32_t answer = 0;
    try {
        TDataSentakuRec& entry = DataList[static_cast<std::size_t>(entryIndex)];
        if (entry.LOCALPASNAME.empty())
            entry.LOCALPASNAME = folder;
        answer = DataListCtl->KyoyuDataDown(entry, Silent);
        if (answer == 1) {
            // 5. Fetched: mark the rows.
            markKyoyuRows(*this, entryRow, entryIndex, true);
            DataListRefresh(cur);
            if (cur < g.Rows())
                g.SetCurCell(cur, 0);
        } else if (statusFileIn(folder)) {
            // 6. Not fetched: free the share status.
            DataInfo->WriteShareStatus(folder, 1);
        }
    } catch (const std::exception& e) {
        progress.Close();
        showException(e);
        answer = 0;
    }
    // 7. Close the progress.
    raise();
    progress.Close();
    reactivateGrid(*this);
    return answer;
}

std::int32_t TDataSentakuBox::KyoyuDataUpExec(std::int32_t Silent) {
    TPerfectGrid& g = *PerfectGrid1;
    const int cur = g.CurRow();
    if (cur == TPerfectGrid::NoCurrentRow || cur < 0 || cur >= g.Rows())
        return 0;
    // 1. The row.
    const int entryRow = GetParentRow(cur);
    const TSentakuRowRef* ref = RowRef(entryRow);
    TDataListRec* rec = RowRecord(cur);
    if (!ref || !rec)
        return 0;
    const std::int32_t entryIndex = ref->Entry;
    const std::string folder = GetRowDataPath(cur);
    auto damagedHere = [&](const std::string& Folder, std::int32_t SilentCheck) {
        return DM && DM->DataHasonCheck(SysDef.HostName, Folder, SilentCheck, 0) == 0;
    };
    // 2. Refuse damaged data.
    if (damagedHere(folder, Silent)) {
        rec->DATA_STATUS = 1;
        DataListRefresh(cur);
        SetFKeyCaptions();
        return 0;
    }
    // 3. Refuse damaged members.
    TDataSentakuRec& entry = DataList[static_cast<std::size_t>(entryIndex)];
    if (IsParentKind(entry.GASSAN)) {
        auto damaged = [&](TDataListRec& r, int row) {
            if (r.DATA_STATUS == 1)
                return true;
            if (!damagedHere(DataListCtl->GetLocalWorkPath(r), 1))
                return false;
            r.DATA_STATUS = 1;
            DataListRefresh(row);
            return true;
        };
        bool found = damaged(entry, entryRow);
        for (std::size_t j = 0; !found && j < entry.CHILDLIST.size(); ++j)
            found = damaged(entry.CHILDLIST[j], entryRow + 1 + static_cast<int>(j));
        if (found) {
            if (Silent == 0) {
                TMessage2InfoRec info;
                InitMessage2InfoRec(2, info);
                info.Lines[0].Text = "合算・分散データに破損したデータが存在するため、共有データの保管を中止します。";
                info.Lines[1].Text = "データのバックアップを行っている場合は、適正な方法で破損前の状態へ戻して下さい。";
                info.Lines[2].Text = "ご不明な点がございましたら、お問い合わせ先をご確認の上ご連絡下さい。";
                ShowMessageBox2(info);
                SetFKeyCaptions();
            }
            return 0;
        }
    }
    // 4. Ask.
    if (Silent == 0 &&
        ui().messageBox(MsgDlgType::Confirmation, "共有データの保管を行います。よろしいですか？", mbYes | mbNo) != mrYes)
        return 0;
    // 5. Store.
    TxAnimeProgressDialog& progress = *xAnimeProgressDialog1;
    showTransferProgress(progress, this, false);
    std::int32_t answer = 0;
    try {
        if (entry.LOCALPASNAME.empty())
            entry.LOCALPASNAME = GetRowDataPath(entryRow);
        answer = DataListCtl->KyoyuDataUp(entry, Silent);
        // 6. Stored: unmark the rows.
        if (answer == 1)
            markKyoyuRows(*this, entryRow, entryIndex, false);
    } catch (const std::exception& e) {
        progress.Close();
        showException(e);
        answer = 0;
    }
    // 7. Close the progress.
    raise();
    progress.Close();
    reactivateGrid(*this);
    return answer;
}

} // namespace zr
