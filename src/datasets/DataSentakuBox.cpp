/*
 * Shows the data sets of a data place in a grid and lets the operator choose, search, share and
 * inspect them. FormCreate sets up state, companion objects and the grid layout. SetParams turns
 * plug-in lines into SyoriType and parameter conditions, and modal Execute runs PrepareSyoriType
 * and then InitDataList: the operator's stored conditions are merged with the parameters,
 * LoadDataList takes the rows from DataListCtl into DataList, the filter leaves indices into it in
 * DispList, and FillGrid draws them. Each grid row is tied back to its entry, and for a member to
 * its place in CHILDLIST, through RowRefs, which the row helpers and the commands read. Closing
 * runs done, then FormCloseQuery, then FormClose, which stores the sort and the place.
 */
#include "datasets/DataSentakuBox.h"
#include "comm/z5TusinSettei.h"
#include "platform/text.h"
#include "platform/log.h"
#include "ui_DataSentakuBox.h"

#include "data/uAccDM.h"
#include "data/uAccFunction.h"
#include "data/uAccFunction2.h"
#include "data/uAccFunction2Folder.h"
#include "data/uAccFunction2Win.h"
#include "datasets/CloudShareIO.h"
#include "datasets/DataListKensakuBox.h"
#include "datasets/DataSentakuBoxRows.h"
#include "datasets/DataSentakuRules.h"
#include "datasets/SentakuPictures.h"
#include "datasets/DataSentakuListCtlText.h"
#include "datasets/PrDataList.h"
#include "ui/PerfectGrid.h"
#include "platform/uiservice.h"
#include "ui/xAnimeProgressDialog.h"
#include "ui/xComboBox.h"
#include "ui/xEdit.h"
#include "ui/xPlButton.h"
#include "ui/z5MessageDlg.h"
#include "ui/z5MessageDlg2.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <stdexcept>

namespace zr {

namespace col = sentakucol;
using catalogue::toIntDef;
using catalogue::upperAscii;

namespace {

// Thrown by SetSyoriType for a value above 5.
constexpr const char* kRangeError = "処理タイプに範囲外の値が設定されました。";
// Replaces the grid's hint while a copy waits for its destination (the key bar's PasteHint).
constexpr const char* kPasteHint = "貼り付け先を選択して［F2］を押します。|貼り付け先を選択して［F2］を押します。\r\n"
                                   "ｺﾋﾟｰ処理を中断する場合は［ESC］を押します。";
// Colours in the numeric form the grid takes: kRed is the back of a row that has a damage status
// text, kGrey the text of a row whose database needs updating, and the two server colours take the
// place of the odd-row and focus colours when ConnectMode is not 0.
constexpr std::uint32_t kRed = 0x0000FF;
constexpr std::uint32_t kGrey = 0x808080;
constexpr std::uint32_t kServerFocusColor = 0x804000;
constexpr std::uint32_t kServerOddRowColor = 0xFFF0E1;

// The framework's list colours: back, odd rows, focus.
struct ListColorSet {
    std::uint32_t Back, OddRow, Focus;
};
// Back, odd-row and focus colours; OemKind 1 and 2 get a set of their own.
ListColorSet ListColors() {
    if (OemKind == 1 || OemKind == 2)
        return {0xFFFFFF, 0xF2FFEE, 0x008000};
    return {0xFFFFFF, 0xE1F0FF, 0x246BFF};
}

// "%d 期" and "%d.%d.%d" of a row, written without a format string: the list writes them for every row.
std::string nendoText(std::int32_t n) {
    char buf[24];
    char* end = std::to_chars(buf, buf + sizeof buf, n).ptr;
    std::string out(buf, end);
    return out.append(" 期");
}
// Each number is given at most 12 bytes of the 48, and an int32 needs at most 11, so the three
// parts and two dots always fit. Worked example: 11, 0, 1 gives "11.0.1".
std::string versionText(std::int32_t a, std::int32_t b, std::int32_t c) {
    char buf[48];
    char* p = std::to_chars(buf, buf + 12, a).ptr;
    *p++ = '.';
    p = std::to_chars(p, p + 12, b).ptr;
    *p++ = '.';
    p = std::to_chars(p, p + 12, c).ptr;
    return std::string(buf, p);
}

bool sameTextAscii(const std::string& a, const std::string& b) { return text::equalsIgnoreCaseAscii(a, b); }

// Rows carrying one of these two names show no year or period (see SetGridRow).
bool isFreeAreaName(const std::string& Name) { return Name == KyoyuFreeAreaName || Name == KyoyuNewAreaName; }

// A line "Name=…" is present (its value may be empty).
bool hasParam(const std::vector<std::string>& Params, const std::string& Name) {
    for (const std::string& line : Params) {
        const auto eq = line.find('=');
        if (sameTextAscii(line.substr(0, eq), Name))
            return true;
    }
    return false;
}

// The grid's pictures, drawn by the program: blank, lock, shared data; no cloud, cloud.
QPixmap blankPicture() { return sentakupics::Blank(); }
// Index 1 of ImageList1, drawn over a copy of the blank picture; FillGrid and SetGridRow pick
// pictures by their index.
QPixmap lockPicture() {
    QPixmap p = blankPicture();
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(QPen(QColor(120, 90, 0), 2));
    g.drawArc(QRect(4, 1, 8, 9), 0, 180 * 16);
    g.drawLine(4, 5, 4, 7);
    g.drawLine(12, 5, 12, 7);
    g.fillRect(QRect(2, 7, 12, 8), QColor(220, 170, 30));
    return p;
}
QPixmap sharedPicture() {
    QPixmap p = blankPicture();
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(QPen(QColor(0, 70, 160), 1));
    g.setBrush(QColor(90, 150, 230));
    g.drawRect(QRect(1, 2, 13, 8));
    g.drawLine(8, 10, 8, 13);
    g.drawLine(3, 14, 13, 14);
    return p;
}

} // namespace

void RegisterDataSentakuBox() { RegisterPluginForm<TDataSentakuBox>(kDataSentakuFormID); }

// ---- creation ----------------------------------------------------------------------------------------

TDataSentakuBox::TDataSentakuBox(QWidget* parent) : TSentakuListBox(parent), ui_(new Ui::TDataSentakuBox) {
    // FormCreate reads the control pointers that buildControls sets, so the build callback has to
    // run before the create callback.
    setObjectName("DataSentakuBox");
    createListBox(
        "TDataSentakuBox",
        [this] {
            ui_->setupUi(this);
            buildControls();
        },
        [this] { FormCreate(); });
}

// Releases the grid skeleton before the members are destroyed.
TDataSentakuBox::~TDataSentakuBox() {
    // FormDestroy: the companions go with their owners; the grid's handlers must not outlive it.
    releaseSkeleton();
}

// Every key starts with its bare caption; Esc, F1, F8 and F12 get their full captions. F12 closes
// with mrOk, and that close also passes through done and FormCloseQuery.
void TDataSentakuBox::buildControls() {
    setFixedSize(992, 564);
    FKeyBar::Captions first;
    for (std::size_t k = 0; k < FKeyBar::kKeys; ++k)
        first[k] = sentakurules::kBareCaptions[k];
    for (const std::size_t k : {sentakurules::kKeyEsc, sentakurules::keyF(1), sentakurules::keyF(8), sentakurules::kKeyF12})
        first[k] = sentakurules::kFullCaptions[k];
    buildSkeleton(col::Count, first);
    F12->ModalResult = mrOk;
    pnlUpper = ui_->pnlUpper;
    pnlGrid = ui_->pnlGrid;
    btnKyoyuDataDown = ui_->btnKyoyuDataDown;
    btnKyoyuDataUp = ui_->btnKyoyuDataUp;
    btnCloudShare = ui_->btnCloudShare;
    pnlDataMan = ui_->pnlDataMan;
    Label1 = ui_->Label1;
    cmbDataMan = ui_->cmbDataMan;
    btnDataMan = ui_->btnDataMan;
    cboxKyoyuDataAuto = ui_->cboxKyoyuDataAuto;
    // The place list's popup is at least 200 pixels wide, whatever the width of the box.
    cmbDataMan->view()->setMinimumWidth(200);

    // Run before the signals are connected, once the controls have their form geometry.
    fitHintArea();

    connect(btnKyoyuDataDown, &QToolButton::clicked, this, [this] { btnKyoyuDataDownClick(); });
    connect(btnKyoyuDataUp, &QToolButton::clicked, this, [this] { btnKyoyuDataUpClick(); });
    connect(btnCloudShare, &QToolButton::clicked, this, [this] { btnCloudShareClick(); });
    connect(btnDataMan, &QToolButton::clicked, this, [this] { btnDataManClick(); });
    // activated fires only on a choice made by the operator, so the index set by FillPlaceCombo
    // does not lock the list.
    connect(cmbDataMan, qOverload<int>(&QComboBox::activated), this, [this](int) { cmbDataManChange(); });
    connect(cboxKyoyuDataAuto, &QCheckBox::clicked, this, [this] { cboxKyoyuDataAutoClick(); });
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        // The place box's exit: the focus moves from it to another control of this dialog. Only a place
        // chosen there (the list waits, locked) is loaded; passing through the box changes nothing, so
        // that Tab goes on to the buttons after it instead of back to the list.
        if (old == cmbDataMan && now && now != cmbDataMan && now->window() == this && InitOK &&
            (ConnectMode == 1 || ConnectMode == 2) && !PerfectGrid1->isEnabled())
            cmbDataManExit();
        // Every focus change inside this dialog refreshes the key bar and the hint.
        focusChanged(now);
    });
    cmbDataMan->installEventFilter(this);
}

// The numbered steps depend on one another: the companions use ConnectMode as it stands when this
// runs, and the grid layout at the end needs the buttons and DM settled.
void TDataSentakuBox::FormCreate() {
    // 1. Options of the base form.
    MenuRegister = false;
    SkipScreenCheck = false;
    FormSizeSave = false;
    ActivateValue = 0;
    HintMemo = HintArea;
    // 2. Entry and list state.
    Params.clear();
    SyoriType = 0;
    ModalStart = 0;
    ResultPath.clear();
    ResultPasName.clear();
    CopyPending = 0;
    SortDesc = 0;
    // -1 means no sort column until InitDataList reads the stored one.
    SortCol = -1;
    CopySourcePath.clear();
    IncSerchText.clear();
    DataList.clear();
    DispList.clear();
    ChildList.clear();
    // 3. Pictures.
    ImageList1 = {blankPicture(), lockPicture(), sharedPicture()};
    ImageList3 = {blankPicture(), sentakupics::Cloud()};
    // 4. Defaults.
    LocateOnShow = 1;
    NoCloseConfirm = 0;
    DataPlaceNo = SysDef.DataPlace;
    DataPlacePath = uAccFunction2::ExcludeLastDelimiter(SysDef.SysDir);
    // 5. Companions, in this order.
    KensakuBox = std::make_unique<TDataListKensakuBox>(this);
    KensakuBox->ListType = 0;
    MessageBox = std::make_unique<TMessageBox>(this);
    MessageLines.clear();
    SyosaiInfoBox = make<IDataSyosaiInfoBox>();
    DbUpdateBox = make<IDbUpdateCheck>();
    DataListCtl = std::make_unique<TDataSentakuListCtl>();
    DataListCtl->SetConnectMode(ConnectMode);
    DataInfo = make<IDataSentakuInfo>();
    DataInfo->SetDataPlaceKbn(ConnectMode);
    ServerSentakuBox = make<IServerSentakuBox>();
    DataPlaceBox = make<IDataPlaceBox>();
    DataTusin = make<IDataTusin>();
    Actions = make<IDataSentakuActions>();
    // TCloudShareIO opens its transaction on DM's connection, so it is made only when DM exists;
    // the cloud command checks for it before use.
    if (DM)
        CloudShareIO = std::make_unique<TCloudShareIO>();
    // 6. Grid colours.
    SetGridColors(*PerfectGrid1, 0);
    // 7. By connection mode.
    const ListColorSet list = ListColors();
    // Mode 0 uses the list colours and hides the place panel; the other modes use the server
    // colours and hide the shared-data buttons.
    if (ConnectMode == 0) {
        setWindowTitle("データ選択");
        PerfectGrid1->BackColor = list.Back;
        PerfectGrid1->OddRowBackColor = list.OddRow;
        PerfectGrid1->FocusBorderColor = list.Focus;
        pnlDataMan->setVisible(false);
    } else {
        setWindowTitle(ConnectMode == 1 ? "データ選択（サーバー）" : "データ選択");
        PerfectGrid1->BackColor = list.Back;
        PerfectGrid1->OddRowBackColor = kServerOddRowColor;
        PerfectGrid1->FocusBorderColor = kServerFocusColor;
        btnKyoyuDataDown->setVisible(false);
        btnKyoyuDataUp->setVisible(false);
        cboxKyoyuDataAuto->setVisible(false);
        pnlDataMan->setVisible(true);
    }
    // 8, 9. Grid layout.
    layoutGrid();
    // 10. Ready.
    InitOK = true;
}

// The longest hint has four lines; the memo grows upward (the list above gives up the room) until
// all four show in the dialog's font.
void TDataSentakuBox::fitHintArea() {
    // Worked example: line spacing 15, margin 4 and frame 1 give need = 60 + 12 + 2 + 4 = 78. With
    // a height of 70, delta is 8: the grid panel loses 8 at its bottom, the bottom panel's top
    // moves up 8, its other children move down 8 so they stay where they were on screen, and the
    // hint panel and memo each grow by 8.
    constexpr int kHintLines = 4;
    // The plain-text memo counts a line as shown only with room for its margin below it as well.
    const int margin = static_cast<int>(std::ceil(HintArea->document()->documentMargin()));
    const int need = kHintLines * HintArea->fontMetrics().lineSpacing() + 3 * margin + 2 * HintArea->frameWidth() + 4;
    const int delta = need - HintArea->height();
    if (delta <= 0)
        return;
    pnlGrid->setGeometry(pnlGrid->geometry().adjusted(0, 0, 0, -delta));
    pnlBottom->setGeometry(pnlBottom->geometry().adjusted(0, -delta, 0, 0));
    for (QWidget* w : pnlBottom->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (w != PanelHint)
            w->move(w->x(), w->y() + delta);
    PanelHint->resize(PanelHint->width(), PanelHint->height() + delta);
    HintArea->resize(HintArea->width(), HintArea->height() + delta);
}

// Columns with width 0 are hidden but still carry values that the code reads back with CellValue,
// such as the lock, shared, status and index columns. Column -1 takes the record number.
void TDataSentakuBox::layoutGrid() {
    using A = TPerfectGrid::TAlign;
    TPerfectGrid& g = *PerfectGrid1;
    g.SetAllowSelCol(false);
    g.SetAllowSelRow(false);
    struct Column {
        int c;
        const char* header;
        int width;
        A align;
    };
    static const Column columns[] = {
        {-1, "", 0, A::Left},           {col::No, "No", 40, A::Right},          {col::Code, "コード", 70, A::Left},
        {col::Cloud, "ｸﾗｳﾄﾞ", 40, A::Center}, {col::Name, "データ名  ", 280, A::Left}, {col::Nendo, "会計年度", 80, A::Center},
        {col::Kikan, "会計期間", 180, A::Center}, {col::Folder, "データフォルダ", 200, A::Left},
        {col::Version, "バージョン", 90, A::Center}, {col::LockMark, "", 0, A::Center}, {col::KyoyuMark, "", 0, A::Center},
        {col::DataLock, "鍵", 0, A::Right},      {col::Kyoyu, "共有", 0, A::Right},      {col::VersionNo, "バージョン", 0, A::Left},
        {col::DbUpdate, "データ更新", 0, A::Left}, {col::Gassan, "合算区分", 0, A::Left}, {col::EntryIndex, "", 0, A::Left},
        {col::ChildIndex, "", 0, A::Left},     {col::DataStatus, "データステータス", 0, A::Left},
        {col::CloudFlag, "ｸﾗｳﾄﾞ", 0, A::Right},   {col::ReadOnly, "参照専用ﾞ", 0, A::Left},
    };
    for (const Column& c : columns) {
        g.SetColAlign(c.c, c.align);
        g.SetColWidth(c.c, c.width);
        g.SetHeaderText(c.c, c.header);
    }
    for (int c : {col::Cloud, col::LockMark, col::KyoyuMark})
        g.SetColKind(c, TPerfectGrid::TCellKind::Picture);
    for (int c = 0; c <= col::KyoyuMark; ++c)
        g.SetHeaderAlign(c, A::Center);
    g.SetHeaderAlign(col::VersionNo, A::Center);
    g.SetHeaderAlign(col::DbUpdate, A::Center);

    // The cloud column and button exist only in cloud share mode. The name column gives up exactly
    // the widths of the cloud and mark columns, so the total width stays the same. Worked example:
    // with cloud on, mode 0 gives 280 - 40 - 32 = 208; with cloud off, 248.
    const bool cloud = DM && DM->IsCloudShareMode(0);
    if (ConnectMode == 0) {
        g.SetColWidth(col::Cloud, 40);
        if (!cloud) {
            btnCloudShare->setVisible(false);
            g.SetColWidth(col::Cloud, 0);
        }
        // With RunMode 2 the cloud button takes the place of the shared-data download button.
        if (RunMode == 2)
            btnCloudShare->setGeometry(btnKyoyuDataDown->geometry());
        g.SetColWidth(col::KyoyuMark, 32);
        g.SetHeaderText(col::KyoyuMark, "共有");
        g.SetColWidth(col::Name, 280 - g.ColWidth(col::Cloud) - g.ColWidth(col::KyoyuMark));
    } else {
        btnCloudShare->setGeometry(btnKyoyuDataDown->geometry());
        g.SetColWidth(col::Cloud, 40);
        if (!cloud) {
            btnCloudShare->setVisible(false);
            g.SetColWidth(col::Cloud, 0);
        }
        g.SetColWidth(col::LockMark, 32);
        g.SetHeaderText(col::LockMark, "鍵");
        g.SetColWidth(col::Name, 280 - g.ColWidth(col::Cloud) - g.ColWidth(col::LockMark));
    }
    g.FitColWidth(col::Kikan, uAccFunction2::KikanWidestTexts(), col::Name);
}

// ---- plug-in entry ------------------------------------------------------------------------------------

void TDataSentakuBox::SetSyoriType(std::int32_t Value) {
    // A value above 5 throws. A negative value leaves SyoriType unchanged, so SetParams, which
    // passes -1 when the line is missing, keeps the current type.
    if (Value > 5)
        throw std::runtime_error(kRangeError);
    if (Value >= 0)
        SyoriType = static_cast<byte>(Value);
}

// JyokenParam always starts from defaults with the operator's code. Only a JyokenSet line makes it
// active, and only then are the type, version and ManualFree lines read.
void TDataSentakuBox::SetParams(const std::vector<std::string>& Lines) {
    Params = Lines;
    SetSyoriType(PluginSyoriType(Params, -1));
    FormStyle = ApplyPluginFormStyle(*this, Params);

    if (KensakuBox)
        KensakuBox->InitKensakuRec(JyokenParam);
    else {
        JyokenParam = TDataKensakuRec{};
        JyokenParam.OPCODE = SysDef.OpCode;
    }
    if (hasParam(Params, "JyokenSet")) {
        JyokenParam.JYOKENUSE = 1;
        JyokenParam.DATATYPE = toIntDef(PluginParamValue(Params, "DataType"), 0);
        JyokenParam.CODETYPE = toIntDef(PluginParamValue(Params, "CodeType"), 0);
        if (hasParam(Params, "DataVer")) {
            JyokenParam.DATAVER = PluginParamValue(Params, "DataVer");
            JyokenParam.DATAVERKIND = 0;
        }
        // The version lines are read in this order, so the last one present wins: DataVerMore
        // (kind 2) over DataVerMajor (kind 1) over DataVer (kind 0).
        if (hasParam(Params, "DataVerMajor")) {
            JyokenParam.DATAVER = PluginParamValue(Params, "DataVerMajor");
            JyokenParam.DATAVER2.clear();
            JyokenParam.DATAVERKIND = 1;
        }
        if (hasParam(Params, "DataVerMore")) {
            JyokenParam.DATAVER = PluginParamValue(Params, "DataVerMore");
            JyokenParam.DATAVER2.clear();
            JyokenParam.DATAVERKIND = 2;
        }
        if (PluginParamValue(Params, "ManualFree") == "1")
            ManualFree = true;
    }
    OnlySAMode = 0;
    OnlySABackupPath.clear();
    // The OnlySA lines count only for take-out and bring-back; any mode text other than "Restore"
    // leaves OnlySAMode at 0.
    if (SyoriType == stTakeOutBringBack) {
        const std::string mode = PluginParamValue(Params, "OnlySA_Syori");
        if (mode == "Restore")
            OnlySAMode = 1;
        OnlySABackupPath = PluginParamValue(Params, "OnlySA_BackupPath");
    }
}

// Non-modal use returns 1 straight after show; the checks and the list preparation below run only
// in the modal path.
std::int32_t TDataSentakuBox::Execute(bool Modal) {
    SetScreenCursorDefault();
    if (!Modal) {
        show();
        return 1;
    }
    // A positive answer from the menu callback refuses to open the dialog, with -1.
    if (OnMenuCallback && OnMenuCallback(10, "") > 0) {
        ui().messageBox(MsgDlgType::Warning,
                        "メニュー以外の処理が開いています。\r全ての処理を閉じてから処理を実行してください。", mbYes);
        return -1;
    }
    if (!InitOK) {
        ui().messageBox(MsgDlgType::Error, windowTitle().toStdString() + "画面の初期化に失敗しました。\r処理を終了します。",
                        mbYes);
        return -1;
    }
    SetFormPosition(x(), y(), width(), height(), 3);
    // The list is loaded before exec, so showEvent can place the cursor on the selected data set.
    PrepareSyoriType(true);
    return exec();
}

// Case 2 saves SysDef.KyoyuDataAuto into SavedKyoyuAuto and clears it in mode 0; FormClose puts it
// back when SyoriType is stDestination in mode 0. Types 2 to 4 hide the cloud button.
void TDataSentakuBox::PrepareSyoriType(bool Modal) {
    ModalStart = Modal ? 1 : 0;
    switch (SyoriType) {
    case 2:
        SysDef.SelectResultText.clear();
        MenuRegister = false;
        btnCloudShare->setVisible(false);
        if (ConnectMode == 0) {
            SavedKyoyuAuto = SysDef.KyoyuDataAuto;
            SysDef.KyoyuDataAuto = 0;
        }
        break;
    case 3:
    case 4: btnCloudShare->setVisible(false); break;
    case 5:
        SysDef.SelectResultText.clear();
        MenuRegister = false;
        break;
    default: break;
    }
    InitDataList();
}

// ---- list ---------------------------------------------------------------------------------------------

void TDataSentakuBox::InitDataList() {
    // Order matters: the stored conditions come first, and their filter is cleared when they are
    // not in use. Active parameter conditions then replace them but keep the stored sort. Worked
    // example: stored sort column 5 descending and a JyokenSet line give JyokenList the parameter
    // filter with SORTCOL 5 and SORTTYPE 1.
    SetHints();
    if (ConnectMode == 1 || ConnectMode == 2) {
        FillPlaceCombo();
        // The places button is reached by Tab only while a chosen place waits to be loaded.
        btnDataMan->setFocusPolicy(Qt::ClickFocus);
    }
    KensakuBox->SelectRecord(JyokenUser);
    JyokenList = JyokenUser;
    if (JyokenList.JYOKENUSE == 0)
        ClearKensakuFilter(JyokenList);
    if (JyokenParam.JYOKENUSE == 1) {
        JyokenParam.SORTCOL = JyokenUser.SORTCOL;
        JyokenParam.SORTTYPE = JyokenUser.SORTTYPE;
        JyokenList = JyokenParam;
    }
    SearchTag = JyokenParam.JYOKENUSE == 1 ? 1 : 0;
    btnSearchCancel->setEnabled(JyokenList.JYOKENUSE == 1);
    SortCol = JyokenList.SORTCOL;
    SortDesc = JyokenList.SORTTYPE != 0 ? 1 : 0;
    // An empty list returns here: the grid, the auto box and PrevDataPath are left as they were.
    if (LoadDataList() == 0)
        return;
    FillGrid(-1);
    {
        // Sets the box from SysDef without its signals reaching cboxKyoyuDataAutoClick.
        const QSignalBlocker quiet(cboxKyoyuDataAuto);
        cboxKyoyuDataAuto->setChecked(SysDef.KyoyuDataAuto == 1);
    }
    // PrevDataPath is the data set selected on entry: LocateSelectedData looks for it, and
    // FormCloseQuery returns it when the dialog is left without OK.
    PrevDataPath = SysDef.DataDir;
    NoCloseConfirm = 0;
}

// Grid column to the sort key of the list reader. Worked example: col::Name gives 2; any column
// not listed, including -1, gives 1.
std::int32_t TDataSentakuBox::sortKeyOf(std::int32_t Col) const {
    switch (Col) {
    case col::Code: return 7;
    case col::Name: return 2;
    case col::Nendo: return 3;
    case col::Kikan: return 4;
    case col::Folder: return 5;
    case col::Version: return 6;
    default: return 1;
    }
}

// Returns the size of DataList before filtering, so a filter that hides every row still counts as
// a loaded list.
std::int32_t TDataSentakuBox::LoadDataList() {
    DataListCtl->SetDataPlaceRec(DataPlaceNo);
    DataListCtl->Execute(static_cast<byte>(sortKeyOf(SortCol)), SortDesc != 0);
    // The rows are taken over, not copied; the reader keeps no second copy of them.
    DataList = std::move(DataListCtl->DataList);
    ChildList = std::move(DataListCtl->ChildList);
    DataListCtl->ClearList();
    FilterDataList();
    return static_cast<std::int32_t>(DataList.size());
}

// DispList holds indices into DataList, in display order.
void TDataSentakuBox::FilterDataList() { DispList = sentakurules::FilterEntries(DataList, JyokenList); }

// Index < 0 redraws the whole grid; an Index of 0 or more draws DispList[Index] at GridRow. During
// a full redraw rowsReady_ is true, telling the per-entry calls that the rows already exist.
// Worked example: three entries shown, one of them a main row with CHILDCNT 2 and three CHILDLIST
// items, give 3 + 2 = 5 rows.
void TDataSentakuBox::FillGrid(std::int32_t Index) {
    TPerfectGrid& g = *PerfectGrid1;
    if (Index < 0) {
        RowRefs.clear();
        static const std::pair<int, const char*> headers[] = {
            {col::No, "No"},           {col::Code, "コード"},         {col::Name, "データ名  "}, {col::Nendo, "会計年度"},
            {col::Kikan, "会計期間"}, {col::Folder, "データフォルダ"}, {col::Version, "バージョン"}};
        for (const auto& [c, text] : headers)
            g.SetHeaderText(c, text);
        // Header texts were just reset, so the sort arrow is added to exactly one column.
        if (SortCol >= 0 && SortCol < col::Count)
            g.SetHeaderText(SortCol, g.HeaderText(SortCol) + (SortDesc ? "▼" : "▲"));
        if (ConnectMode == 0)
            g.SetHeaderText(col::KyoyuMark, "共有");
        else
            g.SetHeaderText(col::LockMark, "鍵");
        // No more entries are drawn than the grid's MaxRows.
        const int count = std::min<int>(static_cast<int>(DispList.size()), g.MaxRows);
        // A row per entry drawn and one per member of each: the grid's row count is set once and its
        // rows are reused, not made and dropped row by row.
        int rows = count;
        for (int i = 0; i < count; ++i) {
            const std::int32_t idx = DispList[static_cast<std::size_t>(i)];
            if (idx < 0 || idx >= static_cast<std::int32_t>(DataList.size()))
                continue;
            const TDataSentakuRec& entry = DataList[static_cast<std::size_t>(idx)];
            if (IsMainRowKind(entry.GASSAN))
                rows += std::min<int>(entry.CHILDCNT, static_cast<int>(entry.CHILDLIST.size()));
        }
        g.FillRows(rows, [&] {
            RowRefs.assign(static_cast<std::size_t>(rows), TSentakuRowRef{});
            rowsReady_ = true;
            GridRow = 0;
            for (int i = 0; i < count; ++i) {
                FillGrid(i);
                // Member rows move GridRow inside FillGrid(i), so this step moves it past the last
                // row of the entry just drawn.
                ++GridRow;
            }
            rowsReady_ = false;
        });
        if (g.Rows() > 0)
            g.SetCurCell(0, 0);
        return;
    }
    // The single-entry path: draws or redraws one entry, starting at GridRow.
    if (Index >= static_cast<std::int32_t>(DispList.size()))
        return;
    const std::int32_t idx = DispList[static_cast<std::size_t>(Index)];
    if (idx < 0 || idx >= static_cast<std::int32_t>(DataList.size()))
        return;
    const TDataSentakuRec& entry = DataList[static_cast<std::size_t>(idx)];
    if (!IsMainRowKind(entry.GASSAN))
        return;
    SetGridRow(GridRow, entry);
    g.SetCellValue(GridRow, col::EntryIndex, idx);
    // RowRefs is kept at least as long as the grid, so the row index below stays in range.
    if (RowRefs.size() < static_cast<std::size_t>(g.Rows()))
        RowRefs.resize(static_cast<std::size_t>(g.Rows()));
    if (GridRow >= 0 && GridRow < static_cast<std::int32_t>(RowRefs.size()))
        RowRefs[static_cast<std::size_t>(GridRow)] = {idx, -1};
    // Uses the entry's flags for its member rows as well: state 1 shows the shared picture with
    // Kyoyu 0, state 2 a blank picture with Kyoyu 1, and state 0 leaves what SetGridRow wrote.
    auto kyoyuMarks = [&](int row) {
        switch (GetKyoyuState(1, idx)) {
        case 1:
            g.SetCellValue(row, col::Kyoyu, 0);
            g.SetCellPicture(row, col::KyoyuMark, ImageList1[2]);
            break;
        case 2:
            g.SetCellValue(row, col::Kyoyu, 1);
            g.SetCellPicture(row, col::KyoyuMark, ImageList1[0]);
            break;
        default: break;
        }
    };
    kyoyuMarks(GridRow);
    // Member rows left from an earlier drawing of this entry go before the current ones are drawn.
    int stale = 0;
    for (std::size_t r = static_cast<std::size_t>(GridRow) + 1;
         !rowsReady_ && r < RowRefs.size() && RowRefs[r].Entry == idx && RowRefs[r].Member >= 0; ++r)
        ++stale;
    if (stale > 0) {
        g.DeleteRows(GridRow + 1, stale);
        RowRefs.erase(RowRefs.begin() + GridRow + 1, RowRefs.begin() + GridRow + 1 + stale);
    }
    // Member names are numbered before the members are read, so the entry is read again
    // afterwards.
    NumberChildRows(GridRow);
    const TDataSentakuRec& drawn = DataList[static_cast<std::size_t>(idx)];
    // Never more members than the list holds, whatever CHILDCNT says.
    const int members = std::min<int>(drawn.CHILDCNT, static_cast<int>(drawn.CHILDLIST.size()));
    if (members > 0) {
        // A full redraw counted the member rows beforehand; a single redraw has to insert them.
        if (!rowsReady_) {
            g.InsertRows(GridRow + 1, members);
            RowRefs.insert(RowRefs.begin() + GridRow + 1, static_cast<std::size_t>(members), TSentakuRowRef{});
        }
        for (int m = 0; m < members; ++m) {
            ++GridRow;
            RowRefs[static_cast<std::size_t>(GridRow)] = {idx, m};
            SetGridRow(GridRow, drawn.CHILDLIST[static_cast<std::size_t>(m)]);
            g.SetCellText(GridRow, col::No, "");
            g.SetCellValue(GridRow, col::EntryIndex, idx);
            g.SetCellValue(GridRow, col::ChildIndex, m);
            kyoyuMarks(GridRow);
        }
    }
}

// Writes every cell of a row from one record. EntryIndex and ChildIndex are set to 0 here and
// overwritten by FillGrid. A damage status text replaces the version text and makes the back red.
// The text colour is set last because CheckDbUpdateMark reads the version and update cells written
// above.
void TDataSentakuBox::SetGridRow(std::int32_t Row, const TDataListRec& Rec) {
    TPerfectGrid& g = *PerfectGrid1;
    g.SetCellValue(Row, -1, Rec.REC);
    g.SetCellValue(Row, col::No, Rec.REC);
    g.SetCellText(Row, col::Code, Rec.DATACODE);
    g.SetCellText(Row, col::Name, Rec.DISPNAME);
    g.SetCellText(Row, col::Folder, FolderDisplayText(Rec.PASNAME));
    g.SetCellText(Row, col::Version, Rec.VER_TEXT);
    // Each cell is written once with what it ends up showing.
    if (Rec.ENTTEXT.empty() || isFreeAreaName(Rec.ENTTEXT)) {
        g.SetCellText(Row, col::Nendo, std::string());
        g.SetCellText(Row, col::Kikan, "～");
    } else {
        g.SetCellText(Row, col::Nendo, nendoText(Rec.NENDO));
        g.SetCellText(Row, col::Kikan, Rec.KIKAN);
    }
    g.SetCellValue(Row, col::DataLock, Rec.DATALOCK);
    g.SetCellPicture(Row, col::LockMark, ImageList1[Rec.DATALOCK != 0 ? 1 : 0]);
    g.SetCellPicture(Row, col::KyoyuMark, ImageList1[0]);
    g.SetCellValue(Row, col::Kyoyu, 0);
    g.SetCellText(Row, col::VersionNo, versionText(Rec.VER_MAJOR, Rec.VER_MINOR1, Rec.VER_MINOR2));
    g.SetCellValue(Row, col::DbUpdate, Rec.UPDATE_LOCK);
    g.SetCellValue(Row, col::Gassan, Rec.GASSAN);
    g.SetCellValue(Row, col::EntryIndex, 0);
    g.SetCellValue(Row, col::ChildIndex, 0);
    g.SetCellValue(Row, col::DataStatus, Rec.DATA_STATUS);
    g.SetCellValue(Row, col::CloudFlag, Rec.CLOUD);
    g.SetCellPicture(Row, col::Cloud, ImageList3[Rec.CLOUD == 1 ? 1 : 0]);
    g.SetCellValue(Row, col::ReadOnly, Rec.READ_ONLY);
    // Odd rows, counted from 0, take the odd-row colour.
    std::uint32_t back = (Row % 2 == 1) ? g.OddRowBackColor : g.BackColor;
    if (const std::string state = sentakurules::DamagedRowStatusText(Rec); !state.empty()) {
        back = kRed;
        g.SetCellText(Row, col::Version, state);
    }
    g.SetRowBackColor(Row, back);
    g.SetRowForeColor(Row, CheckDbUpdateMark(Row, 1) == 1 ? kGrey : static_cast<std::uint32_t>(g.ForeColor));
}

std::string TDataSentakuBox::FolderDisplayText(const std::string& Folder) const {
    return prdatalist::FolderColumnText(Folder, SysDef.DataRoot);
}

// On focus the colour comes from the mode, with SysDef.ActiveColor for any mode other than 0, 1
// and 2. An update mark turns it grey, and a damaged row (status 1) takes the plain fore colour
// instead, as this check comes last. The dialog font, with every style off, marks the focused row.
void TDataSentakuBox::SetFocusRowColor(std::int32_t Row, bool Got) {
    TPerfectGrid& g = *PerfectGrid1;
    if (Row < 0 || Row >= g.Rows())
        return;
    const bool update = g.CellValue(Row, col::DbUpdate) == 1;
    QFont font = g.font();
    if (Got) {
        std::uint32_t color = ConnectMode == 0 ? ListColors().Focus
                              : (ConnectMode == 1 || ConnectMode == 2) ? kServerFocusColor
                                                                       : static_cast<std::uint32_t>(SysDef.ActiveColor);
        if (update)
            color = kGrey;
        if (g.CellValue(Row, col::DataStatus) == 1)
            color = g.ForeColor;
        g.SetRowForeColor(Row, color);
        if (SysDef.DialogFont)
            font = *SysDef.DialogFont;
        font.setBold(false);
        font.setItalic(false);
        font.setUnderline(false);
        font.setStrikeOut(false);
        g.SetRowFont(Row, font);
    } else {
        g.SetRowForeColor(Row, update ? kGrey : static_cast<std::uint32_t>(g.ForeColor));
        g.SetRowFont(Row, font);
    }
}

// Finds the first row whose data path matches SysDef.DataDir without ASCII case, makes it current
// and keeps up to six shown rows above it. Worked example: match at row 10 with all rows shown
// gives top row 4. LocateOnShow is set back to 1 afterwards, so a 0 skips the search for one
// showing only.
void TDataSentakuBox::LocateSelectedData() {
    TPerfectGrid& g = *PerfectGrid1;
    if (LocateOnShow == 1) {
        PrevDataPath = SysDef.DataDir;
        for (int r = 0; r < g.Rows(); ++r) {
            if (!sameTextAscii(GetRowDataPath(r), PrevDataPath))
                continue;
            g.SetCurCell(r, 0);
            int top = r, shown = 0;
            while (top > 0 && shown < 6) {
                --top;
                if (g.RowShown(top))
                    ++shown;
            }
            g.SetTopRow(top);
            break;
        }
    }
    LocateOnShow = 1;
}

// ---- showing, focus and closing -----------------------------------------------------------------------

void TDataSentakuBox::showEvent(QShowEvent* event) {
    TBSDI::showEvent(event);
    // Shows coming from the window system, such as a restore, leave the cursor where it is.
    if (event->spontaneous() || !InitOK)
        return;
    LocateSelectedData();
    PerfectGrid1->setFocus(Qt::OtherFocusReason);
    SetFKeyCaptions();
    SetScreenCursorDefault();
}

bool TDataSentakuBox::GridIsActive() const {
    return PerfectGrid1 && (focusWidget() == PerfectGrid1 || PerfectGrid1->hasFocus());
}

void TDataSentakuBox::focusChanged(QWidget* now) {
    if (!now || now->window() != this || !InitOK)
        return;
    // The key bar first; the base form has shown the hint already, so it is shown again after it.
    SetFKeyCaptions();
    ShowFocusHint(now, HintArea);
}

// FormCloseQuery may open message boxes; done calls made while it runs go straight to the base
// class. FormCloseQuery may change the result (for example to mrAbort), and a refusal leaves the
// dialog open with ModalResult mrNone.
void TDataSentakuBox::done(int r) {
    if (inCloseQuery_) {
        TBSDI::done(r);
        return;
    }
    int result = r;
    inCloseQuery_ = true;
    const bool ok = FormCloseQuery(result);
    inCloseQuery_ = false;
    if (!ok) {
        NoCloseConfirm = 0;
        ModalResult = mrNone;
        return;
    }
    TBSDI::done(result);
}

// For stSelectValid and stForCaller, any close other than OK returns the data set selected on
// entry. Worked example: stForCaller with mrCancel and a check answer of -1 closes with an empty
// ResultPath. stSelectValid with the same answer sets mrNone and stays open. An answer of 1 makes
// the path the current data directory.
bool TDataSentakuBox::FormCloseQuery(int& Result) {
    if (!InitOK)
        return true;
    if ((SyoriType == stSelectValid || SyoriType == stForCaller) && Result != mrOk) {
        // Cancel in stSelectValid asks whether to end the application. OK closes with mrAbort; any
        // other answer keeps the dialog open.
        if (SyoriType == stSelectValid && Result == mrCancel && NoCloseConfirm == 0) {
            Result = mrAbort;
            TMessage2InfoRec info;
            InitMessage2InfoRec(3, info);
            info.Buttons = mbOK | mbCancel;
            info.Lines[0].Text = SysDef.AppTitle + "を終了します。よろしいですか？";
            if (ShowMessageBox2(info) != mrOk) {
                Result = mrNone;
                NoCloseConfirm = 0;
                return false;
            }
            return true;
        }
        // ResultPasName is cleared before the check, and SharedDataPath takes its value after it.
        ResultPath = uAccFunction2::ExcludeLastDelimiter(PrevDataPath);
        ResultPasName.clear();
        std::int32_t answer = 0;
        try {
            answer = CheckDataFolder(ResultPath);
        } catch (const std::exception& e) {
            // As the application's exception handler would: shown, and the dialog stays.
            ui().messageBox(MsgDlgType::Error, e.what(), mbOK);
            NoCloseConfirm = 0;
            return false;
        }
        if (answer < 0) {
            ResultPath.clear();
            if (SyoriType == stSelectValid)
                Result = mrNone;
        } else if (answer == 1) {
            SysDef.DataDir = ResultPath;
            SysDef.SharedDataPath = ResultPasName;
        }
        if (Result == mrNone) {
            NoCloseConfirm = 0;
            return false;
        }
        return true;
    }
    // Nothing to reconnect while no data set has been selected yet.
    if (SyoriType == stDestination && DM && !DM->IBDatabaseDAT.connected() && !uAccFunction::TrimZenkaku(SysDef.DataDir).empty())
        DM->fnAccDatConnected(SysDef.HostName, SysDef.DataDir, 0);
    return true;
}

// The base close runs first. A pending copy gives its source data set status 1 again. The sort is
// stored through UpdateRecordSortField, which changes the row SelectRecord made sure of. Take-out
// and bring-back stop before SysDef is touched, and stDestination stops before fnPutSysDef.
void TDataSentakuBox::FormClose(TCloseAction& Action) {
    TBSDI::FormClose(Action);
    if (!InitOK)
        return;
    if (CopyPending) {
        CopyPending = 0;
        SetDataStatus(CopySourcePath, 1);
        CopySourcePath.clear();
    }
    JyokenList.SORTCOL = SortCol;
    JyokenList.SORTTYPE = SortDesc;
    KensakuBox->UpdateRecordSortField(JyokenList);
    if (SyoriType == stTakeOutBringBack)
        return;
    SysDef.DataPlace = ConnectMode == 0 ? 0 : DataPlaceNo;
    if (SyoriType == stDestination) {
        MenuRegister = false;
        if (ConnectMode == 0)
            SysDef.KyoyuDataAuto = SavedKyoyuAuto;
        return;
    }
    if (DM)
        DM->fnPutSysDef();
}

// ---- key bar and hints --------------------------------------------------------------------------------

void TDataSentakuBox::SetFKeyCaptions() {
    // Collects the dialog state into a KeyBarInput and leaves the decisions to ComputeKeyBar. Row
    // details are filled only when the grid has the focus and a current row.
    sentakurules::KeyBarInput in;
    in.SyoriType = SyoriType;
    in.ConnectMode = ConnectMode;
    in.RunMode = RunMode;
    in.GridActive = GridIsActive();
    const int cur = PerfectGrid1->CurRow();
    in.HasRow = cur != TPerfectGrid::NoCurrentRow && cur >= 0 && cur < PerfectGrid1->Rows();
    in.CopyPending = CopyPending != 0;
    if (in.GridActive && in.HasRow) {
        in.Row = GetRowDataListRec(cur);
        in.CloudShareMode = DM && DM->IsCloudShareMode(0);
        // A member row also passes its parent's kind, found through GetParentRow.
        if (in.Row.GASSAN == gkMember)
            in.ParentGassan = GetRowDataListRec(GetParentRow(cur)).GASSAN;
        in.RowMarkedDamaged = PerfectGrid1->CellValue(cur, col::DataStatus) == 1;
    }
    in.AutoBoxVisible = cboxKyoyuDataAuto->isVisibleTo(this);
    in.AutoBoxChecked = cboxKyoyuDataAuto->isChecked();
    in.KyoyuDataAuto = SysDef.KyoyuDataAuto;
    in.GridEnabled = PerfectGrid1->isEnabled() && pnlBottom->isEnabled();
    const sentakurules::KeyBar bar = sentakurules::ComputeKeyBar(in);

    KeyBarState = bar.State;
    if (in.GridActive) {
        SetHints();
        if (bar.PasteHint)
            SetHint(PerfectGrid1, kPasteHint);
        ShowFocusHint(PerfectGrid1, HintArea);
    }
    // An unset optional leaves the button's enabled state as it was.
    if (bar.KyoyuDownEnabled)
        btnKyoyuDataDown->setEnabled(*bar.KyoyuDownEnabled);
    if (bar.KyoyuUpEnabled)
        btnKyoyuDataUp->setEnabled(*bar.KyoyuUpEnabled);
    btnCloudShare->setEnabled(bar.CloudEnabled);
    // The hide flags only hide: no branch here shows these controls again.
    if (bar.HideKyoyu) {
        btnKyoyuDataDown->setVisible(false);
        btnKyoyuDataUp->setVisible(false);
        cboxKyoyuDataAuto->setVisible(false);
    }
    if (bar.HideSearchAndCloud) {
        btnSearch->setVisible(false);
        btnSearchCancel->setVisible(false);
        btnCloudShare->setVisible(false);
    }
    if (bar.DisableSearch) {
        btnSearch->setEnabled(false);
        btnSearchCancel->setEnabled(false);
    }
    Keys().Apply(bar.Captions);
}

void TDataSentakuBox::SetHints() {
    // Hints are a short text and a long text separated by '|'; several here have an empty long
    // text.
    SetHint(cboxKyoyuDataAuto, "ﾁｪｯｸを入れると取得・保管ﾎﾞﾀﾝを使わずに共有ﾃﾞｰﾀを処理できます。空白行に共有ﾃﾞｰﾀを割り当てる場合や"
                               "LANから切り離してﾃﾞｰﾀ持ち出す場合はﾁｪｯｸを外してください。|");
    SetHint(btnKyoyuDataUp, "選択した共有ﾃﾞｰﾀを他のPCで使用可能にします。保管を行うと［共有］欄にｱｲｺﾝが付きます。|");
    SetHint(btnKyoyuDataDown, "空白行を選択してｸﾘｯｸすると［共有ﾃﾞｰﾀの選択］画面が開きます。共有ﾃﾞｰﾀ行を選択してｸﾘｯｸすると"
                              "選択可能になります。（［共有］欄のｱｲｺﾝが外れます。）|");
    SetHint(btnSearchCancel, "検索状態を解除します。|");
    SetHint(btnSearch, "［検索条件の設定］画面を開きます。一定条件に該当するﾃﾞｰﾀを抽出表示する場合に使用します。|");
    const std::string info = "「ﾃﾞｰﾀの詳細情報」画面を開きます。入力済み仕訳件数や部門・本支店の設定状況など、選択ﾃﾞｰﾀの基本情報を表示します。";
    SetHint(btnDataInfo, info + "|" + info + "\r\nﾃﾞｰﾀ選択画面におけるﾃﾞｰﾀの表示名を変更することも可能です。");
    const std::string update =
        RunMode == 2 ? "ﾃﾞｰﾀﾘｽﾄを更新します。［F5：ﾃﾞｰﾀ削除］などの機能を使わずに移行したﾃﾞｰﾀを再表示します。"
                     : "ﾃﾞｰﾀﾘｽﾄを更新します。［F5：ﾃﾞｰﾀ削除］や［F7：復元］などの機能を使わずに移行したﾃﾞｰﾀを再表示します。";
    SetHint(btnListUpdate, update + "|" + update);
    SetHint(cmbDataMan, "データの場所を選択します。|データの場所をドロップダウンリストより選択します。選択された場所のデータリストが"
                        "表示されます。");
    SetHint(btnDataMan, "データの場所を設定します。|データの場所を設定する画面が開きます。");

    const std::string head = "［ENTER］又はﾀﾞﾌﾞﾙｸﾘｯｸ又は［F12］で選択します。";
    std::string body;
    // Take-out and bring-back show no grid hint.
    if (SyoriType == stTakeOutBringBack) {
        SetHint(PerfectGrid1, "");
        return;
    }
    if (RunMode == 2) {
        body = head + "\r\n空白行は選択できません。［F3］で新規にﾃﾞｰﾀを作成してください。\r\n選択ﾃﾞｰﾀを削除する場合は［F5］を押します。";
    } else if (SyoriType == stDestinationPlain) {
        body = "［ENTER］又はﾀﾞﾌﾞﾙｸﾘｯｸ又は［F12］で空いている行を選択します。\r\n";
    } else if (ConnectMode == 1) {
        body = SyoriType == stDestination ? head + "\r\n" : head + "\r\n空白行は選択できません。";
    } else if (ConnectMode == 2) {
        body = SyoriType == stDestination
                   ? head + "\r\n［F7］で作成済みのﾃﾞｰﾀを復元してください。\r\n選択ﾃﾞｰﾀを削除する場合は［F5］を、ﾌﾗｯｼｭﾒﾓﾘなどのﾒﾃﾞｨｱに"
                            "保存する場合は［F6］を押します。"
                   : head + "\r\n空白行は選択できません。［F3］で新規にﾃﾞｰﾀを作成するか、又は［F7］で作成済みのﾃﾞｰﾀを復元してください。"
                            "\r\n選択ﾃﾞｰﾀを削除する場合は［F5］を、ﾌﾗｯｼｭﾒﾓﾘなどのﾒﾃﾞｨｱに保存する場合は［F6］を押します。";
    } else {
        const std::string tail = "\r\n選択ﾃﾞｰﾀを削除する場合は［F5］、ﾌﾗｯｼｭﾒﾓﾘなどのﾒﾃﾞｨｱに保存する場合は［F6］を押します。"
                                 "\r\n共有ﾃﾞｰﾀを処理する場合は［共有取得］、取得した共有ﾃﾞｰﾀを他のｵﾍﾟﾚｰﾀが使えるようにする場合は"
                                 "［共有保管］をｸﾘｯｸします。";
        body = SyoriType == stDestination ? head + "\r\n［F7］で作成済みのﾃﾞｰﾀを復元してください。" + tail
                              : head + "\r\n空白行は選択できません。［F3］で新規にﾃﾞｰﾀを作成するか、又は［F7］で作成済みの"
                                       "ﾃﾞｰﾀを復元してください。" + tail;
    }
    // For stForCaller the text built above is replaced as a whole.
    if (SyoriType == stForCaller) {
        // The keys F1 to F8 are off for a calling program: the hint names only what the operator can do.
        body = head + "\r\n空白行は選択できません。";
        if (ConnectMode == 0 && RunMode != 2 && RunMode != 3)
            body += "\r\n共有ﾃﾞｰﾀを処理する場合は［共有取得］、取得した共有ﾃﾞｰﾀを他のｵﾍﾟﾚｰﾀが使えるようにする場合は"
                    "［共有保管］をｸﾘｯｸします。";
    }
    SetHint(PerfectGrid1, head + "|" + body);
}

// ---- row helpers --------------------------------------------------------------------------------------

const TSentakuRowRef* TDataSentakuBox::RowRef(std::int32_t Row) const {
    // Null for a row outside the grid or RowRefs, and for a ref whose Entry is negative, that is a
    // row tied to no entry.
    if (Row < 0 || Row >= PerfectGrid1->Rows() || Row >= static_cast<std::int32_t>(RowRefs.size()))
        return nullptr;
    const TSentakuRowRef& ref = RowRefs[static_cast<std::size_t>(Row)];
    return ref.Entry >= 0 ? &ref : nullptr;
}

// Member < 0 means the entry itself, otherwise the member at that position in its CHILDLIST. The
// pointer is into DataList, so it is valid only until LoadDataList replaces the list.
TDataListRec* TDataSentakuBox::RowRecord(std::int32_t Row) {
    const TSentakuRowRef* ref = RowRef(Row);
    if (!ref || ref->Entry >= static_cast<std::int32_t>(DataList.size()))
        return nullptr;
    TDataSentakuRec& entry = DataList[static_cast<std::size_t>(ref->Entry)];
    if (ref->Member < 0)
        return &entry;
    if (ref->Member >= static_cast<std::int32_t>(entry.CHILDLIST.size()))
        return nullptr;
    return &entry.CHILDLIST[static_cast<std::size_t>(ref->Member)];
}

// A copy, or a default record for a row with no entry.
TDataListRec TDataSentakuBox::GetRowDataListRec(std::int32_t Row) const {
    const TDataListRec* r = const_cast<TDataSentakuBox*>(this)->RowRecord(Row);
    return r ? *r : TDataListRec{};
}

std::string TDataSentakuBox::GetRowDataPath(std::int32_t Row) const {
    // Read where the row's record stands: finding the selected data set asks this of every row.
    static const TDataListRec none{};
    const TDataListRec* found = const_cast<TDataSentakuBox*>(this)->RowRecord(Row);
    const TDataListRec& rec = found ? *found : none;
    return DataListCtl ? DataListCtl->GetLocalWorkPath(rec) : uAccFunction2::ExcludeLastDelimiter(rec.PASNAME);
}

// A main row, or a row with no entry, is its own parent. A member's parent is the first row of the
// same entry with Member < 0, searched from the top.
std::int32_t TDataSentakuBox::GetParentRow(std::int32_t Row) const {
    const TSentakuRowRef* ref = RowRef(Row);
    if (!ref || ref->Member < 0)
        return Row;
    const int rows = std::min<int>(PerfectGrid1->Rows(), static_cast<int>(RowRefs.size()));
    for (int r = 0; r < rows; ++r)
        if (RowRefs[static_cast<std::size_t>(r)].Entry == ref->Entry && RowRefs[static_cast<std::size_t>(r)].Member < 0)
            return r;
    return Row;
}

// Source 0 reads a grid row and Source 1 an index into DataList; anything else gives 0. The result
// is 0 when the data set is not on the network drive, 2 when it is held here (KYOYULOCK 1) and 1
// otherwise.
std::int32_t TDataSentakuBox::GetKyoyuState(std::int32_t Source, std::int32_t Index) const {
    // Only two fields are asked: an entry of the list is read where it stands, not copied.
    TDataListRec fromGrid;
    const TDataListRec* rec = nullptr;
    if (Source == 0) {
        fromGrid = GetRowDataListRec(Index);
        rec = &fromGrid;
    } else if (Source == 1 && Index >= 0 && Index < static_cast<std::int32_t>(DataList.size())) {
        rec = &DataList[static_cast<std::size_t>(Index)];
    } else {
        return 0;
    }
    if (rec->NETDRIVE != 1)
        return 0;
    return rec->KYOYULOCK == 1 ? 2 : 1;
}

// With a filter in use, or for stForCaller, the entry's position in DispList is returned, or 0
// when it is not there. Otherwise the entry index itself is returned.
std::int32_t TDataSentakuBox::GetDispIndex(std::int32_t Row) const {
    if (Row < 0 || Row >= PerfectGrid1->Rows())
        return 0;
    const TSentakuRowRef* ref = RowRef(Row);
    const std::int32_t idx = ref ? ref->Entry : 0;
    if (JyokenList.JYOKENUSE == 1 || SyoriType == stForCaller) {
        const auto it = std::find(DispList.begin(), DispList.end(), idx);
        return it == DispList.end() ? 0 : static_cast<std::int32_t>(it - DispList.begin());
    }
    return idx;
}

// 0 for a row with no version text or no update mark. With Ask 1 the check object decides, and its
// verdict is written back to the row, so a row found up to date is not asked again. Any other Ask
// trusts the mark and returns 1.
std::int32_t TDataSentakuBox::CheckDbUpdateMark(std::int32_t Row, std::int32_t Ask) {
    TPerfectGrid& g = *PerfectGrid1;
    if (g.CellText(Row, col::VersionNo).empty())
        return 0;
    if (g.CellValue(Row, col::DbUpdate) != 1)
        return 0;
    if (Ask == 1 && DbUpdateBox) {
        DbUpdateBox->CheckDbUpdate(1, g.CellText(Row, col::VersionNo));
        const std::int32_t verdict = DbUpdateBox->UpdateNeeded() == 1 ? 1 : 0;
        g.SetCellValue(Row, col::DbUpdate, verdict);
        return verdict;
    }
    return 1;
}

// Numbers the member names of the row's entry, for a main row and a member row alike.
void TDataSentakuBox::NumberChildRows(std::int32_t Row) {
    const TSentakuRowRef* ref = RowRef(Row);
    if (ref && ref->Entry < static_cast<std::int32_t>(DataList.size()))
        TDataSentakuListCtl::NumberChildNames(DataList[static_cast<std::size_t>(ref->Entry)]);
}

// ---- search -------------------------------------------------------------------------------------------

void TDataSentakuBox::btnSearchClick(QToolButton* Sender) {
    // Cancelling clears only JyokenList's filter; JyokenUser and the stored row keep the
    // operator's conditions for the next search.
    if (Sender == btnSearchCancel) {
        JyokenList.JYOKENUSE = 0;
        ClearKensakuFilter(JyokenList);
        LoadDataList();
        FillGrid(-1);
        btnSearchCancel->setEnabled(false);
        SearchTag = 0;
    } else {
        // The box edits JyokenUser. Accepted conditions are stored with UpdateRecord and used for
        // the list at once.
        if (!KensakuBox)
            KensakuBox = std::make_unique<TDataListKensakuBox>(this);
        KensakuBox->ListType = 0;
        KensakuBox->Conditions = JyokenUser;
        KensakuBox->Setup(1);
        if (KensakuBox->exec() == mrOk) {
            JyokenUser = KensakuBox->Conditions;
            KensakuBox->UpdateRecord(JyokenUser);
            JyokenList = JyokenUser;
            LoadDataList();
            FillGrid(-1);
            btnSearchCancel->setEnabled(true);
            SearchTag = 1;
        }
    }
    SetFKeyCaptions();
}

// ---- commands whose workers come with other parts of the program -------------------------------------

void TDataSentakuBox::btnCloudShareClick() {
    TPerfectGrid& g = *PerfectGrid1;
    const int row = g.CurRow();
    // Nothing happens without a current row tied to a record or outside cloud share mode.
    if (row == TPerfectGrid::NoCurrentRow || !RowRecord(row) || !RowRef(row) || !DM || !DM->IsCloudShareMode(0))
        return;
    const auto refuse = [this](std::initializer_list<const char*> lines) {
        TMessage2InfoRec info;
        InitMessage2InfoRec(2, info);
        int n = 0;
        for (const char* line : lines)
            info.Lines[n++].Text = line;
        ShowMessageBox2(info);
        SetFKeyCaptions();
    };
    // 1. The row, its entry and its folder.
    const std::int32_t entry = RowRef(row)->Entry;
    if (entry < 0 || entry >= static_cast<std::int32_t>(DataList.size()))
        return;
    std::string folder = GetRowDataPath(row);
    // 2. The folder must be usable on the server.
    if (ConnectMode == cmClientServer || ConnectMode == cmTerminalServer) {
        std::int32_t state = -1;
        try {
            state = CheckDataFolder(folder);
        } catch (...) {
            state = -1;
        }
        if (state != 1) {
            DataListRefresh(row);
            return;
        }
    }
    // 3. - 5. Data sets that cannot be shared.
    const TDataListRec& rec = *RowRecord(row);
    // Built from the row's three version parts and compared with IsNewerVersion against "11.0.0".
    const std::string version = std::to_string(rec.VER_MAJOR) + "." + std::to_string(rec.VER_MINOR1) + "." +
                                std::to_string(rec.VER_MINOR2);
    if (!uAccFunction2::IsNewerVersion(version, "11.0.0")) {
        refuse({"データバージョンが \"Ver11.0.1\" に達していないため、クラウドシェアはご利用できません。",
                "クラウドシェアを利用するには、データを選択しデータ更新をおこなってください。"});
        return;
    }
    // Kinds 1, 2 and 10 are refused.
    if (rec.GASSAN == 1 || rec.GASSAN == 2 || rec.GASSAN == 10) {
        refuse({"合算・分散データはクラウドシェアの設定はおこなえません。"});
        return;
    }
    // Stored shared data (GetKyoyuState 1) are refused until they are taken.
    if (rec.NETDRIVE == 1 && rec.KYOYULOCK == 0) {
        refuse({"共有保管データはクラウドシェアの設定はおこなえません。", "[共有取得]ボタンを押してデータを取得してください。",
                "※[共有データの取得と保管を自動化する]にチェックがある場合は、チェックを外すと[共有取得]ボタンが有効になります。"});
        return;
    }
    // 6. - 8. The shared data, the damage check and the operator's rights.
    if (!PrepareKyoyuData())
        return;
    // A damaged data set is marked both in the entry and in the row's own record, which is a
    // different record when the row is a member.
    if (DM->DataHasonCheck(SysDef.HostName, folder, 0, 0) == 0) {
        DataList[entry].DATA_STATUS = 1;
        if (TDataListRec* shown = RowRecord(row))
            shown->DATA_STATUS = 1;
        DataListRefresh(row);
        SetFKeyCaptions();
        return;
    }
    // Only SyoriType 0 checks the operator's job level and the data set's password and rights.
    if (SyoriType == 0) {
        if (!DM->SetJobControl(kTusinSetteiFormID, "SyoriType=1")) {
            refuse({"ログインしたオペレータの処理レベルでは起動が認められていません。",
                    "一度、データを選択し、「拡張機能」＞「オペレータ登録」より「処理レベル設定」を開き、",
                    "当該レベルの「通信設定」メニューの起動を許可してください。"});
            return;
        }
        if (!DataInfo->IsDataPasswordAuth(folder) || !DataInfo->IsDataSiyouKengen(folder)) {
            SetFKeyCaptions();
            return;
        }
    }
    // 9. The settings, and the upload into an empty area until it succeeds or the operator gives up.
    if (!TusinSettei) {
        TusinSettei = make<ITusinSettei>();
        TusinSettei->SetOwner(this);
    }
    // Looked up by object name; enablePanels allows it to be missing.
    QWidget* pnlBottom = findChild<QWidget*>(QStringLiteral("pnlBottom"));
    const auto enablePanels = [&](bool on) {
        pnlUpper->setEnabled(on);
        if (pnlBottom)
            pnlBottom->setEnabled(on);
    };
    // A confirmed settings dialog stores its area in the data set before the upload; if the upload
    // fails and the operator then gives up, that area is put back so no failure reads as a share.
    const std::int32_t oldLine = CloudShareIO ? CloudShareIO->GetCloudLine(SysDef.HostName, folder) : 0;
    bool confirmed = true;
    bool sendFailed = false;
    // Each round reads the folder again and opens the settings, and cancel leaves unconfirmed.
    // Data are sent only for an area above 0 that is empty, with SyoriType 0; otherwise the loop
    // ends confirmed. A send answer from 1 to 9 counts as a failure: a message, and the settings
    // open again. Worked example: empty area 3 confirmed, send answers 2, then the operator
    // cancels: confirmed false and sendFailed true, so oldLine is written back.
    for (;;) {
        folder = GetRowDataPath(row);
        if (TusinSettei->CloudShareSettei(folder) != 0) {
            confirmed = false;
            break;
        }
        if (TusinSettei->AreaNo() <= 0 || SyoriType != 0 || !TusinSettei->AreaEmpty())
            break;
        enablePanels(false);
        SetFKeyCaptions();
        std::int32_t answer = 0;
        try {
            answer = DataTusin->CloudShareSend(folder, "", 0);
        } catch (const std::exception& e) {
            // The transfer reported nothing itself: said here, and the row's flag is left as it was.
            enablePanels(true);
            sentakurows::showException(e);
            confirmed = false;
            sendFailed = true;
            break;
        }
        enablePanels(true);
        if (answer < 1 || answer > 9)
            break;
        sendFailed = true;
        ui().messageBox(MsgDlgType::Information, "クラウドシェア送信処理でエラーが発生しました。設定画面を開きます。", mbOK);
    }
    // CLOUD is 1 for any area above 0 and 0 for none, and is written both to the status file and
    // to the catalogue.
    if (confirmed) {
        // 10. The row's cloud flag, in the catalogue and in the folder's status file.
        TDataSentakuRec& record = DataList[entry];
        record.CLOUD = TusinSettei->AreaNo() > 0 ? 1 : 0;
        DataInfo->WriteIniValue(folder, "DATAINFO", 0, std::to_string(record.CLOUD), "CLOUD_SHARE");
        WriteDataListRec(record);
        DataListRefresh(row);
        // 11. Shared data held here are stored back, and held again.
        if (record.NETDRIVE == 1 && record.KYOYULOCK == 1 && KyoyuDataUpExec(1) > 0)
            SetKyoyuLock(1, DataList[entry]);
    } else if (sendFailed && CloudShareIO) {
        CloudShareIO->SetCloudLine(SysDef.HostName, folder, oldLine);
    }
    // 12. Whatever came of it, the list shows the row as it stands now, the cursor back on it.
    DataListRefresh(row);
    g.SetCurCell(row, 0);
    g.setFocus(Qt::OtherFocusReason);
    SetFKeyCaptions();
}
void TDataSentakuBox::cmbDataManChange() {
    // The list is reloaded when the operator leaves the box (cmbDataManExit); until then it is locked.
    btnDataMan->setFocusPolicy(Qt::StrongFocus);
    btnSearch->setEnabled(false);
    btnSearchCancel->setEnabled(false);
    PerfectGrid1->setEnabled(false);
    SetFKeyCaptions();
}
// A negative place record falls back to place 0 and the system folder. Search is enabled again,
// and search cancel only when a filter is in use.
void TDataSentakuBox::cmbDataManExit() {
    const int index = cmbDataMan->currentIndex();
    const std::int32_t rec = DataPlaceBox->GetPlaceRec(index);
    DataPlaceNo = rec < 0 ? 0 : rec;
    DataPlacePath = rec < 0 ? uAccFunction2::ExcludeLastDelimiter(SysDef.SysDir) : DataPlaceBox->GetPlacePath(index);
    btnDataMan->setFocusPolicy(Qt::ClickFocus);
    btnSearch->setEnabled(true);
    btnSearchCancel->setEnabled(JyokenList.JYOKENUSE == 1);
    PerfectGrid1->setEnabled(true);
    // A place that gives no rows shows an empty list, never the rows of the place before it.
    LoadDataList();
    FillGrid(-1);
    PerfectGrid1->setFocus(Qt::OtherFocusReason);
    SetFKeyCaptions();
}
// The combo's place becomes DataPlaceNo first, so FillPlaceCombo can select it again. Only when it
// is no longer listed does FillPlaceCombo return false; the fallback to place 0 is then loaded. A
// listed place is not loaded again here.
void TDataSentakuBox::btnDataManClick() {
    const std::int32_t rec = DataPlaceBox->GetPlaceRec(cmbDataMan->currentIndex());
    if (rec >= 0)
        DataPlaceNo = rec;
    DataPlaceBox->Setup(1);
    // Every change is saved as it is made, also when the dialog is left with Esc: refill whatever it answers.
    DataPlaceBox->Execute();
    if (!FillPlaceCombo())
        cmbDataManExit();
    SetFKeyCaptions();
}
// Each name has to end with '\r'; text after the last '\r' is not added. Worked example: "A\rB\r"
// gives A and B, "A\rB" only A. Both updates of the box emit no signals.
bool TDataSentakuBox::FillPlaceCombo() {
    const std::string names = DataPlaceBox->GetPlaceNames();
    {
        const QSignalBlocker quiet(cmbDataMan);
        cmbDataMan->clear();
        std::size_t from = 0;
        for (std::size_t cr = names.find('\r'); cr != std::string::npos; cr = names.find('\r', from)) {
            cmbDataMan->addItem(qs(names.substr(from, cr - from)));
            from = cr + 1;
        }
    }
    // A place no longer listed falls back to place 0. If place 0 is not listed either, the index
    // is -1: the box shows no choice and the path is the system folder.
    std::int32_t index = DataPlaceBox->IndexOfPlace(DataPlaceNo);
    const bool listed = index >= 0;
    if (!listed) {
        DataPlaceNo = 0;
        index = DataPlaceBox->IndexOfPlace(0);
    }
    DataPlacePath = index >= 0 ? DataPlaceBox->GetPlacePath(index) : uAccFunction2::ExcludeLastDelimiter(SysDef.SysDir);
    const QSignalBlocker quiet(cmbDataMan);
    cmbDataMan->setCurrentIndex(index);
    return listed;
}
void TDataSentakuBox::btnDataInfoClick() {
    TPerfectGrid& g = *PerfectGrid1;
    // 1. Refused while the list is busy.
    if (!g.isEnabled()) {
        TMessage2InfoRec info;
        InitMessage2InfoRec(2, info);
        info.Lines[0].Text = "データリストが応答状態ではないので処理は行えません。";
        ShowMessageBox2(info);
        return;
    }
    const int row = g.CurRow();
    if (row == TPerfectGrid::NoCurrentRow || !RowRecord(row))
        return;
    // 2. The data folder.
    const std::string folder = GetRowDataPath(row);
    // 3. A damaged database is marked before its details are shown.
    {
        TDataListRec* rec = RowRecord(row);
        // Checked only for a data set with a beginning or closing period (KISHU or KIMATU above 0)
        // that is not marked yet.
        if ((rec->KISHU > 0 || rec->KIMATU > 0) && rec->DATA_STATUS != 1 && DM &&
            DM->DataHasonCheck(SysDef.HostName, folder, 0, 0) == 0) {
            rec->DATA_STATUS = 1;
            DataListRefresh(row);
            SetFKeyCaptions();
        }
    }
    // The row's record is fetched again after the refresh above.
    TDataListRec* rec = RowRecord(row);
    if (!rec)
        return;
    // 4. Fill the details dialog.
    IDataSyosaiInfoBox& box = *SyosaiInfoBox;
    // The details dialog is given this dialog as its parent, keeping its window flags.
    if (auto* form = dynamic_cast<QWidget*>(&box); form && form->parentWidget() != this)
        form->setParent(this, form->windowFlags());
    box.ShareMode = 0;
    box.DataRow = *rec;
    box.DataFolder = folder;
    box.DataPlaceNo = DataPlaceNo;
    box.ListName = rec->ENTTEXT;
    box.UpdateLock = rec->UPDATE_LOCK;
    box.ReadOnlyFlag = rec->READ_ONLY;
    // Stored shared data (state 1) cannot be renamed.
    box.NameEditable = !(rec->NETDRIVE == 1 && rec->KYOYULOCK == 0);
    box.Setup(1);
    if (box.Execute() == mrOk) {
        // 5.1 The folder's state must allow the change of the data set's information.
        const std::int32_t state = CheckDataStatus(folder, true, false);
        // Mode 0 needs state 1, modes 1 and 2 take 1 or 2, and any other mode never writes.
        const bool allowed = ConnectMode == 0 ? state == 1 : (ConnectMode == 1 || ConnectMode == 2) && (state == 1 || state == 2);
        if (allowed) {
            TDataInfomationRec info;
            DataInfo->ClearDataInfoRec(info);
            info.DATALISTNAME = box.ListName;
            info.UPDATE_LOCK = box.UpdateLock;
            info.READ_ONLY = box.ReadOnlyFlag;
            bool written = false;
            try {
                written = DataInfo->UpdateDataInfomation(SysDef.HostName, folder, info);
            } catch (const std::exception& e) {
                sentakurows::showException(e);
            }
            // Only a successful write updates the record, the visible cells and the folder's
            // status file.
            if (written) {
                rec->ENTTEXT = box.ListName;
                rec->DISPNAME = box.ListName;
                rec->UPDATE_LOCK = box.UpdateLock;
                rec->READ_ONLY = box.ReadOnlyFlag;
                NumberChildRows(row);
                g.SetCellText(row, col::Name, box.ListName);
                g.SetCellValue(row, col::DbUpdate, box.UpdateLock);
                g.SetCellValue(row, col::ReadOnly, box.ReadOnlyFlag);
                DataInfo->WriteIniValue(folder, "DATAINFO", 0, box.ListName, "DATALISTNAME");
                DataInfo->WriteIniValue(folder, "DATASTS", 0, std::to_string(box.UpdateLock), "UPDATE_LOCK");
                DataInfo->WriteIniValue(folder, "DATASTS", 0, std::to_string(box.ReadOnlyFlag), "READ_ONLY");
                // The shared server keeps a copy of a shared row.
                if (rec->NETDRIVE == 1)
                    ServerSentakuBox->WriteBackRow(*rec);
            }
        }
        // 5.2 A hanging state cleared: the data set is free again.
        if (box.StatusClear) {
            // Clearing a hanging state frees the data set: its status goes back to 1, any pending
            // copy is dropped, and the lock goes from record and row.
            SetDataStatus(folder, 1);
            CopyPending = 0;
            rec->DATALOCK = 0;
            g.SetCellPicture(row, col::LockMark, ImageList1[0]);
            g.SetCellValue(row, col::DataLock, 0);
        }
        // 5.3 Store the row.
        try {
            // The row is stored even when the information could not be written.
            WriteDataListRec(*rec);
        } catch (const std::exception& e) {
            sentakurows::showException(e);
        }
        // Asks again, because the update lock may have changed.
        CheckDbUpdateMark(row, 1);
        SetFocusRowColor(row, true);
    }
    // 6. After a rebuild.
    if (box.Rebuilt) {
        // A rebuilt data set loses its damage mark and is stored and redrawn.
        if (TDataListRec* r = RowRecord(row)) {
            r->DATA_STATUS = 0;
            try {
                WriteDataListRec(*r);
            } catch (const std::exception& e) {
                sentakurows::showException(e);
            }
        }
        DataListRefresh(row);
        g.SetCurCell(row, 0);
    }
    // 7. Keys: the list has the keyboard again, so that Enter chooses as before the details were opened.
    if (g.isEnabled())
        RefocusGrid();
    SetFKeyCaptions();
}

// The commands below only pass this dialog, and their arguments, on to Actions.
void TDataSentakuBox::DataCopyPaste() { Actions->DataCopyPaste(*this); }
void TDataSentakuBox::DataCreate() { Actions->DataCreate(*this); }
void TDataSentakuBox::BunsanDataAdd() { Actions->BunsanDataAdd(*this); }
void TDataSentakuBox::DataTakeOut() { Actions->DataTakeOut(*this); }
void TDataSentakuBox::KyoyuDataUnassign() { Actions->KyoyuDataUnassign(*this); }
void TDataSentakuBox::DataAreaAdd() { Actions->DataAreaAdd(*this); }
void TDataSentakuBox::DataDelete() { Actions->DataDelete(*this); }
std::int32_t TDataSentakuBox::DataHozon(const std::string& Folder) { return Actions->DataHozon(*this, Folder); }
std::int32_t TDataSentakuBox::DataFukugen(const std::string& File) { return Actions->DataFukugen(*this, File); }
void TDataSentakuBox::DataListPrint() { Actions->DataListPrint(*this); }

} // namespace zr
