// The shared-data selection dialog: creation, preparing a showing, the drive list, the key bar and
// hints, the keys, the choice, search, details, list update, sorting, row focus and the incremental
// search. Its list model is in z5ServerSentakuList.cpp.
#include "datasets/z5ServerSentaku.h"
#include "ui_z5ServerSentaku.h"

#include "data/uAccDM.h"
#include "data/uAccDataInfomation.h"
#include "data/uAccFunction2.h"
#include "data/uAccFunction2Win.h"
#include "data/uAccRecord.h"
#include "datasets/CloudShareIO.h"
#include "datasets/DataListKensakuBox.h"
#include "datasets/IncSearch.h"
#include "datasets/SentakuPictures.h"
#include "datasets/z5ServerSentakuRules.h"
#include "platform/log.h"
#include "platform/netdrive.h"
#include "platform/paths.h"
#include "platform/uiservice.h"
#include "ui/PerfectGrid.h"
#include "ui/xAnimeProgressDialog.h"
#include "ui/xCheckBox.h"
#include "ui/xEdit.h"
#include "ui/xPlButton.h"
#include "ui/z5HtmlHelp.h"
#include "ui/z5MessageDlg.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>

namespace zr {

namespace {
// The closed combo box cuts its text in the middle instead of at the end.
class ElideMiddleComboStyle : public QProxyStyle {
public:
    // Only the label of a closed combo box is redrawn: a copy of the option gets its current text
    // elided in the middle to the width of the edit field, and the copy is painted. The combo's
    // own text is left whole, so the dropped list and the current index still see the full drive
    // text.
    void drawControl(ControlElement Element, const QStyleOption* Option, QPainter* Painter,
                     const QWidget* Widget) const override {
        if (Element == CE_ComboBoxLabel) {
            if (const auto* combo = qstyleoption_cast<const QStyleOptionComboBox*>(Option)) {
                QStyleOptionComboBox shown = *combo;
                // The room is the edit-field rectangle reported by this same style, so the elided
                // text fits beside the arrow button rather than across the whole control.
                const QRect room = subControlRect(CC_ComboBox, combo, SC_ComboBoxEditField, Widget);
                shown.currentText = combo->fontMetrics.elidedText(combo->currentText, Qt::ElideMiddle, room.width());
                QProxyStyle::drawControl(Element, &shown, Painter, Widget);
                return;
            }
        }
        // Every other element, and a label whose option is not a combo-box option, is drawn
        // exactly as the base style draws it.
        QProxyStyle::drawControl(Element, Option, Painter, Widget);
    }
};
} // namespace

namespace col = servercol;

namespace {

constexpr const char* kCaption = "共有データの選択";
// The "\r" splits the message into two lines in the message box.
constexpr const char* kMountFailed = "ネットワークドライブの割り当てAPIの呼び出しに失敗しました。\r"
                                     "OSの機能からネットワークドライブの割り当てを行って下さい。";

// An information box with only an OK button; F12Click uses it for its refusals and btnMountClick
// for the mount message.
void serverInformation(const std::string& Text) { ui().messageBox(MsgDlgType::Information, Text, mbOK); }

// When ShareFolderName is empty the fixed literal is used. The drive list, the root path of a
// chosen drive and the drive hint all take the name from here, so they always agree on which
// folder marks a share drive.
std::string shareDirName() { return ShareFolderName.empty() ? std::string("zuvudizizav") : ShareFolderName; }

bool serverFolderExists(const std::string& Folder) {
    std::error_code ec;
    // Reachability is asked first, so is_directory runs only for a reachable folder; the
    // error_code overload turns a filesystem error into false instead of an exception.
    return netdrive::isReachable(Folder) && std::filesystem::is_directory(Folder, ec);
}

QPixmap serverBlankPicture() { return sentakupics::Blank(); }
// Taken out: a small person over the share, drawn by the program.
QPixmap takenOutPicture() {
    // Drawn on a copy of the blank picture: a red circle 6 pixels across for the head and a 10 by
    // 7 rounded body below it, filled with no outline.
    QPixmap p = serverBlankPicture();
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(Qt::NoPen);
    g.setBrush(QColor(200, 60, 40));
    g.drawEllipse(QRect(5, 1, 6, 6));
    g.drawRoundedRect(QRect(3, 8, 10, 7), 2, 2);
    return p;
}

} // namespace

// ---- the area workers ----------------------------------------------------------------------------------

void TServerSentakuWorkers::DataCopyPaste(TServerSentakuBox& Box) { Box.CopyPaste(); }
// Each worker only forwards to the box, so the F-key handlers reach the box's work through the
// interface object FormCreate makes, not by calling the box directly.
void TServerSentakuWorkers::DataAreaAdd(TServerSentakuBox& Box) { Box.AddArea(); }
void TServerSentakuWorkers::DataDelete(TServerSentakuBox& Box) { Box.DeleteData(1); }
void TServerSentakuWorkers::PrintList(TServerSentakuBox& Box) { Box.PrintList(); }

// ---- creation ------------------------------------------------------------------------------------------

TServerSentakuBox::TServerSentakuBox(QWidget* parent) : TSentakuListBox(parent), ui_(new Ui::TServerSentakuBox) {
    setObjectName("ServerSentakuBox");
    // The builder runs the generated UI setup before buildControls, so the ui_ widgets exist when
    // they are copied into members; FormCreate is given as the separate creation step that
    // follows.
    createListBox(
        "TServerSentakuBox",
        [this] {
            ui_->setupUi(this);
            buildControls();
        },
        [this] { FormCreate(); });
}

// The skeleton made by buildSkeleton is released here, before the base class goes.
TServerSentakuBox::~TServerSentakuBox() { releaseSkeleton(); }

void TServerSentakuBox::buildControls() {
    // The size is fixed, and Execute centres the dialog from width() and height(), so both depend
    // on it.
    setFixedSize(992, 566);
    setWindowTitle(kCaption);
    FKeyBar::Captions first;
    for (std::size_t k = 0; k < FKeyBar::kKeys; ++k)
        first[k] = serverrules::kFullCaptions[k];
    buildSkeleton(col::Count, first);
    F12->ModalResult = mrNone;   // the choice closes the dialog itself once it is accepted
    pnlClient = ui_->pnlClient;
    Label1 = ui_->Label1;
    cmbDrive = ui_->cmbDrive;
    btnMount = ui_->btnMount;
    cboxDataListUpdate = ui_->cboxDataListUpdate;
    // 300 is only a floor; MakeDriveList widens the list to its widest drive text.
    cmbDrive->view()->setMinimumWidth(300);
    // A drive reads "Z: <mount point>"; a mount point longer than the box keeps its end in view.
    auto* elideMiddle = new ElideMiddleComboStyle;
    // QWidget::setStyle does not take ownership of the style, so parenting it to the combo box
    // deletes it together with the box.
    elideMiddle->setParent(cmbDrive);
    cmbDrive->setStyle(elideMiddle);

    // activated fires only on a choice by the user, so the setCurrentIndex in MakeDriveList does
    // not trigger a reload.
    connect(cmbDrive, qOverload<int>(&QComboBox::activated), this, [this](int) { cmbDriveChange(); });
    connect(btnMount, &QToolButton::clicked, this, [this] { btnMountClick(); });
    connect(cboxDataListUpdate, &QCheckBox::clicked, this, [this] { cboxDataListUpdateClick(); });
    // focusChanged is application-wide; only widgets inside this dialog count, and nothing runs
    // before FormCreate has set InitOK, since the key bar reads the grid and lists it makes.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (!now || now->window() != this || !InitOK)
            return;
        SetFunctionKeys();
        ShowFocusHint(now, HintArea);
    });
}

void TServerSentakuBox::FormCreate() {
    MenuRegister = false;
    SkipScreenCheck = false;
    FormSizeSave = false;
    ManualFree = true;
    HintMemo = HintArea;
    // 1. Empty list.
    SortColumn = -1;
    SortDesc = 0;
    Entries.clear();
    Members.clear();
    DispList.clear();
    RowRefs.clear();
    // 2. Pictures.
    SharePictures = {serverBlankPicture(), takenOutPicture()};
    CloudPictures = {serverBlankPicture(), sentakupics::Cloud()};
    // 3. The catalogue control.
    DataListCtl = std::make_unique<TDataSentakuListCtl>();
    DataListCtl->SetConnectMode(ConnectMode);
    DataListCtl->ServerList = 1;
    DataInfo = std::make_unique<TDataInfomation>();
    // The information object follows the dialog's connect mode, while the list control is switched
    // to the server list.
    DataInfo->SetDataPlaceKbn(ConnectMode);
    KensakuBox = std::make_unique<TDataListKensakuBox>(this);
    KensakuBox->ListType = 1;
    MessageBox = std::make_unique<TMessageBox>(this);
    SyosaiInfoBox = make<IDataSyosaiInfoBox>();
    DataTusin = make<IDataTusin>();
    Workers = make<IServerSentakuWorkers>();
    if (DM)
        CloudShareIO = std::make_unique<TCloudShareIO>();
    // 4, 5. Grid layout.
    layoutGrid();
    // 6. Ready.
    InitOK = true;
}

void TServerSentakuBox::layoutGrid() {
    using A = TPerfectGrid::TAlign;
    // Row and column selection are turned off, so a click only moves the current cell.
    TPerfectGrid& g = *PerfectGrid1;
    g.SetAllowSelCol(false);
    g.SetAllowSelRow(false);
    g.BackColor = 0xFFFFFF;
    g.OddRowBackColor = kServerOddRowColor;
    g.FocusBorderColor = kServerFocusTextColor;
    struct Column {
        int c;
        const char* header;
        int width;
        A align;
    };
    // Columns of width 0 stay out of sight but carry per-row values the handlers read back, such
    // as ShareValue in SetFunctionKeys and DataStatus in PerfectGrid1CellGotFocus.
    static const Column columns[] = {
        {-1, "", 0, A::Left},
        {col::No, "No", 40, A::Right},
        {col::Code, "コード", 70, A::Left},
        {col::Cloud, "ｸﾗｳﾄﾞ", 40, A::Center},
        {col::Name, "データ名", 208, A::Left},
        {col::Nendo, "会計年度", 80, A::Center},
        {col::Kikan, "会計期間", 180, A::Center},
        {col::Folder, "データフォルダ", 200, A::Left},
        {col::Version, "バージョン", 90, A::Center},
        {col::Share, "共有", 32, A::Center},
        {col::ShareValue, "共有値", 0, A::Right},
        {col::VersionNo, "バージョン", 0, A::Left},
        {col::UpdateLock, "データ更新", 0, A::Left},
        {col::Gassan, "", 0, A::Left},
        {col::EntryIndex, "", 0, A::Left},
        {col::MemberIndex, "", 0, A::Left},
        {col::DataStatus, "データステータス", 0, A::Left},
        {col::CloudFlag, "ｸﾗｳﾄﾞ", 0, A::Left},
        {col::ReadOnly, "参照専用", 0, A::Left},
    };
    for (const Column& c : columns) {
        g.SetColAlign(c.c, c.align);
        g.SetColWidth(c.c, c.width);
        g.SetHeaderText(c.c, c.header);
        g.SetHeaderAlign(c.c, A::Center);
    }
    g.SetColKind(col::Cloud, TPerfectGrid::TCellKind::Picture);
    g.SetColKind(col::Share, TPerfectGrid::TCellKind::Picture);
    // Another edition has no cloud share: its column gives its room to the name.
    if (OemKind != 0)
        g.SetColWidth(col::Cloud, 0);
    // The name takes what the picture columns leave of 280: normally 280 - 40 - 32 = 208, its
    // width in the table; with the cloud column hidden it becomes 280 - 0 - 32 = 248.
    g.SetColWidth(col::Name, 280 - g.ColWidth(col::Cloud) - g.ColWidth(col::Share));
    g.FitColWidth(col::Kikan, uAccFunction2::KikanWidestTexts(), col::Name);
}

// ---- showing -------------------------------------------------------------------------------------------

void TServerSentakuBox::Setup(std::int32_t) { PrepareList(); }

std::int32_t TServerSentakuBox::Execute() {
    // The dialog is centred in the available area of the primary screen: with 1920 by 1040
    // available at 0,0 it moves to x = (1920 - 992) / 2 = 464 and y = (1040 - 566) / 2 = 237.
    // Without a primary screen it keeps its place.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect a = screen->availableGeometry();
        move(a.x() + (a.width() - width()) / 2, a.y() + (a.height() - height()) / 2);
    }
    // Reset so that the result of an earlier showing is never returned again.
    ModalResult = mrNone;
    return exec();
}

void TServerSentakuBox::showEvent(QShowEvent* event) {
    TBSDI::showEvent(event);
    // Shows that come from the window system, such as a restore, leave the focus and the key bar
    // as they are; only the program's own show sets them.
    if (event->spontaneous())
        return;
    if (!InitOK) {
        ui().messageBox(MsgDlgType::Error, std::string(kCaption) + "画面の初期化に失敗しました。\r処理を終了します。", mbYes);
        // done is queued on a zero timer, so the dialog finishes its show before it closes with
        // cancel.
        QTimer::singleShot(0, this, [this] { done(mrCancel); });
        return;
    }
    PerfectGrid1->setFocus(Qt::OtherFocusReason);
    SetFunctionKeys();
}

void TServerSentakuBox::FormClose(TCloseAction& Action) {
    TBSDI::FormClose(Action);
    if (!InitOK)
        return;
    // Copy mode ends first, so the copy source gets its status written back before the dialog
    // hides.
    endCopyMode();
    JyokenList.SORTCOL = SortColumn;
    JyokenList.SORTTYPE = SortDesc;
    // A failure to store the sort is only logged and does not keep the dialog from closing.
    try {
        KensakuBox->UpdateRecordSortField(JyokenList);
    } catch (const std::exception& e) {
        qCWarning(lcDatasets(), "shared list sort not stored: %s", e.what());
    }
    // The dialog is hidden rather than freed, so the next showing reuses it after PrepareList.
    Action = caHide;
}

void TServerSentakuBox::endCopyMode() {
    if (!CopyMode)
        return;
    CopyMode = 0;
    // The source's status is written back only when a source path was recorded; an index of -1
    // then marks that no source is held.
    if (!CopySourcePath.empty())
        DataInfo->WriteDataStatus(CopySourcePath, 1);
    CopySourcePath.clear();
    CopySourceIndex = -1;
    CopySourceRec = TDataListRec{};
}

// ---- preparing a showing -------------------------------------------------------------------------------

void TServerSentakuBox::PrepareList() {
    // 1. Hints.
    SetHints();
    // 2. No choice yet.
    SelectPasName.clear();
    SelectEntText.clear();
    CopyMode = 0;
    CopySourcePath.clear();
    CopySourceIndex = -1;
    KyoyuRootPath.clear();
    // 3. Search conditions.
    JyokenUser = TDataKensakuRec{};
    JyokenUser.OPCODE = SysDef.OpCode;
    JyokenUser.LISTTYPE = 1;
    KensakuBox->ListType = 1;
    // The user's stored conditions are read, and the list conditions start as a copy of them; with
    // JYOKENUSE 0 the filter is cleared but the stored sort is kept.
    KensakuBox->SelectRecord(JyokenUser);
    JyokenList = JyokenUser;
    if (JyokenList.JYOKENUSE == 0)
        ClearKensakuFilter(JyokenList);
    btnSearchCancel->setEnabled(JyokenList.JYOKENUSE == 1);
    // 4. Sort order.
    if (SortColumn >= 0) {
        JyokenList.SORTCOL = SortColumn;
        JyokenList.SORTTYPE = SortDesc;
    } else if (JyokenList.SORTCOL == 0) {
        JyokenList.SORTCOL = col::Folder;
        JyokenList.SORTTYPE = 0;
    }
    SortColumn = JyokenList.SORTCOL;
    SortDesc = static_cast<byte>(JyokenList.SORTTYPE != 0 ? 1 : 0);
    // 5. Drives.
    MakeDriveList();
    // 6. Update box.
    cboxDataListUpdate->setChecked(SysDef.DataListUpdate != 0);
    // 7. Empty grid.
    PerfectGrid1->SetRows(0);
    RowRefs.clear();
    Entries.clear();
    Members.clear();
    DispList.clear();
    // With no share drive found there is nothing to load; the key bar is still updated so it shows
    // the empty state.
    if (KyoyuRootPath.empty()) {
        SetFunctionKeys();
        return;
    }
    // 8. Load and show.
    LoadList(false);
    ShowList(-1);
    // 9. Rebuild when asked or empty.
    if (SysDef.DataListUpdate != 0 || Entries.empty())
        RebuildList();
    SetFunctionKeys();
}

void TServerSentakuBox::MakeDriveList() {
    cmbDrive->clear();
    DriveLetters.clear();
    serverrules::DriveListInput in;
    for (const auto& [letter, mount] : netdrive::driveTable().entries())
        in.Drives[letter] = mount;
    // A mount table that cannot be read is logged at debug level, and the drive counts as not
    // mounted.
    in.IsMounted = [](const std::string& m) {
        try {
            return netdrive::isMounted(m);
        } catch (const std::exception& e) {
            qCDebug(lcDatasets(), "mount table not read: %s", e.what());
            return false;
        }
    };
    in.FolderExists = [](const std::string& f) {
        std::error_code ec;
        return std::filesystem::is_directory(f, ec);
    };
    in.ShareDir = shareDirName();
    in.KyoyuDrive = KyoyuDrive;
    const serverrules::DriveList out = serverrules::MakeDriveList(in);
    // Each drive text is measured with 24 pixels added for padding, and the list is at least 300
    // wide.
    int widest = 300;
    for (const std::string& t : out.Texts) {
        cmbDrive->addItem(QString::fromStdString(t));
        widest = std::max(widest, cmbDrive->fontMetrics().horizontalAdvance(QString::fromStdString(t)) + 24);
    }
    // The dropped list shows every drive whole.
    cmbDrive->view()->setMinimumWidth(widest);
    DriveLetters = out.Letters;
    cmbDrive->setCurrentIndex(out.Selected);
    // The rules may pick a different drive than the one held, so the drive and its root path are
    // taken from their answer.
    KyoyuDrive = out.KyoyuDrive;
    KyoyuRootPath = out.KyoyuRootPath;
}

void TServerSentakuBox::cmbDriveChange() {
    const int i = cmbDrive->currentIndex();
    // An index outside the list, an entry with no drive letter and the drive already in use change
    // nothing but the key bar.
    if (i >= 0 && i < static_cast<int>(DriveLetters.size()) && !DriveLetters[static_cast<std::size_t>(i)].empty() &&
        DriveLetters[static_cast<std::size_t>(i)] != KyoyuDrive) {
        KyoyuDrive = DriveLetters[static_cast<std::size_t>(i)];
        // The root path is replaced only when the drive table knows a mount point for the drive's
        // letter.
        if (auto mount = netdrive::driveTable().mountPoint(KyoyuDrive[0]))
            KyoyuRootPath = serverrules::RootPathOf(*mount, shareDirName());
        LoadList(false);
        ShowList(-1);
        if (SysDef.DataListUpdate != 0 || Entries.empty())
            RebuildList();
    }
    SetFunctionKeys();
}

void TServerSentakuBox::btnMountClick() {
    // No dialog of this system maps a network share: mounting needs the administrator.
    serverInformation(kMountFailed);
    uAccFunction2::FlushInputMessages(this);
    SetFunctionKeys();
}

// ---- key bar and hints ---------------------------------------------------------------------------------

bool TServerSentakuBox::GridHasFocus() const {
    return PerfectGrid1 && (focusWidget() == PerfectGrid1 || PerfectGrid1->hasFocus());
}

void TServerSentakuBox::SetFunctionKeys() {
    serverrules::KeyBarInput in;
    TPerfectGrid& g = *PerfectGrid1;
    in.GridFocused = GridHasFocus();
    // The grid counts as usable only when both it and the bottom panel are enabled.
    in.GridEnabled = g.isEnabled() && pnlBottom->isEnabled();
    in.HasDrive = !KyoyuRootPath.empty();
    in.HasEntries = !Entries.empty();
    in.CopyMode = CopyMode != 0;
    const int cur = g.CurRow();
    // Row details go to the rules only for a real current row that has a row reference; TakenOut
    // comes from the hidden share value being 1.
    if (cur != TPerfectGrid::NoCurrentRow && cur >= 0 && cur < g.Rows() && RowRef(cur)) {
        in.HasRow = true;
        in.Row = GetRowRec(cur);
        in.MemberRow = IsMemberRow(cur);
        in.TakenOut = g.CellValue(cur, col::ShareValue) == 1;
    }
    const serverrules::KeyBar bar = serverrules::ComputeKeyBar(in);
    KeyState = bar.State;
    Keys().Apply(bar.Captions);
    F12->setEnabled(bar.F12Enabled);
    // The grid hint is replaced only when the rules give one, so an empty answer leaves the
    // current hint in place.
    if (!bar.GridHint.empty()) {
        SetHint(PerfectGrid1, bar.GridHint);
        ShowFocusHint(PerfectGrid1, HintArea);
    }
}

void TServerSentakuBox::SetHints() {
    std::string drive = "ﾘｽﾄからﾃﾞｰﾀを管理しているﾄﾞﾗｲﾌﾞを選択します。|ﾘｽﾄからﾃﾞｰﾀを管理しているﾄﾞﾗｲﾌﾞを選択します。\r\n"
                        "ﾏｲｺﾝﾋﾟｭｰﾀに表示されるﾄﾞﾗｲﾌﾞの中からﾄﾞﾗｲﾌﾞ直下に“corvelzaimu”ﾌｫﾙﾀﾞのあるﾄﾞﾗｲﾌﾞのみを表示しています。";
    // For OemKind 1 or 2, the fixed folder word in the hint is replaced by the share folder name;
    // find returns its first occurrence, and the literal holds it once.
    if (OemKind == 1 || OemKind == 2) {
        const std::string word = "corvelzaimu";
        drive.replace(drive.find(word), word.size(), shareDirName());
    }
    SetHint(cmbDrive, drive);
    SetHint(btnMount, "ネットワーク上の共有フォルダをドライブに割り当てます。|");
    SetHint(btnSearchCancel, "検索状態を解除します。|");
    SetHint(btnSearch, "［検索条件の設定］画面を開きます。一定条件に該当するﾃﾞｰﾀを抽出表示する場合に使用します。|");
    SetHint(btnDataInfo, "「ﾃﾞｰﾀの詳細情報」画面を開きます。選択ﾃﾞｰﾀの基本情報を表示します。ﾃﾞｰﾀの表示名を変更できます。|");
    SetHint(btnListUpdate, "ﾃﾞｰﾀﾘｽﾄを更新します。ﾌﾟﾛｸﾞﾗﾑの機能を使わずに移行したﾃﾞｰﾀを表示できます。|");
    // The grid hint depends on copy mode, which is why the hints are set again when copy mode
    // ends.
    SetHint(PerfectGrid1, CopyMode ? serverrules::kPasteHint : serverrules::kGridHint);
}

// ---- keys ----------------------------------------------------------------------------------------------

void TServerSentakuBox::ESCClick() {
    if (IsBareCaption(ESC) || !pnlBottom->isEnabled())
        return;
    // In copy mode ESC only ends the copy and the dialog stays open; otherwise it cancels the
    // dialog.
    if (CopyMode) {
        endCopyMode();
        SetHints();
        SetFunctionKeys();
        return;
    }
    ModalResult = mrCancel;
    // ModalResult is set even when the dialog is hidden, so a caller that reads it still sees the
    // cancel.
    if (isVisible())
        done(mrCancel);
}

void TServerSentakuBox::F1Click() {
    if (IsBareCaption(FKey(1)))
        return;
    OpenManualPage("kyoyudata.html");
    SetFunctionKeys();
}

// After F2 to F8 the grid has the focus back and the current cell's focus handling runs again.
void TServerSentakuBox::afterWorkerKey() {
    PerfectGrid1->setFocus(Qt::OtherFocusReason);
    const int row = PerfectGrid1->CurRow();
    // The focus handler runs again by hand, since setting the focus back may not move the current
    // cell.
    if (row != TPerfectGrid::NoCurrentRow)
        PerfectGrid1CellGotFocus(row, PerfectGrid1->CurCol());
    SetFunctionKeys();
}

void TServerSentakuBox::runWorkerKey(int N, void (IServerSentakuWorkers::*Worker)(TServerSentakuBox&)) {
    if (IsBareCaption(FKey(N)))
        return;
    (Workers.get()->*Worker)(*this);
    afterWorkerKey();
}

void TServerSentakuBox::F2Click() { runWorkerKey(2, &IServerSentakuWorkers::DataCopyPaste); }
void TServerSentakuBox::F4Click() { runWorkerKey(4, &IServerSentakuWorkers::DataAreaAdd); }
void TServerSentakuBox::F5Click() { runWorkerKey(5, &IServerSentakuWorkers::DataDelete); }
void TServerSentakuBox::F8Click() { runWorkerKey(8, &IServerSentakuWorkers::PrintList); }

void TServerSentakuBox::showState(const std::string& Message, const std::string& Folder, bool WithOperator) {
    TMessageInfoRec info;
    InitMessageInfoRec(info);
    info.Kind = 1;
    info.Caption = "選択データの状態";
    info.Message = Message;
    info.Color = clRed;
    info.AgreeText.clear();
    if (WithOperator) {
        // The operator code is shown modulo GroupId times 10000 when that is positive: GroupId 3
        // and OPCODE 30042 give base 30000 and show 42; with GroupId 0 the whole code is shown.
        // The product is taken in 64 bits.
        const std::int64_t base = std::int64_t(SysDef.GroupId) * 10000;
        const std::int64_t code = base > 0 ? DataInfoRec.OPCODE % base : DataInfoRec.OPCODE;
        info.Details = {"【データフォルダ】", "　" + Folder, "", "【オペレータ】", "　" + std::to_string(code), "",
                        "【オペレータ名】", "　" + DataInfoRec.OPERATOR};
    } else {
        info.Details = {"【データフォルダ】", "　" + Folder, "", "【オペレータ】", "", "【オペレータ名】", ""};
    }
    // The detail lines are kept in MessageLines as well as being shown.
    MessageLines = info.Details;
    ui().messageDialog(info);
}

void TServerSentakuBox::F12Click() {
    TPerfectGrid& g = *PerfectGrid1;
    const int cur = g.CurRow();
    serverrules::ChooseInput in;
    in.KeyBare = IsBareCaption(F12);
    in.HasRow = cur != TPerfectGrid::NoCurrentRow && cur >= 0 && cur < g.Rows() && RowRef(cur);
    if (!in.HasRow || in.KeyBare)
        return;
    in.MemberRow = IsMemberRow(cur);
    // A member row cannot be chosen; only the combined or plain entry it belongs to can be.
    if (in.MemberRow)
        return;
    const TServerRowRef ref = *RowRef(cur);
    const TDataSentakuRec& entry = Entries[static_cast<std::size_t>(ref.Entry)];
    in.Entry = entry;
    // 2. The choice.
    SelectPasName = entry.PASNAME;
    SelectEntText = entry.ENTTEXT;
    in.ShareStatus = GetShareStatus(entry.PASNAME);
    in.FolderExists = serverFolderExists(entry.PASNAME);
    // The member statuses follow CHILDLIST order, so DamagedMember indexes CHILDLIST to name the
    // folder in the message.
    for (const TDataListRec& m : entry.CHILDLIST)
        in.MemberDataStatus.push_back(m.DATA_STATUS);
    const serverrules::ChooseAnswer a = serverrules::DecideChoose(in);
    switch (a.Step) {
    case serverrules::ChooseStep::Nothing: return;
    case serverrules::ChooseStep::RefuseCreating: serverInformation(serverrules::kCreatingText); return;
    case serverrules::ChooseStep::RefuseMissing: serverInformation(serverrules::kMissingText); return;
    case serverrules::ChooseStep::RefuseDamagedMember:
        showState(serverrules::kDamagedMemberText,
                  entry.CHILDLIST[static_cast<std::size_t>(a.DamagedMember)].PASNAME, false);
        return;
    case serverrules::ChooseStep::Choose:
        ModalResult = mrOk;
        if (isVisible())
            done(mrOk);
        return;
    }
}

// ---- search, details, list update ----------------------------------------------------------------------

void TServerSentakuBox::btnSearchClick(QToolButton* Sender) {
    if (Sender == btnSearchCancel) {
        // Cancelling the search clears the filter and reloads the list, with the sort left as it
        // was.
        JyokenList.JYOKENUSE = 0;
        ClearKensakuFilter(JyokenList);
        LoadList(false);
        ShowList(-1);
        btnSearchCancel->setEnabled(false);
    } else {
        KensakuBox->ListType = 1;
        KensakuBox->Conditions = JyokenUser;
        KensakuBox->Setup(1);
        if (KensakuBox->exec() == mrOk) {
            JyokenUser = KensakuBox->Conditions;
            JyokenUser.LISTTYPE = 1;
            KensakuBox->UpdateRecord(JyokenUser);
            // The new conditions replace the list conditions, but the sort the list already has is
            // carried over.
            const std::int32_t sortCol = JyokenList.SORTCOL, sortType = JyokenList.SORTTYPE;
            JyokenList = JyokenUser;
            JyokenList.SORTCOL = sortCol;
            JyokenList.SORTTYPE = sortType;
            LoadList(false);
            ShowList(-1);
            btnSearchCancel->setEnabled(true);
        }
    }
    SetFunctionKeys();
}

void TServerSentakuBox::btnDataInfoClick() {
    TPerfectGrid& g = *PerfectGrid1;
    const int cur = g.CurRow();
    if (cur == TPerfectGrid::NoCurrentRow || cur < 0 || cur >= g.Rows() || !RowRef(cur))
        return;
    TDataListRec rec = GetRowRec(cur);
    IDataSyosaiInfoBox& box = *SyosaiInfoBox;
    // The details box is parented to this dialog with its own window flags, so it stays a separate
    // window while being owned here.
    if (auto* form = dynamic_cast<QWidget*>(&box); form && form->parentWidget() != this)
        form->setParent(this, form->windowFlags());
    box.ShareMode = 1;
    box.DataRow = rec;
    box.DataFolder = rec.PASNAME;
    box.ListName = rec.ENTTEXT;
    box.UpdateLock = rec.UPDATE_LOCK;
    box.ReadOnlyFlag = rec.READ_ONLY;
    // Nothing here stores an edited name or switch: they are shown, not offered.
    box.NameEditable = false;
    box.StatusClear = false;
    box.Rebuilt = false;
    box.Setup(1);
    if (box.Execute() == mrOk) {
        // A cleared status is written back as status 1, and the row shows blank as no longer taken
        // out: the hidden value 0 and picture 0.
        if (box.StatusClear) {
            rec.DATALOCK = 0;
            DataInfo->WriteDataStatus(rec.PASNAME, 1);
            g.SetCellValue(cur, col::ShareValue, 0);
            g.SetCellPicture(cur, col::Share, SharePictures[0]);
        }
        if (TDataListRec* stored = RowRecord(cur))
            *stored = rec;
        DataListCtl->UpdateServerDataListRecord(rec, false, true);
    }
    // After a rebuild the status is written back, the catalogue row is updated with DATA_STATUS 0,
    // and the whole list is built again.
    if (box.Rebuilt) {
        DataInfo->WriteDataStatus(rec.PASNAME, 1);
        rec.DATA_STATUS = 0;
        DataListCtl->UpdateServerDataListRecord(rec, false, true);
        RebuildList();
    }
    SetFunctionKeys();
}

void TServerSentakuBox::btnListUpdateClick() {
    if (KyoyuRootPath.empty())
        return;
    std::string text = "データリストの更新を行います。";
    if (JyokenList.JYOKENUSE == 1)
        text += "検索実行中のため検索は解除されます。";
    text += "\rよろしいですか？";
    if (ui().messageBox(MsgDlgType::Confirmation, text, mbYes | mbNo) != mrYes) {
        SetFunctionKeys();
        return;
    }
    startListUpdateProgress();
    TxAnimeProgressDialog& progress = *xAnimeProgressDialog1;
    try {
        // An active search is cancelled before the rebuild, as the confirmation told the user.
        if (JyokenList.JYOKENUSE == 1) {
            JyokenList.JYOKENUSE = 0;
            ClearKensakuFilter(JyokenList);
            btnSearchCancel->setEnabled(false);
        }
        RebuildList();
    } catch (const std::exception& e) {
        progress.Close();
        ui().messageBox(MsgDlgType::Error, e.what(), mbOK);
        SetFunctionKeys();
        return;
    }
    progress.Close();
    uAccFunction2::FlushInputMessages(this);
    // The dialog is shown and raised again, since the progress dialog stood in front of it.
    show();
    raise();
    SetFunctionKeys();
}

// PrepareList and cmbDriveChange read this setting to decide whether to rebuild the list.
void TServerSentakuBox::cboxDataListUpdateClick() { SysDef.DataListUpdate = cboxDataListUpdate->isChecked() ? 1 : 0; }

// ---- grid events ---------------------------------------------------------------------------------------

void TServerSentakuBox::PerfectGrid1CellClick(int Row, int Col) {
    TPerfectGrid& g = *PerfectGrid1;
    // Only a header click counts, and only while the grid has a current row.
    if (Row != TPerfectGrid::HeaderRow || g.CurRow() == TPerfectGrid::NoCurrentRow)
        return;
    // Sortable columns are the code and those from the name to the version, which relies on the
    // order of the column enumeration.
    if (!(Col == col::Code || (Col >= col::Name && Col <= col::Version)))
        return;
    // The same column again flips the direction; a new column starts ascending.
    if (Col == SortColumn)
        SortDesc = SortDesc ? 0 : 1;
    else
        SortDesc = 0;
    SortColumn = Col;
    LoadList(false);
    ShowList(-1);
}

void TServerSentakuBox::PerfectGrid1CellGotFocus(int Row, int) {
    TPerfectGrid& g = *PerfectGrid1;
    if (Row == TPerfectGrid::NoCurrentRow || Row < 0 || Row >= g.Rows())
        return;
    // A row with data status 1 keeps the normal text colour; any other status gets the focus
    // colour.
    g.SetRowForeColor(Row, g.CellValue(Row, col::DataStatus) == 1 ? static_cast<std::uint32_t>(g.ForeColor)
                                                                   : kServerFocusTextColor);
    // The row font is the dialog font, or the grid's own font without one, with bold, italic,
    // underline and strike-out turned off.
    QFont font = SysDef.DialogFont ? *SysDef.DialogFont : g.font();
    font.setBold(false);
    font.setItalic(false);
    font.setUnderline(false);
    font.setStrikeOut(false);
    g.SetRowFont(Row, font);
    SetFunctionKeys();
}

void TServerSentakuBox::PerfectGrid1CellLostFocus(int Row, int) {
    TPerfectGrid& g = *PerfectGrid1;
    if (Row == TPerfectGrid::NoCurrentRow || Row < 0 || Row >= g.Rows())
        return;
    // The row falls back to the grid's own colour and font when it loses focus.
    g.SetRowForeColor(Row, g.ForeColor);
    g.SetRowFont(Row, g.font());
}

void TServerSentakuBox::PerfectGrid1DblClick() {
    const int cur = PerfectGrid1->CurRow();
    // A double click with no rows or no current row does nothing; otherwise it makes the same
    // choice as F12.
    if (PerfectGrid1->Rows() > 0 && cur != TPerfectGrid::NoCurrentRow)
        F12Click();
}

void TServerSentakuBox::PerfectGrid1KeyPress(int& Key) {
    if (Key == 13) {
        // Enter is consumed by setting the key to 0, so the grid does not handle it as well.
        Key = 0;
        PerfectGrid1DblClick();
    }
}

void TServerSentakuBox::PerfectGrid1KeyDown(int& Key, Qt::KeyboardModifiers) {
    incsearch::KeyDown({this, PerfectGrid1, txtIncSerch, IncSerchTimer, IncSerchText}, Key);
}

void TServerSentakuBox::IncSerchTimerTimer() {
    // The incremental search, run from its timer, matches the typed text against the code column.
    incsearch::Run({this, PerfectGrid1, txtIncSerch, IncSerchTimer, IncSerchText}, col::Code, GridHasFocus(), false);
}

} // namespace zr
