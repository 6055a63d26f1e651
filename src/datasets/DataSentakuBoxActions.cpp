// The selection dialog's own actions of F6 to F8: the save, the restore and the list print. Each asks its
// questions, builds the row reference, starts its run (DataSetSaveRun.h, DataSetRestoreRun.h) with the
// dialog's progress window and shows the box of the run's failure; the run does the writing.
#include "datasets/DataSentakuBoxActions.h"

#include "data/uAccDataInfomation.h"
#include "data/uAccDM.h"
#include "data/uAccFunction.h"
#include "data/uAccFunction2.h"
#include "data/uAccFunction2Folder.h"
#include "data/uAccRecord.h"
#include "data/uBackupRestoreThread.h"
#include "datasets/CloudShareIO.h"
#include "datasets/DataSentakuBox.h"
#include "datasets/DataSentakuBoxRows.h"
#include "datasets/DataSetRestoreRun.h"
#include "datasets/DataSetSaveRun.h"
#include "datasets/z5DataSentakuPrintDlg.h"
#include "datasets/z5FileOperationDlg.h"
#include "datasets/z5FileOperationDlgEx1.h"
#include "datasets/z5GassanSyori.h"
#include "datasets/DataSentakuRules.h"
#include "data/uAccDataSetSwap.h"
#include "data/uAccSettings.h"
#include "platform/atomic_file.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "ui/PerfectGrid.h"
#include "ui/xAnimeProgressDialog.h"
#include "platform/uiservice.h"

#include <filesystem>
#include <functional>
#include <memory>

namespace zr {

// ---- the actions ----
TDataSentakuActions::TDataSentakuActions() = default;
TDataSentakuActions::~TDataSentakuActions() = default;

// The F8 print of the list as shown (the search applies).
void TDataSentakuActions::DataListPrint(TDataSentakuBox& Box) {
    ListPrintRequest request = DataListPrintRequest();
    request.Owner = &Box;
    request.ListEmpty = !Box.PerfectGrid1 || Box.PerfectGrid1->Rows() == 0;
    request.Rows = &Box.DataList;
    request.DispRows = &Box.DispList;
    RunListPrint(request);
}


// ---- the save (F6) ----
namespace {

constexpr const char* kHozonShortHint =
    "ﾃﾞｰﾀを保存する場所を選択します。変更する場合は［参照］を押してください。";
constexpr const char* kHozonLongHint =
    "ﾃﾞｰﾀを保存する場所を選択します。\r\n"
    "前回保存又は復元を行った場所を初期値として表示しています。それ以前の場所もリストから選択できます。"
    "その他の場所を指定する場合は［参照］を押してください。\r\n"
    "［OK］を押すと処理を実行します。";

// Runs at the end of its scope, whatever way the scope is left.
struct AtScopeEnd {
    std::function<void()> act;
    ~AtScopeEnd() {
        try {
            act();
        } catch (const std::exception& e) {
            logPassedOver(lcData(), "end of the save", e);
        }
    }
};

// The progress window of a long operation: Caption, its information line, no cancel button.
void showProgress(TDataSentakuBox& Box, TxAnimeProgressDialog& Progress, const std::string& Caption) {
    if (Progress.Showing())
        Progress.Close();
    Progress.setCaption(QString::fromStdString(Caption));
    Progress.setInfoLabel(QString::fromStdString(Caption + "、しばらくお待ちください…"));
    Progress.setAviFile(QString::fromStdString(paths::programDir() + "/progress.avi"));
    Progress.setCancelBtnShow(false);
    Progress.Execute(&Box);
}

bool folderExists(const std::string& Folder) {
    std::error_code ec;
    return std::filesystem::is_directory(Folder, ec);
}

bool fileExists(const std::string& File) {
    std::error_code ec;
    return std::filesystem::exists(File, ec);
}

// The progress window of a save or restore run: step 0 shows it with Caption.
class TSelectionProgress : public TProgressSink {
public:
    TSelectionProgress(TDataSentakuBox& Box, std::string Caption) : box_(Box), caption_(std::move(Caption)) {}
    void step(int index, TStepState state) override {
        if (index == 0 && state == TStepState::Running)
            showProgress(box_, *box_.xAnimeProgressDialog1, caption_);
    }
    void close() override { box_.xAnimeProgressDialog1->Close(); }

protected:
    TDataSentakuBox& box_;
    std::string caption_;
};

// The box of a run's failure as the dialog shows it: information in the framework box of kind 2,
// anything else in the standard box; an empty text shows nothing.
void showFailureBox(const TFailureBox& Box) {
    if (Box.Text.empty())
        return;
    if (Box.Type == MsgDlgType::Information) {
        TMessage2InfoRec info;
        InitMessage2InfoRec(2, info);
        info.Buttons = Box.Buttons;
        info.Lines[0].Text = Box.Text;
        ui().messageBox2(info);
        return;
    }
    ui().messageBox(Box.Type, Box.Text, Box.Buttons);
}

// The save's row: refreshed, it gives the information the dialog read from the data set.
class TSaveRowHost : public IDataSetSaveHost {
public:
    TSaveRowHost(TDataSentakuBox& Box, int Row) : box_(Box), row_(Row) {}
    TDataInfomationRec RowInfo() override {
        // The row as the catalogue has it now, not as the list read it: another instance may have
        // written it since (a paste that ended while the save's questions were up).
        if (TDataListRec* rec = box_.RowRecord(row_))
            box_.DataListCtl->GetDataListRecord(0, *rec, 0);
        box_.DataListRefresh(row_);
        return box_.DataInfoRec;
    }
    void Failed(const TFailureBox& Box) override { showFailureBox(Box); }

private:
    TDataSentakuBox& box_;
    int row_;
};

} // namespace

TFileOperationBox* TDataSentakuActions::HozonBox() const { return hozonBox_.data(); }

void TDataSentakuActions::RunBackup(TBackupRestoreThread& Thread, std::int32_t PollMs) {
    Thread.Resume();
    WaitBackupRestore(Thread, PollMs);
}

bool TDataSentakuActions::fetchCloudShare(TDataSentakuBox& Box, int Row, const std::string& Folder) {
    const bool clientServer = ConnectMode == 1 || ConnectMode == 2;
    if (clientServer) {
        std::int32_t answer = -1;
        try {
            answer = Box.CheckDataFolder(Folder);
        } catch (const std::exception&) {
            answer = -1;
        }
        if (answer != 1) {
            Box.DataListRefresh(Row);
            return false;
        }
    }
    TDataListRec* rec = Box.RowRecord(Row);
    std::int32_t result = 0;
    {
        Box.pnlGrid->setEnabled(false);
        Box.pnlBottom->setEnabled(false);
        Box.SetFKeyCaptions();
        AtScopeEnd release{[&] {
            if (clientServer && rec) {
                rec->DATALOCK = 0;
                Box.WriteDataListRec(*rec);
            }
            Box.pnlGrid->setEnabled(true);
            Box.pnlBottom->setEnabled(true);
        }};
        if (clientServer && rec) {
            rec->DATALOCK = sentakurows::codeInGroup(SysDef.OpCode);
            Box.WriteDataListRec(*rec);
        }
        result = Box.DataTusin->CloudShareReceive(Folder, 0, 0);
        if (RunMode == 0 && result == 0)
            result = Box.DataTusin->CloudShareRelease(Folder);
    }
    if (result >= 1 && result <= 9) {
        Box.DataListRefresh(Row);
        return false;
    }
    return true;
}

bool TDataSentakuActions::askTargetFolder(TDataSentakuBox& Box, std::string& Target) {
    if (!hozonBox_)
        hozonBox_ = new TFileOperationBox(&Box);
    TFileOperationBox& dlg = *hozonBox_;
    // The default place is made when it is missing, so that the first save can go there as it stands.
    if (!SysDef.DocumentsFolder.empty() && !folderExists(SysDef.DocumentsFolder))
        uAccFunction2::MakeDir(SysDef.DocumentsFolder);
    dlg.OperationKind = TFileOperationBox::okSaveFolder;
    dlg.ShowHistoryDelete = true;
    dlg.HistoryFolder = SysDef.IniFolder;
    dlg.HistoryFileName = "history.ini";
    dlg.HistorySection = "DataBackFolder";
    dlg.CaptionText = "データの保存";
    dlg.MessageText = "選択中のデータを保存します。";
    dlg.MessageColor = clRed;
    dlg.LocationLabel = "保存先の場所:";
    dlg.DefaultFolder = SysDef.DocumentsFolder;
    dlg.DefaultFileName.clear();
    dlg.LocationHint = std::string(kHozonShortHint) + "|" + kHozonLongHint;
    dlg.Setup(1);
    if (dlg.exec() != mrOk)
        return false;
    Target = uAccFunction2::ExcludeLastDelimiter(dlg.ResultPath);
    return true;
}

std::int32_t TDataSentakuActions::DataHozon(TDataSentakuBox& Box, const std::string& Folder) {
    TPerfectGrid& g = *Box.PerfectGrid1;
    // 1. The row and its working folder.
    const int cur = g.CurRow();
    if (cur == TPerfectGrid::NoCurrentRow || cur < 0 || cur >= g.Rows() || !Box.RowRecord(cur))
        return 0;
    const std::string folder = Box.GetRowDataPath(cur);
    // 2. Shared data not held here is fetched and stored back first.
    if (!Box.PrepareKyoyuData())
        return 0;
    // 3. A cloud-share data set is fetched from its area.
    if (DM && DM->IsCloudShareMode(0) && Box.RowRecord(cur) && Box.RowRecord(cur)->CLOUD == 1 &&
        !fetchCloudShare(Box, cur, folder))
        return 0;
    // 4. The damage check.
    if (DM && DM->DataHasonCheck(SysDef.HostName, folder, 0, 0) == 0) {
        if (TDataListRec* rec = Box.RowRecord(cur)) {
            rec->DATA_STATUS = 1;
            Box.WriteDataListRec(*rec);
        }
        Box.DataListRefresh(cur);
        return 0;
    }
    // 5. The data set's state: free, or in another operator's use and saved all the same.
    const std::int32_t status = Box.CheckDataStatus(folder, true, true);
    if (status == 2 && (ConnectMode == 1 || ConnectMode == 2)) {
        TMessage2InfoRec info;
        InitMessage2InfoRec(3, info);
        info.Buttons = mbOK | mbCancel;
        info.Lines[0].Text = hozon::kInUseQuestion;
        if (ui().messageBox2(info) != mrOk)
            return 0;
    } else if (status != 1) {
        return 0;
    }
    // 6. The operator's right to the data set.
    if (!Box.DataInfo->IsDataSiyouKengen(folder)) {
        Box.DataListRefresh(cur);
        return 0;
    }
    // 7. and 8. The target folder: the caller's, or the place chosen (never the data root's "temp").
    const bool given = !uAccFunction::TrimZenkaku(Folder).empty();
    std::string target;
    for (;;) {
        if (given)
            target = uAccFunction2::ExcludeLastDelimiter(Folder);
        else if (!askTargetFolder(Box, target))
            return 0;
        if (!hozon::IsTempFolder(target, SysDef.TempFolder))
            break;
        TMessage2InfoRec info;
        InitMessage2InfoRec(2, info);
        info.Lines[0].Text = hozon::kTempRefusedText;
        ui().messageBox2(info);
        if (given)
            return 0;
    }
    // 9. An older backup in the chosen place is replaced only when the operator agrees; the run makes a
    // missing folder. An older backup is never removed here: the new one takes its name only once it is
    // complete.
    if (!given && fileExists(target + "/" + BackupFileName)) {
        TMessage2InfoRec info;
        InitMessage2InfoRec(3, info);
        info.Buttons = mbOK | mbCancel;
        info.Lines[0].Text = "この場所には、同じ名前のバックアップファイルが既に存在します。";
        info.Lines[1].Text = "上書きしますか？";
        if (ui().messageBox2(info) != mrOk)
            return 0;
    }

    // 10. to 15. The run: "保存中" while the backup runs; every way out closes the progress window and
    // frees the data set.
    TDataSetSaveRow row{folder, target, SysDef.HostName, ConnectMode == 1 || ConnectMode == 2};
    TSelectionProgress progress(Box, "保存中");
    TSaveRowHost host(Box, cur);
    TDataSetSaveRun run(std::move(row), *Box.DataInfo, host, progress,
                        [this](TBackupRestoreThread& t) { RunBackup(t); });
    std::int32_t result = 0;
    // The dialog comes forward again once the progress window has gone.
    const auto forward = [&Box] {
        Box.raise();
        Box.activateWindow();
        Box.show();
    };
    try {
        const TDataSetSaveFailure failure = run.Run();
        if (failure != TDataSetSaveFailure::MakeDir)
            forward();
        result = failure == TDataSetSaveFailure::None ? 1 : failure == TDataSetSaveFailure::Backup ? -1 : 0;
    } catch (const std::exception& e) {
        forward();
        result = -1;
        sentakurows::showException(e);
    }
    // 16. The row again.
    if (cur < g.Rows())
        g.SetCurCell(cur, 0);
    return result;
}

// ---- the restore (F7) ----

namespace {

constexpr const char* kFukugenShortHint =
    "ﾃﾞｰﾀが保存されている場所を選択します。変更する場合は［参照］を押してください。";
constexpr const char* kFukugenLongHint =
    "ﾃﾞｰﾀが保存されている場所を選択します。\r\n"
    "前回保存又は復元を行った場所を初期値として表示しています。それ以前の場所もリストから選択できます。"
    "その他の場所を指定する場合は［参照］を押してください。\r\n"
    "［OK］を押すと処理を実行します。";

void infoBox2(const std::string& Text) {
    TMessage2InfoRec info;
    InitMessage2InfoRec(2, info);
    info.Lines[0].Text = Text;
    ui().messageBox2(info);
}

} // namespace

bool TDataSentakuActions::askSourceFolder(TDataSentakuBox& Box, const std::string& Folder, std::string& Source,
                                          byte& Location) {
    if (!fukugenBox_)
        fukugenBox_ = new TFileOperationBoxEx1(&Box);
    TFileOperationBoxEx1& dlg = *fukugenBox_;
    for (;;) {
        dlg.OperationKind = TFileOperationBox::okFolder;
        dlg.ShowHistoryDelete = true;
        dlg.HistoryFolder = SysDef.IniFolder;
        dlg.HistoryFileName = "history.ini";
        dlg.HistorySection = "DataBackFolder";
        dlg.CaptionText = "データの復元";
        dlg.MessageText = "指定された保存先の場所にバックアップファイルがある場合は、商号、会計期間および仕訳数をチェックし、"
                          "条件が満たされれば復元されます。";
        dlg.MessageColor = clRed;
        dlg.LocationLabel = "保存先の場所:";
        dlg.DefaultFolder = SysDef.DocumentsFolder;
        dlg.DefaultFileName.clear();
        dlg.LocationHint = std::string(kFukugenShortHint) + "|" + kFukugenLongHint;
        dlg.Setup(1);
        dlg.SetSelect1Caption("保存先の場所を選択して復元する");
        dlg.SetSelect2Caption("プログラムの既定の保存先の場所より復元する");
        dlg.SetChoice(TFileOperationBoxEx1::scChosenPlace);
        if (dlg.exec() != mrOk)
            return false;
        if (dlg.SourceChoice == TFileOperationBoxEx1::scDefaultPlace) {
            Location = ConnectMode;
            Source = Folder;
            return true;
        }
        Location = 0;
        Source = uAccFunction2::ExcludeLastDelimiter(dlg.ResultPath);
        if (!hozon::IsTempFolder(Source, SysDef.TempFolder))
            return true;
        infoBox2(hozon::kTempRefusedText);
    }
}

// What the dialog finds out about one restore before its run.
struct TDataSentakuActions::FukugenRun {
    FukugenRun(TDataSentakuBox& B, int R) : Box(B), Row(R) {}
    TDataSentakuBox& Box;
    const int Row;
    const bool ClientServer = ConnectMode == 1 || ConnectMode == 2;
    std::string Folder;             // the target's working folder
    bool Damaged = false;           // no collation, one question instead
    std::string Source;             // the folder holding "vqacc.fbk"
    byte Location = 0;              // 0 a place of this computer, else the connection mode
};

// Steps 1 to 3: the row, a damaged one skipping the checks, and the checks of any other.
bool TDataSentakuActions::fukugenTarget(FukugenRun& Run) {
    TDataSentakuBox& Box = Run.Box;
    Run.Folder = Box.GetRowDataPath(Run.Row);
    Run.Damaged = Box.RowRecord(Run.Row)->DATA_STATUS == 1;
    if (Run.Damaged) {
        if (DM)
            DM->AccDatDisconnect(Run.Folder, 0, 0);
        return true;
    }
    TDataListRec& rec = *Box.RowRecord(Run.Row);
    if ((rec.KISHU != 0 || rec.KIMATU != 0) && DM && DM->DataHasonCheck(SysDef.HostName, Run.Folder, 0, 0) == 0) {
        rec.DATA_STATUS = 1;
        Box.WriteDataListRec(rec);
        Box.DataListRefresh(Run.Row);
        Run.Damaged = true;
        return true;
    }
    if (DM && DM->IsCloudShareMode(0) && rec.CLOUD == 1) {
        infoBox2("クラウドシェアデータのため復元処理は行えません。");
        return false;
    }
    return fukugenStatusAllows(Run, false) && Box.DataInfo->IsDataSiyouKengen(Run.Folder);
}

// Steps 3.3 and 5: the data set must be free (or, the second time, damaged); another operator's use is
// said in client/server work, and any other state is said in every mode.
bool TDataSentakuActions::fukugenStatusAllows(FukugenRun& Run, bool DamagedGoesOn) {
    const std::int32_t status = Run.Box.CheckDataStatus(Run.Folder, false, true);
    if (status == 1 || (DamagedGoesOn && status == 10))
        return true;
    if (Run.ClientServer && status == 2)
        infoBox2(fukugen::kInUseRefusal);
    return false;
}

namespace {

// The restore's progress window: step 1 the comparison, step 2 the restore itself, shown again when a
// check closed it.
class TRestoreProgress : public TSelectionProgress {
public:
    using TSelectionProgress::TSelectionProgress;
    void step(int index, TStepState state) override {
        TxAnimeProgressDialog& progress = *box_.xAnimeProgressDialog1;
        if (state != TStepState::Running)
            return;
        if (index == 1) {
            progress.setInfoLabel(QStringLiteral("照合チェック中、しばらくお待ちください…"));
        } else if (index == 2) {
            if (!progress.Showing())
                progress.Execute(&box_);
            progress.setInfoLabel(QStringLiteral("復元中、しばらくお待ちください…"));
        } else {
            TSelectionProgress::step(index, state);
        }
    }
};

// What the dialog does for a restore: the row's lock, the comparison with its boxes, the row and the
// remembered source record afterwards.
class TRestoreRowHost : public IDataSetRestoreHost {
public:
    TRestoreRowHost(TDataSentakuBox& Box, int Row, std::string Folder, bool ClientServer)
        : box_(Box), row_(Row), folder_(std::move(Folder)), clientServer_(ClientServer) {}
    void Hold() override {
        // 8. The operator holds the row on the server.
        if (TDataListRec* rec = box_.RowRecord(row_); clientServer_ && rec) {
            rec->DATALOCK = sentakurows::codeInGroup(SysDef.OpCode);
            box_.WriteDataListRec(*rec);
        }
    }
    void Release() override {
        if (TDataListRec* rec = box_.RowRecord(row_); clientServer_ && rec) {
            rec->DATALOCK = 0;
            box_.WriteDataListRec(*rec);
            box_.DataListRefresh(row_);
        }
    }
    bool ConfirmDamaged() override {
        TMessage2InfoRec q;
        InitMessage2InfoRec(3, q);
        q.Buttons = mbOK | mbCancel;
        q.Lines[0].Text = "このデータは破損データのため、データ間の照合チェックは行わずに復元を行います。";
        q.Lines[1].Text = "よろしいですか？";
        return ui().messageBox2(q) == mrOk;
    }
    void ResetSource() override { box_.DataListCtl->InitDataListRec(box_.CopySourceRec, ""); }
    bool Collate(const TDataInfomationRec& Source, const TDataInfomationRec* Target) override {
        return box_.CheckGassanKubun(sentakurules::kOpRestore, Source, folder_, Target) == 1;
    }
    byte SourceKind() override { return box_.CopySourceRec.GASSAN; }
    void MembersGone() override { box_.ResetChildRows(row_, 1); }
    void Restored(const TDataInfomationRec& restored, bool TargetHeld) override {
        if (!TargetHeld) {
            box_.CopySourceRec.SHOUGOU = restored.SHOUGOU;
            box_.CopySourceRec.KISHU = uAccFunction2::StrToDateFixed(restored.KISHU);
            box_.CopySourceRec.KIMATU = uAccFunction2::StrToDateFixed(restored.KIMATU);
            box_.CopySourceRec.VER_TEXT = restored.VERSION2;
            box_.CopySourceRec.GASSAN = restored.GASSANKBN;
        }
        if (TDataListRec* rec = box_.RowRecord(row_)) {
            TakeDataSetValues(*rec, restored);
            box_.WriteDataListRec(*rec);
        }
        box_.DataListRefresh(row_);
        // Shared data held on this computer goes back to its network place at once and stays held.
        const TSentakuRowRef* ref = box_.RowRef(row_);
        if (!ref || box_.GetKyoyuState(1, ref->Entry) != 2)
            return;
        if (box_.KyoyuDataUpExec(1) > 0)
            box_.SetKyoyuLock(1, box_.DataList[static_cast<std::size_t>(ref->Entry)]);
        box_.DataListRefresh(row_);
    }
    void Failed(const TFailureBox& Box) override { showFailureBox(Box); }
    void Ended() override {
        box_.raise();
        box_.activateWindow();
        box_.show();
    }

private:
    TDataSentakuBox& box_;
    int row_;
    std::string folder_;
    bool clientServer_;
};

} // namespace

std::int32_t TDataSentakuActions::DataFukugen(TDataSentakuBox& Box, const std::string& SourceFolder) {
    TPerfectGrid& g = *Box.PerfectGrid1;
    const int cur = g.CurRow();
    if (cur == TPerfectGrid::NoCurrentRow || cur < 0 || cur >= g.Rows() || !Box.RowRecord(cur))
        return 0;
    FukugenRun run(Box, cur);
    if (!fukugenTarget(run))
        return 0;
    // 4. The source.
    if (!uAccFunction::TrimZenkaku(SourceFolder).empty())
        run.Source = uAccFunction2::ExcludeLastDelimiter(SourceFolder);
    else if (!askSourceFolder(Box, run.Folder, run.Source, run.Location))
        return 0;
    // 5. The state again: the dialog may have been open a long time.
    if (!fukugenStatusAllows(run, true))
        return 0;

    // 6. to 16. The run.
    TDataSetRestoreRow row;
    row.Folder = run.Folder;
    row.Source = run.Source;
    row.Location = run.Location;
    row.Damaged = run.Damaged;
    row.Mode = ConnectMode;
    row.Host = SysDef.HostName;
    if (const TSentakuRowRef* ref = Box.RowRef(cur); ref && ref->Member < 0) {
        const TDataSentakuRec& entry = Box.DataList[static_cast<std::size_t>(ref->Entry)];
        row.Entry = true;
        row.EntryKind = entry.GASSAN;
        row.EntryCompany = entry.SHOUGOU;
        row.EntryRec = entry.REC;
        for (const TDataListRec& m : entry.CHILDLIST)
            row.Members.push_back(m.PASNAME);
        row.MemberCount = static_cast<std::int32_t>(entry.CHILDCNT);
    }
    row.ShownKind = static_cast<byte>(g.CellValue(cur, sentakucol::Gassan));
    // The row follows the restored database: cut off before it is written, the next start writes it.
    row.RowIntent.Host = run.ClientServer ? SysDef.HostName : std::string();
    row.RowIntent.Folder = run.Folder;
    if (const TDataListRec* now = Box.RowRecord(cur)) {
        row.RowIntent.Rec = now->REC;
        row.RowIntent.RowNo = row.ShownKind == gkMember ? now->ROWNO : 0;
    }
    row.RowIntent.Place = row.ShownKind == gkMember ? 0 : Box.DataListCtl->DataPlaceRec;
    TRestoreProgress progress(Box, "復元中");
    TRestoreRowHost host(Box, cur, run.Folder, run.ClientServer);
    TDataSetRestoreRun restore(std::move(row), *Box.DataInfo, host, progress,
                               [this](TBackupRestoreThread& t) { RunBackup(t); });
    std::int32_t result = 0;
    try {
        using F = TDataSetRestoreFailure;
        const F failure = restore.Run();
        result = failure == F::None                                                       ? 1
                 : failure == F::NoBackup || failure == F::CopyFailed || failure == F::InUse ? 0
                                                                                           : -1;
    } catch (const std::exception& e) {
        result = -1;
        sentakurows::showException(e);
    }
    if (cur < g.Rows())
        g.SetCurCell(cur, 0);
    return result;
}

} // namespace zr
