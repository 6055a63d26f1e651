#pragma once
// Small text and folder functions of the print library: the documents folder, a regular file's
// presence, a trimmed text, the error box, a number conversion that never fails, the field splitting with "//" comments used for definition lines, the error log,
// the numeric key filter of the margin edits and the chart panel functions.
#include <array>
#include <string>
#include <string_view>

class QPainter;
class QRect;

namespace zr::quillmar {

enum : int { csidlPersonal = 5 }; // the user's documents folder

// True when `path` names a regular file (an empty path never does).
bool RegularFileExists(const std::string& path);

// The text without the blanks at either end, as the library's edits and definition fields trim them.
std::string TrimmedText(const std::string& s);

// The library's error box: one OK button.
void ShowErrorBox(const std::string& text);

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

// Appends "yy/mm/dd hh:nn:ss  message" (CP932, CR LF) to "Quillmar_Error.log" in the documents
// folder, making the folder when it is missing; a failure to write is ignored.
void WriteErrorLog(const std::string& message);
std::string ErrorLogPath();

// A key typed into a numeric edit: the key itself when kind (0..4) accepts it, else 0 (no key).
// `text` is the edit's text, `allSelected` whether the whole text is selected; 8 is backspace.
char16_t FilterNumericKey(const std::string& text, char16_t key, int kind, bool allSelected);

// The chart panel: no form with chart panels exists on this system, so nothing is drawn and the
// renderer's log says so; saving does nothing; a chart file counts as present.
bool DrawChartPanel(QPainter& canvas, const QRect& rect, int panelIndex);
void SaveChartMetafile(const std::string& fileName);
bool ChartFileExists(const std::string& fileName);

} // namespace zr::quillmar
