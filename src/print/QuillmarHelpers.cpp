/*
 * Small shared routines for the print code: trimming definition lines and splitting them into
 * fields, a strict decimal conversion, the documents folder, an appended error log, a per-key
 * filter for numeric edits, and the chart-panel entry points. SplitFields fills a fixed 101-slot
 * array, and NthField splits through it and then trims one slot. WriteErrorLog finds its file
 * through ErrorLogPath and GetShellFolderPath, so the log sits in the documents folder and nothing
 * is written when that folder is unknown.
 */
#include "print/QuillmarHelpers.h"

#include "platform/cp932.h"
#include "platform/paths.h"
#include "platform/service.h"
#include "platform/uiservice.h"

#include <QDateTime>
#include <QString>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include <fcntl.h>
#include <unistd.h>

namespace zr::quillmar {

namespace {

// Only space, tab, CR and LF count as blanks here, unlike the Unicode-wide trim of TrimmedText.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

} // namespace

std::string GetShellFolderPath(int folder) {
    if (folder == csidlPersonal)
        return paths::documentsDir();
    return {};
}

double SafeStrToFloat(std::string_view text) {
    // The check below runs on the trimmed copy, so " 2.5 " passes and becomes 2.5.
    const std::string s(trimmed(text));
    if (s.empty())
        return 0;
    // Only plain decimal notation: no hexadecimal, no infinity or NaN words.
    for (char c : s) {
        // Commas and letters other than e/E give 0, so "1,5", "0x10" and "inf" are all 0.
        if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E'))
            return 0;
    }
    errno = 0;
    char* end = nullptr;
    const double value = std::strtod(s.c_str(), &end);
    // The whole text must be consumed and the value finite: "-" or "1e2x" leave characters over,
    // and "1e999" sets ERANGE, so each gives 0.
    if (end != s.c_str() + s.size() || errno == ERANGE || !std::isfinite(value))
        return 0;
    return value;
}

int SplitFields(std::string_view line, char separator, SplitFieldArray& fields) {
    // Every slot is cleared first, so slots past the answer are always empty after the call.
    for (auto& f : fields)
        f.clear();
    // The cut comes before splitting, so a separator inside the comment never makes a field.
    if (const auto comment = line.find("//"); comment != std::string_view::npos)
        line = line.substr(0, comment);
    if (line.empty())
        return 0;
    int index = 0;
    std::size_t start = 0;
    while (true) {
        const auto sep = line.find(separator, start);
        if (sep == std::string_view::npos) {
            // Example: "a,b//x" with ',' becomes "a,b", fields[0]="a", fields[1]="b", answer 1; a
            // line with no separator answers 0 with its one field in fields[0].
            fields[index] = std::string(line.substr(start));
            return index;
        }
        fields[index] = std::string(line.substr(start, sep - start));
        if (index == maxSplitFields - 1)
            return maxSplitFields - 1; // the 101st field ends at its separator; the rest is ignored
        ++index;
        start = sep + 1;
    }
}

std::string NthField(std::string_view line, char separator, int n) {
    SplitFieldArray fields;
    const int last = SplitFields(line, separator, fields);
    // A line with fewer fields, or a negative n, gives an empty text, the same as an empty field.
    if (n < 0 || last < n)
        return {};
    return std::string(trimmed(fields[n]));
}

} // namespace zr::quillmar

// ---- error log, numeric keys, chart panel ----

namespace zr::quillmar {

std::string ErrorLogPath() { return GetShellFolderPath(csidlPersonal) + "/Quillmar_Error.log"; }

void WriteErrorLog(const std::string& message) {
    const std::string folder = GetShellFolderPath(csidlPersonal);
    if (folder.empty())
        return;
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    // The stamp ends in two spaces, which separate it from the message.
    const std::string stamp =
        QDateTime::currentDateTime().toString(QStringLiteral("yy/MM/dd HH:mm:ss  ")).toStdString();
    std::string line;
    try {
        line = cp932::fromUtf8(stamp + message);
    } catch (const cp932::ConversionError&) {
        // When the text cannot be put into CP932, each non-ASCII byte becomes '?', so one
        // multibyte UTF-8 character turns into several marks.
        line = stamp;
        for (char c : message)
            line += static_cast<unsigned char>(c) < 0x80 ? c : '?';
    }
    line += "\r\n";
    // O_APPEND puts each line at the current end of the file; a failure to open drops the line
    // silently.
    const int fd = ::open(ErrorLogPath().c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (fd < 0)
        return;
    // One write of the whole line, so concurrent writers never interleave within a line.
    [[maybe_unused]] const ssize_t written = ::write(fd, line.data(), line.size());
    ::close(fd);
}

char16_t FilterNumericKey(const std::string& text, char16_t key, int kind, bool allSelected) {
    constexpr char16_t backspace = 8;
    const bool isDigit = key >= u'0' && key <= u'9';
    // True only for a non-empty text of digits that are all '0', e.g. "0" or "000".
    auto isZeroNumber = [&] {
        if (text.empty())
            return false;
        for (char c : text) {
            if (c < '0' || c > '9')
                return false;
        }
        return text.find_first_not_of('0') == std::string::npos;
    };
    auto has = [&](char c) { return text.find(c) != std::string::npos; };
    // Kinds 0 and 1 take unsigned whole numbers (only kind 1 lets backspace through), kind 2 an
    // unsigned decimal, kind 3 a signed whole number and kind 4 a signed decimal.
    switch (kind) {
    case 0:
    case 1:
        if (key == backspace)
            return kind == 1 ? key : 0;
        if (!isDigit)
            return 0;
        return key == u'0' && isZeroNumber() ? 0 : key;
    case 2:
        if (key == backspace)
            return key;
        if (key == u'.')
            return !allSelected && !text.empty() && !has('.') ? key : 0;
        if (!isDigit)
            return 0;
        return key == u'0' && !allSelected && (text == "0" || text == ".") ? 0 : key;
    case 3:
    case 4:
        if (key == backspace)
            return key;
        // A minus is taken only as the first character: into an empty edit, or over a selection of
        // all the text.
        if (key == u'-')
            return allSelected || text.empty() ? key : 0;
        if (key == u'.' && kind == 4)
            return !allSelected && !text.empty() && !has('.') ? key : 0;
        if (!isDigit)
            return 0;
        // Example for kind 3: text "0" or "-" with key '0' is refused, so "00" and "-0" cannot be
        // typed; with all selected the '0' replaces the text and is accepted.
        if (key == u'0' && !allSelected && (text == "0" || text == "-" || (kind == 4 && text == ".")))
            return 0;
        return key;
    default:
        return 0;
    }
}

// Always logs the message and answers false, so callers draw nothing for a chart panel.
bool DrawChartPanel(QPainter&, const QRect&, int) {
    WriteErrorLog("DrawChartPanel:チャートパネルがありません。");
    return false;
}

void SaveChartMetafile(const std::string&) {}

// Always true, whatever the name.
bool ChartFileExists(const std::string&) { return true; }

bool RegularFileExists(const std::string& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

std::string TrimmedText(const std::string& s) { return QString::fromStdString(s).trimmed().toStdString(); }

void ShowErrorBox(const std::string& text) { ui().messageBox(MsgDlgType::Error, text, mbOK); }

} // namespace zr::quillmar
