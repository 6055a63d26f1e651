/*
 * Builds the database update dialog and decides, for the system database (mode 0) or a data-set
 * database (mode 1), which catalogued update steps are still pending. CheckDbUpdate must run
 * before the dialog is shown or run. It picks the mode's step list, reads the current version from
 * the database (or from a given text) and lists the steps after it. The fields it sets
 * (FirstIndex, LastIndex, BackupCount and the version numbers) are what the run later works from.
 * In mode 1 it also compares the version row with the objects the database holds, and refuses the
 * update when the row reads older.
 */
#include "dbupdate/DbUpdateBox.h"

#include "ui_DbUpdateBox.h"

#include "data/uAccDM.h"
#include "data/uAccFunction2Win.h"
#include "data/uAccIBError.h"
#include "data/uBackupRestoreThread.h"
#include "data/uMojiBunkatu.h"
#include "dbupdate/DbUpdateSteps.h"
#include "platform/fb/database.h"
#include "platform/fb/statement.h"
#include "platform/fb/transaction.h"
#include "ui/FKeyBar.h"
#include "ui/xAnimeProgressDialog.h"
#include "ui/xCheckBox.h"
#include "ui/xPlButton.h"

#include <QHeaderView>
#include <QPalette>
#include <QPixmap>

#include <algorithm>
#include <cstdio>
#include <exception>

namespace zr {

namespace {

constexpr const char* kVersionFetchFailed = "データベースバージョンの取得に失敗しました。";
// Descending order puts the newest version row first, so reading only the first row gives the
// database's version.
constexpr const char* kOrderLine = "ORDER BY MAJOR DESC,MINOR1 DESC,MINOR2 DESC";

// A solid square that marks the mode: CheckDbUpdate shows the red one for the system database and
// the green one for a data set.
QPixmap Mark(Qt::GlobalColor Color) {
    QPixmap Pixmap(33, 33);
    Pixmap.fill(Color);
    return Pixmap;
}

void SetTextColor(QLabel* Label, const QColor& Color) {
    QPalette Palette = Label->palette();
    Palette.setColor(QPalette::WindowText, Color);
    Label->setPalette(Palette);
}

// Objects that a data-set step adds and no earlier step (nor the oldest data set) has, each with the
// step that adds it: a data set holding one has come through that step, whatever its version row says.
struct TVersionMark {
    std::int32_t Major, Minor1, Minor2;
    const char* Relation;
    const char* Field;
};
// Order does not matter, since every mark found is folded in with std::max. For example, a
// database holding KS_SISAN.TEIRITU200 and CASHFMST.CM_JIGYOU shows {4,0,2}.
constexpr TVersionMark kVersionMarks[] = {
    {2, 0, 0, "KAMOKUMST", "VELMORA_YOJITU_RATE1"},
    {4, 0, 0, "CASHFMST", "CM_JIGYOU"},          {4, 0, 2, "KS_SISAN", "TEIRITU200"},
    {7, 0, 3, "ACCTOTALNAME", "MB_JIGYOU"},      {8, 0, 2, "KAMOKU_MS", "BYOSAN2"},
    {9, 0, 4, "KESSAN", "ZEROKAMOKUPRINT"},      {11, 0, 1, "ACCDEF1", "CLOUD_LINE"},
    {12, 0, 0, "ACCDEF1", "READ_ONLY"},
};

// A part that is no integer gives 0.
std::int32_t PartToInt(const std::string& Part) {
    // Parsing examples: "12" gives 12, and " 5" gives 5 because stol skips leading blanks and the
    // whole string is used. "3a" gives 0 because only one of its two characters parses. "" and
    // out-of-range text throw and give 0.
    try {
        std::size_t Used = 0;
        const long Value = std::stol(Part, &Used);
        return Used == Part.size() ? static_cast<std::int32_t>(Value) : 0;
    } catch (const std::exception&) {
        return 0;
    }
}

} // namespace

TDbUpdateBox::TDbUpdateBox(QWidget* parent) : QDialog(parent), ui_(new Ui::TDbUpdateBox) {
    ui_->setupUi(this);
    QFont Font(QStringLiteral("ＭＳ Ｐゴシック"));
    Font.setPixelSize(12);
    setFont(Font);
    // Owned by the dialog; the run's host shows it during the backup and the restore.
    progress_ = std::make_unique<TxAnimeProgressDialog>();
    // The columns keep the widths they are given; the last one is not stretched to the list's width.
    ui_->ListView1->header()->setStretchLastSection(false);
    ui_->ImageRed->setPixmap(Mark(Qt::red));
    ui_->ImageGrn->setPixmap(Mark(Qt::darkGreen));
    ui_->btnOk->CaptionA.SetCaption("OK");
    // OK gives 1 and Cancel 2 through their handlers, which decide whether the dialog ends.
    ui_->btnOk->ModalResult = mrNone;
    ui_->btnOk->OnClick = [this](QObject*) { btnOkClick(); };
    ui_->btnCancel->CaptionA.SetCaption("キャンセル");
    ui_->btnCancel->ModalResult = mrNone;
    ui_->btnCancel->OnClick = [this](QObject*) { btnCancelClick(); };
    connect(ui_->ListView1, &QTreeWidget::itemSelectionChanged, this, &TDbUpdateBox::ListView1SelectItem);
    connect(ui_->cboxAgree, &QCheckBox::clicked, this, &TDbUpdateBox::cboxAgreeClick);
    // Esc cancels and F12 presses OK while it is enabled, with or without a modifier held.
    keys_ = new FKeyBar(static_cast<QWidget&>(*this));
    keys_->AnyModifiers = true;
    keys_->On(FKeyBar::Esc, [this] { btnCancelClick(); });
    keys_->On(FKeyBar::F12, [this] {
        // Checking isEnabled keeps F12 from pressing OK in mode 1 while the agreement box is
        // unticked, since cboxAgreeClick disables OK then.
        if (ui_->btnOk->isEnabled() && ui_->btnOk->OnClick)
            ui_->btnOk->Click();
    });
    // Both catalogues are built once here; each CheckDbUpdate call only points CurList at one of
    // them.
    FormCreate();
}

TDbUpdateBox::~TDbUpdateBox() = default;

void TDbUpdateBox::FormCreate() {
    UpdateNeeded = false;
    UpdateDone = false;
    FirstIndex = -1;
    LastIndex = -1;
    BackupCount = 0;
    BackupFile.clear();
    ui_->pnlProgress->hide();
    SysList = dbupdate::DbUpdateList(dbupdate::TDbKind::System);
    UserList = dbupdate::DbUpdateList(dbupdate::TDbKind::DataSet);
}

void TDbUpdateBox::CheckDbUpdate(std::uint8_t NewMode, const std::string& VersionText_) {
    // Every result field is reset first, so a second check on the same dialog keeps nothing from
    // an earlier mode or version.
    Mode = NewMode;
    UpdateNeeded = false;
    UpdateDone = false;
    FirstIndex = -1;
    LastIndex = -1;
    NewMajor = NewMinor1 = NewMinor2 = 0;
    BackupCount = 0;

    const int Ppi = logicalDpiX();
    QTreeWidget* List = ui_->ListView1;
    List->setColumnCount(0);
    List->setHeaderLabels({QStringLiteral("Ver."), QStringLiteral("説明"), QStringLiteral("状況")});
    List->setColumnWidth(0, uAccFunction2::ScaleByPPI(60, Ppi, 96));
    List->setColumnWidth(1, uAccFunction2::ScaleByPPI(280, Ppi, 96));
    List->setColumnWidth(2, uAccFunction2::ScaleByPPI(80, Ppi, 96));

    ui_->btnCancel->setVisible(Mode == 1);
    if (Mode == 0) {
        ui_->ImageRed->show();
        ui_->ImageGrn->hide();
        CurList = &SysList;
        ui_->lblTitle1->setText(QStringLiteral("システムデータの更新を行います。"));
        ui_->lblTitle2->clear();
        ui_->lblTitle3->clear();
        ui_->cboxAgree->hide();
        ui_->btnOk->move(uAccFunction2::ScaleByPPI(380, Ppi, 96), ui_->btnOk->y());
    } else {
        ui_->ImageGrn->show();
        ui_->ImageRed->hide();
        CurList = &UserList;
        ui_->lblTitle1->setText(QStringLiteral("会計データの更新を行います。"));
        ui_->lblTitle2->setText(QStringLiteral("バックアップを取得せずに、この処理を行うと元に戻すことが出来ません。"));
        ui_->lblTitle3->setText(QStringLiteral("必ずバックアップを取得後に実行することを強く推奨します。"));
        SetTextColor(ui_->lblTitle2, Qt::red);
        SetTextColor(ui_->lblTitle3, Qt::red);
        ui_->cboxAgree->show();
        ui_->btnOk->move(uAccFunction2::ScaleByPPI(280, Ppi, 96), ui_->btnOk->y());
        ui_->btnCancel->move(uAccFunction2::ScaleByPPI(380, Ppi, 96), ui_->btnCancel->y());
    }
    // Applies the OK rule for the new layout: mode 0 hides the box, so OK is enabled, while mode 1
    // follows the box's current tick.
    cboxAgreeClick();

    // The catalogue's last step is the version a complete run reaches; ExecDbUpdate copies these
    // numbers into DbMajor and its pair on success.
    const TDbUpdateListRec& Last = CurList->back();
    NewMajor = Last.Major;
    NewMinor1 = Last.Minor1;
    NewMinor2 = Last.Minor2;

    // A non-empty text such as "11.0.1" is parsed, and the database is not opened.
    if (!VersionText_.empty())
        SetDbVersionFromText(VersionText_);
    else
        SetDbVersion();

    const TArrayDbUpdateListRec& Steps = *CurList;
    const dbupdate::TPendingSteps Pending = dbupdate::PendingSteps(Steps, DbMajor, DbMinor1, DbMinor2);
    UpdateNeeded = Pending.Needed();
    VersionDamaged = false;
    // A data set read from its own database is also asked whether its objects are older than its row.
    if (UpdateNeeded && Mode == 1 && VersionText_.empty() && DM->IBDatabaseDAT.connected()) {
        const std::array<std::int32_t, 3> Shown = DatasetVersionShownByObjects(DM->IBDatabaseDAT);
        // std::array compares part by part from major down. For example, a row reading 9.0.4 in a
        // database that holds ACCDEF1.READ_ONLY shows 12.0.0, which is greater, so the update is
        // withdrawn, the list is emptied and FirstIndex stays -1.
        if (Shown > std::array<std::int32_t, 3>{DbMajor, DbMinor1, DbMinor2}) {
            VersionDamaged = true;
            UpdateNeeded = false;
            List->clear();
            ui_->RichEdit1->setPlainText(QString::fromUtf8(kVersionDamagedText));
            return;
        }
    }
    if (!UpdateNeeded)
        return;
    FirstIndex = Pending.FirstIndex;
    LastIndex = Pending.LastIndex;
    BackupCount = Pending.BackupCount;
    List->clear();
    // Row r of the list stands for Steps[FirstIndex + r]; ListView1SelectItem and the run's row
    // marks rely on this mapping.
    for (std::int32_t i = FirstIndex; i <= LastIndex; ++i) {
        const TDbUpdateListRec& Rec = Steps[static_cast<std::size_t>(i)];
        auto* Item = new QTreeWidgetItem(List);
        Item->setText(0, QString::fromStdString(dbupdate::VersionText(Rec.Major, Rec.Minor1, Rec.Minor2)));
        Item->setText(1, QString::fromStdString(Rec.Title));
        Item->setText(2, QString());
    }
    List->setCurrentItem(List->topLevelItem(0));
    ListView1SelectItem();
}

// One transaction is kept per mode and stays bound to the Database object it was made for.
// Switching mode or reconnecting to another object replaces it, which ends the previous one's
// lifetime.
fb::Transaction& TDbUpdateBox::ModeTransaction(fb::Database& Db) {
    std::unique_ptr<fb::Transaction>& Owned = Mode == 0 ? transactionDEF_ : transactionDAT_;
    fb::Database*& BoundTo = Mode == 0 ? databaseDEF_ : databaseDAT_;
    if (!Owned || BoundTo != &Db) {
        Owned = std::make_unique<fb::Transaction>(Db, fb::Isolation::ReadCommitted);
        BoundTo = &Db;
    }
    return *Owned;
}

void TDbUpdateBox::SetDbVersion() {
    // Zeroed first: an empty table or a failed read leaves 0.0.0, which makes every step pending.
    DbMajor = DbMinor1 = DbMinor2 = 0;
    fb::Database& Db = Mode == 0 ? DM->IBDatabaseDEF : DM->IBDatabaseDAT;
    fb::Transaction& Tx = ModeTransaction(Db);
    // The aliases MINOR and REV are the names the Part lookups below use.
    const std::string Table = Mode == 0 ? "VERSION" : "ACCVERSION";
    try {
        fb::Statement IBSQL1(Db, Tx);
        IBSQL1.setSql("SELECT MAJOR,MINOR1 AS MINOR,MINOR2 AS REV FROM " + Table + "\n" + kOrderLine);
        if (!Tx.active())
            Tx.start();
        IBSQL1.open();
        if (!IBSQL1.eof()) {
            // A number that is not there reads 0.
            const auto Part = [&IBSQL1](const char* Name) {
                return IBSQL1.field(Name).isNull() ? 0 : IBSQL1.field(Name).asInteger();
            };
            DbMajor = Part("MAJOR");
            DbMinor1 = Part("MINOR");
            DbMinor2 = Part("REV");
        }
        IBSQL1.close();
        // Committing ends the read, so the next SetDbVersion finds the transaction inactive and
        // starts it again.
        Tx.commit();
    } catch (const std::exception& E) {
        uAccFunction::ReportError(E, "TDbUpdateBox.SetDbVersion", kVersionFetchFailed, true);
        // After a failure the transaction is committed if still active; otherwise the next read,
        // which only starts an inactive transaction, would reuse the old one.
        try {
            if (Tx.active())
                Tx.commit();
        } catch (const std::exception&) {
            // A connection that is gone leaves nothing to commit.
        }
    }
}

std::array<std::int32_t, 3> TDbUpdateBox::DatasetVersionShownByObjects(fb::Database& Db) {
    std::array<std::int32_t, 3> Shown{0, 0, 0};
    // This is a transaction of its own, separate from the mode transactions, so this check can run
    // on any connected data set.
    fb::Transaction Tx(Db, fb::Isolation::ReadCommitted);
    fb::Statement Sql(Db, Tx);
    fb::inTransaction(Tx, Sql, [&] {
        Sql.setSql("SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME=:REL AND RDB$FIELD_NAME=:FLD");
        for (const TVersionMark& Mark : kVersionMarks) {
            Sql.setString("REL", Mark.Relation);
            Sql.setString("FLD", Mark.Field);
            Sql.open();
            // A count above zero means the field exists in that relation, that is, the data set
            // has come through the mark's step.
            const bool Holds = !Sql.eof() && Sql.field(0u).asInteger() > 0;
            Sql.close();
            if (Holds)
                Shown = std::max(Shown, std::array<std::int32_t, 3>{Mark.Major, Mark.Minor1, Mark.Minor2});
        }
    });
    return Shown;
}

// Examples: "11.0.1" gives 11, 0, 1 and "11.x.1" gives 11, 0, 1. "11.0" splits into two parts and
// stays 0.0.0.
void TDbUpdateBox::SetDbVersionFromText(const std::string& Text) {
    DbMajor = DbMinor1 = DbMinor2 = 0;
    TMojiBunkatu Splitter;
    Splitter.Separator = '.';
    Splitter.Execute(Text);
    if (Splitter.Count != 3)
        return;
    DbMajor = PartToInt(Splitter.GetMoji(0));
    DbMinor1 = PartToInt(Splitter.GetMoji(1));
    DbMinor2 = PartToInt(Splitter.GetMoji(2));
}

void TDbUpdateBox::ListView1SelectItem() {
    ui_->RichEdit1->clear();
    QTreeWidgetItem* Item = ui_->ListView1->currentItem();
    if (!Item)
        return;
    // Maps the row back to its catalogue index. After a run, FirstIndex is -1, so the guard below
    // shows no description.
    const std::int32_t Index = FirstIndex + ui_->ListView1->indexOfTopLevelItem(Item);
    if (FirstIndex >= 0 && Index >= 0 && Index < static_cast<std::int32_t>(CurList->size()))
        ui_->RichEdit1->setPlainText(
            QString::fromStdString((*CurList)[static_cast<std::size_t>(Index)].Description).replace('\r', '\n'));
}

void TDbUpdateBox::cboxAgreeClick() {
    // OK is allowed when there is no agreement to give (the box is hidden) or it has been given.
    ui_->btnOk->setEnabled(ui_->cboxAgree->isHidden() || ui_->cboxAgree->isChecked());
}

// These expose the dialog's widgets to code outside the class, which cannot reach the generated
// form directly.
QTreeWidget* TDbUpdateBox::ListView1() const { return ui_->ListView1; }
QTextEdit* TDbUpdateBox::RichEdit1() const { return ui_->RichEdit1; }
QLabel* TDbUpdateBox::ImageRed() const { return ui_->ImageRed; }
QLabel* TDbUpdateBox::ImageGrn() const { return ui_->ImageGrn; }
QLabel* TDbUpdateBox::lblTitle1() const { return ui_->lblTitle1; }
QLabel* TDbUpdateBox::lblTitle2() const { return ui_->lblTitle2; }
QLabel* TDbUpdateBox::lblTitle3() const { return ui_->lblTitle3; }
TxCheckBox* TDbUpdateBox::cboxAgree() const { return ui_->cboxAgree; }
TxPlButton* TDbUpdateBox::btnOk() const { return ui_->btnOk; }
TxPlButton* TDbUpdateBox::btnCancel() const { return ui_->btnCancel; }
QWidget* TDbUpdateBox::pnlProgress() const { return ui_->pnlProgress; }
QProgressBar* TDbUpdateBox::ProgressBar1() const { return ui_->ProgressBar1; }

} // namespace zr
