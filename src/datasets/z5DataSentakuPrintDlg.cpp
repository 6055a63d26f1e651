/*
 * Adds a paper-orientation panel to the base print dialog and runs a list's print command. Setup
 * hides the colour, start-page and double-sided choices before the base setup runs. ShowOptions
 * resets the choice to portrait and then restores the stored choice through
 * HozonFukugen("Fukugen"). btnOKClick copies the radio buttons into Orientation, lets the base
 * class handle OK, then appends the P010 line and writes the option text into the print record.
 * RunListPrint builds the print record and the dialog from a ListPrintRequest and, on print or
 * preview, hands the rows and the orientation to TPrDataList.
 */
#include "datasets/z5DataSentakuPrintDlg.h"

#include "data/uAccFunction.h"
#include "datasets/PrDataList.h"
#include "platform/text.h"
#include "ui/FKeyBar.h"
#include "ui_z5DataSentakuPrintDlg.h"

#include <QPushButton>
#include <QRadioButton>
#include <QWidget>

namespace zr {

namespace {
// Hint texts have two parts split by '|'. The orientation hint repeats its first sentence in the
// second part, and kPreviewHint has an empty first part.
constexpr const char* kOrientationHint = "印刷帳票の用紙の向きを選択します。|印刷帳票の用紙の向きを選択します。\r\n"
                                         "[横]を選択したときに限り、帳票上にコード情報を出力します。";
constexpr const char* kPreviewHint = "|[ﾌﾟﾚﾋﾞｭｰ]ﾎﾞﾀﾝを押すと画面上に印刷ｲﾒｰｼﾞを出力します。";
constexpr const char* kListHint = "［OK］を押すとﾃﾞｰﾀ選択ﾘｽﾄの印刷を実行します。"
                                  "印刷ｲﾒｰｼﾞを確認する場合は［ﾌﾟﾚﾋﾞｭｰ］を押します。";
constexpr const char* kReportName = "DataSentakuList";
} // namespace

TDataSentakuPrintDlg::TDataSentakuPrintDlg(QWidget* parent)
    : TPrintDlgBox(parent), panel_(new Ui::TDataSentakuPrintPanel) {
    auto* panel = new QWidget(this);
    panel_->setupUi(panel);
    panel->move(0, 32);
    resize(width(), 219);
    Keys().Press(FKeyBar::F12, "btnOK");
}

TDataSentakuPrintDlg::~TDataSentakuPrintDlg() = default;

QRadioButton* TDataSentakuPrintDlg::btnYousiTate() const { return panel_->btnYousiTate; }
QRadioButton* TDataSentakuPrintDlg::btnYousiYoko() const { return panel_->btnYousiYoko; }

// The three Show flags are set before the base Setup is called, so the base sees them as false
// when it runs.
void TDataSentakuPrintDlg::Setup(std::int32_t Ready) {
    ShowColor = false;
    ShowStartPage = false;
    ShowBothSides = false;
    TPrintDlgBox::Setup(Ready);
}

// UseStyleColor is set before the base ShowOptions. The portrait reset comes after it, so a
// missing or non-numeric P010 value (toInt32Def falls back to 0) leaves portrait checked.
void TDataSentakuPrintDlg::ShowOptions() {
    UseStyleColor = true;
    TPrintDlgBox::ShowOptions();
    Orientation = 0;
    panel_->btnYousiTate->setChecked(true);
    HozonFukugen("Fukugen");
}

void TDataSentakuPrintDlg::SetHints() {
    TPrintDlgBox::SetHints();
    SetHint(panel_->btnYousiTate, kOrientationHint);
    SetHint(panel_->btnYousiYoko, kOrientationHint);
    for (QWidget* w : {static_cast<QWidget*>(btnPreview()), static_cast<QWidget*>(btnOK()),
                       static_cast<QWidget*>(btnCancel())})
        SetHint(w, kPreviewHint);
}

// Mode is upper-cased first, so "Fukugen" and "Hozon" match. Any other mode does nothing. On
// restore, only the value 1 checks landscape: for example, P010=2 keeps portrait checked while
// Orientation holds 2.
void TDataSentakuPrintDlg::HozonFukugen(const std::string& Mode) {
    const std::string mode = text::upperAscii(Mode);
    if (mode == "FUKUGEN") {
        Orientation = text::toInt32Def(printdlg::OptionValue(OptionLines, "P010"), 0);
        panel_->btnYousiTate->setChecked(true);
        if (Orientation == 1)
            panel_->btnYousiYoko->setChecked(true);
    } else if (mode == "HOZON") {
        // The option text reaches the print record only when PrintRec is set. RunListPrint sets it
        // to its own record.
        OptionLines.push_back("P010=" + std::to_string(Orientation));
        if (PrintRec)
            PrintRec->Options = printdlg::OptionText(OptionLines);
    }
}

// Orientation is read before the base OK handling, and Hozon runs after it. The P010 line is
// therefore appended to whatever option lines the base leaves.
void TDataSentakuPrintDlg::btnOKClick(QPushButton* Button) {
    Orientation = panel_->btnYousiYoko->isChecked() ? 1 : 0;
    TPrintDlgBox::btnOKClick(Button);
    HozonFukugen("Hozon");
}

ListPrintRequest DataListPrintRequest() {
    ListPrintRequest r;
    r.EmptyText = "データリストが絞り込みにより表示されていません。\r";
    r.ListKind = prdatalist::lkDataList;
    r.CaptionText = "データリストの印刷";
    r.MessageText = "データリストを印刷します。";
    return r;
}

ListPrintRequest SharedListPrintRequest() {
    ListPrintRequest r;
    r.EmptyText = "共有データリストが表示されていません。";
    r.ListKind = prdatalist::lkSharedList;
    r.CaptionText = "共有データリストの印刷";
    r.MessageText = "共有データリストを印刷します。";
    return r;
}

// rec lives on this stack frame, and dlg.PrintRec points to it. The options saved on OK land in
// rec, which is then copied into the list. A cancelled dialog, or an action other than print or
// preview, prints nothing.
void RunListPrint(const ListPrintRequest& Request) {
    if (Request.ListEmpty) {
        ui().messageBox(MsgDlgType::Information, Request.EmptyText, mbYes);
        return;
    }
    TDefaultPrintRec rec;
    TPrintDlgBox::InitDefaultPrintRec(rec);
    rec.ReportName = kReportName;
    TDataSentakuPrintDlg dlg(Request.Owner);
    dlg.PrintRec = &rec;
    dlg.CaptionText = Request.CaptionText;
    dlg.MessageText = Request.MessageText;
    dlg.MessageColor = clWindowText;
    // The message hint uses the same sentence for both parts of the hint.
    dlg.MessageHint = std::string(kListHint) + "|" + kListHint;
    dlg.ShowPreview = true;
    // The copy button starts nothing for a list: it stays hidden.
    dlg.ShowCopy = false;
    dlg.Setup(1);
    if (dlg.exec() != mrOk)
        return;
    if (dlg.Action != TPrintDlgBox::actPrint && dlg.Action != TPrintDlgBox::actPreview)
        return;
    TPrDataList list;
    list.ListKind = Request.ListKind;
    list.PrintRec = rec;
    // Rows and DispRows are copied only when the caller gave them; otherwise the list keeps its
    // own.
    if (Request.Rows)
        list.Rows = *Request.Rows;
    if (Request.DispRows)
        list.DispRows = *Request.DispRows;
    list.Orientation = dlg.Orientation;
    // The first argument is true for a print and false for a preview.
    list.PrintDataList(dlg.Action == TPrintDlgBox::actPrint, 1, 1);
}

} // namespace zr
