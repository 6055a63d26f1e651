#include "datasets/DataSentakuWorkers.h"

#include "comm/z5TusinSettei.h"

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
#include "datasets/z5DataSentakuPrintDlg.h"
#include "datasets/z5FileOperationDlg.h"
#include "datasets/z5FileOperationDlgEx1.h"
#include "datasets/z5GassanSyori.h"
#include "datasets/DataSentakuRules.h"
#include "data/uAccDataSetSwap.h"
#include "data/uAccSettings.h"
#include "platform/fb/database.h"
#include "platform/fb/statement.h"
#include "platform/fb/transaction.h"
#include "dbupdate/DbUpdateBox.h"
#include "platform/atomic_file.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "ui/PerfectGrid.h"
#include "ui/xAnimeProgressDialog.h"
#include "platform/uiservice.h"

#include <QSysInfo>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>

namespace zr {

TDbUpdateCheckBox::TDbUpdateCheckBox() : box_(std::make_unique<TDbUpdateBox>()) {}

TDbUpdateCheckBox::~TDbUpdateCheckBox() = default;

void TDbUpdateCheckBox::CheckDbUpdate(std::int32_t Mode, const std::string& Version) {
    box_->CheckDbUpdate(static_cast<std::uint8_t>(Mode), Version);
}

std::int32_t TDbUpdateCheckBox::UpdateNeeded() const {
    return box_->UpdateNeeded ? 1 : 0;
}

// ---- the data-set information object behind the dialog ----
TDataSentakuInfoAdapter::TDataSentakuInfoAdapter() : info_(std::make_unique<TDataInfomation>()) {}
TDataSentakuInfoAdapter::~TDataSentakuInfoAdapter() = default;
void TDataSentakuInfoAdapter::SetDataPlaceKbn(byte Kbn) { info_->SetDataPlaceKbn(Kbn); }
bool TDataSentakuInfoAdapter::ReadDataInfo(const std::string& Folder, TDataInfomationRec& Rec) {
    return info_->ReadDataInfo(Folder, Rec) == 1;
}
void TDataSentakuInfoAdapter::ReadIniFile(const std::string& Host, const std::string& Folder, TDataInfomationRec& Rec) {
    info_->ReadIniFile(Host, Folder, Rec);
}
void TDataSentakuInfoAdapter::UpdateIniFile(const std::string& Folder, const std::string& Section) {
    info_->UpdateIniFile(Folder, Section);
}
std::int32_t TDataSentakuInfoAdapter::GetDataInfoRecByPath(const std::string& Folder, TDataInfomationRec& Rec) {
    return info_->GetDataInfoRecByPath(Folder, Rec);
}
void TDataSentakuInfoAdapter::ClearDataInfoRec(TDataInfomationRec& Rec) { TDataInfomation::ClearDataInfoRec(Rec); }
void TDataSentakuInfoAdapter::WriteDataStatus(const std::string& Folder, std::int32_t Status) {
    info_->WriteDataStatus(Folder, static_cast<byte>(Status));
}
void TDataSentakuInfoAdapter::WriteShareStatus(const std::string& Folder, std::int32_t Status) {
    info_->WriteShareStatus(Folder, static_cast<byte>(Status));
}
void TDataSentakuInfoAdapter::WriteIniFile(const std::string& Folder, const std::string& Section,
                                           const TDataInfomationRec& Rec) {
    info_->WriteIniFile(Folder, Section, Rec);
}
void TDataSentakuInfoAdapter::WriteIniValue(const std::string& Folder, const std::string& Section, std::int32_t Delete,
                                            const std::string& Value, const std::string& Key) {
    info_->WriteIniValue(Folder, Section, Key, TAccValue::Text(Value), Delete != 0);
}
void TDataSentakuInfoAdapter::WriteServerIniFile(const std::string& Folder, const std::string& Section,
                                                 const TDataInfomationRec& Rec,
                                                 const std::vector<IniFile::KeyChange>& Status) {
    info_->WriteServerIniFile(Folder, Section, Rec, Status);
}
bool TDataSentakuInfoAdapter::UpdateDataInfomation(const std::string& Host, const std::string& Folder,
                                                   const TDataInfomationRec& Rec) {
    TDataInfomationRec written = Rec;
    return info_->UpdateDataInfomation(Host, Folder, written);
}
bool TDataSentakuInfoAdapter::IsDataPasswordAuth(const std::string& Folder) {
    return info_->IsDataPasswordAuth(Folder);
}
bool TDataSentakuInfoAdapter::IsDataSiyouKengen(const std::string& Folder) { return info_->IsDataSiyouKengen(Folder); }

// ---- the communication settings dialog ----
std::int32_t TTusinSetteiBox::CloudShareSettei(const std::string& Folder) {
    if (!form_)
        form_ = new TfrmTusinSettei(owner_);
    return form_->CloudShareSettei(Folder);
}
std::int32_t TTusinSetteiBox::AreaNo() const { return form_ ? form_->FNewCloudLine : 0; }
bool TTusinSetteiBox::AreaEmpty() const { return form_ && form_->FCloudSend; }

// ---- the workers ----
TDataSentakuWorkers::TDataSentakuWorkers() = default;
TDataSentakuWorkers::~TDataSentakuWorkers() = default;

// The F8 print of the list as shown (the search applies); this worker is no stand-in any more.
void TDataSentakuWorkers::DataListPrint(TDataSentakuBox& Box) {
    ListPrintRequest request = DataListPrintRequest();
    request.Owner = &Box;
    request.ListEmpty = !Box.PerfectGrid1 || Box.PerfectGrid1->Rows() == 0;
    request.Rows = &Box.DataList;
    request.DispRows = &Box.DispList;
    RunListPrint(request);
}


// ---- the save (F6) ----
namespace hozon {

bool IsTempFolder(const std::string& Folder, const std::string& TempFolder) {
    if (uAccFunction::TrimZenkaku(Folder).empty() || TempFolder.empty())
        return false;
    const auto normal = [](const std::string& path) {
        return std::filesystem::path(uAccFunction2::ExcludeLastDelimiter(path)).lexically_normal().string();
    };
    return sentakurows::sameFolder(normal(Folder), normal(TempFolder));
}

} // namespace hozon

namespace fukugen {

std::string ServerWorkFolder() {
    // Two instances of one operator each have their own: the login code, this computer and the process.
    return uAccFunction2::ExcludeLastDelimiter(SysDef.BackupWorkFolder) + "/" + std::to_string(SysDef.LoginCode) +
           "-" + QSysInfo::machineHostName().toStdString() + "-" + std::to_string(::getpid());
}

std::string LocalWorkFolder() { return paths::privateWorkDir(); }

} // namespace fukugen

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

} // namespace

TFileOperationBox* TDataSentakuWorkers::HozonBox() const { return hozonBox_.data(); }

void TDataSentakuWorkers::RunBackup(TBackupRestoreThread& Thread, std::int32_t PollMs) {
    Thread.Resume();
    WaitBackupRestore(Thread, PollMs);
}

bool TDataSentakuWorkers::fetchCloudShare(TDataSentakuBox& Box, int Row, const std::string& Folder) {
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

bool TDataSentakuWorkers::askTargetFolder(TDataSentakuBox& Box, std::string& Target) {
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

std::int32_t TDataSentakuWorkers::DataHozon(TDataSentakuBox& Box, const std::string& Folder) {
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
    // 9. The folder, and an older backup in it. An older backup is never removed here: the new one
    // takes its name only once it is complete.
    if (!folderExists(target) && !uAccFunction2::MakeDir(target)) {
        TMessage2InfoRec info;
        InitMessage2InfoRec(2, info);
        info.Lines[0].Text = hozon::kMakeDirFailedText;
        ui().messageBox2(info);
        return 0;
    }
    const std::string backupFile = target + "/" + BackupFileName;
    if (!given && fileExists(backupFile)) {
        TMessage2InfoRec info;
        InitMessage2InfoRec(3, info);
        info.Buttons = mbOK | mbCancel;
        info.Lines[0].Text = "この場所には、同じ名前のバックアップファイルが既に存在します。";
        info.Lines[1].Text = "上書きしますか？";
        if (ui().messageBox2(info) != mrOk)
            return 0;
    }

    // 10. and 11. "保存中" from here on; every way out closes the progress window and frees the data set.
    std::int32_t result = 0;
    TxAnimeProgressDialog& progress = *Box.xAnimeProgressDialog1;
    Box.SetDataStatus(folder, 4);
    AtScopeEnd done{[&] {
        Box.raise();
        Box.activateWindow();
        progress.Close();
        Box.SetDataStatus(folder, 1);
        Box.show();
    }};
    try {
        showProgress(Box, progress, "保存中");
        // 12. The row as the data set now is; the backup information comes from it.
        Box.DataListRefresh(cur);
        // 13. The backup thread.
        auto thread = std::make_unique<TBackupRestoreThread>(true);
        TBackupRestoreThread& t = *thread;
        t.ProcName = "データ選択";
        t.Mode = 0;
        t.RemoteMode = (ConnectMode == 1 || ConnectMode == 2) ? 1 : 0;
        t.HostName = SysDef.HostName;
        t.DatabaseFile = folder + "/" + DataDbFileName;
        t.BackupFile = backupFile;
        t.ReplaceMode = 1;
        t.ClearBackupInfo();
        const TDataInfomationRec& info = Box.DataInfoRec;
        t.SHOUGOU = info.SHOUGOU;
        t.KISHU = info.KISHU;
        t.KIMATU = info.KIMATU;
        t.SIWAKE = info.SIWAKE;
        t.TOTALSIWAKE = info.TOTALSIWAKE;
        t.DATAVARSION = std::to_string(info.VerMajor) + "." + std::to_string(info.VerMinor1) + "." +
                        std::to_string(info.VerMinor2);
        t.GASSAN = info.GASSANKBN;
        t.USEMYNUMBER = info.USEMYNUMBER;
        t.AddBackupInfo = 1;
        t.AskInclude = 1;
        t.WithMyNumber = 1;
        // 14. Run and wait.
        RunBackup(t);
        // 15. The outcome.
        if (t.ResultOK == 1) {
            result = 1;
        } else {
            result = -1;
            ui().messageBox(MsgDlgType::Warning, t.ErrInfo.Message + "\r" + t.ErrInfo.Detail, mbYes);
        }
    } catch (const std::exception& e) {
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
constexpr const char* kInUseRefusal = "このデータは他のオペレータが使用中のため復元処理は行えません。";
constexpr const char* kPrepareFailed = "復元したデータの設定に失敗しました。";

void infoBox2(const std::string& Text) {
    TMessage2InfoRec info;
    InitMessage2InfoRec(2, info);
    info.Lines[0].Text = Text;
    ui().messageBox2(info);
}

// The restore's copies in this computer's work folder; what cannot go is left to the next run.
void removeWorkCopies(const std::string& Temp) {
    for (const std::string& name : {BackupFileName, DataDbFileName, std::string("vqacc.ini")}) {
        std::error_code ec;
        std::filesystem::remove(Temp + "/" + name, ec);
    }
}

// Writes into a restored database, still under its work name, what the restore changes in it: no
// cloud-share area (a copy never shares its source's), the combined-data settings when the rule gives
// them, and its information written back as the catalogue will show it. A failure fails the restore.
void prepareRestored(const std::string& Host, const std::string& File, std::optional<sentakurules::GassanSetting> Gassan) {
    if (!TCloudShareIO().ClearSettingOfFile(Host, File))
        throw std::runtime_error(kPrepareFailed);
    if (Gassan)
        TDataSentakuBox::WriteGassanSettingOfFile(Host, File, static_cast<byte>(Gassan->Kind), Gassan->Count);
    TDataInfomation info;
    TDataInfomationRec restored;
    if (info.GetDataInfoRecOfFile(Host, File, restored) != 1 || !info.UpdateDataInfomationOfFile(Host, File, restored))
        throw std::runtime_error(kPrepareFailed);
}

} // namespace

bool TDataSentakuWorkers::askSourceFolder(TDataSentakuBox& Box, const std::string& Folder, std::string& Source,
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

// What one restore carries from step to step.
struct TDataSentakuWorkers::FukugenRun {
    FukugenRun(TDataSentakuBox& B, int R) : Box(B), Row(R) {}
    TDataSentakuBox& Box;
    const int Row;
    const bool ClientServer = ConnectMode == 1 || ConnectMode == 2;
    std::string Folder;             // the target's working folder
    bool Damaged = false;           // no collation, one question instead
    std::string Source;             // the folder holding "vqacc.fbk"
    byte Location = 0;              // 0 a place of this computer, else the connection mode
    std::string ServerWork;         // the trial's folder on the server (location modes 1 and 2)
    bool ServerWorkMade = false;
    std::string Backup;             // the file restored: the copy in "temp" or the data set's own
    TBackupRestoreThread Info{true};  // the backup's information, when read
    bool InfoRead = false;
    bool TargetHeld = false;        // the target folder held a database before
    bool TargetRead = false;        // TargetInfo read before the row was held (client/server work)
    TDataInfomationRec TargetInfo;
    std::string CollatedCompany;    // the company the collation read; empty when none ran
    bool MembersGo = false;         // a combined target loses its members with this restore
    bool IntentWritten = false;

    std::string Database() const { return Folder + "/" + DataDbFileName; }
    void RemoveServerWork() {
        if (ServerWorkMade && DM->DExist(ServerWork, Location))
            DM->RmDir(ServerWork, Location, false);
        ServerWorkMade = false;
    }
};

// Steps 1 to 3: the row, a damaged one skipping the checks, and the checks of any other.
bool TDataSentakuWorkers::fukugenTarget(FukugenRun& Run) {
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
bool TDataSentakuWorkers::fukugenStatusAllows(FukugenRun& Run, bool DamagedGoesOn) {
    const std::int32_t status = Run.Box.CheckDataStatus(Run.Folder, false, true);
    if (status == 1 || (DamagedGoesOn && status == 10))
        return true;
    if (Run.ClientServer && status == 2)
        infoBox2(kInUseRefusal);
    return false;
}

// Steps 9 to 11: the backup to restore. A place of this computer gives a copy in "temp" with its
// trailer read and cut off (the user's file is only read); the data set's own place on the server
// gives its own backup and the server work folder for a trial. False: the copy failed (after its box).
bool TDataSentakuWorkers::fukugenBackup(FukugenRun& Run) {
    const std::string temp = fukugen::LocalWorkFolder();
    removeWorkCopies(temp);
    const std::string sourceBackup = Run.Source + "/" + BackupFileName;
    if (Run.Location != 0) {
        // A leftover of a cut-off run would refuse the trial restore's database: start afresh.
        Run.ServerWork = fukugen::ServerWorkFolder();
        // Named in this process's own work folder first: a kill leaves the next start the name to sweep.
        writeFileAtomically(fukugen::LocalWorkFolder() + "/" + TDM::ServerWorkNote, Run.ServerWork + "\n");
        if (DM->DExist(Run.ServerWork, Run.Location))
            DM->RmDir(Run.ServerWork, Run.Location, false);
        DM->MkDir(Run.ServerWork, Run.Location);
        Run.ServerWorkMade = true;
        Run.Backup = sourceBackup;
        return true;
    }
    Run.Backup = temp + "/" + BackupFileName;
    std::error_code ec;
    if (!std::filesystem::copy_file(sourceBackup, Run.Backup, std::filesystem::copy_options::overwrite_existing, ec)) {
        Run.Box.xAnimeProgressDialog1->Close();
        infoBox2("ワーク領域にファイルをコピー出来なかったため、復元処理は失敗しました。");
        return false;
    }
    Run.InfoRead = Run.Info.ReadBackupInfo(Run.Backup, true);
    return true;
}

// Step 12, without a trailer: the backup restored on trial into the work folder and its information
// read there; False after the thread's warning. A place of this computer is restored with this
// computer's engine into its own work folder, also in client/server work, and read there.
bool TDataSentakuWorkers::fukugenTrial(FukugenRun& Run, TDataInfomationRec& Src) {
    const std::string folder = Run.Location == 0 ? fukugen::LocalWorkFolder() : Run.ServerWork;
    const std::string host = Run.Location == 0 ? std::string() : SysDef.HostName;
    TBackupRestoreThread trial(true);
    trial.Mode = 1;
    trial.RemoteMode = 0;
    trial.HostName = host;
    trial.DatabaseFile = folder + "/" + DataDbFileName;
    trial.BackupFile = Run.Backup;
    trial.MyNumberCheck = 0;
    RunBackup(trial);
    if (trial.ResultOK != 1) {
        Run.Box.xAnimeProgressDialog1->Close();
        ui().messageBox(MsgDlgType::Warning, trial.ErrInfo.Message + "\r" + trial.ErrInfo.Detail, mbYes);
        return false;
    }
    TDataInfomation().GetDataInfoRecOfFile(host, trial.DatabaseFile, Src);
    // What the trial read is the backup's information for the real restore too (its My Number use
    // above all), as a trailer's would be.
    TBackupRestoreThread& info = Run.Info;
    info.SHOUGOU = Src.SHOUGOU;
    info.KISHU = Src.KISHU;
    info.KIMATU = Src.KIMATU;
    info.SIWAKE = Src.SIWAKE;
    info.TOTALSIWAKE = Src.TOTALSIWAKE;
    info.DATAVARSION = Src.VERSION2;
    info.GASSAN = Src.GASSANKBN;
    info.USEMYNUMBER = Src.USEMYNUMBER;
    Run.InfoRead = true;
    return true;
}

// Steps 12 and 13: the combined-kind and collation checks, or the damaged target's question. False:
// refused.
bool TDataSentakuWorkers::fukugenChecks(FukugenRun& Run) {
    TDataSentakuBox& Box = Run.Box;
    TxAnimeProgressDialog& progress = *Box.xAnimeProgressDialog1;
    if (Run.Damaged) {
        TMessage2InfoRec q;
        InitMessage2InfoRec(3, q);
        q.Buttons = mbOK | mbCancel;
        q.Lines[0].Text = "このデータは破損データのため、データ間の照合チェックは行わずに復元を行います。";
        q.Lines[1].Text = "よろしいですか？";
        progress.Close();
        return ui().messageBox2(q) == mrOk;
    }
    Box.DataListCtl->InitDataListRec(Box.CopySourceRec, "");
    if (!Run.TargetHeld)
        return true;
    progress.setInfoLabel(QStringLiteral("照合チェック中、しばらくお待ちください…"));
    TDataInfomationRec src;
    Box.DataInfo->ClearDataInfoRec(src);
    if (Run.InfoRead) {
        const TBackupRestoreThread& info = Run.Info;
        src.SHOUGOU = info.SHOUGOU;
        src.KISHU = info.KISHU;
        src.KIMATU = info.KIMATU;
        src.SIWAKE = info.SIWAKE;
        src.TOTALSIWAKE = info.TOTALSIWAKE;
        src.VERSION2 = info.DATAVARSION;
        src.GASSANKBN = static_cast<byte>(info.GASSAN);
        src.USEMYNUMBER = info.USEMYNUMBER;
    } else if (!fukugenTrial(Run, src)) {
        return false;
    }
    const bool accepted =
        Box.CheckGassanKubun(sentakurules::kOpRestore, src, Run.Folder, Run.TargetRead ? &Run.TargetInfo : nullptr) == 1;
    Run.CollatedCompany = src.SHOUGOU;
    return accepted;
}

// Steps 16.2 and 16.3: the target folder in state "復元中"; the members of a combined target whose
// company changes go only once the new database stands, and an intent lets the start-up finish that
// after a kill.
void TDataSentakuWorkers::fukugenPrepareTarget(FukugenRun& Run) {
    TDataSentakuBox& Box = Run.Box;
    if (!DM->DExist(Run.Folder, ConnectMode))
        DM->MkDir(Run.Folder, ConnectMode);
    Box.SetDataStatus(Run.Folder, 5);
    const TSentakuRowRef* ref = Box.RowRef(Run.Row);
    const TDataSentakuRec* entry =
        ref && ref->Member < 0 ? &Box.DataList[static_cast<std::size_t>(ref->Entry)] : nullptr;
    Run.MembersGo = ConnectMode == cmStandAlone && entry && (entry->GASSAN == 1 || entry->GASSAN == 2) &&
                    entry->SHOUGOU != Run.CollatedCompany;
    if (!Run.MembersGo)
        return;
    dataswap::TMembersIntent intent{Run.CollatedCompany, entry->REC, {}};
    for (const TDataListRec& m : entry->CHILDLIST)
        intent.Members.push_back(uAccFunction2::ExcludeLastDelimiter(m.PASNAME));
    dataswap::WriteMembersIntent(Run.Folder, intent);
    Run.IntentWritten = true;
}

// Steps 16.4 and 16.5: the restore itself; the new database is prepared under its work name before it
// takes the target's place. False after the thread's warning.
bool TDataSentakuWorkers::fukugenRestore(FukugenRun& Run) {
    TDataSentakuBox& Box = Run.Box;
    const TSentakuRowRef* ref = Box.RowRef(Run.Row);
    const TDataSentakuRec* entry =
        ref && ref->Member < 0 ? &Box.DataList[static_cast<std::size_t>(ref->Entry)] : nullptr;
    const byte target = static_cast<byte>(Box.PerfectGrid1->CellValue(Run.Row, sentakucol::Gassan));
    const auto gassan = sentakurules::GassanSettingFor(
        ConnectMode, Box.CopySourceRec.GASSAN, target,
        Run.MembersGo || !entry ? 0 : static_cast<std::int32_t>(entry->CHILDCNT));
    TBackupRestoreThread t(true);
    if (Run.InfoRead) {
        const TBackupRestoreThread& info = Run.Info;
        t.SHOUGOU = info.SHOUGOU;
        t.KISHU = info.KISHU;
        t.KIMATU = info.KIMATU;
        t.SIWAKE = info.SIWAKE;
        t.TOTALSIWAKE = info.TOTALSIWAKE;
        t.DATAVARSION = info.DATAVARSION;
        t.GASSAN = info.GASSAN;
        t.USEMYNUMBER = info.USEMYNUMBER;
    }
    t.ProcName = "データ選択";
    t.Mode = 1;
    t.RemoteMode = Run.ClientServer && Run.Location == 0 ? 1 : 0;
    t.HostName = SysDef.HostName;
    t.DatabaseFile = Run.Database();
    t.BackupFile = Run.Backup;
    t.ReplaceMode = 1;
    t.AskInclude = 1;
    t.WithMyNumber = 1;
    t.PrepareRestored = [gassan](const std::string& Host, const std::string& File) {
        prepareRestored(Host, File, gassan);
    };
    RunBackup(t);
    if (t.ResultOK != 1) {
        Box.xAnimeProgressDialog1->Close();
        ui().messageBox(MsgDlgType::Warning, t.ErrInfo.Message + "\r" + t.ErrInfo.Detail, mbYes);
        return false;
    }
    if (Run.MembersGo) {
        Box.ResetChildRows(Run.Row, 1);
        dataswap::DropIntent(Run.Folder, dataswap::kMembersIntent);
        Run.IntentWritten = false;
    }
    return true;
}

// Steps 16.6 to 16.8 once the new database stands: the remembered source record, the status file's
// summary and the row take the restored data set's values (its own information went into it before).
void TDataSentakuWorkers::fukugenTakeRestored(FukugenRun& Run) {
    TDataSentakuBox& Box = Run.Box;
    TDataInfomationRec restored;
    const bool read = Box.DataInfo->GetDataInfoRecByPath(Run.Folder, restored) == 1;
    if (!Run.TargetHeld) {
        Box.CopySourceRec.SHOUGOU = restored.SHOUGOU;
        Box.CopySourceRec.KISHU = uAccFunction2::StrToDateFixed(restored.KISHU);
        Box.CopySourceRec.KIMATU = uAccFunction2::StrToDateFixed(restored.KIMATU);
        Box.CopySourceRec.VER_TEXT = restored.VERSION2;
        Box.CopySourceRec.GASSAN = restored.GASSANKBN;
    }
    // The database was prepared before it took the place; the status file's summary still describes the
    // data set it replaced.
    if (ConnectMode == cmStandAlone)
        Box.DataInfo->UpdateIniFile(Run.Folder, "DATAINFO");
    else if (read)   // a status file on the server, free as the stand-alone restore leaves its own
        Box.DataInfo->WriteServerIniFile(Run.Folder, "DATAINFO", restored,
                                         {{"STATUS", "1"}, {"OPCODE", std::nullopt}, {"OPERATOR", std::nullopt}});
    if (TDataListRec* rec = Box.RowRecord(Run.Row)) {
        TakeDataSetValues(*rec, restored);
        Box.WriteDataListRec(*rec);
    }
    Box.DataListRefresh(Run.Row);
}

// Step 16.9: shared data held on this computer goes back to its network place at once and stays held.
void TDataSentakuWorkers::fukugenStoreShared(FukugenRun& Run) {
    TDataSentakuBox& Box = Run.Box;
    const TSentakuRowRef* ref = Box.RowRef(Run.Row);
    if (!ref || Box.GetKyoyuState(1, ref->Entry) != 2)
        return;
    if (Box.KyoyuDataUpExec(1) > 0)
        Box.SetKyoyuLock(1, Box.DataList[static_cast<std::size_t>(ref->Entry)]);
    Box.DataListRefresh(Run.Row);
}

std::int32_t TDataSentakuWorkers::DataFukugen(TDataSentakuBox& Box, const std::string& SourceFolder) {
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
    // 5. The state again: the dialog may have been open a long time. 6. The backup.
    if (!fukugenStatusAllows(run, true))
        return 0;
    if (!(DM && DM->FExist(run.Source + "/" + BackupFileName, run.Location))) {
        infoBox2("この場所には、バックアップファイル(" + std::string(BackupFileName) + ")がありませんでした。");
        return 0;
    }

    // 7. From here on every way out releases the data set and closes the progress window.
    TxAnimeProgressDialog& progress = *Box.xAnimeProgressDialog1;
    std::int32_t result = 0;
    AtScopeEnd done{[&] {
        run.RemoveServerWork();
        if (TDataListRec* rec = Box.RowRecord(cur); run.ClientServer && rec) {
            rec->DATALOCK = 0;
            Box.WriteDataListRec(*rec);
            Box.DataListRefresh(cur);
        }
        if (run.IntentWritten)
            dataswap::DropIntent(run.Folder, dataswap::kMembersIntent);
        removeWorkCopies(fukugen::LocalWorkFolder());
        Box.raise();
        Box.activateWindow();
        progress.Close();
        if (folderExists(run.Folder))
            Box.SetDataStatus(run.Folder, 1);
        Box.show();
    }};
    try {
        showProgress(Box, progress, "復元中");
        // The row held by this operator reads as a lock from the catalogue alone: the target's own
        // information (its journal counts for the collation) is read while the row is still free.
        if (run.ClientServer && DM->FExist(run.Database(), ConnectMode)) {
            Box.DataInfo->ClearDataInfoRec(run.TargetInfo);
            Box.DataInfo->UpdateIniFile(run.Folder, "");
            Box.DataInfo->ReadDataInfo(run.Folder, run.TargetInfo);
            run.TargetRead = true;
        }
        // 8. The operator holds the row on the server.
        if (TDataListRec* rec = Box.RowRecord(cur); run.ClientServer && rec) {
            rec->DATALOCK = sentakurows::codeInGroup(SysDef.OpCode);
            Box.WriteDataListRec(*rec);
        }
        if (!fukugenBackup(run))
            return result = 0;
        run.TargetHeld = DM->FExist(run.Database(), ConnectMode);
        const bool accepted = fukugenChecks(run);
        // 14. The server work folder has served the checks. 15. A refusal ends here.
        run.RemoveServerWork();
        if (!accepted)
            return result = -1;
        // 16. The restore.
        if (!progress.Showing())
            progress.Execute(&Box);
        progress.setInfoLabel(QStringLiteral("復元中、しばらくお待ちください…"));
        fukugenPrepareTarget(run);
        if (!fukugenRestore(run))
            return result = -1;
        result = 1;
        fukugenTakeRestored(run);
        fukugenStoreShared(run);
    } catch (const std::exception& e) {
        result = -1;
        sentakurows::showException(e);
    }
    if (cur < g.Rows())
        g.SetCurCell(cur, 0);
    return result;
}

} // namespace zr
