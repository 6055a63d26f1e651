/*
 * Manages the data-management places: folder paths built on the system directory, each with a name
 * and a display order, stored as rows of DATAPLACEMAN. The dataplace functions work out seed rows,
 * key captions, row moves and renumbering without touching the grid or the database. TDataPlaceBox
 * loads the rows, seeding an empty table first, and shows them in a three-column grid. rowToPlace_
 * maps each grid row to its index in DataPlaceList. Create, rename, delete and move set each
 * record's Change mark and end in SaveOrReload, which writes the marked rows in one transaction
 * and rereads the table if writing throws.
 */
#include "datasets/z5DataPlaceMan.h"
#include "ui_z5DataPlaceMan.h"

#include "datasets/DataSentakuListCtlText.h"

#include "data/uAccDM.h"
#include "data/uAccFunction.h"
#include "data/uAccFunction2Folder.h"
#include "data/uAccRecord.h"
#include "platform/fb/statement.h"
#include "platform/fb/transaction.h"
#include "platform/text.h"
#include "ui/FKeyBar.h"
#include "ui/PerfectGrid.h"
#include "ui/xPlButton.h"
#include "ui/z5MessageDlg2.h"
#include "ui/z5PlainForm.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QScreen>
#include <QVBoxLayout>

#include <cstdio>

namespace zr {

namespace dataplace {

// The standard place is named after its own path when that path fits the name column; otherwise it
// gets the fixed standard name.
std::string StandardPlaceName(const std::string& DataPath) {
    // Measured in the bytes the name column stores; a character it cannot hold counts as one "?".
    return uAccFunction::ToSjisLenient(DataPath).size() <= kNameBytes ? DataPath : kStandardPlaceName;
}

// Seeds kPlaceCount places with ORDERKBN equal to rec + 1, so the seeded order follows rec. Rec 0
// is the data path itself and is named. Every other rec gets the data path plus its number as at
// least two digits and an empty name; for example, rec 3 gives DataPath + "03".
TDataPlaceList SeedPlaces(const std::string& DataPath) {
    TDataPlaceList out;
    out.reserve(kPlaceCount);
    for (std::int32_t rec = 0; rec < kPlaceCount; ++rec) {
        TDataPlaceRec p;
        p.REC = rec;
        p.ORDERKBN = rec + 1;
        if (rec == 0) {
            p.PATH = DataPath;
            p.NAME = StandardPlaceName(DataPath);
        } else {
            char digits[8];
            std::snprintf(digits, sizeof digits, "%.2d", rec);
            p.PATH = DataPath + digits;
        }
        out.push_back(std::move(p));
    }
    return out;
}

// A name that TrimZenkaku reduces to nothing counts as unnamed.
bool IsNamed(const std::string& Name) { return !uAccFunction::TrimZenkaku(Name).empty(); }

// All captions start bare. F5 gets delete for any rec except 0. A named place gets rename on F3.
// An unnamed place gets create on F2 and loses F5 again, since there is nothing named to delete.
// Example: rec 0 named gives F2 bare, F3 rename, F5 bare; rec 4 unnamed gives F2 create, F3 bare,
// F5 bare. Up needs a row above and down a row below: with 5 rows, row 0 can only go down and row
// 4 only up.
PlaceKeys ComputePlaceKeys(std::int32_t Rec, const std::string& Name, int Row, int Rows) {
    PlaceKeys k{"F2:", "F3:", "F5:", true, true};
    if (Rec != 0)
        k.F5 = "F5:削除";
    if (IsNamed(Name)) {
        k.F3 = "F3:名称変更";
    } else {
        k.F2 = "F2:新規作成";
        k.F5 = "F5:";
    }
    k.UpEnabled = Row > 0;
    k.DownEnabled = Row < Rows - 1;
    return k;
}

// True only when the single colon is the last character and something precedes it. "F5:" is bare;
// "F5:削除" and ":" are not.
bool IsBareKeyCaption(const std::string& Caption) {
    return Caption.size() >= 2 && Caption.back() == ':' && Caption.find(':') == Caption.size() - 1;
}

// The standard folder's path is quoted in the hint as the row that may not be deleted.
std::string GridHint(const std::string& StandardFolder) {
    return "データ管理フォルダの情報を管理します。|[F2]で新規作成、[F3]で名称変更、[F5]で削除します。"
           "（例外：\"" + StandardFolder + "\"行の削除は禁止）\r\n[上へ][下へ]でリストの並べ替えが行えます。";
}

// Swaps the list indices held at Row and Row + Delta in the row map. Nothing changes, and false is
// returned, when there are fewer than two rows or either row falls outside. Example: [0,1,2] with
// Row 2 and Delta -1 becomes [0,2,1]; Row 0 with Delta -1 returns false.
bool MoveRow(std::vector<std::size_t>& RowToPlace, int Row, int Delta) {
    const int to = Row + Delta;
    const int rows = static_cast<int>(RowToPlace.size());
    if (rows < 2 || Row < 0 || Row >= rows || to < 0 || to >= rows)
        return false;
    std::swap(RowToPlace[static_cast<std::size_t>(Row)], RowToPlace[static_cast<std::size_t>(to)]);
    return true;
}

// Gives each place the order of its grid row (row 0 gets 1). A place whose order moves is marked
// changed only if it was unchanged; any other mark is kept. The indices of the moved places are
// returned. Example: for the map [0,2,1] with orders 1, 2, 3, place 2 gets 2 and place 1 gets 3,
// and the result is {2,1}.
std::vector<std::size_t> Renumber(TDataPlaceList& List, const std::vector<std::size_t>& RowToPlace) {
    std::vector<std::size_t> changed;
    for (std::size_t row = 0; row < RowToPlace.size(); ++row) {
        TDataPlaceRec& p = List[RowToPlace[row]];
        const auto order = static_cast<std::int32_t>(row + 1);
        if (p.ORDERKBN == order)
            continue;
        p.ORDERKBN = order;
        if (p.Change == csUnchanged)
            p.Change = csChanged;
        changed.push_back(RowToPlace[row]);
    }
    return changed;
}

} // namespace dataplace

namespace {

constexpr const char* kCountSql = "SELECT COUNT(REC) AS RECCNT FROM DATAPLACEMAN";
// Appended to the count and select statements to keep only the named rows.
constexpr const char* kNamedOnly = "WHERE NAME<>''";
constexpr const char* kPlaceInsertSql =
    "INSERT INTO DATAPLACEMAN(REC,ORDERKBN,NAME,PATH)\nVALUES(:REC,:ORDERKBN,:NAME,:PATH)";
constexpr const char* kPlaceSelectSql = "SELECT REC,ORDERKBN,NAME,PATH FROM DATAPLACEMAN";
constexpr const char* kOrderSql = "ORDER BY ORDERKBN,REC";
constexpr const char* kPlaceUpdateSql = "UPDATE DATAPLACEMAN SET ORDERKBN=:ORDERKBN,NAME=:NAME\nWHERE REC=:REC";
constexpr const char* kCatalogueSql = "SELECT REC FROM SP_DATALIST_INSERT(:REC,:PATH,:MAXCNT)";
constexpr const char* kDeleteRowsSql = "DELETE FROM DATALIST_EX\nWHERE DATAPLACEREC=:REC";
// The data folder names registered under one place; HasDataFolders reads them.
constexpr const char* kFoldersSql = "SELECT PASNAME FROM DATALIST_EX\nWHERE (DATAPLACEREC=:REC)\nORDER BY REC";

constexpr const char* kNoName = "名称が入力されていません。";

// The framework's focus colour of lists.
std::uint32_t focusColor() { return (OemKind == 1 || OemKind == 2) ? 0x008000 : 0x246BFF; }

// The system directory without its trailing delimiter, the base every seeded path is built from.
std::string placeDataPath() { return uAccFunction2::ExcludeLastDelimiter(SysDef.SysDir); }

void placeInformation(const std::string& text) { ui().messageBox(MsgDlgType::Information, text, mbOK); }

} // namespace

// Builds the grid by code into "pnlGrid" and links its focus events to the row colouring and the
// key update. It binds the five command buttons to member handlers and splits the function keys
// between pressing buttons and being taken from the bar. Column -1 is given width 0 and carries
// each row's REC, as FillGrid sets it.
TDataPlaceBox::TDataPlaceBox(QWidget* parent) : TBSDI(parent, bsDialog), ui_(new Ui::TDataPlaceBox) {
    setObjectName("DataPlaceBox");
    ui_->setupUi(this);
    setFixedSize(size());
    HintMemo = ui_->HintArea;
    // Its owner keeps it while the selection dialog lives: closing only hides it.
    ManualFree = true;

    PerfectGrid1 = new TPerfectGrid(3, ui_->pnlGrid);
    PerfectGrid1->setObjectName("PerfectGrid1");
    auto* box = new QVBoxLayout(ui_->pnlGrid);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(PerfectGrid1);
    TPerfectGrid& g = *PerfectGrid1;
    g.SetColWidth(-1, 0);
    const struct {
        const char* text;
        int width;
        TPerfectGrid::TAlign align;
    } cols[] = {{"No", 40, TPerfectGrid::TAlign::Right},
                {"名称", 230, TPerfectGrid::TAlign::Left},
                {"フォルダパス", 230, TPerfectGrid::TAlign::Left}};
    for (int c = 0; c < 3; ++c) {
        g.SetHeaderText(c, cols[c].text);
        g.SetColWidth(c, cols[c].width);
        g.SetColAlign(c, cols[c].align);
        g.SetHeaderAlign(c, TPerfectGrid::TAlign::Center);
    }
    SetGridColors(g, 0);
    // The folders of the places share their beginning (the data path): a cut keeps their ends, which
    // tell them apart.
    g.setTextElideMode(Qt::ElideMiddle);
    g.OnCellGotFocus = [this](int r, int) {
        // NoCurrentRow arrives when no row holds the focus; colouring and keys are then left as
        // they were.
        if (r == TPerfectGrid::NoCurrentRow)
            return;
        SetFocusRowColor(r, true);
        SetKeys();
    };
    g.OnCellLostFocus = [this](int r, int) {
        if (r != TPerfectGrid::NoCurrentRow)
            SetFocusRowColor(r, false);
    };
    // Enter and a double click do nothing here.
    g.OnDblClick = [] {};

    const struct {
        TxPlButton* button;
        const char* caption;
        void (TDataPlaceBox::*handler)();
    } keys[] = {{ui_->F2, "F2:新規作成", &TDataPlaceBox::F2Click},
                {ui_->F3, "F3:名称変更", &TDataPlaceBox::F3Click},
                {ui_->F5, "F5:削除", &TDataPlaceBox::F5Click},
                {ui_->F6, "上へ", &TDataPlaceBox::F6Click},
                {ui_->F7, "下へ", &TDataPlaceBox::F7Click}};
    for (const auto& k : keys) {
        k.button->CaptionA.SetCaption(k.caption);
        k.button->ModalResult = mrNone;
        // The member pointer is copied into the lambda, because k refers into a local table that
        // ends with the constructor.
        auto handler = k.handler;
        k.button->OnClick = [this, handler](QObject*) { (this->*handler)(); };
    }
    ui_->F1->CaptionA.SetCaption("F1:ﾍﾙﾌﾟ");
    ui_->F1->setVisible(false);
    ui_->F1->OnClick = [](QObject*) {};
    ui_->btnOK->CaptionA.SetCaption("閉じる");
    ui_->btnOK->ModalResult = mrOk;
    ui_->btnCancel->CaptionA.SetCaption("キャンセル");
    ui_->btnCancel->ModalResult = mrCancel;
    // Only the close button is shown, since every command has already saved by the time it ends.
    ui_->btnCancel->setVisible(false);
    // F2, F3 and F5 press their buttons; moving is the buttons' only, and the other keys have nothing
    // to do here.
    FKeyBar& bar = Keys();
    for (const FKeyBar::Key k : {FKeyBar::F2, FKeyBar::F3, FKeyBar::F5})
        bar.Press(k, FKeyBar::Name(k));
    for (const FKeyBar::Key k : {FKeyBar::F1, FKeyBar::F4, FKeyBar::F6, FKeyBar::F7, FKeyBar::F8, FKeyBar::F12})
        bar.Take(k);
    InitOK = true;
}

TDataPlaceBox::~TDataPlaceBox() = default;

// F4 and F8 have no button here, so they and any other number give null.
TxPlButton* TDataPlaceBox::key(int N) const {
    switch (N) {
    case 1: return ui_->F1;
    case 2: return ui_->F2;
    case 3: return ui_->F3;
    case 5: return ui_->F5;
    case 6: return ui_->F6;
    case 7: return ui_->F7;
    default: return nullptr;
    }
}
TxPlButton* TDataPlaceBox::btnOK() const { return ui_->btnOK; }
TxPlButton* TDataPlaceBox::btnCancel() const { return ui_->btnCancel; }
QPlainTextEdit* TDataPlaceBox::HintArea() const { return ui_->HintArea; }

// Maps a grid row through rowToPlace_ to its record. A row outside the map, or an index past the
// list, gives null; every command checks for that.
const TDataPlaceRec* TDataPlaceBox::PlaceOfRow(int Row) const {
    if (Row < 0 || Row >= static_cast<int>(rowToPlace_.size()))
        return nullptr;
    const std::size_t i = rowToPlace_[static_cast<std::size_t>(Row)];
    return i < DataPlaceList.size() ? &DataPlaceList[i] : nullptr;
}

TDataPlaceRec* TDataPlaceBox::CurrentPlace() {
    // The non-const form of PlaceOfRow, for the commands that edit the current record.
    return const_cast<TDataPlaceRec*>(PlaceOfRow(PerfectGrid1->CurRow()));
}

// ---- the list -------------------------------------------------------------------------------------

bool TDataPlaceBox::LoadPlaces(bool OnlyNamed) {
    // The list is cleared first and filled only from a local vector after the whole transaction
    // succeeds, so a failed load leaves it empty rather than half-filled.
    DataPlaceList.clear();
    if (!DM)
        return false;
    // Both statements are created together on first use, on the system database's default
    // transaction, and SavePlaces uses the same pair.
    if (!IBSQL1) {
        IBSQL1 = std::make_unique<fb::Statement>(DM->IBDatabaseDEF, DM->IBTransactionDEF);
        IBSQL2 = std::make_unique<fb::Statement>(DM->IBDatabaseDEF, DM->IBTransactionDEF);
    }
    fb::Statement& q = *IBSQL1;
    TDataPlaceList loaded;
    try {
        fb::inTransaction(DM->IBTransactionDEF, q, [&] {
            auto count = [&](bool named) {
                q.setSql(catalogue::joinLines({kCountSql, named ? kNamedOnly : ""}));
                q.open();
                const std::int32_t n = q.eof() ? 0 : q.field("RECCNT").asInteger();
                q.close();
                return n;
            };
            // An empty table is seeded inside the same transaction before it is read, so a first
            // load reads back the seeded places.
            if (count(false) == 0) {
                fb::Statement& ins = *IBSQL2;
                ins.setSql(kPlaceInsertSql);
                for (const TDataPlaceRec& p : dataplace::SeedPlaces(placeDataPath())) {
                    ins.setInteger("REC", p.REC);
                    ins.setInteger("ORDERKBN", p.ORDERKBN);
                    ins.setString("NAME", p.NAME);
                    ins.setString("PATH", p.PATH);
                    ins.execute();
                }
                ins.close();
            }
            // The count only sizes the reservation; the select is read until eof whatever it says.
            loaded.reserve(static_cast<std::size_t>(count(OnlyNamed)));
            // Rows come ordered by ORDERKBN, and by REC where orders tie.
            q.setSql(catalogue::joinLines({kPlaceSelectSql, OnlyNamed ? kNamedOnly : "", kOrderSql}));
            for (q.open(); !q.eof(); q.next()) {
                TDataPlaceRec p;
                p.REC = q.field("REC").asInteger();
                p.ORDERKBN = q.field("ORDERKBN").asInteger();
                p.NAME = q.field("NAME").asString();
                p.PATH = q.field("PATH").asString();
                loaded.push_back(std::move(p));
            }
            q.close();
        });
    } catch (const std::exception&) {
        // A list that cannot be read is an empty list; the caller falls back to the standard place.
        return false;
    }
    DataPlaceList = std::move(loaded);
    return true;
}

// In one transaction, writes the order and name of each record marked above unchanged. For a
// created place it also runs SP_DATALIST_INSERT with its rec and path; for a deleted place it also
// removes its DATALIST_EX rows. If anything throws, the reset below is skipped, so the marks
// survive. The marks are cleared only after success, and the result is then 1.
std::int32_t TDataPlaceBox::SavePlaces() {
    if (!DM)
        throw std::runtime_error("システムデータベースに接続されていません。");
    if (!IBSQL1) {
        IBSQL1 = std::make_unique<fb::Statement>(DM->IBDatabaseDEF, DM->IBTransactionDEF);
        IBSQL2 = std::make_unique<fb::Statement>(DM->IBDatabaseDEF, DM->IBTransactionDEF);
    }
    fb::Statement& q = *IBSQL1;
    fb::Statement& cat = *IBSQL2;
    fb::inTransaction(DM->IBTransactionDEF, q, [&] {
        // MAXCNT is DataListCount when that is positive, otherwise 120.
        const std::int32_t maxCount = DataListCount > 0 ? DataListCount : 120;
        for (const TDataPlaceRec& p : DataPlaceList) {
            if (p.Change <= dataplace::csUnchanged)
                continue;
            q.setSql(kPlaceUpdateSql);
            q.setInteger("ORDERKBN", p.ORDERKBN);
            q.setString("NAME", p.NAME);
            q.setInteger("REC", p.REC);
            q.execute();
            if (p.Change == dataplace::csCreated) {
                cat.setSql(kCatalogueSql);
                cat.setInteger("REC", p.REC);
                cat.setString("PATH", p.PATH);
                cat.setInteger("MAXCNT", maxCount);
                // The procedure inserts as it returns rows: every row is read.
                for (cat.open(); !cat.eof(); cat.next()) {
                }
                cat.close();
            } else if (p.Change == dataplace::csDeleted) {
                cat.setSql(kDeleteRowsSql);
                cat.setInteger("REC", p.REC);
                cat.execute();
            }
        }
    });
    for (TDataPlaceRec& p : DataPlaceList)
        p.Change = dataplace::csUnchanged;
    return 1;
}

// Returns 1 if any non-blank folder listed for the place exists according to DExist in the current
// ConnectMode, and 0 if none does. With no system database, or when the query fails, it also
// returns 1, which blocks deletion.
std::int32_t TDataPlaceBox::HasDataFolders(std::int32_t Rec) {
    if (!DM)
        return 1;
    std::vector<std::string> folders;
    try {
        // A local statement, so this check leaves IBSQL1 and IBSQL2 untouched.
        fb::Statement q(DM->IBDatabaseDEF, DM->IBTransactionDEF);
        fb::inTransaction(DM->IBTransactionDEF, q, [&] {
            q.setSql(kFoldersSql);
            q.setInteger("REC", Rec);
            for (q.open(); !q.eof(); q.next())
                folders.push_back(q.field("PASNAME").asString());
            q.close();
        });
    } catch (const std::exception&) {
        return 1;   // a check that cannot be made counts as data present
    }
    for (const std::string& f : folders)
        if (!text::trim(f).empty() && DM->DExist(f, ConnectMode))
            return 1;
    return 0;
}

// Replaces DataPlaceList with the named places only and joins their names, each followed by a
// carriage return; a failed load gives an empty string. The index getters below then count named
// places only.
std::string TDataPlaceBox::GetPlaceNames() {
    LoadPlaces(true);
    std::string out;
    for (const TDataPlaceRec& p : DataPlaceList)
        out += p.NAME + "\r";
    return out;
}

// Returns -1 for an index outside the list.
std::int32_t TDataPlaceBox::GetPlaceRec(std::int32_t Index) const {
    return Index >= 0 && Index < static_cast<std::int32_t>(DataPlaceList.size())
               ? DataPlaceList[static_cast<std::size_t>(Index)].REC
               : -1;
}

std::string TDataPlaceBox::GetPlacePath(std::int32_t Index) const {
    return Index >= 0 && Index < static_cast<std::int32_t>(DataPlaceList.size())
               ? DataPlaceList[static_cast<std::size_t>(Index)].PATH
               : std::string();
}

// Returns the first index with that REC, or -1 when there is none.
std::int32_t TDataPlaceBox::IndexOfPlace(std::int32_t Rec) const {
    for (std::size_t i = 0; i < DataPlaceList.size(); ++i)
        if (DataPlaceList[i].REC == Rec)
            return static_cast<std::int32_t>(i);
    return -1;
}

std::string TDataPlaceBox::GetPathOfRec(std::int32_t Rec) const {
    const std::int32_t i = IndexOfPlace(Rec);
    return i < 0 ? std::string() : DataPlaceList[static_cast<std::size_t>(i)].PATH;
}

// ---- showing --------------------------------------------------------------------------------------

void TDataPlaceBox::Setup(std::int32_t) {
    // The argument is not used. Setup loads every place, named or not. It hints the grid with the
    // standard place's path, or with the data path when rec 0 is missing. It puts the cursor on
    // the row whose REC is the operator's current place, or on row 0 when none matches.
    SetHint(ui_->btnOK, "内容を登録して画面を閉じます。|内容を登録して画面を閉じます。");
    SetHint(ui_->btnCancel, "画面を閉じます。|画面を閉じます。");
    LoadPlaces(false);
    const std::string standard = GetPathOfRec(0);
    SetHint(PerfectGrid1, dataplace::GridHint(standard.empty() ? placeDataPath() : standard));
    FillGrid();
    int row = 0;
    for (std::size_t r = 0; r < rowToPlace_.size(); ++r)
        if (DataPlaceList[rowToPlace_[r]].REC == SysDef.DataPlace) {
            row = static_cast<int>(r);
            break;
        }
    if (PerfectGrid1->Rows() > 0)
        PerfectGrid1->SetCurCell(row, 0);
    SetKeys();
    FirstSetup = false;
}

std::int32_t TDataPlaceBox::Execute() {
    // Centred on its owner: the window that opens it.
    QWidget* owner = parentWidget() ? parentWidget()->window() : QApplication::activeWindow();
    // Example: an owner frame at x 100 and 800 wide, with a dialog 500 wide, puts the dialog at x
    // 100 + 150 = 250. There is no move when there is no owner or the dialog is its own window.
    if (owner && owner != this) {
        const QRect o = owner->frameGeometry();
        move(o.x() + (o.width() - width()) / 2, o.y() + (o.height() - height()) / 2);
    }
    return exec();
}

void TDataPlaceBox::FormShow() {
    TBSDI::FormShow();
    // The focus goes to the grid after the base's show, so the keys act on the list from the
    // start.
    PerfectGrid1->setFocus(Qt::OtherFocusReason);
}

// Rebuilds every row from DataPlaceList in list order and resets rowToPlace_ to the identity map.
// "No" shows the 1-based position and the hidden column -1 holds the REC. The current row is
// restored when it still exists.
void TDataPlaceBox::FillGrid() {
    TPerfectGrid& g = *PerfectGrid1;
    const int keep = g.CurRow();
    g.SetRows(0);
    rowToPlace_.clear();
    g.SetRows(static_cast<int>(DataPlaceList.size()));
    for (std::size_t i = 0; i < DataPlaceList.size(); ++i) {
        const int r = static_cast<int>(i);
        rowToPlace_.push_back(i);
        g.SetCellValue(r, -1, DataPlaceList[i].REC);
        g.SetCellText(r, 0, std::to_string(i + 1));
        g.SetCellText(r, 1, DataPlaceList[i].NAME);
        g.SetCellText(r, 2, DataPlaceList[i].PATH);
    }
    if (keep != TPerfectGrid::NoCurrentRow && keep < g.Rows())
        g.SetCurCell(keep, 0);
}

// Rows outside the grid are ignored. A focused row takes the focus colour and the dialog font, if
// one is set, with bold, italic, underline and strike-out removed. A row losing focus returns to
// the grid's fore colour and the grid's font.
void TDataPlaceBox::SetFocusRowColor(int Row, bool Got) {
    TPerfectGrid& g = *PerfectGrid1;
    if (Row < 0 || Row >= g.Rows())
        return;
    QFont font = g.font();
    if (Got) {
        g.SetRowForeColor(Row, focusColor());
        if (SysDef.DialogFont)
            font = *SysDef.DialogFont;
        font.setBold(false);
        font.setItalic(false);
        font.setUnderline(false);
        font.setStrikeOut(false);
    } else {
        g.SetRowForeColor(Row, static_cast<std::uint32_t>(g.ForeColor));
    }
    g.SetRowFont(Row, font);
}

// With no current record, every command key shows its bare caption and both move buttons are
// disabled. Otherwise the captions come from ComputePlaceKeys, and a bare caption also disables
// its button.
void TDataPlaceBox::SetKeys() {
    const int row = PerfectGrid1->CurRow();
    const TDataPlaceRec* p = PlaceOfRow(row);
    dataplace::PlaceKeys k{"F2:", "F3:", "F5:", false, false};
    if (p)
        k = dataplace::ComputePlaceKeys(p->REC, p->NAME, row, PerfectGrid1->Rows());
    const std::pair<TxPlButton*, const std::string*> captions[] = {{ui_->F2, &k.F2}, {ui_->F3, &k.F3}, {ui_->F5, &k.F5}};
    for (const auto& [button, caption] : captions) {
        button->CaptionA.SetCaption(*caption);
        button->setEnabled(!dataplace::IsBareKeyCaption(*caption));
    }
    ui_->F6->setEnabled(k.UpEnabled);
    ui_->F7->setEnabled(k.DownEnabled);
}

// ---- commands -------------------------------------------------------------------------------------

bool TDataPlaceBox::inputName(const char* Caption, const char* Prompt, const char* Hint, const std::string& Value,
                              std::string& Name) {
    // Asks for a name of at most kNameInputBytes. Cancel gives false. Name is set to the trimmed
    // text, and a result that trims to nothing shows kNoName and gives false.
    InputDlgRequest r;
    r.InputKind = 0;
    r.CaptionText = Caption;
    r.MessageText = Prompt;
    r.MessageColor = clWindowText;
    r.ValueText = Value;
    r.HintText = Hint;
    r.MaxLen = dataplace::kNameInputBytes;
    // The input method is allowed; no mode of it can be forced here.
    r.InputImeMode = imHira;
    r.KeyFilter = 0;
    const InputDlgAnswer a = ui().inputDialog(r);
    if (a.result != mrOk)
        return false;
    Name = uAccFunction::TrimZenkaku(a.ValueText);
    if (Name.empty()) {
        placeInformation(kNoName);
        return false;
    }
    return true;
}

// On a failed save, the error is shown, the table is reread and the grid refilled, so the unstored
// edits disappear from the screen; the current row is kept if it still exists. The keys are
// recomputed either way, because the current row's name or position may have changed.
void TDataPlaceBox::SaveOrReload() {
    try {
        SavePlaces();
    } catch (const std::exception& e) {
        // The grid shows what was not stored: say so, and show what the table holds again.
        ui().messageBox(MsgDlgType::Error, e.what(), mbOK);
        const int row = PerfectGrid1->CurRow();
        LoadPlaces(false);
        FillGrid();
        if (row != TPerfectGrid::NoCurrentRow && row < PerfectGrid1->Rows())
            PerfectGrid1->SetCurCell(row, 0);
    }
    SetKeys();
}

// Creating only names an existing seeded slot. The folder at the slot's path is made on the data
// server. If it already exists, the operator is told and the creation still goes ahead; if making
// it fails, nothing changes. The created mark makes SavePlaces also run the catalogue procedure.
void TDataPlaceBox::F2Click() {
    TDataPlaceRec* p = CurrentPlace();
    // The bare-caption check mirrors SetKeys, so the handler refuses wherever the button would be
    // disabled.
    if (!p || !DM || dataplace::IsBareKeyCaption(ui_->F2->CaptionA.Caption()))
        return;
    std::string name;
    if (!inputName("新規作成", "新しく作成するデータ管理フォルダの名称を入力して下さい。",
                   "新しく作成するデータ管理フォルダの名称を入力します。", "", name))
        return;
    if (DM->DExist(p->PATH, ConnectMode)) {
        placeInformation("既にデータサーバーにフォルダが作成されています。");
    } else if (!DM->MkDir(p->PATH, ConnectMode)) {
        placeInformation("データサーバーへフォルダの作成に失敗しました。");
        return;
    }
    PerfectGrid1->SetCellText(PerfectGrid1->CurRow(), 1, name);
    p->NAME = name;
    p->Change = dataplace::csCreated;
    SaveOrReload();
}

// A rename marks an unchanged record as changed and keeps any other mark.
void TDataPlaceBox::F3Click() {
    TDataPlaceRec* p = CurrentPlace();
    if (!p || dataplace::IsBareKeyCaption(ui_->F3->CaptionA.Caption()))
        return;
    std::string name;
    if (!inputName("名称の変更", "データ管理フォルダの名称を入力して下さい。", "データ管理フォルダの管理名称を変更します。",
                   p->NAME, name))
        return;
    PerfectGrid1->SetCellText(PerfectGrid1->CurRow(), 1, name);
    p->NAME = name;
    if (p->Change == dataplace::csUnchanged)
        p->Change = dataplace::csChanged;
    SaveOrReload();
}

// Rec 0, the standard place, is never deleted. A place with data present, or one whose check
// fails, is refused. Otherwise, after confirmation, its name is cleared, which leaves the slot
// unnamed with its path kept. The deleted mark makes SavePlaces remove its DATALIST_EX rows.
void TDataPlaceBox::F5Click() {
    TDataPlaceRec* p = CurrentPlace();
    if (!p || p->REC == 0 || dataplace::IsBareKeyCaption(ui_->F5->CaptionA.Caption()))
        return;
    if (HasDataFolders(p->REC) == 1) {
        placeInformation("このフォルダ配下には会計データが存在しているため削除することが出来ません。\r"
                    "どうしても削除を行いたい場合は、配下の会計データをすべて削除してから処理して下さい。");
        return;
    }
    TMessage2InfoRec info;
    InitMessage2InfoRec(3, info);
    info.Buttons = mbOK | mbCancel;
    info.Lines[0].Text = "[" + p->NAME + "]を削除します。よろしいですか？";
    if (ShowMessageBox2(info) != mrOk)
        return;
    PerfectGrid1->SetCellText(PerfectGrid1->CurRow(), 1, "");
    p->NAME.clear();
    p->Change = dataplace::csDeleted;
    SaveOrReload();
}

// Refused while the button is disabled: on the first row, or when there is no current record.
void TDataPlaceBox::F6Click() {
    if (ui_->F6->isEnabled())
        MoveCurrent(-1);
}

void TDataPlaceBox::F7Click() {
    if (ui_->F7->isEnabled())
        MoveCurrent(+1);
}

// Swaps the current row with its neighbour in the map and rewrites only those two rows' REC, name
// and path. Every "No" cell is renumbered and the cursor moves with the record. Then each record
// gets the order of its row, and the result is saved. Example: with orders 1 to 4, moving row 2 up
// swaps rows 1 and 2, so those two places get orders 2 and 3 and only they are marked changed.
void TDataPlaceBox::MoveCurrent(int Delta) {
    TPerfectGrid& g = *PerfectGrid1;
    const int row = g.CurRow();
    if (row == TPerfectGrid::NoCurrentRow || !dataplace::MoveRow(rowToPlace_, row, Delta))
        return;
    for (int r : {row, row + Delta}) {
        const TDataPlaceRec& p = DataPlaceList[rowToPlace_[static_cast<std::size_t>(r)]];
        g.SetCellValue(r, -1, p.REC);
        g.SetCellText(r, 1, p.NAME);
        g.SetCellText(r, 2, p.PATH);
    }
    for (int r = 0; r < g.Rows(); ++r)
        g.SetCellText(r, 0, std::to_string(r + 1));
    g.SetCurCell(row + Delta, 0);
    dataplace::Renumber(DataPlaceList, rowToPlace_);
    SaveOrReload();
}

} // namespace zr
