// TfmDataTusin: the data-set transfer's receive side. The transfer file of an area is downloaded whole
// from the relay server, decrypted, its backup extracted, and restored over the data set in use after the
// comparison (z5DataTusinRestore.cpp); the combined-data settings of the data set in use survive the
// restore, and the service is told of the receive.
//
// A failed receive leaves the data set as it was: nothing is restored before the file is here whole,
// decrypted and extracted, and a step after the restore that fails puts the kept data set back. A
// cloud-share receive releases its area only when its own start request took it.
#include "comm/z5DataTusin.h"

#include "comm/z5DataTusinReceiveRules.h"
#include "comm/z5DataTusinRules.h"
#include "comm/z5WaitMess.h"
#include "data/uAccDM.h"
#include "data/uAccFunction.h"
#include "data/uAccModes.h"
#include "data/uAccRecord.h"
#include "data/z5AppInfo.h"
#include "platform/fb/transaction.h"
#include "platform/file_cipher/file_cipher.h"
#include "platform/lha/lha_archive.h"
#include "platform/log.h"
#include "platform/net/transports.h"
#include "platform/uiservice.h"
#include "ui/PerfectGrid.h"
#include "ui/xAnimeProgressDialog.h"
#include "ui/xPlButton.h"
#include "ui/z5PlainForm.h"

#include <QCheckBox>

#include <filesystem>

namespace zr {

namespace {

namespace fs = std::filesystem;
using tusin::Framed;

constexpr int kRelayFtpPort = 21;
// Another process receives, restores or saves the data set.
constexpr const char* kDataSetInUse = "このデータは他のオペレータが使用中です。 ";

bool fileHere(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

// Deletes a work file when present; false when it stays.
bool deleteIfPresent(const std::string& path) {
    std::error_code ec;
    if (!fs::exists(path, ec))
        return true;
    return fs::remove(path, ec) && !ec;
}

std::int64_t localSize(const std::string& path) {
    std::error_code ec;
    const auto n = fs::file_size(path, ec);
    return ec ? -1 : static_cast<std::int64_t>(n);
}

// The step boxes of the receive's wait window.
struct TStepBox {
    const char* initial;
    const char* running;
    const char* finished;
};

} // namespace

bool TfmDataTusin::ReceiveData() {
    const int kind = FSyoriType;
    const bool cloud = kind >= tusin::skCloudFirst;
    const tusin::TTransferNames names = tusin::TransferNamesOf(kind, CommBackupFileName);
    FBackupFileName = names.Backup;
    FillRequestContext();
    tusin::TTusinRequestClient& client = Client();
    TPerfectGrid* grid = PerfectGrid1();
    const int area = cloud ? AccInf.CLOUD_LINE : grid->CurRow() + 1;
    const std::string password = AccInf.PASWORD;

    // 1. Checks.
    if (area < 1 || area > tusin::AreaRowCount)
        return true;
    tusin::TAreaRow& row = client.FAreaTable[static_cast<std::size_t>(area - 1)];
    if (cloud) {
        if (row[tusin::acSendPassword] != password) {
            ui().messageBox(MsgDlgType::Warning,
                            Framed("クラウドデータと現在利用中のデータではパスワードが一致しません。"), mbOK);
            return true;
        }
    } else {
        if (uAccFunction::TrimZenkaku(grid->CellText(area - 1, 1)).empty()) {
            ui().messageBox(MsgDlgType::Information, Framed("選択したフォルダには、データは存在しません。"), mbOK);
            return true;
        }
        if (row[tusin::acSendPassword] != password) {
            ui().messageBox(MsgDlgType::Warning,
                            Framed("選択したデータと現在利用中のデータではパスワードが一致しません。"), mbOK);
            return true;
        }
        if (ui().messageBox(MsgDlgType::Confirmation,
                            Framed("受信処理を開始します。現在利用中のデータが中継サーバーのデータで上書きされます。"
                                   "実行しますか？"),
                            mbYes | mbNo) != mrYes)
            return true;
        repaint();
        FKey(12)->setEnabled(false);
        FKey(5)->setEnabled(false);
    }

    bool failed = false;
    bool started = false;   // this receive's 1833 took the area
    const std::string comR = tusin::ReceiveWorkFolder();
    const std::string transferFile = comR + "/" + names.Transfer;
    const std::string archiveFile = comR + "/" + names.Archive;
    const std::string backupFile = comR + "/" + names.Backup;
    std::unique_ptr<TfmWaitMess> wait;
    const auto fail = [&](MsgDlgType type, const std::string& text, MsgDlgButtons buttons) {
        xAnimeProgressDialog1->Close();
        if (!text.empty())
            ui().messageBox(type, text, buttons);
        failed = true;
    };
    const TStepBox boxes[4] = {
        {cloud ? "クラウドからデータ受信　実行中" : "中継サーバーからデータ受信　実行中", nullptr,
         cloud ? "クラウドからデータ受信　終了" : "中継サーバーからデータ受信　終了"},
        {"受信データ暗号解読", "受信データ暗号解読　実行中", "受信データ暗号解読　終了"},
        {"受信データ圧縮解凍", "受信データ圧縮解凍　実行中", "受信データ圧縮解凍　終了"},
        {"受信データ復元・照合", "受信データ復元・照合　実行中", "受信データ復元　終了"},
    };
    const auto stepBox = [&](int index, bool finished) {
        if (!wait)
            return;
        QCheckBox* box = wait->CheckBox(index + 1);
        box->setText(QString::fromUtf8(finished ? boxes[index].finished
                                                : (boxes[index].running ? boxes[index].running : boxes[index].initial)));
        box->setChecked(true);
        TWaitWindow::SetFontColor(box, finished ? TWaitWindow::StepDone : TWaitWindow::StepRunning);
        if (!finished)
            box->setFocus(Qt::OtherFocusReason);
        wait->repaint();
    };

    do {
        // The data set in use, kept as it is before anything of this receive attaches to it.
        SetScreenCursorHourglass();
        if (kind != 22 && !OwnDataSet(OperationFolder())) {
            fail(MsgDlgType::Warning, kDataSetInUse, mbOK);
            break;
        }
        if (kind != 22 && !KeepDataSet(OperationFolder())) {
            fail(MsgDlgType::Error, "ワーク領域にファイルをコピー出来なかったため、復元処理は失敗しました。", mbYes);
            break;
        }

        // 2. The combined-data settings of the data set in use.
        if (ConnectMode == cmStandAlone) {
            FGassanKbn.clear();
            FGassanCount.clear();
            ReadCombinedDataKind();
        }
        const std::string savedKind = FGassanKbn, savedCount = FGassanCount;

        // 3. The wait window, box 1 running.
        wait = std::make_unique<TfmWaitMess>(this);
        wait->resize(435, 194);
        for (int i = 0; i < 4; ++i) {
            QCheckBox* box = wait->CheckBox(i + 1);
            box->setText(QString::fromUtf8(boxes[i].initial));
            box->setChecked(false);
            TWaitWindow::SetFontColor(box, clWindowText);
        }
        wait->CheckBox(5)->setVisible(false);
        stepBox(0, false);
        wait->show();
        wait->repaint();
        WaitBetweenSteps();
        setEnabled(false);
        FKey(12)->setEnabled(false);
        FKey(5)->setEnabled(false);

        // 4. The work folder.
        std::error_code ec;
        fs::create_directories(comR, ec);
        if (!fs::is_directory(comR, ec)) {
            fail(MsgDlgType::Error, Framed("受信用フォルダの作成に失敗しました。"), mbYes);
            break;
        }

        // 5. Cloud-share: the start of the receive on the area.
        if (cloud) {
            const tusin::TRequestReply reply = tusin::RunBlocking([&] { return client.Request1833(area); });
            if (reply.line5.size() < 11) {
                fail(MsgDlgType::Error, "", mbOK);
                break;
            }
            if (!reply.ok()) {
                fail(MsgDlgType::Error,
                     tusin::RequestFailureText(tusin::TRequestUse::ReceiveStart, reply.failure, reply.code), mbOK);
                break;
            }
            started = true;
        }

        // 6. 7. The download, whole.
        if (!deleteIfPresent(transferFile)) {
            fail(MsgDlgType::Error, "旧ワークファイルが削除出来ません。", mbYes);
            break;
        }
        {
            const tusin::TServerSettings server = tusin::ServerSettingsOf(z5AppInfo::AppInfo);
            std::unique_ptr<net::FtpSession> ftp = net::realTransports().ftpSession(server.options);
            net::FtpLogin login;
            login.server = {client.FRelayHost,
                            z5AppInfo::AppInfo.TusinFtpPort > 0 ? z5AppInfo::AppInfo.TusinFtpPort : kRelayFtpPort};
            login.user = AccInf.WEB_HOLDER;
            login.password = client.FRelayPassword;
            const auto quit = [&] {
                if (!tusin::RunBlocking([&] { return ftp->quit(); }).ok())
                    Clock->Pause(100);
            };
            if (!tusin::RunBlocking([&] { return ftp->connect(login); }).ok()) {
                quit();
                fail(MsgDlgType::Error, Framed("サーバーの接続に失敗しました。"), mbOK);
                break;
            }
            std::int64_t remoteSize = -1;
            const std::string folder = "/" + tusin::AreaParam(area);
            const bool sized = tusin::RunBlocking([&] {
                return ftp->changeFolder(folder).ok() && ftp->size(names.Transfer, remoteSize).ok();
            });
            if (!sized || remoteSize <= 0) {
                quit();
                fail(MsgDlgType::Warning, Framed("ダウンロードファイルが見つかりません。"), mbOK);
                break;
            }
            const net::FtpResult got = tusin::RunBlocking([&] { return ftp->get(names.Transfer, transferFile); });
            // A transfer that ended early is no transfer: the file must be as long as the server's.
            if (!got.ok() || localSize(transferFile) != remoteSize) {
                qCWarning(lcData(), "receive download failed: %s", got.detail.c_str());
                quit();
                deleteIfPresent(transferFile);
                fail(MsgDlgType::Error, Framed("データの受信に失敗しました。"), mbOK);
                break;
            }
            quit();
        }

        // 8. Decryption.
        stepBox(0, true);
        stepBox(1, false);
        WaitBetweenSteps();
        if (!fileHere(transferFile)) {
            fail(MsgDlgType::Error, Framed("受信ファイルが見つかりません。"), mbYes);
            break;
        }
        if (!deleteIfPresent(archiveFile)) {
            fail(MsgDlgType::Error, "旧圧縮ファイルが削除出来ません。", mbYes);
            break;
        }
        const std::string passPhrase = std::string(tusin::kTransferPassPrefix) + password;
        const bool decrypted = tusin::RunBlocking([&] {
            try {
                file_cipher::DecryptFile(transferFile, archiveFile, passPhrase);
                return true;
            } catch (const std::exception&) {
                return false;
            }
        });
        if (!decrypted) {
            fail(MsgDlgType::Error, Framed("暗号解読失敗"), mbYes);
            break;
        }

        // 9. 10. Extraction, Esc swallowed.
        stepBox(1, true);
        stepBox(2, false);
        WaitBetweenSteps();
        if (!fileHere(archiveFile)) {
            fail(MsgDlgType::Error, Framed("解読ファイルが見つかりません。"), mbYes);
            break;
        }
        if (!deleteIfPresent(backupFile)) {
            fail(MsgDlgType::Error, "旧復元ファイルが削除出来ません。", mbYes);
            break;
        }
        const lha::Result extracted =
            tusin::RunArchiverStep([&] { return lha::extractMember(archiveFile, names.Backup, comR); });
        if (extracted != lha::Result::Ok) {
            fail(MsgDlgType::Error, Framed("解凍失敗"), mbYes);
            break;
        }

        // 11. 12. Restore and comparison.
        stepBox(2, true);
        stepBox(3, false);
        WaitBetweenSteps();
        if (!fileHere(backupFile)) {
            fail(MsgDlgType::Error, Framed("解凍ファイルが見つかりません。"), mbYes);
            break;
        }
        if (!RestoreReceived(true)) {
            fail(MsgDlgType::Error, "", mbYes);
            break;
        }
        stepBox(3, true);
        WaitBetweenSteps();

        // 13. The combined-data settings the received data set keeps.
        activateWindow();
        xAnimeProgressDialog1->Close();
        const bool standAlone = ConnectMode == cmStandAlone;
        std::string receivedKind;
        if (!savedKind.empty() && tusin::NeedsReceivedCombinedKind(standAlone, savedKind)) {
            FGassanKbn.clear();
            ReadCombinedDataKind();
            receivedKind = FGassanKbn;
        }
        const tusin::TCombinedWrite write =
            tusin::CombinedSettingsAfterReceive(standAlone, savedKind, savedCount, receivedKind);
        if (write.Write) {
            FGassanKbn = write.Kind;
            FGassanCount = write.Count;
            WriteCombinedDataKind();
            // The write reports its own errors; a data set that holds other values afterwards is no
            // finished receive (one without the settings' rows has nothing to take them).
            FGassanKbn.clear();
            FGassanCount.clear();
            ReadCombinedDataKind();
            if ((!FGassanKbn.empty() && FGassanKbn != write.Kind) ||
                (!FGassanCount.empty() && FGassanCount != write.Count)) {
                failed = true;
                break;
            }
        }
        if (DM->IBTransactionDEF.active())
            fb::commitQuietly(DM->IBTransactionDEF);
        wait.reset();

        // 14. The service hears of the receive.
        if (!cloud) {
            const tusin::TRequestReply reply = tusin::RunBlocking([&] { return client.Request1830(area); });
            if (!reply.time.text.empty()) {
                row[tusin::acReceiveTime] = reply.time.text.substr(0, 16);
                row[tusin::acReceiveTimeText] =
                    tusin::DisplayTime(row[tusin::acReceiveTime], SysDef.WarekiDisp == 1, true);
                grid->SetCellText(area - 1, 5, row[tusin::acReceiveTimeText]);
            }
            if (!reply.ok()) {
                fail(MsgDlgType::Error,
                     tusin::RequestFailureText(tusin::TRequestUse::ReceiveComplete, reply.failure, reply.code), mbOK);
                break;
            }
        } else if (kind == tusin::skCloudReceive && !UpdateCloudTime(client.FAreaUseTime)) {
            fail(MsgDlgType::Error, "ローカルデータの最終更新日付更新エラー", mbOK);
            break;
        }

        // 15.
        if (!cloud)
            ui().messageBox(MsgDlgType::Information, Framed("データ受信処理が終了しました。"), mbYes);
    } while (false);

    // 16. Clean-up.
    if (failed)
        PutBackKeptDatabase();
    else
        DropKeptDatabase();
    if (DM->IBTransactionDEF.active())
        fb::commitQuietly(DM->IBTransactionDEF);
    if (cloud && failed && started) {
        const tusin::TRequestReply reply = tusin::RunBlocking([&] { return client.Request1730(area, 1); });
        if (reply.failure == tusin::TRequestFailure::Code)
            ui().messageBox(MsgDlgType::Error,
                            tusin::RequestFailureText(tusin::TRequestUse::CloudShareFlag, reply.failure, reply.code),
                            mbOK);
    }
    setEnabled(true);
    FKey(12)->setEnabled(true);
    FKey(5)->setEnabled(true);
    SetScreenCursorDefault();
    wait.reset();
    for (const std::string& file : {transferFile, archiveFile, backupFile})
        deleteIfPresent(file);
    return failed;
}

} // namespace zr
