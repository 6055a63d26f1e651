#include "platform/system_colors.h"

#include <QGuiApplication>

#include <array>

namespace zr {

namespace {
using P = QPalette;
// The desktop scheme's colour indexes (0 = scroll bar … 30 = menu bar) in their order.
const std::array<PaletteRole, 31> kRoles = {{
    {P::Active, P::Button},          // 0 scroll bar
    {P::Active, P::Dark},            // 1 desktop background
    {P::Active, P::Highlight},       // 2 active caption
    {P::Inactive, P::Highlight},     // 3 inactive caption
    {P::Active, P::Window},          // 4 menu
    {P::Active, P::Base},            // 5 window
    {P::Active, P::WindowText},      // 6 window frame
    {P::Active, P::WindowText},      // 7 menu text
    {P::Active, P::Text},            // 8 window text
    {P::Active, P::HighlightedText}, // 9 caption text
    {P::Active, P::Window},          // 10 active border
    {P::Active, P::Window},          // 11 inactive border
    {P::Active, P::Mid},             // 12 application work space
    {P::Active, P::Highlight},       // 13 highlight
    {P::Active, P::HighlightedText}, // 14 highlighted text
    {P::Active, P::Button},          // 15 button face
    {P::Active, P::Dark},            // 16 button shadow
    {P::Disabled, P::Text},          // 17 grey (disabled) text
    {P::Active, P::ButtonText},      // 18 button text
    {P::Inactive, P::HighlightedText}, // 19 inactive caption text
    {P::Active, P::Light},           // 20 button highlight
    {P::Active, P::Shadow},          // 21 dark 3-D shadow
    {P::Active, P::Midlight},        // 22 3-D light
    {P::Active, P::ToolTipText},     // 23 tool-tip text
    {P::Active, P::ToolTipBase},     // 24 tool-tip background
    {P::Active, P::WindowText},      // 25 (unused by the scheme)
    {P::Active, P::Link},            // 26 hot-tracked item
    {P::Active, P::Highlight},       // 27 active caption gradient
    {P::Inactive, P::Highlight},     // 28 inactive caption gradient
    {P::Active, P::Highlight},       // 29 menu highlight
    {P::Active, P::Window},          // 30 menu bar
}};
} // namespace

std::optional<PaletteRole> SystemColorRole(TColor c) {
    if (!IsSystemColor(c))
        return std::nullopt;
    const TColor index = c & 0x00FFFFFFu;
    if (index < kRoles.size())
        return kRoles[index];
    return PaletteRole{P::Active, P::WindowText};
}

QColor ColorToQColor(TColor c, const QPalette& palette) {
    if (const auto r = SystemColorRole(c))
        return palette.color(r->group, r->role);
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

QColor ColorToQColor(TColor c) { return ColorToQColor(c, QGuiApplication::palette()); }

} // namespace zr
