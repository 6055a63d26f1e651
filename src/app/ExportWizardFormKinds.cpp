// The wizard's branches for the linkage data kinds other than this program's own ("RC_G"): the
// calculation page, the shareholders' equity page, the form page of the business summary, their checks
// on Next, the summary lines of those kinds and the transfer of the corporation kinds' linkage settings.
// Every branch is guarded by its kind; with this program's export object none of them acts.
#include "app/ExportWizardForm.h"
#include "ui_ExportWizardForm.h"

#include "app/ExportWizardKindRules.h"
#include "data/uAccDM.h"
#include "data/uAccFunctionReg.h"
#include "data/uAccRecord.h"
#include "platform/atomic_file.h"
#include "platform/cp932.h"
#include "platform/fb/statement.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/uiservice.h"
#include "ui/xKikanPanel.h"
#include "ui/z5MessageDlg2.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QVBoxLayout>

namespace zr {

namespace {

namespace kinds = app::kinds;

// Only "HJ" and "RC" take the corporation branches. The whole-period kinds "HJ_G" and "RC_G" do
// not match, so this program's own export never enters them.
bool isCorporationKind(const std::string& Kind) { return Kind == "HJ" || Kind == "RC"; }

// The settings text of the corporation kinds: its equity statement section, where it is kept.
const char* const kEquitySection = "HJ_株主資本等変動計算書";
// The group and key under which the settings store keeps the linkage settings text.
const char* const kRendoGroup = "ザルミ連動";
const char* const kRendoKey = "設定情報";
// The work file the linkage settings are written out to on load and read back from on save.
const char* const kRendoFileName = "ZmRendo.ini";

} // namespace

// Copies the generated form's widgets into kc_, through which all kind code reaches them. Later
// code tests these members before use, because FormCreate may delete the pages that hold them. It
// also gives the note panel a margin-free layout on its page and wires the period panel and the
// check box to their handlers.
void TForm1::bindKindControls() {
    kc_.Label3a = ui_->Label3a;
    kc_.Label3b = ui_->Label3b;
    kc_.lblKikanComment = ui_->lblKikanComment;
    kc_.GroupBox3a = ui_->GroupBox3a;
    kc_.GroupBox3b = ui_->GroupBox3b;
    kc_.GroupBox3c = ui_->GroupBox3c;
    kc_.GroupSyotokuRendo = ui_->GroupSyotokuRendo;
    kc_.xKikanPanel3a = ui_->xKikanPanel3a;
    kc_.RadioButton3a = ui_->RadioButton3a;
    kc_.RadioButton3b = ui_->RadioButton3b;
    kc_.RadioButton3c = ui_->RadioButton3c;
    kc_.RadioButton3d = ui_->RadioButton3d;
    kc_.checkSinkokuUtiwake = ui_->checkSinkokuUtiwake;
    kc_.SakuseiCheck9 = ui_->SakuseiCheck9;
    kc_.Label1 = ui_->Label1;
    kc_.Label2 = ui_->Label2;
    kc_.Label3 = ui_->Label3;
    kc_.Memo1 = ui_->Memo1;
    kc_.KamokuList9a = ui_->KamokuList9a;
    kc_.KamokuList9b = ui_->KamokuList9b;
    kc_.pnlHojinIryou = ui_->pnlHojinIryou;
    // The note panel covers the whole page whenever it shows.
    auto* fill = new QVBoxLayout(ui_->page9);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(kc_.pnlHojinIryou);
    QObject::connect(kc_.xKikanPanel3a, &TxKikanPanelBase::mouseUp, this, [this] { xKikanPanel3aMouseUp(); });
    QObject::connect(kc_.SakuseiCheck9, &QCheckBox::toggled, this, [this] { SakuseiCheck9Click(); });
}

// FormCreate deletes page3 for "HJ_G", "ST_G" and "RC_G", so the period steps do nothing for those
// kinds.
bool TForm1::hasPeriodPage() const { return Wizard1->Page(QStringLiteral("page3")) && kc_.xKikanPanel3a; }

// Runs from FormCreate after the unused pages are gone.
void TForm1::SetUpKind() {
    const std::string& kind = Export->DataKind;
    if (isCorporationKind(kind)) {
        if (kc_.xKikanPanel3a) {
            kc_.xKikanPanel3a->setEnabled(false);
            kc_.xKikanPanel3a->setEnabled(true);
            // With moving switched off, each mouse release pins the start back to KaisiCell, so
            // the corporation kinds' start stays fixed.
            kc_.xKikanPanel3a->setKikanMove(false);
        }
        if (kc_.SakuseiCheck9) {
            kc_.SakuseiCheck9->setChecked(true);
            // The handler is called directly because toggled fires only on a change; if the box
            // was already checked, the list controls would otherwise keep a stale enabled state.
            SakuseiCheck9Click();
        }
    } else if (kind == "SY") {
        if (kc_.xKikanPanel3a)
            kc_.xKikanPanel3a->setKikanMove(true);
        if (kc_.GroupBox3b)
            kc_.GroupBox3b->hide();
    } else if (kind == "ST") {
        if (kc_.GroupSyotokuRendo)
            kc_.GroupSyotokuRendo->show();
        if (kc_.checkSinkokuUtiwake)
            kc_.checkSinkokuUtiwake->setChecked(false);
    }
}

// Loads the accounting period and the entry and year-end cells into the panel. The tax default
// comes from DM when there is one, else straight from AccInf. Only the values 0 and 1 pick a radio
// button; any other value leaves the buttons as they are.
void TForm1::SetUpPeriodPage() {
    if (!hasPeriodPage())
        return;
    TxKikanPanel16* panel = kc_.xKikanPanel3a;
    panel->SetKikan(AccInf.SIME, AccInf.KISHU, AccInf.KIMATU, AccInf.KAISI);
    panel->setStno(AccInf.KaisiCell);
    panel->setEdno(AccInf.KimatuCell);
    const std::int32_t tax = DM ? DM->GetTaxDefUH(AccInf.TAXDEFUH, 0) : AccInf.TAXDEFUH;
    if (tax == 0 && kc_.RadioButton3a)
        kc_.RadioButton3a->setChecked(true);
    else if (tax == 1 && kc_.RadioButton3b)
        kc_.RadioButton3b->setChecked(true);
}

// Rearranges the calculation page for "ST" income kinds 1 to 4, takes the rounding mode for "ST_G"
// and sets up the note panel for the corporation kinds. A false return keeps the wizard on the
// data page.
bool TForm1::DataPageNextByKind() {
    TComDataExport& ex = *Export;
    const std::string& kind = ex.DataKind;
    if (kind == "ST" && ex.SyotokuSyurui >= 1 && ex.SyotokuSyurui <= 4 && kc_.GroupBox3a) {
        kc_.Label3a->setText(QStringLiteral("連動情報を指定してください。"));
        kc_.GroupBox3a->hide();
        // Kinds 1 and 2 show GroupBox3c, whose radio buttons later choose between the two; kinds 3
        // and 4 hide it and shift the remaining groups up.
        if (ex.SyotokuSyurui <= 2) {
            kc_.GroupBox3c->move(kc_.GroupBox3a->pos());
            kc_.GroupBox3c->show();
        } else {
            kc_.GroupBox3c->hide();
            // GroupSyotokuRendo must take GroupBox3b's position before GroupBox3b moves up into
            // GroupBox3a's place; the other order would stack both on the same spot.
            kc_.GroupSyotokuRendo->move(kc_.GroupBox3b->pos());
            kc_.GroupBox3b->move(kc_.GroupBox3a->pos());
        }
        for (QWidget* w : {static_cast<QWidget*>(kc_.GroupBox3b), static_cast<QWidget*>(kc_.RadioButton3a),
                           static_cast<QWidget*>(kc_.RadioButton3b)})
            w->setEnabled(false);
        // This default maps to income kind 1 when KindSummaryBeforeFile reads the buttons back.
        kc_.RadioButton3c->setChecked(true);
        kc_.checkSinkokuUtiwake->setText(ex.SyotokuSyurui == 4 ? QStringLiteral("「収入金額の内訳」を始めとした情報を含める")
                                                               : QStringLiteral("「給料賃金の内訳」を始めとした情報を含める"));
        kc_.Label3b->setText(QStringLiteral("正しく指定されているか確認し、[次へ]をｸﾘｯｸしてください。"));
    } else if (kind == "ST_G") {
        ex.HasuuMode = AccInf.SDAI_HASUU1;
    } else if (isCorporationKind(kind)) {
        if (kc_.lblKikanComment)
            kc_.lblKikanComment->show();
        if (!SetIryouPanel())
            return false;
    }
    return true;
}

void TForm1::informFullYear(const char* Text) { ui().messageBox(MsgDlgType::Information, Text, mbOK); }

// A false return keeps the wizard on the period page.
bool TForm1::PeriodPageNext() {
    if (!hasPeriodPage())
        return true;
    TxKikanPanel16* panel = kc_.xKikanPanel3a;
    const std::string& kind = Export->DataKind;
    if (isCorporationKind(kind)) {
        // For example, with KAISINO above 1 and an end short of kYearEndCell, the range becomes
        // KaisiCell to kYearEndCell and the operator is told after the panel is updated.
        const auto r = kinds::HalfOrFullYear({panel->Stno(), panel->Edno()}, AccInf.KaisiCell, AccInf.KAISINO);
        panel->setStno(r.Range.Stno);
        panel->setEdno(r.Range.Edno);
        if (r.Informed)
            informFullYear("期中開始のため、計算対象期間は通期に設定します。\r");
    } else if (kind == "SY") {
        panel->setStno(kinds::ConsumptionTaxStart(panel->Stno()));
        // GetCalcPeriodDate reads the end from the panel, so the check uses what is on screen. An
        // end before Sy31FirstPeriodEnd shows the two-line message and keeps the page.
        if (Export->GyoumuPrefix == "SY31" && GetCalcPeriodDate("END") < kinds::Sy31FirstPeriodEnd()) {
            InitMessage2InfoRec(2, MessageInfo);
            MessageInfo.Lines[0].Text = "指定した集計期間は本連動コンポーネントの対象外の期間です。";
            MessageInfo.Lines[1].Text = "※本連動コンポーネントは令和元年度以降の申告書に対応しています";
            MessageInfo.Lines[1].Color = clRed;
            ShowMessageBox2(MessageInfo);
            return false;
        }
    }
    return true;
}

// "START" uses the export object's stored start, while "END" prefers the panel's current end and
// last cells. Any other tag gives 0.
TDate TForm1::GetCalcPeriodDate(const std::string& Which) const {
    const TComDataExport& ex = *Export;
    if (Which == "START")
        return kinds::FiscalMonthClosingDate(kinds::FiscalMonthOfCell(ex.StartIndex), ex.SimeDay, ex.PeriodFrom);
    if (Which == "END") {
        const int edno = kc_.xKikanPanel3a ? kc_.xKikanPanel3a->Edno() : ex.EndIndex;
        const int lastNo = kc_.xKikanPanel3a ? kc_.xKikanPanel3a->LastNo() : ex.LastIndex;
        return kinds::FiscalMonthClosingDate(kinds::EndFiscalMonth(edno, lastNo), ex.SimeDay, ex.PeriodFrom);
    }
    return 0;
}

// Re-applies the kind's range rules after each mouse release, so the panel never shows a range the
// kind would not accept.
void TForm1::xKikanPanel3aMouseUp() {
    TxKikanPanel16* panel = kc_.xKikanPanel3a;
    if (!panel || !Export)
        return;
    if (!panel->KikanMove())
        panel->setStno(AccInf.KaisiCell);
    const std::string& kind = Export->DataKind;
    if (isCorporationKind(kind)) {
        const auto r = kinds::HalfOrFullYear({panel->Stno(), panel->Edno()}, AccInf.KaisiCell, AccInf.KAISINO);
        // Here the operator is told before the range changes under the mouse.
        if (r.Informed)
            informFullYear("期中開始のため、計算対象期間は「通期」を設定します。\r");
        panel->setStno(r.Range.Stno);
        panel->setEdno(r.Range.Edno);
    } else if (kind == "SY") {
        panel->setStno(kinds::ConsumptionTaxStart(panel->Stno()));
    } else if (kind == "UG_G") {
        // For "UG_G", only the end is snapped.
        panel->setEdno(kinds::BusinessSummaryEnd(panel->Edno(), panel->LastNo()));
    }
}

// For DATATYPE 3 the check box is cleared and locked, and the note panel is raised over the whole
// page. Clearing the box fires its toggled signal, which disables the list controls. Any other
// type re-enables the box and hides the panel.
bool TForm1::SetIryouPanel() {
    if (!kc_.SakuseiCheck9 || !kc_.pnlHojinIryou)
        return true;
    if (AccInf.DATATYPE == 3) {
        kc_.SakuseiCheck9->setEnabled(false);
        kc_.SakuseiCheck9->setChecked(false);
        kc_.pnlHojinIryou->show();
        kc_.pnlHojinIryou->raise();
    } else {
        kc_.SakuseiCheck9->setEnabled(true);
        kc_.pnlHojinIryou->hide();
    }
    return true;
}

// Enables or disables the three labels, the memo and both account lists together, following the
// check box.
void TForm1::SakuseiCheck9Click() {
    if (!kc_.SakuseiCheck9)
        return;
    const bool on = kc_.SakuseiCheck9->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(kc_.Label1), static_cast<QWidget*>(kc_.Label2),
                       static_cast<QWidget*>(kc_.Label3), static_cast<QWidget*>(kc_.Memo1),
                       static_cast<QWidget*>(kc_.KamokuList9a), static_cast<QWidget*>(kc_.KamokuList9b)})
        if (w)
            w->setEnabled(on);
    // The lists' text colour is set in all three colour groups so it follows the check box rather
    // than each list's own state.
    const QColor text = on ? QColor(Qt::black) : QApplication::palette().color(QPalette::Disabled, QPalette::WindowText);
    for (QListWidget* list : {kc_.KamokuList9a.data(), kc_.KamokuList9b.data()}) {
        if (!list)
            continue;
        QPalette p = list->palette();
        p.setColor(QPalette::Active, QPalette::Text, text);
        p.setColor(QPalette::Inactive, QPalette::Text, text);
        p.setColor(QPalette::Disabled, QPalette::Text, text);
        list->setPalette(p);
    }
}

// Writes the page choices back into the export object before building the summary, so the later
// steps see them.
std::vector<std::string> TForm1::KindSummaryBeforeFile() {
    TComDataExport& ex = *Export;
    if (ex.DataKind == "ST") {
        // GroupBox3c is visible only for income kinds 1 and 2, as arranged by DataPageNextByKind.
        // The buttons map 3c to 1 and 3d to 2.
        if ((ex.SyotokuSyurui == 1 || ex.SyotokuSyurui == 2) && kc_.GroupBox3c && !kc_.GroupBox3c->isHidden()) {
            if (kc_.RadioButton3c->isChecked())
                ex.SyotokuSyurui = 1;
            else if (kc_.RadioButton3d->isChecked())
                ex.SyotokuSyurui = 2;
        }
        if (kc_.checkSinkokuUtiwake)
            ex.UtiwakeFlag = kc_.checkSinkokuUtiwake->isChecked() ? 1 : 0;
    }
    const bool calculated = !kinds::IsWholePeriodKind(ex.DataKind);
    if (calculated && kc_.xKikanPanel3a) {
        ex.StartIndex = kc_.xKikanPanel3a->Stno();
        ex.EndIndex = kc_.xKikanPanel3a->Edno();
        ex.LastIndex = kc_.xKikanPanel3a->LastNo();
        // The value is 0 only when RadioButton3a exists and is checked; otherwise it is 1.
        ex.TaxExcluded = kc_.RadioButton3a && kc_.RadioButton3a->isChecked() ? 0 : 1;
    }
    kinds::TKindSummaryInput in;
    in.DataKind = ex.DataKind;
    in.GyoumuPrefix = ex.GyoumuPrefix;
    in.SyotokuSyurui = ex.SyotokuSyurui;
    in.HoujinKojin = ex.HoujinKojin;
    in.KanniFlag = ex.KanniFlag;
    in.TsumiageFlag = ex.TsumiageFlag;
    in.TaxExcluded = ex.TaxExcluded;
    in.Stno = ex.StartIndex;
    in.Edno = ex.EndIndex;
    in.LastNo = ex.LastIndex;
    in.PeriodFrom = ex.PeriodFrom;
    in.SimeDay = ex.SimeDay;
    // The lines are built from the radio-button value first. Only afterwards does DM convert the
    // stored flag, so the summary shows the operator's choice.
    std::vector<std::string> lines = kinds::SummaryLinesBeforeFile(in);
    if (calculated && DM)
        ex.TaxExcluded = DM->GetZeiKeisanKubun(ex.TaxExcluded, 0);
    return lines;
}

std::vector<std::string> TForm1::KindSummaryAfterFile() const {
    kinds::TKindSummaryInput in;
    in.DataKind = Export->DataKind;
    in.GyoumuPrefix = Export->GyoumuPrefix;
    in.KanniFlag = Export->KanniFlag;
    return kinds::SummaryLinesAfterFile(in);
}

// ---------------------------------------------------------------------------------------------
// Linkage settings of the corporation kinds

std::string TForm1::rendoFile() const { return paths::joinPath(paths::privateWorkDir(), kRendoFileName); }

// Runs in three steps, each logging its own failure and going on. First it reads the facility
// master's text; if that text holds the equity section, it moves the text into the settings store;
// then it writes the stored text to the work file as CP932.
void TForm1::LoadRendoSettings() {
    if (!Export || !isCorporationKind(Export->DataKind) || !DM)
        return;
    std::string text;
    try {
        fb::TransactionScope tx(DM->IBTransactionDAT);
        fb::Statement q(DM->IBDatabaseDAT, DM->IBTransactionDAT);
        q.setSql("SELECT XSTR7 FROM SISETUMST\nWHERE SCODE=' '");
        // Should several rows match, the last one's text wins.
        for (q.open(); !q.eof(); q.next())
            text = q.field("XSTR7").asString();
        q.close();
        tx.commit();
    } catch (const std::exception& e) {
        logPassedOver(lcApp(), "linkage settings of the facility master", e);
    }
    // An empty or unrelated text leaves both the master and the store as they are.
    if (text.find(kEquitySection) != std::string::npos) {
        // The text moves to the settings store and leaves the facility master in one transaction: a
        // failed store keeps it where it was.
        try {
            fb::TransactionScope tx(DM->IBTransactionDAT);
            uAccFunction::PutAccRegBlob(kRendoGroup, kRendoKey, uAccFunction::kBlobMemo, TAccValue::Text(text));
            fb::Statement q(DM->IBDatabaseDAT, DM->IBTransactionDAT);
            q.setSql("UPDATE SISETUMST SET XSTR7=''\nWHERE SCODE=' '");
            q.execute();
            tx.commit();
        } catch (const std::exception& e) {
            logPassedOver(lcApp(), "move of the linkage settings", e);
        }
    }
    try {
        TAccValue stored = TAccValue::Text("");
        uAccFunction::GetAccRegBlob(kRendoGroup, kRendoKey, "文字", stored);
        // The file lives in this process's own folder, so no other user can put a link in its place.
        writeFileAtomically(rendoFile(), cp932::fromUtf8(stored.asText()));
    } catch (const std::exception& e) {
        logPassedOver(lcApp(), "linkage settings file", e);
    }
}

// Reverses the load: it converts the work file from CP932 back to UTF-8 and stores it under the
// same group and key. Unlike the load, it needs no DM.
void TForm1::SaveRendoSettings() {
    if (!Export || !isCorporationKind(Export->DataKind))
        return;
    std::string bytes;
    // Without the file there is nothing newer than what is stored.
    if (!readWholeFile(rendoFile(), bytes))
        return;
    uAccFunction::PutAccRegBlob(kRendoGroup, kRendoKey, uAccFunction::kBlobMemo, TAccValue::Text(cp932::toUtf8(bytes)));
}

} // namespace zr
