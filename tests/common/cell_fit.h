#pragma once
// Whether a list cell shows its text whole, measured as the item delegates lay a cell out: the text's
// exact advance in the cell's font, the style's item margins on both sides, and beside an icon the icon with
// its own margins; a cell that reaches beyond the list's view counts only its visible part.
#include <QAbstractItemView>
#include <QFontMetricsF>
#include <QStyle>

#include <algorithm>
#include <cmath>

namespace zr::test {

// The pixels the cell lacks to show `Text` whole (0 when it shows whole).
inline int CellShortfall(const QAbstractItemView& View, const QModelIndex& Index, const QFont& Font,
                         const QString& Text, int IconWidth = 0) {
    const QRect cell = View.visualRect(Index);
    const int visible = std::min(cell.right(), View.viewport()->width() - 1) - cell.left() + 1;
    const int margin = View.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &View) + 1;
    // The delegates elide a text whose exact width passes the room by any fraction of a pixel.
    const int text = static_cast<int>(std::ceil(QFontMetricsF(Font).horizontalAdvance(Text)));
    const int need = text + 2 * margin + (IconWidth > 0 ? IconWidth + 2 * margin : 0);
    return std::max(0, need - visible);
}

} // namespace zr::test
