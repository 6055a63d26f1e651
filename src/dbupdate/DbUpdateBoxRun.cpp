// TDbUpdateBox, the run: OK and its refusal checks, the backup, the steps, the restore after a failed
// step, the failure message, the reconnection, and the keys of the dialog.
#include "dbupdate/DbUpdateBox.h"

#include "ui_DbUpdateBox.h"

#include "data/uAccDM.h"
#include "data/uAccModes.h"
#include "data/uAccUserList.h"
#include "data/uBackupRestoreThread.h"
#include "data/uDbUpdateRun.h"
#include "dbupdate/DbUpdateScript.h"
#include "platform/fb/database.h"
#include "platform/fb/statement.h"
#include "platform/fb/transaction.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/worker.h"
#include "ui/FKeyBar.h"
#include "ui/xAnimeProgressDialog.h"
#include "ui/xCheckBox.h"
#include "ui/xPlButton.h"
#include "ui/z5MessageDlg.h"
#include "ui/z5MessageDlg2.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScopeGuard>

#include <algorithm>
#include <array>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <stdexcept>

namespace zr {

namespace {

constexpr std::int32_t kStepDone = 1;
constexpr std::int32_t kStepFileMissing = 18;

// The two marks of ImageList1: 0 step done, 1 step failed.
QIcon StepMark(bool Done) {
    QPixmap Pixmap(16, 16);
    Pixmap.fill(Qt::transparent);
    QPainter Painter(&Pixmap);
    Painter.setRenderHint(QPainter::Antialiasing);
    Painter.setPen(QPen(Done ? QColor(0, 128, 0) : QColor(200, 0, 0), 2.5));
    if (Done) {
        Painter.drawPolyline(QPolygonF({QPointF(3, 8), QPointF(7, 12), QPointF(13, 4)}));
    } else {
        Painter.drawLine(QPointF(4, 4), QPointF(12, 12));
        Painter.drawLine(QPointF(12, 4), QPointF(4, 12));
    }
    return QIcon(Pixmap);
}

void RemoveFileQuietly(const std::string& Path) {
    std::error_code Ec;
    std::filesystem::remove(Path, Ec);
}

} // namespace

std::string TDbUpdateBox::DatabaseFileOfMode() const {
    return Mode == 0 ? paths::joinPath(SysDef.SysDir, SysDbFileName) : paths::joinPath(SysDef.DataDir, DataDbFileName);
}

void TDbUpdateBox::SetModalResult(int Result) {
    setResult(Result);
    if (isVisible() && testAttribute(Qt::WA_ShowModal))
        done(Result);
}

void TDbUpdateBox::btnOkClick() {
    if (okTag_ == 1)
        return;
    okTag_ = 1;
    int Result = 4;
    ErrInfo = TErrInfomation{};
    // The final part (reconnection, the data set read again, the result) runs on every path: work that
    // raised is reported as a failed run; an exception that escapes even that passes on afterwards.
    std::exception_ptr Escaped;
    try {
        bool Refused = false;
        if (Mode == 0) {
            if (DM->IBDatabaseDEF.connected())
                DM->IBDatabaseDEF.disconnect();
            if (DM->AccDatInConnection(0, SysDef.HostName, 0, SysDef.SysDir)) {
                TMessageInfoRec Info;
                InitMessageInfoRec(Info);
                Info.Kind = 1;
                Info.Position = poScreenCenter;
                Info.Caption = "情報";
                Info.Message = "現在、他のオペレータがシステムを利用中です。\r"
                               "データベースの更新を行うには、システムを終了するようにご連絡して下さい。";
                Info.Details = {"利用中のオペレータ (異常終了時のオペレータ含む)", "", GetLoginUserText()};
                ShowMessageBox(Info);
                Refused = true;
            }
        } else {
            if (DM->IBDatabaseDAT.connected())
                DM->AccDatDisconnect(SysDef.DataDir, 0, 0);
            if (DM->AccDatInConnection(1, SysDef.HostName, 0, SysDef.DataDir)) {
                ui().messageBox(MsgDlgType::Information,
                                "現在、他のオペレータが会計データを利用中です。\r"
                                "データベースの更新を行うには、会計データの利用を停止するようにご連絡して下さい。",
                                mbYes);
                Refused = true;
            }
        }
        if (!Refused && Mode == 1 && (UpdateNeeded || VersionDamaged) && !DatasetVersionSound()) {
            ShowRunFailure();
        } else if (!Refused) {
            ExecDbUpdate();
            // The backup stays while its marker does: only it holds the database as it was.
            std::error_code Ec;
            if (!BackupFile.empty() && !std::filesystem::exists(DbUpdateMarkerPath(), Ec))
                RemoveFileQuietly(BackupFile);
            if (UpdateDone)
                Result = 1;
            else
                ShowRunFailure();
        }
    } catch (const std::exception& E) {
        Result = 4;
        ErrInfo.IsError = 1;
        ErrInfo.ProcName = "btnOkClick";
        ErrInfo.Message = E.what();
        try {
            ShowRunFailure();
        } catch (...) {
            Escaped = std::current_exception();
        }
    } catch (...) {
        Result = 4;
        Escaped = std::current_exception();
    }
    // The database is connected again in every case; a data set is read back so that its catalogue row
    // and information show the version it has now.
    if (Mode == 0) {
        if (!DM->IBDatabaseDEF.connected())
            DM->fnAccDefConnected(SysDef.HostName, 1);
    } else {
        if (!DM->IBDatabaseDAT.connected())
            DM->fnAccDatConnected(SysDef.HostName, SysDef.DataDir, 0);
        DM->AccDatDisconnect(SysDef.DataDir, 1, 1);
        DM->fnAccDatConnected(SysDef.HostName, SysDef.DataDir, 0);
        if (DM->IBDatabaseDAT.connected())
            DM->fnGetAccInfo();
    }
    okTag_ = 0;
    SetModalResult(Result);
    if (Escaped)
        std::rethrow_exception(Escaped);
}

bool TDbUpdateBox::DatasetVersionSound() {
    using TVersion = std::array<std::int32_t, 3>;
    // A data set that does not open is left to the backup, which reports it.
    if (!DM->fnAccDatConnected(SysDef.HostName, SysDef.DataDir, 0))
        return true;
    const auto Disconnect = qScopeGuard([] { DM->AccDatDisconnect(SysDef.DataDir, 0, 0); });
    TVersion Row{0, 0, 0};
    fb::Transaction Tx(DM->IBDatabaseDAT, fb::Isolation::ReadCommitted);
    fb::Statement Sql(DM->IBDatabaseDAT, Tx);
    fb::inTransaction(Tx, Sql, [&] {
        Sql.setSql("SELECT MAJOR,MINOR1,MINOR2 FROM ACCVERSION ORDER BY MAJOR DESC,MINOR1 DESC,MINOR2 DESC");
        Sql.open();
        if (!Sql.eof())
            for (unsigned i = 0; i < 3; ++i)
                Row[i] = Sql.field(i).isNull() ? 0 : Sql.field(i).asInteger();
        Sql.close();
    });
    // The steps would start after the older of the version checked and the version the row holds now.
    const TVersion Start = std::min(Row, TVersion{DbMajor, DbMinor1, DbMinor2});
    if (DatasetVersionShownByObjects(DM->IBDatabaseDAT) <= Start)
        return true;
    VersionDamaged = true;
    ErrInfo.IsError = 1;
    ErrInfo.ProcName = "btnOkClick";
    ErrInfo.Message = kVersionDamagedText;
    return false;
}

void TDbUpdateBox::ShowRunFailure() {
    InitMessage2InfoRec(1, FailMsgInfo);
    FailMsgInfo.Caption = "エラー";
    FailMsgInfo.Lines[0].Text = Mode == 0 ? "システムデータの更新に失敗しました。" : "会計データの更新に失敗しました。";
    if (!ErrInfo.Message.empty()) {
        FailMsgInfo.Lines[1].Text = "[エラー内容]";
        FailMsgInfo.Lines[2].Text = ErrInfo.Message;
        FailMsgInfo.Lines[3].Text = ErrInfo.Detail;
    }
    ShowMessageBox2(FailMsgInfo);
}

bool TDbUpdateBox::RunBackupThread(bool Restore, const std::string& DatabaseFile) {
    bool Ok = false;
    if (!Restore && Mode == 0)
        DM->fnAccDefConnected(SysDef.HostName, 1);
    progress_->setCaption(Restore ? QStringLiteral("更新前データの復元中") : QStringLiteral("データ更新の準備中"));
    progress_->setInfoLabel(Restore ? QStringLiteral("復元中、しばらくお待ちください…")
                                    : QStringLiteral("準備中、しばらくお待ちください…"));
    progress_->setAviFile(QString::fromStdString(paths::joinPath(paths::programDir(), kProgramAnimationFile)));
    progress_->setCancelBtnShow(false);
    // The closing actions of the backup and the restore, also when the thread's work raised: the
    // system database let go again, the dialog back in front of the progress window.
    const auto Closing = qScopeGuard([this, Restore] {
        if (BackupThread && BackupThread->isRunning())
            BackupThread->wait();
        BackupThread.reset();
        if (!Restore && Mode == 0) {
            try {
                DM->IBDatabaseDEF.disconnect();
            } catch (const std::exception& E) {
                logPassedOver(lcDbUpdate(), "system database after the update's backup", E);
            }
        }
        activateWindow();
        raise();
        progress_->Close();
        show();
    });
    progress_->Execute(this);
    if (!BackupThread)
        BackupThread = std::make_unique<TBackupRestoreThread>(true);
    SetUpDbUpdateThread(*BackupThread, Restore, Mode, SysDef.HostName, DatabaseFile, BackupFile);
    if (Restore)
        BackupThread->USEMYNUMBER = AccInf.MyNumberUse;
    BackupThread->Resume();
    WaitBackupRestore(*BackupThread);
    ErrInfo = BackupThread->ErrInfo;
    Ok = BackupThread->ResultOK != 0;
    return Ok;
}

void TDbUpdateBox::MarkRow(std::int32_t Row, std::int32_t StepResult) {
    QTreeWidgetItem* Item = ui_->ListView1->topLevelItem(Row);
    if (!Item)
        return;
    const bool Done = StepResult == kStepDone;
    Item->setText(2, Done ? QStringLiteral("完了")
                          : StepResult == kStepFileMissing ? QStringLiteral("ﾌｧｲﾙ不足") : QStringLiteral("失敗"));
    // The mark belongs to the state it marks; in "Ver." it would leave the version too little room.
    Item->setIcon(2, StepMark(Done));
    Item->setData(0, Qt::UserRole, Done ? 0 : 1);
}

std::int32_t TDbUpdateBox::ExecDbUpdate() {
    std::int32_t Result = -1;
    const std::string DatabaseFile = DatabaseFileOfMode();
    BackupFile = DbUpdateBackupPath();
    UpdateDone = false;
    if (!UpdateNeeded)
        return -1;

    // A run cut off earlier left its database marked: it goes back to its backup before this run
    // makes a new one over that backup. The pending steps were read from the database as the cut-off
    // run left it, so this run stops there; the next check sees the version the backup holds.
    bool Recovered = false;
    if (!RecoverDbUpdateRun(&ErrInfo, &Recovered)) {
        ErrInfo.Detail += (ErrInfo.Detail.empty() ? "" : "\r") + BackupFile;
        FirstIndex = LastIndex = -1;
        return -1;
    }
    if (Recovered) {
        ErrInfo.IsError = 1;
        ErrInfo.Message = "中断された更新の前のデータに復元しました。\r再度、データベースの更新を行って下さい。";
        FirstIndex = LastIndex = -1;
        return -1;
    }
    bool BackupOk = true;
    if (BackupCount > 0) {
        std::error_code Ec;
        std::filesystem::create_directories(SysDef.TempFolder, Ec);
        BackupOk = RunBackupThread(false, DatabaseFile);
        const std::string Aside = paths::joinPath(SysDef.DocumentsFolder, "更新前データ");
        if (std::filesystem::exists(Aside, Ec))
            std::filesystem::remove_all(Aside, Ec);
        if (BackupOk) {
            try {
                WriteDbUpdateMarker({Mode, SysDef.HostName, DatabaseFile, BackupFile,
                                     dbupdate::VersionText(DbMajor, DbMinor1, DbMinor2)});
            } catch (const std::exception& E) {
                ErrInfo.IsError = 1;
                ErrInfo.Message = E.what();
                BackupOk = false;
            }
        }
    }
    if (!BackupOk) {
        FirstIndex = LastIndex = -1;
        return -1;
    }

    std::int32_t StepResult = kStepDone;
    ui_->ProgressBar1->setRange(0, LastIndex - FirstIndex + 1);
    ui_->ProgressBar1->setValue(0);
    ui_->pnlProgress->show();
    ui_->pnlProgress->raise();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    for (std::int32_t i = FirstIndex; i <= LastIndex; ++i) {
        const TDbUpdateListRec& Rec = (*CurList)[static_cast<std::size_t>(i)];
        // A step that raises counts as failed, with its text shown under the failure message.
        dbupdate::TakeScriptFileProblem();
        try {
            if (!Rec.Proc)
                throw std::runtime_error(dbupdate::NoProcedureText(Rec.Major, Rec.Minor1, Rec.Minor2));
            StepResult = Rec.Proc();
        } catch (const std::exception& E) {
            StepResult = -1;
            ErrInfo.IsError = 1;
            ErrInfo.ProcName = "DbUpdateProc";
            ErrInfo.Message = E.what();
        }
        // A script file the step could not use is named under the failure message.
        if (const dbupdate::TScriptFileProblem Problem = dbupdate::TakeScriptFileProblem();
            StepResult != kStepDone && !Problem.Message.empty()) {
            ErrInfo.IsError = 1;
            ErrInfo.Message = Problem.Message;
            ErrInfo.Detail = Problem.Detail;
        }
        MarkRow(i - FirstIndex, StepResult);
        if (StepResult != kStepDone)
            break;
        ui_->ProgressBar1->setValue(ui_->ProgressBar1->value() + 1);
    }
    PauseWindowThread(300);
    ui_->pnlProgress->hide();
    QApplication::restoreOverrideCursor();

    if (StepResult != kStepDone && BackupCount > 0) {
        const TErrInfomation StepError = ErrInfo;
        if (!RunBackupThread(true, DatabaseFile)) {
            // The backup is all that is left of the database as it was: it stays, with its marker, until
            // a restore of it succeeds.
            ErrInfo.Detail += (ErrInfo.Detail.empty() ? "" : "\r") + std::string("更新前データ: ") + BackupFile;
            FirstIndex = LastIndex = -1;
            return -1;
        }
        RemoveDbUpdateMarker();
        if (ErrInfo.Message.empty())
            ErrInfo = StepError;
    }
    FirstIndex = LastIndex = -1;
    if (StepResult == kStepDone) {
        RemoveDbUpdateMarker();
        DbMajor = NewMajor;
        DbMinor1 = NewMinor1;
        DbMinor2 = NewMinor2;
        Result = 1;
    } else {
        Result = 0;
    }
    UpdateDone = Result == 1;
    return Result;
}

std::string TDbUpdateBox::GetLoginUserText() {
    std::string Text;
    if (Mode != 0)
        return Text;
    try {
        if (DM->fnAccDefConnected(SysDef.HostName, 1)) {
            TLoginUserListOnDef List;
            List.Execute(SysDef.GroupId, SysDef.OpCode, 0);
            for (std::int32_t i = 0; i < List.Count; ++i) {
                std::string Name;
                List.GetOpName(i, Name);
                char Code[32];
                std::snprintf(Code, sizeof Code, "[ %.4d ]:  ", List.GetOpCode(i));
                Text += Code + Name + "\r";
            }
        }
    } catch (const std::exception& E) {
        logPassedOver(lcDbUpdate(), "logged-on operators for the refusal", E);
    }
    if (DM->IBDatabaseDEF.connected())
        DM->IBDatabaseDEF.disconnect();
    return Text;
}

void TDbUpdateBox::btnCancelClick() {
    if (okTag_ != 1)
        SetModalResult(2);
}

void TDbUpdateBox::keyPressEvent(QKeyEvent* Event) {
    // The keys act on key-up, as the form's own handler expects.
    if (Event->key() == Qt::Key_Escape || Event->key() == Qt::Key_F12) {
        Event->accept();
        return;
    }
    QDialog::keyPressEvent(Event);
}

void TDbUpdateBox::keyReleaseEvent(QKeyEvent* Event) {
    if (!Event->isAutoRepeat() && keys_->FormKeyUp(Event))
        return;
    QDialog::keyReleaseEvent(Event);
}

void TDbUpdateBox::showEvent(QShowEvent* Event) {
    QDialog::showEvent(Event);
    if (isVisible())
        repaint();
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

} // namespace zr
