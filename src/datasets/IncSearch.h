#pragma once
// The incremental search by data code that both data lists offer: which key stands for which
// character, how the timer's interval grows with each key, and which row the typed text finds.
#include <string>

class QTimer;
class QWidget;

namespace zr {
class TPerfectGrid;
class TxEdit;
}

namespace zr::incsearch {

// The character a key stands for, 0 for a key the search ignores: digits, capital letters, the pad's
// digits and operators and the punctuation of the keyboard's right half.
char SearchCharOf(int Key);

// The timer's interval after one more key: 500 ms after the first, 1000 ms after later ones.
int NextInterval(int Current);

// The first row after Current (then from the top up to Current) whose text in CodeCol begins with
// Text, ASCII case ignored; -1 when none. With SkipHidden, rows the grid does not show are passed over.
int FindRow(const TPerfectGrid& Grid, int CodeCol, int Current, const std::string& Text, bool SkipHidden);

// The parts of a list dialog that take part in the search.
struct Parts {
    QWidget* Form;          // the dialog the echo box is placed in
    TPerfectGrid* Grid;
    TxEdit* Echo;           // shows the first eight characters typed
    QTimer* Timer;
    std::string& Text;      // what has been typed since the last search
};

// A key typed on the list: a search character is taken (Key := 0), added to Text, echoed and the
// timer started again.
void KeyDown(Parts P, int& Key);
// The timer: while the list is active the typed code is looked for from the current row on, then the
// search ends.
void Run(Parts P, int CodeCol, bool ListActive, bool SkipHidden);

} // namespace zr::incsearch
