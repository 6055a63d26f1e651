#pragma once
// Plain helpers used by every part of the program: the workstation name, rounding of money to whole
// yen, date texts, blank trimming that knows the full-width blank, fixed-width cutting and filling by
// CP932 bytes that never leaves half a double-byte character, splitting of delimited texts, safe
// conversions, log-file appends and the two message routines that need no database.
//
// Text is UTF-8; widths and positions count the bytes the text takes in CP932. The routines whose
// names say SJIS work on raw CP932 byte strings.
#include "data/DateSerial.h"
#include "platform/uiservice.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zr::uAccFunction {

// One character of a UTF-8 text and the number of CP932 bytes it takes (1 or 2; a character that
// CP932 cannot hold counts as 2).
struct SjisChar {
    std::string_view text;
    int width;
};
std::vector<SjisChar> SjisChars(std::string_view utf8);

// UTF-8 text as CP932 bytes, a character that CP932 cannot hold becoming "?" (for logs).
std::string ToSjisLenient(std::string_view utf8);

// Text without the characters at or below the blank (blanks, control characters) at both ends.
std::string_view TrimView(std::string_view Text);

std::string GetPCName();

// Amount rounded to whole yen: mode 0 truncates, mode 2 rounds away from zero, any other mode rounds
// half a yen away from zero.
Currency HasuuSyori(std::int32_t Mode, Currency Amount);

// "" for the date 0; "yy/mm/dd" for Kind 2, "yyyy/mm/dd" for Kind 4, else "yyyy/mm/dd hh:nn".
std::string DateToText(std::int32_t Kind, TDateTime Date);

std::string TrimZenkaku(std::string_view Text);
std::string DeleteAllSpace(std::string_view Text);
// N blanks for N from 1 to 510, else an empty text.
std::string SpaceStr(std::int32_t N);
// N bytes from the left, filled with blanks; a character cut at the end becomes a blank.
std::string LeftFixStr(std::string_view Text, std::int32_t N);
// N bytes from the right, filled with blanks in front; a character cut at the start becomes a blank.
std::string RightFixStr(std::string_view Text, std::int32_t N);

inline std::int32_t BoolToInt(bool Value) { return Value ? 1 : 0; }
inline bool IntToBool(std::int32_t Value) { return Value != 0; }

// 0 when the text is no number (or too large).
Currency SafeStrToCurr(std::string_view Text);
// 0 when the text is no date in the "yyyy/MM/dd" form.
TDate SafeStrToDate(std::string_view Text);

// Splits Text at Delimiter after dropping everything from the first "//". Items are written from
// index 0 on (the container grows as needed and keeps its other entries). Returns the index of the
// last item written, 0 when nothing was left.
std::int32_t SplitText(std::string_view Text, std::string_view Delimiter, std::vector<std::string>& Items);

bool IsSJISLeadByte(unsigned char B);
bool IsSJISTrailByte(unsigned char B);
// CP932 bytes with broken double-byte characters blanked.
std::string CorrectSJISStr(std::string_view Bytes);
// Whether the byte at Pos (from 1) of CP932 bytes is a lead byte; outside 1..length, the last byte's.
bool IsSJISLeadByteAt(std::string_view Bytes, std::int32_t Pos);

// Appends each line and CR LF to the file in CP932, creating it when missing. Throws
// std::system_error when the file cannot be opened or written.
void AppendLinesToFile(const std::string& FileName, const std::vector<std::string>& Lines);

// Shows Message, and when Detail is not empty "\r\r[詳細情報]\r" and Detail, in a box with OK.
void ShowErrorDetail(const std::string& Message, const std::string& Detail,
                     MsgDlgType DialogType = MsgDlgType::Error);
// Shows the comma-separated items of Text, each followed by "\r", in a box with OK.
// Every item is shown, however many there are.
void ShowMessageLines(const std::string& Text, MsgDlgType DialogType = MsgDlgType::Information);

} // namespace zr::uAccFunction
