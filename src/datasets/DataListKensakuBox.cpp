/*
 * Keeps one operator's search conditions for a data list. The kensaku helpers translate between
 * the list's grid sort column and the code stored in KENSAKUJYOKEN, and between a record's data
 * and code types and the kind combo's index; the dialog edits the TDataKensakuRec held in
 * Conditions. Every table routine runs its statement through onTable on the data module's DEF
 * transaction, keyed by OPCODE and LISTTYPE. SelectRecord creates the row with default values when
 * it is missing, because both update routines only UPDATE. A caller sets Conditions and calls
 * Setup to put them into the controls; after exec returns mrOk, btnOKClick has read them back.
 */
#include "datasets/DataListKensakuBox.h"
#include "ui_DataListKensakuBox.h"

#include "data/uAccDM.h"
#include "data/uAccIBError.h"
#include "data/uAccKamokuCodeCmp.h"
#include "data/uAccUserList.h"
#include "data/uSeihinVersionList.h"
#include "platform/fb/error.h"
#include "platform/fb/transaction.h"
#include "ui/FKeyBar.h"
#include "ui/z5PlainForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

namespace zr {

namespace kensaku {

// Worked example: grid column 3 is stored as 1 and column 1 as 6. Any column not listed, including
// 2 and -1, is stored as 0.
std::int32_t SortColToCode(std::int32_t Col) {
    switch (Col) {
    case 1: return 6;
    case 3: return 1;
    case 4: return 2;
    case 5: return 3;
    case 6: return 4;
    case 7: return 5;
    default: return 0;
    }
}

// The inverse of SortColToCode for the six listed columns. A stored 0, or any code not listed,
// comes back as column 0, not as -1.
std::int32_t SortCodeToCol(std::int32_t Code) {
    switch (Code) {
    case 1: return 3;
    case 2: return 4;
    case 3: return 5;
    case 4: return 6;
    case 5: return 7;
    case 6: return 1;
    default: return 0;
    }
}

// Entry 0 is always "選択なし" with types 0 and 0, and btnOKClick reads any index above 0 as a real
// kind. When Blind is set, entries for which IsIryouHoujin holds are skipped, so the entries after
// them move up. DataKbnIndex has to follow the same order.
std::vector<TDataKbnItem> DataKbnItems(bool Blind) {
    static const TDataKbnItem all[] = {{"法人", 1, 1},          {"個人(一般)", 2, 1},        {"個人(不動産)", 2, 2},
                                       {"医療法人", 3, 1},      {"個人(クリニック)", 2, 3}, {"個人(農業)", 2, 4}};
    std::vector<TDataKbnItem> items{{"選択なし", 0, 0}};
    for (const TDataKbnItem& k : all)
        if (!(Blind && IsIryouHoujin(k.Name)))
            items.push_back(k);
    return items;
}

// Mirrors the order of DataKbnItems. Without Blind, (2,4) is index 6; with Blind it is 4, while
// DataType 3 and (2,3) fall to 0, as for a list without those two entries. Any pair not listed
// gives 0, the "選択なし" entry.
std::int32_t DataKbnIndex(std::int32_t DataType, std::int32_t CodeType, bool Blind) {
    if (DataType == 1)
        return 1;
    if (DataType == 2 && CodeType == 1)
        return 2;
    if (DataType == 2 && CodeType == 2)
        return 3;
    if (!Blind && DataType == 3)
        return 4;
    if (!Blind && DataType == 2 && CodeType == 3)
        return 5;
    if (DataType == 2 && CodeType == 4)
        return Blind ? 4 : 6;
    return 0;
}

} // namespace kensaku

namespace {

// Reads the one row of an operator and a list; if several matched, the read loop would keep the
// last one.
constexpr const char* kSelectSql = "SELECT JYOKENUSE,DATATYPE,CODETYPE,DATACODE,DATANAME,TANTO,DATAVER,SEIHINNAME,"
                                   "SORTCOL,SORTTYPE FROM KENSAKUJYOKEN\n"
                                   "WHERE (OPCODE=:OPCODE)AND(LISTTYPE=:LISTTYPE)";
constexpr const char* kInsertSql =
    "INSERT INTO KENSAKUJYOKEN(OPCODE,LISTTYPE,JYOKENUSE,DATATYPE,CODETYPE,DATACODE,DATANAME,TANTO,DATAVER,"
    "SEIHINNAME,SORTCOL,SORTTYPE)\n"
    "VALUES(:OPCODE,:LISTTYPE,:JYOKENUSE,:DATATYPE,:CODETYPE,:DATACODE,:DATANAME,:TANTO,:DATAVER,:SEIHINNAME,"
    ":SORTCOL,:SORTTYPE)";
constexpr const char* kUpdateSql =
    "UPDATE KENSAKUJYOKEN\n"
    "SET JYOKENUSE=:JYOKENUSE,DATATYPE=:DATATYPE,CODETYPE=:CODETYPE,DATACODE=:DATACODE,DATANAME=:DATANAME,"
    "TANTO=:TANTO,\n"
    "DATAVER=:DATAVER,SEIHINNAME=:SEIHINNAME,SORTCOL=:SORTCOL,SORTTYPE=:SORTTYPE\n"
    "WHERE (OPCODE=:OPCODE)AND(LISTTYPE=:LISTTYPE)";
constexpr const char* kUpdateSortSql = "UPDATE KENSAKUJYOKEN\n"
                                       "SET SORTCOL=:SORTCOL,SORTTYPE=:SORTTYPE\n"
                                       "WHERE (OPCODE=:OPCODE)AND(LISTTYPE=:LISTTYPE)";

// Binds every column of the INSERT and UPDATE statements. SORTCOL is converted from grid column to
// stored code here, so callers keep the grid column in the record. DATAVER2 and DATAVERKIND have
// no column in these statements.
void bindAll(fb::Statement& q, const TDataKensakuRec& r) {
    q.setInteger("OPCODE", r.OPCODE);
    q.setInteger("LISTTYPE", r.LISTTYPE);
    q.setInteger("JYOKENUSE", r.JYOKENUSE);
    q.setInteger("DATATYPE", r.DATATYPE);
    q.setInteger("CODETYPE", r.CODETYPE);
    q.setString("DATACODE", r.DATACODE);
    q.setString("DATANAME", r.DATANAME);
    q.setInteger("TANTO", r.TANTO);
    q.setString("DATAVER", r.DATAVER);
    q.setString("SEIHINNAME", r.SEIHINNAME);
    q.setInteger("SORTCOL", kensaku::SortColToCode(r.SORTCOL));
    q.setInteger("SORTTYPE", r.SORTTYPE);
}

} // namespace

TDataListKensakuBox::TDataListKensakuBox(QWidget* parent)
    : TBSDI(parent, bsDialog), ui_(new Ui::TDataListKensakuBox) {
    setObjectName("DataListKensakuBox");
    ui_->setupUi(this);
    // Fixes the dialog at the size the form file gave it.
    setFixedSize(size());
    HintMemo = ui_->HintArea;
    // Its owner keeps it for the life of the list: closing only hides it.
    ManualFree = true;
    ListType = 0;
    ui_->txtCode->SetImeMode(imDisable);
    ui_->txtListName->SetImeMode(imHira);
    connect(ui_->btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    // F12 is the OK key of this dialog.
    Keys().Press(FKeyBar::F12, "btnOK");
    connect(ui_->btnCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });

    // kinds_ is built once, with OptionBlind as it is now, so Setup and btnOKClick both index the
    // same list the combo shows.
    kinds_ = kensaku::DataKbnItems(OptionBlind);
    for (const auto& k : kinds_)
        ui_->cmbDataKbn->addItem(qs(k.Name));
    // The operator and version combos take their items in list order, so the lists' own indices
    // (IndexOf, GetOpCode, GetVersion) match the combo indices.
    OperatorList = std::make_unique<TUserList>();
    OperatorList->GroupId = SysDef.GroupId;
    OperatorList->TopName = "選択なし";
    OperatorList->Execute();
    for (const std::string& line : OperatorList->Lines)
        ui_->cmbTanto->addItem(qs(line));
    VersionList = std::make_unique<TSeihinVersionList>();
    VersionList->TopName = "選択なし";
    VersionList->Execute(1);
    for (const std::string& name : VersionList->Names)
        ui_->cmbDataVer->addItem(qs(name));
    // Set only after every combo is filled.
    InitOK = true;
}

TDataListKensakuBox::~TDataListKensakuBox() = default;

QComboBox* TDataListKensakuBox::cmbDataKbn() const { return ui_->cmbDataKbn; }
QLineEdit* TDataListKensakuBox::txtCode() const { return ui_->txtCode; }
QLineEdit* TDataListKensakuBox::txtListName() const { return ui_->txtListName; }
QComboBox* TDataListKensakuBox::cmbTanto() const { return ui_->cmbTanto; }
QComboBox* TDataListKensakuBox::cmbDataVer() const { return ui_->cmbDataVer; }
QCheckBox* TDataListKensakuBox::cboxYukou() const { return ui_->cboxYukou; }
QPushButton* TDataListKensakuBox::btnOK() const { return ui_->btnOK; }
QPushButton* TDataListKensakuBox::btnCancel() const { return ui_->btnCancel; }

// Resets every field to its default before setting the key, so SelectRecord inserts default
// conditions for an operator who has none yet.
void TDataListKensakuBox::InitKensakuRec(TDataKensakuRec& Rec) const {
    Rec = TDataKensakuRec{};
    Rec.OPCODE = SysDef.OpCode;
    Rec.LISTTYPE = ListType;
}

// Returns false on any std::exception thrown while the statement runs. Tag and Message go to
// ReportError only when this call found the transaction inactive.
template <class Work>
bool TDataListKensakuBox::onTable(const char* Tag, const char* Message, Work&& work) {
    fb::Transaction& tx = DM->IBTransactionDEF;
    // Taken before inTransaction, so an active transaction at this point means a caller owns it.
    const bool startedHere = !tx.active();
    try {
        fb::inTransaction(tx, [&] {
            fb::Statement q(DM->IBDatabaseDEF, tx);
            work(q);
            q.close();
        });
        return true;
    } catch (const std::exception& e) {
        // Inside a caller's transaction the caller decides: nothing shown, nothing rolled back.
        if (startedHere)
            uAccFunction::ReportError(e, Tag, Message, true);
        return false;
    }
}

// Starts from the defaults and the key; when no row matches, those defaults are inserted, so that
// later UpdateRecord and UpdateRecordSortField have a row to change. After an error Rec holds the
// defaults or whatever was read before the error, and the result is false.
bool TDataListKensakuBox::SelectRecord(TDataKensakuRec& Rec) {
    InitKensakuRec(Rec);
    return onTable("TDataListKensakuBox.SelectRecord", "検索条件レコードの参照に失敗しました。", [&](fb::Statement& q) {
        q.setSql(kSelectSql);
        q.setInteger("OPCODE", Rec.OPCODE);
        q.setInteger("LISTTYPE", Rec.LISTTYPE);
        bool found = false;
        for (q.open(); !q.eof(); q.next()) {
            found = true;
            Rec.JYOKENUSE = q.field("JYOKENUSE").asInteger();
            Rec.DATATYPE = q.field("DATATYPE").asInteger();
            Rec.CODETYPE = q.field("CODETYPE").asInteger();
            Rec.DATACODE = q.field("DATACODE").asString();
            Rec.DATANAME = q.field("DATANAME").asString();
            Rec.TANTO = q.field("TANTO").asInteger();
            Rec.DATAVER = q.field("DATAVER").asString();
            Rec.SEIHINNAME = q.field("SEIHINNAME").asString();
            // Stored code back to grid column; a code of 0 gives column 0.
            Rec.SORTCOL = kensaku::SortCodeToCol(q.field("SORTCOL").asInteger());
            Rec.SORTTYPE = q.field("SORTTYPE").asInteger();
        }
        // The statement must be closed before it is reused for the insert.
        q.close();
        if (!found) {
            q.setSql(kInsertSql);
            bindAll(q, Rec);
            q.execute();
        }
    });
}

// Writes every column of the row. An UPDATE that matches no row is not an error, so true then
// means nothing was written.
bool TDataListKensakuBox::UpdateRecord(const TDataKensakuRec& Rec) {
    return onTable("TDataListKensakuBox.UpdateRecord", "検索条件レコードの更新に失敗しました。", [&](fb::Statement& q) {
        q.setSql(kUpdateSql);
        bindAll(q, Rec);
        q.execute();
    });
}

// Changes only the sort columns; the stored filter fields stay as they are.
bool TDataListKensakuBox::UpdateRecordSortField(const TDataKensakuRec& Rec) {
    return onTable("TDataListKensakuBox.UpdateRecordSortField", "検索条件レコードの更新に失敗しました。",
                   [&](fb::Statement& q) {
                       q.setSql(kUpdateSortSql);
                       q.setInteger("OPCODE", Rec.OPCODE);
                       q.setInteger("LISTTYPE", Rec.LISTTYPE);
                       q.setInteger("SORTCOL", kensaku::SortColToCode(Rec.SORTCOL));
                       q.setInteger("SORTTYPE", Rec.SORTTYPE);
                       q.execute();
                   });
}

void TDataListKensakuBox::Setup(std::int32_t Ready) {
    ready_ = Ready;
    // Each hint is a short text and a long text separated by '|'.
    SetHint(ui_->cmbDataKbn, "選択した区分に該当するデータを抽出して表示します。|選択した区分に該当するデータを抽出して表示します。");
    SetHint(ui_->txtCode, "入力したコードを前方一致（先頭一致）で抽出して表示します。|入力したコード前方一致（先頭一致）で抽出して表示します。");
    SetHint(ui_->txtListName, "入力した文字を含むデータを抽出して表示します。|入力した文字を含むデータを抽出して表示します。");
    SetHint(ui_->cmbTanto, "選択したｵﾍﾟﾚｰﾀが担当するデータを抽出して表示します。|選択したｵﾍﾟﾚｰﾀが担当するデータを抽出して表示します。");
    SetHint(ui_->cmbDataVer, "選択したﾊﾞｰｼﾞｮﾝのデータを抽出して表示します。| 選択したﾊﾞｰｼﾞｮﾝのデータを抽出して表示します。");
    SetHint(ui_->cboxYukou, "ここで設定した条件に該当するデータだけを常時表示させる場合にﾁｪｯｸします。| "
                            "ここで設定した条件に該当するデータだけを常時表示させる場合にﾁｪｯｸします。");
    SetHint(ui_->btnOK, "設定した条件に該当するデータを表示します。| 設定した条件に該当するデータを表示します。");
    SetHint(ui_->btnCancel, "データの検索を中止します。| データの検索を中止します。");
    // Conditions must be set before Setup is called; the controls are filled from them here.
    ui_->cmbDataKbn->setCurrentIndex(kensaku::DataKbnIndex(Conditions.DATATYPE, Conditions.CODETYPE, OptionBlind));
    ui_->txtCode->setText(qs(Conditions.DATACODE));
    ui_->txtListName->setText(qs(Conditions.DATANAME));
    // A negative IndexOf (the operator is not listed) selects the first item.
    const std::int32_t tanto = OperatorList->IndexOf(Conditions.TANTO);
    ui_->cmbTanto->setCurrentIndex(tanto < 0 ? 0 : tanto);
    const std::int32_t ver = VersionList->IndexOf(Conditions.SEIHINNAME);
    ui_->cmbDataVer->setCurrentIndex(ver < 0 ? 0 : ver);
    ui_->cboxYukou->setChecked(Conditions.JYOKENUSE != 0);
    FirstSetup = false;
}

// The code field takes the focus each time the dialog is shown.
void TDataListKensakuBox::FormShow() {
    TBSDI::FormShow();
    repaint();
    ui_->txtCode->setFocus(Qt::OtherFocusReason);
}

// Reads the controls back into Conditions. A kind index of 0, or one outside kinds_, leaves both
// types at 0, which means no kind filter. Sort fields are not touched, so they keep what the
// caller put there.
void TDataListKensakuBox::btnOKClick() {
    Conditions.DATATYPE = 0;
    Conditions.CODETYPE = 0;
    const int kind = ui_->cmbDataKbn->currentIndex();
    if (kind > 0 && kind < static_cast<int>(kinds_.size())) {
        Conditions.DATATYPE = kinds_[static_cast<std::size_t>(kind)].DataType;
        Conditions.CODETYPE = kinds_[static_cast<std::size_t>(kind)].CodeType;
    }
    Conditions.DATACODE = ss(ui_->txtCode->text());
    Conditions.DATANAME = ss(ui_->txtListName->text());
    Conditions.TANTO = OperatorList->GetOpCode(ui_->cmbTanto->currentIndex());
    const int ver = ui_->cmbDataVer->currentIndex();
    // DATAVER comes from the chosen version item. DATAVER2 and DATAVERKIND are reset, so a
    // major-only or minimum-version condition from plug-in parameters becomes a plain version
    // match.
    VersionList->GetVersion(ver, Conditions.DATAVER);
    Conditions.DATAVER2.clear();
    Conditions.DATAVERKIND = 0;
    VersionList->GetSeihinName(ver, Conditions.SEIHINNAME);
    Conditions.JYOKENUSE = ui_->cboxYukou->isChecked() ? 1 : 0;
    done(mrOk);
}

} // namespace zr
