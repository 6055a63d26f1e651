/*
 * Sends named keys and header clicks to widgets through QTest.
 */
#include "common/press_key.h"

#include <QHeaderView>
#include <QTest>

#include <stdexcept>

namespace zr::test {

namespace {

Qt::Key keyNamed(const std::string& name) {
    if (name == "Esc")
        return Qt::Key_Escape;
    if (name == "Return")
        return Qt::Key_Return;
    if (name == "Space")
        return Qt::Key_Space;
    if (name == "Tab")
        return Qt::Key_Tab;
    // F1 to F12 only. A name like F13 throws below, and one like Fx throws from stoi itself.
    if (name.size() >= 2 && name[0] == 'F') {
        const int n = std::stoi(name.substr(1));
        if (n >= 1 && n <= 12)
            return static_cast<Qt::Key>(Qt::Key_F1 + n - 1);
    }
    throw std::invalid_argument("no key named " + name);
}

} // namespace

void pressKey(QWidget& form, const std::string& name, Qt::KeyboardModifiers modifiers) {
    QWidget* target = form.focusWidget();
    // Keys go to the focused child when it is in this form's window, and otherwise to the form.
    if (!target || target->window() != form.window())
        target = &form;
    QTest::keyClick(target, keyNamed(name), modifiers);
}

void clickSection(QHeaderView& header, int section) {
    // Clicked at the middle of the section, in the viewport's coordinates.
    QTest::mouseClick(header.viewport(), Qt::LeftButton, {},
                      QPoint(header.sectionViewportPosition(section) + header.sectionSize(section) / 2,
                             header.height() / 2));
}

} // namespace zr::test
