// TDbUpdateRun: the update of a database without a window, and the boxes of its failures.
#include "dbupdate/DbUpdateRun.h"

#include "data/uAccDM.h"
#include "data/uAccModes.h"
#include "data/uBackupRestoreThread.h"
#include "data/uDataSetWrite.h"
#include "data/uDbUpdateRun.h"
#include "dbupdate/DbUpdateScript.h"
#include "platform/log.h"
#include "platform/worker.h"

#include <QScopeGuard>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <utility>

namespace zr {

namespace {

constexpr std::int32_t kRunStepDone = 1;

// What the update says of a data set that another process holds.
constexpr const char* kDbUpdateInUseText =
    "現在、他のオペレータが会計データを利用中です。\r"
    "データベースの更新を行うには、会計データの利用を停止するようにご連絡して下さい。";

} // namespace

TDbUpdateRun::TDbUpdateRun(TDbUpdateTarget Target, IDbUpdateHost& Host, TProgressSink& Progress)
    : target_(std::move(Target)), host_(Host), progress_(Progress) {}

TDbUpdateFailure TDbUpdateRun::Run() {
    err_ = TErrInfomation{};
    backupFile_ = DbUpdateBackupPath(target_.HostName, target_.DatabaseFile);
    if (target_.Steps.empty())
        return TDbUpdateFailure::NothingPending;
    if (target_.Mode != 1)
        return owned();
    // The data set is this run's from before the recovery to after the restore: nothing else replaces
    // it or keeps copies beside it while steps change it.
    const byte Location = target_.HostName.empty() ? static_cast<byte>(cmStandAlone) : ConnectMode;
    const auto Owner = TDataSetWrite::Take(Location, target_.DatabaseFile);
    if (!Owner)
        return TDbUpdateFailure::InUse;
    return owned();
}

TDbUpdateFailure TDbUpdateRun::owned() {
    // The backup goes at the end of the run, while the data set is still this run's; it stays while its
    // marker says the database is being updated, as only it holds the database as it was.
    const auto RemoveBackup = qScopeGuard([this] {
        const std::string MarkerFile = DbUpdateMarkerPath(target_.HostName, target_.DatabaseFile);
        TDbUpdateRunMarker Marker;
        std::error_code Ec;
        if (ReadDbUpdateMarker(MarkerFile, Marker) ? Marker.State != TDbUpdateRunState::Updating
                                                   : !std::filesystem::exists(MarkerFile, Ec)) {
            try {
                FinishDbUpdateRun(target_.HostName, target_.DatabaseFile);
            } catch (const std::exception& E) {
                logPassedOver(lcDbUpdate(), "end of the update's backup and marker", E);
            }
        }
    });
    // A run cut off earlier left its database marked: it goes back to its backup before this run makes
    // a new one over that backup. The pending steps were read from the database as the cut-off run
    // left it, so this run stops there; the next check sees the version the backup holds.
    bool Recovered = false;
    if (!RecoverDbUpdateRun(target_.HostName, target_.DatabaseFile, &err_, &Recovered)) {
        err_.Detail += (err_.Detail.empty() ? "" : "\r") + backupFile_;
        return TDbUpdateFailure::RecoveryFailed;
    }
    if (Recovered) {
        err_.IsError = 1;
        err_.Message = "中断された更新の前のデータに復元しました。\r再度、データベースの更新を行って下さい。";
        return TDbUpdateFailure::Recovered;
    }
    if (target_.Backup) {
        std::error_code Ec;
        std::filesystem::create_directories(std::filesystem::path(backupFile_).parent_path(), Ec);
        // The marker comes first, so that no backup of this database is ever without it, and says the
        // database may change only once the backup is whole.
        TDbUpdateRunMarker Marker{target_.Mode, target_.HostName, target_.DatabaseFile, backupFile_,
                                  target_.StartVersion, TDbUpdateRunState::BackingUp};
        bool BackupOk = false;
        try {
            WriteDbUpdateMarker(Marker);
            BackupOk = true;
        } catch (const std::exception& E) {
            err_.IsError = 1;
            err_.Message = E.what();
        }
        if (BackupOk)
            BackupOk = backupThread(false);
        if (!target_.AsideFolder.empty() && std::filesystem::exists(target_.AsideFolder, Ec))
            std::filesystem::remove_all(target_.AsideFolder, Ec);
        if (BackupOk) {
            try {
                Marker.State = TDbUpdateRunState::Updating;
                WriteDbUpdateMarker(Marker);
            } catch (const std::exception& E) {
                err_.IsError = 1;
                err_.Message = E.what();
                BackupOk = false;
            }
        }
        if (!BackupOk)
            return TDbUpdateFailure::Backup;
    }

    const std::int32_t StepResult = steps();
    if (StepResult != kRunStepDone && target_.Backup) {
        const TErrInfomation StepError = err_;
        if (!backupThread(true)) {
            // The backup is all that is left of the database as it was: it stays, with its marker, until
            // a restore of it succeeds.
            err_.Detail += (err_.Detail.empty() ? "" : "\r") + std::string("更新前データ: ") + backupFile_;
            return TDbUpdateFailure::Restore;
        }
        FinishDbUpdateRun(target_.HostName, target_.DatabaseFile);
        if (err_.Message.empty())
            err_ = StepError;
    }
    if (StepResult != kRunStepDone)
        return TDbUpdateFailure::Step;
    if (target_.Backup)
        FinishDbUpdateRun(target_.HostName, target_.DatabaseFile);
    return TDbUpdateFailure::None;
}

std::int32_t TDbUpdateRun::steps() {
    const auto Total = static_cast<std::int32_t>(target_.Steps.size());
    std::int32_t StepResult = kRunStepDone;
    progress_.progress(0, Total);
    const auto Close = qScopeGuard([this] {
        PauseWindowThread(StepsEndPauseMs);
        progress_.close();
    });
    for (std::int32_t i = 0; i < Total; ++i) {
        const TDbUpdateListRec& Rec = target_.Steps[static_cast<std::size_t>(i)];
        progress_.step(i, TStepState::Running);
        // A step that raises counts as failed, with its text shown under the failure message.
        dbupdate::TakeScriptFileProblem();
        try {
            if (!Rec.Proc)
                throw std::runtime_error(dbupdate::NoProcedureText(Rec.Major, Rec.Minor1, Rec.Minor2));
            StepResult = Rec.Proc();
        } catch (const std::exception& E) {
            StepResult = -1;
            err_.IsError = 1;
            err_.ProcName = "DbUpdateProc";
            err_.Message = E.what();
        }
        // A script file the step could not use is named under the failure message.
        if (const dbupdate::TScriptFileProblem Problem = dbupdate::TakeScriptFileProblem();
            StepResult != kRunStepDone && !Problem.Message.empty()) {
            err_.IsError = 1;
            err_.Message = Problem.Message;
            err_.Detail = Problem.Detail;
        }
        host_.StepEnded(i, StepResult);
        if (StepResult != kRunStepDone)
            break;
        progress_.step(i, TStepState::Done);
        progress_.progress(i + 1, Total);
    }
    return StepResult;
}

bool TDbUpdateRun::backupThread(bool Restore) {
    if (!Restore && target_.Mode == 0)
        DM->fnAccDefConnected(target_.HostName, 1);
    std::unique_ptr<TBackupRestoreThread> Thread;
    // The closing actions of the backup and the restore, also when the thread's work raised: the system
    // database let go again, the dialog back in front of the progress window.
    const auto Closing = qScopeGuard([this, Restore, &Thread] {
        if (Thread && Thread->isRunning())
            Thread->wait();
        Thread.reset();
        if (!Restore && target_.Mode == 0) {
            try {
                DM->IBDatabaseDEF.disconnect();
            } catch (const std::exception& E) {
                logPassedOver(lcDbUpdate(), "system database after the update's backup", E);
            }
        }
        host_.BackupClosed();
    });
    host_.BackupShown(Restore);
    Thread = std::make_unique<TBackupRestoreThread>(true);
    SetUpDbUpdateThread(*Thread, Restore, target_.Mode, target_.HostName, target_.DatabaseFile, backupFile_);
    if (Restore)
        Thread->USEMYNUMBER = AccInf.MyNumberUse;
    Thread->Resume();
    WaitBackupRestore(*Thread);
    err_ = Thread->ErrInfo;
    return Thread->ResultOK != 0;
}

TMessage2InfoRec DbUpdateFailureMessage(std::uint8_t Mode, const TErrInfomation& ErrInfo) {
    TMessage2InfoRec Info;
    InitMessage2InfoRec(1, Info);
    Info.Caption = "エラー";
    Info.Lines[0].Text = Mode == 0 ? "システムデータの更新に失敗しました。" : "会計データの更新に失敗しました。";
    if (!ErrInfo.Message.empty()) {
        Info.Lines[1].Text = "[エラー内容]";
        Info.Lines[2].Text = ErrInfo.Message;
        Info.Lines[3].Text = ErrInfo.Detail;
    }
    return Info;
}

TFailureBox DbUpdateFailureBox(TDbUpdateFailure Failure, std::uint8_t Mode, const TErrInfomation& ErrInfo) {
    switch (Failure) {
    case TDbUpdateFailure::None:
        return {MsgDlgType::Error, "", mbOK};
    case TDbUpdateFailure::InUse:
        return {MsgDlgType::Information, kDbUpdateInUseText, mbYes};
    case TDbUpdateFailure::NothingPending:
    case TDbUpdateFailure::Recovered:
    case TDbUpdateFailure::RecoveryFailed:
    case TDbUpdateFailure::Backup:
    case TDbUpdateFailure::Step:
    case TDbUpdateFailure::Restore:
        break;
    }
    return {MsgDlgType::Error, DbUpdateFailureMessage(Mode, ErrInfo).text(), mbOK};
}

} // namespace zr
