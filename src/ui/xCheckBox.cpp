#include "ui/xCheckBox.h"

#include <QKeyEvent>

namespace zr {

void TxCheckBox::keyPressEvent(QKeyEvent* event) {
    // Keys whose style is set move the focus; the rest behave as in a plain check box.
    if (!HandleKeyStyle(this, event, KeyStyles))
        QCheckBox::keyPressEvent(event);
}

} // namespace zr
