#pragma once
// The cash-book and master sends' decisions without widgets: the relay folder of a send kind and the
// layout of the window that asks before a send overwrites another company's or period's data.
#include "comm/z5DataTusinCashBookRules.h"

namespace zr::tusin {

// The cash-book folder (1 "/01", 2 "/02", 3 "/03") a send of `Kind` (3, 5, 7, 9) goes into; 0 for
// another kind.
int CashSendFolder(int Kind);

// The overwrite question's layout when some of password, company name and period differ (not all
// equal, and not the password alone, which asks with a plain box).
THikakuLayout RelayCompareLayout(bool PasswordDiffers, bool NameDiffers, bool PeriodDiffers);

} // namespace zr::tusin
