/*
 * Adds key-prefix selection and Enter and arrow movement to a combo box. Typing into the editor
 * runs KeyChanged, which only records in remembered_ the item whose text begins with the typed
 * key. The selection itself is set from remembered_ when the list closes or the control loses
 * focus. inChange_ is raised around every change the code makes itself, so the two signal handlers
 * in the constructor don't treat those changes as typing. popupOpen_ and the view's visibility
 * together tell whether the list is open, and that decides whether Enter and the arrows move the
 * focus.
 */
#include "ui/xComboBox.h"

#include "platform/cp932.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QLineEdit>

namespace zr {

namespace {

// Whether the text begins with a character whose CP932 form starts with a lead byte.
bool startsDoubleByte(const QString& text) {
    if (text.isEmpty())
        return false;
    // A surrogate pair is taken as one character so that it converts whole.
    const int len = text.at(0).isHighSurrogate() && text.size() > 1 ? 2 : 1;
    try {
        const std::string bytes = cp932::fromUtf8(text.left(len).toStdString());
        return !bytes.empty() && cp932::isLeadByte(static_cast<unsigned char>(bytes[0]));
    } catch (const cp932::ConversionError&) {
        // A character CP932 cannot represent counts as double-byte, so no key search runs for it.
        return true;
    }
}

} // namespace

TxComboBox::TxComboBox(QWidget* parent) : QComboBox(parent) {
    // Items are picked by their code here, never by the class library's own completion.
    connect(this, &QComboBox::currentIndexChanged, this, [this](int index) {
        // The negative index from clearing the selection never overwrites the remembered item.
        if (index >= 0 && !inChange_)
            remembered_ = index;
    });
    connect(this, &QComboBox::editTextChanged, this, [this](const QString& text) {
        if (!inChange_)
            KeyChanged(text);
    });
    // NoInsert keeps Enter in the editor from adding the typed text as a new item.
    setInsertPolicy(QComboBox::NoInsert);
}

void TxComboBox::dropCompleter() {
    if (lineEdit() && completer())
        setCompleter(nullptr);
}

std::string TxComboBox::KeyPart(const std::string& text, int keyLen, const std::string& keyTerm) {
    // Example: "01:現金" with KeyLen 4 and KeyTerm ":" takes "01:現" and cuts it before the colon,
    // giving "01". An empty KeyTerm keeps all KeyLen characters.
    const QString head = QString::fromStdString(text).left(keyLen);
    const int at = keyTerm.empty() ? -1 : static_cast<int>(head.indexOf(QString::fromStdString(keyTerm)));
    return (at >= 0 ? head.left(at) : head).trimmed().toStdString();
}

void TxComboBox::SetItemIndex(int index) {
    setCurrentIndex(index);
    if (index >= 0)
        remembered_ = index;
}

bool TxComboBox::listOpen() const { return popupOpen_ || (view() && view()->isVisible()); }

void TxComboBox::KeyChanged(const QString& text) {
    if (KeyLen <= 0)
        return;
    const std::string key = KeyPart(text.toStdString(), KeyLen, KeyTerm);
    if (key.empty())
        return;
    // A key that begins with a double-byte character starts no search, and the current item stays
    // remembered.
    if (startsDoubleByte(text)) {
        remembered_ = currentIndex();
        return;
    }
    // From the current item round to the one before it, the first that begins with the key.
    const QString k = QString::fromStdString(key);
    const int n = count();
    const int start = currentIndex() < 0 ? 0 : currentIndex();
    int found = -1;
    // With 5 items and item 3 current, items 3, 4, 0, 1 and 2 are tried in that order, compared
    // without case.
    for (int i = 0; i < n; ++i) {
        const int at = (start + i) % n;
        if (itemText(at).startsWith(k, Qt::CaseInsensitive)) {
            found = at;
            break;
        }
    }
    inChange_ = true;
    // A found item is only remembered; the current index and the typed text stay as they are until
    // the list closes or the focus leaves.
    if (found >= 0) {
        remembered_ = found;
    } else {
        remembered_ = -1;
        if (isEditable()) {
            const QString typed = k;
            // Clearing the index also clears an editable box's text, so the typed key is written
            // back and the caret is put after it.
            setCurrentIndex(-1);
            setEditText(typed);
            lineEdit()->setCursorPosition(static_cast<int>(typed.size()));
        } else {
            setCurrentIndex(-1);
        }
    }
    inChange_ = false;
    update();
}

void TxComboBox::showPopup() {
    popupOpen_ = true;
    if (DropDownWidth > 0)
        view()->setMinimumWidth(DropDownWidth);
    QComboBox::showPopup();
}

void TxComboBox::hidePopup() {
    QComboBox::hidePopup();
    popupOpen_ = false;
    if (KeyLen <= 0)
        return;
    inChange_ = true;
    // With an item current, or nothing remembered, only the editor's text is reset to the
    // remembered item. With no current item but one remembered, that item is selected again.
    if (currentIndex() >= 0 || remembered_ < 0) {
        if (remembered_ >= 0 && remembered_ < count() && isEditable())
            setEditText(itemText(remembered_));
    } else {
        setCurrentIndex(remembered_);
    }
    inChange_ = false;
}

void TxComboBox::keyPressEvent(QKeyEvent* event) {
    dropCompleter();
    // Enter and the arrows move the focus only while the list is closed; while it is open, the
    // keys are left to the list.
    if (!listOpen() && HandleKeyStyle(this, event, KeyStyles))
        return;
    if (event->key() == Qt::Key_Delete) {
        const bool atStart = !isEditable() || lineEdit()->cursorPosition() == 0;
        // Delete selects the first item when the list is open, the box isn't editable, the caret
        // is at the start or the text is empty; otherwise it deletes text as usual. The key is
        // consumed even when there are no items.
        if (listOpen() || atStart || currentText().isEmpty()) {
            event->accept();
            if (count() > 0) {
                SetItemIndex(0);
                if (isEditable())
                    setEditText(itemText(0));
            }
            return;
        }
    }
    QComboBox::keyPressEvent(event);
}

void TxComboBox::focusInEvent(QFocusEvent* event) {
    dropCompleter();
    QComboBox::focusInEvent(event);
    if (KeyLen > 0)
        remembered_ = currentIndex();
}

void TxComboBox::focusOutEvent(QFocusEvent* event) {
    QComboBox::focusOutEvent(event);
    // Focus moving into the open list must not commit the key, or merely opening the list would
    // select an item.
    if (KeyLen <= 0 || listOpen() || event->reason() == Qt::PopupFocusReason)
        return;
    inChange_ = true;
    // Leaving commits the remembered item, and −1 clears the selection.
    setCurrentIndex(remembered_);
    if (remembered_ >= 0 && isEditable())
        setEditText(itemText(remembered_));
    inChange_ = false;
}

void TxComboBox::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange && isEditable() && hasFocus()) {
        // The caret and selection of the editor survive a change of font.
        QLineEdit* e = lineEdit();
        const int pos = e->cursorPosition(), selStart = e->selectionStart(),
                  selLen = static_cast<int>(e->selectedText().size());
        QComboBox::changeEvent(event);
        // A selection start of −1 means nothing was selected, so only the caret position is
        // restored.
        if (selStart >= 0)
            e->setSelection(selStart, selLen);
        else
            e->setCursorPosition(pos);
        update();
        return;
    }
    QComboBox::changeEvent(event);
}

} // namespace zr
