/*
 * Keys go first to HandleKeyStyle, and only keys it leaves reach QRadioButton.
 */
#include "ui/xRadioButton.h"

#include <QKeyEvent>

namespace zr {

void TxRadioButton::keyPressEvent(QKeyEvent* event) {
    if (!HandleKeyStyle(this, event, KeyStyles))
        QRadioButton::keyPressEvent(event);
}

} // namespace zr
