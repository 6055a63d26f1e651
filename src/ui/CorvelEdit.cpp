/*
 * The numeric one-line edit is built in two layers: free functions that take text, caret,
 * selection and settings and return the new text, caret and move-on flags, and a QLineEdit
 * subclass that copies its state in, calls them and copies the result back. A key press first runs
 * the key-down handling (Tab, Down, the key styles) and then CorvelKeyPress, whose outcome says
 * whether to type, drop, insert or replace. Pastes and drops are cut by the textEdited handler,
 * and input-method commits by CorvelFitCommit. All text set internally goes through setText with
 * inChange_ raised, so textWasChanged only records before_ and current_ and does not reformat.
 */
#include "ui/CorvelEdit.h"

#include "data/uAccFunction2Win.h"
#include "platform/cp932.h"
#include "ui/xEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QValidator>

#include <limits>

namespace zr {

namespace {

// Cap in CP932 bytes for both the collected typed characters and the converted reading.
constexpr int kKanaBytes = 1024;

// ASCII and the half-width katakana block count 1 byte without a conversion. Other characters are
// measured in CP932 from their UTF-8 form, and a character CP932 cannot encode counts 2.
int charBytes(const QString& ch) {
    const char16_t u = ch.isEmpty() ? 0 : ch.front().unicode();
    if (u < 0x80 || (u >= 0xFF61 && u <= 0xFF9F))
        return 1;
    try {
        return static_cast<int>(cp932::byteLength(ch.toStdString()));
    } catch (const cp932::ConversionError&) {
        return 2;
    }
}

// Calls f(character) for each character (a surrogate pair is one).
template <class F> void eachChar(const QString& text, F f) {
    for (int i = 0; i < text.size();) {
        // A high surrogate followed by another unit is taken as a pair. A high surrogate at the
        // very end is passed alone.
        const int len = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        // A false return from f stops the walk, which is how CorvelFitBytes ends at the first
        // character that does not fit.
        if (!f(text.mid(i, len)))
            return;
        i += len;
    }
}

bool allowsMinus(TEditStyle s) { return s == esNumericMinus || s == esFloatMinus; }
bool allowsPoint(TEditStyle s) { return s == esFloat || s == esFloatMinus; }

char32_t zeroKeyChar(TZeroKey k) {
    switch (k) {
    case zkDot: return U'.';
    case zkPlus: return U'+';
    case zkMinus: return U'-';
    case zkAsterisk: return U'*';
    case zkSlash: return U'/';
    default: return 0;
    }
}

// A zero key is not used where its character has a meaning of its own in the style.
bool zeroKeyUsable(TZeroKey k, TEditStyle s) {
    if (k == zkNone)
        return false;
    if (k == zkDot && allowsPoint(s))
        return false;
    if (k == zkMinus && allowsMinus(s))
        return false;
    return true;
}

// Characters with the CP932 lead byte 0x82 (full-width digits and letters, hiragana): the lead byte
// the rules treat like Backspace.
bool leadByte82(char32_t c) {
    if (c < 0x80)
        return false;
    try {
        const std::string b = cp932::fromUtf8(QString::fromUcs4(&c, 1).toStdString());
        return b.size() == 2 && static_cast<unsigned char>(b[0]) == 0x82;
    } catch (const cp932::ConversionError&) {
        return false;
    }
}

// Gives the text as it would be once the selection is deleted, and sets pos to where typing would
// go: the selection start, or else the caret, clamped to the remaining text.
QString withoutSelection(const TCorvelText& in, int& pos) {
    QString t = in.text;
    pos = in.caret;
    if (in.selLength > 0) {
        t.remove(in.selStart, in.selLength);
        pos = in.selStart;
    }
    pos = std::clamp(pos, 0, static_cast<int>(t.size()));
    return t;
}

// Turns a key event into the character code the rules expect: Backspace 8, Tab and Backtab 9,
// Return and Enter 13, Esc 27, and Ctrl+A..Z as 1..26 (Ctrl+C gives 3). Otherwise it takes the
// first code point of the event text, or 0 when the event has none.
char32_t typedChar(const QKeyEvent* e) {
    const int key = e->key();
    switch (key) {
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return 9;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Escape: return 27;
    default: break;
    }
    if ((e->modifiers() & Qt::ControlModifier) && key >= Qt::Key_A && key <= Qt::Key_Z)
        return static_cast<char32_t>(key - Qt::Key_A + 1);
    const QList<uint> ucs = e->text().toUcs4();
    return ucs.isEmpty() ? 0 : static_cast<char32_t>(ucs.front());
}

bool isPasteKey(const QKeyEvent* e) {
    // Shift+Insert counts as paste with or without the keypad modifier, alongside the platform
    // paste shortcut.
    return e->matches(QKeySequence::Paste) ||
           (e->key() == Qt::Key_Insert && (e->modifiers() & ~Qt::KeypadModifier) == Qt::ShiftModifier);
}

// Whatever way a text arrives (a paste, a drop), a numeric edit holds only its own characters and ",".
class CorvelValidator : public QValidator {
public:
    explicit CorvelValidator(TCorvelEdit* edit) : QValidator(edit), edit_(edit) {}
    // Any character the style refuses makes the whole input Invalid, so QLineEdit drops that
    // change entirely. A comma is let through because the display format writes commas into the
    // text.
    State validate(QString& input, int&) const override {
        for (char32_t c : input.toUcs4())
            if (c != U',' && !CorvelCharAllowed(edit_->EditStyle, c))
                return Invalid;
        return Acceptable;
    }

private:
    TCorvelEdit* edit_;
};

} // namespace

// ---- the rules ------------------------------------------------------------------------------------
int CorvelByteCount(const QString& text) {
    int n = 0;
    eachChar(text, [&](const QString& ch) {
        n += charBytes(ch);
        return true;
    });
    return n;
}

// Characters are added whole until the next one would pass maxBytes. With maxBytes 3, "1あ2" gives
// "1あ": 1 + 2 bytes, and "2" would make 4.
QString CorvelFitBytes(const QString& text, int maxBytes) {
    QString out;
    int n = 0;
    eachChar(text, [&](const QString& ch) {
        const int b = charBytes(ch);
        if (n + b > maxBytes)
            return false;
        n += b;
        out += ch;
        return true;
    });
    return out;
}

// Finds the inserted part as what lies between the longest common prefix and the longest common
// suffix of before and after. For example, with maxBytes 4, before "12" and after "1345672", the
// prefix is "1", the suffix "2" and the inserted part "34567". The room is 4 − 2 = 2, which keeps
// "34", giving "1342" with the caret at 3.
TCorvelFit CorvelFitEdit(const QString& before, const QString& after, int maxBytes, bool comma) {
    // With no limit, or when the new text already fits, the edit stands and the caret goes to the
    // end.
    if (maxBytes <= 0 || CorvelTextLength(after, comma) <= maxBytes)
        return {after, static_cast<int>(after.size())};
    int prefix = 0;
    const int shorter = static_cast<int>(std::min(before.size(), after.size()));
    while (prefix < shorter && before.at(prefix) == after.at(prefix))
        ++prefix;
    // The prefix and suffix back off by one unit where they would end inside a surrogate pair, so
    // the pair stays within the inserted part.
    if (prefix > 0 && after.at(prefix - 1).isHighSurrogate())
        --prefix;
    int suffix = 0;
    // The suffix may not reach into the prefix, which bounds it by the shorter text minus the
    // prefix.
    while (suffix < shorter - prefix &&
           before.at(before.size() - 1 - suffix) == after.at(after.size() - 1 - suffix))
        ++suffix;
    if (suffix > 0 && after.at(after.size() - suffix).isLowSurrogate())
        --suffix;
    const QString head = after.left(prefix), tail = after.right(suffix);
    const QString inserted = after.mid(prefix, after.size() - prefix - suffix);
    const int room = maxBytes - CorvelTextLength(head + tail, comma);
    // Commas in the inserted part do not count against the limit, yet CorvelFitBytes counts them
    // as one byte each, so the budget is widened by their number. With no room left, nothing of
    // the inserted part is kept.
    const QString kept =
        room > 0 ? CorvelFitBytes(inserted, room + (comma ? CorvelCommaCount(inserted) : 0)) : QString();
    return {head + kept + tail, prefix + static_cast<int>(kept.size())};
}

bool CorvelCharAllowed(TEditStyle style, char32_t c) {
    // Control characters 8, 9 and 27 pass under every style. Enter never reaches this check,
    // because CorvelKeyPress treats it as a moving key.
    if (c == 8 || c == 9 || c == 27 || style == esNone)
        return true;
    if (c >= U'0' && c <= U'9')
        return true;
    if (c == U'-')
        return allowsMinus(style);
    if (c == U'.')
        return allowsPoint(style);
    return false;
}

Currency CorvelAmount(const QString& text) {
    QString t = text;
    t.remove(QLatin1Char(','));
    Currency v = 0;
    // A text ParseCurr cannot read gives 0 rather than an error, so an unreadable entry is
    // formatted as zero.
    return TxEdit::ParseCurr(t.toStdString(), v) ? v : 0;
}

int CorvelCommaCount(const QString& text) { return static_cast<int>(text.count(QLatin1Char(','))); }

int CorvelTextLength(const QString& text, bool comma) {
    return CorvelByteCount(text) - (comma ? CorvelCommaCount(text) : 0);
}

// The integer pattern's "0" count sets the minimum integer digits, and the fraction's "0" and "#"
// set the minimum and maximum decimals. For example, "#,##0.00" with value 12345678 (1234.5678 at
// four decimals) rounds (12345678 + 50) / 100 to 123457. That splits into 1234 and 57, is grouped
// to "1,234" and gives "1,234.57".
std::string FormatFloat(const std::string& format, Currency value) {
    const std::size_t point = format.find('.');
    const std::string intPart = format.substr(0, point);
    const std::string fracPart = point == std::string::npos ? std::string() : format.substr(point + 1);
    const bool grouping = intPart.find(',') != std::string::npos;
    int minInt = 0;
    for (char c : intPart)
        minInt += c == '0';
    int minFrac = 0, maxFrac = 0;
    for (char c : fracPart) {
        if (c == '0')
            ++minFrac, ++maxFrac;
        else if (c == '#')
            ++maxFrac;
    }
    const bool negative = value < 0;
    // The magnitude is taken in 128-bit arithmetic, so negating the most negative value cannot
    // overflow.
    unsigned __int128 a = negative ? static_cast<unsigned __int128>(-static_cast<__int128>(value))
                                   : static_cast<unsigned __int128>(value);
    // Round the four decimals of money to the decimals the format shows, half away from zero.
    int decimals = 4;
    if (maxFrac < 4) {
        unsigned __int128 scale = 1;
        for (int i = maxFrac; i < 4; ++i)
            scale *= 10;
        a = (a + scale / 2) / scale;
        decimals = maxFrac;
    }
    unsigned __int128 scale = 1;
    for (int i = 0; i < decimals; ++i)
        scale *= 10;
    unsigned __int128 whole = a / scale, frac = a % scale;

    std::string digits;
    // A zero whole part yields no digits here, so "0" appears only when the pattern asks for at
    // least one integer digit.
    for (unsigned __int128 w = whole; w > 0; w /= 10)
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(w % 10)));
    while (static_cast<int>(digits.size()) < minInt)
        digits.insert(digits.begin(), '0');
    // Commas are inserted from the right every three digits: "1234567" becomes "1234,567" and then
    // "1,234,567".
    if (grouping)
        for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3)
            digits.insert(static_cast<std::size_t>(i), 1, ',');

    std::string fraction;
    for (int i = 0; i < decimals; ++i) {
        fraction.insert(fraction.begin(), static_cast<char>('0' + static_cast<int>(frac % 10)));
        frac /= 10;
    }
    // Trailing zeros are trimmed down to the minimum. With "0.0#", 1.5000 gives "50", which is
    // trimmed to "5".
    while (static_cast<int>(fraction.size()) > minFrac && !fraction.empty() && fraction.back() == '0')
        fraction.pop_back();
    // More decimals in the format than money holds are zeros.
    while (static_cast<int>(fraction.size()) < minFrac)
        fraction += '0';

    std::string out = digits;
    if (!fraction.empty())
        out += "." + fraction;
    // The sign is tested after rounding, so a value that rounds to zero is written without "-".
    if (negative && a != 0)
        out.insert(out.begin(), '-');
    return out;
}

QString CorvelApplyOutputFormat(const QString& text, const TCorvelSettings& s) {
    // With AllowBlank an empty text stays empty. Without it, an empty text reads as 0 and is shown
    // in the format.
    if (s.EditStyle == esNone || s.OutputFormat.empty() || (s.AllowBlank && text.isEmpty()))
        return text;
    return QString::fromStdString(FormatFloat(s.OutputFormat, CorvelAmount(text)));
}

TCorvelText CorvelCommaChange(const QString& text, int caret, const TCorvelSettings& s) {
    TCorvelText out;
    out.text = CorvelApplyOutputFormat(text, s);
    int pos = caret;
    const int before = CorvelCommaCount(text), after = CorvelCommaCount(out.text);
    // The caret is moved by the change in comma count. For example, typing "4" after "123" gives
    // "1234" with the caret at 4, and formatting it to "1,234" raises the count from 0 to 1, so
    // the caret goes to 5.
    if (text.isEmpty() || after > before)
        ++pos;
    else if (after < before)
        --pos;
    out.caret = std::clamp(pos, 0, static_cast<int>(out.text.size()));
    out.selStart = out.caret;
    return out;
}

TCorvelInsert CorvelInsertText(const TCorvelText& in, const QString& str, const TCorvelSettings& s,
                               bool formatOnChange) {
    TCorvelInsert r;
    int pos = 0;
    QString text = withoutSelection(in, pos);
    QString piece = str;
    // The room is the limit minus the length left after the selection is removed, never below 0.
    // It is widened by the commas in the string, which the limit does not count.
    if (s.MaxLength > 0)
        piece = CorvelFitBytes(piece, std::max(0, s.MaxLength - CorvelTextLength(text, s.Comma)) +
                                          (s.Comma ? CorvelCommaCount(piece) : 0));
    text.insert(pos, piece);
    r.inserted = piece;
    // This becomes true when the resulting length is at or past MaxLength, even when part of the
    // string was cut.
    r.reachedMax = s.MaxLength > 0 && CorvelTextLength(text, s.Comma) >= s.MaxLength;
    QString shown = text;
    if (formatOnChange)
        shown = CorvelApplyOutputFormat(text, s);
    // For example, "1,234" with the caret at 5 and "5" inserted gives "1,2345", formatted as
    // "12,345". The comma count stays 1, so the caret goes to 5 + 1 + 0 = 6, the end.
    const int caret = pos + static_cast<int>(piece.size()) + CorvelCommaCount(shown) - CorvelCommaCount(text);
    r.state.text = shown;
    r.state.caret = std::clamp(caret, 0, static_cast<int>(shown.size()));
    r.state.selStart = r.state.caret;
    return r;
}

TCorvelKeyOutcome CorvelKeyPress(const TCorvelText& in, char32_t key, bool shift, const TCorvelSettings& s,
                                 TAutoNextCtls result) {
    TCorvelKeyOutcome out;
    out.result = result;
    // A key with no character takes no part in the rules.
    if (key == 0) {
        out.kind = TCorvelKeyOutcome::Swallow;
        return out;
    }
    const bool tabMoves = key == 9 && s.AutoNextCtls.has(acTabKey);
    // When Tab moves on, Shift+Tab types nothing here; the focus change itself happens in
    // keyPressEvent.
    if (tabMoves && shift) {
        out.kind = TCorvelKeyOutcome::Swallow;
        return out;
    }
    const bool moving = key == 13 || tabMoves;
    QString zeros;
    if (!moving && s.EditStyle != esNone) {
        // Zero2Key is tested first, so when both zero keys name the same character, it types "00".
        if (zeroKeyUsable(s.Zero2Key, s.EditStyle) && key == zeroKeyChar(s.Zero2Key))
            zeros = QStringLiteral("00");
        else if (zeroKeyUsable(s.Zero3Key, s.EditStyle) && key == zeroKeyChar(s.Zero3Key))
            zeros = QStringLiteral("000");
        if (zeros.isEmpty()) {
            if (!CorvelCharAllowed(s.EditStyle, key)) {
                out.kind = TCorvelKeyOutcome::Swallow;
                return out;
            }
            // A minus over a non-zero amount replaces the whole text with the negated amount,
            // caret at the end. Over an empty or zero text it falls through and types "-".
            if (key == U'-' && allowsMinus(s.EditStyle)) {
                const Currency amount = CorvelAmount(in.text);
                if (amount != 0) {
                    out.kind = TCorvelKeyOutcome::Replace;
                    out.text = QString::fromStdString(TxEdit::CurrToText(-amount));
                    out.caret = static_cast<int>(out.text.size());
                    return out;
                }
            }
            // The point is refused in an empty text and where the text already has one. The check
            // is on the whole text, including any selected part.
            if (key == U'.' && allowsPoint(s.EditStyle) && (in.text.isEmpty() || in.text.contains(QLatin1Char('.')))) {
                out.kind = TCorvelKeyOutcome::Swallow;
                return out;
            }
        }
    }
    // Backspace, Esc and characters with lead byte 0x82 clear all move-on reasons. Esc types
    // nothing. A 0x82 character types nothing when the text without its selection plus 2 bytes
    // passes MaxLength.
    if (key == 8 || key == 27 || leadByte82(key)) {
        out.result = {};
        if (key == 27) {
            out.kind = TCorvelKeyOutcome::Swallow;
        } else if (key != 8 && s.MaxLength > 0) {
            int pos = 0;
            if (CorvelTextLength(withoutSelection(in, pos), s.Comma) + 2 > s.MaxLength)
                out.kind = TCorvelKeyOutcome::Swallow;
        }
        return out;
    }
    if (key == 9) {
        // A Tab that moves on reports both acTabKey and acSendEnter and leaves the kind as Type.
        // keyPressEvent then accepts it without typing.
        if (s.AutoNextCtls.has(acTabKey)) {
            out.result.Include(acTabKey);
            out.result.Include(acSendEnter);
        }
        return out;
    }
    if (key == 13) {
        // Enter is swallowed only with EnterKeyNoBeep. Otherwise it is left as Type for the edit's
        // own handling.
        if (s.EnterKeyNoBeep)
            out.kind = TCorvelKeyOutcome::Swallow;
        return out;
    }
    const QString typed = zeros.isEmpty() ? QString::fromUcs4(&key, 1) : zeros;
    if (!zeros.isEmpty()) {
        out.kind = TCorvelKeyOutcome::Insert;
        out.insert = zeros;
    }
    // These reasons are recomputed for each typed character, so a reason from an earlier key does
    // not linger.
    out.result.Exclude(acMaxLength);
    out.result.Exclude(acSendEnter);
    int pos = 0;
    const QString rest = withoutSelection(in, pos);
    const int length = CorvelTextLength(rest, s.Comma);
    // Ctrl+letter codes below 32 are not counted against the limit.
    const bool control = key < 32;
    // For example, with MaxLength 5 and "1234", typing "5" reaches 5 and sets acMaxLength. Without
    // acSendEnter the key becomes an Insert followed by a focus move. On a full "12345", typing
    // "6" does the same, but InsertText finds a room of 0, so only the focus moves.
    if (s.MaxLength > 0 && !control && s.AutoNextCtls.has(acMaxLength) &&
        length + CorvelTextLength(typed, s.Comma) >= s.MaxLength) {
        out.result.Include(acMaxLength);
        if (s.AutoNextCtls.has(acSendEnter)) {
            out.result.Include(acSendEnter);
        } else {
            out.kind = TCorvelKeyOutcome::Insert;
            out.insert = typed;
            out.moveNext = true;
            return out;
        }
    }
    // The edit's hard limit: a character that does not fit is not typed.
    if (out.kind == TCorvelKeyOutcome::Type && s.MaxLength > 0 && !control &&
        length + CorvelTextLength(typed, s.Comma) > s.MaxLength)
        out.kind = TCorvelKeyOutcome::Swallow;
    return out;
}

QString CorvelFitCommit(const TCorvelText& in, const QString& commit, const TCorvelSettings& s) {
    QString kept;
    // Control characters in a commit are dropped as well as the characters the style refuses.
    for (char32_t c : commit.toUcs4())
        if (CorvelCharAllowed(s.EditStyle, c) && c >= 32)
            kept += QString::fromUcs4(&c, 1);
    if (s.MaxLength <= 0)
        return kept;
    int pos = 0;
    const QString rest = withoutSelection(in, pos);
    // The room is measured after removing the selection, since the commit replaces it.
    return CorvelFitBytes(kept, std::max(0, s.MaxLength - CorvelTextLength(rest, s.Comma)));
}

std::string CorvelKanaOf(const std::string& collected, TKanaMode mode) {
    // The reading is mapped to full width and then to katakana. kmHankaku converts it back to half
    // width, and the result is cut to kKanaBytes.
    std::string k = TxEdit::KatakanaOf(uAccFunction2::LCMapStr(uAccFunction2::LCMAP_FULLWIDTH, collected));
    if (mode == kmHankaku)
        k = TxEdit::HalfWidthOf(k);
    return CorvelFitBytes(QString::fromStdString(k), kKanaBytes).toStdString();
}

// ---- the widget -----------------------------------------------------------------------------------
TCorvelEdit::TCorvelEdit(QWidget* parent) : QLineEdit(parent) {
    // The brush starts from the palette's Base color, so SetTransparent(false) returns to an
    // opaque fill.
    brush_ = QBrush(palette().color(QPalette::Base), Qt::SolidPattern);
    setValidator(new CorvelValidator(this));
    connect(this, &QLineEdit::textChanged, this, [this] { textWasChanged(); });
    // A paste or drop longer than the limit keeps what fits of the inserted text.
    connect(this, &QLineEdit::textEdited, this, [this] {
        // Changes made internally under inChange_ and edits that fit are left alone. Only a user
        // edit that passed the limit is cut.
        if (maxLength_ <= 0 || inChange_ || CorvelTextLength(text(), comma_) <= maxLength_)
            return;
        // Qt may tell of the edit before or after the change notification.
        const QString& before = current_ == text() ? before_ : current_;
        const TCorvelFit fit = CorvelFitEdit(before, text(), maxLength_, comma_);
        // The cut text is set with inChange_ raised, so textWasChanged does not format it again.
        inChange_ = true;
        setText(fit.text);
        inChange_ = false;
        setCursorPosition(fit.caret);
    });
}

TCorvelSettings TCorvelEdit::settings() const {
    TCorvelSettings s;
    s.EditStyle = EditStyle;
    s.MaxLength = maxLength_;
    s.Comma = comma_;
    s.Zero2Key = zero2_;
    s.Zero3Key = zero3_;
    s.AutoNextCtls = AutoNextCtls;
    s.EnterKeyNoBeep = EnterKeyNoBeep;
    s.OutputFormat = OutputFormat;
    s.AllowBlank = AllowBlank;
    return s;
}

TCorvelText TCorvelEdit::state() const {
    TCorvelText st;
    st.text = text();
    st.caret = cursorPosition();
    // selLength counts UTF-16 units of the selected text. Without a selection, selStart mirrors
    // the caret.
    if (hasSelectedText()) {
        st.selStart = selectionStart();
        st.selLength = static_cast<int>(selectedText().size());
    } else {
        st.selStart = st.caret;
    }
    return st;
}

void TCorvelEdit::applyState(const TCorvelText& st) {
    // OnChange is emitted only when the text really differs. The caret is set either way.
    if (st.text != text()) {
        inChange_ = true;
        setText(st.text);
        inChange_ = false;
        emit OnChange();
    }
    setCursorPosition(st.caret);
}

// Only the horizontal part of the argument is kept; the vertical part is always centered.
void TCorvelEdit::SetAlignment(Qt::Alignment a) { setAlignment((a & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter); }

void TCorvelEdit::SetBrush(const QBrush& b) {
    brush_ = b;
    applyBrush();
}

void TCorvelEdit::SetTransparent(bool on) {
    transparent_ = on;
    brush_.setStyle(on ? Qt::NoBrush : Qt::SolidPattern);
    applyBrush();
}

void TCorvelEdit::applyBrush() {
    QPalette p = palette();
    // A NoBrush style paints Base as transparent. Otherwise the stored brush is used as given.
    p.setBrush(QPalette::Base, brush_.style() == Qt::NoBrush ? QBrush(Qt::transparent) : brush_);
    setPalette(p);
    setAutoFillBackground(false);
    update();
}

void TCorvelEdit::SetImeMode(TImeMode mode) {
    imeMode_ = mode;
    // imDisable turns input-method input off for the widget. Any other mode turns it on.
    setAttribute(Qt::WA_InputMethodEnabled, mode != imDisable);
}

void TCorvelEdit::InsertText(const QString& str) {
    // The display format is applied only while Comma is on and a key went down since the last
    // change. Consuming typed_ keeps the following change notification from formatting again.
    const bool format = comma_ && typed_;
    const TCorvelInsert r = CorvelInsertText(state(), str, settings(), format);
    // Reaching the limit reports acMaxLength, and acSendEnter as well when that reason is enabled,
    // but never moves the focus here.
    if (r.reachedMax) {
        result_.Include(acMaxLength);
        if (AutoNextCtls.has(acSendEnter))
            result_.Include(acSendEnter);
    }
    if (format)
        typed_ = false;
    inChange_ = true;
    setText(r.state.text);
    inChange_ = false;
    emit OnChange();
    setCursorPosition(r.state.caret);
}

void TCorvelEdit::textWasChanged() {
    // before_ and current_ are updated before the inChange_ check, so the textEdited handler sees
    // the right texts even for internal changes.
    before_ = current_;
    current_ = text();
    if (inChange_)
        return;
    // Only a change that follows a key is formatted, and typed_ is cleared so that the
    // formatting's own setText does not trigger another pass.
    if (comma_ && typed_) {
        typed_ = false;
        const TCorvelText st = CorvelCommaChange(text(), cursorPosition(), settings());
        if (st.text != text()) {
            inChange_ = true;
            setText(st.text);
            inChange_ = false;
        }
        setCursorPosition(st.caret);
    }
    emit OnChange();
}

void TCorvelEdit::setImeOn(bool on) {
    imeOn_ = on;
    emit OnImeStatusChange();
}

void TCorvelEdit::collectKana(const QString& typed) {
    // Nothing is collected while a composition runs, because the committed text there is not the
    // reading typed.
    if (KanaMode == kmNone || imeOn_)
        return;
    QString add;
    for (char32_t c : typed.toUcs4())
        if (c >= 32)
            add += QString::fromUcs4(&c, 1);
    if (add.isEmpty())
        return;
    // The whole typed text is converted each time, so a sound mark typed after its kana joins it.
    kanaTyped_ = CorvelFitBytes(QString::fromStdString(kanaTyped_) + add, kKanaBytes).toStdString();
    kana_ = CorvelKanaOf(kanaTyped_, KanaMode);
}

bool TCorvelEdit::event(QEvent* e) {
    // Tab reaches the edit: its rules decide whether the focus moves.
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        // QWidget::event would use Tab and Backtab for focus navigation before keyPressEvent sees
        // them. Routing them here lets the edit's rules decide. Ctrl and Alt combinations keep the
        // default path.
        if ((k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) &&
            !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            keyPressEvent(k);
            return true;
        }
    }
    return QLineEdit::event(e);
}

void TCorvelEdit::keyPressEvent(QKeyEvent* e) {
    // With pasting blocked, the paste shortcuts are consumed before anything else sees them.
    if (pasteBlocked() && isPasteKey(e)) {
        e->accept();
        return;
    }
    if (!(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        collectKana(e->text());

    // Key down.
    const int key = e->key();
    const bool shift = e->modifiers() & Qt::ShiftModifier;
    // Tab, Backtab and Down do not mark typing, so they do not trigger comma formatting on the
    // next change.
    if (key != Qt::Key_Tab && key != Qt::Key_Backtab && key != Qt::Key_Down)
        typed_ = true;
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
        const bool back = key == Qt::Key_Backtab || shift;
        // Backward Tab always moves the focus. Forward Tab moves here only when acTabKey is off;
        // with it on, CorvelKeyPress reports the move instead. When MoveFocus fails, the key goes
        // on to the character rules.
        if (back || !AutoNextCtls.has(acTabKey)) {
            if (MoveFocus(this, !back)) {
                e->accept();
                return;
            }
        }
    } else if (key == Qt::Key_Down && !shift && AutoNextCtls.has(acDownKey)) {
        // Down only records the reasons and consumes the key; the edit itself does not move the
        // focus.
        result_.Include(acDownKey);
        result_.Include(acSendEnter);
        e->accept();
        return;
    } else {
        bool arrowsAllowed = true;
        // Left and Right are offered to HandleKeyStyle as moving keys only at the text's edge with
        // no selection, so inside the text they still move the caret. A true return ends the
        // handling here.
        if (key == Qt::Key_Left)
            arrowsAllowed = !hasSelectedText() && cursorPosition() == 0;
        else if (key == Qt::Key_Right)
            arrowsAllowed = !hasSelectedText() && cursorPosition() == text().size();
        if (HandleKeyStyle(this, e, KeyStyles, arrowsAllowed))
            return;
    }
    emit OnKeyDown(e);

    // Key press.
    const char32_t ch = typedChar(e);
    // Keys without a character, such as arrows and Home, get the plain QLineEdit behavior.
    if (ch == 0) {
        QLineEdit::keyPressEvent(e);
        return;
    }
    const TCorvelKeyOutcome o = CorvelKeyPress(state(), ch, shift, settings(), result_);
    result_ = o.result;
    switch (o.kind) {
    case TCorvelKeyOutcome::Type:
        emit OnKeyPress(e);
        if (ch == 9) {
            e->accept(); // Tab stays with the edit: the dialog would move the focus
            break;
        }
        QLineEdit::keyPressEvent(e);
        break;
    case TCorvelKeyOutcome::Swallow:
        // Esc and Enter still reach the form's own key handling.
        if (ch == 27 || ch == 13)
            e->ignore();
        else
            e->accept();
        break;
    case TCorvelKeyOutcome::Insert:
        InsertText(o.insert);
        e->accept();
        if (o.moveNext)
            MoveFocus(this, true);
        break;
    case TCorvelKeyOutcome::Replace:
        // Through the change notification, which formats the new text while typing with Comma.
        setText(o.text);
        setCursorPosition(static_cast<int>(text().size()));
        e->accept();
        break;
    }
}

void TCorvelEdit::keyReleaseEvent(QKeyEvent* e) {
    emit OnKeyUp(e);
    // The base handler runs first. Function keys are then marked ignored so they propagate to the
    // parent.
    QLineEdit::keyReleaseEvent(e);
    // Function keys belong to the form (F12 presses its OK button on key-up).
    if (e->key() >= Qt::Key_F1 && e->key() <= Qt::Key_F35)
        e->ignore();
}

void TCorvelEdit::inputMethodEvent(QInputMethodEvent* e) {
    const QString commit = e->commitString();
    const bool wasOn = imeOn_;
    QString kept = commit;
    if (!commit.isEmpty()) {
        // A commit is filtered and cut to the room left. When that changes it, a copy of the event
        // with the reduced commit replaces the original.
        kept = CorvelFitCommit(state(), commit, settings());
        typed_ = true;
    }
    if (kept != commit) {
        QInputMethodEvent filtered(e->preeditString(), e->attributes());
        filtered.setCommitString(kept, e->replacementStart(), e->replacementLength());
        QLineEdit::inputMethodEvent(&filtered);
    } else {
        QLineEdit::inputMethodEvent(e);
    }
    // A composition starts with the first preedit and ends with the commit or an empty preedit.
    if (wasOn && (!commit.isEmpty() || e->preeditString().isEmpty()))
        setImeOn(false);
    if (!imeOn_ && !e->preeditString().isEmpty())
        setImeOn(true);
}

void TCorvelEdit::focusInEvent(QFocusEvent* e) {
    result_ = {};
    QLineEdit::focusInEvent(e);
    // With a display format and no Comma, the commas are stripped for editing, the caret goes to
    // the end and the whole text is selected. With Comma on, the formatted text stays as shown.
    if (EditStyle != esNone && !OutputFormat.empty() && !comma_) {
        QString t = text();
        t.remove(QLatin1Char(','));
        applyState({t, static_cast<int>(t.size()), 0, 0});
        selectAll();
    }
}

void TCorvelEdit::focusOutEvent(QFocusEvent* e) {
    // The display format is applied on leaving, with the caret at 0. The reasons are cleared
    // before the base handler runs.
    const QString shown = CorvelApplyOutputFormat(text(), settings());
    if (shown != text())
        applyState({shown, 0, 0, 0});
    result_ = {};
    QLineEdit::focusOutEvent(e);
}

void TCorvelEdit::mousePressEvent(QMouseEvent* e) {
    // The right button would open the menu with its paste; the middle one pastes the selection.
    if (pasteBlocked() && (e->button() == Qt::RightButton || e->button() == Qt::MiddleButton)) {
        e->accept();
        return;
    }
    QLineEdit::mousePressEvent(e);
}

void TCorvelEdit::mouseReleaseEvent(QMouseEvent* e) {
    // Releases are blocked as well as presses, so no half of a right or middle click reaches
    // QLineEdit.
    if (pasteBlocked() && (e->button() == Qt::RightButton || e->button() == Qt::MiddleButton)) {
        e->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(e);
}

void TCorvelEdit::contextMenuEvent(QContextMenuEvent* e) {
    if (pasteBlocked()) {
        e->accept();
        return;
    }
    QLineEdit::contextMenuEvent(e);
}

void TCorvelEdit::dropEvent(QDropEvent* e) {
    if (pasteBlocked()) {
        e->ignore();
        return;
    }
    QLineEdit::dropEvent(e);
}

void TCorvelEdit::enterEvent(QEnterEvent* e) {
    QLineEdit::enterEvent(e);
    MouseEnter();
}

void TCorvelEdit::leaveEvent(QEvent* e) {
    QLineEdit::leaveEvent(e);
    MouseLeave();
}

void TCorvelEdit::MouseEnter() {
    // The cursor position is mapped to the widget's coordinates. The modifiers are queried at the
    // moment of the event.
    emit OnMouseEnter(QGuiApplication::queryKeyboardModifiers(), QGuiApplication::mouseButtons(),
                      mapFromGlobal(QCursor::pos()));
}

void TCorvelEdit::MouseLeave() {
    emit OnMouseLeave(QGuiApplication::queryKeyboardModifiers(), QGuiApplication::mouseButtons(),
                      mapFromGlobal(QCursor::pos()));
}

} // namespace zr
