#pragma once
// Where the wizard's frame goes: centred on the screen, or, when a calling program's window is on the
// screen, centred over that window; either way kept inside the screen's free area so that no part of
// the wizard is out of reach.
#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>

namespace zr::app {

// The top-left corner of a frame of `frame` size on the free area `area`; `caller` is the calling
// program's window with its frame (nothing: stand-alone, or its window is gone or hidden). A caller
// window wholly off the area counts as none. A frame larger than the area starts at its top-left.
QPoint WizardFramePlace(const QRect& area, const QSize& frame, const std::optional<QRect>& caller);

} // namespace zr::app
