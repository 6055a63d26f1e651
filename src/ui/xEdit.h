#pragma once
// TxEdit: the framework's edit. Enter and the arrows move through the dialog (Left only from the start
// of the text, Right only when everything is selected), the caret is placed on entry, the text reads
// as money or as an integer, typed characters can be collected as a kana reading, and paste can be
// blocked for fields whose input method is set to "disable".
#include "data/DateSerial.h"
#include "platform/uiservice.h"
#include "ui/xKeyStyle.h"

#include <QLineEdit>

#include <string>

namespace zr {

enum TCursorPos : std::uint8_t { cpAllSel, cpLeft, cpRight };
enum TKeyEdit3D : std::uint8_t { bsNone3D, bsSingle3D };

class TxEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TxEdit(QWidget* parent = nullptr);

    TKeyStyles KeyStyles = DefaultKeyStyles;
    TCursorPos CursorPos = cpAllSel;
    bool KanaSw = false;   // collect the reading while focused
    bool KillPaste = true; // with ImeMode imDisable: no paste, no context menu

    // The input method property: imDisable turns the input method off for the field.
    TImeMode ImeMode() const { return imeMode_; }
    void SetImeMode(TImeMode mode);

    TKeyEdit3D KeyEdit3D() const { return hasFrame() ? bsSingle3D : bsNone3D; }
    void SetKeyEdit3D(TKeyEdit3D v) { setFrame(v == bsSingle3D); }

    // The text as money (0 when it is no number); a non-zero value is shown, 0 leaves the text.
    Currency Curr() const;
    void SetCurr(Currency v);
    // The text as an integer (0 when it is none); a non-zero value is shown, 0 leaves the text.
    std::int32_t Long() const;
    void SetLong(std::int32_t v);

    // The collected reading, in half-width katakana, at most 1,024 bytes; writing an empty value
    // leaves it.
    std::string kana();
    void SetKana(const std::string& v);

    // Text to money: an optional sign, digits and at most one decimal point; more than four decimals
    // round half away from zero. False when the text is no such number or leaves the money range.
    static bool ParseCurr(const std::string& text, Currency& out);
    static std::string CurrToText(Currency v);
    // Hiragana to katakana, then full-width to half-width (katakana with their sound marks, letters,
    // digits, signs, the blank), cut to `maxBytes` CP932 bytes without splitting a character.
    static std::string KatakanaOf(const std::string& text);
    static std::string HalfWidthOf(const std::string& text);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    bool pasteBlocked() const { return KillPaste && imeMode_ == imDisable; }

    TImeMode imeMode_ = imDontCare;
    bool capturing_ = false;
    std::string reading_;
};

} // namespace zr
