#pragma once
// TPrintDlgBox, the print start dialog of the framework: monochrome or colour printing with the report
// colours, the number of the first page, margins for double-sided printing, and the buttons print,
// preview and copy. The choices live in a TDefaultPrintRec the caller owns; per operator and report the
// colours and option lines are kept in the system database's STYLECOLOR row. Descendants add their own
// option lines through the four virtual operations.
//
// The rules (style name, option text, start page, stored colours, monochrome colours) are plain
// functions; the dialog only copies state in and out.
#include "platform/uiservice.h"
#include "ui/SDI.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Ui { class TPrintDlgBox; }
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace zr {

class TQuillmar;

// The print options of one report and operator.
struct TDefaultPrintRec {
    std::string ReportName;
    std::int32_t ColorMode = 0; // 0 monochrome, 1 colour
    std::int32_t StartPage = 1;
    bool BothSides = false;
    std::int32_t FontNo = 0; // into the print font table
    std::int32_t TitleFontSize = 16;
    std::int32_t HeadFontSize = 9;
    std::int32_t BodyFontSize = 10;
    TColor LineColor1 = 0; // frame lines
    TColor LineColor2 = 0; // grid lines
    TColor NetColor1 = 0;  // heading rows
    TColor NetColor2 = 0;  // total rows
    std::string Options;   // "name=value" lines, each followed by CR LF
};

namespace printdlg {

inline constexpr const char* kStyleKeyPrefix = "020-";
inline constexpr std::int32_t kStyleNameBytes = 40;

// The STYLECOLOR key of a report: Trim(first 40 bytes of upper-cased "020-" + name); ASCII letters only
// change case.
std::string StyleName(const std::string& ReportName);

// The print font of FontNo; the first font for numbers outside the table.
std::string PrintFontName(std::int32_t FontNo);

// Option text to lines (split at CR LF or LF, a trailing empty line dropped) and back (each line
// followed by CR LF).
std::vector<std::string> OptionLines(const std::string& Options);
std::string OptionText(const std::vector<std::string>& Lines);
// The value of "Name=value" (name compared without case); empty when missing.
std::string OptionValue(const std::vector<std::string>& Lines, const std::string& Name);

// The start page typed: 1 when no number, 0 becomes 1, negatives stay.
std::int32_t StartPageOf(const std::string& Text);

// A stored colour of -1 keeps the operator's default; a colour equal to the default is stored as -1.
TColor ColourFromStore(std::int32_t Stored, TColor Default);
std::int32_t ColourToStore(TColor Colour, TColor Default);

// The operator's four report colours of the system settings.
struct ReportColours {
    TColor LineColor1 = 0, LineColor2 = 0, NetColor1 = 0, NetColor2 = 0;
};
ReportColours OperatorColours();

} // namespace printdlg

// Turns a print component to black and grey for monochrome printing (ColorMode 0); other modes
// change nothing.
void SetMonochromeColors(std::int32_t ColorMode, TQuillmar& Print);

class TPrintDlgBox : public TBSDI {
    Q_OBJECT
public:
    explicit TPrintDlgBox(QWidget* parent = nullptr);
    ~TPrintDlgBox() override;

    // ---- in ----
    TDefaultPrintRec* PrintRec = nullptr; // read and written in place
    bool UseStyleColor = false;
    std::string CaptionText;
    std::string MessageText;
    TColor MessageColor = clWindowText;
    std::string MessageHint; // kept, not displayed
    bool ShowColor = false;
    bool ShowStartPage = false;
    bool ShowBothSides = false;
    bool ShowPreview = false;
    bool ShowCopy = false;
    // ---- out ----
    enum : std::int32_t { actNone = 0, actPrint = 1, actPreview = 2, actCopy = 3 };
    std::int32_t Action = actNone;
    std::vector<std::string> OptionLines; // work list

    virtual void Setup(std::int32_t Ready);
    virtual void ShowOptions();
    virtual void SetHints();
    virtual void HozonFukugen(const std::string& Mode);

    static void InitDefaultPrintRec(TDefaultPrintRec& Rec);
    void GetStyleColorRec();
    void PutStyleColorRec();

    // The record's values, the option lines and Action from the button; the caller of the click closes
    // the form afterwards with OK, so that a descendant's lines are in the record before it is stored.
    virtual void btnOKClick(QPushButton* Button);
    void btnCancelClick();
    void btnColorSelectClick();

    // Controls, by their form names.
    QLabel* lblMain() const;
    QGroupBox* grpColor() const;
    QRadioButton* btnMono() const;
    QRadioButton* btnColor() const;
    QPushButton* btnColorSelect() const;
    QLineEdit* txtStartPage() const;
    QCheckBox* chkBoth() const;
    QPushButton* btnPreview() const;
    QPushButton* btnCopy() const;
    QPushButton* btnOK() const;
    QPushButton* btnCancel() const;
    QPlainTextEdit* HintArea() const;

protected:
    void FormShow() override;
    void FormActivate() override;
    void FormClose(TCloseAction& Action) override;
    // Puts the button row and the hint memo at the bottom of the form's current height.
    void PlaceBottom();

    std::int32_t Ready_ = 0;

private:
    std::unique_ptr<Ui::TPrintDlgBox> ui_;
};

} // namespace zr
