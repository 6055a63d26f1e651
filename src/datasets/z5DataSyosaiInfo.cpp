/*
 * Shows the details of one data set, lets the user change its list name, update lock, read-only
 * flag and state, and rebuilds its database on F7. LoadInfo reads the information record and packs
 * it with the caller's fields into a TSyosaiInput. syosai::DecideSyosaiInfo turns that input into
 * a TSyosaiView without touching any widget. LoadInfo then copies the view into the widgets and
 * into the members NameEditable, RebuildAllowed, ClearOffered and ProtectedStates, which SetFKeys,
 * F1Click and btnOKClick read later. Setup must run before Execute. OK only writes the choices
 * back into members for the caller.
 */
#include "datasets/z5DataSyosaiInfo.h"

#include "data/uAccDM.h"
#include "data/uAccFunction.h"
#include "data/uAccFunction2.h"
#include "data/uAccFunction2Folder.h"
#include "data/uAccModes.h"
#include "data/uAccRecord.h"
#include "data/uBackupRestoreThread.h"
#include "datasets/DataSentakuBoxRows.h"
#include "datasets/DataSentakuListCtl.h"
#include "platform/fb/transaction.h"
#include "platform/paths.h"
#include "platform/service.h"
#include "ui/FKeyBar.h"
#include "ui/CorvelEdit.h"
#include "ui/xAnimeProgressDialog.h"
#include "ui/xPlButton.h"
#include "ui/z5MessageDlg2.h"
#include "ui_z5DataSyosaiInfo.h"

#include <QKeyEvent>

#include <cstdio>
#include <filesystem>

namespace zr {

namespace {

// Shown for an unknown data kind and for a period that formats to nothing.
const char* const kNotSet = "設定なし";

// Who opened the dialog (`ShareMode`): the data-set selection or the shared-data selection.
enum : std::int32_t { smDataSelection = 0, smSharedData = 1 };
// The data-set states the dialog tests (`STATUS`, `SHARE_STATUS` of the information record).
enum : std::int32_t { dsUnknown = 0, dsFree = 1, dsInUse = 2, dsDataLocked = 3, dsDamaged = 10 };
// The SHARE_STATUS value under which shared data may be rebuilt.
enum : std::int32_t { ssNotTakenOut = 1 };
// The backup thread's mode for a rebuild (backup, then restore onto the same database).
enum : std::int32_t { btRebuild = 3 };

// Client-server and terminal-server both count here. This decides the connection check, the row
// lock and where the backup file goes.
bool clientServerMode(std::int32_t connectMode) {
    return connectMode == cmClientServer || connectMode == cmTerminalServer;
}
constexpr int kListNameBytes = 40; // the catalogue's ENTTEXT holds 40 bytes

// The result is cut at 127 bytes. The pattern takes exactly one int.
std::string syosaiFmt(const char* pattern, std::int32_t v) {
    char buf[128];
    std::snprintf(buf, sizeof buf, pattern, v);
    return buf;
}

// Lowers only ASCII letters and keeps the length, so positions found in the lowered copy are valid
// in the original.
std::string lowerAscii(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// Replaces the last extension, or appends one: ".../vqacc.fbk" becomes ".../vqacc.fb_".
std::string withExtension(const std::string& path, const std::string& ext) {
    return std::filesystem::path(path).replace_extension(ext).string();
}

void syosaiInfoBox(const std::string& text) {
    TMessage2InfoRec info;
    InitMessage2InfoRec(2, info);
    info.Lines[0].Text = text;
    ShowMessageBox2(info);
}

} // namespace

// ---- the decisions ------------------------------------------------------------------------------
namespace syosai {

// Unknown pairs, such as data kind 1 with code kind 2, give kNotSet. For example, (2, 3) gives
// "個人(クリニック)".
std::string DataKbnName(std::int32_t DataKbn, std::int32_t CodeKbn) {
    struct Kind {
        std::int32_t data, code;
        const char* name;
    };
    static const Kind kinds[] = {{1, 1, "法人"},           {2, 1, "個人(一般)"}, {2, 2, "個人(不動産)"},
                                 {2, 3, "個人(クリニック)"}, {2, 4, "個人(農業)"}, {3, 1, "医療法人"}};
    for (const Kind& k : kinds)
        if (k.data == DataKbn && k.code == CodeKbn)
            return k.name;
    return kNotSet;
}

// Each case-insensitive occurrence of the data root in Folder is replaced by the mark. Trailing
// slashes are stripped, but a lone "/" is kept. For example, Folder "/srv/Data/A01" with root
// "/srv/data/" and title "X" gives "[Xのデータ]/A01". An empty root returns Folder unchanged.
std::string DataPathText(const std::string& Folder, const std::string& DataRoot, const std::string& AppTitle) {
    const std::string mark = "[" + AppTitle + "のデータ]";
    std::string root = DataRoot;
    while (root.size() > 1 && root.back() == '/')
        root.pop_back();
    if (root.empty())
        return Folder;
    const std::string lowerFolder = lowerAscii(Folder), lowerRoot = lowerAscii(root);
    std::string out;
    std::size_t at = 0;
    for (std::size_t hit; (hit = lowerFolder.find(lowerRoot, at)) != std::string::npos; at = hit + root.size())
        out += Folder.substr(at, hit - at) + mark;
    return out + Folder.substr(at);
}

// The bare "F7:" caption marks an inactive key, and SetFKeys and F1Click test for it. While the
// IME is composing, the key stays inactive.
std::string F7Caption(bool RebuildAllowed, bool Composing) {
    return RebuildAllowed && !Composing ? "F7:再構築" : "F7:";
}

TSyosaiView DecideSyosaiInfo(const TSyosaiInput& in) {
    TSyosaiView v;
    const TDataInfomationRec& info = in.Info;
    const bool hasName = !in.Row.SHOUGOU.empty();
    // 2. and 3. The name and the rebuild on offer.
    v.NameEditable = in.NameEditable && info.STATUS != dsUnknown && info.STATUS != dsDataLocked && hasName;
    const bool fromSelection = in.ShareMode == smDataSelection;
    // From the data selection, a rebuild is allowed when NETDRIVE and KYOYULOCK are both 0 or both
    // 1. From the shared-data selection, only while the data is not taken out. A row without a
    // name never allows a rebuild.
    v.RebuildAllowed = hasName && ((fromSelection && in.Row.NETDRIVE == 0 && in.Row.KYOYULOCK == 0) ||
                                   (fromSelection && in.Row.NETDRIVE == 1 && in.Row.KYOYULOCK == 1) ||
                                   (in.ShareMode == smSharedData && info.SHARE_STATUS == ssNotTakenOut));
    // 4. State and folder.
    v.Status = GetDataLockName(info.STATUS);
    v.DataPath = DataPathText(in.DataFolder, in.DataRoot, in.AppTitle);
    v.DataPathHint = in.DataFolder + "|データの場所です。\r\n\r\n[" + in.AppTitle + "のデータ]は、\"" + in.DataRoot +
                     "\"です。";
    // 5. The states the clear box may not offer.
    if (in.ConnectMode == cmStandAlone)
        v.ProtectedStates.set(dsFree);
    else if (clientServerMode(in.ConnectMode))
        v.ProtectedStates.set(dsFree).set(dsInUse);
    // States above 15 are never protected and are never passed to test. For example, in
    // client-server mode with STATUS dsInUse, the state is protected and no clear is offered.
    const bool isProtected = info.STATUS <= 15 && v.ProtectedStates.test(info.STATUS);
    v.ClearOffered = !isProtected && (in.AllSisetu || in.OperatorCode == sentakurows::codeInGroup(info.OPCODE));
    // Offering the clear turns off renaming, so the two never apply together.
    if (v.ClearOffered)
        v.NameEditable = false;
    v.ClearVisible = v.ClearOffered;
    // 8. Basic information.
    v.Code = info.CODE;
    v.DataKbn = DataKbnName(info.DATAKBN, info.CODEKBN);
    v.Name = info.SHOUGOU;
    v.Kana = info.KANA;
    // An empty list name falls back to the company name.
    v.ListName = in.ListName.empty() ? info.SHOUGOU : in.ListName;
    if (info.NENDO > 0)
        v.Nendo = syosaiFmt("%d期", info.NENDO);
    // The period is set only when both dates are present. An empty result from KikanToStr shows
    // kNotSet.
    if (!info.KISHU.empty() && !info.KIMATU.empty()) {
        const TDateTime start = uAccFunction2::StrToDateFixed(info.KISHU);
        const TDateTime end = uAccFunction2::StrToDateFixed(info.KIMATU);
        v.Kikan = uAccFunction2::KikanToStr(static_cast<TDate>(start), static_cast<TDate>(end));
        if (v.Kikan.empty())
            v.Kikan = kNotSet;
    }
    if (info.TANTO != 0)
        v.Tanto = std::to_string(info.TANTO);
    // BUMON values other than 1 and 2 leave the field as the view starts it.
    if (info.BUMON == 1)
        v.Bumon = syosaiFmt("損益のみに%d部門設定", info.BUMONCNT);
    else if (info.BUMON == 2)
        v.Bumon = syosaiFmt("全科目に%d部門設定", info.BUMONCNT);
    if (info.SITEN == 1)
        v.Siten = syosaiFmt("%d支店設定", info.SITENCNT);
    v.Siwake = syosaiFmt("%d件", info.SIWAKE);
    // A data-locked set masks the kana, departments, branches and entry count.
    if (info.STATUS == dsDataLocked) {
        v.Kana = v.Bumon = v.Siten = "-";
        v.Siwake = "-件";
    }
    // 10. The OK button.
    v.OkVisible = v.NameEditable || v.ClearOffered;
    // Unknown and damaged states hide OK even when the name is editable. Damaged also hides the
    // clear box, but ClearOffered keeps its value.
    if (info.STATUS == dsUnknown)
        v.OkVisible = false;
    if (info.STATUS == dsDamaged) {
        v.OkVisible = false;
        v.ClearVisible = false;
    }
    v.F7Caption = F7Caption(v.RebuildAllowed, in.Composing);
    return v;
}

} // namespace syosai

// ---- the dialog ---------------------------------------------------------------------------------
TDataSyosaiInfoBox::TDataSyosaiInfoBox(QWidget* parent)
    : TBSDI(parent, bsDialog), ui_(std::make_unique<Ui::TDataSyosaiInfoBox>()) {
    setObjectName("DataSyosaiInfoBox");
    ui_->setupUi(this);
    setFixedSize(size());
    HintMemo = ui_->HintArea;
    // Its owner keeps it: closing only hides it.
    ManualFree = true;
    ShareMode = smDataSelection;
    NameEditable = true;
    ClearOffered = false;
    UpdateLock = 0;
    ReadOnlyFlag = 0;
    info_ = make<IDataSentakuInfo>();
    ui_->cboxStatusClear->setText(QStringLiteral("データの状態を回復する"));
    ui_->txtListName->SetMaxLength(kListNameBytes);
    connect(ui_->txtListName, &TCorvelEdit::OnImeStatusChange, this, [this] { txtListNameImeStatusChange(); });
    connect(ui_->btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(ui_->btnCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
    FKeyBar& bar = Keys();
    // F1 to F7 are all routed to F1Click with their own button, and F1Click acts only on F7.
    for (int n = 1; n <= 7; ++n) {
        TxPlButton* key = FKey(n);
        bar.On(static_cast<FKeyBar::Key>(n), [this, key] { F1Click(key); }, true);
    }
    bar.Take(FKeyBar::F8);
    // F12 is the OK key of this dialog.
    bar.Press(FKeyBar::F12, "btnOK", true);
    QPalette red = ui_->cboxStatusClear->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    ui_->cboxStatusClear->setPalette(red);
    QFont bold = ui_->lblDataSeigenMessage->font();
    bold.setBold(true);
    ui_->lblDataSeigenMessage->setFont(bold);
    QPalette blue = ui_->lblDataSeigenMessage->palette();
    blue.setColor(QPalette::WindowText, Qt::blue);
    ui_->lblDataSeigenMessage->setPalette(blue);
    // The progress window is a Qt child of this dialog and is reused for every rebuild.
    progress_ = new TxAnimeProgressDialog(this);
    InitOK = true;
}

TDataSyosaiInfoBox::~TDataSyosaiInfoBox() = default;

QLabel* TDataSyosaiInfoBox::label(const char* name) const { return findChild<QLabel*>(QString::fromLatin1(name)); }
QPlainTextEdit* TDataSyosaiInfoBox::txtDataPath() const { return ui_->txtDataPath; }
TCorvelEdit* TDataSyosaiInfoBox::txtListName() const { return ui_->txtListName; }
QCheckBox* TDataSyosaiInfoBox::cboxDataUpdateLock() const { return ui_->cboxDataUpdateLock; }
QCheckBox* TDataSyosaiInfoBox::cboxDataReadOnly() const { return ui_->cboxDataReadOnly; }
QCheckBox* TDataSyosaiInfoBox::cboxStatusClear() const { return ui_->cboxStatusClear; }
QPushButton* TDataSyosaiInfoBox::btnOK() const { return ui_->btnOK; }
QPushButton* TDataSyosaiInfoBox::btnCancel() const { return ui_->btnCancel; }
TxPlButton* TDataSyosaiInfoBox::FKey(int n) const {
    return findChild<TxPlButton*>(QStringLiteral("F%1").arg(n));
}

// Stores Ready, then loads everything. FirstSetup is cleared only after the first load.
void TDataSyosaiInfoBox::Setup(std::int32_t Ready) {
    ready_ = Ready;
    LoadInfo();
    FirstSetup = false;
}

std::int32_t TDataSyosaiInfoBox::Execute() { return exec(); }

void TDataSyosaiInfoBox::LoadInfo() {
    // 1. Read the data set's information.
    info_->SetDataPlaceKbn(ConnectMode);
    // When the database file is absent, Info stays exactly as ClearDataInfoRec leaves it.
    info_->ClearDataInfoRec(Info);
    const std::string dataFile = DataFolder + "/" + DataDbFileName;
    // With DM, the check goes through the connection mode; without DM, only the local file system
    // is checked.
    const bool exists = DM ? DM->FExist(dataFile, ConnectMode) : std::filesystem::is_regular_file(dataFile);
    if (exists)
        info_->ReadDataInfo(DataFolder, Info);
    // 2. to 10. What the dialog shows, decided without the widgets.
    syosai::TSyosaiInput in;
    in.ShareMode = ShareMode;
    in.Row = DataRow;
    in.Info = Info;
    in.ConnectMode = ConnectMode;
    in.NameEditable = NameEditable;
    in.OperatorCode = sentakurows::codeInGroup(SysDef.OpCode);
    in.AllSisetu = TDM::IsAllSisetuKengen();
    // The IME state is sampled only at load time. Later changes are tracked through SetFKeys.
    in.Composing = ui_->txtListName->ImeOnFlg();
    in.ListName = ListName;
    in.DataFolder = DataFolder;
    in.DataRoot = SysDef.DataRoot;
    in.AppTitle = SysDef.AppTitle;
    const syosai::TSyosaiView v = syosai::DecideSyosaiInfo(in);
    NameEditable = v.NameEditable;
    RebuildAllowed = v.RebuildAllowed;
    ClearOffered = v.ClearOffered;
    ProtectedStates = v.ProtectedStates;
    // Each load resets StatusClear and Rebuilt, so F1Click must set Rebuilt after it reloads.
    StatusClear = false;
    Rebuilt = false;

    ui_->lblStatus->setText(qs(v.Status));
    ui_->txtDataPath->setPlainText(qs(v.DataPath));
    ui_->cboxStatusClear->setChecked(false);
    ui_->cboxStatusClear->setVisible(v.ClearVisible);
    ui_->cboxDataUpdateLock->setChecked(UpdateLock == 1);
    ui_->cboxDataReadOnly->setChecked(ReadOnlyFlag == 1);
    // 7. The restriction setting has no source yet: both stay hidden.
    ui_->Image1->hide();
    ui_->lblDataSeigenMessage->hide();
    ui_->lblCode->setText(qs(v.Code));
    ui_->lblDataKbn->setText(qs(v.DataKbn));
    ui_->lblName->setText(qs(v.Name));
    ui_->lblKana->setText(qs(v.Kana));
    ui_->txtListName->setText(qs(v.ListName));
    ui_->lblNendo->setText(qs(v.Nendo));
    ui_->lblKikan->setText(qs(v.Kikan));
    ui_->lblTanto->setText(qs(v.Tanto));
    ui_->lblBumonKanri->setText(qs(v.Bumon));
    ui_->lblSitenKanri->setText(qs(v.Siten));
    ui_->lblSiwakeKensu->setText(qs(v.Siwake));
    // 9. Editable or not.
    ui_->cboxDataUpdateLock->setEnabled(NameEditable);
    ui_->cboxDataReadOnly->setEnabled(NameEditable);
    ui_->txtListName->setFrame(NameEditable);
    ui_->txtListName->setReadOnly(!NameEditable);
    ui_->txtListName->setFocusPolicy(NameEditable ? Qt::StrongFocus : Qt::ClickFocus);
    ui_->txtListName->SetBrush(palette().brush(NameEditable ? QPalette::Base : QPalette::Window));
    // 10. OK.
    ui_->btnOK->setVisible(v.OkVisible);
    // 11. Hints and keys.
    SetHint(ui_->txtDataPath, v.DataPathHint);
    SetHints();
    SetFKeys();
}

// The name field's hint depends on NameEditable, so this must run after LoadInfo has set it.
void TDataSyosaiInfoBox::SetHints() {
    SetHint(ui_->cboxStatusClear,
            "データ状態を回復します。|「データ処理中にアプリケーションが異常終了した」等でデータが「使用中」になってしまった場合に、"
            "この項目にチェックを入れて［OK］を押すと次回よりデータの選択が可能となります。");
    SetHint(ui_->cboxDataUpdateLock,
            "データ更新の許可／禁止を設定します。|この項目にチェックを入れると、「データ選択」画面から古いバージョンのデータ"
            "（更新が必要なデータ）の選択を不可にします。\r\n※選択不可データはグレー表示されます。");
    SetHint(ui_->cboxDataReadOnly,
            "仕訳入力の許可／禁止を設定します。|この項目にチェックを入れると、仕訳の入力、訂正及び削除処理を禁止にします。");
    if (NameEditable)
        SetHint(ui_->txtListName, "ﾃﾞｰﾀ選択画面におけるﾃﾞｰﾀの表示名を変更できます。|「データ選択」画面におけるﾃﾞｰﾀの表示名を変更できます。"
                                  "\r\n決算書、試算表、元帳などの社名の印字は「基本設定」の「名称・期間」ﾀﾌﾞで変更します。");
    else
        SetHint(ui_->txtListName, "ﾃﾞｰﾀ選択画面におけるﾃﾞｰﾀの表示名です。|「データ選択」画面におけるﾃﾞｰﾀの表示名です。"
                                  "\r\n決算書、試算表、元帳などの社名の印字は「基本設定」の「名称・期間」ﾀﾌﾞで変更します。");
    SetHint(ui_->btnOK, "内容を登録して画面を閉じます。|内容を登録して画面を閉じます。");
    SetHint(ui_->btnCancel, "画面を閉じます。|画面を閉じます。");
}

// F1 to F6 are always bare and disabled. F7 is recomputed from the current IME state, which is why
// an IME change calls this.
void TDataSyosaiInfoBox::SetFKeys() {
    for (int n = 1; n <= 6; ++n) {
        FKey(n)->CaptionA.SetCaption("F" + std::to_string(n) + ":");
        FKey(n)->setEnabled(false);
    }
    const std::string f7 = syosai::F7Caption(RebuildAllowed, ui_->txtListName->ImeOnFlg());
    FKey(7)->CaptionA.SetCaption(f7);
    FKey(7)->setEnabled(f7 != "F7:");
}

void TDataSyosaiInfoBox::txtListNameImeStatusChange() { SetFKeys(); }

void TDataSyosaiInfoBox::F1Click(TxPlButton* Sender) {
    // Any other key, or F7 with its bare caption, does nothing.
    if (Sender != FKey(7) || Sender->CaptionA.Caption() == "F7:")
        return;
    // 1. Nobody else may be attached to the data set while it is rebuilt.
    if (clientServerMode(ConnectMode) && DM && DM->AccDatInConnection(1, SysDef.HostName, 1, DataFolder)) {
        syosaiInfoBox("現在、他のユーザーがデータに接続中です。他のユーザーがデータに接続している間はデータの再構築は行えません。");
        return;
    }
    // 2. Ask.
    TMessage2InfoRec ask;
    InitMessage2InfoRec(3, ask);
    ask.Buttons = mbOK | mbCancel;
    ask.Lines[0].Text = "データの再構築を行いますか？";
    ask.Lines[1].Text =
        "注意１）データサイズによりデータ再構築に時間がかかる場合があります。再構築中にコンピュータの電源は切らないで下さい。";
    if (Info.STATUS == dsDamaged)
        ask.Lines[2].Text = "注意２）破損データの場合はデータ再構築が適正に行われない場合があります。";
    if (ShowMessageBox2(ask) != mrOk)
        return;
    // 3. Rebuild.
    if (Rebuild()) {
        syosaiInfoBox("データの再構築は適正に行われました。");
        LoadInfo();
        Rebuilt = true;
    }
}

// Resume starts the thread, which this dialog then waits on. A nonzero ResultOK means success.
bool TDataSyosaiInfoBox::RunRebuildThread(TBackupRestoreThread& Thread) {
    Thread.Resume();
    WaitBackupRestore(Thread, 300);
    return Thread.ResultOK != 0;
}

// Order of the rebuild: show progress, lock the row, clear the work files, copy the database, back
// up and restore, then copy back or restore the copy, delete the work files, unlock, and bring the
// dialog back. Returns true only on full success.
bool TDataSyosaiInfoBox::Rebuild() {
    // 1. The progress window.
    progress_->setCaption(QStringLiteral("再構築中"));
    progress_->setInfoLabel(QStringLiteral("再構築中、しばらくお待ちください…"));
    progress_->setAviFile(QString::fromStdString(paths::programDir() + "/progress.avi"));
    progress_->setCancelBtnShow(false);
    progress_->Execute(this);

    const bool clientServer = clientServerMode(ConnectMode);
    // The rebuild works on a copy in the work folder when the data set is the shared server's.
    const bool onLocalCopy = ShareMode == smSharedData && RebuildAllowed;
    const std::string T = uAccFunction2::ExcludeLastDelimiter(SysDef.TempFolder);
    const std::string Src = DataFolder + "/" + DataDbFileName;
    std::string Work, Bak;
    bool result = false;
    bool copied = false;
    auto copyBack = [&] {
        // A rebuild that failed after the copy must not leave a half-restored database where the good
        // one was: the copy taken before goes back (never over a shared original).
        if (copied && !onLocalCopy && DM)
            DM->FCopy(Work, Src, ConnectMode);
    };
    auto thread = std::make_unique<TBackupRestoreThread>(true);
    try {
        // 2. Lock the row.
        SetDataLock(true);
        // 3. Clear the work folder.
        for (const char* name : {"vqacc.fbk", "rarev.uvu", "vqacc.ini"}) {
            std::error_code ec;
            std::filesystem::remove(T + "/" + name, ec);
        }
        // 4. Work copy and backup names.
        Work = onLocalCopy ? T + "/" + DataDbFileName : withExtension(Src, ".fd_");
        // In client-server modes the backup goes into the data folder, otherwise into the temp
        // folder, always with the extension .fb_.
        Bak = withExtension(clientServer ? DataFolder + "/vqacc.fbk" : T + "/vqacc.fbk", ".fb_");
        // 5. Copy the database.
        if (!DM || !DM->FCopy(Src, Work, ConnectMode)) {
            progress_->setAnimeActive(false);
            syosaiInfoBox("データ再構築の前処理（会計データのコピー）に失敗しました。");
        } else {
            copied = true;
            // 6. Back up and restore.
            thread->Mode = btRebuild;
            thread->RemoteMode = 0;
            thread->HostName = SysDef.HostName;
            // Without a local copy, the thread restores onto the source itself. Work then holds
            // the copy taken before.
            thread->DatabaseFile = onLocalCopy ? Work : Src;
            thread->TargetFile = thread->DatabaseFile;
            thread->BackupFile = Bak;
            thread->ReplaceMode = 1;
            result = RunRebuildThread(*thread);
            // 7. Copy back and free the state.
            if (result && onLocalCopy)
                result = DM->FCopy(Work, Src, ConnectMode);
            // Only a successful rebuild writes the free state.
            if (result)
                info_->WriteDataStatus(DataFolder, dsFree);
            else
                copyBack();
        }
    } catch (const std::exception&) {
        // 8. Failure.
        progress_->setAnimeActive(false);
        syosaiInfoBox("データ再構築の処理に失敗しました。");
        copyBack();
        result = false;
    }
    // 9. Clean up.
    if (DM) {
        if (!Work.empty() && DM->FExist(Work, ConnectMode))
            DM->FDel(Work, ConnectMode, false);
        if (!Bak.empty() && DM->FExist(Bak, ConnectMode))
            DM->FDel(Bak, ConnectMode, false);
    }
    // An unlock error is shown, but the result is unchanged.
    try {
        SetDataLock(false);
    } catch (const std::exception& e) {
        syosaiInfoBox(e.what());
    }
    thread.reset();
    raise();
    activateWindow();
    progress_->Close();
    show();
    return result;
}

// Returns early outside client-server modes, when the row already carries a lock, or without DM.
// These conditions do not change between lock and unlock, so both calls skip together. Locking
// writes the operator's group code, and unlocking writes 0.
void TDataSyosaiInfoBox::SetDataLock(bool Lock) {
    if (!clientServerMode(ConnectMode) || DataRow.DATALOCK > 0 || !DM)
        return;
    // The row of a data place above 0 lives in DATALIST_EX under its place; the statement is the
    // dialog's own so that no shared statement is reset under a caller.
    fb::Statement q(DM->IBDatabaseDEF, DM->IBTransactionDEF);
    fb::inTransaction(DM->IBTransactionDEF, q, [&] {
        if (DataPlaceNo > 0) {
            q.setSql("UPDATE DATALIST_EX SET DATALOCK=:DATALOCK WHERE DATAPLACEREC=:DATAPLACEREC AND REC=:REC");
            q.setInteger("DATAPLACEREC", DataPlaceNo);
        } else {
            q.setSql("UPDATE DATALIST SET DATALOCK=:DATALOCK WHERE REC=:REC");
        }
        q.setInteger("DATALOCK", Lock ? sentakurows::codeInGroup(SysDef.OpCode) : 0);
        q.setInteger("REC", DataRow.REC);
        q.execute();
        q.close();
    });
}

// An empty name, checked after trimming full-width blanks, only offers to copy in the company
// name. The dialog stays open either way. StatusClear can be true only when the clear was offered.
void TDataSyosaiInfoBox::btnOKClick() {
    const QString name = ui_->txtListName->text();
    if (uAccFunction::TrimZenkaku(ss(name)).empty()) {
        TMessage2InfoRec ask;
        InitMessage2InfoRec(3, ask);
        ask.Buttons = mbOK | mbCancel;
        ask.Lines[0].Text = "データリスト名が入力されていません。会社名を設定しますか？";
        if (ShowMessageBox2(ask) == mrOk)
            ui_->txtListName->setText(ui_->lblName->text());
        return;
    }
    ListName = ss(name);
    StatusClear = ClearOffered && ui_->cboxStatusClear->isChecked();
    UpdateLock = ui_->cboxDataUpdateLock->isChecked() ? 1 : 0;
    ReadOnlyFlag = ui_->cboxDataReadOnly->isChecked() ? 1 : 0;
    done(mrOk);
}

void TDataSyosaiInfoBox::FormShow() {
    TBSDI::FormShow();
    // Centred on the owner form.
    if (QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr; owner && owner->isVisible()) {
        const QRect r = owner->frameGeometry();
        move(r.x() + (r.width() - width()) / 2, r.y() + (r.height() - height()) / 2);
    }
    repaint();
    // Focus goes to the name field only when it can be edited; otherwise it goes to Cancel.
    if (NameEditable && ui_->txtListName->isEnabled() && !ui_->txtListName->isReadOnly())
        ui_->txtListName->setFocus(Qt::OtherFocusReason);
    else
        ui_->btnCancel->setFocus(Qt::OtherFocusReason);
    SetScreenCursorDefault();
}

// The base close runs first, then the action is forced to hide, so the owner can reuse the dialog.
void TDataSyosaiInfoBox::FormClose(TCloseAction& Action) {
    TBSDI::FormClose(Action);
    Action = caHide;
}

} // namespace zr
