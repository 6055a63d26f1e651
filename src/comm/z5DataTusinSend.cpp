// TfmDataTusin: the data-set transfer's send side as the form starts it: the question, the wait window
// over the disabled form, and what the form lends the send run (z5DataTusinSendRun.h): its backup, its
// requests' values, its own connection, its list row and the boxes of a failure.
#include "comm/z5CashBookSender.h"
#include "comm/z5DataTusin.h"
#include "comm/z5DataTusinCashSendRules.h"
#include "comm/z5DataTusinRules.h"
#include "comm/z5DataTusinSendFile.h"
#include "comm/z5DataTusinSendRelay.h"
#include "comm/z5DataTusinSendRun.h"
#include "comm/z5WaitMess.h"

#include "data/DateSerial.h"
#include "data/uAccRecord.h"
#include "data/z5AppInfo.h"
#include "platform/log.h"
#include "platform/uiservice.h"
#include "ui/PerfectGrid.h"
#include "ui/xAnimeProgressDialog.h"
#include "ui/z5PlainForm.h"

#include <QCheckBox>

namespace zr {

namespace {

// The step boxes of the send's wait window: initial, running and finished captions.
struct TStepCaptions {
    const char* initial;
    const char* running;
    const char* finished;
};
constexpr TStepCaptions kBackupBox{"送信用データ保存　実行中", "送信用データ保存　実行中", "送信用データ保存　終了"};
constexpr TStepCaptions kArchiveBox{"送信用データ圧縮", "送信用データ圧縮　実行中", "送信用データ圧縮　終了"};
constexpr TStepCaptions kCipherBox{"送信用データ暗号化", "送信用データ暗号化　実行中", "送信用データ暗号化　終了"};
constexpr TStepCaptions kRelayBox{"中継サーバーへデータ送信", "中継サーバーへデータ送信　実行中",
                                  "中継サーバーへデータ送信　終了"};
constexpr TStepCaptions kCloudBox{"クラウドへデータ送信", "クラウドへデータ送信　実行中", "クラウドへデータ送信　終了"};
constexpr TStepCaptions kAnalysisBox{"経営ベルモラクラウドへデータ送信", "経営ベルモラクラウドへデータ送信　実行中",
                                     "経営ベルモラクラウドへデータ送信　終了"};

constexpr int kWaitWidth = 435;
constexpr int kWaitHeight = 194;
constexpr int kWaitHeightWithAnalysis = 206;

// The send's wait window, made when the first step starts, over the disabled form.
class TSendWaitWindow : public tusin::TProgressSink {
public:
    TSendWaitWindow(TfmDataTusin& form, bool cloud, bool analysis) : form_(form), cloud_(cloud), analysis_(analysis) {
        boxes_[3] = cloud ? &kCloudBox : &kRelayBox;
    }
    void step(int index, tusin::TStepState state) override {
        if (!wait_)
            open();
        if (state == tusin::TStepState::Running)
            wait_->MarkRunning(index + 1, index == 0 ? boxes_[0]->initial : boxes_[index]->running);
        else
            wait_->MarkFinished(index + 1, boxes_[index]->finished);
    }
    void close() override { wait_.reset(); }

private:
    void open() {
        form_.repaint();
        SetScreenCursorHourglass();
        wait_ = std::make_unique<TfmWaitMess>(&form_);
        wait_->resize(kWaitWidth, analysis_ ? kWaitHeightWithAnalysis : kWaitHeight);
        if (cloud_ && !form_.FWaitCaption.empty())
            wait_->setWindowTitle(QString::fromStdString(form_.FWaitCaption));
        for (int box = 2; box <= 5; ++box)
            wait_->MarkWaiting(box, boxes_[box - 1]->initial);
        wait_->CheckBox(5)->setVisible(analysis_);
        wait_->show();
        form_.setEnabled(false);
    }

    TfmDataTusin& form_;
    const bool cloud_, analysis_;
    std::unique_ptr<TfmWaitMess> wait_;
    const TStepCaptions* boxes_[5] = {&kBackupBox, &kArchiveBox, &kCipherBox, nullptr, &kAnalysisBox};
};

// What the form lends the send: its backup, its requests' values, its own connection and its list.
class TSendHost : public tusin::ISendHost {
public:
    TSendHost(TfmDataTusin& form, bool cloud) : form_(form), cloud_(cloud) {}

    void FillContext() override {
        form_.FillRequestContext();
        if (cloud_) {
            form_.Client().Context.VersionMajor = form_.FDataVersion[0];
            form_.Client().Context.VersionMinor = form_.FDataVersion[1];
        }
    }
    bool UpdateCloudTime(TDateTime time) override { return form_.UpdateCloudTime(time); }
    bool Backup() override { return form_.BackupForSend(true); }
    bool GetServerInfo() override { return form_.GetServerInfo(); }
    void RowSent(int area, const std::string& sendText) override {
        const bool wareki = SysDef.WarekiDisp != 0;
        const int row = area - 1;
        TPerfectGrid* grid = form_.PerfectGrid1();
        grid->SetCellText(row, 1, AccInf.ENTTEXT);
        grid->SetCellText(row, 2, std::to_string(AccInf.NENDO) + "期");
        const auto day = [wareki](TDate d) {
            return wareki ? tusin::DisplayTime(date::format("yyyy/mm/dd 00:00", d), true, false)
                          : date::format("yyyy/mm/dd", d);
        };
        grid->SetCellText(row, 3, day(AccInf.KISHU) + " ～ " + day(AccInf.KIMATU));
        grid->SetCellText(row, 4, sendText);
        grid->SetCellText(row, 5, "-");
        grid->SetCellText(row, 6, TfmDataTusin::GetVersionText(AccInf.VerMajor, AccInf.VerMinor1));
    }
    bool UploadAnalysis() override { return form_.UploadCloudAnalysis(); }
    void Failed(const tusin::TFailureBox& box) override {
        form_.xAnimeProgressDialog1->Close();
        if (!box.Text.empty())
            ui().messageBox(box.Type, box.Text, box.Buttons);
    }
    void Completed() override {
        form_.setEnabled(true);
        form_.activateWindow();
        form_.xAnimeProgressDialog1->Close();
        if (!cloud_)
            ui().messageBox(MsgDlgType::Information, "　\r\nデータ送信処理が終了しました。\r\n ", mbYes);
    }
    void ReleaseArea(int area) override {
        try {
            form_.SetCloudShareFlag(area, 1);
        } catch (const std::exception& e) {
            qCWarning(lcComm(), "area %d not freed after the send: %s", area, e.what());
        }
    }

private:
    TfmDataTusin& form_;
    const bool cloud_;
};

// The values every send of the form's data set shares: the work folder and files, the FTP settings.
tusin::TSendJob FormSendJob(const std::string& BackupFileName) {
    tusin::TSendJob job;
    job.WorkFolder = TfmDataTusin::SendWorkFolder();
    job.Names = tusin::SendFileNamesOf(job.WorkFolder, BackupFileName);
    job.FtpPort = z5AppInfo::AppInfo.TusinFtpPort;
    job.Options = tusin::ServerSettingsOf(z5AppInfo::AppInfo).options;
    job.WarekiDisp = SysDef.WarekiDisp != 0;
    return job;
}

// Runs a send of the form. The form takes input again at every end, also one by an exception (the
// caller reports it); a failure closes the progress dialog. True when the send went through.
bool RunFormSend(TfmDataTusin& form, tusin::TSendJob job, tusin::TProgressSink& wait, tusin::ISendHost& host) {
    using namespace tusin;
    TSendRun run(std::move(job), form.Client(), *form.Transports, *form.Clock, wait, host,
                 [](const std::function<void()>& step) { RunBlocking(step); },
                 [](const std::function<void()>& step) { RunArchiverStep(step); });
    const auto enable = [&form] {
        form.setEnabled(true);
        SetScreenCursorDefault();
    };
    TSendResult result;
    try {
        result = run.Run();
    } catch (...) {
        enable();
        throw;
    }
    enable();
    if (result.Failure != TSendFailure::None)
        form.xAnimeProgressDialog1->Close();
    return result.Failure == TSendFailure::None;
}

// What the form lends a cash-book send: the sender's full marking before a master send's backup, the
// boxes of a failure, and no message of its own at the end (the flows tell the operator).
class TCashSendHost : public TSendHost {
public:
    TCashSendHost(TfmDataTusin& form, bool master) : TSendHost(form, false), form_(form), master_(master) {}

    bool Backup() override {
        if (master_) {
            TCashBookSender sender;
            sender.FMode = 0;
            sender.FKind = 0;
            sender.Execute();
            if (sender.GetResult() == 0) {
                ui().messageBox(MsgDlgType::Error, tusin::Framed("データセンダーエラー1"), mbYes);
                return false;
            }
        }
        return form_.BackupForSend(true);
    }
    void RowSent(int, const std::string&) override {}
    void Completed() override {
        form_.setEnabled(true);
        form_.activateWindow();
        form_.xAnimeProgressDialog1->Close();
    }

private:
    TfmDataTusin& form_;
    const bool master_;
};

} // namespace

bool TfmDataTusin::SendCashBook() {
    using namespace tusin;
    const bool master = FSyoriType == 5;
    TSendJob job = FormSendJob(FBackupFileName);
    job.CashBook = true;
    job.Area = CashSendFolder(FSyoriType);
    if (job.Area == 0)
        return false;
    job.Password = AccInf.TusinPassword[1];
    job.User = AccInf.TusinHolder[1];
    TSendWaitWindow wait(*this, false, false);
    TCashSendHost host(*this, master);
    if (!RunFormSend(*this, std::move(job), wait, host))
        return false;
    // The entries sent now carry their link key from here on.
    if (!master) {
        TCashBookSender sender;
        sender.FMode = 1;
        sender.FKind = 1;
        sender.Execute();
        if (sender.GetResult() == 0) {
            ui().messageBox(MsgDlgType::Error, Framed("データセンダーエラー2"), mbYes);
            return false;
        }
    }
    return true;
}

bool TfmDataTusin::SendData() {
    using namespace tusin;
    const bool cloud = FSyoriType >= skCloudFirst;
    const int row = PerfectGrid1()->CurRow();
    // 1. A relay-server send asks first.
    if (!cloud) {
        if (row < 0 || row >= AreaRowCount)
            return true;
        const std::string ask = "　\r\n中継サーバーの No." + std::to_string(row + 1) +
                                " フォルダに、現在利用中のデータを送信します。実行しますか？\r\n ";
        if (ui().messageBox(MsgDlgType::Confirmation, ask, mbYes | mbNo) != mrYes)
            return true;
    }
    TSendJob job = FormSendJob(FBackupFileName);
    job.Cloud = cloud;
    job.Area = cloud ? AccInf.CLOUD_LINE : row + 1;
    // A cloud-share send without an area was refused by its caller; nothing is sent anywhere else.
    if (job.Area < 1 || job.Area > AreaRowCount)
        return true;
    job.Analysis = !cloud && FCloudKind == 1;
    job.Password = AccInf.PASWORD;
    job.User = AccInf.WEB_HOLDER;
    TSendWaitWindow wait(*this, cloud, job.Analysis);
    TSendHost host(*this, cloud);
    // 19. The form takes input again at every end.
    return !RunFormSend(*this, std::move(job), wait, host);
}

} // namespace zr
