/*
 * Pure rules for the period strips, with no widget access. A closing day and dates go through the
 * uAccDateCmp helpers; the number of months from the period start then decides a cell index. An
 * invalid closing day adds one to the Beeps counter and passes the date through unchanged.
 * SetKikan16, SetKikan12 and SetKikan4 build the state each panel applies. ArrangeCells, SnapWidth
 * and HitCell cover geometry, CellColours covers painting, and ArrowKey and Settle cover keyboard
 * selection.
 */
#include "ui/xKikanPanelRules.h"

#include "data/uAccDateCmp.h"

#include <algorithm>

namespace zr::kikan {

bool ClosingDayValid(int ClosingDay) { return (ClosingDay >= 1 && ClosingDay <= 28) || ClosingDay == kMonthEnd; }

TDate AddMonths(TDate D, int N) { return uAccDateCmp::IncMonthEx(N, D); }

// Beeps may be null. In that case an invalid day is only passed through.
TDate ClosingDate(int Offset, int ClosingDay, TDate D, int* Beeps) {
    if (!ClosingDayValid(ClosingDay)) {
        if (Beeps)
            ++*Beeps;
        return D;
    }
    return uAccDateCmp::GetSimeDate(Offset, ClosingDay, D);
}

// The whole-month distance between the two closing months. Example: from a closing in month 4 to
// one in month 3 of the next year gives 12 − 1 = 11.
int MonthDifference(int ClosingDay, TDate From, TDate To, int* Beeps) {
    const date::YMD a = date::decode(ClosingDate(0, ClosingDay, From, Beeps));
    const date::YMD b = date::decode(ClosingDate(0, ClosingDay, To, Beeps));
    return (b.year - a.year) * 12 + (b.month - a.month);
}

int CellIndexOf16(int ClosingDay, TDate From, TDate To, int* Beeps) {
    const int e = MonthDifference(ClosingDay, From, To, Beeps);
    // Months 12-14 would land on cells 16-18, past the strip: they stop at the settlement cell too.
    if (e >= 0 && e <= 11)
        return e + e / 3;
    return kSettlementCell;
}

int CellIndexOf12(int ClosingDay, TDate From, TDate To, int* Beeps) {
    const int e = MonthDifference(ClosingDay, From, To, Beeps);
    // Anything outside 0..11, including a negative count, goes to the last cell.
    return e >= 0 && e <= 11 ? e : 11;
}

TPeriod CalendarYear(int Year) {
    return {kMonthEnd, date::encode(Year, 1, 1), date::encode(Year, 12, 31), date::encode(Year, 1, 1)};
}

namespace {
// blank removes the caption as well; closed keeps it.
void blank(TCellState& c) {
    c.Enabled = false;
    c.Caption.clear();
    c.Back = clBtnFace;
    c.Font = clWindowText;
}
void closed(TCellState& c) {
    c.Enabled = false;
    c.Back = clBtnFace;
    c.Font = clWindowText;
}
std::vector<TCellState> freshCells(int Count, TSelectionColours C) {
    // Code −1, enabled and visible, in the selection colours.
    return std::vector<TCellState>(static_cast<std::size_t>(Count), TCellState{{}, -1, true, true, C.Back, C.Font});
}
std::string monthOf(TDate D) { return std::to_string(date::monthOf(D)); }
} // namespace

TKikanState SetKikan16(const TPeriod& P, bool KikanMove, bool Kessan, TSelectionColours C) {
    TKikanState st;
    const int c = CellIndexOf16(P.ClosingDay, P.Start, P.End, &st.Beeps);
    // c is the cell of the last closing month. With the settlement, the bound reaches the cell
    // after it, never past kSettlementCell.
    st.LastSelectable = Kessan ? std::min(c + 1, kSettlementCell) : c;
    // L is the cell right after the last month; the settlement "決" goes there.
    const int L = c + 1;
    st.LastNo = L;
    const int s = CellIndexOf16(P.ClosingDay, P.Start, P.Entry, &st.Beeps);
    st.FirstSelectable = s;
    st.Stno = s;
    st.Edno = KikanMove ? st.LastSelectable : s;

    st.Cells = freshCells(kCells16, C);
    for (int j = 0; j < s; ++j)
        closed(st.Cells[j]);
    for (int j = 0; j <= L && j < kCells16; ++j) {
        TCellState& cell = st.Cells[j];
        // The offset skips one month for every fourth cell. Cells 4 and 5 take months 3 and 4. For
        // mark cells the date is computed but not shown.
        const TDate d = ClosingDate(j - j / 4, P.ClosingDay, P.Start, &st.Beeps);
        // L is tested first, so a short period puts "決" on the cell after its last month. Example:
        // 6 months give c = 6 and L = 7, and cell 7 shows "決" rather than a mark.
        if (j == L) {
            cell.Caption = "決";
            cell.Code = kSettlementCell;
        } else if (j == 3 || j == 7 || j == 11) {
            cell.Caption = "・";
            cell.Code = j;
        } else if (j == kSettlementCell) {
            cell.Caption = "決";
            cell.Code = j;
        } else {
            cell.Caption = monthOf(d);
            cell.Code = j;
        }
    }
    // Without the settlement the "決" cell just made is blanked again.
    for (int j = Kessan ? L + 1 : L; j < kCells16; ++j)
        blank(st.Cells[j]);
    return st;
}

// Maps a 12-cell index to its 16-cell position. Cell 3 becomes 4 and cell 11 becomes 14.
int Code12(int Cell) { return Cell + Cell / 3; }

TKikanState SetKikan12(const TPeriod& P, bool KikanMove, TSelectionColours C) {
    TKikanState st;
    const int c = CellIndexOf12(P.ClosingDay, P.Start, P.End, &st.Beeps);
    st.LastSelectable = c;
    st.LastNo = c;
    const int s = CellIndexOf12(P.ClosingDay, P.Start, P.Entry, &st.Beeps);
    st.FirstSelectable = s;
    st.Stno = s;
    st.Edno = KikanMove ? c : s;

    st.Cells = freshCells(kCells12, C);
    for (int j = 0; j < kCells12; ++j)
        st.Cells[j].Code = Code12(j);
    for (int j = 0; j < s; ++j)
        closed(st.Cells[j]);
    for (int j = 0; j <= c; ++j)
        st.Cells[j].Caption = monthOf(ClosingDate(j, P.ClosingDay, P.Start, &st.Beeps));
    for (int j = c + 1; j < kCells12; ++j)
        blank(st.Cells[j]);
    return st;
}

std::vector<TCellState> Buttons4(int BtnCnt) {
    std::vector<TCellState> cells(kCells4);
    // Only two half-year captions; the last two buttons are hidden.
    const char* const two[] = {"上", "下", "", ""};
    const char* const four[] = {"1", "2", "3", "4"};
    for (int i = 0; i < kCells4; ++i) {
        // Any count other than 2 gets the digits.
        cells[i].Caption = BtnCnt == 2 ? two[i] : four[i];
        cells[i].Visible = i < BtnCnt;
    }
    return cells;
}

TKikanState SetKikan4(const TPeriod& P, int BtnCnt, bool KikanMove, std::vector<TCellState> Cells,
                      TSelectionColours C) {
    TKikanState st;
    const int c = CellIndexOf12(P.ClosingDay, P.Start, P.Entry, &st.Beeps);
    const int e = CellIndexOf12(P.ClosingDay, P.Start, P.End, &st.Beeps);
    st.Cells = std::move(Cells);
    st.Cells.resize(kCells4);
    for (int i = 0; i < BtnCnt; ++i) {
        st.Cells[i].Visible = true;
        closed(st.Cells[i]);
    }
    if (BtnCnt == 2) {
        // Month indices 0..5 fall in the first half.
        st.Stno = c < 6 ? 0 : 1;
        st.Edno = e < 6 ? 0 : 1;
    } else {
        // Example: an entry at month 4 gives button 1, and an end at month 11 gives button 3.
        st.Stno = c / 3;
        st.Edno = e / 3;
    }
    // Buttons are enabled from entry to end before Edno collapses, so later buttons stay clickable
    // without KikanMove.
    for (int i = st.Stno; i <= st.Edno; ++i)
        st.Cells[i].Enabled = true;
    if (!KikanMove)
        st.Edno = st.Stno;
    for (int i = st.Stno; i <= st.Edno; ++i) {
        st.Cells[i].Back = C.Back;
        st.Cells[i].Font = C.Font;
    }
    // The keys stop at the entry start's button.
    st.FirstSelectable = st.Stno;
    st.LastSelectable = BtnCnt - 1;
    return st;
}

std::vector<TCellBox> ArrangeCells(int Count, int Width, int Height) {
    std::vector<TCellBox> boxes(static_cast<std::size_t>(std::max(Count, 0)));
    if (Count <= 0)
        return boxes;
    // Example: Count 4 and Width 85 give w = 19 and spare = 85 − 84 = 1. Cell 0 is 20 wide, and
    // cells 1 to 3 start one pixel later.
    const int w = (Width - 8) / Count;
    int spare = Width - (Count * w + 8);
    const int h = Height - 6;
    int extra = 0;
    for (int i = 0; i < Count; ++i) {
        TCellBox& b = boxes[i];
        // Hit boxes leave out the 4 px border that X includes. The left edge shifts with the spare
        // pixels, but the right edge does not.
        b.Hit = {i * w + extra, 3, i * w + w, h + 3};
        b.X = 4 + i * w + extra;
        b.Y = 3;
        // spare is read before it is decremented, so the first `spare` cells each take one extra
        // pixel.
        b.Width = spare > 0 ? w + 1 : w;
        b.Height = h;
        if (spare > 0) {
            --spare;
            ++extra;
        }
    }
    return boxes;
}

// Example: 4 cells and width 85 give 84. With no cells the width is returned unchanged.
int SnapWidth(int Count, int Width) { return Count > 0 ? Count * ((Width - 8) / Count) + 8 : Width; }

int HitCell(const std::vector<TCellBox>& Boxes, int Anchor, int X, int Y) {
    if (Anchor < 0 || Anchor >= static_cast<int>(Boxes.size()))
        return -1;
    // X is relative to the anchor cell. Adding the anchor's hit left edge turns it into a strip
    // position.
    const int px = X + Boxes[Anchor].Hit.Left;
    for (std::size_t i = 0; i < Boxes.size(); ++i)
        if (Boxes[i].Hit.Contains(px, Y))
            return static_cast<int>(i);
    return -1;
}

TColourPair CellColours(const TPaintState& S, int Cell) {
    const bool inside = S.From <= Cell && Cell <= S.To;
    if (!S.PanelEnabled)
        return {inside ? S.Disabled : clBtnFace, clGray};
    if (inside)
        return {S.Back, S.Font};
    // Closed months are cells 0 to KakuteiMNo − 1. Example: KakuteiMNo 3 marks cells 0, 1 and 2.
    if (S.KakuteiMode && Cell <= S.KakuteiMNo - 1)
        return {S.KakuteiBack, S.KakuteiFont};
    // Cells outside every case get a default TColourPair.
    return {};
}

TSelection ArrowKey(TSelection S, bool Right, bool ShiftOnly, bool KikanMove, const TKeyBounds& B) {
    const int step = Right ? 1 : -1;
    if (KikanMove && ShiftOnly) {
        // Shift moves only the moving end within First..Last. At the edge nothing changes and
        // nothing is repainted.
        const bool room = Right ? S.Moving < B.Last : S.Moving > B.First;
        if (!room) {
            S.Recolour = false;
            return S;
        }
        S.Moving += step;
        S.Stno = S.Anchor;
        S.Edno = S.Moving;
        S.Recolour = true;
        return S;
    }
    const bool room = Right ? S.Anchor < B.Last : S.Anchor > B.First;
    // Without Shift, a one-cell selection steps from the anchor. At the edge, a button strip goes
    // back to First.
    S.Recolour = room || B.Buttons;
    if (room)
        S.Anchor = S.Moving = S.Anchor + step;
    else if (B.Buttons)
        S.Anchor = S.Moving = B.First;
    S.Stno = S.Anchor;
    S.Edno = S.Moving;
    return S;
}

TSelection Settle(TSelection S) {
    S.Stno = std::min(S.Anchor, S.Moving);
    S.Edno = std::max(S.Anchor, S.Moving);
    S.Recolour = false;
    return S;
}

} // namespace zr::kikan
