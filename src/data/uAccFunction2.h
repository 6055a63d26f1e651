#pragma once
// Small text helpers, fixed-format date parsing, the display of fiscal periods and dates in the
// Western or the Japanese-era calendar (after the operator's era switch, SysDef.WarekiDisp), and the
// parsing and comparison of version texts. None of them raises to its caller.
#include "data/DateSerial.h"
#include "data/uAccRecord.h"

#include <cstdint>
#include <string>
#include <vector>
#include <string_view>

namespace zr::uAccFunction2 {

// "#,##0": -1234567 gives "-1,234,567".
std::string IntToCommaStr(std::int64_t Value);
// Item Number (from 1) of Text split at Delimiter (and at line breaks); "" when there is none.
std::string GetSplitItem(std::string_view Text, std::string_view Delimiter, std::int32_t Number);
// Text left-padded with "0" to N bytes, or its last N bytes when longer.
std::string ZeroPadStr(std::string_view Text, std::int32_t N);
std::string DeleteTabCrLf(std::string_view Text);
// The whole first line "name=value" of Text whose name equals Name (case folded), else "".
std::string FindNameValueLine(std::string_view Text, std::string_view Name);
// Date-time in the fixed formats ("yyyy/MM/dd", "hh:mm:ss"); 0 when Text is no date or time.
TDateTime StrToDateFixed(std::string_view Text);

// "S ～ E", each date as "yyyy/mm/dd", or with the era switch on as "sign yy/mm/dd" in era years.
std::string KikanToStr(TDate Start, TDate End);
// The widest texts of that form, with Western and with era dates, for sizing a column that shows one.
const std::vector<std::string>& KikanWidestTexts();
// Era text kinds: 0 none, 1 the era's name, 2 its sign, 3 its sign with every blank removed (the
// slash form only; the 年/月/日 form treats 3 like 1).
std::string FormatWarekiSlash(std::string_view Format, std::int32_t Kind, TDateTime Date);
std::string FormatWarekiKanji(std::string_view Format, std::int32_t Kind, TDateTime Date);

// Splits at "."; the first four parts become major, minor, release and build (0 for a part that is
// missing or no number); Text keeps the given text.
void StrToVersionRec(std::string_view Text, TVersionRec& Version);
// Packed version: major × 65536 + minor × 256 + release in 32 bits, compared unsigned; the build
// number takes no part.
std::uint32_t PackVersion(const TVersionRec& Version);
bool IsNewerVersion(std::string_view A, std::string_view B);
bool IsSameOrNewerVersion(std::string_view A, std::string_view B);
bool VersionRecGreater(const TVersionRec& A, const TVersionRec& B);
bool VersionRecLess(const TVersionRec& A, const TVersionRec& B);

} // namespace zr::uAccFunction2
