// The data-set transfer's send side: the backup of the data set in use, packed and encrypted into the
// transfer file, put into its area of the relay server and registered with the membership service.
//
// The server keeps its previous copy (as "<name>bak") until the new file has been checked and
// registered: every failure from the upload up to the registration's answer deletes the new file and
// gives the previous copy its name again, so a failed send never leaves the area with a file that the
// service does not list.
#include "comm/z5DataTusin.h"
#include "comm/z5DataTusinRules.h"
#include "comm/z5DataTusinSendFile.h"
#include "comm/z5DataTusinSendRelay.h"
#include "comm/z5WaitMess.h"

#include "data/DateSerial.h"
#include "data/uAccRecord.h"
#include "data/z5AppInfo.h"
#include "platform/log.h"
#include "platform/net/transports.h"
#include "platform/uiservice.h"
#include "ui/PerfectGrid.h"
#include "ui/xAnimeProgressDialog.h"
#include "ui/z5PlainForm.h"

#include <QCheckBox>

#include <filesystem>
#include <system_error>

namespace zr {

namespace {

namespace fs = std::filesystem;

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

void stepRunning(TfmWaitMess& w, int box, const char* caption) {
    QCheckBox* b = w.CheckBox(box);
    b->setText(QString::fromUtf8(caption));
    b->setChecked(true);
    TWaitWindow::SetFontColor(b, TWaitWindow::StepRunning);
    b->setFocus(Qt::OtherFocusReason);
    w.repaint();
}

void stepFinished(TfmWaitMess& w, int box, const char* caption) {
    QCheckBox* b = w.CheckBox(box);
    b->setText(QString::fromUtf8(caption));
    TWaitWindow::SetFontColor(b, TWaitWindow::StepDone);
    w.repaint();
}

void stepWaiting(TfmWaitMess& w, int box, const char* caption) {
    QCheckBox* b = w.CheckBox(box);
    b->setText(QString::fromUtf8(caption));
    b->setChecked(false);
    TWaitWindow::SetFontColor(b, 0x000000);
}

// "YYYY/MM/DD hh:mm" of a reply time "YYYY/MM/DD hh:mm:ss".
std::string minutesOf(const std::string& time) { return time.substr(0, 16); }

} // namespace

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
    const int area = cloud ? AccInf.CLOUD_LINE : row + 1;
    // A cloud-share send without an area was refused by its caller; nothing is sent anywhere else.
    if (area < 1 || area > AreaRowCount)
        return true;
    const bool analysis = !cloud && FCloudKind == 1;
    const TSendFileNames names = SendFileNamesOf(SendWorkFolder(), FBackupFileName);
    const TRunStep runStep = [](const std::function<void()>& step) { RunBlocking(step); };
    const TRunStep runArchiver = [](const std::function<void()>& step) { RunArchiverStep(step); };

    bool startFlag = false;
    bool result = true;
    std::unique_ptr<TfmWaitMess> wait;
    std::unique_ptr<TRelayUpload> upload;
    tusin::TTusinRequestClient& client = Client();

    const auto fileError = [](const std::string& text) { ui().messageBox(MsgDlgType::Error, text, mbYes); };
    const auto netError = [](const std::string& text) { ui().messageBox(MsgDlgType::Error, text, mbOK); };
    // The request values of the data set being sent; a cloud-share send registers the version it read.
    const auto fillContext = [&] {
        FillRequestContext();
        if (cloud) {
            client.Context.VersionMajor = FDataVersion[0];
            client.Context.VersionMinor = FDataVersion[1];
        }
    };

    const auto body = [&] {
        // 2. The wait window over the disabled form.
        repaint();
        SetScreenCursorHourglass();
        wait = std::make_unique<TfmWaitMess>(this);
        wait->resize(kWaitWidth, analysis ? kWaitHeightWithAnalysis : kWaitHeight);
        if (cloud && !FWaitCaption.empty())
            wait->setWindowTitle(QString::fromStdString(FWaitCaption));
        stepWaiting(*wait, 2, kArchiveBox.initial);
        stepWaiting(*wait, 3, kCipherBox.initial);
        stepWaiting(*wait, 4, cloud ? kCloudBox.initial : kRelayBox.initial);
        stepWaiting(*wait, 5, kAnalysisBox.initial);
        wait->CheckBox(5)->setVisible(analysis);
        wait->show();
        stepRunning(*wait, 1, kBackupBox.initial);
        setEnabled(false);
        WaitBetweenSteps();

        // 3. A cloud-share send takes the area first.
        if (cloud) {
            fillContext();
            const TRequestReply start = RunBlocking([&] { return client.Request1833(area); });
            if (!start.ok()) {
                xAnimeProgressDialog1->Close();
                netError(RequestFailureText(TRequestUse::SendStart, start.failure, start.code));
                return;
            }
            // The area is this send's from here on: every end that is not a success frees it again.
            startFlag = true;
            if (!UpdateCloudTime(client.FAreaUseTime)) {
                netError("ローカルデータの最終更新日付更新エラー");
                return;
            }
        }

        // 4. and 5. The work folder, without an older backup.
        std::error_code ec;
        fs::create_directories(SendWorkFolder(), ec);
        if (!fs::is_directory(SendWorkFolder(), ec)) {
            fileError("送信用フォルダの作成に失敗しました。");
            return;
        }
        fs::remove(names.Backup, ec);
        if (fs::exists(fs::symlink_status(names.Backup, ec))) {
            fileError("旧バックアップファイルが削除出来ません。");
            return;
        }

        // 6. The backup.
        if (!BackupForSend(true))
            return;

        // 7. to 10. The archive; Esc is swallowed while the archiver runs.
        stepFinished(*wait, 1, kBackupBox.finished);
        stepRunning(*wait, 2, kArchiveBox.running);
        WaitBetweenSteps();
        const TSendFileStep archived = ArchiveBackup(names, runArchiver, [this] { WaitBetweenSteps(); });
        if (archived != TSendFileStep::Ok) {
            fileError(SendFileFailureText(archived));
            return;
        }

        // 11. and 12. The encryption.
        stepFinished(*wait, 2, kArchiveBox.finished);
        stepRunning(*wait, 3, kCipherBox.running);
        std::int64_t size = 0;
        const TSendFileStep encrypted = EncryptArchive(names, TransferPassPhrase(AccInf.PASWORD), runStep, size);
        if (encrypted != TSendFileStep::Ok && encrypted != TSendFileStep::EncryptedMissing) {
            fileError(SendFileFailureText(encrypted));
            return;
        }
        stepFinished(*wait, 3, kCipherBox.finished);
        stepRunning(*wait, 4, cloud ? kCloudBox.running : kRelayBox.running);
        WaitBetweenSteps();
        if (encrypted != TSendFileStep::Ok) {
            fileError(SendFileFailureText(encrypted));
            return;
        }

        // 13. A cloud-share send reads the relay values again.
        if (cloud && !GetServerInfo())
            return;

        // 14. The upload; the server's current copy is kept until the send is registered.
        upload = std::make_unique<TRelayUpload>(net::realTransports(),
                                                ServerSettingsOf(z5AppInfo::AppInfo).options, runStep,
                                                [this](int ms) { Clock->Pause(ms); });
        upload->Login.server = {client.FRelayHost, z5AppInfo::AppInfo.TusinFtpPort};
        upload->Login.user = AccInf.WEB_HOLDER;
        upload->Login.password = client.FRelayPassword;
        upload->Folder = RelayFolderOf(area);
        upload->RemoteName = names.RemoteName;
        const TRelayStep sent = upload->Upload(names.Encrypted, size);
        if (sent != TRelayStep::Ok) {
            if (sent == TRelayStep::SizeMismatch)
                fileError(RelayStepFailureText(sent));
            else
                netError(RelayStepFailureText(sent));
            return;
        }

        // 15. The registration; its time is taken before its result is looked at.
        fillContext();
        const TRequestReply done =
            RunBlocking([&] { return cloud ? client.Request1823(area) : client.Request1820(area); });
        if (!done.time.text.empty()) {
            TAreaRow& r = client.FAreaTable[area - 1];
            if (cloud) {
                client.FAreaUseTime = done.time.value;
            } else {
                r[acSendTime] = minutesOf(done.time.text);
            }
            r[acReceiveTime] = "-";
            r[acReceiveTimeText] = "-";
        }
        if (!done.ok()) {
            upload->RollBack();
            xAnimeProgressDialog1->Close();
            netError(RequestFailureText(TRequestUse::SendComplete, done.failure, done.code));
            return;
        }
        upload->DropKeptCopy();
        if (cloud) {
            if (!UpdateCloudTime(client.FAreaUseTime)) {
                netError("ローカルデータの送信時間更新エラー");
                return;
            }
            startFlag = false;
        }

        // 16. The relay list shows what the area now holds.
        if (!cloud) {
            const bool wareki = SysDef.WarekiDisp != 0;
            const std::string sendTime = minutesOf(done.time.text);
            const std::string sendText = DisplayTime(sendTime, wareki, true);
            client.FAreaTable[row][acSendTimeText] = sendText;
            TPerfectGrid* grid = PerfectGrid1();
            grid->SetCellText(row, 1, AccInf.ENTTEXT);
            grid->SetCellText(row, 2, std::to_string(AccInf.NENDO) + "期");
            const auto day = [wareki](TDate d) {
                return wareki ? DisplayTime(date::format("yyyy/mm/dd 00:00", d), true, false)
                              : date::format("yyyy/mm/dd", d);
            };
            grid->SetCellText(row, 3, day(AccInf.KISHU) + " ～ " + day(AccInf.KIMATU));
            grid->SetCellText(row, 4, sendText);
            grid->SetCellText(row, 5, "-");
            grid->SetCellText(row, 6, GetVersionText(AccInf.VerMajor, AccInf.VerMinor1));
        }

        // 17. The cloud analysis upload of a relay-server send.
        stepFinished(*wait, 4, cloud ? kCloudBox.finished : kRelayBox.finished);
        if (analysis) {
            stepRunning(*wait, 5, kAnalysisBox.running);
            WaitBetweenSteps();
            if (!UploadCloudAnalysis())
                return;
            stepFinished(*wait, 5, kAnalysisBox.finished);
            WaitBetweenSteps();
        }

        // 18. Close the wait window.
        wait.reset();
        setEnabled(true);
        activateWindow();
        xAnimeProgressDialog1->Close();
        if (!cloud)
            ui().messageBox(MsgDlgType::Information, "　\r\nデータ送信処理が終了しました。\r\n ", mbYes);
        result = false;
    };

    // 19. Every end after the question, also one by an exception (the caller reports it).
    const auto cleanUp = [&] {
        setEnabled(true);
        SetScreenCursorDefault();
        wait.reset();
        // An upload that was not registered does not stay on the server (a no-op once it was).
        if (upload && result) {
            try {
                upload->RollBack();
            } catch (const std::exception& e) {
                qCWarning(lcComm(), "relay server not put back: %s", e.what());
            }
        }
        upload.reset();
        RemoveSendFiles(names);
        if (startFlag) {
            try {
                SetCloudShareFlag(area, 1);
            } catch (const std::exception& e) {
                qCWarning(lcComm(), "area %d not freed after the send: %s", area, e.what());
            }
        }
        if (result)
            xAnimeProgressDialog1->Close();
    };
    try {
        body();
    } catch (...) {
        cleanUp();
        throw;
    }
    cleanUp();
    return result;
}

} // namespace zr
