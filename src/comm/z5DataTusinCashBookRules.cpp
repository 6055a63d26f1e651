/*
 * Pure decisions for the cash-book receive, taking flags and returning values: CashBookReceive
 * first asks CashReceiveRow for the row, then CashReceiveCheck for the outcome of the comparison,
 * and then one of the two layouts for the window it shows. The send rules reuse THikakuLayout.
 */
#include "comm/z5DataTusinCashBookRules.h"

namespace zr::tusin {

// Kind 4 takes only row 0; every other kind prefers row 2 over row 1. With Filled {true, false,
// true}, kind 10 gives 2 and kind 4 gives 0.
int CashReceiveRow(int Kind, const bool (&Filled)[3])
{
    if (Kind == 4)
        return Filled[0] ? 0 : -1;
    return Filled[2] ? 2 : Filled[1] ? 1 : -1;
}

// The password is checked first. The master row refuses only for a different period and asks about
// a different name; the other rows refuse for either difference.
TCashReceiveCheck CashReceiveCheck(int Row, bool PasswordDiffers, bool NameDiffers, bool PeriodDiffers)
{
    if (PasswordDiffers)
        return TCashReceiveCheck::WrongPassword;
    if (Row == 2) {
        if (PeriodDiffers)
            return TCashReceiveCheck::Refuse;
        return NameDiffers ? TCashReceiveCheck::AskName : TCashReceiveCheck::Go;
    }
    return NameDiffers || PeriodDiffers ? TCashReceiveCheck::Refuse : TCashReceiveCheck::Go;
}

THikakuLayout CashReceiveRefusalLayout(int Kind, int Row, bool NameDiffers, bool PeriodDiffers)
{
    // On the master row a different name was already asked about or never reaches a refusal, so
    // only the period is shown there.
    const bool name = Row != 2 && NameDiffers;
    const bool period = Row == 2 || PeriodDiffers;
    // The master row's period and every refusal of the automatic kind 6 keep the second line.
    const bool full = Row == 2 || Kind == 6;
    THikakuLayout l;
    l.Label2Visible = full;
    if (!name)
        l.Hidden = {4, 5, 6};
    if (!period)
        l.Hidden = {7, 8, 9};
    if (name && period) {
        // With both blocks and full, the name labels sit at 69, 90 and 106 and the period labels
        // at 133, 154 and 170, with buttons at 220 and height 300.
        const int first = full ? 69 : 39;
        l.Tops = {{4, first}, {5, first + 21}, {6, first + 37}, {7, first + 64}, {8, first + 85}, {9, first + 101}};
        l.ButtonTop = full ? 220 : 190;
        l.Height = full ? 300 : 270;
        return l;
    }
    // One block, not full (for example kind 4, row 0, name only): labels 4 to 6 at 49, 70 and 86,
    // buttons at 130, height 210.
    const int first = full ? 69 : 49;
    const int label = name ? 4 : 7;
    l.Tops = {{label, first}, {label + 1, first + 21}, {label + 2, first + 37}};
    l.ButtonTop = full ? 150 : 130;
    l.Height = full ? 230 : 210;
    return l;
}

// Hides Label3 and the period labels; its geometry matches the single-block refusal without the
// second line.
THikakuLayout CashMasterNameLayout()
{
    THikakuLayout l;
    l.Label2Visible = false;
    l.Hidden = {3, 7, 8, 9};
    l.Tops = {{4, 49}, {5, 70}, {6, 86}};
    l.ButtonTop = 130;
    l.Height = 210;
    return l;
}

} // namespace zr::tusin
