/*
 * Turns keys typed on a data list into a short code text and, once the timer fires, moves the
 * grid's current row to the next row whose code begins with that text. KeyDown collects characters
 * into the caller's Text, shows them in the echo box and restarts the timer with an interval from
 * NextInterval. Run, called from the timer, searches through FindRow, then empties Text, hides the
 * echo and sets the interval back to 0, so the next first key starts again at 500 ms. Text is the
 * state the two calls share.
 */
#include "datasets/IncSearch.h"

#include "datasets/DataSentakuListCtlText.h"
#include "ui/PerfectGrid.h"
#include "ui/xEdit.h"

#include <QTimer>
#include <Qt>

#include <algorithm>

namespace zr::incsearch {

using catalogue::upperAscii;

char SearchCharOf(int Key) {
    // Qt's key codes for digits and capital letters equal their ASCII codes, so the key itself is
    // the character; the listed symbol keys are returned the same way.
    if ((Key >= Qt::Key_0 && Key <= Qt::Key_9) || (Key >= Qt::Key_A && Key <= Qt::Key_Z))
        return static_cast<char>(Key);
    switch (Key) {
    case Qt::Key_Asterisk:
    case Qt::Key_Plus:
    case Qt::Key_Comma:
    case Qt::Key_Minus:
    case Qt::Key_Period:
    case Qt::Key_Slash:
    case Qt::Key_Colon:
    case Qt::Key_Semicolon:
    case Qt::Key_At:
    case Qt::Key_BracketLeft:
    case Qt::Key_Backslash:
    case Qt::Key_BracketRight:
    case Qt::Key_AsciiCircum:
    case Qt::Key_Underscore:
    case Qt::Key_QuoteLeft: return static_cast<char>(Key);
    default: return 0;
    }
}

int NextInterval(int Current) {
    int interval = Current;
    // From 0 the interval goes to 500, from 500 to 1000, and from 1000 to 1500, which the cap cuts
    // back to 1000.
    if (interval < 2000)
        interval += 500;
    return std::min(interval, 1000);
}

int FindRow(const TPerfectGrid& g, int CodeCol, int Current, const std::string& Text, bool SkipHidden) {
    if (Text.empty() || g.Rows() <= 0)
        return -1;
    const std::string wanted = upperAscii(Text);
    const int cur = Current < 0 || Current >= g.Rows() ? -1 : Current;
    auto matches = [&](int r) {
        if (SkipHidden && !g.RowShown(r))
            return false;
        const std::string code = g.CellText(r, CodeCol);
        return code.size() >= wanted.size() && upperAscii(code.substr(0, wanted.size())) == wanted;
    };
    for (int r = cur + 1; r < g.Rows(); ++r)
        if (matches(r))
            return r;
    // With no current row (cur -1) the first loop has covered every row and this one covers none.
    for (int r = 0; r <= cur && r < g.Rows(); ++r)
        if (matches(r))
            return r;
    return -1;
}

void KeyDown(Parts P, int& Key) {
    if (P.Grid->Rows() <= 0)
        return;
    const char c = SearchCharOf(Key);
    if (c == 0)
        return;
    Key = 0;
    P.Text += c;
    if (P.Text.size() > 8)
        return;
    const QPoint gridPos = P.Grid->mapTo(P.Form, QPoint(0, 0));
    P.Echo->move(gridPos.x() + P.Grid->width() / 10 + 4, gridPos.y() - 12);
    P.Echo->setText(QString::fromStdString(P.Text));
    P.Echo->setVisible(true);
    P.Echo->raise();
    P.Timer->setInterval(NextInterval(P.Timer->interval()));
    P.Timer->start();
}

void Run(Parts P, int CodeCol, bool ListActive, bool SkipHidden) {
    TPerfectGrid& g = *P.Grid;
    if (ListActive && !P.Text.empty() && g.Rows() > 0) {
        const int cur = g.CurRow() == TPerfectGrid::NoCurrentRow ? -1 : g.CurRow();
        const int found = FindRow(g, CodeCol, cur, P.Text, SkipHidden);
        if (found >= 0) {
            g.SetCurCell(found, 0);
            g.ShowRow(found);
        }
    }
    P.Timer->stop();
    P.Timer->setInterval(0);
    P.Text.clear();
    P.Echo->clear();
    P.Echo->setVisible(false);
}

} // namespace zr::incsearch
