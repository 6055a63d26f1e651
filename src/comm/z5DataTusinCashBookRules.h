#pragma once
// The cash-book receive's decisions without widgets: which of the three cash-book rows a receive kind
// takes, what stops it before anything is fetched, and the layout of the window that refuses it or
// asks about another company name.
#include <string>
#include <utility>
#include <vector>

namespace zr::tusin {

// The row a cash-book receive of `Kind` (4, 6, 10) takes; -1 when the kind's rows hold nothing.
int CashReceiveRow(int Kind, const bool (&Filled)[3]);

// What a cash-book receive does after comparing the row with the open data set.
enum class TCashReceiveCheck {
    Go,              // nothing differs
    WrongPassword,   // the plain warning, end
    Refuse,          // the refusal window, end
    AskName,         // the master row of another company name: the question, go on after yes
};
TCashReceiveCheck CashReceiveCheck(int Row, bool PasswordDiffers, bool NameDiffers, bool PeriodDiffers);

// The comparison window's layout: which labels it hides, the tops it gives (pixels at 96 dots per
// inch), the buttons' top and its height.
struct THikakuLayout {
    bool Label2Visible = true;
    std::vector<int> Hidden;                  // label numbers hidden
    std::vector<std::pair<int, int>> Tops;    // label number, top
    int ButtonTop = 0;
    int Height = 0;
};
// The refusal window of a receive of `Kind` from `Row` (Label3 is always hidden).
THikakuLayout CashReceiveRefusalLayout(int Kind, int Row, bool NameDiffers, bool PeriodDiffers);
// The question about another company name on the master row.
THikakuLayout CashMasterNameLayout();

} // namespace zr::tusin
