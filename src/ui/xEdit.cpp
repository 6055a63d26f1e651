/*
 * Extends a line edit with value conversion, reading capture, key-style movement and paste
 * blocking. ParseCurr and CurrToText convert between text and a Currency counted in
 * ten-thousandths, and Curr, SetCurr, Long and SetLong apply them to the shown text. While KanaSw
 * is on, focusInEvent clears reading_ and keyPressEvent appends each printable typed character to
 * it. kana() later turns that reading into katakana and then half-width form, within 1,024 CP932
 * bytes. The paste keys, the right and middle mouse buttons, the context menu and drops are all
 * refused when KillPaste is set and the input method is disabled.
 */
#include "ui/xEdit.h"

#include "platform/cp932.h"

#include <QKeyEvent>

#include <limits>

namespace zr {

namespace {

constexpr std::size_t kReadingBytes = 1024; // the reading's buffer: 1,025 bytes with the closing zero

bool isEditPasteKey(QKeyEvent* e) {
    // Shift+Insert counts whether or not it comes from the keypad, since the keypad modifier is
    // masked out.
    return e->matches(QKeySequence::Paste) ||
           (e->key() == Qt::Key_Insert && (e->modifiers() & ~Qt::KeypadModifier) == Qt::ShiftModifier);
}

// The first characters of a text whose CP932 form has at most n bytes; characters CP932 lacks are left out.
std::string cutBytes(const QString& text, std::size_t n) {
    std::string out;
    std::size_t bytes = 0;
    for (int i = 0; i < text.size();) {
        const int len = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const std::string ch = text.mid(i, len).toStdString();
        i += len;
        std::size_t b = 0;
        try {
            // Characters CP932 cannot encode are skipped without ending the cut, and the first
            // character that would pass n bytes ends it. With n = 3, "アｱア" gives "アｱ": two bytes
            // plus one, and the last ア would make five.
            b = cp932::byteLength(ch);
        } catch (const cp932::ConversionError&) {
            continue;
        }
        if (bytes + b > n)
            break;
        bytes += b;
        out += ch;
    }
    return out;
}

} // namespace

TxEdit::TxEdit(QWidget* parent) : QLineEdit(parent) {}

void TxEdit::SetImeMode(TImeMode mode) {
    imeMode_ = mode;
    // Only imDisable switches the widget's input method off; every other mode leaves it on.
    setAttribute(Qt::WA_InputMethodEnabled, mode != imDisable);
}

// ---- values ----------------------------------------------------------------------------------------
bool TxEdit::ParseCurr(const std::string& text, Currency& out) {
    std::size_t i = 0;
    // Only plain blanks are skipped around the number; a tab or any other character makes it
    // invalid.
    while (i < text.size() && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    // The value is kept in ten-thousandths in a 128-bit integer, so the range checks below cannot
    // overflow themselves.
    __int128 value = 0; // in 1/10000
    int digits = 0, decimals = 0;
    bool point = false, roundUp = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        // A second decimal point stops the digits, and the end-of-text check then fails.
        if (c == '.' && !point) {
            point = true;
            continue;
        }
        if (c < '0' || c > '9')
            break;
        ++digits;
        if (!point) {
            value = value * 10 + (c - '0');
        } else if (decimals < 4) {
            value = value * 10 + (c - '0');
            ++decimals;
        } else if (decimals == 4) {
            roundUp = c >= '5';
            ++decimals;
        }
        if (value > static_cast<__int128>(std::numeric_limits<Currency>::max()) * 10)
            return false;
    }
    while (i < text.size() && text[i] == ' ')
        ++i;
    // A sign or a point alone has no digits and is rejected, as is any character left after the
    // trailing blanks.
    if (digits == 0 || i != text.size())
        return false;
    // Fewer than four decimals are scaled up: "12.345" reads 12345 with three decimals and becomes
    // 123450, that is 12.345.
    for (int d = std::min(decimals, 4); d < 4; ++d)
        value *= 10;
    // Rounding is applied to the magnitude before the sign, so "-1.00005" gives -10001, and halves
    // round away from zero.
    if (roundUp)
        value += 1;
    if (value > std::numeric_limits<Currency>::max())
        return false;
    out = static_cast<Currency>(negative ? -value : value);
    return true;
}

std::string TxEdit::CurrToText(Currency v) {
    const bool negative = v < 0;
    // The magnitude is taken in unsigned arithmetic, so the most negative value converts too.
    unsigned long long a = negative ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
    std::string s = std::to_string(a / 10000);
    unsigned long long frac = a % 10000;
    if (frac) {
        std::string f = std::to_string(frac);
        // The fraction is padded to four digits and its trailing zeros are dropped: 123450 gives
        // 12 and 3450, shown as "12.345", and 5 gives "0.0005".
        f = std::string(4 - f.size(), '0') + f;
        while (!f.empty() && f.back() == '0')
            f.pop_back();
        s += "." + f;
    }
    return negative ? "-" + s : s;
}

Currency TxEdit::Curr() const {
    Currency v = 0;
    return ParseCurr(text().toStdString(), v) ? v : 0;
}

void TxEdit::SetCurr(Currency v) {
    if (v != 0)
        setText(QString::fromStdString(CurrToText(v)));
}

std::int32_t TxEdit::Long() const {
    bool ok = false;
    const QString t = text();
    // Digits with an optional sign and surrounding blanks; a thousands separator makes it no number.
    const int v = t.trimmed().toInt(&ok, 10);
    return ok ? v : 0;
}

void TxEdit::SetLong(std::int32_t v) {
    if (v != 0)
        setText(QString::number(v));
}

// ---- reading -----------------------------------------------------------------------------------------
std::string TxEdit::KatakanaOf(const std::string& text) {
    QString s = QString::fromStdString(text);
    for (QChar& c : s) {
        const char16_t u = c.unicode();
        // Hiragana from ぁ to ゖ and the two hiragana iteration marks lie 0x60 below their katakana,
        // so あ (0x3042) becomes ア (0x30A2). Other characters are kept.
        if ((u >= 0x3041 && u <= 0x3096) || u == 0x309D || u == 0x309E)
            c = QChar(static_cast<char16_t>(u + 0x60));
    }
    return s.toStdString();
}

std::string TxEdit::HalfWidthOf(const std::string& text) {
    static const QString full = QStringLiteral(
        "。「」、・ヲァィゥェォャュョッーアイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホマミムメモヤユヨラリルレロワン゛゜");
    static const QString half = QStringLiteral(
        "｡｢｣､･ｦｧｨｩｪｫｬｭｮｯｰｱｲｳｴｵｶｷｸｹｺｻｼｽｾｿﾀﾁﾂﾃﾄﾅﾆﾇﾈﾉﾊﾋﾌﾍﾎﾏﾐﾑﾒﾓﾔﾕﾖﾗﾘﾙﾚﾛﾜﾝﾞﾟ");
    // Voiced kana split into the plain kana and the sound mark first.
    const QString s = QString::fromStdString(text).normalized(QString::NormalizationForm_D);
    QString out;
    for (QChar c : s) {
        const char16_t u = c.unicode();
        // Both the combining sound marks from the decomposition and the spacing ones become the
        // half-width marks, so ガ gives ｶﾞ.
        if (u == 0x3099 || u == 0x309B) {
            out += QChar(0xFF9E);
        } else if (u == 0x309A || u == 0x309C) {
            out += QChar(0xFF9F);
        } else if (u >= 0xFF01 && u <= 0xFF5E) {
            out += QChar(static_cast<char16_t>(u - 0xFEE0));
        } else if (u == 0x3000) {
            out += QLatin1Char(' ');
        } else if (const int at = full.indexOf(c); at >= 0) {
            out += half.at(at);
        } else {
            out += c;
        }
    }
    // Characters that did not become half-width get their composed form back.
    return out.normalized(QString::NormalizationForm_C).toStdString();
}

std::string TxEdit::kana() {
    // The stored reading itself is replaced by its katakana form, cut to the byte limit. Only the
    // returned value is half-width, and it is cut again after that conversion.
    reading_ = cutBytes(QString::fromStdString(KatakanaOf(reading_)), kReadingBytes);
    return cutBytes(QString::fromStdString(HalfWidthOf(reading_)), kReadingBytes);
}

void TxEdit::SetKana(const std::string& v) {
    if (!v.empty())
        reading_ = v;
}

// ---- keys, focus, mouse --------------------------------------------------------------------------
void TxEdit::keyPressEvent(QKeyEvent* event) {
    if (pasteBlocked() && isEditPasteKey(event)) {
        event->accept();
        return;
    }
    const int style = KeyStyleOf(event->key());
    bool arrowsAllowed = true;
    if (style == ksLeft) {
        // Left leaves only from the start of the text, with nothing or everything selected.
        const bool all = hasSelectedText() && selectedText() == text();
        arrowsAllowed = all || (!hasSelectedText() && cursorPosition() == 0);
    } else if (style == ksRight) {
        // Right leaves only when everything is selected. An empty text counts as fully selected,
        // so Right moves on from an empty field.
        arrowsAllowed = selectedText() == text();
    }
    if (HandleKeyStyle(this, event, KeyStyles, arrowsAllowed))
        return;
    // Keys already used for movement above never reach the reading.
    if (capturing_) {
        // Characters typed with no composition in progress make up the reading.
        for (QChar c : event->text())
            if (c.unicode() >= 32 && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
                reading_ += QString(c).toStdString();
    }
    QLineEdit::keyPressEvent(event);
}

void TxEdit::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    // The caret is placed after the base handler has run, so this placement is the one left in
    // effect.
    switch (CursorPos) {
    case cpAllSel: selectAll(); break;
    case cpLeft: setCursorPosition(0); break;
    case cpRight: setCursorPosition(static_cast<int>(text().size())); break;
    }
    // Each entry starts a fresh reading, and characters are collected only if KanaSw was on at
    // entry.
    reading_.clear();
    capturing_ = KanaSw;
}

void TxEdit::focusOutEvent(QFocusEvent* event) {
    // The reading is kept after leaving, so kana() can still read it.
    capturing_ = false;
    QLineEdit::focusOutEvent(event);
}

void TxEdit::mousePressEvent(QMouseEvent* event) {
    // The right button would open the menu with its paste; the middle one pastes the selection.
    if (pasteBlocked() && (event->button() == Qt::RightButton || event->button() == Qt::MiddleButton)) {
        event->accept();
        return;
    }
    QLineEdit::mousePressEvent(event);
}

void TxEdit::mouseReleaseEvent(QMouseEvent* event) {
    // Release is blocked as well as press, so neither half of a right or middle click reaches the
    // base class.
    if (pasteBlocked() && (event->button() == Qt::RightButton || event->button() == Qt::MiddleButton)) {
        event->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}

void TxEdit::contextMenuEvent(QContextMenuEvent* event) {
    // This also covers a context menu opened from the keyboard.
    if (pasteBlocked()) {
        event->accept();
        return;
    }
    QLineEdit::contextMenuEvent(event);
}

void TxEdit::dropEvent(QDropEvent* event) {
    if (pasteBlocked()) {
        // Ignoring the drop refuses dropped text just as paste is refused.
        event->ignore();
        return;
    }
    QLineEdit::dropEvent(event);
}

} // namespace zr
