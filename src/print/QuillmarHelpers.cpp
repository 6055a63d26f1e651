#include "print/QuillmarHelpers.h"

#include "platform/paths.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace zr::quillmar {

namespace {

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
    const std::string s(trimmed(text));
    if (s.empty())
        return 0;
    // Only plain decimal notation: no hexadecimal, no infinity or NaN words.
    for (char c : s) {
        if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E'))
            return 0;
    }
    errno = 0;
    char* end = nullptr;
    const double value = std::strtod(s.c_str(), &end);
    if (end != s.c_str() + s.size() || errno == ERANGE || !std::isfinite(value))
        return 0;
    return value;
}

int SplitFields(std::string_view line, char separator, SplitFieldArray& fields) {
    for (auto& f : fields)
        f.clear();
    if (const auto comment = line.find("//"); comment != std::string_view::npos)
        line = line.substr(0, comment);
    if (line.empty())
        return 0;
    int index = 0;
    std::size_t start = 0;
    while (true) {
        const auto sep = line.find(separator, start);
        if (sep == std::string_view::npos) {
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
    if (n < 0 || last < n)
        return {};
    return std::string(trimmed(fields[n]));
}

} // namespace zr::quillmar
