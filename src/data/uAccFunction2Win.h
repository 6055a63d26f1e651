#pragma once
// Small helpers around the desktop: user name, bringing a window forward, dropping pending input,
// waiting while events run, locale mapping and the full-width upper-casing of the incremental
// searches, window lookup, and pure numeric helpers (bit flags, pixel scaling, frame correction,
// grey colours). Texts are UTF-8; byte rules count CP932 bytes.
#include "data/uAccRegValue.h"

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

class QWidget;

namespace zr::uAccFunction2 {

// Major version of the running kernel (the release's first number).
int GetOSMajorVersion();

// Login name of the user running the program; empty when it cannot be found.
std::string GetWinUserName();

// Shows, raises and activates the window.
void ForceForegroundWindow(QWidget* window);

// Drops the mouse and key events that are waiting for the window (or its children); nothing else that
// waits runs meanwhile.
void FlushInputMessages(QWidget* window);

// Waits `milliSec` while the application keeps processing its events; at once for 0 or less.
bool WaitMilliSec(int milliSec);

// value = B + A × C in 16 bits, wrapping.
void CalcWordValue(std::uint16_t& value, std::int32_t A, std::int32_t B, std::int32_t C);

// Locale mapping flags understood by LCMapStr.
enum : std::uint32_t {
    LCMAP_LOWERCASE = 0x00000100,
    LCMAP_UPPERCASE = 0x00000200,
    LCMAP_FULLWIDTH = 0x00800000,
};
// Full width: ASCII letters, digits, signs and the blank become their full-width forms, half-width
// katakana (with their sound marks) full-width katakana. Upper/lower case: Latin letters of either
// width. Other flags leave the text as it is.
std::string LCMapStr(std::uint32_t flags, const std::string& text);

// CP932 lead byte (0x81–0x9F, 0xE0–0xFC).
bool IsLeadByte(unsigned char c);

// In CP932: the full-width letters ａ–ｚ (0x8281–0x829A) become Ａ–Ｚ (0x8260–0x8279). Only after the
// lead byte 0x82: the same shift after other lead bytes would turn other characters (katakana, kanji)
// into different ones, and a search would then find names that do not contain the key. A lead byte
// at the very end stays as it is.
std::string ZenkakuUpperCaseBytes(const std::string& cp932);
// The same on UTF-8 text; any other character, also one CP932 does not have, stays as it is.
std::string ZenkakuUpperCase(const std::string& text);

// A class name "desktop" (any case) or two empty names give nullptr; otherwise the first top-level
// widget whose class name and window title match (an empty name matches any).
QWidget* FindWindowHandle(const std::string& className, const std::string& windowName);

// value × target ÷ source, truncated toward zero; a source of 0 means the screen's pixels per inch.
int ScaleByPPI(int value, int targetPPI, int sourcePPI = 0);

// The window manager draws frames outside the window here, so the sizing frame counts as 4 pixels,
// the size the forms were designed for, and heights come back unchanged. The three-argument form
// applies the correction for another frame size.
int AdjustFrameSize(int height, std::uint8_t kind);
int AdjustFrameSize(int height, std::uint8_t kind, int frame);

// Bit N − 1 for N 1..24; other N leave the word alone.
void SetBitFlag(std::int32_t& flags, int N);
// Bit N − 1 (0 or 1), the shift taken modulo 32.
int GetBitFlag(std::int32_t flags, int N);

// Registry roots; only the local-machine root has a stand-in.
enum : std::uint32_t { HKEY_CURRENT_USER = 0x80000001u, HKEY_LOCAL_MACHINE = 0x80000002u };
// A registry value: a whole decimal number reads as an integer, anything else as text.
using RegValue = std::variant<std::int32_t, std::string>;
// Value = 0, then the value when the key and the value can be read. "EnableLUA" always reads 0.
void ReadRegValue(std::uint32_t RootKey, const std::string& KeyPath, const std::string& ValueName,
                  RegValue& Value);

// Writes Value as text under Key (or removes Key with Delete), then pauses 10 ms as the status
// file's readers on other workstations expect. Throws IniError when the file cannot be written.
void WriteIniValue(const std::string& IniFileName, const std::string& Section, const std::string& Key,
                   const TAccValue& Value, bool Delete);
// The section's "name=value" lines, each followed by CR LF; Text is left alone when a name is empty.
void ReadIniSectionText(const std::string& IniFileName, const std::string& Section, std::string& Text);
// Replaces the section by the lines, each name once with the value of its first line.
void WriteIniSectionList(const std::string& IniFileName, const std::string& Section,
                         const std::vector<std::string>& Lines);

// Grey of the same brightness ($00BBGGRR in, g g g out); white and black unchanged.
std::uint32_t ColorToGray(std::uint32_t color);

} // namespace zr::uAccFunction2
