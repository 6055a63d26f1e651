#pragma once
// TxCheckBox: a check box that moves through the dialog with Enter and the arrows (see xKeyStyle.h).
#include "ui/xKeyStyle.h"

#include <QCheckBox>

namespace zr {

class TxCheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit TxCheckBox(QWidget* parent = nullptr) : QCheckBox(parent) {}
    TKeyStyles KeyStyles = DefaultKeyStyles;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace zr
