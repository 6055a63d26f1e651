/*
 * Gives the framework's dialogs their modal results, key handling and placement. Esc and Enter are
 * swallowed on press and recorded in pressedKey_, then acted on in keyUp when they come up. The
 * release reaches keyUp either through keyReleaseEvent or through the filter that showEvent
 * installs on each child, since a control may see the release first. showEvent also fixes the size
 * (unless the form fixed it already) and centres the form, and hideEvent undoes only the fixing
 * that showEvent did. The rest of the file holds the program-wide cursor and the string and colour
 * conversions.
 */
#include "ui/z5PlainForm.h"

#include "platform/system_colors.h"
#include "ui/xKeyStyle.h"

#include <QAbstractButton>
#include <QApplication>
#include <QColor>
#include <QCursor>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>

namespace zr {

// The framework's boxes and small dialogs have a dialog border: title, system menu and close box.
TPlainForm::TPlainForm(QWidget* parent) : QDialog(parent) {
    // No minimise or maximise buttons: with CustomizeWindowHint set, only the hints listed apply.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
}

void TPlainForm::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    // Only a size that showEvent fixed is released, so a form that fixed its own size keeps it.
    if (fixedWhileShown_ && !event->spontaneous()) {
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        fixedWhileShown_ = false;
    }
}

// Calls done with the cancel result instead of QDialog::reject, which would end the run with 0.
void TPlainForm::reject() { done(mrCancel); }

void TPlainForm::setModalResult(int result) {
    setResult(result);
    // mrNone only records the result, and the run goes on.
    if (result != mrNone)
        done(result);
}

void TPlainForm::noAutoDefaultButtons() {
    for (QPushButton* b : findChildren<QPushButton*>()) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
}

void TPlainForm::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter) {
        // The key is swallowed so that QDialog neither rejects on the press nor clicks a default
        // button. Auto-repeats leave the record alone.
        if (!event->isAutoRepeat())
            pressedKey_ = key;
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TPlainForm::keyReleaseEvent(QKeyEvent* event) {
    if (!keyUp(event))
        QDialog::keyReleaseEvent(event);
}

bool TPlainForm::eventFilter(QObject* watched, QEvent* event) {
    // Releases on the form itself are left to keyReleaseEvent, so each release is handled once.
    if (event->type() == QEvent::KeyRelease && watched != this && watched->isWidgetType() &&
        keyUp(static_cast<QKeyEvent*>(event)))
        return true;
    return QDialog::eventFilter(watched, event);
}

bool TPlainForm::keyUp(QKeyEvent* event) {
    const int key = event->key();
    if (key != Qt::Key_Escape && key != Qt::Key_Return && key != Qt::Key_Enter)
        return false;
    event->accept();
    if (event->isAutoRepeat() || key != pressedKey_)
        return true; // the press went to another window (the one that opened us, or a box we opened)
    // The record is cleared before acting, so one press acts only once.
    pressedKey_ = 0;
    if (key == Qt::Key_Escape) {
        reject();
        return true;
    }
    // Enter clicks a focused push button only if it is enabled and visible. Any other control
    // first tries MoveFocus, then the next child in tab order.
    QWidget* focus = focusWidget();
    if (auto* button = qobject_cast<QPushButton*>(focus)) {
        if (button->isEnabled() && button->isVisible())
            button->click();
        return true;
    }
    if (focus && MoveFocus(focus, true))
        return true;
    if (focus)
        focusNextChild();
    return true;
}

void TPlainForm::showEvent(QShowEvent* event) {
    // A dialog border offers no resizing and so no maximise: fixed at its size while it is shown.
    if (!event->spontaneous() && minimumSize() != maximumSize()) {
        setFixedSize(size());
        fixedWhileShown_ = true;
    }
    noAutoDefaultButtons();
    // The filters are installed on every show, so they also reach controls created after
    // construction.
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);
    // These forms are worked by keys: the focused control shows its focus frame from the start, not only
    // after the first Tab (Qt draws it once the keyboard has moved the focus in the window).
    setAttribute(Qt::WA_KeyboardFocusChange);
    QScreen* screen = nullptr;
    QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
    switch (position_) {
    case poScreenCenter:
    case poDesktopCenter: screen = this->screen(); break;
    case poMainFormCenter:
    case poOwnerFormCenter:
        // With no visible owner the form centres on its screen. For example, an owner frame at
        // (100, 100), 800 by 600, puts a 530 by 150 form at (235, 325).
        if (owner && owner->isVisible()) {
            const QRect r = owner->frameGeometry();
            move(r.x() + (r.width() - width()) / 2, r.y() + (r.height() - height()) / 2);
        } else {
            screen = this->screen();
        }
        break;
    default: break;
    }
    if (screen) {
        const QRect r = screen->availableGeometry();
        move(r.x() + (r.width() - width()) / 2, r.y() + (r.height() - height()) / 2);
    }
    QDialog::showEvent(event);
}

bool ScreenCursorIsHourglass() {
    const QCursor* c = QApplication::overrideCursor();
    return c && c->shape() == Qt::WaitCursor;
}

void SetScreenCursorHourglass() {
    if (QApplication::overrideCursor())
        QApplication::changeOverrideCursor(Qt::WaitCursor);
    else
        QApplication::setOverrideCursor(Qt::WaitCursor);
}

void SetScreenCursorDefault() {
    // Pops every stacked override, however many there are.
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

QColor toQColor(TColor c) { return ColorToQColor(c); }

// The explicit length keeps embedded NUL bytes.
QString qs(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
std::string ss(const QString& s) { return s.toUtf8().toStdString(); }

std::pair<QString, QString> splitHint(const QString& hint) {
    const qsizetype bar = hint.indexOf(u'|');
    if (bar < 0)
        return {hint, hint};
    // Splits at the first bar only: "a|b|c" gives "a" and "b|c".
    return {hint.left(bar), hint.mid(bar + 1)};
}

} // namespace zr
