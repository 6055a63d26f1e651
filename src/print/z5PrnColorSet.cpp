/*
 * Implements the report colour dialog and the text form of its 16 custom colours, which prncolor
 * turns into "ColorX=hex" lines and back. The dialog keeps two sets of four colours: colours_,
 * which the caller sets and reads, and swatches_, which the panels show while editing. OK copies
 * swatches_ into colours_. LoadColors, run by Setup, reads the custom palette from STYLECOLOR, and
 * FormClose writes it back.
 */
#include "print/z5PrnColorSet.h"

#include "data/uAccDM.h"
#include "data/uAccRecord.h"
#include "platform/system_colors.h"
#include "print/z5PrintDlg.h"
#include "ui/FKeyBar.h"
#include "ui/z5PlainForm.h"
#include "ui_z5PrnColorSet.h"

#include <QKeyEvent>
#include <QMouseEvent>

#include <cstdio>

namespace zr {

namespace prncolor {

// Letters start at 'A' for index 0, and only the low 24 bits are written, as six upper-case hex
// digits: 0xFF gives "ColorA=0000FF".
std::string PaletteText(const Palette& Colours) {
    std::string text;
    for (std::size_t i = 0; i < Colours.size(); ++i) {
        char line[32];
        std::snprintf(line, sizeof line, "Color%c=%06X\r\n", static_cast<char>('A' + i),
                      static_cast<unsigned>(Colours[i] & 0xFFFFFFu));
        text += line;
    }
    return text;
}

// Starts all white and overwrites only entries that parse. A missing or malformed letter stays
// white, and a repeated letter takes its last value.
Palette PaletteOf(const std::string& Text) {
    Palette p;
    p.fill(0xFFFFFF);
    std::size_t pos = 0;
    while (pos < Text.size()) {
        std::size_t end = Text.find('\n', pos);
        if (end == std::string::npos)
            end = Text.size();
        std::string line = Text.substr(pos, end - pos);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        pos = end + 1;
        // A line needs "Color", a letter, '=' and at least one hex digit, so "ColorA=" alone is
        // skipped.
        if (line.size() < 8 || line.compare(0, 5, "Color") != 0 || line[6] != '=')
            continue;
        const char letter = line[5];
        if (letter < 'A' || letter > 'P')
            continue;
        const std::string hex = line.substr(7);
        // Up to eight hex digits are read and the result is cut to 24 bits: "1FF0000" gives
        // 0xFF0000.
        if (hex.empty() || hex.size() > 8 || hex.find_first_not_of("0123456789ABCDEFabcdef") != std::string::npos)
            continue;
        p[static_cast<std::size_t>(letter - 'A')] = static_cast<TColor>(std::stoul(hex, nullptr, 16)) & 0xFFFFFFu;
    }
    return p;
}

std::string WhitePaletteText() {
    Palette p;
    p.fill(0xFFFFFF);
    return PaletteText(p);
}

} // namespace prncolor

TPrnColorSetBox::TPrnColorSetBox(QWidget* parent) : TBSDI(parent, bsDialog), ui_(new Ui::TPrnColorSetBox) {
    ui_->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // Its creator frees it; closing only hides it.
    ManualFree = true;
    // F12 is the OK key of this dialog.
    Keys().Press(FKeyBar::F12, "btnOK");
    // colours_ and swatches_ start at the operator's colours until the Set methods replace
    // colours_. Each change button carries its row 0..3 as its tag.
    swatchPanels_ = {ui_->pnlLineColor1, ui_->pnlLineColor2, ui_->pnlNetColor1, ui_->pnlNetColor2};
    const printdlg::ReportColours c = printdlg::OperatorColours();
    colours_ = {c.LineColor1, c.LineColor2, c.NetColor1, c.NetColor2};
    swatches_ = colours_;
    const std::array<QPushButton*, 4> buttons = {ui_->btnLineColor1, ui_->btnLineColor2, ui_->btnNetColor1,
                                                 ui_->btnNetColor2};
    for (int tag = 0; tag < 4; ++tag) {
        buttons[static_cast<std::size_t>(tag)]->setProperty("Tag", tag);
        connect(buttons[static_cast<std::size_t>(tag)], &QPushButton::clicked, this,
                [this, tag] { btnLineColor1Click(tag); });
    }
    connect(ui_->btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(ui_->btnCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
    // Clicks on the label arrive through eventFilter.
    ui_->lblKankyoColor->installEventFilter(this);
    custom_.fill(0xFFFFFF);
    InitOK = true;
}

TPrnColorSetBox::~TPrnColorSetBox() = default;

QPushButton* TPrnColorSetBox::ChangeButton(int Row) const {
    const std::array<QPushButton*, 4> buttons = {ui_->btnLineColor1, ui_->btnLineColor2, ui_->btnNetColor1,
                                                 ui_->btnNetColor2};
    return buttons[static_cast<std::size_t>(Row)];
}
QLabel* TPrnColorSetBox::lblKankyoColor() const { return ui_->lblKankyoColor; }
QPushButton* TPrnColorSetBox::btnOK() const { return ui_->btnOK; }
QPushButton* TPrnColorSetBox::btnCancel() const { return ui_->btnCancel; }

void TPrnColorSetBox::Setup(std::int32_t Ready) {
    Ready_ = Ready;
    LoadColors();
    FirstSetup = false;
}

void TPrnColorSetBox::paintSwatches() {
    for (std::size_t i = 0; i < 4; ++i) {
        QFrame* panel = swatchPanels_[i];
        panel->setAutoFillBackground(true);
        QPalette p = panel->palette();
        p.setColor(QPalette::Window, ColorToQColor(swatches_[i]));
        panel->setPalette(p);
    }
}

// Resets the swatches to colours_ so the panels show what the caller set. The label that restores
// defaults is shown only in report mode.
void TPrnColorSetBox::LoadColors() {
    swatches_ = colours_;
    paintSwatches();
    QLabel* label = ui_->lblKankyoColor;
    QPalette lp = label->palette();
    lp.setColor(QPalette::WindowText, Qt::blue);
    label->setPalette(lp);
    QFont f = label->font();
    f.setUnderline(true);
    label->setFont(f);
    label->setVisible(ReportMode);
    // Cleared so that, without a data module or with no stored row, the palette falls back to
    // sixteen white colours.
    PaletteText.clear();
    if (DM)
        DM->GetStyleColor(SysDef.OpCode, prncolor::kPaletteStyleName, PaletteText);
    if (PaletteText.empty())
        PaletteText = prncolor::WhitePaletteText();
    custom_ = prncolor::PaletteOf(PaletteText);
}

// Tags outside 0..3 do nothing. The custom colours are taken from the answer whether or not the
// colour was accepted.
void TPrnColorSetBox::btnLineColor1Click(int Tag) {
    if (Tag < 0 || Tag > 3)
        return;
    ColorDialogRequest request;
    request.color = swatches_[static_cast<std::size_t>(Tag)];
    request.customColors = custom_;
    const ColorDialogAnswer a = ui().colorDialog(request);
    custom_ = a.customColors;
    if (a.accepted) {
        swatches_[static_cast<std::size_t>(Tag)] = a.color;
        paintSwatches();
    }
}

// Once confirmed, the label turns purple, and colours_ and swatches_ both go back to the
// operator's defaults; colours_ changes here, not only on OK.
void TPrnColorSetBox::lblKankyoColorClick() {
    if (ui().messageBox(MsgDlgType::Confirmation, "帳票の色を環境設定の色に戻します。\r\nよろしいですか？", mbYes | mbNo) !=
        mrYes)
        return;
    QPalette lp = ui_->lblKankyoColor->palette();
    lp.setColor(QPalette::WindowText, QColor(0x80, 0x00, 0x80));
    ui_->lblKankyoColor->setPalette(lp);
    const printdlg::ReportColours c = printdlg::OperatorColours();
    colours_ = {c.LineColor1, c.LineColor2, c.NetColor1, c.NetColor2};
    swatches_ = colours_;
    paintSwatches();
}

// Without a report, the four colours become the operator's defaults in SysDef and are written
// through fnPutSysDef. In report mode the caller reads them through the getters.
void TPrnColorSetBox::btnOKClick() {
    colours_ = swatches_;
    if (!ReportMode) {
        SysDef.PLineColor1 = static_cast<std::int32_t>(colours_[0]);
        SysDef.PLineColor2 = static_cast<std::int32_t>(colours_[1]);
        SysDef.NetColor1 = static_cast<std::int32_t>(colours_[2]);
        SysDef.NetColor2 = static_cast<std::int32_t>(colours_[3]);
        if (DM)
            DM->fnPutSysDef();
    }
    done(mrOk);
}

void TPrnColorSetBox::FormActivate() {
    TBSDI::FormActivate();
    if (isVisible())
        ui_->btnOK->setFocus(Qt::OtherFocusReason);
    SetScreenCursorDefault();
}

void TPrnColorSetBox::FormClose(TCloseAction& Action) {
    TBSDI::FormClose(Action);
    Action = caHide;
    // Every close writes the custom palette back, whether the dialog was accepted or not.
    PaletteText = prncolor::PaletteText(custom_);
    if (DM)
        DM->PutStyleColor(SysDef.OpCode, prncolor::kPaletteStyleName, PaletteText);
}

bool TPrnColorSetBox::eventFilter(QObject* watched, QEvent* event) {
    // Only a left-button release on the label counts as a click, and it is consumed; every other
    // event goes to the base filter.
    if (watched == ui_->lblKankyoColor && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        lblKankyoColorClick();
        return true;
    }
    return TBSDI::eventFilter(watched, event);
}

} // namespace zr
