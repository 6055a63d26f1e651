#pragma once
// The preview window's rules as plain functions: which zoom step fits the page into the window, where
// the paper and its printable area lie at a zoom step, paging and the page-jump answer, the texts of
// the two panels, the result of a window closed by the system, and the order in which the keyboard
// walks the tool bar. The window copies its state in, calls these and applies the answers.
#include "print/QuillmarRender.h"

#include <QPoint>
#include <QRect>

#include <optional>
#include <string>
#include <vector>

namespace zr::preview {

enum : int {
    minZoom = 5,
    maxZoom = 20,
    defaultZoom = 10,
    fitSideMargin = 15,  // room the fit leaves beside the paper
    panelMinLeft = 16,   // a centred paper panel further left than this starts at 15
    panelLeftFallback = 15,
    prevPaperGap = 20,   // the report buttons' distances from the page panel's right edge
    nextPaperGap = 102,
};

// ---- zoom ----
struct FitInput {
    int dpi = 96;                 // the paint box's dots per inch
    int paperWidthMm = 210;       // the printer's paper, portrait
    int paperHeightMm = 297;
    bool landscape = false;       // the printer's orientation
    int areaWidth = 0;            // the scroll box
    int areaHeight = 0;
    int panelTop = 0;             // the paper panel's top in the scroll box
};
struct FitAnswer {
    int step = defaultZoom;
    int panelWidth = 0;
    int panelHeight = 0;
};
// The largest step from 20 down to 5 whose paper fits the scroll box; nothing when none fits.
std::optional<FitAnswer> FitZoom(const FitInput& in);

int ZoomIn(int step);  // one step up, never above 20
int ZoomOut(int step); // one step down, never below 5
// A block's zoom outside 5..20 becomes 10.
int ValidZoom(int zoom);
// "100%" for step 10.
std::string ZoomText(int step);

// ---- layout ----
struct LayoutInput {
    int dpi = 96;
    int step = defaultZoom;
    PaperSize paper;              // PaperSizeMM of the printer's paper
    bool landscape = false;
    double printableWidthMm = 0;  // the printer's printable area, as the printer is turned
    double printableHeightMm = 0;
    int windowWidth = 0;
    int leftMargin = 0;           // the block's margins, 1/10 mm
    int topMargin = 0;
    int evenLeftShift = 0;
};
struct LayoutAnswer {
    int panelLeft = 0;
    int panelWidth = 0;
    int panelHeight = 0;
    QRect paintBox;               // in the paper panel
    int drawLeftMargin = 0;       // what the renderer draws with, 1/10 mm
    int drawTopMargin = 0;
    int evenShift = 0;
};
LayoutAnswer ComputeLayout(const LayoutInput& in);

// ---- pages ----
// "2/3"
std::string PageText(int current, int total);
int PreviousPage(int current, int total);
int NextPage(int current, int total);
// The answer of "ページ指定" as a page: not a number counts as 1; a page outside 1..total is nothing.
std::optional<int> PageJump(const std::string& answer, int total);
// The orientation of a page (from 1) in the list; nothing outside it.
std::optional<int> PageOrientation(const std::vector<int>& orientations, int page);
// The form definition page drawn with a data page: ((page mod (n + 1)), n + 1 when 0) − 1.
int DefinitionPageIndex(int page, int lastDefinitionPage);

// ---- closing ----
enum : int { resultPreviousReport = -1, resultClose = 0, resultNextReport = 1 };
// The result of a window closed through the system's close box.
int WindowCloseResult(bool reportButtonsShown);

// ---- keyboard ----
// The next usable button (visible and enabled) after `current` in tool-bar order, wrapping; `current`
// -1 starts before the first. -1 when none is usable.
int NextFocus(const std::vector<bool>& usable, int current, bool forward);

// ---- drag scrolling ----
// The scroll positions after the mouse moved from `start` to `now`: never below 0.
QPoint DragScroll(QPoint position, QPoint start, QPoint now);

} // namespace zr::preview
