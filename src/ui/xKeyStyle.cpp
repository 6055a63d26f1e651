/*
 * Turns Enter and the arrow keys into focus movement between the controls of a window.
 * HandleKeyStyle maps the key with KeyStyleOf and checks it against the control's style set. It
 * then calls MoveFocus, which walks the Qt focus chain to the next widget that Tab would reach and
 * gives it focus through FocusByKey.
 */
#include "ui/xKeyStyle.h"

#include <QKeyEvent>
#include <QWidget>

namespace zr {

int KeyStyleOf(int qtKey) {
    switch (qtKey) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return ksEnter;
    case Qt::Key_Left: return ksLeft;
    case Qt::Key_Up: return ksUp;
    case Qt::Key_Right: return ksRight;
    case Qt::Key_Down: return ksDown;
    default: return -1;
    }
}

namespace {

bool takesTabFocus(QWidget* w, QWidget* window) {
    // A widget that has a focus proxy is skipped; only a widget that takes the focus itself is a
    // target.
    return w->window() == window && (w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(window) &&
           w->isEnabled() && !w->focusProxy();
}

} // namespace

bool MoveFocus(QWidget* from, bool next) {
    if (!from)
        return false;
    QWidget* window = from->window();
    // A composite control (a combo box's editor) moves as its owner.
    QWidget* start = from;
    // An editor that is its parent's focus proxy is replaced by that parent, so the search starts
    // after the composite control as a whole.
    while (start->parentWidget() && start->parentWidget()->focusProxy() == start)
        start = start->parentWidget();
    QWidget* w = start;
    for (;;) {
        w = next ? w->nextInFocusChain() : w->previousInFocusChain();
        // Coming back round to the start means no other widget qualifies.
        if (!w || w == start)
            return false;
        if (takesTabFocus(w, window)) {
            FocusByKey(w, next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
}

void FocusByKey(QWidget* To, Qt::FocusReason Reason) {
    if (!To)
        return;
    // Qt marks a window for focus frames only on the Tab key itself; Enter and the arrows move the
    // focus the same way here.
    To->window()->setAttribute(Qt::WA_KeyboardFocusChange);
    To->setFocus(Reason);
    To->update();
}

bool HandleKeyStyle(QWidget* control, QKeyEvent* event, TKeyStyles styles, bool arrowsAllowed) {
    const int style = KeyStyleOf(event->key());
    if (style < 0 || !styles.has(static_cast<TKeyStyle>(style)))
        return false;
    // Enter moves on whatever arrowsAllowed and the modifiers say, and it is consumed even when no
    // control took the focus.
    if (style == ksEnter) {
        MoveFocus(control, true);
        event->accept();
        return true;
    }
    if (!arrowsAllowed)
        return false;
    if (event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier))
        return false;
    MoveFocus(control, style == ksRight || style == ksDown);
    event->accept();
    return true;
}

} // namespace zr
