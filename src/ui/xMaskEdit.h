#pragma once
// TxMaskEdit: a masked edit that moves through the dialog with Enter and the arrows. Masks are written
// as the forms' resources write them ("!99/99/00;1;_") and translated to Qt input masks.
#include "ui/xKeyStyle.h"

#include <QLineEdit>

#include <string>

namespace zr {

// Translates an edit mask: "mask;save-literals;blank" with 0 (digit), 9 (digit or blank), # (digit,
// sign or blank), L/l (letter), A/a (letter or digit), C/c (any character; capitals required), > and <
// (case), <> (case off), \ (next character literal), ! (leading blanks kept out: no counterpart, dropped),
// _ (a blank), : and / literals. Every other character is a literal.
std::string TranslateEditMask(const std::string& editMask);

class TxMaskEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TxMaskEdit(QWidget* parent = nullptr) : QLineEdit(parent) {}
    TKeyStyles KeyStyles = DefaultKeyStyles;

    const std::string& EditMask() const { return editMask_; }
    void SetEditMask(const std::string& mask);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::string editMask_;
};

} // namespace zr
