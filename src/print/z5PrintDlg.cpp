/*
 * Implements the print start dialog and the plain rules it leans on. The printdlg functions turn a
 * report name into its STYLECOLOR key, option text into lines and back, typed text into a start
 * page, and colours into their stored form, where -1 means the operator's default. The dialog
 * works on the caller's TDefaultPrintRec. ShowOptions lays out the controls, loads the report's
 * stored colours and options with GetStyleColorRec, and then restores the option lines into the
 * controls. A button click writes the controls back into the record and saves the option lines,
 * and closing stores the record through PutStyleColorRec.
 */
#include "print/z5PrintDlg.h"

#include "data/uAccDM.h"
#include "data/uAccFunction.h"
#include "data/uAccFunction2Win.h"
#include "data/uAccIBError.h"
#include "data/uAccRecord.h"
#include "platform/fb/transaction.h"
#include "platform/system_colors.h"
#include "platform/text.h"
#include "print/Quillmar.h"
#include "print/z5PrnColorSet.h"
#include "ui/z5PlainForm.h"
#include "ui_z5PrintDlg.h"

#include <QKeyEvent>

#include <array>

namespace zr {

// ---- rules ---------------------------------------------------------------------------------------
namespace printdlg {

// Upper-casing comes first, then the cut to kStyleNameBytes, then trimming. For example, "Sales"
// gives "020-SALES", and a long name loses its tail before trailing spaces are removed.
std::string StyleName(const std::string& ReportName) {
    return text::trim(uAccFunction::LeftFixStr(text::upperAscii(std::string(kStyleKeyPrefix) + ReportName), kStyleNameBytes));
}

// FontNo 0..3 picks from the table; -1, 4 or any other number falls back to index 0.
std::string PrintFontName(std::int32_t FontNo) {
    static const std::array<const char*, 4> fonts = {"ＭＳ 明朝", "ＭＳ ゴシック", "ＭＳ Ｐ明朝", "ＭＳ Ｐゴシック"};
    return fonts[FontNo >= 0 && FontNo < 4 ? static_cast<std::size_t>(FontNo) : 0];
}

// Splits at LF and drops a CR before it, so "C010=1\r\nC020=1\r\n" gives two lines. The loop stops
// once pos passes the end, which is why a final line end adds no empty line. An empty string gives
// no lines, while an empty line in the middle is kept.
std::vector<std::string> OptionLines(const std::string& Options) {
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < Options.size()) {
        std::size_t end = Options.find('\n', pos);
        if (end == std::string::npos)
            end = Options.size();
        std::string line = Options.substr(pos, end - pos);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
        pos = end + 1;
    }
    return lines;
}

// Each line, the last included, gets CR LF, so OptionLines(OptionText(x)) returns x as long as no
// line holds a line break itself.
std::string OptionText(const std::vector<std::string>& Lines) {
    std::string text;
    for (const std::string& line : Lines)
        text += line + "\r\n";
    return text;
}

// The first line with a matching name wins. The name is the text before the first '=', compared
// without trimming, so " C010=1" does not match "C010". Lines without '=' are skipped; an empty
// value and a missing name both give an empty string.
std::string OptionValue(const std::vector<std::string>& Lines, const std::string& Name) {
    for (const std::string& line : Lines) {
        const auto eq = line.find('=');
        if (eq != std::string::npos && text::equalsIgnoreCaseAscii(line.substr(0, eq), Name))
            return line.substr(eq + 1);
    }
    return {};
}

// Surrounding spaces are trimmed first: " 5 " gives 5, "" or "abc" gives 1, "0" gives 1, and "-3"
// stays -3.
std::int32_t StartPageOf(const std::string& Text) {
    std::int32_t page = 0;
    if (!text::parseInt32(text::trim(Text), page) || page == 0)
        return 1;
    return page;
}

// Stored -1 means the operator's current default; any other value is taken as the colour itself.
TColor ColourFromStore(std::int32_t Stored, TColor Default) {
    return Stored == -1 ? Default : static_cast<TColor>(Stored);
}

// A colour equal to the default is stored as -1, so the row follows later changes of the default.
// With default 0x0000FF, the colour 0x0000FF stores -1 and 0x00FF00 stores 0x00FF00.
std::int32_t ColourToStore(TColor Colour, TColor Default) {
    return Colour == Default ? -1 : static_cast<std::int32_t>(Colour);
}

// Read from SysDef on each call, so a default changed by the colour dialog without a report is
// seen by the next call.
ReportColours OperatorColours() {
    return {static_cast<TColor>(SysDef.PLineColor1), static_cast<TColor>(SysDef.PLineColor2),
            static_cast<TColor>(SysDef.NetColor1), static_cast<TColor>(SysDef.NetColor2)};
}

} // namespace printdlg

// Only ColorMode 0 changes anything: the user and OCR colours become 0 and the two net shadings go
// through ColorToGray. Other colours of Print are left as they are.
void SetMonochromeColors(std::int32_t ColorMode, TQuillmar& Print) {
    if (ColorMode != 0)
        return;
    for (quillmar::Colour* c : {&Print.UserColor1, &Print.UserColor2, &Print.OcrGreen, &Print.OcrBlue, &Print.OcrBrown,
                                &Print.OcrPink, &Print.OcrOrange, &Print.OcrViolet, &Print.OcrPurple})
        *c = 0;
    Print.NetColor1 = uAccFunction2::ColorToGray(Print.NetColor1);
    Print.NetColor2 = uAccFunction2::ColorToGray(Print.NetColor2);
}

// ---- the dialog ----------------------------------------------------------------------------------
namespace {
// Source tags and messages passed to ReportError when reading or writing the STYLECOLOR row fails.
constexpr const char* kGetTag = "TPrintDlgBox.GetStyleColorRec";
constexpr const char* kPutTag = "TPrintDlgBox.PutStyleColorRec";
constexpr const char* kGetFailed = "ユーザー別帳票色情報の取得に失敗しました。";
constexpr const char* kPutFailed = "ユーザー別帳票色情報の更新に失敗しました。";
} // namespace

TPrintDlgBox::TPrintDlgBox(QWidget* parent) : TBSDI(parent, bsDialog), ui_(new Ui::TPrintDlgBox) {
    ui_->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    HintMemo = ui_->HintArea;
    // The caller frees it after one print; closing only hides it.
    ManualFree = true;
    MessageColor = clWindowText;
    // Keeps input-method composition out of the start page field.
    ui_->txtStartPage->setAttribute(Qt::WA_InputMethodEnabled, false);
    // Print, preview and copy share one handler: btnOKClick records the choices and sets Action
    // from the clicked button, then done(mrOk) closes. The caller tells the three apart only by
    // Action.
    for (QPushButton* b : {ui_->btnPreview, ui_->btnCopy, ui_->btnOK})
        connect(b, &QPushButton::clicked, this, [this, b] {
            btnOKClick(b);
            done(mrOk);
        });
    connect(ui_->btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
    connect(ui_->btnColorSelect, &QPushButton::clicked, this, [this] { btnColorSelectClick(); });
    InitOK = true;
}

TPrintDlgBox::~TPrintDlgBox() = default;

QLabel* TPrintDlgBox::lblMain() const { return ui_->lblMain; }
QGroupBox* TPrintDlgBox::grpColor() const { return ui_->grpColor; }
QRadioButton* TPrintDlgBox::btnMono() const { return ui_->btnMono; }
QRadioButton* TPrintDlgBox::btnColor() const { return ui_->btnColor; }
QPushButton* TPrintDlgBox::btnColorSelect() const { return ui_->btnColorSelect; }
QLineEdit* TPrintDlgBox::txtStartPage() const { return ui_->txtStartPage; }
QCheckBox* TPrintDlgBox::chkBoth() const { return ui_->chkBoth; }
QPushButton* TPrintDlgBox::btnPreview() const { return ui_->btnPreview; }
QPushButton* TPrintDlgBox::btnCopy() const { return ui_->btnCopy; }
QPushButton* TPrintDlgBox::btnOK() const { return ui_->btnOK; }
QPushButton* TPrintDlgBox::btnCancel() const { return ui_->btnCancel; }
QPlainTextEdit* TPrintDlgBox::HintArea() const { return ui_->HintArea; }

// Resets every field to its declared default and then copies in the operator's four colours, so a
// new record prints in the operator's colours.
void TPrintDlgBox::InitDefaultPrintRec(TDefaultPrintRec& Rec) {
    const printdlg::ReportColours c = printdlg::OperatorColours();
    Rec = TDefaultPrintRec{};
    Rec.LineColor1 = c.LineColor1;
    Rec.LineColor2 = c.LineColor2;
    Rec.NetColor1 = c.NetColor1;
    Rec.NetColor2 = c.NetColor2;
}

// Hints come first, then ShowOptions, which sizes the form only while FirstSetup is set. Clearing
// the flag afterwards keeps a later ShowOptions from resizing again.
void TPrintDlgBox::Setup(std::int32_t Ready) {
    Ready_ = Ready;
    SetHints();
    ShowOptions();
    FirstSetup = false;
}

// The buttons go 88 pixels above the bottom edge and the hint memo 52 pixels above it. At a height
// of 300 that puts the buttons at y 212 and the memo at y 248.
void TPrintDlgBox::PlaceBottom() {
    const int h = height();
    const int buttonTop = h - 88;
    for (QPushButton* b : {ui_->btnPreview, ui_->btnCopy, ui_->btnOK, ui_->btnCancel})
        b->move(b->x(), buttonTop);
    ui_->HintArea->move(ui_->HintArea->x(), h - 52);
}

void TPrintDlgBox::ShowOptions() {
    // Cleared so that a dialog shown again does not keep the previous button's action.
    Action = actNone;
    setWindowTitle(qs(CaptionText));
    ui_->lblMain->setText(qs(MessageText));
    QPalette p = ui_->lblMain->palette();
    p.setColor(QPalette::WindowText, ColorToQColor(MessageColor));
    ui_->lblMain->setPalette(p);
    for (QWidget* w : {static_cast<QWidget*>(ui_->lblColor), static_cast<QWidget*>(ui_->grpColor),
                       static_cast<QWidget*>(ui_->btnColorSelect)})
        w->setVisible(ShowColor);
    ui_->lblStartPage->setVisible(ShowStartPage);
    ui_->txtStartPage->setVisible(ShowStartPage);
    ui_->chkBoth->setVisible(ShowBothSides);
    ui_->btnPreview->setVisible(ShowPreview);
    ui_->btnCopy->setVisible(ShowCopy);
    // Only on the first setup. The later checks overwrite the earlier ones: the colour choice
    // alone gives 250 pixels, and start page or both sides give 300. With none of them shown, the
    // designed height stays. The bottom row then moves to the new height.
    if (FirstSetup) {
        int h = height();
        if (ShowColor)
            h = 250;
        if (ShowStartPage)
            h = 300;
        if (ShowBothSides)
            h = 300;
        resize(width(), h);
        PlaceBottom();
    }
    // The database read comes before the restore so that the restore below reads this report's
    // stored option lines.
    GetStyleColorRec();
    // This class's own restore: a descendant restores its lines in its own ShowOptions.
    TPrintDlgBox::HozonFukugen("Fukugen");
}

void TPrintDlgBox::SetHints() {
    SetHint(ui_->btnMono, "白黒で印刷する場合に選択します。|白黒で印刷する場合に選択します。");
    SetHint(ui_->btnColor, "色付きで印刷する場合に選択します。|色付きで印刷する場合に選択します。\r\n"
                           "「色選択」ﾎﾞﾀﾝを押すと好みの色に変更できます。");
    SetHint(ui_->btnColorSelect, "「色選択」画面を開きます。|「色選択」画面を開きます。\r\n"
                                 "「ｶﾗｰ印刷」を行う場合の色を指定します。");
    SetHint(ui_->txtStartPage, "1ﾍﾟｰｼﾞ目のﾍﾟｰｼﾞ番号を指定します。|1ﾍﾟｰｼﾞ目のﾍﾟｰｼﾞ番号を指定します。");
    SetHint(ui_->chkBoth, "偶数ﾍﾟｰｼﾞの余白を右側に取る場合にﾁｪｯｸします。|偶数ﾍﾟｰｼﾞの余白を右側に取る場合にﾁｪｯｸします。\r\n"
                          "両面への印刷は「印刷」ﾎﾞﾀﾝ押下後に表示する「印刷」画面で「ﾌﾟﾛﾊﾟﾃｨ」ﾎﾞﾀﾝを押して設定します。");
    SetHint(ui_->btnPreview, "帳票の印刷ｲﾒｰｼﾞを画面に表示します。|帳票の印刷ｲﾒｰｼﾞを画面に表示します。");
    SetHint(ui_->btnCopy, "帳票の情報をｸﾘｯﾌﾟﾎﾞｰﾄﾞにｺﾋﾟｰします。|帳票の情報をｸﾘｯﾌﾟﾎﾞｰﾄﾞにｺﾋﾟｰします。\r\n"
                          "ｺﾋﾟｰした情報はﾜｰﾌﾟﾛｿﾌﾄ、表計算ｿﾌﾄで貼り付けられます。");
    SetHint(ui_->btnOK, "帳票を印刷します。|帳票を印刷します。");
    SetHint(ui_->btnCancel, "印刷を取り止めます。|印刷を取り止めます。");
}

// "Hozon", in any case, rebuilds OptionLines from the record and writes them into
// PrintRec->Options. "Fukugen" parses the record's options and checks the matching controls. With
// no PrintRec, or with any other mode, nothing happens.
void TPrintDlgBox::HozonFukugen(const std::string& Mode) {
    if (!PrintRec)
        return;
    const std::string mode = text::upperAscii(Mode);
    if (mode == "HOZON") {
        // The list is rebuilt from scratch. For example, colour on and both sides off gives the
        // single line "C010=1", and an option whose control is hidden is not written.
        OptionLines.clear();
        if (ShowColor && PrintRec->ColorMode == 1)
            OptionLines.push_back("C010=1");
        if (ShowBothSides && PrintRec->BothSides)
            OptionLines.push_back("C020=1");
        PrintRec->Options = printdlg::OptionText(OptionLines);
    } else if (mode == "FUKUGEN") {
        OptionLines = printdlg::OptionLines(PrintRec->Options);
        // Restoring only turns options on: a missing entry or a value other than "1" leaves the
        // record and the control as they were.
        if (ShowColor && printdlg::OptionValue(OptionLines, "C010") == "1") {
            PrintRec->ColorMode = 1;
            ui_->btnColor->setChecked(true);
        }
        if (ShowBothSides && printdlg::OptionValue(OptionLines, "C020") == "1") {
            PrintRec->BothSides = true;
            ui_->chkBoth->setChecked(true);
        }
    }
}

void TPrintDlgBox::GetStyleColorRec() {
    // Runs only when the dialog uses style colours and has a record, a report name and a data
    // module.
    if (!UseStyleColor || !PrintRec || PrintRec->ReportName.empty() || !DM)
        return;
    const std::string style = printdlg::StyleName(PrintRec->ReportName);
    // The record changes only when the whole read succeeded.
    TDefaultPrintRec read = *PrintRec;
    try {
        fb::Statement q(DM->IBDatabaseDEF, DM->IBTransactionDEF);
        fb::inTransaction(DM->IBTransactionDEF, q, [&] {
            q.setSql("SELECT LINECOLOR1,LINECOLOR2,NETCOLOR1,NETCOLOR2,SSTR FROM STYLECOLOR "
                     "WHERE OPCODE=:OPCODE AND STYLENAME=:STYLENAME");
            q.setInteger("OPCODE", SysDef.OpCode);
            q.setString("STYLENAME", style);
            // If several rows match, the last one read wins; with no row, the copy keeps its
            // values. A NULL or -1 colour keeps the value the record already had, not the
            // operator's default.
            for (q.open(); !q.eof(); q.next()) {
                const auto colour = [&](const char* name, TColor current) {
                    const fb::Field f = q.field(name);
                    return f.isNull() || f.asInteger() == -1 ? current : static_cast<TColor>(f.asInteger());
                };
                read.LineColor1 = colour("LINECOLOR1", read.LineColor1);
                read.LineColor2 = colour("LINECOLOR2", read.LineColor2);
                read.NetColor1 = colour("NETCOLOR1", read.NetColor1);
                read.NetColor2 = colour("NETCOLOR2", read.NetColor2);
                read.Options = q.field("SSTR").asString();
            }
            q.close();
        });
        *PrintRec = read;
    } catch (const std::exception& e) {
        // On failure the error is reported and *PrintRec is untouched, because the assignment
        // after the transaction never ran.
        uAccFunction::ReportError(e, kGetTag, kGetFailed, true);
    }
}

void TPrintDlgBox::PutStyleColorRec() {
    // Same preconditions as the read. The count and the following update or insert run in one
    // transaction.
    if (!UseStyleColor || !PrintRec || PrintRec->ReportName.empty() || !DM)
        return;
    const std::string style = printdlg::StyleName(PrintRec->ReportName);
    const printdlg::ReportColours d = printdlg::OperatorColours();
    try {
        fb::Statement q(DM->IBDatabaseDEF, DM->IBTransactionDEF);
        fb::inTransaction(DM->IBTransactionDEF, q, [&] {
            q.setSql("SELECT COUNT(OPCODE) AS RECCNT FROM STYLECOLOR WHERE OPCODE=:OPCODE AND STYLENAME=:STYLENAME");
            q.setInteger("OPCODE", SysDef.OpCode);
            q.setString("STYLENAME", style);
            q.open();
            // An empty result or a count of 0 both lead to an insert.
            const bool exists = !q.eof() && q.field("RECCNT").asInteger() != 0;
            q.close();
            if (exists)
                q.setSql("UPDATE STYLECOLOR SET OPCODE=:OPCODE,STYLENAME=:STYLENAME,LINECOLOR1=:LINECOLOR1,"
                         "LINECOLOR2=:LINECOLOR2,LINECOLOR3=:LINECOLOR3,LINECOLOR4=:LINECOLOR4,LINECOLOR5=:LINECOLOR5,"
                         "NETCOLOR1=:NETCOLOR1,NETCOLOR2=:NETCOLOR2,SSTR=:SSTR WHERE OPCODE=:OPCODE AND STYLENAME=:STYLENAME");
            else
                q.setSql("INSERT INTO STYLECOLOR(OPCODE,STYLENAME,LINECOLOR1,LINECOLOR2,LINECOLOR3,LINECOLOR4,LINECOLOR5,"
                         "NETCOLOR1,NETCOLOR2,SSTR) VALUES(:OPCODE,:STYLENAME,:LINECOLOR1,:LINECOLOR2,:LINECOLOR3,"
                         ":LINECOLOR4,:LINECOLOR5,:NETCOLOR1,:NETCOLOR2,:SSTR)");
            q.setInteger("OPCODE", SysDef.OpCode);
            q.setString("STYLENAME", style);
            // The three spare line colours are always stored as -1.
            for (const char* colour : {"LINECOLOR3", "LINECOLOR4", "LINECOLOR5"})
                q.setInteger(colour, -1);
            q.setInteger("LINECOLOR1", printdlg::ColourToStore(PrintRec->LineColor1, d.LineColor1));
            q.setInteger("LINECOLOR2", printdlg::ColourToStore(PrintRec->LineColor2, d.LineColor2));
            q.setInteger("NETCOLOR1", printdlg::ColourToStore(PrintRec->NetColor1, d.NetColor1));
            q.setInteger("NETCOLOR2", printdlg::ColourToStore(PrintRec->NetColor2, d.NetColor2));
            q.setString("SSTR", PrintRec->Options);
            q.execute();
        });
    } catch (const std::exception& e) {
        uAccFunction::ReportError(e, kPutTag, kPutFailed, true);
    }
}

void TPrintDlgBox::btnOKClick(QPushButton* Button) {
    if (PrintRec) {
        PrintRec->ColorMode = ui_->btnColor->isChecked() ? 1 : 0;
        // The radio button gives ColorMode 1 or 0, and the typed start page goes through
        // StartPageOf.
        PrintRec->StartPage = printdlg::StartPageOf(ss(ui_->txtStartPage->text()));
        PrintRec->BothSides = ui_->chkBoth->isChecked();
    }
    // Qualified, so it runs this class's save and not a descendant's override.
    TPrintDlgBox::HozonFukugen("Hozon");
    // Any button other than preview or copy counts as print.
    Action = Button == ui_->btnPreview ? actPreview : Button == ui_->btnCopy ? actCopy : actPrint;
}

void TPrintDlgBox::btnCancelClick() { done(mrCancel); }

void TPrintDlgBox::btnColorSelectClick() {
    // The colour box starts from the record's colours. On OK they are copied back and stored at
    // once; any other result leaves the record as it was.
    if (!PrintRec)
        return;
    TPrnColorSetBox box(this);
    box.ReportMode = UseStyleColor;
    box.SetLineColor1(PrintRec->LineColor1);
    box.SetLineColor2(PrintRec->LineColor2);
    box.SetNetColor1(PrintRec->NetColor1);
    box.SetNetColor2(PrintRec->NetColor2);
    // Without a main form the box keeps its own position.
    if (QWidget* main = MainForm())
        box.SetFormPosition(main->x(), main->y(), main->width(), main->height(), 2);
    box.Setup(1);
    if (box.exec() == mrOk) {
        PrintRec->LineColor1 = box.LineColor1();
        PrintRec->LineColor2 = box.LineColor2();
        PrintRec->NetColor1 = box.NetColor1();
        PrintRec->NetColor2 = box.NetColor2();
        PutStyleColorRec();
    }
}

void TPrintDlgBox::FormShow() { TBSDI::FormShow(); }

void TPrintDlgBox::FormActivate() {
    TBSDI::FormActivate();
    // Focus goes to the print button only while the dialog is shown.
    if (isVisible())
        ui_->btnOK->setFocus(Qt::OtherFocusReason);
    SetScreenCursorDefault();
}

void TPrintDlgBox::FormClose(TCloseAction& Action) {
    TBSDI::FormClose(Action);
    // Closing only hides the dialog and writes the record's current colours and option text to
    // STYLECOLOR on each close. After a button click these include the option lines that
    // btnOKClick saved.
    Action = caHide;
    PutStyleColorRec();
}

} // namespace zr
