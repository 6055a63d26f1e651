#pragma once
// TxRadioButton: a radio button that moves through the dialog with Enter and the arrows.
#include "ui/xKeyStyle.h"

#include <QRadioButton>

namespace zr {

class TxRadioButton : public QRadioButton {
    Q_OBJECT
public:
    explicit TxRadioButton(QWidget* parent = nullptr) : QRadioButton(parent) {}
    TKeyStyles KeyStyles = DefaultKeyStyles;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace zr
