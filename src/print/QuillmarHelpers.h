#pragma once
// Small text and folder functions of the print library: the documents folder, a number conversion
// that never fails, and the field splitting with "//" comments used for definition lines.
#include <array>
#include <string>
#include <string_view>

namespace zr::quillmar {

enum : int { csidlPersonal = 5 }; // the user's documents folder

// The folder with that number: 5 the documents folder; any other number an empty text.
std::string GetShellFolderPath(int folder);

// The text as a number, blanks around it allowed; 0 when it is no number ("1,5" is none).
double SafeStrToFloat(std::string_view text);

enum : int { maxSplitFields = 101 };
using SplitFieldArray = std::array<std::string, maxSplitFields>;

// Drops everything from the first "//", then splits at `separator`. Answers the index of the last
// field (the number of separators), 0 for an empty remainder. At most 101 fields are filled: past the
// 101st the line is ignored and the answer is 100.
int SplitFields(std::string_view line, char separator, SplitFieldArray& fields);

// Field n of the line split as above, without blanks around it; empty when the line has fewer fields.
std::string NthField(std::string_view line, char separator, int n);

} // namespace zr::quillmar
