#pragma once
// TxComboBox: a combo box that moves through the dialog with Enter and the arrows (only while its list
// is closed) and, with KeyLen set, picks its item by the code typed at the start of the text
// ("01:現金" is found by typing "01"): the typed key stays as the text until the control is left,
// and then the item found becomes the selection.
#include "ui/xKeyStyle.h"

#include <QComboBox>

#include <string>

namespace zr {

class TxComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit TxComboBox(QWidget* parent = nullptr);

    TKeyStyles KeyStyles = DefaultKeyStyles;
    int DropDownWidth = 0; // width of the open list; 0: the control's width
    int KeyLen = 0;        // > 0: key-prefix selection over the first KeyLen characters
    std::string KeyTerm = ":";

    // The remembered item (the one the typed key found); −1 before the first entry.
    int RememberedIndex() const { return remembered_; }
    // Setting the item from code also remembers it.
    void SetItemIndex(int index);

    // The key part of a text: the text before the first KeyTerm within the first KeyLen characters,
    // trimmed.
    static std::string KeyPart(const std::string& text, int keyLen, const std::string& keyTerm);

    void showPopup() override;
    void hidePopup() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void KeyChanged(const QString& text);
    bool listOpen() const;
    void dropCompleter();

    int remembered_ = -1;
    bool popupOpen_ = false;
    bool inChange_ = false;
};

} // namespace zr
