/*
 * Turns the preview window's state into answers: the zoom step that fits the page, the pixel
 * layout of the paper panel and its paint box, page stepping and jumps, the close result, keyboard
 * focus order and drag scrolling. Each function reads only its arguments and the constants in the
 * header, so the window can call them in any order. Pixels come from millimetres as dpi × mm /
 * 25.4 × step / 10, rounded by irnd.
 */
#include "print/QuillmarPreviewRules.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <utility>

namespace zr::preview {

namespace {
// nearbyint rounds to the nearest integer, with ties to even under the default rounding mode.
int irnd(double v) { return static_cast<int>(std::nearbyint(v)); }
} // namespace

// Example at 96 dpi, A4 portrait, step 10: width 96·210/25.4 ≈ 793.7 → 794 and height ≈ 1122.5 →
// 1123. The page fits when 794 + 15 ≤ areaWidth and 1123 + panelTop ≤ areaHeight.
std::optional<FitAnswer> FitZoom(const FitInput& in) {
    double w = in.paperWidthMm, h = in.paperHeightMm;
    if (in.landscape)
        std::swap(w, h);
    // The loop counts down, so the first step that fits is the largest one.
    for (int step = maxZoom; step >= minZoom; --step) {
        const int width = irnd(in.dpi * w / 25.4 * step / 10.0);
        const int height = irnd(step / 10.0 * in.dpi * h / 25.4);
        if (width + fitSideMargin <= in.areaWidth && height + in.panelTop <= in.areaHeight)
            return FitAnswer{step, width, height};
    }
    return std::nullopt;
}

int ZoomIn(int step) { return step < maxZoom ? step + 1 : step; }
int ZoomOut(int step) { return step > minZoom ? step - 1 : step; }
int ValidZoom(int zoom) { return zoom < minZoom || zoom > maxZoom ? defaultZoom : zoom; }
std::string ZoomText(int step) { return std::to_string(step * 10) + "%"; }

LayoutAnswer ComputeLayout(const LayoutInput& in) {
    LayoutAnswer a;
    const double zoom = in.step / 10.0;
    double paperW = in.paper.width, paperH = in.paper.height;
    // Paper from the block is turned for landscape. Paper from the printer is not turned; its
    // panel is instead the printable area plus 10 mm, plus 2 px.
    if (!in.paper.fromPrinter) {
        if (in.landscape)
            std::swap(paperW, paperH);
        a.panelWidth = irnd(in.dpi * paperW / 25.4 * zoom);
        a.panelHeight = irnd(in.dpi * paperH / 25.4 * zoom);
    } else {
        a.panelWidth = irnd((in.printableWidthMm + 10) / 25.4 * in.dpi * zoom) + 2;
        a.panelHeight = irnd((in.printableHeightMm + 10) / 25.4 * in.dpi * zoom) + 2;
    }
    // A panel too wide to centre gives a small or negative left, which is pinned at 15.
    a.panelLeft = irnd((in.windowWidth - a.panelWidth - fitSideMargin) / 2.0);
    if (a.panelLeft < panelMinLeft)
        a.panelLeft = panelLeftFallback;
    // The paint box is the printable area plus 2 px, centred in the panel.
    const int boxW = irnd(in.printableWidthMm / 25.4 * in.dpi * zoom) + 2;
    const int boxH = irnd(in.printableHeightMm / 25.4 * in.dpi * zoom) + 2;
    a.paintBox = QRect((a.panelWidth - boxW) / 2, (a.panelHeight - boxH) / 2, boxW, boxH);
    // This is half the unprintable width in whole mm, times 10 to get 1/10 mm. Example: paper 210,
    // printable 200 gives 50, so a left margin of 100 is drawn at 50.
    const int offsetX = irnd((paperW - in.printableWidthMm) / 2.0) * 10;
    const int offsetY = irnd((paperH - in.printableHeightMm) / 2.0) * 10;
    a.drawLeftMargin = in.leftMargin - offsetX;
    a.drawTopMargin = in.topMargin - offsetY;
    a.evenShift = in.evenLeftShift;
    return a;
}

std::string PageText(int current, int total) { return std::to_string(current) + "/" + std::to_string(total); }

int PreviousPage(int current, int total) { return total > 1 && current > 1 ? current - 1 : current; }
int NextPage(int current, int total) { return total > 1 && current < total ? current + 1 : current; }

std::optional<int> PageJump(const std::string& answer, int total) {
    bool ok = false;
    // A non-number becomes page 1. With total 0 even that gives nothing.
    int page = QString::fromStdString(answer).trimmed().toInt(&ok);
    if (!ok)
        page = 1;
    if (page < 1 || page > total)
        return std::nullopt;
    return page;
}

std::optional<int> PageOrientation(const std::vector<int>& orientations, int page) {
    if (page < 1 || page > static_cast<int>(orientations.size()))
        return std::nullopt;
    return orientations[static_cast<std::size_t>(page - 1)];
}

int DefinitionPageIndex(int page, int lastDefinitionPage) {
    // This cycles the definition pages 0..n. With n = 2, page 3 gives 0 → 3 → 2, and page 4 gives
    // 0.
    const int p = page % (lastDefinitionPage + 1);
    return (p == 0 ? lastDefinitionPage + 1 : p) - 1;
}

int WindowCloseResult(bool reportButtonsShown) { return reportButtonsShown ? resultClose : resultNextReport; }

int NextFocus(const std::vector<bool>& usable, int current, bool forward) {
    const int n = static_cast<int>(usable.size());
    if (n == 0)
        return -1;
    // An out-of-range current starts just before the first button (forward) or just after the last
    // (backward).
    int i = current < 0 || current >= n ? (forward ? -1 : n) : current;
    // n tries reach every index, the current one last. If only the current button is usable, it is
    // returned.
    for (int k = 0; k < n; ++k) {
        i = forward ? (i + 1) % n : (i - 1 + n) % n;
        if (usable[static_cast<std::size_t>(i)])
            return i;
    }
    return -1;
}

QPoint DragScroll(QPoint position, QPoint start, QPoint now) {
    // Dragging left or up by d scrolls right or down by d, and is clamped at 0.
    return {std::max(0, position.x() + start.x() - now.x()), std::max(0, position.y() + start.y() - now.y())};
}

} // namespace zr::preview
