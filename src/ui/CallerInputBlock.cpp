/*
 * Swallows user input to the windows visible at construction for as long as the object lives. The
 * constructor snapshots those windows and installs an application-wide event filter. The filter
 * refuses input events whose target's top-level window is in the snapshot. The destructor removes
 * the filter.
 */
#include "ui/CallerInputBlock.h"

#include <QApplication>
#include <QEvent>

#include <algorithm>

namespace zr {

namespace {

bool IsUserInput(const QEvent& Event) {
    switch (Event.type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::ShortcutOverride:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::InputMethod:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
        return true;
    // Only the window manager's close button; the program's own close() is not spontaneous.
    case QEvent::Close: return Event.spontaneous();
    default: return false;
    }
}

} // namespace

TCallerInputBlock::TCallerInputBlock() {
    // Only windows visible now are recorded, so windows shown later are never blocked.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible())
            callers_.emplace_back(window);
    }
    if (qApp)
        qApp->installEventFilter(this);
}

TCallerInputBlock::~TCallerInputBlock() {
    if (qApp)
        qApp->removeEventFilter(this);
}

bool TCallerInputBlock::Blocks(const QWidget* Widget) const {
    if (!Widget)
        return false;
    const QWidget* window = Widget->window();
    // A deleted caller window reads as null in its QPointer, so it matches no live window.
    return std::any_of(callers_.begin(), callers_.end(), [window](const QPointer<QWidget>& w) { return w == window; });
}

bool TCallerInputBlock::eventFilter(QObject* Watched, QEvent* Event) {
    // Anything else, including painting and programmatic closes, passes to its target untouched.
    if (!Watched->isWidgetType() || !IsUserInput(*Event) || !Blocks(static_cast<QWidget*>(Watched)))
        return false;
    // A refused close keeps the window; an accepted override keeps a shortcut from firing.
    if (Event->type() == QEvent::Close)
        Event->ignore();
    else if (Event->type() == QEvent::ShortcutOverride)
        Event->accept();
    // Returning true stops delivery to the blocked widget.
    return true;
}

} // namespace zr
