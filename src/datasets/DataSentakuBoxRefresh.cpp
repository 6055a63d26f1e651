// Bringing the rows of the data-set selection dialog back in line with the data sets, and the row
// helpers the workers share: status checks and writes, member rows of combined data sets, shared locks
// and repositioning after a reload.
#include "datasets/DataSentakuBox.h"

#include "data/uAccDM.h"
#include "data/uAccFunction.h"
#include "data/uAccFunction2.h"
#include "data/uAccFunction2Folder.h"
#include "data/uAccFunctionFileOp.h"
#include "data/uAccFunctionReg.h"
#include "data/uAccIBError.h"
#include "datasets/DataSentakuBoxRows.h"
#include "datasets/DataSentakuRules.h"
#include "datasets/z5GassanSyori.h"
#include "ui/PerfectGrid.h"
#include "platform/fb/database.h"
#include "platform/fb/error.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/uiservice.h"
#include "ui/xAnimeProgressDialog.h"

#include <algorithm>
#include <QCheckBox>
#include <QTimer>

#include <cstdio>
#include <stdexcept>

namespace zr {

namespace col = sentakucol;
using namespace sentakurows;

namespace {

// Shown both by the Firebird error path and by the general error path of the whole-list refresh,
// so the two report the same failure text.
constexpr const char* kRefreshFailed = "データリストの更新に失敗しました。";

// Builds the progress label for one row; callers pass the 1-based row number (RefreshRowsFrom
// passes Row + 1), and snprintf cuts off anything past the 96-byte buffer instead of overrunning
// it.
std::string rowLine(std::int32_t Row) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "データリスト（%d行目）の更新中…", Row);
    return buf;
}

// Strips the trailing delimiter so that appending "/" plus a file name never yields a doubled
// separator.
std::string folderOf(const std::string& Folder) { return uAccFunction2::ExcludeLastDelimiter(Folder); }

} // namespace

// ---- list refresh -------------------------------------------------------------------------------------

bool TDataSentakuBox::DataListRefresh(std::int32_t Row) {
    TPerfectGrid& g = *PerfectGrid1;
    // A negative Row means the whole list: in modes 1 and 2 the list is reloaded first and the
    // current entry reselected, then every row is walked from 0; the function returns false on
    // every path.
    if (Row < 0) {
        if (ConnectMode == 1 || ConnectMode == 2) {
            try {
                xAnimeProgressDialog1->setInfoLabel(QStringLiteral("データリストの更新中…"));
                DataListCtl->RenumberExtraRecs();
                const int cur = g.CurRow();
                // The current row's parent record is taken before the reload so SelectDataListRow
                // can find the same entry again by REC and folder; with no current row an empty
                // record is used, which falls back to the top row.
                const TDataListRec entry =
                    cur == TPerfectGrid::NoCurrentRow ? TDataListRec{} : GetRowDataListRec(GetParentRow(cur));
                SelectDataListRow(g.TopRow(), entry);
            } catch (const fb::FbError& e) {
                uAccFunction::ShowIBError(e, "TDataSentakuBox.DataListRefresh", kRefreshFailed, false);
            } catch (const std::exception& e) {
                uAccFunction::ShowErrorDetail(kRefreshFailed, e.what());
            }
        }
        // RefreshRowsFrom schedules the following rows itself, so this returns before the rows are
        // done.
        RefreshRowsFrom(0);
        return false;
    }
    if (Row >= g.Rows())
        return false;
    TDataListRec* rec = RowRecord(Row);
    if (!rec)
        return false;
    // 1. A damaged row is only shown as damaged again.
    if (rec->DATA_STATUS == 1) {
        g.SetCellValue(Row, col::DataStatus, 1);
        g.SetRowBackColor(Row, kSentakuRed);
        g.SetCellText(Row, col::Version, sentakurules::DamagedRowStatusText(*rec));
        return false;
    }
    // 2. The row's folder and kind.
    const std::string folder = GetRowDataPath(Row);
    const std::string dataFile = folderOf(folder) + "/" + DataDbFileName;
    // The kind decides which row is refreshed: kinds up to 2 are main rows and use their own row,
    // a member row (10) uses its parent row for GridRow and DispIndex, and any other kind is left
    // untouched.
    const auto kind = static_cast<std::int32_t>(g.CellValue(Row, col::Gassan));
    const bool member = kind == 10;
    if (kind <= 2) {
        GridRow = Row;
    } else if (member) {
        GridRow = GetParentRow(Row);
    } else {
        return false;
    }
    DispIndex = GetDispIndex(GridRow);
    // Only a row that shows a name is reset when its data set is missing, so rows that are already
    // empty are not rewritten.
    const bool nameShown = !g.CellText(Row, col::Name).empty();
    // Empties the record but keeps REC, NETDRIVE, PASNAME and LOCALPASNAME; for a main row it also
    // drops the member list, which is why the cast is only made when the row is not a member.
    auto resetRow = [&](TDataListRec& r) {
        SetDataListRecFromInfo(r, 1);
        if (!member) {
            auto& entry = static_cast<TDataSentakuRec&>(r);
            entry.CHILDCNT = 0;
            entry.CHILDLIST.clear();
        }
        WriteDataListRec(r);
    };
    // 3. Client/server: the server says whether the data set is there.
    if (ConnectMode == 1 || ConnectMode == 2) {
        // In client/server modes the server answers whether the data file exists, and a null DM
        // counts as missing; the status is read with the host name.
        if (DM && DM->ServerFileOperation("FExist", dataFile, "")) {
            DataInfo->ReadIniFile(SysDef.HostName, folder, DataInfoRec);
            SetDataListRecFromInfo(*rec, 0);
            WriteDataListRec(*rec);
            FillGrid(DispIndex);
        } else if (nameShown) {
            resetRow(*rec);
            FillGrid(DispIndex);
        }
        // Modes 1 and 2 stop here, so they never rewrite the local status file and never push the
        // row to the shared server.
        return false;
    }
    bool memberCleared = false;
    if (fileExistsHere(dataFile)) {
        // 4. Refresh the status file.
        DataInfo->ReadIniFile("", folder, DataInfoRec);
        // Returns 1 when the information can be read; the lock and read-only values are then
        // written back into the DATASTS section and the whole record into DATAINFO.
        if (DataInfo->GetDataInfoRecByPath(folder, DataInfoRec) == 1) {
            DataInfo->WriteIniValue(folder, "DATASTS", 0, std::to_string(DataInfoRec.UPDATE_LOCK), "UPDATE_LOCK");
            DataInfo->WriteIniValue(folder, "DATASTS", 0, std::to_string(DataInfoRec.READ_ONLY), "READ_ONLY");
            DataInfo->WriteIniFile(folder, "DATAINFO", DataInfoRec);
            SetDataListRecFromInfo(*rec, 0);
            WriteDataListRec(*rec);
            RebuildBunsanRows(Row);
        } else if (SysDef.DataHasonState == 1) {
            // The damaged mark is set only in memory and is not written to the list; FillGrid then
            // shows it.
            rec->DATA_STATUS = 1;
        }
        FillGrid(DispIndex);
    } else {
        // 5. The data set is gone: its status file goes too, and the row becomes an empty one.
        if (rec->NETDRIVE != 1) {
            const std::string statusFile = folderOf(folder) + "/" + StatusIniFileName;
            if (QFileInfo(QString::fromStdString(statusFile)).exists())
                uAccFunction::SafeFileOperation(statusFile, 3, 0, 0);
        }
        if (nameShown) {
            if (member) {
                // Removes just this member from its parent's list, and memberCleared skips step 6
                // because Row may now point at a different row.
                ResetChildRows(Row, 0);
                memberCleared = true;
            } else {
                resetRow(*rec);
            }
        }
        FillGrid(DispIndex);
    }
    // 6. Shared data held here: the shared server's copy of the row follows.
    if (!memberCleared && Row < g.Rows()) {
        const TDataListRec now = GetRowDataListRec(Row);
        // Only shared-drive rows held here (KYOYULOCK 1) are sent to the shared server; a failure
        // there is logged and does not fail the refresh.
        if (now.NETDRIVE == 1 && now.KYOYULOCK == 1) {
            try {
                ServerSentakuBox->WriteBackRow(now);
            } catch (const std::exception& e) {
                logPassedOver(lcDatasets(), "shared server row update", e);
            }
        }
    }
    return false;
}

// With Empty 1 the record is cleared down to its identity fields, and a shared row gets the
// free-area name and lock 1. Otherwise the fields are copied from the member DataInfoRec, so the
// caller must read that record first.
void TDataSentakuBox::SetDataListRecFromInfo(TDataListRec& Rec, std::int32_t Empty) {
    if (Empty == 1) {
        const std::int32_t rec = Rec.REC, netDrive = Rec.NETDRIVE;
        const std::string pasName = Rec.PASNAME, localPasName = Rec.LOCALPASNAME;
        Rec = TDataListRec{};
        Rec.REC = rec;
        Rec.NETDRIVE = netDrive;
        Rec.PASNAME = pasName;
        Rec.LOCALPASNAME = localPasName;
        Rec.ROWNO = 0;
        Rec.GROUPID = SysDef.GroupId;
        Rec.NENDO = 1;
        if (Rec.NETDRIVE == 1) {
            Rec.ENTTEXT = KyoyuFreeAreaName;
            Rec.KYOYULOCK = 1;
        }
        Rec.DISPNAME = Rec.ENTTEXT;
        return;
    }
    const TDataInfomationRec& info = DataInfoRec;
    Rec.DATACODE = info.CODE;
    Rec.SHOUGOU = info.SHOUGOU;
    Rec.NENDO = info.NENDO;
    Rec.KISHU = uAccFunction2::StrToDateFixed(info.KISHU);
    Rec.KIMATU = uAccFunction2::StrToDateFixed(info.KIMATU);
    try {
        // KIKAN is built only when both dates are nonzero; a conversion failure leaves it empty
        // instead of ending the refresh.
        Rec.KIKAN = Rec.KISHU != 0 && Rec.KIMATU != 0
                        ? uAccFunction2::KikanToStr(static_cast<TDate>(Rec.KISHU), static_cast<TDate>(Rec.KIMATU))
                        : std::string();
    } catch (const std::exception&) {
        Rec.KIKAN.clear();
    }
    Rec.DATATYPE = info.DATAKBN;
    Rec.CODETYPE = info.CODEKBN;
    Rec.TANTOU = info.TANTO;
    // A data lock is shown only for STATUS 3 with a nonzero operator code.
    Rec.DATALOCK = (info.STATUS == 3 && info.OPCODE != 0) ? codeInGroup(info.OPCODE) : 0;
    // This only sets the shared lock; it never clears a lock that is already set.
    if (info.SHARE_STATUS == 2 && info.SHARE_OPCODE == SysDef.OpCode)
        Rec.KYOYULOCK = 1;
    Rec.VER_MAJOR = info.VerMajor;
    Rec.VER_MINOR1 = info.VerMinor1;
    Rec.VER_MINOR2 = info.VerMinor2;
    Rec.VER_TEXT = info.VERSION2;
    Rec.UPDATE_LOCK = info.UPDATE_LOCK;
    // A member row stays a member whatever its own data set says.
    Rec.GASSAN = Rec.GASSAN == gkMember ? Rec.GASSAN : info.GASSANKBN;
    Rec.CLOUD = info.CLOUD_SHARE;
    Rec.READ_ONLY = info.READ_ONLY;
    // The entry text is replaced by the company name when it is empty, or when a shared row still
    // shows one of the two placeholder area names.
    if (Rec.ENTTEXT.empty() ||
        (Rec.NETDRIVE == 1 && (Rec.ENTTEXT == KyoyuFreeAreaName || Rec.ENTTEXT == KyoyuNewAreaName)))
        Rec.ENTTEXT = info.SHOUGOU;
    Rec.DISPNAME = Rec.ENTTEXT;
}

void TDataSentakuBox::WriteDataListRec(const TDataListRec& Rec) {
    // A folder that is blank after every space is removed is refused by throwing; during a list
    // update RefreshRowsFrom catches the exception and ends the update.
    if (uAccFunction::DeleteAllSpace(Rec.PASNAME).empty())
        throw std::runtime_error(kBadFolderText);
    DataListCtl->UpdateDataListRecord(Rec, false, true);
}

void TDataSentakuBox::btnListUpdateClick() {
    if (!PerfectGrid1->isEnabled()) {
        ui().messageBox(MsgDlgType::Information, "データリストが応答状態ではないので処理は行えません。", mbOK);
        return;
    }
    if (ui().messageBox(MsgDlgType::Confirmation, "データリストの更新を行います。\rよろしいですか？", mbYes | mbNo) !=
        mrYes)
        return;
    startListUpdateProgress();
    try {
        // Exceptions not caught inside the refresh end the update the same way as a row failure.
        DataListRefresh(-1);
    } catch (const std::exception& e) {
        EndListUpdate(&e);
    }
}

void TDataSentakuBox::RefreshRowsFrom(std::int32_t Row) {
    // Stops at the end of the grid or on Cancel; since each row runs in its own loop turn, Cancel
    // takes effect before the next row starts.
    if (Row >= PerfectGrid1->Rows() || xAnimeProgressDialog1->Cancelled()) {
        EndListUpdate(nullptr);
        return;
    }
    xAnimeProgressDialog1->setInfoLabel(QString::fromStdString(rowLine(Row + 1)));
    try {
        DataListRefresh(Row);
    } catch (const std::exception& e) {
        // A failure in any row ends the whole update, and the rows after it are not refreshed.
        EndListUpdate(&e);
        return;
    }
    // The next row on the loop's next turn: the progress window paints and its Cancel is heard between rows.
    QTimer::singleShot(0, this, [this, Row] { RefreshRowsFrom(Row + 1); });
}

// On failure only the progress window is closed and the error shown; on success the dialog is
// brought to the front before the progress window closes. Both paths reset the function-key
// captions.
void TDataSentakuBox::EndListUpdate(const std::exception* Failure) {
    TxAnimeProgressDialog& progress = *xAnimeProgressDialog1;
    if (Failure) {
        progress.Close();
        showException(*Failure);
        SetFKeyCaptions();
        return;
    }
    raise();
    activateWindow();
    progress.Close();
    show();
    SetFKeyCaptions();
}

// ---- row helpers --------------------------------------------------------------------------------------

void TDataSentakuBox::SetDataStatus(const std::string& Folder, std::int32_t Status) {
    DataInfo->WriteDataStatus(Folder, Status);
}

// The operator code and name come from DataInfoRec, so this must follow a read of that record, as
// CheckDataStatus does.
void TDataSentakuBox::ShowStateDetail(const std::string& Caption, const std::string& Message,
                                      const std::string& Folder) {
    TMessageInfoRec info;
    InitMessageInfoRec(info);
    info.Kind = 1;
    info.Caption = Caption;
    info.Message = Message;
    info.Color = clRed;
    info.AgreeText.clear();
    info.Details = {"【データフォルダ】",   "　" + Folder, "", "【オペレータ】", "　" + std::to_string(codeInGroup(DataInfoRec.OPCODE)),
                    "",                     "【オペレータ名】", "　" + DataInfoRec.OPERATOR};
    ui().messageDialog(info);
}

// With no data file it warns and returns 0 when ReportMissing is set, and otherwise returns 1; in
// every other case it returns the file's STATUS, and ReportState only controls the message.
std::int32_t TDataSentakuBox::CheckDataStatus(const std::string& Folder, bool ReportMissing, bool ReportState) {
    if (!fileExistsHere(folderOf(Folder) + "/" + DataDbFileName)) {
        if (ReportMissing) {
            ui().messageBox(MsgDlgType::Warning, kNoDataText, mbYes);
            return 0;
        }
        return 1;
    }
    DataInfo->ReadDataInfo(Folder, DataInfoRec);
    const std::int32_t status = DataInfoRec.STATUS;
    // Mode 0 allows status 1 only, modes 1 and 2 allow 1 or 2, and any other mode allows none.
    // Example: mode 0 with status 2 shows the message plus the recovery hint and returns 2.
    // Statuses 0 and 10 are never reported.
    const bool allowed = ConnectMode == 0 ? status == 1 : (ConnectMode == 1 || ConnectMode == 2) && (status == 1 || status == 2);
    if (status != 0 && status != 10 && !allowed && ReportState) {
        std::string message = "このデータは" + GetDataLockName(status) + "のため処理が行えません。";
        if (status == 2)
            message += "\r前回、異常終了した場合は情報ボタンを押してデータの状態を回復して下さい。";
        ShowStateDetail("選択データの状態", message, Folder);
    }
    return status;
}

void TDataSentakuBox::SelectDataListRow(std::int32_t TopRow, const TDataListRec& Rec) {
    TPerfectGrid& g = *PerfectGrid1;
    LoadDataList();
    FillGrid(-1);
    // A top row outside 0..32699 falls back to 0; for example -1 or 40000 both become 0.
    const int top = (TopRow < 0 || TopRow > 32699) ? 0 : TopRow;
    if (g.Rows() > 0 && top < g.Rows())
        g.SetTopRow(top);
    const std::string folderText = FolderDisplayText(Rec.PASNAME);
    for (int r = 0; r < g.Rows(); ++r) {
        // The value in column -1 holds the record number; a record with an empty PASNAME matches
        // on REC alone, otherwise the folder text must also match, compared case-insensitively for
        // ASCII.
        if (static_cast<std::int32_t>(g.CellValue(r, -1)) != Rec.REC)
            continue;
        if (!Rec.PASNAME.empty() && upperAscii(g.CellText(r, col::Folder)) != upperAscii(folderText))
            continue;
        g.SetCurCell(r, 0);
        return;
    }
    if (g.Rows() > 0 && top < g.Rows())
        g.SetCurCell(top, 0);
}

void TDataSentakuBox::RebuildBunsanRows(std::int32_t Row) {
    TPerfectGrid& g = *PerfectGrid1;
    if (Row < 0 || Row >= g.Rows() || !IsMainRowKind(static_cast<byte>(g.CellValue(Row, col::Gassan))))
        return;
    auto* entry = static_cast<TDataSentakuRec*>(RowRecord(Row));
    // Rows on the shared drive that are not held here are skipped, and so are their members.
    if (!entry || (entry->NETDRIVE == 1 && entry->KYOYULOCK != 1))
        return;
    for (const TDataListRec& m : entry->CHILDLIST) {
        // One damaged member only turns the row red and leaves all members as they are.
        if (m.DATA_STATUS == 1) {
            g.SetRowBackColor(Row, kSentakuRed);
            return;
        }
    }
    // The member rows are read from the folders first and written afterwards, each over its old row,
    // before the rows no member stands for go: a refresh cut off anywhere never leaves a member without
    // its row.
    // Shared members' rows go first, as their shared catalogue rows go with them.
    const TDataListArray oldRows = std::move(entry->CHILDLIST);
    entry->CHILDCNT = 0;
    entry->CHILDLIST.clear();
    for (const TDataListRec& old : oldRows)
        if (old.NETDRIVE == 1)
            DataListCtl->DeleteDataListChildRecord(old, true);
    TDataListArray newRows;
    // Deletes the non-shared old rows whose ROWNO is not reused by a new member; old and new rows
    // are matched by ROWNO only.
    const auto dropStale = [&] {
        for (const TDataListRec& old : oldRows)
            if (old.NETDRIVE != 1 &&
                std::none_of(newRows.begin(), newRows.end(), [&](const TDataListRec& m) { return m.ROWNO == old.ROWNO; }))
                DataListCtl->DeleteDataListChildRecord(old, true);
    };
    // A row that is no longer a parent kind loses all its member rows.
    if (!IsParentKind(entry->GASSAN)) {
        dropStale();
        return;
    }
    // Shared rows read their member folders from the row's data path, but members are named under
    // PASNAME.
    const std::string base = folderOf(entry->NETDRIVE == 1 ? GetRowDataPath(Row) : entry->PASNAME);
    std::vector<std::string> subFolders;
    TDataSentakuListCtl::GetDataSubFolders(base, subFolders);
    std::int32_t position = 0;
    for (const std::string& name : subFolders) {
        // position counts every subfolder, including those without a data file, so ROWNO keeps the
        // folder's place in the listing: with A (no data) then B, B gets ROWNO 2.
        ++position;
        const std::string memberFolder = base + "/" + name;
        if (!fileExistsHere(memberFolder + "/" + DataDbFileName))
            continue;
        TDataListRec m;
        DataListCtl->InitDataListRec(m, folderOf(entry->PASNAME) + "/" + name);
        m.REC = entry->REC;
        m.ROWNO = position;
        m.NETDRIVE = entry->NETDRIVE;
        m.KYOYULOCK = entry->KYOYULOCK;
        m.GASSAN = 10;
        TDataInfomationRec info;
        if (DataInfo->GetDataInfoRecByPath(memberFolder, info) == 1) {
            DataListCtl->SetDataInfoRec(info, m);
            // GASSAN is set to 10 again after SetDataInfoRec, which may have overwritten it.
            m.GASSAN = 10;
            DataInfo->WriteIniValue(memberFolder, "DATASTS", 0, std::to_string(info.UPDATE_LOCK), "UPDATE_LOCK");
            DataInfo->WriteIniValue(memberFolder, "DATASTS", 0, std::to_string(info.READ_ONLY), "READ_ONLY");
            DataInfo->WriteIniFile(memberFolder, "DATAINFO", info);
        } else {
            // A member whose information cannot be read stays listed, as damaged data.
            DataInfo->ReadIniFile("", memberFolder, info);
            DataListCtl->SetDataInfoRec(info, m);
            m.GASSAN = 10;
            // A damaged member with no name borrows the parent's fields so the row still shows
            // something.
            if (m.ENTTEXT.empty()) {
                m.ENTTEXT = "破損データ";
                m.SHOUGOU = entry->SHOUGOU;
                m.NENDO = entry->NENDO;
                m.KISHU = entry->KISHU;
                m.KIMATU = entry->KIMATU;
                m.KIKAN = entry->KIKAN;
                m.DATATYPE = entry->DATATYPE;
                m.CODETYPE = entry->CODETYPE;
                m.TANTOU = entry->TANTOU;
                m.VER_MAJOR = entry->VER_MAJOR;
                m.VER_MINOR1 = entry->VER_MINOR1;
                m.VER_MINOR2 = entry->VER_MINOR2;
                m.VER_TEXT = entry->VER_TEXT;
                m.DISPNAME = entry->ENTTEXT;
            }
            m.DATA_STATUS = 1;
        }
        newRows.push_back(m);
    }
    for (const TDataListRec& m : newRows)
        WriteDataListRec(m);
    dropStale();
    entry->CHILDLIST = std::move(newRows);
    entry->CHILDCNT = static_cast<std::int32_t>(entry->CHILDLIST.size());
}

void TDataSentakuBox::ResetChildRows(std::int32_t Row, std::int32_t All) {
    // With All other than 1, only the member at ref->Member (a negative index is taken as 0) is
    // removed from the list. With All 1 on a parent kind, the catalogue rows and the subfolders on
    // the connect location are removed too, and local ones as well for a shared row held here.
    const TSentakuRowRef* ref = RowRef(Row);
    if (!ref || ref->Entry >= static_cast<std::int32_t>(DataList.size()))
        return;
    TDataSentakuRec& entry = DataList[static_cast<std::size_t>(ref->Entry)];
    if (All != 1) {
        TDataSentakuListCtl::DeleteChildEntry(entry, std::max(ref->Member, 0));
        return;
    }
    if (IsParentKind(entry.GASSAN)) {
        for (const TDataListRec& m : entry.CHILDLIST)
            DataListCtl->DeleteDataListChildRecord(m, true);
        // Both listings give whole paths.
        std::vector<std::string> folders;
        TDataSentakuListCtl::GetSharedSubFolders(entry, folders);
        for (const std::string& f : folders)
            if (DM)
                DM->RmDir(f, ConnectMode, false);
        if (entry.NETDRIVE == 1 && entry.KYOYULOCK == 1) {
            TDataSentakuListCtl::GetLocalSubFolders(entry, folders);
            for (const std::string& f : folders)
                if (DM)
                    DM->RmDir(f, 0, false);
        }
    }
    entry.CHILDCNT = 0;
    entry.CHILDLIST.clear();
}

void TDataSentakuBox::CopyChildRows(std::int32_t Row) {
    TPerfectGrid& g = *PerfectGrid1;
    if (Row < 0 || Row >= g.Rows() || !IsMainRowKind(static_cast<byte>(g.CellValue(Row, col::Gassan))))
        return;
    auto* entry = static_cast<TDataSentakuRec*>(RowRecord(Row));
    if (!entry || !IsParentKind(entry->GASSAN))
        return;
    if (CopySourceIndex < 0 || CopySourceIndex >= static_cast<std::int32_t>(DataList.size()))
        return;
    // The source is copied by value, so the loop does not iterate over the list it is changing
    // even when the source and target are the same entry.
    const TDataSentakuRec source = DataList[static_cast<std::size_t>(CopySourceIndex)];
    if (!IsParentKind(source.GASSAN))
        return;
    entry->CHILDLIST.clear();
    const std::string from = folderOf(source.PASNAME), to = folderOf(entry->PASNAME);
    for (const TDataListRec& s : source.CHILDLIST) {
        TDataListRec m = s;
        m.REC = entry->REC;
        // Rewrites the folder prefix case-insensitively: with from "C:/A" and to "C:/B", the
        // member "c:/a/01" becomes "C:/B/01"; a path without that prefix keeps its own path.
        if (m.PASNAME.size() >= from.size() && upperAscii(m.PASNAME.substr(0, from.size())) == upperAscii(from))
            m.PASNAME = to + m.PASNAME.substr(from.size());
        DataListCtl->UpdateDataListChildRecord(m, false, true);
        entry->CHILDLIST.push_back(m);
    }
    entry->CHILDCNT = static_cast<std::int32_t>(entry->CHILDLIST.size());
}

void TDataSentakuBox::SetGassanSetting(std::int32_t Row) {
    const auto target = static_cast<byte>(PerfectGrid1->CellValue(Row, col::Gassan));
    std::int32_t children = 0;
    // The member count is read from the parent row only when the target is a parent kind;
    // GassanSettingFor also uses CopySourceRec.GASSAN, which CheckGassanKubun sets on a restore,
    // and writes a setting only when it returns one.
    if (IsParentKind(target)) {
        const std::int32_t parent = GetParentRow(Row);
        const TDataListRec* entry =
            IsMainRowKind(static_cast<byte>(PerfectGrid1->CellValue(parent, col::Gassan))) ? RowRecord(parent) : nullptr;
        children = entry ? static_cast<const TDataSentakuRec*>(entry)->CHILDCNT : 0;
    }
    if (const auto setting = sentakurules::GassanSettingFor(ConnectMode, CopySourceRec.GASSAN, target, children))
        WriteGassanSetting(Row, static_cast<byte>(setting->Kind), setting->Count);
}

void TDataSentakuBox::WriteGassanSetting(std::int32_t Row, byte Kind, std::int32_t Count) {
    gassan::WriteSetting(GetRowDataPath(Row), Kind, Count);
}

void TDataSentakuBox::SetKyoyuLock(std::int32_t Value, TDataSentakuRec& Entry) {
    // Lock 1 gives share status 2 and any other value gives 1; this is written to the list, to the
    // local status file and to the server, for the entry and, for a parent kind, for each member.
    const std::int32_t share = Value == 1 ? 2 : 1;
    Entry.KYOYULOCK = Value;
    WriteDataListRec(Entry);
    DataInfo->WriteShareStatus(DataListCtl->GetLocalWorkPath(Entry), share);
    ServerSentakuBox->ChangeShareStatus(Entry.PASNAME, share);
    if (!IsParentKind(Entry.GASSAN))
        return;
    for (TDataListRec& m : Entry.CHILDLIST) {
        m.KYOYULOCK = Value;
        WriteDataListRec(m);
        DataInfo->WriteShareStatus(DataListCtl->GetLocalWorkPath(m), share);
        ServerSentakuBox->ChangeShareStatus(m.PASNAME, share);
    }
}

bool TDataSentakuBox::PrepareKyoyuData() {
    const int cur = PerfectGrid1->CurRow();
    // Nothing to prepare in modes 1 and 2 or with no valid current row.
    if (ConnectMode == 1 || ConnectMode == 2 || cur == TPerfectGrid::NoCurrentRow || cur < 0 ||
        cur >= PerfectGrid1->Rows())
        return true;
    const TDataListRec rec = GetRowDataListRec(cur);
    if (rec.NETDRIVE != 1 || rec.KYOYULOCK == 1)
        return true;
    // A shared row not held here is first downloaded, then uploaded; the result is false if either
    // step returns 0 or less.
    if (KyoyuDataDownExec(1) <= 0)
        return false;
    return KyoyuDataUpExec(1) > 0;
}

void TDataSentakuBox::cboxKyoyuDataAutoClick() {
    // The checkbox is stored as 1 or 0, and focus returns to the grid.
    SysDef.KyoyuDataAuto = cboxKyoyuDataAuto->isChecked() ? 1 : 0;
    PerfectGrid1->setFocus(Qt::OtherFocusReason);
    SetFKeyCaptions();
}

} // namespace zr
