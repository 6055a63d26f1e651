// TfmDataTusin::Execute: the checks every operation kind passes, the steps the automatic kinds share up
// to the server information, the modal list of the relay-server kinds and of the server check, and F12
// of the relay-server list (send and receive).
#include "comm/z5DataTusin.h"

#include "comm/z5DataTusinCloudShare.h"
#include "comm/z5DataTusinRules.h"
#include "comm/z5WaitMess.h"
#include "data/uAccDM.h"
#include "data/uAccFunction.h"
#include "data/uAccFunction2Win.h"
#include "data/uAccFunctionReg.h"
#include "data/uAccRecord.h"
#include "data/uAccSettings.h"
#include "platform/caller_link.h"
#include "platform/log.h"
#include "platform/uiservice.h"
#include "ui/PerfectGrid.h"
#include "ui/xPlButton.h"
#include "ui/z5PlainForm.h"

#include <QCheckBox>
#include <QPlainTextEdit>

namespace zr {

namespace {

constexpr const char* kNoId = "　\r\n通信IDが設定されてません。通信設定で設定して下さい。\r\n ";
constexpr const char* kNoPassword = "　\r\nパスワードが設定されてません。通信設定で設定して下さい。\r\n ";
constexpr const char* kCashBookVersionUp = "現金出納帳バージョンアップ";
constexpr const char* kRelayBox = "中継サーバー情報確認";
constexpr const char* kRelayBoxRunning = "中継サーバー情報確認　実行中";
constexpr int kWaitWidth = 435;
constexpr int kWaitHeight = 194;

// Caption and manual page of the kinds that set them.
struct TKindPage {
    int kind;
    const char* caption;
    const char* page;
};
constexpr TKindPage kPages[] = {{1, "データ送信", "tsusin01.html"},   {2, "データ受信", "tsusin02.html"},
                                {3, "現金出納帳送信", "tsusin06.html"}, {4, "現金出納帳受信", "tsusin07.html"},
                                {5, "マスター送信", "tsusin10.html"},   {8, "サーバー確認", "tsusin09.html"}};

const TKindPage* PageOf(int kind) {
    for (const TKindPage& p : kPages)
        if (p.kind == kind)
            return &p;
    return nullptr;
}

bool WritesHistory(int kind) { return kind >= 3 && kind <= 5; }
bool Combined() { return AccInf.GassanKbn == 1 || AccInf.GassanKbn == 2; }
bool OtherWindowsOpen() { return OnMenuCallback && OnMenuCallback(10, "") > 0; }

} // namespace

std::int32_t TfmDataTusin::Execute(bool Modal) {
    // A receive of an earlier call on this form must not count for this one.
    FReceiveDone = false;
    bool ended = false;
    std::int32_t result = -1;
    try {
        result = ExecuteSteps(Modal, ended);
    } catch (...) {
        if (ended)
            ExecuteEnd();
        throw;
    }
    if (ended)
        ExecuteEnd();
    if (ended && FSyoriType == tusin::skServerCheck && result == 1)
        return ExecuteModal(Modal);
    return result;
}

// Steps 1 to 16. `Ended` tells that the call passed step 8, so the end (step 17) runs. The server check
// answers 1 when it goes on with its list.
std::int32_t TfmDataTusin::ExecuteSteps(bool Modal, bool& Ended) {
    const int kind = FSyoriType;
    SetScreenCursorDefault();
    if (ConnectMode != cmTerminalServer && AccInf.CLOUD_LINE > 0 && kind == tusin::skDataReceive) {
        ui().messageBox(MsgDlgType::Information, "クラウドシェアデータでデータ受信は実行できません。", mbOK);
        return -1;
    }
    if (DM && DM->IBDatabaseDAT.connected()) {
        TAccValue cloudKind;
        uAccFunction::GetAccReg(accreg::CloudKbn, cloudKind);
        FCloudKind = cloudKind.asInteger();
    }
    FBackupFileName = kind < tusin::skCloudReceive ? CommBackupFileName : "vuzaz.fbk";
    FRefreshOnActivate = true;
    FTitleWord = OemKind == 1 ? "データ送受信" : "データ通信";

    if (kind == tusin::skDataSend || kind == tusin::skDataReceive) {
        if (uAccFunction::TrimZenkaku(AccInf.WEB_HOLDER).empty()) {
            ui().messageBox(MsgDlgType::Warning, kNoId, mbOK);
            return -1;
        }
        if (uAccFunction::TrimZenkaku(AccInf.PASWORD).empty()) {
            ui().messageBox(MsgDlgType::Warning, kNoPassword, mbOK);
            return -1;
        }
        return ExecuteModal(Modal);
    }
    if (kind != 7 && OtherWindowsOpen()) {
        ui().messageBox(MsgDlgType::Warning,
                        "　\r\n現在メニュー以外の画面を表示中なので、" + FTitleWord + "処理は行えません。\r\n ", mbOK);
        return -1;
    }
    const int refused = kind == 6 ? 0 : -1;
    if (uAccFunction::TrimZenkaku(AccInf.TusinHolder[1]).empty()) {
        ui().messageBox(MsgDlgType::Warning, kNoId, mbOK);
        return refused;
    }
    if (uAccFunction::TrimZenkaku(AccInf.TusinPassword[1]).empty()) {
        ui().messageBox(MsgDlgType::Warning, kNoPassword, mbOK);
        return refused;
    }

    // From here on every end goes through ExecuteEnd.
    Ended = true;
    SetScreenCursorHourglass();
    if ((kind == 3 || kind == 4 || kind == 5 || kind == tusin::skServerCheck) && HasApprovedJournals()) {
        ui().messageBox(MsgDlgType::Warning,
                        "現在ご利用中のデータは承認済み仕訳が含まれます。\r\n現金出納帳通信処理は行えません。", mbOK);
        return -1;
    }
    if (kind == 3 || kind == 5 || kind == 7 || kind == 9) {
        if ((kind == 3 || kind == 5) && Combined()) {
            ui().messageBox(MsgDlgType::Warning,
                            "現在選択中のデータは合算データのため、現金出納帳の送信処理は行えません。\r\n ", mbOK);
            return -1;
        }
        if (TopLevelWindowExists(kCashBookVersionUp))
            return -1;
        if (ui().messageBox(MsgDlgType::Confirmation, "  \r\n中継サーバーにデータを送信します。\r\n ", mbYes | mbNo) != mrYes)
            return -1;
    }
    if (kind == 4 && Combined()) {
        ui().messageBox(MsgDlgType::Warning,
                        "現在選択中のデータは合算データのため、現金出納帳の受信処理は行えません。\r\n ", mbOK);
        return -1;
    }

    OpenCheckWindow(kRelayBox);
    if (const TKindPage* page = PageOf(kind)) {
        setWindowTitle(QString::fromUtf8(page->caption));
        FHelpFile = page->page;
        if (WritesHistory(kind))
            PutProcRirekiInfo(0);
    }
    if (kind == tusin::skServerCheck)
        NarrowForServerCheck();
    if (DM && DM->AccDatInConnection(1, SysDef.HostName, 0, SysDef.DataDir)) {
        const std::string text =
            "　\r\nこのデータは他のオペレータが使用中です。" + windowTitle().toStdString() + "を開始しますか？\r\n ";
        if (ui().messageBox(MsgDlgType::Confirmation, text, mbYes | mbNo) != mrYes)
            return -1;
    }
    CheckWindowAsksServer(kRelayBox);
    if (!GetServerInfo())
        return 0;
    FWaitMess.reset();
    FMasterReceive = false;
    if (kind == tusin::skServerCheck)
        return 1;
    if (kind == 4 || kind == 6 || kind == 10)
        return CashBookReceive(kind);
    if (kind == 5)
        return MasterSend();
    if (kind == 3 || kind == 7 || kind == 9)
        return CashBookSend(kind);
    return -1;
}

void TfmDataTusin::ExecuteEnd() {
    SetScreenCursorDefault();
    FWaitMess.reset();
    if (const TKindPage* page = PageOf(FSyoriType))
        setWindowTitle(QString::fromUtf8(page->caption));
    if (WritesHistory(FSyoriType))
        PutProcRirekiInfo(1);
}

void TfmDataTusin::OpenCheckWindow(const char* Box3) {
    FWaitMess = std::make_unique<TfmWaitMess>(this);
    FWaitMess->resize(kWaitWidth, kWaitHeight);
    for (int box : {1, 4, 5})
        FWaitMess->CheckBox(box)->setVisible(false);
    FWaitMess->MarkWaiting(3, Box3);
    FWaitMess->show();
    FWaitMess->MarkRunning(2, "認証チェック　実行中");
    WaitBetweenSteps();
}

void TfmDataTusin::CheckWindowAsksServer(const char* Box3) {
    FWaitMess->MarkFinished(2, "認証チェック　終了");
    FWaitMess->MarkRunning(3, (std::string(Box3) + "　実行中").c_str());
    WaitBetweenSteps();
}

void TfmDataTusin::NarrowForServerCheck() {
    const int ppi = logicalDpiX() > 0 ? logicalDpiX() : 96;
    const auto scaled = [ppi](int width) { return uAccFunction2::ScaleByPPI(width, ppi, 96); };
    PerfectGrid1()->SetColWidth(5, 0);
    PerfectGrid1()->resize(scaled(822), PerfectGrid1()->height());
    HintArea()->resize(scaled(822), HintArea()->height());
    FKey(12)->move(scaled(749), FKey(12)->y());
    setFixedWidth(scaled(863));
}

// The list of kinds 1 and 2 (after step 5) and of the server check (after step 17).
std::int32_t TfmDataTusin::ExecuteModal(bool Modal) {
    const int kind = FSyoriType;
    if (!Modal) {
        show();
        return 0;
    }
    if (OtherWindowsOpen()) {
        ui().messageBox(MsgDlgType::Warning,
                        "メニュー以外の処理が開いています。\r全ての処理を閉じてから処理を実行してください。", mbYes);
        return -1;
    }
    if (!InitOK) {
        ui().messageBox(MsgDlgType::Error,
                        windowTitle().toStdString() + "画面の初期化に失敗しました。\r処理を終了します。", mbYes);
        return -1;
    }
    SetFormPosition(0, 0, 0, 0, 0);
    SetupMode(1);
    if (const TKindPage* page = PageOf(kind)) {
        setWindowTitle(QString::fromUtf8(page->caption));
        FHelpFile = page->page;
    }
    exec();
    if (kind == tusin::skDataSend || kind == tusin::skDataReceive)
        return FReceiveDone ? 1 : 0;
    return -1;
}

// F12 of the relay-server list: a send or receive that failed or was refused leaves the list open for
// another try; anything thrown is reported here, since nothing may leave a key handler.
void TfmDataTusin::TransferFromList() {
    const bool send = FSyoriType == tusin::skDataSend;
    try {
        if (!(send ? SendStep() : ReceiveStep()))
            done(mrOk);
    } catch (...) {
        qCWarning(lcComm(), "list transfer failed");
        setEnabled(true);
        if (!send) {
            FKey(12)->setEnabled(true);
            FKey(5)->setEnabled(true);
        }
        ui().messageBox(MsgDlgType::Error,
                        std::string(send ? "送信処理中にエラーになりました。\r\n" : "受信処理中にエラーになりました。\r\n") +
                            tusin::ErrorText(std::current_exception()),
                        mbOK);
        done(mrCancel);
    }
    SetKeyCaptions();
}

} // namespace zr
