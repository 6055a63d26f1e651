#pragma once
// TPrnColorSetBox, the report colour dialog: the four colours of colour printing (frame lines, grid
// lines, heading-row and total-row shading). Opened for one report it edits that report's colours and
// can go back to the operator's default colours; opened without a report it edits the operator's
// default colours and stores them in the system settings. The colour dialog's 16 custom colours are
// kept per operator in STYLECOLOR under "Pallet_CustomColor" and written back on every close.
#include "platform/uiservice.h"
#include "ui/SDI.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace Ui { class TPrnColorSetBox; }
class QFrame;
class QLabel;
class QPushButton;

namespace zr {

namespace prncolor {

inline constexpr const char* kPaletteStyleName = "Pallet_CustomColor";

using Palette = std::array<TColor, 16>;

// "ColorA=FFFFFF" … "ColorP=FFFFFF", each followed by CR LF; the hex value is the colour as stored
// (blue-green-red: "ColorA=0000FF" is red).
std::string PaletteText(const Palette& Colours);
// Back from the text; a missing or unreadable entry is white.
Palette PaletteOf(const std::string& Text);
// The palette of a new operator: sixteen white colours.
std::string WhitePaletteText();

} // namespace prncolor

class TPrnColorSetBox : public TBSDI {
    Q_OBJECT
public:
    explicit TPrnColorSetBox(QWidget* parent = nullptr);
    ~TPrnColorSetBox() override;

    bool ReportMode = false;
    std::string PaletteText;

    void SetLineColor1(TColor c) { colours_[0] = c; }
    void SetLineColor2(TColor c) { colours_[1] = c; }
    void SetNetColor1(TColor c) { colours_[2] = c; }
    void SetNetColor2(TColor c) { colours_[3] = c; }
    TColor LineColor1() const { return colours_[0]; }
    TColor LineColor2() const { return colours_[1]; }
    TColor NetColor1() const { return colours_[2]; }
    TColor NetColor2() const { return colours_[3]; }
    // The colour a swatch shows now (row 0..3).
    TColor SwatchColour(int Row) const { return swatches_[static_cast<std::size_t>(Row)]; }

    void Setup(std::int32_t Ready);
    void LoadColors();

    void btnLineColor1Click(int Tag);
    void lblKankyoColorClick();
    void btnOKClick();

    QPushButton* ChangeButton(int Row) const;
    QLabel* lblKankyoColor() const;
    QPushButton* btnOK() const;
    QPushButton* btnCancel() const;

protected:
    void FormActivate() override;
    void FormClose(TCloseAction& Action) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void paintSwatches();

    std::unique_ptr<Ui::TPrnColorSetBox> ui_;
    std::array<TColor, 4> colours_{};
    std::array<TColor, 4> swatches_{};
    std::array<QFrame*, 4> swatchPanels_{};
    prncolor::Palette custom_{};
    std::int32_t Ready_ = 0;
};

} // namespace zr
