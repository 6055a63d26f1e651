#include "app/WizardPlacement.h"

#include <algorithm>

namespace zr::app {

namespace {

// The start of a length `size` centred on `centre2 / 2` within [low, low + room), kept inside it.
int placeAlong(int centre2, int size, int low, int room) {
    const int start = (centre2 - size) / 2;
    return std::max(low, std::min(start, low + room - size));
}

} // namespace

QPoint WizardFramePlace(const QRect& area, const QSize& frame, const std::optional<QRect>& caller) {
    // Twice the centre, so that halving happens once and odd sizes round the same way on both paths.
    QRect over = area;
    if (caller && caller->isValid() && caller->intersects(area))
        over = *caller;
    const int x2 = 2 * over.x() + over.width();
    const int y2 = 2 * over.y() + over.height();
    return {placeAlong(x2, frame.width(), area.x(), area.width()),
            placeAlong(y2, frame.height(), area.y(), area.height())};
}

} // namespace zr::app
