#pragma once
// Enter and arrow-key movement shared by the key-style controls (TxEdit, TxCheckBox, TxRadioButton,
// TxMaskEdit, TxComboBox): the operator moves through a dialog with Enter and the arrows instead of Tab.
#include <QtCore/qnamespace.h>

#include <cstdint>
#include <initializer_list>

class QKeyEvent;
class QWidget;

namespace zr {

enum TKeyStyle : std::uint8_t { ksEnter = 0, ksLeft, ksUp, ksRight, ksDown };

// A set of TKeyStyle, one bit each (bits 0 to 4).
class TKeyStyles {
public:
    constexpr TKeyStyles() = default;
    constexpr TKeyStyles(std::initializer_list<TKeyStyle> styles) {
        for (TKeyStyle s : styles)
            bits_ |= static_cast<std::uint8_t>(1u << s);
    }
    // Only the five defined bits are kept.
    static constexpr TKeyStyles fromBits(std::uint8_t bits) {
        TKeyStyles k;
        k.bits_ = bits & 0x1F;
        return k;
    }
    constexpr std::uint8_t bits() const { return bits_; }
    constexpr bool has(TKeyStyle s) const { return (bits_ >> s) & 1u; }
    constexpr bool operator==(const TKeyStyles&) const = default;

private:
    std::uint8_t bits_ = 0;
};

inline constexpr TKeyStyles DefaultKeyStyles{ksEnter, ksUp};

// The style that governs a key: Enter (either Return or keypad Enter) and the four arrows; -1 for others.
int KeyStyleOf(int qtKey);

// Moves the focus from `from` to the next (or previous) control of its window that takes focus by Tab.
// Returns false when no other control could take it.
bool MoveFocus(QWidget* from, bool next);
// Gives To the focus as a key does: its window draws the focus frame from now on, so that a button
// reached by Enter shows that the next Enter presses it (focus set by a program shows none).
void FocusByKey(QWidget* To, Qt::FocusReason Reason = Qt::TabFocusReason);

// The common rule: Enter with ksEnter moves to the next control; an arrow with its style moves (Left/Up
// back, Right/Down on), arrows only with no Shift, Ctrl or Alt held. True when the key was used.
// `arrowsAllowed` false leaves the arrows to the control (a caller's own condition on them).
bool HandleKeyStyle(QWidget* control, QKeyEvent* event, TKeyStyles styles, bool arrowsAllowed = true);

} // namespace zr
