#pragma once
// Presses a key of a form as the operator does: down and up on the control that has the form's focus
// (the form itself when none has), so that the key passes the form's key-up gate and its function-key
// bar. Names are the bar's: "Esc", "F1" … "F12"; "Return", "Space" and "Tab" for the other keys
// a dialog answers.
//
//     pressKey(*box, "F5");
#include <QWidget>

#include <string>

namespace zr::test {

void pressKey(QWidget& form, const std::string& name, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

} // namespace zr::test
