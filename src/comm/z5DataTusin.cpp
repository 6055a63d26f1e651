/*
 * A dialog for data communication. It lists relay-server data in an eight-column grid, and routes
 * ESC, each function key and each focus change through handlers that branch on the processing type
 * FSyoriType taken from the plugin parameters. It connects and disconnects the accounting data set
 * through DM, in the folder that OperationFolder picks for that type. Server requests go through a
 * TTusinRequestClient whose context is refilled from AccInf and SysDef before each call. Closing
 * reconnects a disconnected data set and informs the host, and FCloseDisconnect, set along the
 * way, makes FormClose disconnect again.
 */
#include "comm/z5DataTusin.h"

#include "comm/z5DataTusinCloudShare.h"
#include "comm/z5DataTusinRules.h"
#include "comm/z5WaitMess.h"
#include "data/uAccDM.h"
#include "data/uAccDataInfomation.h"
#include "data/uAccFunction2Win.h"
#include "data/uAccRecord.h"
#include "data/uBackupRestoreThread.h"
#include "data/z5AppInfo.h"
#include "platform/fb/transaction.h"
#include "ui/FKeyBar.h"
#include "ui/PerfectGrid.h"
#include "ui/xAnimeProgressDialog.h"
#include "ui/xPlButton.h"
#include "ui/z5HtmlHelp.h"
#include "ui/z5PlainForm.h"
#include "ui_z5DataTusin.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPalette>
#include <QPlainTextEdit>
#include <QScreen>

namespace zr {

namespace {

// Shown by both FormCloseQuery and ConnectDataSet when the connection or the reading of the
// account information fails.
constexpr const char* kConnectFailed = "　\r\nデータの接続に失敗したため、データ選択画面を開きます。\r\n ";

// The relay-server list as the form is created: widths at 96 dots per inch, column 6 without a header
// until the list is filled, column 7 hidden.
struct TGridColumn {
    int width;
    const char* header;
};
// One entry per grid column, matching the eight columns the grid is created with in the
// constructor.
constexpr std::array<TGridColumn, 8> kRelayColumns{{{40, "No."}, {300, "データ名"}, {80, "会計年度"},
                                                   {180, "会計期間"}, {134, "送信日時"}, {134, "受信日時"},
                                                   {85, ""}, {0, ""}}};

} // namespace

void RegisterDataTusin() { RegisterPluginForm<TfmDataTusin>(kDataTusinFormID); }

namespace {

// The hint panel is disabled so that it takes no input; its memo still reads in the text colours of an
// enabled one, as the hint areas of the other forms do, rather than greyed like a disabled control.
void TusinHintInTextColour(QWidget& Memo) {
    QPalette p = Memo.palette();
    // Copies the Active colours into the Disabled group for these four roles, so a disabled memo
    // paints like an active one.
    for (const QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText, QPalette::Base, QPalette::Window})
        p.setColor(QPalette::Disabled, role, p.color(QPalette::Active, role));
    Memo.setPalette(p);
}

} // namespace

// ---- creation and destruction -----------------------------------------------------------------------
TfmDataTusin::TfmDataTusin(QWidget* parent)
    : TBSDI(parent, bsDialog), ui_(std::make_unique<Ui::TfmDataTusin>()) {
    setObjectName(QStringLiteral("fmDataTusin"));
    ui_->setupUi(this);
    // The size that setupUi produced becomes fixed, so the dialog cannot be resized.
    setFixedSize(size());
    TusinHintInTextColour(*ui_->HintArea);
    // FormCreate.
    FCloseDisconnect = false;
    MenuRegister = false;
    FTitleWord = OemKind == 1 ? "データ送受信" : "データ通信";
    FDataInfo = std::make_unique<TDataInfomation>();
    FDataInfo->SetDataPlaceKbn(ConnectMode);
    FDataRows.clear();
    InitMessageInfoRec(FMessageInfo);
    Clock = std::make_unique<tusin::TRealStepClock>();
    xAnimeProgressDialog1 = new TxAnimeProgressDialog(this);
    xAnimeProgressDialog1->setCancelBtnShow(false);

    auto* grid = new TPerfectGrid(8, ui_->pnlClient);
    // PerfectGrid1() looks the grid up by this name, so the name must stay as it is.
    grid->setObjectName(QStringLiteral("PerfectGrid1"));
    grid->setGeometry(16, 24, 956, 257);
    // PrepareGrid finds the grid by name, so it has to run after setObjectName.
    PrepareGrid();
    grid->OnCellGotFocus = [this](int row, int col) { PerfectGrid1CellGotFocus(row, col); };
    grid->OnCellLostFocus = [this](int row, int col) { PerfectGrid1CellLostFocus(row, col); };

    // Every key and every click of the bar goes to the two handlers; other key-ups end at the form.
    FKeyBar& bar = Keys();
    bar.AnyModifiers = true;
    bar.TakeOtherKeys = true;
    // Each handler passes its own button as the sender, because ESCClick and F1Click choose their
    // action by comparing the sender with ESC() and FKey(n).
    bar.On(FKeyBar::Esc, [this] { ESCClick(ESC()); }, true);
    for (const FKeyBar::Key k : {FKeyBar::F1, FKeyBar::F2, FKeyBar::F3, FKeyBar::F4, FKeyBar::F5, FKeyBar::F6,
                                 FKeyBar::F7, FKeyBar::F8, FKeyBar::F12})
        bar.On(
            k,
            [this, button = bar.Button(k)] {
                // A key whose button is disabled or hidden does nothing, as its button would.
                if (button->isEnabled() && button->isVisible())
                    F1Click(button);
            },
            true);
    // Captions are refreshed whenever focus moves to any widget inside this window.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now && now->window() == this)
            CMFocusChanged();
    });

    // The requests' network steps run on the worker, so the wait windows keep painting meanwhile.
    Transports = &tusin::WorkerTransports();
    client_ = std::make_unique<tusin::TTusinRequestClient>(tusin::ServerSettingsOf(z5AppInfo::AppInfo),
                                                           *Transports);
    client_->Hooks.UpdateCloudTime = [this](TDateTime time) { return UpdateCloudTime(time); };
    // F5 and F12 are the delete and transfer keys in F1Click, so the client can stop both.
    client_->Hooks.DisableFKeys = [this] {
        FKey(5)->setEnabled(false);
        FKey(12)->setEnabled(false);
    };
    client_->Hooks.CloseProgress = [this] { xAnimeProgressDialog1->Close(); };

    SetKeyCaptions();
    InitOK = true;
    FReceiveDone = false;
}

TfmDataTusin::~TfmDataTusin() {
    // FormDestroy: the backup thread, when one is left, ends before the form goes.
    if (FBackupThread)
        FBackupThread->wait();
    // Removes the focusChanged connection while the form's members still exist.
    disconnect(qApp, nullptr, this, nullptr);
}

void TfmDataTusin::PrepareGrid() {
    TPerfectGrid* grid = PerfectGrid1();
    grid->FixedBackColor = static_cast<std::uint32_t>(SysDef.ColHeaderColor);
    grid->BackColor = static_cast<std::uint32_t>(SysDef.ClientColor1);
    grid->OddRowBackColor = static_cast<std::uint32_t>(SysDef.ClientColor2);
    grid->FixedBorderColor = 0x808080;
    grid->BorderColor = 0xC0C0C0;
    grid->ThruBorderColor = 0xC0C0C0;
    grid->VoidAreaColor = 0xC0C0C0;
    grid->FocusBorderColor = 0x008000;
    grid->DisabledColor = 0xFF000011;   // the system's grey text
    // A DPI reported as zero or less falls back to 96, which leaves the widths at their design
    // size.
    const int ppi = logicalDpiX() > 0 ? logicalDpiX() : 96;
    for (int col = 0; col < static_cast<int>(kRelayColumns.size()); ++col) {
        // Only column 1, the data name, is left-aligned.
        grid->SetColAlign(col, col == 1 ? TPerfectGrid::TAlign::Left : TPerfectGrid::TAlign::Center);
        grid->SetHeaderAlign(col, TPerfectGrid::TAlign::Center);
        grid->SetColWidth(col, uAccFunction2::ScaleByPPI(kRelayColumns[col].width, ppi, 96));
        grid->SetHeaderText(col, kRelayColumns[col].header);
    }
}

// ---- components ----------------------------------------------------------------------------------
TPerfectGrid* TfmDataTusin::PerfectGrid1() const { return findChild<TPerfectGrid*>(QStringLiteral("PerfectGrid1")); }
QLabel* TfmDataTusin::Label1() const { return ui_->Label1; }
QPlainTextEdit* TfmDataTusin::HintArea() const { return ui_->HintArea; }
TxPlButton* TfmDataTusin::ESC() const { return ui_->ESC; }

// Returns nullptr for 9 to 11 and any other number; callers pass only 1 to 8 and 12.
TxPlButton* TfmDataTusin::FKey(int N) const {
    switch (N) {
    case 1: return ui_->F1;
    case 2: return ui_->F2;
    case 3: return ui_->F3;
    case 4: return ui_->F4;
    case 5: return ui_->F5;
    case 6: return ui_->F6;
    case 7: return ui_->F7;
    case 8: return ui_->F8;
    case 12: return ui_->F12;
    default: return nullptr;
    }
}

// ---- parameters and execution --------------------------------------------------------------------
void TfmDataTusin::SetParams(const std::vector<std::string>& Params) {
    FParams = Params;
    // The processing type that every key, refresh and close step branches on is taken from the
    // parameters here.
    FSyoriType = PluginSyoriType(FParams, FSyoriType);
    FormStyle = ApplyPluginFormStyle(*this, FParams);
}


// ---- show, activate, close -----------------------------------------------------------------------
void TfmDataTusin::FormShow() {
    TBSDI::FormShow();
    // The hourglass stays until FormActivate, which restores the default cursor on each of its
    // paths.
    SetScreenCursorHourglass();
}

void TfmDataTusin::FormActivate() {
    TBSDI::FormActivate();
    TPerfectGrid* grid = PerfectGrid1();
    if (isVisible() && grid->isEnabled())
        grid->setFocus(Qt::OtherFocusReason);
    const int kind = FSyoriType;
    // The server list is reloaded only for the three server-list types and only when
    // FRefreshOnActivate is set.
    if (FRefreshOnActivate &&
        (kind == tusin::skDataSend || kind == tusin::skDataReceive || kind == tusin::skCloudAreaSelect)) {
        RefreshServerInfo();
        if (grid->Rows() == 0) {
            // On an empty list, F12 and F5 are disabled, so no transfer or delete can act on a
            // missing row.
            FKey(12)->setEnabled(false);
            FKey(5)->setEnabled(false);
            SetScreenCursorDefault();
            return;
        }
        const int row = grid->CurRow();
        // Keeps the current row when it is in range, else uses row 0, in column 1. For example,
        // with 3 rows and CurRow 5 the cell becomes row 0.
        grid->SetCurCell(row >= 0 && row < grid->Rows() ? row : 0, 1);
    }
    SetScreenCursorDefault();
}

std::string TfmDataTusin::OperationFolder() const {
    // Local types, below skCloudFirst, work in SysDef.DataDir; cloud types work in FTargetFolder.
    return FSyoriType < tusin::skCloudFirst ? SysDef.DataDir : FTargetFolder;
}

void TfmDataTusin::EndSystemTransaction() {
    if (DM && DM->IBTransactionDEF.active())
        fb::commitQuietly(DM->IBTransactionDEF);
}

void TfmDataTusin::FormCloseQuery(bool& CanClose) {
    // The query never blocks closing; it runs only for its reconnect and host-notification
    // effects.
    CanClose = true;
    if (!DM)
        return;
    if (!DM->IBDatabaseDAT.connected()) {
        const bool connected = DM->fnAccDatConnected(SysDef.HostName, OperationFolder(), 1);
        // Account information is read only when the connection succeeded.
        const bool informed = connected && DM->fnGetAccInfo();
        if (!informed) {
            ui().messageBox(MsgDlgType::Warning, kConnectFailed, mbOK);
            SysDef.DataDir.clear();
        } else {
            // Without the facility definition, FormClose will disconnect the data set again.
            if (!DM->fnGetExistsOpeDefSisetu())
                FCloseDisconnect = true;
            // The hosting menu program, when there is one, shows the data set again.
            if (OnHostDataReset)
                OnHostDataReset(0);
            if (OnHostDataInfo) {
                OnHostDataInfo(0, AccInf.SHOUGOU, AccInf.SITEN, tusin::HostPeriodText(AccInf.KISHU, AccInf.KIMATU));
                std::string facility;
                DM->GetOpeDefSisetu(facility);
                OnHostDataInfo(1, facility, 0, "");
            }
            if (OnHostDataState) {
                OnHostDataState(0, false);
                OnHostDataState(1, false);
            }
        }
    }
    EndSystemTransaction();
}

void TfmDataTusin::FormClose(TCloseAction& Action) {
    bool canClose = true;
    // FormClose runs the query itself and ignores its answer.
    FormCloseQuery(canClose);
    TBSDI::FormClose(Action);
    if (FCloseDisconnect && DM)
        DM->AccDatDisconnect(OperationFolder(), 1, 0);
    // For the area selection types the action becomes caHide, whatever the base class set.
    if (FSyoriType == tusin::skCloudAreaSelect || FSyoriType == tusin::skCloudAreaSelectNextYear)
        Action = caHide;
    SetScreenCursorDefault();
}

// ---- keys ----------------------------------------------------------------------------------------
void TfmDataTusin::ESCClick(QObject* Sender) {
    // A caption of only "ESC:" carries no function text, and then the key does nothing.
    if (Sender != ESC() || ESC()->CaptionA.Caption() == "ESC:")
        return;
    ModalResult = mrCancel;
    // A modal form ends with its result (a click of the button does that itself once it returns).
    if (isVisible() && testAttribute(Qt::WA_ShowModal))
        done(mrCancel);
}

void TfmDataTusin::F1Click(QObject* Sender) {
    if (Sender == FKey(1)) {
        // Help opens only when the F1 caption has text beyond "F1:".
        if (FKey(1)->CaptionA.Caption() != "F1:")
            OpenManualPage(FHelpFile);
        SetKeyCaptions();
        return;
    }
    const int kind = FSyoriType;
    if (Sender == FKey(4)) {
        // F4 releases an area only for cloud types.
        if (kind >= tusin::skCloudFirst)
            ReleaseArea();
        SetKeyCaptions();
        return;
    }
    if (Sender == FKey(5)) {
        // For the four server-list types F5 deletes server data; for any other type it deletes the
        // cash-book data at the grid's current row.
        if (kind == tusin::skDataSend || kind == tusin::skDataReceive || kind == tusin::skCloudAreaSelect ||
            kind == tusin::skCloudAreaSelectNextYear)
            DeleteServerData();
        else
            DeleteCashBookData(PerfectGrid1()->CurRow());
        SetKeyCaptions();
        return;
    }
    if (Sender == FKey(12)) {
        // F12 chooses an area for the selection types and transfers for the types from skDataSend
        // up to skCloudAreaSelect, except skServerCheck. It returns without refreshing the
        // captions.
        if (kind == tusin::skCloudAreaSelect || kind == tusin::skCloudAreaSelectNextYear)
            ChooseArea();
        else if (kind >= tusin::skDataSend && kind < tusin::skCloudAreaSelect && kind != tusin::skServerCheck)
            TransferFromList();
        return;
    }
    // Any other key (F2, F3, F6 to F8) only refreshes the captions.
    SetKeyCaptions();
}

void TfmDataTusin::CMFocusChanged() { SetKeyCaptions(); }

void TfmDataTusin::SetKeyCaptions() {
    // All nine key captions and ESC are overwritten on each call from the table for the current
    // type.
    const tusin::TKeyCaptions k = tusin::KeyCaptionsOf(FSyoriType);
    ESC()->CaptionA.SetCaption(k.ESC);
    const std::pair<int, const std::string*> keys[] = {{1, &k.F1}, {2, &k.F2}, {3, &k.F3}, {4, &k.F4}, {5, &k.F5},
                                                       {6, &k.F6}, {7, &k.F7}, {8, &k.F8}, {12, &k.F12}};
    for (const auto& [n, caption] : keys)
        FKey(n)->CaptionA.SetCaption(*caption);
}

// ---- helpers of the operations -------------------------------------------------------------------
void TfmDataTusin::SetupMode(std::int32_t Value) {
    FSetupValue = Value;
    if (FSyoriType == tusin::skDataReceive) {
        // A receive starts with menu registration off and an empty selection result text.
        MenuRegister = false;
        SysDef.SelectResultText.clear();
    }
    // The area grid is filled for every type except the three server-list types.
    if (FSyoriType != tusin::skDataSend && FSyoriType != tusin::skDataReceive &&
        FSyoriType != tusin::skCloudAreaSelect)
        FillAreaGrid();
    // A form already inside the work area keeps its place.
    if (QScreen* s = screen(); s && s->availableGeometry().contains(frameGeometry()))
        FirstSetup = false;
}

bool TfmDataTusin::ConnectDataSet(bool Keep) {
    if (!DM)
        return false;
    // An existing connection is left alone, and the caller's Keep decides whether that counts as
    // success.
    if (DM->IBDatabaseDAT.connected())
        return Keep;
    bool result = false;
    if (DM->fnAccDatConnected(SysDef.HostName, OperationFolder(), 1)) {
        // A missing facility sets FCloseDisconnect and returns false without a warning. The result
        // is true only when both the account information and the facility are found.
        if (!DM->fnGetAccInfo())
            ui().messageBox(MsgDlgType::Warning, kConnectFailed, mbOK);
        else if (!DM->fnGetExistsOpeDefSisetu())
            FCloseDisconnect = true;
        else
            result = true;
    } else {
        ui().messageBox(MsgDlgType::Warning, kConnectFailed, mbOK);
    }
    // Runs on every path that reached the connect attempt, including the failing ones.
    EndSystemTransaction();
    return result;
}

bool TfmDataTusin::DisconnectDataSet() {
    if (!DM)
        return false;
    // An exception from the disconnect or the commit is reported as false rather than passed on.
    try {
        if (DM->IBDatabaseDAT.connected())
            DM->AccDatDisconnect(OperationFolder(), 1, 0);
        EndSystemTransaction();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void TfmDataTusin::PutDataStatus(const std::string& Folder, byte Status) { FDataInfo->WriteDataStatus(Folder, Status); }

void TfmDataTusin::WaitBetweenSteps() {
    FWaitCount = 1;
    // Records a deadline before pausing Clock for FWaitCount step pauses; FWaitNow holds the time
    // after the pause.
    FWaitUntil = date::now() + FWaitCount * (1.0 / 9000) * 0.05;
    Clock->Pause(FWaitCount * tusin::StepPauseMilliseconds);
    FWaitNow = date::now();
}

// ---- requests ------------------------------------------------------------------------------------
void TfmDataTusin::FillRequestContext() {
    // Refilled before each request, so the request carries the current type, account information
    // and settings.
    tusin::TRequestContext& c = client_->Context;
    c.SyoriType = FSyoriType;
    c.AutoCall = FAutoMode;
    c.OemKind = OemKind;
    c.WarekiDisp = SysDef.WarekiDisp != 0;
    c.WebHolder = AccInf.WEB_HOLDER;
    c.Pasword = AccInf.PASWORD;
    c.EntText = AccInf.ENTTEXT;
    c.Shougou = AccInf.SHOUGOU;
    c.Nendo = AccInf.NENDO;
    c.Kishu = AccInf.KISHU;
    c.Kimatu = AccInf.KIMATU;
    c.VersionMajor = AccInf.VerMajor;
    c.VersionMinor = AccInf.VerMinor1;
    c.CloudLine = AccInf.CLOUD_LINE;
    // The request uses the second entry, index 1, of the communication holder and password lists.
    c.TusinHolder = AccInf.TusinHolder[1];
    c.TusinPasword = AccInf.TusinPassword[1];
}

bool TfmDataTusin::GetServerInfo() {
    // Each request wrapper fills the context first and then hands the call to the client.
    FillRequestContext();
    return client_->GetServerInfo();
}

bool TfmDataTusin::SetCloudShareFlag(int Area, int Share) {
    FillRequestContext();
    return client_->SetCloudShareFlag(Area, Share);
}

bool TfmDataTusin::CheckCloudStart() {
    FillRequestContext();
    return client_->CheckCloudStart();
}

std::string TfmDataTusin::GetVersionText(int Major, int Minor) { return tusin::GetVersionText(Major, Minor); }

} // namespace zr
