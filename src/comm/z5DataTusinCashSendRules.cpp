/*
 * Pure helpers for the sends: which relay folder a send kind uses, and how the overwrite window is
 * laid out for the combination of differences that CompareRelayData found.
 */
#include "comm/z5DataTusinCashSendRules.h"

namespace zr::tusin {

// Kinds 7 and 9 share folder 1; any kind other than 3, 5, 7 or 9 gives 0.
int CashSendFolder(int Kind)
{
    switch (Kind) {
    case 7:
    case 9: return 1;
    case 3: return 2;
    case 5: return 3;
    default: return 0;
    }
}

// Label3 stays visible only in the branches where the password differs. The final else branch
// covers a different period alone.
THikakuLayout RelayCompareLayout(bool PasswordDiffers, bool NameDiffers, bool PeriodDiffers)
{
    THikakuLayout l;
    // All three differences stack seven labels, ending with the period block at 151 to 188, so the
    // buttons drop to 226 and the height to 302.
    if (PasswordDiffers && NameDiffers && PeriodDiffers) {
        l.Tops = {{3, 63}, {4, 87}, {5, 108}, {6, 124}, {7, 151}, {8, 172}, {9, 188}};
        l.ButtonTop = 226;
        l.Height = 302;
    } else if (PasswordDiffers && NameDiffers) {
        l.Hidden = {7, 8, 9};
        l.Tops = {{4, 89}, {5, 110}, {6, 126}};
        l.ButtonTop = 170;
        l.Height = 250;
    } else if (PasswordDiffers) {
        l.Hidden = {4, 5, 6};
        l.Tops = {{7, 89}, {8, 110}, {9, 126}};
        l.ButtonTop = 170;
        l.Height = 250;
    } else if (NameDiffers && PeriodDiffers) {
        l.Hidden = {3};
        l.Tops = {{4, 69}, {5, 90}, {6, 106}, {7, 133}, {8, 154}, {9, 170}};
        l.ButtonTop = 220;
        l.Height = 300;
    } else if (NameDiffers) {
        l.Hidden = {3, 7, 8, 9};
        l.Tops = {{4, 69}, {5, 90}, {6, 106}};
        l.ButtonTop = 150;
        l.Height = 230;
    } else {
        l.Hidden = {3, 4, 5, 6};
        l.Tops = {{7, 69}, {8, 90}, {9, 106}};
        l.ButtonTop = 150;
        l.Height = 230;
    }
    return l;
}

} // namespace zr::tusin
