#pragma once
// The arithmetic of the base form's fitting to the display, kept free of widgets so that each rule can
// be checked with plain numbers: hint parts, font-size scaling, grid colours, the default and stored
// form rectangles, and dialog placement.
#include <QRect>
#include <QSize>

#include <cstdint>
#include <string>

namespace zr::sdi {

// The long part of a "short|long" hint (the text after the first "|"), or the whole hint without "|".
std::string LongHint(const std::string& hint);
// The short part (the text before the first "|"), or the whole hint.
std::string ShortHint(const std::string& hint);

// Windows' MulDiv: a × b ÷ c rounded half away from zero; −1 when c is 0.
int MulDiv(int a, int b, int c);

// Font-size scaling of a form: base density B, percentage P and new density N.
struct FormScale {
    int base = 96;     // B
    int percent = 100; // P
    int target = 96;   // N
};
// standardSize: the standard font's point size; displaySize: the display font's; ppi: the screen's.
FormScale ComputeFormScale(int standardSize, int displaySize, int ppi);

// Colours ($00BBGGRR) of the ActiveX grid's colour properties.
struct GridColorSet {
    std::uint32_t FixedBackColor, FixedBorderColor, BackColor, OddRowBackColor, FocusBorderColor, BorderColor,
        ThruBorderColor, DisabledColor, VoidAreaColor;
};
// From the operator's colour settings and the connection mode; Mode 1 keeps both row colours at the
// client colour, any other Mode alternates ClientColor1 and ClientColor2.
GridColorSet GridColors(int Mode, std::int32_t ColHeaderColor, std::int32_t ActiveColor, std::int32_t ClientColor,
                        std::int32_t ClientColor1, std::int32_t ClientColor2, int connectMode);

// Size and position a form opens with when the operator has none stored.
QRect DefaultFormRect(int formPPI, int frameThickness);

// A stored rectangle moved (and if need be shrunk) into the available screen area, so a form never
// opens out of reach after a change of screens.
QRect ClampFormRect(const QRect& stored, const QRect& available);

// What the close stores: top, left, height, width.
struct StoredFormSize {
    int top = 0, left = 0, height = 0, width = 0;
    bool operator==(const StoredFormSize&) const = default;
};
StoredFormSize FormSizeToStore(bool maximized, const QRect& geometry, QSize mainClient, int frameThickness);

// Placement of a dialog (SetFormPosition).
struct FormPositionInput {
    QRect workArea;
    bool firstSetup = true;
    QPoint current;          // the form's left and top now
    QSize size;              // the form's width and height
    bool mainShowing = false;
    QRect mainForm;          // the main form's left, top, width, height
    int frame = 4, caption = 0, menu = 0;
    int X = 0, Y = 0, W = 0, H = 0;
    int mode = 0;
    bool dialogStyle = false;
};
struct FormPositionResult {
    bool keep = false;       // the form keeps its place; nothing else applies
    bool screenCenter = false; // poScreenCenter, else poDesigned
    QPoint pos;
};
FormPositionResult ComputeFormPosition(const FormPositionInput& in);

// Label wording on a medical corporation's data set: "本・支店" and then "支店" become "施設".
std::string IryouLabel(const std::string& caption);

} // namespace zr::sdi
