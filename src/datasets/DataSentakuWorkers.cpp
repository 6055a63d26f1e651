#include "datasets/DataSentakuWorkers.h"

#include "data/uAccDataInfomation.h"
#include "data/uAccDM.h"
#include "data/uAccFunction.h"
#include "data/uAccFunction2Folder.h"
#include "data/uAccRecord.h"
#include "data/uBackupRestoreThread.h"
#include "datasets/DataSentakuBox.h"
#include "datasets/DataSentakuBoxRows.h"
#include "datasets/z5DataSentakuPrintDlg.h"
#include "datasets/z5FileOperationDlg.h"
#include "dbupdate/DbUpdateBox.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "ui/PerfectGrid.h"
#include "ui/xAnimeProgressDialog.h"
#include "platform/uiservice.h"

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

void ShowNotAvailableYet(const std::string& What) {
    ui().messageBox(MsgDlgType::Information, What.empty() ? kNotAvailableYetText : "［" + What + "］" + kNotAvailableYetText,
                    mbOK);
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
bool TDataSentakuInfoAdapter::UpdateDataInfomation(const std::string& Host, const std::string& Folder,
                                                   const TDataInfomationRec& Rec) {
    TDataInfomationRec written = Rec;
    return info_->UpdateDataInfomation(Host, Folder, written);
}
bool TDataSentakuInfoAdapter::IsDataPasswordAuth(const std::string& Folder) {
    return info_->IsDataPasswordAuth(Folder);
}
bool TDataSentakuInfoAdapter::IsDataSiyouKengen(const std::string& Folder) { return info_->IsDataSiyouKengen(Folder); }

// ---- stand-ins ----
std::int32_t TTusinSetteiStandIn::CloudShareSettei(const std::string&) {
    ShowNotAvailableYet("クラウドシェアの設定");
    return 9;
}

// ---- the workers ----
TDataSentakuWorkers::TDataSentakuWorkers() = default;
TDataSentakuWorkers::~TDataSentakuWorkers() = default;

void TDataSentakuWorkers::DataCopyPaste(TDataSentakuBox&) { ShowNotAvailableYet("コピー"); }
void TDataSentakuWorkers::DataCreate(TDataSentakuBox&) { ShowNotAvailableYet("新規作成"); }
void TDataSentakuWorkers::BunsanDataAdd(TDataSentakuBox&) { ShowNotAvailableYet("分散追加"); }
void TDataSentakuWorkers::DataTakeOut(TDataSentakuBox&) { ShowNotAvailableYet("持ち出し"); }
void TDataSentakuWorkers::KyoyuDataUnassign(TDataSentakuBox&) { ShowNotAvailableYet("割当解除"); }
void TDataSentakuWorkers::DataAreaAdd(TDataSentakuBox&) { ShowNotAvailableYet("領域追加"); }
void TDataSentakuWorkers::DataDelete(TDataSentakuBox&) { ShowNotAvailableYet("ﾃﾞｰﾀ削除"); }
std::int32_t TDataSentakuWorkers::DataFukugen(TDataSentakuBox&, const std::string&) {
    ShowNotAvailableYet("復元");
    return -1;
}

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

void TDataSentakuWorkers::RunBackup(TBackupRestoreThread& Thread) {
    Thread.Resume();
    WaitBackupRestore(Thread, 300);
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
        if (progress.Showing())
            progress.Close();
        progress.setCaption(QStringLiteral("保存中"));
        progress.setInfoLabel(QStringLiteral("保存中、しばらくお待ちください…"));
        progress.setAviFile(QString::fromStdString(paths::programDir() + "/progress.avi"));
        progress.setCancelBtnShow(false);
        progress.Execute(&Box);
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

} // namespace zr
