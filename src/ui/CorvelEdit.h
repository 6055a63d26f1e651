#pragma once
// TCorvelEdit: the one-line edit for amounts, numbers and names. It restricts the characters by an
// input style, types "00" or "000" with one key, toggles the sign with "-", shows the number in a
// display format ("#,##0") on leaving or while typing, moves the focus with Enter and the arrows, says
// why it wants to move on (AutoNextCtls_Result), limits the length in CP932 bytes without counting
// separators, collects a reading of typed text, can refuse pasting and can be transparent.
//
// The rules are plain functions below (text, caret, selection and settings in; text, caret and flags
// out); the widget copies its state in and out. Qt delivers a key as one event: the key-down rules
// (moving keys) run first, then the character rules on the event's text; text committed by an input
// method passes the same character filter and length rule.
//
// Left out: the reading string of an input-method composition (no Linux input method hands it over),
// so Kana holds only characters typed while no composition runs; and forcing an input-method mode
// (hiragana and the like): ImeMode imDisable turns the input method off, any other mode leaves it on.
#include "data/DateSerial.h"
#include "platform/uiservice.h"
#include "ui/xKeyStyle.h"

#include <QBrush>
#include <QLineEdit>

#include <cstdint>
#include <initializer_list>
#include <string>

namespace zr {

enum TEditStyle : std::uint8_t { esNone = 0, esNumeric, esFloat, esNumericMinus, esFloatMinus };
enum TKanaMode : std::uint8_t { kmNone = 0, kmZenkaku, kmHankaku };
enum TZeroKey : std::uint8_t { zkNone = 0, zkDot, zkPlus, zkMinus, zkAsterisk, zkSlash };
enum TAutoNextCtl : std::uint8_t { acMaxLength = 0, acTabKey, acDownKey, acSendEnter };

// A set of TAutoNextCtl, one bit each.
class TAutoNextCtls {
public:
    constexpr TAutoNextCtls() = default;
    constexpr TAutoNextCtls(std::initializer_list<TAutoNextCtl> flags) {
        for (TAutoNextCtl f : flags)
            Include(f);
    }
    constexpr bool has(TAutoNextCtl f) const { return (bits_ >> f) & 1u; }
    constexpr void Include(TAutoNextCtl f) { bits_ |= static_cast<std::uint8_t>(1u << f); }
    constexpr void Exclude(TAutoNextCtl f) { bits_ &= static_cast<std::uint8_t>(~(1u << f)); }
    constexpr bool empty() const { return bits_ == 0; }
    constexpr std::uint8_t bits() const { return bits_; }
    constexpr bool operator==(const TAutoNextCtls&) const = default;

private:
    std::uint8_t bits_ = 0;
};

// ---- the rules, as plain functions -------------------------------------------------------------

// The settings the rules read.
struct TCorvelSettings {
    TEditStyle EditStyle = esNone;
    int MaxLength = 0; // CP932 bytes; 0: no limit
    bool Comma = false;
    TZeroKey Zero2Key = zkNone;
    TZeroKey Zero3Key = zkNone;
    TAutoNextCtls AutoNextCtls;
    bool EnterKeyNoBeep = false;
    std::string OutputFormat;
    bool AllowBlank = false;
};

// The edit's text with its caret and selection (positions in UTF-16 units, as QLineEdit counts).
struct TCorvelText {
    QString text;
    int caret = 0;
    int selStart = 0;
    int selLength = 0;
};

// An edit that went from `before` to `after` (a paste, a drop, a commit) and passed the limit: the
// inserted part is cut to the room left at a character boundary; `caret` follows what was kept.
struct TCorvelFit {
    QString text;
    int caret = 0;
};
TCorvelFit CorvelFitEdit(const QString& before, const QString& after, int maxBytes, bool comma);

// CP932 bytes of a text; a character CP932 lacks counts 2.
int CorvelByteCount(const QString& text);
// The first characters of a text that fit in maxBytes CP932 bytes; a character is never split.
QString CorvelFitBytes(const QString& text, int maxBytes);

// Backspace, Tab and Esc always pass; esNone takes everything; the numeric styles take digits, "-"
// (the minus styles) and "." (the float styles).
bool CorvelCharAllowed(TEditStyle style, char32_t c);
// The text without "," as money; 0 when unreadable or out of range.
Currency CorvelAmount(const QString& text);
int CorvelCommaCount(const QString& text);
// The length the limit counts: CP932 bytes, "," left out while Comma is on.
int CorvelTextLength(const QString& text, bool comma);

// The float format for patterns of "#", "0", "," and ".": "," anywhere before the point groups the
// integer digits by three, "0" is a digit always shown, "#" one shown when needed. Rounds half away
// from zero on the exact value and never writes "-0".
std::string FormatFloat(const std::string& format, Currency value);
// The display format of the edit: the text without commas read as a number (0 when unreadable) and
// written with OutputFormat; the text as it is for esNone, an empty format, or an empty text under
// AllowBlank.
QString CorvelApplyOutputFormat(const QString& text, const TCorvelSettings& s);

// The change with Comma on after a key: the display format applied, the caret one right when the text
// was empty or gained a comma, one left when it lost one.
TCorvelText CorvelCommaChange(const QString& text, int caret, const TCorvelSettings& s);

struct TCorvelInsert {
    TCorvelText state;           // the text after the change (formatted when `formatted`), caret placed
    bool reachedMax = false;     // the text's length reached MaxLength
    QString inserted;            // the part of the string that fitted
};
// Inserting a string at the caret: the selection goes, the string is cut to the limit at a character
// boundary, the change runs (the display format when `formatOnChange`), and the caret goes after the
// inserted string, moved by the change in the number of commas.
TCorvelInsert CorvelInsertText(const TCorvelText& in, const QString& str, const TCorvelSettings& s,
                               bool formatOnChange);

// What a typed character does.
struct TCorvelKeyOutcome {
    enum Kind : std::uint8_t {
        Type,    // the edit types the character itself
        Swallow, // nothing is typed
        Insert,  // insert `insert` (InsertText), nothing else typed
        Replace, // the text becomes `text` with the caret at `caret`
    };
    Kind kind = Type;
    QString insert;
    QString text;
    int caret = 0;
    TAutoNextCtls result;  // AutoNextCtls_Result afterwards
    bool moveNext = false; // after the insert the focus moves to the next control
};
// The key-press rules for one character (Enter 13, Tab 9, Backspace 8, Esc 27, Ctrl+letter 1..26, or
// the character typed). `shift`: Shift held. `result`: AutoNextCtls_Result before.
TCorvelKeyOutcome CorvelKeyPress(const TCorvelText& in, char32_t key, bool shift, const TCorvelSettings& s,
                                 TAutoNextCtls result);

// The part of a committed composition the edit takes: characters the style refuses are dropped and
// the rest is cut to the room left under MaxLength.
QString CorvelFitCommit(const TCorvelText& in, const QString& commit, const TCorvelSettings& s);

// The collected reading converted: full-width katakana, for kmHankaku then half-width, at most 1,024
// CP932 bytes.
std::string CorvelKanaOf(const std::string& collected, TKanaMode mode);

// ---- the widget -----------------------------------------------------------------------------------

class TCorvelEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TCorvelEdit(QWidget* parent = nullptr);

    TAutoNextCtls AutoNextCtls;
    TEditStyle EditStyle = esNone;
    TKanaMode KanaMode = kmNone;
    TKeyStyles KeyStyles{ksEnter};
    bool KillPaste = false; // with ImeMode imDisable: no paste, no right button
    std::string OutputFormat;
    bool AllowBlank = false;
    bool EnterKeyNoBeep = false;

    // Why the edit asks to move on now.
    TAutoNextCtls AutoNextCtls_Result() const { return result_; }

    Qt::Alignment Alignment() const { return alignment() & Qt::AlignHorizontal_Mask; }
    void SetAlignment(Qt::Alignment a);

    QBrush Brush() const { return brush_; }
    void SetBrush(const QBrush& b);
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool on);

    bool Comma() const { return comma_; }
    void SetComma(bool on) { comma_ = on; }

    TZeroKey Zero2Key() const { return zero2_; }
    void SetZero2Key(TZeroKey k) { zero2_ = k; }
    TZeroKey Zero3Key() const { return zero3_; }
    void SetZero3Key(TZeroKey k) { zero3_ = k; }

    // CP932 bytes; 0: no limit. While Comma is on, "," does not count.
    int MaxLength() const { return maxLength_; }
    void SetMaxLength(int bytes) { maxLength_ = bytes < 0 ? 0 : bytes; }

    TImeMode ImeMode() const { return imeMode_; }
    void SetImeMode(TImeMode mode);

    // A composition of the input method is in progress.
    bool ImeOnFlg() const { return imeOn_; }

    // The collected reading (see KanaMode).
    std::string Kana() const { return kana_; }
    void SetKana(const std::string& v) { kana_ = kanaTyped_ = v; }

    // Inserts at the caret under the limit; see CorvelInsertText.
    void InsertText(const QString& str);

    TCorvelSettings settings() const;

signals:
    void OnImeStatusChange();
    void OnMouseEnter(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons, QPoint pos);
    void OnMouseLeave(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons, QPoint pos);
    void OnChange();
    // Raised after the edit's own key rules, for keys that reach them.
    void OnKeyDown(QKeyEvent* event);
    void OnKeyPress(QKeyEvent* event);
    void OnKeyUp(QKeyEvent* event);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    // Overridable: raise the mouse events.
    virtual void MouseEnter();
    virtual void MouseLeave();

private:
    TCorvelText state() const;
    void applyState(const TCorvelText& st);
    void textWasChanged();
    void setImeOn(bool on);
    void collectKana(const QString& typed);
    void applyBrush();
    bool pasteBlocked() const { return KillPaste && imeMode_ == imDisable; }

    TAutoNextCtls result_;
    QBrush brush_{Qt::SolidPattern};
    bool transparent_ = false;
    bool comma_ = false;
    TZeroKey zero2_ = zkNone;
    TZeroKey zero3_ = zkNone;
    int maxLength_ = 0;
    TImeMode imeMode_ = imDontCare;
    bool imeOn_ = false;
    bool typed_ = false;      // a key went down since the last change
    bool inChange_ = false;
    QString before_, current_; // the text before the last change, and after it
    std::string kana_;
    std::string kanaTyped_; // the characters as typed
};

} // namespace zr
