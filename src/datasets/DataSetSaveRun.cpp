#include "datasets/DataSetSaveRun.h"

#include "data/uAccFunction2Folder.h"
#include "data/uAccModes.h"
#include "data/uBackupRestoreThread.h"
#include "data/uDataSetWrite.h"
#include "datasets/DataSentakuCompanions.h"
#include "platform/log.h"

#include <filesystem>
#include <memory>

namespace zr {

namespace {

constexpr std::int32_t kSavePollMs = 300;

// Sets the data set free (when the save made it "保存中") and closes the progress window however the
// save ends.
struct SaveRunEnd {
    IDataSentakuInfo& info;
    TProgressSink& progress;
    const std::string& folder;
    bool marked;
    ~SaveRunEnd() {
        try {
            progress.close();
            if (marked)
                info.WriteDataStatus(folder, 1);
        } catch (const std::exception& e) {
            logPassedOver(lcData(), "end of the save", e);
        }
    }
};

} // namespace

TFailureBox DataSetSaveFailureBox(TDataSetSaveFailure failure, const TErrInfomation& error) {
    switch (failure) {
    case TDataSetSaveFailure::MakeDir: return {MsgDlgType::Information, hozon::kMakeDirFailedText, mbOK};
    case TDataSetSaveFailure::InUse: return {MsgDlgType::Information, hozon::kInUseRefusal, mbOK};
    case TDataSetSaveFailure::Backup: return {MsgDlgType::Warning, error.Message + "\r" + error.Detail, mbYes};
    case TDataSetSaveFailure::None: break;
    }
    return {MsgDlgType::Information, "", mbOK};
}

void RunBackupThread(TBackupRestoreThread& Thread) {
    Thread.Resume();
    WaitBackupRestore(Thread, kSavePollMs);
}

TDataSetSaveRun::TDataSetSaveRun(TDataSetSaveRow row, IDataSentakuInfo& info, IDataSetSaveHost& host,
                                 TProgressSink& progress, TBackupRunner runBackup)
    : Row(std::move(row)), info_(info), host_(host), progress_(progress), runBackup_(std::move(runBackup)) {}

TDataSetSaveFailure TDataSetSaveRun::Run() {
    // The folder is made with its parents when missing.
    std::error_code ec;
    if (!std::filesystem::is_directory(Row.Target, ec) && !uAccFunction2::MakeDir(Row.Target)) {
        host_.Failed(DataSetSaveFailureBox(TDataSetSaveFailure::MakeDir));
        return TDataSetSaveFailure::MakeDir;
    }
    // The data set on this computer is this save's from "保存中" to its end. While another process
    // writes it, its state, its row and its books are that process's: nothing is read or written.
    const auto write =
        Row.ClientServer ? nullptr : TDataSetWrite::Take(cmStandAlone, Row.Folder + "/" + DataDbFileName);
    if (!Row.ClientServer && !write) {
        host_.Failed(DataSetSaveFailureBox(TDataSetSaveFailure::InUse));
        return TDataSetSaveFailure::InUse;
    }
    // "保存中" from here on.
    info_.WriteDataStatus(Row.Folder, 4);
    SaveRunEnd end{info_, progress_, Row.Folder, true};
    progress_.step(0, TStepState::Running);
    const TDataInfomationRec info = host_.RowInfo();
    auto thread = std::make_unique<TBackupRestoreThread>(true);
    TBackupRestoreThread& t = *thread;
    t.ProcName = "データ選択";
    t.Mode = 0;
    t.RemoteMode = Row.ClientServer ? 1 : 0;
    t.HostName = Row.Host;
    t.DatabaseFile = Row.Folder + "/" + DataDbFileName;
    t.BackupFile = Row.Target + "/" + BackupFileName;
    t.ReplaceMode = 1;
    t.ClearBackupInfo();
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
    runBackup_(t);
    if (t.ResultOK == 1) {
        progress_.step(0, TStepState::Done);
        return TDataSetSaveFailure::None;
    }
    error_ = t.ErrInfo;
    // The box first: the data set says "保存中" and the progress window stays until it is answered.
    host_.Failed(DataSetSaveFailureBox(TDataSetSaveFailure::Backup, error_));
    return TDataSetSaveFailure::Backup;
}

} // namespace zr
