// TfmDataTusin: the cloud-share operations (send, receive, shared receive, release) with their
// authentication window, the receive's decision and error texts, the worker transport of the requests,
// and the IDataTusin implementation the other subsystems reach.
//
// Each operation shows its own messages and answers 0 (done) or 1; an error it catches is shown with
// its kind and message and answers 1, so that no caller goes on with a data set that was not brought up
// to date.
#include "comm/z5DataTusinCloudShare.h"

#include "comm/TusinRequestClient.h"
#include "comm/z5DataTusin.h"
#include "comm/z5DataTusinRules.h"
#include "comm/z5WaitMess2.h"
#include "data/uAccDM.h"
#include "data/uAccFunction.h"
#include "data/uAccFunction2Win.h"
#include "data/uAccModes.h"
#include "data/uAccRecord.h"
#include "platform/fb/error.h"
#include "platform/file_cipher/file_cipher.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/service.h"
#include "platform/uiservice.h"
#include "platform/worker.h"
#include "ui/CallerInputBlock.h"
#include "ui/z5PlainForm.h"

#include <QApplication>
#include <QCheckBox>

#include <cmath>
#include <deque>

namespace zr {

namespace {

constexpr const char* kBackupName = "vuzaz.fbk";
constexpr const char* kSendFailed = "クラウドシェアデータ送信処理中にエラーになりました。\r\n";
constexpr const char* kReceiveFailed = "クラウドシェアデータ受信処理中にエラーになりました。\r\n";
constexpr const char* kOperationFailed = "クラウドシェアデータ処理中にエラーになりました。\r\n";
constexpr const char* kNoConnection = "　\r\nサーバーに接続出来ません。\r\n ";
constexpr const char* kCloudShareInUse = "現在使用中のため選択できません。 ";
constexpr const char* kCheckRunning = "クラウドシェア認証チェック　実行中";
constexpr const char* kCheckDone = "クラウドシェア認証チェック　終了";

bool blank(const std::string& Text) { return uAccFunction::TrimZenkaku(Text).empty(); }

// The area of the open data set (1 to 10), or 0 when it has none; a value outside the ten areas counts
// as none rather than reaching past the area table.
int cloudArea() {
    const int line = AccInf.CLOUD_LINE;
    return line >= 1 && line <= tusin::AreaRowCount ? line : 0;
}

// ---- the line client on the worker ----
// Each network step runs on the worker; a read also takes the lines that came in with the one asked
// for, so a reply of a hundred lines costs one trip to the worker rather than a hundred.
class WorkerLineClient : public net::TlsLineClient {
public:
    explicit WorkerLineClient(std::unique_ptr<net::TlsLineClient> inner) : inner_(std::move(inner)) {}
    net::LineResult connect(const net::Endpoint& peer) override {
        ready_.clear();
        return RunOnWorker([&] { return inner_->connect(peer); });
    }
    net::LineResult write(std::string_view bytes) override {
        return RunOnWorker([&] { return inner_->write(bytes); });
    }
    net::LineResult readLine(std::string& line) override {
        if (readReadyLine(line))
            return {};
        return RunOnWorker([&] {
            net::LineResult r = inner_->readLine(line);
            if (r.ok())
                takeReadyLines();
            return r;
        });
    }
    // Only what an earlier read brought: the window thread never reads the connection itself.
    bool readReadyLine(std::string& line) override {
        line.clear();
        if (ready_.empty())
            return false;
        line = std::move(ready_.front());
        ready_.pop_front();
        return true;
    }
    void close() override {
        ready_.clear();
        inner_->close();
    }

private:
    // On the worker: the lines already received, at most a line's limit of them at a time, so a peer
    // that keeps sending cannot keep the step going.
    void takeReadyLines() {
        std::size_t bytes = 0;
        std::string next;
        while (bytes < net::MaxLineBytes && inner_->readReadyLine(next)) {
            bytes += next.size() + 1;
            ready_.push_back(std::move(next));
        }
    }

    std::unique_ptr<net::TlsLineClient> inner_;
    std::deque<std::string> ready_;   // read on the worker, not yet handed out
};

class WorkerTransportsImpl : public net::Transports {
public:
    std::unique_ptr<net::TlsLineClient> lineClient(const net::NetOptions& options) override {
        return tusin::LineClientOnWorker(net::realTransports().lineClient(options));
    }
    std::unique_ptr<net::HttpsClient> httpsClient(const net::NetOptions& options) override {
        return net::realTransports().httpsClient(options);
    }
    std::unique_ptr<net::FtpSession> ftpSession(const net::NetOptions& options) override {
        return net::realTransports().ftpSession(options);
    }
};

} // namespace

// ---- decisions and error texts -------------------------------------------------------------------------
namespace tusin {

std::optional<TDateTime> AreaSendTime(std::string_view Text) {
    if (Text.size() < 10 || Text.substr(0, 4) == "0000")
        return std::nullopt;
    TDateTime value = 0;
    if (!date::tryParse(Text, value))
        return std::nullopt;
    return value;
}

bool SameSecond(TDateTime A, TDateTime B) {
    // A tenth of a millisecond covers the rounding of the day fraction.
    auto second = [](TDateTime t) { return static_cast<long long>(std::floor(t * 86400.0 + 1e-4)); };
    return second(A) == second(B);
}

std::int32_t ResultWhenCurrent(bool Quiet, bool InUse, bool InUseByOthers) {
    if (!Quiet)
        return 0;
    return InUseByOthers ? 6 : InUse ? 5 : 0;
}

std::int32_t ResultAfterDownload(bool Quiet, bool InUse, bool InUseByOthers) {
    if (!Quiet)
        return 0;
    if (InUseByOthers)
        return 1;
    return InUse ? 5 : 0;
}

TReceiveDecision DecideReceive(const TReceiveInput& In) {
    TReceiveDecision d;
    d.AreaUseTime = AreaSendTime(In.SendTimeText);
    if (d.AreaUseTime && SameSecond(*d.AreaUseTime, In.CloudTime)) {
        d.Action = TReceiveAction::StartCheck;
        return d;
    }
    if (In.InUse && !In.Quiet) {
        d.Action = TReceiveAction::RefuseInUse;
        d.Result = 1;
    } else if (In.Quiet && In.InUseByOthers) {
        d.Action = TReceiveAction::Result;
        d.Result = 6;
    } else {
        d.Action = TReceiveAction::Download;
    }
    return d;
}

bool AreaHoldsNoData(std::string_view DataName) {
    // The first four characters (not bytes) of the UTF-8 text.
    std::size_t end = 0;
    for (int chars = 0; chars < 4 && end < DataName.size(); ++chars) {
        ++end;
        while (end < DataName.size() && (static_cast<unsigned char>(DataName[end]) & 0xC0) == 0x80)
            ++end;
    }
    return uAccFunction::TrimZenkaku(DataName.substr(0, end)).empty();
}

std::string ErrorName(const std::exception& E) {
    if (const auto* step = dynamic_cast<const TStepError*>(&E)) {
        switch (step->kind()) {
        case TStepErrorKind::Connection: return "EConnectionError";
        case TStepErrorKind::Exchange: return "EExchangeError";
        case TStepErrorKind::Ftp: return "EFtpError";
        case TStepErrorKind::Archive: return "EArchiveError";
        case TStepErrorKind::Cipher: return "ECipherError";
        case TStepErrorKind::Database: return "EDatabaseError";
        }
    }
    if (const auto* request = dynamic_cast<const TRequestError*>(&E))
        return request->failure() == TRequestFailure::Connection ? "EConnectionError" : "EExchangeError";
    if (dynamic_cast<const TReplyError*>(&E))
        return "EExchangeError";
    if (dynamic_cast<const file_cipher::CipherError*>(&E))
        return "ECipherError";
    if (dynamic_cast<const fb::FbError*>(&E))
        return "EDatabaseError";
    return "Exception";
}

std::string ErrorText(const std::exception& E) { return ErrorName(E) + " error , with message : " + E.what(); }

std::string ErrorText(const std::exception_ptr& E) {
    try {
        if (E)
            std::rethrow_exception(E);
    } catch (const std::exception& e) {
        return ErrorText(e);
    } catch (...) {
    }
    return "Exception error , with message : ";
}

std::unique_ptr<net::TlsLineClient> LineClientOnWorker(std::unique_ptr<net::TlsLineClient> Inner) {
    return std::make_unique<WorkerLineClient>(std::move(Inner));
}

net::Transports& WorkerTransports() {
    static WorkerTransportsImpl transports;
    return transports;
}

} // namespace tusin

// ---- the authentication window -----------------------------------------------------------------------
void TfmDataTusin::ShowAuthWindow() {
    FreeAuthWindow();
    auto* window = new TfmWaitMess2(this);
    FAuthWindow = window;
    const int ppi = logicalDpiX() > 0 ? logicalDpiX() : 96;
    window->resize(uAccFunction2::ScaleByPPI(435, ppi, 96), 194);
    // Nothing else of the program takes input while the check runs.
    window->setWindowModality(Qt::ApplicationModal);
    // The step box is set before the first paint, so the window never shows its resource caption.
    QCheckBox* box = window->CheckBox1();
    box->setText(QString::fromUtf8(kCheckRunning));
    TWaitWindow::SetFontColor(box, TWaitWindow::StepRunning);
    box->setChecked(true);
    window->show();
    box->setFocus(Qt::OtherFocusReason);
    window->repaint();
    window->activateWindow();
}

void TfmDataTusin::ShowAuthWindowDone() {
    auto* window = static_cast<TfmWaitMess2*>(FAuthWindow.data());
    if (!window)
        return;
    QCheckBox* box = window->CheckBox1();
    box->setText(QString::fromUtf8(kCheckDone));
    TWaitWindow::SetFontColor(box, TWaitWindow::StepDone);
    window->repaint();
}

void TfmDataTusin::FreeAuthWindow() {
    if (QDialog* window = FAuthWindow.data()) {
        window->hide();
        delete window;
    }
    FAuthWindow.clear();
}

// ---- the operations ----------------------------------------------------------------------------------
std::int32_t TfmDataTusin::CloudShareSend(const std::string& Folder, const std::string& WaitCaption, bool Auto) {
    std::int32_t result = 1;
    FSyoriType = 20;
    if (blank(Folder))
        return result;
    FTargetFolder = Folder;
    FWaitCaption = WaitCaption;
    FBackupFileName = kBackupName;
    FAutoMode = Auto;
    try {
        ConnectDataSet(false);
        if (!CheckDataVersion(true)) {
            ui().messageBox(MsgDlgType::Warning, "データバージョンが取得できません。", mbOK);
        } else if (AccInf.CLOUD_LINE == 0) {
            ui().messageBox(MsgDlgType::Warning, "クラウドシェア領域が選択されていません。", mbOK);
        } else if ((Auto || CheckCloudShareID()) && GetServerInfo()) {
            if (!SendStep())
                result = 0;
        }
    } catch (...) {
        // Also an error of the connection and version steps: shown here, never passed on.
        ui().messageBox(MsgDlgType::Error, kSendFailed + tusin::ErrorText(std::current_exception()), mbOK);
        result = 1;
    }
    DisconnectDataSet();
    SetScreenCursorDefault();
    return result;
}

std::int32_t TfmDataTusin::CloudShareReceive(const std::string& Folder, bool Auto, bool Quiet) {
    std::int32_t result = 1;
    bool othersAttached = false;
    FSyoriType = 21;
    if (blank(Folder))
        return result;
    ShowAuthWindow();
    FTargetFolder = Folder;
    FBackupFileName = kBackupName;
    try {
        [&] {
            if (ConnectMode != cmStandAlone && DM && DM->AccDatInConnection(1, SysDef.HostName, 0, Folder)) {
                if (!Quiet) {
                    ui().messageBox(MsgDlgType::Information, "このデータは他のオペレータが使用中です。 ", mbOK);
                    return;
                }
                othersAttached = true;
            }
            FAutoMode = Auto;
            ConnectDataSet(false);
            if (!Auto && !CheckCloudShareID())
                return;
            if (!GetServerInfo())
                return;
            const int area = cloudArea();
            if (area == 0) {
                ui().messageBox(MsgDlgType::Information, "クラウド領域を選択していません。", mbOK);
                return;
            }
            const tusin::TAreaRow& row = Client().FAreaTable[area - 1];
            if (tusin::AreaHoldsNoData(row[tusin::acDataName])) {
                ui().messageBox(MsgDlgType::Information, "設定された領域にはデータがありません。 ", mbOK);
                return;
            }
            ShowAuthWindowDone();
            const bool inUse = row[tusin::acShareState] == "2";
            const tusin::TReceiveDecision decision = tusin::DecideReceive(
                {Client().FSendTimeFull[area - 1], AccInf.CLOUD_TIME, inUse, Quiet, othersAttached});
            if (decision.AreaUseTime)
                Client().FAreaUseTime = *decision.AreaUseTime;
            switch (decision.Action) {
            case tusin::TReceiveAction::StartCheck:
                if (CheckCloudStart())
                    result = tusin::ResultWhenCurrent(Quiet, inUse, othersAttached);
                return;
            case tusin::TReceiveAction::RefuseInUse:
                ui().messageBox(MsgDlgType::Information, kCloudShareInUse, mbOK);
                return;
            case tusin::TReceiveAction::Result:
                result = decision.Result;
                return;
            case tusin::TReceiveAction::Download:
                FreeAuthWindow();
                if (!ReceiveStep())
                    result = tusin::ResultAfterDownload(Quiet, inUse, othersAttached);
                return;
            }
        }();
    } catch (...) {
        // The data set may be half brought up to date: the caller must not go on with it.
        ui().messageBox(MsgDlgType::Error, kReceiveFailed + tusin::ErrorText(std::current_exception()), mbOK);
        result = 1;
    }
    DisconnectDataSet();
    FreeAuthWindow();
    SetScreenCursorDefault();
    return result;
}

std::int32_t TfmDataTusin::CloudShareReceiveKyoyu(const std::string& Folder, bool Auto) {
    std::int32_t result = 1;
    FSyoriType = 22;
    ShowAuthWindow();
    if (blank(Folder)) {
        FreeAuthWindow();
        return result;
    }
    try {
        [&] {
            FReceiveFolder = paths::joinPath(SysDef.TempFolder, "receive");
            FTargetFolder = Folder;
            FBackupFileName = kBackupName;
            FAutoMode = Auto;
            ConnectDataSet(false);
            if (!Auto && !CheckCloudShareID())
                return;
            if (!GetServerInfo())
                return;
            ShowAuthWindowDone();
            const int area = cloudArea();
            if (area == 0) {
                // Without an area there is nothing to receive (and no row of the table to look at).
                ui().messageBox(MsgDlgType::Information, "クラウド領域を選択していません。", mbOK);
                return;
            }
            if (Client().FAreaTable[area - 1][tusin::acShareState] == "2") {
                ui().messageBox(MsgDlgType::Information, kCloudShareInUse, mbOK);
                return;
            }
            FreeAuthWindow();
            if (!ReceiveStep())
                result = 0;
        }();
    } catch (...) {
        ui().messageBox(MsgDlgType::Error, kReceiveFailed + tusin::ErrorText(std::current_exception()), mbOK);
        result = 1;
    }
    DisconnectDataSet();
    FreeAuthWindow();
    SetScreenCursorDefault();
    return result;
}

std::int32_t TfmDataTusin::CloudShareRelease(const std::string& Folder) {
    std::int32_t result = 1;
    FSyoriType = 23;
    if (blank(Folder))
        return result;
    FTargetFolder = Folder;
    FBackupFileName = kBackupName;
    // The data set is not connected: the values are those the preceding receive read.
    const int area = cloudArea();
    if (area == 0) {
        ui().messageBox(MsgDlgType::Warning, "クラウドシェア領域が設定されていません。", mbOK);
    } else {
        try {
            if (SetCloudShareFlag(area, 1))
                result = 0;
        } catch (const std::exception& e) {
            // The request could not be made: said here instead of ending the caller.
            qCWarning(lcComm(), "cloud-share release: %s", e.what());
            ui().messageBox(MsgDlgType::Error, kNoConnection, mbOK);
            result = 1;
        }
    }
    SetScreenCursorDefault();
    return result;
}

std::int32_t TfmDataTusin::CloudShareAreaSelect(const std::string& Folder) {
    return ShowAreaList(tusin::skCloudAreaSelect, Folder);
}

std::int32_t TfmDataTusin::CloudShareAreaSelectNextYear(const std::string& Folder) {
    return ShowAreaList(tusin::skCloudAreaSelectNextYear, Folder);
}

// The cloud-share area list shown modally; closing it only hides the form, so the caller reads the
// choice afterwards.
std::int32_t TfmDataTusin::ShowAreaList(int Kind, const std::string& Folder) {
    FSyoriType = Kind;
    FTargetFolder = Folder;
    FAutoMode = false;
    FBackupFileName = kBackupName;
    if (Kind == tusin::skCloudAreaSelect ? !CheckCloudShareID() : !GetServerInfo())
        return 1;
    try {
        RefreshServerInfo();
        exec();
    } catch (...) {
        ui().messageBox(MsgDlgType::Error, kOperationFailed + tusin::ErrorText(std::current_exception()), mbOK);
    }
    SetScreenCursorDefault();
    return 0;
}

// ---- the interface ----------------------------------------------------------------------------------
TDataTusinService::TDataTusinService() = default;

TDataTusinService::~TDataTusinService() { delete form_.data(); }

TfmDataTusin& TDataTusinService::Form() {
    if (!form_) {
        // Hidden; the window active now owns it (the wizard's main form or the dialog that asked).
        form_ = new TfmDataTusin(QApplication::activeWindow());
        form_->hide();
    }
    return *form_;
}

TfmDataTusin* TDataTusinService::FormIfCreated() const { return form_.data(); }

std::string TDataTusinService::ReceiveFolder() const { return form_ ? form_->FReceiveFolder : std::string(); }

template <class Operation>
std::int32_t TDataTusinService::run(Operation&& operation) {
    // The caller's windows wait for the outcome: a key or a click there while the data set is replaced
    // would act on a choice that is not finished.
    const TCallerInputBlock block;
    try {
        return operation(Form());
    } catch (...) {
        ui().messageBox(MsgDlgType::Error, kOperationFailed + tusin::ErrorText(std::current_exception()), mbOK);
        return 1;
    }
}

std::int32_t TDataTusinService::CloudShareReceive(const std::string& Folder, std::int32_t Auto, std::int32_t Quiet) {
    return run([&](TfmDataTusin& f) { return f.CloudShareReceive(Folder, Auto != 0, Quiet != 0); });
}

std::int32_t TDataTusinService::CloudShareSend(const std::string& Folder, const std::string& WaitCaption,
                                               std::int32_t Auto) {
    return run([&](TfmDataTusin& f) { return f.CloudShareSend(Folder, WaitCaption, Auto != 0); });
}

std::int32_t TDataTusinService::CloudShareReceiveKyoyu(const std::string& Folder, std::int32_t Auto) {
    return run([&](TfmDataTusin& f) { return f.CloudShareReceiveKyoyu(Folder, Auto != 0); });
}

std::int32_t TDataTusinService::CloudShareRelease(const std::string& Folder) {
    return run([&](TfmDataTusin& f) { return f.CloudShareRelease(Folder); });
}

void InstallDataTusin() { Service<Maker<IDataTusin>>::install(makerOf<IDataTusin, TDataTusinService>()); }

} // namespace zr
