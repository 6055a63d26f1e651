/*
 * Fills a form's period panels from the open data set's period fields (AccInf), then calls
 * SetupExDateEdits on the form. Each panel is looked up by object name and cast to its class. A
 * panel that is missing or of another class yields nullptr and is passed over.
 */
#include "ui/KikanSetup.h"

#include "data/uAccRecord.h"
#include "ui/CorvelExDateEdit.h"
#include "ui/xKikanPanel.h"

namespace zr {

namespace {
// qobject_cast gives nullptr both when no child has the name and when the child is of another
// class.
template <class Panel>
Panel* panelNamed(QWidget& Form, const char* Name) {
    return qobject_cast<Panel*>(Form.findChild<QObject*>(QString::fromLatin1(Name)));
}
} // namespace

TKikanContext KikanContextOfOpenData() {
    return {AccInf.SIME, AccInf.KISHU, AccInf.KIMATU, AccInf.KAISI, AccInf.KAISINO};
}

void SetupKikanPanels(QWidget& Form, const TKikanContext& C) {
    if (auto* p = panelNamed<TxKikanPanel16>(Form, "KikanPanel16")) {
        p->SetKikan(C.SIME, C.KISHU, C.KIMATU, C.KAISI);
        // The 16-cell panel maps the period number to its start cell; without KikanMove the end
        // cell equals the start cell.
        p->setStno(TBSDI::KaisiNoToCell(C.KAISINO));
        p->setEdno(p->KikanMove() ? kikan::kSettlementCell : p->Stno());
    }
    if (auto* p = panelNamed<TxKikanPanel12>(Form, "KikanPanel12")) {
        p->SetKikan(C.SIME, C.KISHU, C.KIMATU, C.KAISI);
        // The 12-cell panel counts months from zero, so KAISINO 4 gives cell 3; with KikanMove the
        // end is cell 11, the last month.
        p->setStno(C.KAISINO - 1);
        p->setEdno(p->KikanMove() ? 11 : C.KAISINO - 1);
    }
    for (const char* name : {"KikanPanel4", "KikanPanel2"})
        if (auto* p = panelNamed<TxKikanPanel4>(Form, name))
            p->SetKikan(C.SIME, C.KISHU, C.KIMATU, C.KAISI);
}

void TKikanSetup::SetupKikanControls(TBSDI& Form) {
    SetupKikanPanels(Form, KikanContextOfOpenData());
    SetupExDateEdits(Form);
}

} // namespace zr
