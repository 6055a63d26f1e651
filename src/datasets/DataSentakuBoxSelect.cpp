// Selecting and navigating in the data-set selection dialog: keys, the F12 choice (its refusals are
// decided in DataSentakuRules.cpp), the folder check behind it, the dispatch of F1 to F8, grid events
// and the incremental search by data code.
#include "datasets/DataSentakuBox.h"

#include "data/uAccDM.h"
#include "data/uAccFunction.h"
#include "data/uAccFunction2Folder.h"
#include "datasets/DataSentakuBoxRows.h"
#include "datasets/DataSentakuRules.h"
#include "datasets/DataSentakuCompanions.h"
#include "datasets/IncSearch.h"
#include "ui/PerfectGrid.h"
#include "platform/uiservice.h"
#include "ui/xEdit.h"
#include "ui/xPlButton.h"
#include "ui/z5HtmlHelp.h"
#include "ui/z5MessageDlg2.h"

#include <QKeyEvent>
#include <QTimer>

#include <stdexcept>

namespace zr {

namespace col = sentakucol;
using namespace sentakurows;

namespace {

constexpr std::int32_t kDbUpdateForbidden = 0x1011;   // catalogue message: updating this data set is forbidden

void information(const std::string& Text) { ui().messageBox(MsgDlgType::Information, Text, mbOK); }

} // namespace

// ---- keys ---------------------------------------------------------------------------------------------

// A handler that set a modal result ends a modal run itself: keys and the grid reach it without a
// button that would do so.
void TDataSentakuBox::EndWithModalResult() {
    // Only a visible modal run is ended with done(ModalResult). Otherwise ModalResult is simply
    // left set.
    if (ModalResult != mrNone && isVisible() && testAttribute(Qt::WA_ShowModal))
        done(ModalResult);
}

// Focus goes back to the grid, then the cell-focus handler is run by hand for the current row so
// that its highlight and the key captions follow. With no current row, that step is skipped.
void TDataSentakuBox::RefocusGrid() {
    PerfectGrid1->setFocus(Qt::OtherFocusReason);
    const int row = PerfectGrid1->CurRow();
    if (row != TPerfectGrid::NoCurrentRow)
        PerfectGrid1CellGotFocus(row, PerfectGrid1->CurCol());
}

void TDataSentakuBox::ESCClick() {
    if (IsBareCaption(ESC) || !pnlBottom->isEnabled())
        return;
    // While a copy is pending, Escape only cancels it: the captions are rebuilt, the source
    // folder's status is written as 1, the source path is forgotten and the dialog stays. A later
    // Escape, with no copy pending, sets NoCloseConfirm and closes with mrCancel.
    if (CopyPending) {
        CopyPending = 0;
        SetFKeyCaptions();
        SetDataStatus(CopySourcePath, 1);
        CopySourcePath.clear();
        ModalResult = mrNone;
        return;
    }
    NoCloseConfirm = 1;
    ModalResult = mrCancel;
    EndWithModalResult();
}

void TDataSentakuBox::F1Click() {
    if (IsBareCaption(FKey(1)))
        return;
    OpenManualPage("file01.html");
    SetFKeyCaptions();
}

void TDataSentakuBox::F2Click() {
    if (IsBareCaption(FKey(2)))
        return;
    bool acted = true;
    // KeyBarState 1 runs DataCopyPaste with CopyPending set to 1. State 2 runs it with CopyPending
    // 0 and then forgets CopySourcePath. In any other state nothing runs and the focus is not
    // moved, though the captions are still rebuilt.
    if (KeyBarState == 1) {
        CopyPending = 1;
        DataCopyPaste();
    } else if (KeyBarState == 2) {
        CopyPending = 0;
        DataCopyPaste();
        CopySourcePath.clear();
    } else {
        acted = false;
    }
    if (acted)
        RefocusGrid();
    SetFKeyCaptions();
}

void TDataSentakuBox::F3Click() {
    if (IsBareCaption(FKey(3)))
        return;
    // In stand-alone mode (0), a combined row gets a distributed member added and any other row a
    // new data set. On a server (1 or 2), a registered row (non-empty ENTTEXT) is taken out and an
    // empty place gets a new data set. Other modes only refocus and rebuild the captions.
    const TDataListRec rec = GetRowDataListRec(PerfectGrid1->CurRow());
    if (ConnectMode == 0) {
        if (rec.GASSAN == gkCombined)
            BunsanDataAdd();
        else
            DataCreate();
    } else if (ConnectMode == 1 || ConnectMode == 2) {
        if (!rec.ENTTEXT.empty())
            DataTakeOut();
        else
            DataCreate();
    }
    RefocusGrid();
    SetFKeyCaptions();
}

void TDataSentakuBox::F4Click() {
    if (IsBareCaption(FKey(4)))
        return;
    // Unlike F3 and F5 to F8, F4 leaves the focus where its worker put it. Only the captions are
    // rebuilt afterwards.
    if (ConnectMode == 0)
        KyoyuDataUnassign();
    else if (ConnectMode == 1 || ConnectMode == 2)
        DataAreaAdd();
    SetFKeyCaptions();
}

// F5 to F8: the worker of an enabled key; afterwards the grid has the focus again and the captions
// follow the row.
void TDataSentakuBox::RunWorkerKey(int Key, const std::function<void()>& Work) {
    if (IsBareCaption(FKey(Key)))
        return;
    Work();
    RefocusGrid();
    SetFKeyCaptions();
}

void TDataSentakuBox::F5Click() {
    RunWorkerKey(5, [this] { DataDelete(); });
}

void TDataSentakuBox::F6Click() {
    RunWorkerKey(6, [this] { DataHozon(""); });
}

void TDataSentakuBox::F7Click() {
    RunWorkerKey(7, [this] { DataFukugen(""); });
}

void TDataSentakuBox::F8Click() {
    RunWorkerKey(8, [this] { DataListPrint(); });
}

// ---- choosing a row -------------------------------------------------------------------------------------

std::int32_t TDataSentakuBox::KyoyuAutomation(bool Download, const TDataListRec& Rec) {
    // Answers 1 (go on) unless automatic shared-data handling is on (KyoyuDataAuto 1) and the row
    // lies on a network drive. In that case an unlocked row is downloaded, or a locked row
    // uploaded, and that run's result is returned. Callers treat 0 or less as a refusal.
    if (SysDef.KyoyuDataAuto != 1)
        return 1;
    if (Download && Rec.NETDRIVE == 1 && Rec.KYOYULOCK == 0)
        return KyoyuDataDownExec(1);
    if (!Download && Rec.NETDRIVE == 1 && Rec.KYOYULOCK == 1)
        return KyoyuDataUpExec(1);
    return 1;
}

void TDataSentakuBox::F12Click() {
    using sentakurules::ChooseStep;
    // These are reset before anything else, even when F12 turns out to be disabled. A refusal
    // therefore never leaves an older result, and CheckDataFolder's -3 (damage state 1) can only
    // come from this choice.
    ModalResult = mrNone;
    SysDef.DataHasonState = 0;
    TPerfectGrid& g = *PerfectGrid1;
    const int cur = g.CurRow();
    if (IsBareCaption(F12))
        return;
    // A server's place without a data set lists no row at all: say so rather than do nothing.
    if (g.Rows() == 0 && (ConnectMode == 1 || ConnectMode == 2)) {
        information(sentakurules::ChooseRefusalText(ChooseStep::RefuseNoData));
        return;
    }
    if (cur == TPerfectGrid::NoCurrentRow || cur < 0 || cur >= g.Rows())
        return;
    const TDataListRec rec = GetRowDataListRec(cur);
    ResultPath = GetRowDataPath(cur);
    ResultPasName = rec.PASNAME;
    // Most refusals clear both result paths. The cloud-share refusal and a cancelled leaving-share
    // question only reset ModalResult and keep them.
    auto refuse = [this] {
        ResultPath.clear();
        ResultPasName.clear();
        ModalResult = mrNone;
    };
    // Taken afresh for each decision: the folder check may change the selection and the row's marks.
    auto input = [&] {
        sentakurules::ChooseInput in;
        in.SyoriType = SyoriType;
        in.ConnectMode = ConnectMode;
        in.KyoyuDataAuto = SysDef.KyoyuDataAuto;
        in.OnlySAMode = OnlySAMode;
        in.Row = rec;
        in.UpdateMarked = g.CellValue(cur, col::DbUpdate) != 0;
        in.CloudShareMode = DM && DM->IsCloudShareMode(0);
        // Set when the row is the data set already selected in SysDef.DataDir.
        in.IsSelectedData = sameFolder(ResultPath, SysDef.DataDir);
        // Set when SysDef.DataDir and SysDef.SharedDataPath name different folders.
        in.SelectedIsShared = !sameFolder(SysDef.DataDir, SysDef.SharedDataPath);
        // Set when the row's path and its PASNAME name the same folder.
        in.TargetOutsideShare = sameFolder(ResultPath, ResultPasName);
        return in;
    };

    // The first decision runs without a folder answer. It ends quietly (Nothing), refuses with a
    // text, or asks for the folder check; only in the last case is the folder read.
    const ChooseStep first = sentakurules::DecideChoose(input(), std::nullopt);
    if (first == ChooseStep::Nothing)
        return;
    if (first != ChooseStep::CheckFolder) {
        information(sentakurules::ChooseRefusalText(first));
        refuse();
        return;
    }
    // A folder to choose from tells a damaged data set by the damage check; a target place reports.
    const bool choosing = SyoriType != stDestination && SyoriType != stDestinationPlain;
    // -1 stands for a failed check. When CheckDataFolder throws, a target place shows the error. A
    // folder to choose from instead asks DataHasonCheck, and its answer 0 becomes -3, the damaged
    // case.
    std::int32_t answer = -1;
    try {
        answer = CheckDataFolder(ResultPath);
    } catch (const std::exception& e) {
        answer = -1;
        if (!choosing)
            showException(e);
        else if (DM && DM->DataHasonCheck(SysDef.HostName, ResultPath, 0, 0) == 0)
            answer = -3;
    }
    const ChooseStep step = sentakurules::DecideChoose(input(), answer);
    switch (step) {
    case ChooseStep::RefuseBadFolder:
        refuse();
        try {
            DataListRefresh(cur);
        } catch (const std::exception& e) {
            showException(e);
        }
        // The row index is compared with the grid again after the refresh. Only then is a damaged
        // set (-3) marked: status 1 in its record and in the grid, the damaged text in the version
        // column, and the red back colour.
        if (choosing && answer == -3 && cur < g.Rows()) {
            if (TDataListRec* r = RowRecord(cur)) {
                r->DATA_STATUS = 1;
                g.SetCellText(cur, col::Version, sentakurules::DamagedRowStatusText(*r));
            }
            g.SetCellValue(cur, col::DataStatus, 1);
            g.SetRowBackColor(cur, kSentakuRed);
        }
        return;
    case ChooseStep::RefuseNoData:
    case ChooseStep::RefuseOccupied:
        information(sentakurules::ChooseRefusalText(step));
        refuse();
        return;
    case ChooseStep::RestoreHere:
        // The system's data and shared paths take the row's before the shared download and the
        // restore. A later refusal clears the result paths but leaves these two as set.
        SysDef.DataDir = ResultPath;
        SysDef.SharedDataPath = ResultPasName;
        if (KyoyuAutomation(true, rec) <= 0) {
            refuse();
            return;
        }
        // Path and record are read from the grid row afresh here. NoteRestoreTarget has an effect
        // only inside a take-out.
        takeout::NoteRestoreTarget(GetRowDataPath(cur), GetRowDataListRec(cur));
        if (DataFukugen(OnlySABackupPath) == -1) {
            refuse();
            return;
        }
        break;
    case ChooseStep::RefuseUpdateMark: {
        // This refusal takes its text from the message catalogue by ID, not from
        // ChooseRefusalText.
        TMessage2InfoRec info;
        InitMessage2InfoRec(2, info);
        Message2CatalogueEntry(kDbUpdateForbidden, info);
        info.MessageID = kDbUpdateForbidden;
        ShowMessageBox2(info);
        refuse();
        return;
    }
    case ChooseStep::RefuseCloudShare: {
        TMessage2InfoRec info;
        InitMessage2InfoRec(2, info);
        info.Lines[0].Text = sentakurules::ChooseRefusalText(step);
        ShowMessageBox2(info);
        ModalResult = mrNone;
        return;
    }
    case ChooseStep::SaveOrRestore: {
        SysDef.DataDir = ResultPath;
        SysDef.SharedDataPath = ResultPasName;
        if (KyoyuAutomation(true, rec) <= 0) {
            refuse();
            return;
        }
        std::int32_t result = 1;
        // With OnlySAMode 0, the row is saved into OnlySABackupPath and, only when the save
        // returned 1, uploaded by the shared automation. Otherwise it is restored from there, and
        // a restore answer of -1 counts as 0. For example, a save of 1 followed by an upload of 0
        // refuses.
        if (OnlySAMode == 0) {
            result = DataHozon(OnlySABackupPath);
            if (result == 1)
                result = KyoyuAutomation(false, GetRowDataListRec(cur));
        } else {
            takeout::NoteRestoreTarget(GetRowDataPath(cur), GetRowDataListRec(cur));
            if (DataFukugen(OnlySABackupPath) == -1)
                result = 0;
        }
        if (result <= 0) {
            refuse();
            return;
        }
        break;
    }
    case ChooseStep::Choose:
        SysDef.DataDir = ResultPath;
        SysDef.SharedDataPath = ResultPasName;
        break;
    case ChooseStep::AskLeavingShare: {
        TMessage2InfoRec info;
        InitMessage2InfoRec(3, info);
        info.Buttons = mbOK | mbCancel;
        const char* lines[] = {"更新前データは共有データ領域で管理されています。",
                               "今回指定した保存先では他のオペレータとデータが共有できません。",
                               "共有の必要がなければこのメッセージを[OK]してください。",
                               "共有する必要がある場合は[キャンセル]し、データ選択画面右上の「共有取得」ボタン",
                               "より、共有データ領域をお選びください。"};
        // info.Lines must hold at least the five lines given here.
        for (std::size_t i = 0; i < std::size(lines); ++i)
            info.Lines[i].Text = lines[i];
        if (ShowMessageBox2(info) != mrOk) {
            ModalResult = mrNone;
            return;
        }
        // For example, ResultPath "/d/a" and PASNAME "/s/a" give "PATH1=/d/a\rPATH2=/s/a". A
        // target choice leaves SysDef.DataDir untouched.
        SysDef.SelectResultText = "PATH1=" + ResultPath + "\r" + "PATH2=" + ResultPasName;
        break;
    }
    case ChooseStep::ChooseTarget:
        SysDef.SelectResultText = "PATH1=" + ResultPath + "\r" + "PATH2=" + ResultPasName;
        break;
    // Any other step ends with ModalResult still mrNone, as reset at the start.
    default:
        return;
    }
    // Reached only by the steps that break out of the switch; only they end the dialog with mrOk.
    ModalResult = mrOk;
    EndWithModalResult();
}

std::int32_t TDataSentakuBox::CheckDataFolder(const std::string& Folder) {
    // A path of spaces only counts as empty. stForCaller gets -2 and every other kind throws
    // kBadFolderText.
    if (uAccFunction::DeleteAllSpace(Folder).empty()) {
        if (SyoriType == stForCaller)
            return -2;
        throw std::runtime_error(kBadFolderText);
    }
    // ExcludeLastDelimiter keeps the slash from doubling. For example, "/data/a/" gives "/data/a/"
    // followed by the database file name.
    const std::string dataFile = uAccFunction2::ExcludeLastDelimiter(Folder) + "/" + DataDbFileName;
    // Stand-alone answers: 1 the database file exists, 0 it does not, -3 the status check failed
    // with damage state 1, -1 it failed otherwise. Kinds that neither select nor set a destination
    // skip the status check (state 1).
    if (ConnectMode == 0) {
        std::int32_t state = 1;
        if (SyoriType == stSelect || SyoriType == stSelectValid || SyoriType == stForCaller)
            state = CheckDataStatus(Folder, true, true);
        else if (SyoriType == stDestination || SyoriType == stDestinationPlain)
            state = CheckDataStatus(Folder, false, false);
        if (state == 1)
            return fileExistsHere(dataFile) ? 1 : 0;
        return SysDef.DataHasonState == 1 ? -3 : -1;
    }
    // On a server, a choice passes status states 1 and 2 only. A missing database is warned about
    // here and answered -1. A destination skips the status check and answers 1 or 0 by existence,
    // and any other kind gets -1.
    if (ConnectMode == 1 || ConnectMode == 2) {
        if (SyoriType == stSelect || SyoriType == stSelectValid || SyoriType == stForCaller) {
            const std::int32_t state = CheckDataStatus(Folder, true, true);
            if (state != 1 && state != 2)
                return SysDef.DataHasonState == 1 ? -3 : -1;
            if (DM && DM->ServerFileOperation("FExist", dataFile, ""))
                return 1;
            ui().messageBox(MsgDlgType::Warning, kNoDataText, mbYes);
            return -1;
        }
        if (SyoriType == stDestination || SyoriType == stDestinationPlain)
            return DM && DM->ServerFileOperation("FExist", dataFile, "") ? 1 : 0;
        return -1;
    }
    // Any connection mode other than 0, 1 or 2 is reported and answered -1.
    ui().messageBox(MsgDlgType::Error, "製品タイプ不整合のためデータを起動できませんでした。\r", mbYes);
    return -1;
}

// ---- grid events ----------------------------------------------------------------------------------------

void TDataSentakuBox::PerfectGrid1DblClick() {
    const int cur = PerfectGrid1->CurRow();
    if (PerfectGrid1->Rows() > 0 && cur != TPerfectGrid::NoCurrentRow)
        F12Click();
}

void TDataSentakuBox::PerfectGrid1KeyPress(int& Key) {
    // Enter (13) is consumed and acts as a double-click, that is as F12 on the current row.
    if (Key == 13) {
        Key = 0;
        PerfectGrid1DblClick();
    }
}

void TDataSentakuBox::PerfectGrid1CellGotFocus(int Row, int) {
    if (Row == TPerfectGrid::NoCurrentRow)
        return;
    SetFocusRowColor(Row, true);
    SetFKeyCaptions();
}

void TDataSentakuBox::PerfectGrid1CellLostFocus(int Row, int) {
    if (Row != TPerfectGrid::NoCurrentRow)
        SetFocusRowColor(Row, false);
}

void TDataSentakuBox::PerfectGrid1CellClick(int Row, int Col) {
    TPerfectGrid& g = *PerfectGrid1;
    // Nothing reacts while the grid has no current row, header clicks included.
    if (g.CurRow() == TPerfectGrid::NoCurrentRow)
        return;
    if (Row == TPerfectGrid::HeaderRow) {
        const bool sortable = Col == col::No || Col == col::Code || (Col >= col::Name && Col <= col::Version);
        if (!sortable)
            return;
        // A second click on the sorted column, or on No while unsorted (SortCol below 0), flips
        // SortDesc. Any other sortable column starts ascending. For example, clicking Code twice
        // sets SortDesc 0, then 1. The list is reloaded, refilled and set to its first row.
        if (Col == SortCol || (Col == col::No && SortCol < 0))
            SortDesc = SortDesc ? 0 : 1;
        else
            SortDesc = 0;
        SortCol = Col;
        LoadDataList();
        FillGrid(-1);
        if (g.Rows() > 0)
            g.SetCurCell(0, 0);
        return;
    }
    // The lock mark only reacts on a server.
    if (Col == col::LockMark && Row >= 0 && Row < g.Rows() && (ConnectMode == 1 || ConnectMode == 2))
        LockColumnClick(Row);
}

void TDataSentakuBox::LockColumnClick(int Row) {
    TPerfectGrid& g = *PerfectGrid1;
    const std::string folder = GetRowDataPath(Row);
    const std::int32_t state = CheckDataStatus(folder, true, false);
    // Status 0 does nothing. Status 4 and above names the lock kind and stops.
    if (state == 0)
        return;
    if (state >= 4) {
        ShowStateDetail("選択データの状態", "このデータは" + GetDataLockName(state) + "のため処理が行えません。", folder);
        return;
    }
    auto lock = static_cast<std::int32_t>(g.CellValue(Row, col::DataLock));
    // An unlocked row is locked with the operator's code in the group. For example, GroupId 12 and
    // OpCode 120034 give base 120000 and lock 34; GroupId 0 keeps the code whole. A row in state 3
    // is unlocked only when DataInfoRec.OPCODE equals SysDef.OpCode.
    if (lock == 0) {
        lock = codeInGroup(SysDef.OpCode);
        SetDataStatus(folder, 3);
    } else if (state == 3 && DataInfoRec.OPCODE == SysDef.OpCode) {
        lock = 0;
        SetDataStatus(folder, 1);
    } else if (state == 3) {
        ShowStateDetail("ロックデータの状態", "このデータは違うオペレータによりロックされているため解除は行えません。",
                        folder);
    }
    // In every branch, the picture, the grid value and the record are rewritten with lock. The
    // value is unchanged where no branch altered it, and a write error is shown while the dialog
    // stays.
    g.SetCellPicture(Row, col::LockMark, ImageList1[lock != 0 ? 1 : 0]);
    g.SetCellValue(Row, col::DataLock, lock);
    if (TDataListRec* r = RowRecord(Row)) {
        r->DATALOCK = lock;
        try {
            WriteDataListRec(*r);
        } catch (const std::exception& e) {
            showException(e);
        }
    }
}

// ---- incremental search ---------------------------------------------------------------------------------

void TDataSentakuBox::PerfectGrid1KeyDown(int& Key, Qt::KeyboardModifiers) {
    // The grid's keys and the search timer share one bundle of the dialog, grid, edit box, timer
    // and typed text. The search matches against the data-code column.
    incsearch::KeyDown({this, PerfectGrid1, txtIncSerch, IncSerchTimer, IncSerchText}, Key);
}

void TDataSentakuBox::IncSerchTimerTimer() {
    incsearch::Run({this, PerfectGrid1, txtIncSerch, IncSerchTimer, IncSerchText}, col::Code, GridIsActive(), true);
}

void TDataSentakuBox::LocateRowByFolder(const std::string& Folder) {
    TPerfectGrid& g = *PerfectGrid1;
    // The first row whose PASNAME matches Folder becomes current and is scrolled into view; for
    // example, "/d/a/" matches "/D/A". With no match, the current cell stays.
    for (int r = 0; r < g.Rows(); ++r) {
        if (sameFolder(GetRowDataListRec(r).PASNAME, Folder)) {
            g.SetCurCell(r, 0);
            g.ShowRow(r);
            return;
        }
    }
}

} // namespace zr
