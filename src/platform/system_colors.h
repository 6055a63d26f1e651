#pragma once
// Colours as the forms and the operator's settings store them: $00BBGGRR, or a system colour, which
// is an index of the desktop's colour scheme (clBtnFace, clGrayText, …) in the low byte under a high
// byte of $80 or $FF. Every conversion to a QColor goes through ColorToQColor, so that a system colour
// takes the palette's colour for that role instead of being read as a near-black value.
#include "platform/uiservice.h"

#include <QColor>
#include <QPalette>

#include <optional>

namespace zr {

// A system colour's place in a palette.
struct PaletteRole {
    QPalette::ColorGroup group = QPalette::Active;
    QPalette::ColorRole role = QPalette::Window;
    bool operator==(const PaletteRole&) const = default;
};

// The high bytes that mark a system colour.
constexpr TColor SystemColorFlag = 0x80000000u;
constexpr TColor SystemColorFlagNew = 0xFF000000u;
constexpr bool IsSystemColor(TColor c) {
    return (c & 0xFF000000u) == SystemColorFlag || (c & 0xFF000000u) == SystemColorFlagNew;
}

// The palette role that stands for a system colour; nothing for a plain colour. An index the scheme
// does not know reads as the window's text colour.
std::optional<PaletteRole> SystemColorRole(TColor c);

// The colour a stored value paints with: a system colour from `palette`, a plain one from its bytes.
QColor ColorToQColor(TColor c, const QPalette& palette);
// The same with the application's palette.
QColor ColorToQColor(TColor c);

} // namespace zr
