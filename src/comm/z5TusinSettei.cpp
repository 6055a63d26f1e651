#include "comm/z5TusinSettei.h"

#include "comm/z5DataTusin.h"
#include "comm/z5TusinSetteiPas.h"
#include "data/uAccConnection.h"
#include "data/uAccDM.h"
#include "data/uAccFunction.h"
#include "data/uAccFunctionReg.h"
#include "data/uAccIBError.h"
#include "data/uAccModes.h"
#include "data/uAccRecord.h"
#include "data/uAccSettings.h"
#include "data/z5AppInfo.h"
#include "platform/fb/error.h"
#include "platform/fb/transaction.h"
#include "platform/service.h"
#include "ui/FKeyBar.h"
#include "ui/xCheckBox.h"
#include "ui/xEdit.h"
#include "ui/xMaskEdit.h"
#include "ui/xPlButton.h"
#include "ui/xRadioButton.h"
#include "ui/z5HtmlHelp.h"
#include "ui/z5PlainForm.h"
#include "ui_z5TusinSettei.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>

#include <algorithm>
#include <QKeyEvent>
#include <QLabel>
#include <QNetworkInformation>
#include <QPlainTextEdit>

namespace zr {

namespace {

constexpr const char* kHint = "通信ＩＤとパスワードは通信相手と同一の設定を行います。\r\nこの設定は、現在利用中のデータのみ有効となります。";
constexpr const char* kCashBookHint = "現金出納帳用の通信ＩＤとパスワードをセットします。\r\nこの設定は、現在利用中のデータのみ有効となります。";
constexpr const char* kCloudHint = "クラウドシェアを利用する場合は「利用する」を選び、通信IDとパスワードを設定してクラウドシェア領域を選択します。";
constexpr const char* kNoArea = "領域選択：　　 No. --";
constexpr const char* kAreaPrefix = "領域選択：　　 No. ";
constexpr const char* kIdRule = "通信ＩＤを設定する場合はスペース無しの英数12桁で入力して下さい。(-を含めると14桁)";
constexpr const char* kSetteiConnectFailed = "　\r\nデータの接続に失敗したため、データ選択画面を開きます。\r\n ";
constexpr const char* kSetteiOwnConnectFailed = "ユーザーデータベースの接続処理に失敗しました。\rDBファイルが削除、破損 または "
                                          "使用中の可能性がありますので接続パスを確認して下さい。";
// The product word in front of the cloud analysis switch.
constexpr const char* kProductWord = "コルベル";

// Each mode's position of the ID and password rows: mode 2 moves only the left edges, the cloud-share
// modes move the rows down under the two radio buttons.
struct TPlace {
    const char* control;
    int left2, top5, left5;
};
constexpr TPlace kPlaces[] = {{"Label1", 55, 74, 51},       {"txtConID", 128, 68, 132}, {"Label3", 130, 96, 137},
                              {"Label2", 260, 74, 265},     {"Label4", 41, 134, 51},    {"txtConPasswd", 128, 130, 132},
                              {"Label6", 130, 159, 137},    {"Label7", 197, 134, 203}};

std::string trimmedSetting(const std::string& s) {
    const auto b = s.find_first_not_of(' ');
    if (b == std::string::npos)
        return {};
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

void keepSetteiExampleRightOf(const QWidget& Edit, QWidget& Example) {
    const int left = Edit.geometry().right() + 5;
    if (Example.x() < left)
        Example.move(left, Example.y());
}

bool OtherWindowsOpen() { return OnMenuCallback && OnMenuCallback(10, "") > 0; }

// The ID edit is wide enough for a whole ID in its 16-pixel font (none of it scrolled out of sight), and
// the example to its right keeps clear of it.
void fitSetteiIdEdit(QLineEdit& Edit, QWidget& Example) {
    const QFontMetrics fm(Edit.font());
    int text = 0;
    for (const char* sample : {"RELA-1234-5678", "abcd-1234-5678"})
        text = std::max(text, fm.horizontalAdvance(QString::fromLatin1(sample)));
    QStyleOptionFrame opt;
    opt.initFrom(&Edit);
    opt.lineWidth = Edit.hasFrame() ? Edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, &Edit) : 0;
    const QRect inner = Edit.style()->subElementRect(QStyle::SE_LineEditContents, &opt, &Edit);
    const QMargins m = Edit.textMargins();
    // Two pixels either side of the text and one for the cursor, as the edit draws them.
    const int chrome = Edit.width() - inner.width() + m.left() + m.right() + 2 * 2 + 1;
    if (text + chrome > Edit.width())
        Edit.resize(text + chrome, Edit.height());
    keepSetteiExampleRightOf(Edit, Example);
}

} // namespace

void RegisterTusinSettei() { RegisterPluginForm<TfrmTusinSettei>(kTusinSetteiFormID); }

// ---- rules ----------------------------------------------------------------------------------------
namespace tusin {

std::string IdForDisplay(const std::string& Stored) {
    if (uAccFunction::DeleteAllSpace(Stored).size() != 12 || Stored.size() < 12)
        return {};
    return Stored.substr(0, 4) + "-" + Stored.substr(4, 4) + "-" + Stored.substr(8, 4);
}

bool IdComplete(const std::string& Text) { return uAccFunction::DeleteAllSpace(Text).size() == 14; }

std::string IdForStorage(const std::string& Text) {
    std::string padded = Text;
    padded.resize(14, ' ');
    return padded.substr(0, 4) + padded.substr(5, 4) + padded.substr(10, 4);
}

TSetteiPage SetteiPageOf(std::int32_t Mode, std::int32_t Connection) {
    if (Mode == 2)
        return {"現金出納帳通信設定", "tsusin08.html"};
    if ((Mode == 5 || Mode == 6) && Connection != cmTerminalServer)
        return {"クラウドシェア設定", "cloudshare.html"};
    return {"通信設定", "tsusin05.html"};
}

std::string VelmoraLoginUrl(const z5AppInfo::TAppInfoRec& Info) {
    if (!Info.VelmoraLoginUrl.empty())
        return Info.VelmoraLoginUrl;
    const std::string& server = Info.WebVelmoraServer;
    return "https://" + server.substr(0, server.find(':')) + "/";
}

} // namespace tusin

bool TNetworkInformationState::Connected() {
    if (!QNetworkInformation::instance() && !QNetworkInformation::loadDefaultBackend())
        return true;
    const QNetworkInformation::Reachability r = QNetworkInformation::instance()->reachability();
    return r != QNetworkInformation::Reachability::Disconnected && r != QNetworkInformation::Reachability::Local;
}

// ---- creation -------------------------------------------------------------------------------------
TfrmTusinSettei::TfrmTusinSettei(QWidget* parent)
    : TBSDI(parent, bsDialog), ui_(std::make_unique<Ui::TfrmTusinSettei>()) {
    setObjectName(QStringLiteral("frmTusinSettei"));
    ui_->setupUi(this);
    // FormCreate.
    // The memo holds the dialog's own texts (this one, the cash-book and cloud-share ones); no control
    // has a hint of its own, so the focus-hint handling is not given the memo, which it would blank.
    ui_->HintArea->setPlainText(QString::fromUtf8(kHint).replace("\r\n", "\n"));
    ProcRirekiSave = true;
    MenuRegister = true;
    SkipScreenCheck = false;
    FormSizeSave = false;
    AccInfoRefresh = true;

    ui_->txtConID->SetEditMask("aaaa-aaaa-aaaa;1;_");
    ui_->txtConID->setMaxLength(14);
    ui_->txtConID->setAttribute(Qt::WA_InputMethodEnabled, false);
    QFont idFont = ui_->txtConID->font();
    idFont.setPixelSize(16);
    ui_->txtConID->setFont(idFont);
    fitSetteiIdEdit(*ui_->txtConID, *ui_->Label2);
    ui_->txtConPasswd->setMaxLength(6);
    ui_->txtConPasswd->SetImeMode(imDisable);
    // The password may be pasted; the blank check on leaving the edit catches what the keys cannot.
    ui_->txtConPasswd->KillPaste = false;
    ui_->txtConID->installEventFilter(this);
    ui_->txtConPasswd->installEventFilter(this);

    // The cloud controls show in the modes that use them (ArrangeControls).
    ui_->xURLButton->CaptionA.SetCaption("ログイン画面を表示");
    ui_->xURLButton->OnClick = [this](QObject*) { xURLButtonClick(); };
    ui_->btnKyouyu->CaptionA.SetCaption("クラウドシェア領域を選択");
    ui_->btnKyouyu->OnClick = [this](QObject*) { btnKyouyuClick(); };
    for (QWidget* w : std::initializer_list<QWidget*>{ui_->xURLButton, ui_->RadioButton1, ui_->RadioButton2,
                                                       ui_->Label5, ui_->btnKyouyu})
        w->setVisible(false);

    ui_->ESC->CaptionA.SetCaption("ESC:ｷｬﾝｾﾙ");
    ui_->F1->CaptionA.SetCaption("F1:ヘルプ");
    ui_->F12->CaptionA.SetCaption("F12:閉じる");
    FKeyBar& bar = Keys();
    bar.On(FKeyBar::Esc, [this] { ESCClick(); }, true);
    bar.On(FKeyBar::F1, [this] { F1Click(F1()); }, true);
    bar.On(FKeyBar::F12, [this] { F1Click(F12()); }, true);

    setFixedSize(size());
    InitOK = true;
}

TfrmTusinSettei::~TfrmTusinSettei() = default;

// ---- components -----------------------------------------------------------------------------------
TxMaskEdit* TfrmTusinSettei::txtConID() const { return ui_->txtConID; }
TxEdit* TfrmTusinSettei::txtConPasswd() const { return ui_->txtConPasswd; }
QCheckBox* TfrmTusinSettei::CheckBox1() const { return ui_->CheckBox1; }
TxPlButton* TfrmTusinSettei::xURLButton() const { return ui_->xURLButton; }
TxRadioButton* TfrmTusinSettei::RadioButton1() const { return ui_->RadioButton1; }
TxRadioButton* TfrmTusinSettei::RadioButton2() const { return ui_->RadioButton2; }
QLabel* TfrmTusinSettei::Label5() const { return ui_->Label5; }
TxPlButton* TfrmTusinSettei::btnKyouyu() const { return ui_->btnKyouyu; }
QPlainTextEdit* TfrmTusinSettei::HintArea() const { return ui_->HintArea; }
TxPlButton* TfrmTusinSettei::ESC() const { return ui_->ESC; }
TxPlButton* TfrmTusinSettei::F1() const { return ui_->F1; }
TxPlButton* TfrmTusinSettei::F12() const { return ui_->F12; }

std::string TfrmTusinSettei::IdText() const {
    std::string text = ss(ui_->txtConID->displayText());
    for (char& c : text)
        if (c == '_')
            c = ' ';
    return text;
}

// ---- parameters and start -------------------------------------------------------------------------
void TfrmTusinSettei::SetParams(const std::vector<std::string>& Params) {
    FParams = Params;
    FSyoriType = PluginSyoriType(FParams, FSyoriType);
    FormStyle = ApplyPluginFormStyle(*this, FParams);
}

std::int32_t TfrmTusinSettei::Execute(bool Modal) {
    if (FSyoriType == 1 && ConnectMode != cmTerminalServer && AccInf.CLOUD_LINE != 0)
        ui().messageBox(MsgDlgType::Information, "クラウドシェアデータでは、通信ID及びパスワードは変更できません。", mbOK);
    const tusin::TSetteiPage page = tusin::SetteiPageOf(FSyoriType, ConnectMode);
    setWindowTitle(QString::fromUtf8(page.Caption));
    FHelpFile = page.Page;
    if (FSyoriType == 2) {
        // A failed connection has been reported; the exchange is refused as for approved entries.
        const std::optional<bool> approved = ExistsShoninSiwake();
        if (!approved)
            return -1;
        if (*approved) {
            ui().messageBox(MsgDlgType::Warning,
                            "現在ご利用中のデータは承認済み仕訳が含まれます。\r\n現金出納帳通信処理は行えません。", mbOK);
            return -1;
        }
        ui_->HintArea->setPlainText(QString::fromUtf8(kCashBookHint).replace("\r\n", "\n"));
    }
    if (!Modal) {
        show();
        return 1;
    }
    if (!SkipScreenCheck && OtherWindowsOpen()) {
        ui().messageBox(MsgDlgType::Warning,
                        "メニュー以外の処理が開いています。\r全ての処理を閉じてから処理を実行してください。", mbYes);
        return -1;
    }
    if (!InitOK) {
        ui().messageBox(MsgDlgType::Error, windowTitle().toStdString() + "画面の初期化に失敗しました。\r処理を終了します。",
                        mbYes);
        return -1;
    }
    SetFormPosition(0, 0, 0, 0, 0);
    Setup(true);
    return exec();
}

void TfrmTusinSettei::Setup(bool) {
    LoadSettei();
    FirstSetup = false;
}

// ---- loading --------------------------------------------------------------------------------------
void TfrmTusinSettei::LoadSettei() {
    if (DM) {
        fb::Transaction transaction(DM->IBDatabaseDAT);
        fb::Statement sql(DM->IBDatabaseDAT, transaction);
        try {
            fb::inTransaction(transaction, sql, [&] {
                sql.setSql(FSyoriType == 2 ? "SELECT PASWORD,HOLDER FROM TUSIN_ID  WHERE REC=:REC "
                                           : "SELECT PASWORD,WEB_HOLDER FROM ACCDEF1  WHERE REC=:REC ");
                sql.setInteger("REC", 1);
                sql.open();
                if (!sql.eof()) {
                    ui_->txtConPasswd->setText(qs(sql.field("PASWORD").asString()));
                    FSavedConPasswd = ss(ui_->txtConPasswd->text());
                    ui_->txtConID->setText(
                        qs(tusin::IdForDisplay(sql.field(FSyoriType == 2 ? "HOLDER" : "WEB_HOLDER").asString())));
                    FSavedConID = IdText();
                }
                sql.close();
            });
        } catch (const std::exception& e) {
            uAccFunction::ReportError(e, "TUSIN_ID", "通信設定", true);
        }
    }
    ArrangeControls();
    SetScreenCursorDefault();
}

void TfrmTusinSettei::ArrangeControls() {
    const auto place = [this](auto member) {
        for (const TPlace& p : kPlaces)
            if (auto* w = findChild<QWidget*>(QString::fromLatin1(p.control)))
                member(*w, p);
    };
    if (OemKind == 1) {
        // That variant has no cloud controls in any mode.
        ui_->CheckBox1->setVisible(false);
        ui_->xURLButton->setVisible(false);
        return;
    }
    if (FSyoriType == 2) {
        ui_->CheckBox1->setVisible(false);
        ui_->xURLButton->setVisible(false);
        setFixedWidth(618);
        place([](QWidget& w, const TPlace& p) { w.move(p.left2, w.y()); });
        keepSetteiExampleRightOf(*ui_->txtConID, *ui_->Label2);
        return;
    }
    if (FSyoriType >= 5) {
        ui_->CheckBox1->setVisible(false);
        ui_->xURLButton->setVisible(false);
        for (QWidget* w : std::initializer_list<QWidget*>{ui_->RadioButton1, ui_->RadioButton2, ui_->Label5,
                                                           ui_->btnKyouyu})
            w->setVisible(true);
        place([](QWidget& w, const TPlace& p) { w.move(p.left5, p.top5); });
        keepSetteiExampleRightOf(*ui_->txtConID, *ui_->Label2);
        TxRadioButton* on = FCloudLine != 0 ? ui_->RadioButton1 : ui_->RadioButton2;
        ui_->Label5->setText(FCloudLine != 0 ? qs(kAreaPrefix + std::to_string(FCloudLine)) : qs(kNoArea));
        if (FSyoriType == 6)
            on = ui_->RadioButton1;
        on->setChecked(true);
        on->setFocus(Qt::OtherFocusReason);
        ui_->HintArea->setPlainText(qs(kCloudHint));
        return;
    }
    ui_->CheckBox1->setText(qs(std::string(kProductWord) + "経営ベルモラ（クラウド）へ送信する"));
    ui_->CheckBox1->setVisible(true);
    ui_->xURLButton->setVisible(true);
    try {
        TAccValue value;
        uAccFunction::GetAccReg(accreg::CloudKbn, value);
        FTusinCloudKubun = value.asInteger();
    } catch (const std::exception& e) {
        uAccFunction::ReportError(e, "ACCREG", "通信設定", true);
    }
    ui_->CheckBox1->setChecked(FTusinCloudKubun != 0);
    if (FSyoriType == 1 && ConnectMode != cmTerminalServer && AccInf.CLOUD_LINE != 0) {
        ui_->txtConID->setEnabled(false);
        ui_->txtConPasswd->setEnabled(false);
    }
}

// ---- keys and buttons -----------------------------------------------------------------------------
void TfrmTusinSettei::ESCClick() {
    if (FSyoriType >= 5) {
        FCancelled = true;
        done(mrCancel);
    }
    ui_->txtConPasswd->setText(qs(FSavedConPasswd));
    ui_->txtConID->setText(qs(FSavedConID));
}

void TfrmTusinSettei::F1Click(QObject* Sender) {
    if (Sender == ui_->F12) {
        F12Click();
        return;
    }
    if (Sender == ui_->F1)
        OpenManualPage(FHelpFile);
}

void TfrmTusinSettei::F12Click() {
    if (FSyoriType >= 5) {
        FCancelled = false;
        if (FOldCloudLine != 0 && ui_->RadioButton2->isChecked()) {
            if (ui().messageBox(MsgDlgType::Confirmation, "クラウドシェアを解除します。よろしいですか？", mbYes | mbNo) != mrYes) {
                ui_->RadioButton2->setFocus(Qt::OtherFocusReason);
                return;
            }
            FCloudLine = 0;
            FNewCloudLine = 0;
        }
        if (!FIdSaved && IdText() != FSavedConID)
            ClearArea();
    }
    done(mrOk);
}

void TfrmTusinSettei::ClearArea() {
    ui_->Label5->setText(qs(kNoArea));
    FCloudLine = 0;
}

void TfrmTusinSettei::txtConIDExit() {
    // An area belongs to one ID.
    if (IdText() != FSavedConID)
        ClearArea();
}

void TfrmTusinSettei::txtConPasswdExit() { tusin::RefuseBlankPassword(*ui_->txtConPasswd, inExit_); }

bool TfrmTusinSettei::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui_->txtConID || watched == ui_->txtConPasswd) {
        if (event->type() == QEvent::KeyPress) {
            // txtConIDKeyPress, shared by both edits.
            if (tusin::EntryKeyRefused(*static_cast<QKeyEvent*>(event)))
                return true;
        } else if (event->type() == QEvent::FocusOut) {
            // Only the focus moving on to another control of the dialog leaves an edit; a box, another
            // window or the dialog closing does not.
            QWidget* next = QApplication::focusWidget();
            if (next && next != watched && next->window() == this) {
                if (watched == ui_->txtConID)
                    txtConIDExit();
                else
                    txtConPasswdExit();
            }
        }
    }
    return TBSDI::eventFilter(watched, event);
}

// ---- closing --------------------------------------------------------------------------------------
void TfrmTusinSettei::FormCloseQuery() {
    if (FSyoriType >= 5 && FCancelled)
        return;
    const std::string id = tusin::IdForStorage(IdText());
    const std::string password = ss(ui_->txtConPasswd->text());
    if (FSyoriType == 5 && !ui_->RadioButton1->isChecked()) {
        FCloudLine = 0;
        FNewCloudLine = 0;
        FCloudSend = true;
    }
    if (DM) {
        fb::Transaction transaction(DM->IBDatabaseDAT);
        fb::Statement sql(DM->IBDatabaseDAT, transaction);
        try {
            fb::inTransaction(transaction, sql, [&] {
                if (FSyoriType == 2) {
                    sql.setSql("UPDATE TUSIN_ID SET PASWORD=:PASWORD,HOLDER=:HOLDER WHERE REC=:REC ");
                    sql.setString("HOLDER", trimmedSetting(id));
                } else if (FSyoriType == 5) {
                    sql.setSql("UPDATE ACCDEF1 SET PASWORD=:PASWORD,WEB_HOLDER=:WEB_HOLDER,CLOUD_LINE=:CLOUD_LINE "
                               "WHERE REC=:REC ");
                    sql.setString("WEB_HOLDER", id);
                    sql.setInteger("CLOUD_LINE", FCloudLine);
                } else {
                    sql.setSql("UPDATE ACCDEF1 SET PASWORD=:PASWORD,WEB_HOLDER=:WEB_HOLDER WHERE REC=:REC ");
                    sql.setString("WEB_HOLDER", id);
                }
                sql.setString("PASWORD", password);
                sql.setInteger("REC", 1);
                sql.execute();
            });
            // The copies change only once the values are in the database.
            if (FSyoriType == 2) {
                AccInf.TusinPassword[1] = password;
                AccInf.TusinHolder[1] = trimmedSetting(id);
            } else {
                AccInf.PASWORD = password;
                AccInf.WEB_HOLDER = id;
            }
        } catch (const std::exception& e) {
            uAccFunction::ReportError(e, "TUSIN_ID", "クラウドシェア通信設定", true);
        }
    }
    if (FSyoriType == 1 && OemKind != 1) {
        FTusinCloudKubun = ui_->CheckBox1->isChecked() ? 1 : 0;
        try {
            uAccFunction::PutAccReg(accreg::CloudKbn, TAccValue::Text(std::to_string(FTusinCloudKubun)));
        } catch (const std::exception& e) {
            uAccFunction::ReportError(e, "ACCREG", "通信設定", true);
        }
    }
}

void TfrmTusinSettei::FormClose(TCloseAction& Action) {
    FormCloseQuery();
    TBSDI::FormClose(Action);
    if (FSyoriType == 6 && FCloudLine == 0 &&
        ui().messageBox(MsgDlgType::Confirmation, "クラウドシェア領域を選択してください。\r\n選択せずに、画面を閉じますか？",
                        mbYes | mbNo) != mrYes) {
        Action = caNone;
        ui_->btnKyouyu->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (!tusin::IdComplete(IdText()) &&
        ui().messageBox(MsgDlgType::Confirmation,
                        std::string(kIdRule) +
                            "\r\n通信ＩＤが設定されていないため中継サーバーを使ったデータの送受信はできません。\r\n通信設定を終了しますか？",
                        mbYes | mbNo) != mrYes) {
        Action = caNone;
        ui_->txtConID->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (FSyoriType >= 5)
        Action = caHide;
}

// ---- area selection and login page ----------------------------------------------------------------
void TfrmTusinSettei::btnKyouyuClick() {
    if (!ui_->RadioButton1->isChecked()) {
        ui().messageBox(MsgDlgType::Information, "「クラウドシェアを利用する」を選択してください。", mbOK);
        return;
    }
    if (!tusin::IdComplete(IdText())) {
        ui().messageBox(MsgDlgType::Information, kIdRule, mbOK);
        return;
    }
    const std::string password = ss(ui_->txtConPasswd->text());
    if (trimmedSetting(password).empty()) {
        ui().messageBox(MsgDlgType::Information, "「パスワード」が入力されていません。", mbOK);
        return;
    }
    // The list asks the service with the ID and password the data set holds: they are stored first.
    const std::string id = tusin::IdForStorage(IdText());
    if (DM) {
        fb::Transaction transaction(DM->IBDatabaseDAT);
        fb::Statement sql(DM->IBDatabaseDAT, transaction);
        try {
            fb::inTransaction(transaction, sql, [&] {
                sql.setSql("UPDATE ACCDEF1 SET PASWORD=:PASWORD,WEB_HOLDER=:WEB_HOLDER WHERE REC=:REC ");
                sql.setString("PASWORD", password);
                sql.setString("WEB_HOLDER", id);
                sql.setInteger("REC", 1);
                sql.execute();
            });
            AccInf.PASWORD = password;
            AccInf.WEB_HOLDER = id;
        } catch (const std::exception& e) {
            uAccFunction::ReportError(e, "TUSIN_ID", "クラウドシェア通信ID", true);
        }
    }
    FIdSaved = true;

    bool selected = false;
    std::int32_t area = 0;
    std::string areaName;
    {
        const std::unique_ptr<TfmDataTusin> list = std::make_unique<TfmDataTusin>(this);
        if (PrepareAreaList)
            PrepareAreaList(*list);
        if (FSyoriType == 5)
            list->CloudShareAreaSelect(FDataPath);
        else
            list->CloudShareAreaSelectNextYear(FDataPath);
        selected = list->AreaSelected();
        area = list->SelectedArea();
        areaName = list->SelectedAreaName();
    }
    FCloudSend = trimmedSetting(areaName).empty();
    if (!selected)
        return;
    FCloudLine = area;
    FNewCloudLine = area;
    F12Click();
}

bool TfrmTusinSettei::IsInternetConnected() {
    try {
        IInternetState* state = Service<IInternetState>::find();
        if (state)
            return state->Connected();
        TNetworkInformationState network;
        return network.Connected();
    } catch (...) {
        return false;
    }
}

void TfrmTusinSettei::xURLButtonClick() {
    SetScreenCursorHourglass();
    if (!IsInternetConnected())
        ui().messageBox(MsgDlgType::Warning, "インターネットに接続されていません。", mbOK);
    else
        HyperlinkNavigate(tusin::VelmoraLoginUrl(z5AppInfo::AppInfo));
    SetScreenCursorDefault();
}

// ---- the data set ---------------------------------------------------------------------------------
std::optional<bool> TfrmTusinSettei::ExistsShoninSiwake() {
    try {
        IBDatabaseDAT.disconnect();
        OpenDatabase(IBDatabaseDAT, TDM::DatabaseName(SysDef.HostName, SysDef.DataDir, DataDbFileName));
    } catch (const std::exception& e) {
        uAccFunction::ReportError(e, "Bunsan DatConnected", kSetteiOwnConnectFailed, false);
        return std::nullopt;
    }
    bool result = false;
    try {
        result = AnyApprovedJournal(IBTransaction1, IBSQL3);
    } catch (const std::exception& e) {
        uAccFunction::ReportError(e, "SIWAKE_VIEW", "基本情報の取得に失敗しました。\r", true);
        result = false;
    }
    IBDatabaseDAT.disconnect();
    return result;
}

std::int32_t TfrmTusinSettei::CloudShareSettei(const std::string& DataPath) {
    if (DataPath.empty())
        return 1;
    FCancelled = true;
    FIdSaved = false;
    FDataPath = DataPath;
    if (ConnectMode != cmStandAlone && DM && DM->AccDatInConnection(1, SysDef.HostName, 0, FDataPath)) {
        ui().messageBox(MsgDlgType::Information, "このデータは他のオペレータが使用中です。 ", mbOK);
        return 9;
    }
    if (!OpenSetteiData()) {
        ui().messageBox(MsgDlgType::Warning, "データに接続できません。", mbOK);
        CloseSetteiData();
        return 9;
    }
    FOldCloudLine = AccInf.CLOUD_LINE;
    FCloudLine = AccInf.CLOUD_LINE;
    FNewCloudLine = AccInf.CLOUD_LINE;
    FSyoriType = 5;
    FCloudSend = false;
    Execute(true);
    FNewCloudLine = FCloudLine;
    CloseSetteiData();
    return FCancelled ? 9 : 0;
}

bool TfrmTusinSettei::OpenSetteiData() {
    if (!DM)
        return false;
    bool opened = true;
    if (!DM->IBDatabaseDAT.connected()) {
        const bool read = DM->fnAccDatConnected(SysDef.HostName, FDataPath, 0) && DM->fnGetAccInfo();
        if (!read) {
            ui().messageBox(MsgDlgType::Warning, kSetteiConnectFailed, mbOK);
            SysDef.DataDir.clear();
            opened = false;
        } else {
            opened = DM->fnGetExistsOpeDefSisetu();
        }
    }
    fb::commitQuietly(DM->IBTransactionDEF);
    return opened;
}

bool TfrmTusinSettei::CloseSetteiData() {
    try {
        if (DM && DM->IBDatabaseDAT.connected())
            DM->AccDatDisconnect(FDataPath, 0, 0);
        if (DM)
            fb::commitQuietly(DM->IBTransactionDEF);
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace zr
