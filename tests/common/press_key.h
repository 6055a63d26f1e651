#pragma once
// Presses a key of a form as the operator does: down and up on the control that has the form's focus
// (the form itself when none has), so that the key passes the form's key-up gate and its function-key
// bar. Names are the bar's: "Esc", "F1" … "F12"; "Return", "Space" and "Tab" for the other keys
// a dialog answers.
//
//     pressKey(*box, "F5");
//
// widget<W>(form, name) finds a control of the form by its object name, as the form's resource names
// it; a name the form lacks is an error of the test, not a null pointer to trip over later.
//
//     widget<QComboBox>(*box, "cmbDrive").count();
#include <QObject>
#include <QWidget>

#include <stdexcept>
#include <string>

class QHeaderView;

namespace zr::test {

void pressKey(QWidget& form, const std::string& name, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

// A left click on section Section of a header, as the operator sorts a list.
void clickSection(QHeaderView& header, int section);

template <class W>
W& widget(const QObject& form, const char* name) {
    W* found = form.findChild<W*>(QString::fromLatin1(name));
    if (!found)
        throw std::logic_error(std::string("the form has no control named ") + name);
    return *found;
}

} // namespace zr::test
