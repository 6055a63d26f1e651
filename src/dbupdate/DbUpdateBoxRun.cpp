// TDbUpdateBox, the run: OK and its refusal checks, the update run started off the window thread with
// the dialog's progress and marks, the failure message, the reconnection, and the keys of the dialog.
#include "dbupdate/DbUpdateBox.h"

#include "ui_DbUpdateBox.h"

#include "data/uAccDM.h"
#include "data/uAccModes.h"
#include "data/uAccUserList.h"
#include "data/uDbUpdateRun.h"
#include "dbupdate/DbUpdateRun.h"
#include "dbupdate/DbUpdateScript.h"
#include "platform/fb/database.h"
#include "platform/fb/statement.h"
#include "platform/fb/transaction.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/uiservice_window_thread.h"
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
#include <QProgressBar>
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
                ShowFailureBox(TDbUpdateFailure::InUse);
                Refused = true;
            }
        }
        if (!Refused && Mode == 1 && (UpdateNeeded || VersionDamaged) && !DatasetVersionSound()) {
            ShowRunFailure();
        } else if (!Refused) {
            ExecDbUpdate();
            // The backup stays while its marker does: only it holds the database as it was. A data set in
            // use is another process's, and so may be the backup beside it.
            std::error_code Ec;
            if (!BackupFile.empty() && lastFailure_ != TDbUpdateFailure::InUse &&
                !std::filesystem::exists(DbUpdateMarkerPath(SysDef.HostName, DatabaseFileOfMode()), Ec))
                RemoveFileQuietly(BackupFile);
            if (UpdateDone)
                Result = 1;
            else if (lastFailure_ == TDbUpdateFailure::InUse)
                ShowFailureBox(lastFailure_);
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
    FailMsgInfo = DbUpdateFailureMessage(Mode, ErrInfo);
    ShowMessageBox2(FailMsgInfo);
}

void TDbUpdateBox::ShowFailureBox(TDbUpdateFailure Failure) {
    const TFailureBox Box = DbUpdateFailureBox(Failure, Mode, ErrInfo);
    ui().messageBox(Box.Type, Box.Text, Box.Buttons);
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
    BackupFile = DbUpdateBackupPath(SysDef.HostName, DatabaseFileOfMode());
    UpdateDone = false;
    lastFailure_ = TDbUpdateFailure::NothingPending;
    if (!UpdateNeeded)
        return -1;

    TDbUpdateTarget Target;
    Target.Mode = Mode;
    Target.HostName = SysDef.HostName;
    Target.DatabaseFile = DatabaseFileOfMode();
    Target.StartVersion = dbupdate::VersionText(DbMajor, DbMinor1, DbMinor2);
    for (std::int32_t i = std::max(FirstIndex, 0); i <= LastIndex; ++i)
        Target.Steps.push_back((*CurList)[static_cast<std::size_t>(i)]);
    Target.Backup = BackupCount > 0;
    Target.AsideFolder = paths::joinPath(SysDef.DocumentsFolder, "更新前データ");

    // The dialog's part of the run, on the window thread: the progress window of the backup and the
    // restore, the marks of the list, the gauge over the steps.
    class Host final : public IDbUpdateHost, public TProgressSink {
    public:
        explicit Host(TDbUpdateBox& Box) : box_(Box) {}
        void BackupShown(bool Restore) override {
            RunOnWindowThread([&] {
                TxAnimeProgressDialog& Progress = *box_.progress_;
                Progress.setCaption(Restore ? QStringLiteral("更新前データの復元中")
                                            : QStringLiteral("データ更新の準備中"));
                Progress.setInfoLabel(Restore ? QStringLiteral("復元中、しばらくお待ちください…")
                                              : QStringLiteral("準備中、しばらくお待ちください…"));
                Progress.setAviFile(
                    QString::fromStdString(paths::joinPath(paths::programDir(), kProgramAnimationFile)));
                Progress.setCancelBtnShow(false);
                Progress.Execute(&box_);
            });
        }
        void BackupClosed() override {
            RunOnWindowThread([&] {
                box_.activateWindow();
                box_.raise();
                box_.progress_->Close();
                box_.show();
            });
        }
        void StepEnded(std::int32_t Index, std::int32_t StepResult) override {
            RunOnWindowThread([&] { box_.MarkRow(Index, StepResult); });
        }
        void step(int, TStepState) override {}
        void progress(int Done, int Total) override {
            RunOnWindowThread([&] {
                QProgressBar& Bar = *box_.ui_->ProgressBar1;
                if (!shown_) {
                    shown_ = true;
                    Bar.setRange(0, Total);
                    box_.ui_->pnlProgress->show();
                    box_.ui_->pnlProgress->raise();
                    QApplication::setOverrideCursor(Qt::WaitCursor);
                }
                Bar.setValue(Done);
            });
        }
        void close() override {
            RunOnWindowThread([&] {
                if (!shown_)
                    return;
                shown_ = false;
                box_.ui_->pnlProgress->hide();
                QApplication::restoreOverrideCursor();
            });
        }

    private:
        TDbUpdateBox& box_;
        bool shown_ = false;
    } RunHost(*this);

    TDbUpdateRun Run(std::move(Target), RunHost, RunHost);
    {
        // The window keeps painting while the run works; its boxes come up on the window thread.
        WindowThreadBoxes Boxes;
        const auto Ended = qScopeGuard([&] {
            ErrInfo = Run.ErrInfo();
            FirstIndex = LastIndex = -1;
        });
        lastFailure_ = RunOnWorker([&Run] { return Run.Run(); });
    }
    if (lastFailure_ == TDbUpdateFailure::None) {
        DbMajor = NewMajor;
        DbMinor1 = NewMinor1;
        DbMinor2 = NewMinor2;
        UpdateDone = true;
        return 1;
    }
    return lastFailure_ == TDbUpdateFailure::Step ? 0 : -1;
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
