#pragma once
// The rules of the period panels as plain functions: closing dates, the cell of a date, what SetKikan
// makes of a fiscal year (captions, codes, enabled cells, selection), the layout of the cells, their
// colours and the moves of the arrow keys. The widgets (xKikanPanel.h) only apply the results.
#include "data/DateSerial.h"
#include "platform/uiservice.h"

#include <string>
#include <vector>

namespace zr::kikan {

// Colours as the forms store them ($00BBGGRR, or a system colour).
inline constexpr TColor clBtnFace = 0xFF00000F;
inline constexpr TColor clNavy = 0x800000;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clSilver = 0xC0C0C0;
inline constexpr TColor clGray = 0x808080;
inline constexpr TColor clKakuteiBack = 0x4080FF;

// Cell counts, and the settlement cell of the sixteen-cell year.
inline constexpr int kCells16 = 16;
inline constexpr int kCells12 = 12;
inline constexpr int kCells4 = 4;
inline constexpr int kSettlementCell = 15;
// The day that stands for "the month's last day".
inline constexpr int kMonthEnd = 99;

// 1-28 or 99; any other closing day sounds the beep and leaves each date as it is.
bool ClosingDayValid(int ClosingDay);
// Date moved by N months, the day limited to the new month's length.
TDate AddMonths(TDate D, int N);
// The closing date of D's closing month moved by Offset months; D unchanged for an invalid closing day,
// which counts one in *Beeps.
TDate ClosingDate(int Offset, int ClosingDay, TDate D, int* Beeps = nullptr);
// Closing months from From's to To's.
int MonthDifference(int ClosingDay, TDate From, TDate To, int* Beeps = nullptr);
// The cell of To in the sixteen-cell year that starts at From: months 0-11 with the quarter marks
// skipped; months 12-14 and anything else (negative months included) end at the settlement cell 15.
int CellIndexOf16(int ClosingDay, TDate From, TDate To, int* Beeps = nullptr);
// The cell of To in the twelve-cell year (also the month of the four-button panel): 0-11, else 11.
int CellIndexOf12(int ClosingDay, TDate From, TDate To, int* Beeps = nullptr);

// A fiscal year as the panels take it.
struct TPeriod {
    int ClosingDay = kMonthEnd;
    TDate Start = 0;   // Kisyu
    TDate End = 0;     // Kimatu
    TDate Entry = 0;   // Kaisi
};
// The calendar year of Year with month-end closing, open from its first day.
TPeriod CalendarYear(int Year);

// One cell as SetKikan leaves it.
struct TCellState {
    std::string Caption;
    int Code = -1;          // place in the sixteen-cell year; -1 past the period (not used by the 4-panel)
    bool Enabled = true;
    bool Visible = true;
    TColor Back = clNavy;
    TColor Font = clWhite;
    bool operator==(const TCellState&) const = default;
};

// What SetKikan makes of a period.
struct TKikanState {
    std::vector<TCellState> Cells;
    int FirstSelectable = 0;   // for the four-button panel: the lower bound of its keys
    int LastSelectable = 0;
    int Stno = 0;
    int Edno = 0;
    int LastNo = 0;            // not used by the four-button panel
    int Beeps = 0;             // closing-date steps that met an invalid closing day
};

// The colours of the selected cells.
struct TSelectionColours {
    TColor Back = clNavy;
    TColor Font = clWhite;
};

TKikanState SetKikan16(const TPeriod& P, bool KikanMove, bool Kessan, TSelectionColours C = {});
TKikanState SetKikan12(const TPeriod& P, bool KikanMove, TSelectionColours C = {});
// Cells: the four cells as they stand (captions and visibility come from the button count).
TKikanState SetKikan4(const TPeriod& P, int BtnCnt, bool KikanMove, std::vector<TCellState> Cells,
                      TSelectionColours C = {});
// The four-button panel's captions and visible cells for 2 or 4 buttons.
std::vector<TCellState> Buttons4(int BtnCnt);
// Sixteen-cell codes of the twelve month cells (quarter marks skipped).
int Code12(int Cell);

// A rectangle as the window system gives it: right and bottom lie outside.
struct TRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    bool Contains(int X, int Y) const { return X >= Left && X < Right && Y >= Top && Y < Bottom; }
    bool operator==(const TRect&) const = default;
};
struct TCellBox {
    TRect Hit;                          // where a drag looks for the cell under the mouse
    int X = 0, Y = 0, Width = 0, Height = 0;  // the cell's bounds in the strip
    bool operator==(const TCellBox&) const = default;
};
// Count cells over a strip of Width × Height.
std::vector<TCellBox> ArrangeCells(int Count, int Width, int Height);
// The strip's width after a size message: Count whole cells and the 8-pixel border.
int SnapWidth(int Count, int Width);
// The cell under a drag: the point (X + left of the anchor's hit rectangle, Y) against the hit
// rectangles in order; -1 for none.
int HitCell(const std::vector<TCellBox>& Boxes, int Anchor, int X, int Y);

// What colours a cell while the panel paints.
struct TPaintState {
    bool PanelEnabled = true;
    int From = 0, To = 0;       // the selection, either order
    bool KakuteiMode = false;
    int KakuteiMNo = 0;
    TColor Back = clNavy, Font = clWhite;
    TColor Disabled = clSilver;
    TColor KakuteiBack = clKakuteiBack, KakuteiFont = clWhite;
};
struct TColourPair {
    TColor Back = clBtnFace;
    TColor Font = clWindowText;
    bool operator==(const TColourPair&) const = default;
};
TColourPair CellColours(const TPaintState& S, int Cell);

// The selection as the keys and the mouse move it.
struct TSelection {
    int Anchor = 0, Moving = 0, Stno = 0, Edno = 0;
    bool Recolour = false;  // the cells are to be recoloured from anchor and moving end
    bool operator==(const TSelection&) const = default;
};
struct TKeyBounds {
    int First = 0;          // first selectable cell (the four-button panel's lower bound)
    int Last = 0;           // last selectable cell
    bool Buttons = false;   // the four-button panel: a plain arrow at the end goes to the lower bound
};
// Left (Right false) or Right; ShiftOnly: Shift and no other modifier held.
TSelection ArrowKey(TSelection S, bool Right, bool ShiftOnly, bool KikanMove, const TKeyBounds& B);
// Shift released, or a drag ended: Stno and Edno the smaller and larger of anchor and moving end.
TSelection Settle(TSelection S);

} // namespace zr::kikan
