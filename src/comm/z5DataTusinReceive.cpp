// TfmDataTusin: the data-set transfer's receive side as the form starts it: the questions, the wait
// window over the disabled form, and what the form lends the receive run (z5DataTusinReceiveRun.h): its
// data set kept aside, the restore with its comparison (z5DataTusinRestore.cpp), the values on its own
// connection and the boxes of a failure.
#include "comm/z5DataTusin.h"

#include "comm/z5CashBookLoader.h"
#include "comm/z5DataTusinReceiveRules.h"
#include "comm/z5DataTusinReceiveRun.h"
#include "comm/z5DataTusinRules.h"
#include "comm/z5WaitMess.h"
#include "data/uAccDM.h"
#include "data/uAccFunction.h"
#include "data/uAccModes.h"
#include "data/uAccRecord.h"
#include "data/z5AppInfo.h"
#include "platform/log.h"
#include "platform/uiservice.h"
#include "ui/PerfectGrid.h"
#include "ui/xAnimeProgressDialog.h"
#include "ui/xPlButton.h"
#include "ui/z5PlainForm.h"

#include <QCheckBox>

namespace zr {

namespace {

using tusin::Framed;
using tusin::TStepState;

constexpr int kRelayFtpPort = 21;

// The step boxes of the receive's wait window: initial, running and finished captions.
struct TStepBox {
    const char* initial;
    const char* running;
    const char* finished;
};

// The receive's wait window, made when the first step starts: the form and its keys are disabled
// while it stands.
class TReceiveWaitWindow : public tusin::TProgressSink {
public:
    TReceiveWaitWindow(TfmDataTusin& form, bool cloud) : form_(form) {
        boxes_[0] = {cloud ? "クラウドからデータ受信　実行中" : "中継サーバーからデータ受信　実行中", nullptr,
                     cloud ? "クラウドからデータ受信　終了" : "中継サーバーからデータ受信　終了"};
    }
    void step(int index, TStepState state) override {
        if (!wait_)
            open();
        const bool finished = state == TStepState::Done;
        const TStepBox& b = boxes_[index];
        QCheckBox* box = wait_->CheckBox(index + 1);
        box->setText(QString::fromUtf8(finished ? b.finished : (b.running ? b.running : b.initial)));
        box->setChecked(true);
        TWaitWindow::SetFontColor(box, finished ? TWaitWindow::StepDone : TWaitWindow::StepRunning);
        if (!finished)
            box->setFocus(Qt::OtherFocusReason);
        wait_->repaint();
    }
    void close() override { wait_.reset(); }

private:
    void open() {
        wait_ = std::make_unique<TfmWaitMess>(&form_);
        wait_->resize(435, 194);
        for (int i = 0; i < 4; ++i) {
            QCheckBox* box = wait_->CheckBox(i + 1);
            box->setText(QString::fromUtf8(boxes_[i].initial));
            box->setChecked(false);
            TWaitWindow::SetFontColor(box, clWindowText);
        }
        wait_->CheckBox(5)->setVisible(false);
        wait_->show();
        wait_->repaint();
        form_.setEnabled(false);
        form_.FKey(12)->setEnabled(false);
        form_.FKey(5)->setEnabled(false);
    }

    TfmDataTusin& form_;
    std::unique_ptr<TfmWaitMess> wait_;
    TStepBox boxes_[4] = {
        {},
        {"受信データ暗号解読", "受信データ暗号解読　実行中", "受信データ暗号解読　終了"},
        {"受信データ圧縮解凍", "受信データ圧縮解凍　実行中", "受信データ圧縮解凍　終了"},
        {"受信データ復元・照合", "受信データ復元・照合　実行中", "受信データ復元　終了"},
    };
};

// What the form lends the receive: its data set kept aside, its restore, its own connection's values.
class TReceiveHost : public tusin::IReceiveHost {
public:
    explicit TReceiveHost(TfmDataTusin& form) : form_(form) {}

    bool OwnDataSet() override { return form_.OwnDataSet(form_.OperationFolder()); }
    bool KeepDataSet() override { return form_.KeepDataSet(form_.OperationFolder()); }
    tusin::TCombinedValues SavedCombined() override {
        if (ConnectMode == cmStandAlone) {
            form_.FGassanKbn.clear();
            form_.FGassanCount.clear();
            form_.ReadCombinedDataKind();
        }
        return {form_.FGassanKbn, form_.FGassanCount};
    }
    std::string ReceivedCombinedKind() override {
        form_.FGassanKbn.clear();
        form_.ReadCombinedDataKind();
        return form_.FGassanKbn;
    }
    tusin::TCombinedValues WriteCombined(const tusin::TCombinedValues& values) override {
        form_.FGassanKbn = values.Kind;
        form_.FGassanCount = values.Count;
        form_.WriteCombinedDataKind();
        form_.FGassanKbn.clear();
        form_.FGassanCount.clear();
        form_.ReadCombinedDataKind();
        return {form_.FGassanKbn, form_.FGassanCount};
    }
    bool Restore() override { return form_.RestoreReceived(true); }
    void RestoreEnded() override {
        form_.activateWindow();
        form_.xAnimeProgressDialog1->Close();
    }
    bool UpdateCloudTime(TDateTime time) override { return form_.UpdateCloudTime(time); }
    void ReceiveTimeChanged(int area) override {
        form_.PerfectGrid1()->SetCellText(area - 1, 5,
                                          form_.Client().FAreaTable[static_cast<std::size_t>(area - 1)]
                                                                   [tusin::acReceiveTimeText]);
    }
    void Failed(const tusin::TFailureBox& box) override {
        form_.xAnimeProgressDialog1->Close();
        if (!box.Text.empty())
            ui().messageBox(box.Type, box.Text, box.Buttons);
    }
    void Completed() override {
        ui().messageBox(MsgDlgType::Information, Framed("データ受信処理が終了しました。"), mbYes);
    }
    void Settle(bool failed) override {
        if (failed)
            form_.PutBackKeptDatabase();
        else
            form_.DropKeptDatabase();
    }

private:
    TfmDataTusin& form_;
};

// The cash-book receive restores beside the data set in use and keeps nothing of it.
class TCashBookReceiveHost : public TReceiveHost {
public:
    using TReceiveHost::TReceiveHost;
    void Completed() override {}
    void Settle(bool) override {}
};

// The job of a relay-server transfer under `holder` and `password` for `area`.
tusin::TReceiveJob relayJob(TfmDataTusin& form, int kind, int area, const tusin::TTransferNames& names,
                            const std::string& holder, const std::string& password) {
    tusin::TReceiveJob job;
    job.Kind = kind;
    job.Area = area;
    job.Names = names;
    job.WorkFolder = tusin::ReceiveWorkFolder();
    job.Password = password;
    job.Options = tusin::ServerSettingsOf(z5AppInfo::AppInfo).options;
    job.Login.server = {form.Client().FRelayHost,
                        z5AppInfo::AppInfo.TusinFtpPort > 0 ? z5AppInfo::AppInfo.TusinFtpPort : kRelayFtpPort};
    job.Login.user = holder;
    job.Login.password = form.Client().FRelayPassword;
    job.StandAlone = ConnectMode == cmStandAlone;
    job.WarekiDisp = SysDef.WarekiDisp == 1;
    return job;
}

} // namespace

// The questions before a receive: true when it may start.
bool TfmDataTusin::MayReceive(int Area) {
    const bool cloud = FSyoriType >= tusin::skCloudFirst;
    if (Area < 1 || Area > tusin::AreaRowCount)
        return false;
    const tusin::TAreaRow& row = Client().FAreaTable[static_cast<std::size_t>(Area - 1)];
    const std::string& password = AccInf.PASWORD;
    if (cloud) {
        if (row[tusin::acSendPassword] != password) {
            ui().messageBox(MsgDlgType::Warning,
                            Framed("クラウドデータと現在利用中のデータではパスワードが一致しません。"), mbOK);
            return false;
        }
        return true;
    }
    if (uAccFunction::TrimZenkaku(PerfectGrid1()->CellText(Area - 1, 1)).empty()) {
        ui().messageBox(MsgDlgType::Information, Framed("選択したフォルダには、データは存在しません。"), mbOK);
        return false;
    }
    if (row[tusin::acSendPassword] != password) {
        ui().messageBox(MsgDlgType::Warning, Framed("選択したデータと現在利用中のデータではパスワードが一致しません。"),
                        mbOK);
        return false;
    }
    if (ui().messageBox(MsgDlgType::Confirmation,
                        Framed("受信処理を開始します。現在利用中のデータが中継サーバーのデータで上書きされます。"
                               "実行しますか？"),
                        mbYes | mbNo) != mrYes)
        return false;
    repaint();
    FKey(12)->setEnabled(false);
    FKey(5)->setEnabled(false);
    return true;
}

bool TfmDataTusin::ReceiveData() {
    const bool cloud = FSyoriType >= tusin::skCloudFirst;
    const tusin::TTransferNames names = tusin::TransferNamesOf(FSyoriType, CommBackupFileName);
    FBackupFileName = names.Backup;
    FillRequestContext();
    const int area = cloud ? AccInf.CLOUD_LINE : PerfectGrid1()->CurRow() + 1;
    // 1. Checks.
    if (!MayReceive(area))
        return true;

    SetScreenCursorHourglass();
    TReceiveWaitWindow wait(*this, cloud);
    TReceiveHost host(*this);
    return RunReceive(relayJob(*this, FSyoriType, area, names, AccInf.WEB_HOLDER, AccInf.PASWORD), wait, host) !=
           tusin::TReceiveFailure::None;
}

tusin::TReceiveFailure TfmDataTusin::RunReceive(tusin::TReceiveJob Job, tusin::TProgressSink& Wait,
                                                tusin::IReceiveHost& Host) {
    tusin::TReceiveRun run(std::move(Job), Client(), *Transports, *Clock, Wait, Host,
                           [](const std::function<void()>& step) { tusin::RunBlocking(step); },
                           [](const std::function<void()>& step) { tusin::RunArchiverStep(step); });
    // The form takes input again at every end, also one by an exception (the caller reports it).
    const auto enable = [&] {
        setEnabled(true);
        FKey(12)->setEnabled(true);
        FKey(5)->setEnabled(true);
        SetScreenCursorDefault();
    };
    tusin::TReceiveFailure failure = tusin::TReceiveFailure::None;
    try {
        failure = run.Run();
    } catch (...) {
        enable();
        throw;
    }
    enable();
    return failure;
}

bool TfmDataTusin::ReceiveCashBook(std::int32_t Row) {
    // Kinds 6 and 10 end with the data set off the cloud line, whatever happened.
    struct ClearCloudLine {
        TfmDataTusin& form;
        ~ClearCloudLine() {
            if (form.FSyoriType == 6 || form.FSyoriType == 10)
                form.CheckDataVersion(false);
        }
    } clearCloudLine{*this};
    if (Row < 0 || Row > 2)
        return false;
    const tusin::TTransferNames names = tusin::TransferNamesOf(FSyoriType, CommBackupFileName);
    FBackupFileName = names.Backup;
    FillRequestContext();
    SetScreenCursorHourglass();
    {
        TReceiveWaitWindow wait(*this, false);
        TCashBookReceiveHost host(*this);
        if (RunReceive(relayJob(*this, FSyoriType, Row + 1, names, AccInf.TusinHolder[1], AccInf.TusinPassword[1]),
                       wait, host) != tusin::TReceiveFailure::None)
            return false;
    }
    // Nothing of this form may stay on the data set the import works on.
    IBDatabaseDAT.disconnect();
    bool imported = false;
    try {
        TCashBookLoaderBox box;
        box.FDataKind = Row == 0 ? cashbook::dkCashBook : cashbook::dkAccounting;
        box.FLoadKind = Row == 2 ? cashbook::lkReplace : cashbook::lkMerge;
        box.SetReceivePath(SysDef.DataRoot + "/temp/" + DataDbFileName);
        if (Row == 0) {
            imported = box.exec() == mrOk && box.GetResult() == cashbook::rcSuccess;
        } else {
            box.AutoRun();
            imported = box.GetResult() == cashbook::rcSuccess;
        }
        if (!box.Import().Log().empty() && box.GetResult() != cashbook::rcSuccess)
            FLoaderFailed = true;
    } catch (const std::exception& e) {
        qCWarning(lcComm(), "cash-book import: %s", e.what());
        ui().messageBox(MsgDlgType::Error, Framed("出納帳データローダーエラー"), mbOK);
    }
    return imported;
}

} // namespace zr
