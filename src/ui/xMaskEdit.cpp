/*
 * Translates form-style edit masks into Qt input masks and applies them to a line edit.
 * TranslateEditMask rewrites the mask one character at a time into Qt's codes and carries the
 * blank character over. SetEditMask keeps the untranslated mask for EditMask() and installs the
 * translated one. Keys go first to HandleKeyStyle.
 */
#include "ui/xMaskEdit.h"

#include <QKeyEvent>

namespace zr {

// Example: "!99/99/00;1;_" drops '!', turns each 9 into 0 and each 0 into 9, keeps '/' and adds
// the blank, giving "00/00/99;_". An empty mask gives an empty Qt mask, which switches masking
// off.
std::string TranslateEditMask(const std::string& editMask) {
    if (editMask.empty())
        return {};
    // The mask, then its two optional fields.
    std::string mask = editMask, blank = "_"; // the blank shown when the mask names none
    // Only the mask and the third field are used. The save-literals field is skipped, and an empty
    // third field keeps "_".
    const auto semi = editMask.find(';');
    if (semi != std::string::npos) {
        mask = editMask.substr(0, semi);
        const auto semi2 = editMask.find(';', semi + 1);
        if (semi2 != std::string::npos && semi2 + 1 < editMask.size())
            blank = editMask.substr(semi2 + 1, 1);
    }
    static const std::string qtSpecial = "AaNnXx90DdHhBb#><!\\;[]{}";
    // Writes c as a literal, escaping it when Qt would read it as a mask code.
    auto literal = [&](std::string& out, char c) {
        if (qtSpecial.find(c) != std::string::npos)
            out += '\\';
        out += c;
    };
    std::string out;
    for (std::size_t i = 0; i < mask.size(); ++i) {
        const char c = mask[i];
        switch (c) {
        case '0': out += '9'; break;
        case '9': out += '0'; break;
        case '#': out += '#'; break;
        case 'L': out += 'A'; break;
        case 'l': out += 'a'; break;
        case 'A': out += 'N'; break;
        case 'a': out += 'n'; break;
        case 'C': out += 'X'; break;
        case 'c': out += 'x'; break;
        case '>': out += '>'; break;
        case '<':
            if (i + 1 < mask.size() && mask[i + 1] == '>') {
                out += '!';
                ++i;
            } else {
                out += '<';
            }
            break;
        case '!': break;
        case '_': out += ' '; break;
        case '\\':
            // A trailing backslash with nothing after it is dropped.
            if (i + 1 < mask.size())
                literal(out, mask[++i]);
            break;
        default:
            if (static_cast<unsigned char>(c) >= 0x80) {
                out += c; // a byte of a multi-byte literal
            } else {
                literal(out, c);
            }
        }
    }
    // The blank is added only when it is not a space, because a space is already Qt's default
    // blank.
    if (!blank.empty() && blank != " ")
        out += ";" + blank;
    return out;
}

void TxMaskEdit::SetEditMask(const std::string& mask) {
    editMask_ = mask;
    setInputMask(QString::fromStdString(TranslateEditMask(mask)));
}

void TxMaskEdit::keyPressEvent(QKeyEvent* event) {
    // QLineEdit handles the key only when HandleKeyStyle has not taken it.
    if (!HandleKeyStyle(this, event, KeyStyles))
        QLineEdit::keyPressEvent(event);
}

} // namespace zr
