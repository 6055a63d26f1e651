/*
 * Turns the wizard's single caller argument into a TCommandLine. The argument is cut into fields,
 * the first three are read as 32-bit decimal integers, stopping at the first failure with its
 * message, and the fourth becomes the file path.
 */
#include "app/AppCommandLine.h"

#include <charconv>

namespace zr::app {

std::vector<std::string> SplitCommandFields(const std::string& argument) {
    std::vector<std::string> fields;
    std::string current;
    bool pending = false;   // a field has been started
    for (std::size_t i = 0; i < argument.size(); ++i) {
        const char c = argument[i];
        // CR LF counts as one break, and each separator closes a field, so ",," gives two empty
        // fields.
        if (c == ',' || c == '\n' || c == '\r') {
            fields.push_back(current);
            current.clear();
            pending = false;
            if (c == '\r' && i + 1 < argument.size() && argument[i + 1] == '\n')
                ++i;
        } else {
            current += c;
            pending = true;
        }
    }
    // A trailing separator adds no empty field: "1,2,3," gives three fields, an empty argument
    // none.
    if (pending)
        fields.push_back(current);
    return fields;
}

bool TryStrToInt(const std::string& text, std::int32_t& value) {
    const char* first = text.data();
    const char* last = first + text.size();
    // from_chars accepts no '+', so it is skipped here; an overflowing value fails with
    // result_out_of_range, and text after the digits fails the ptr test.
    if (first != last && *first == '+')
        ++first;
    if (first == last || (*first == '-' && first + 1 == last))
        return false;
    std::int32_t v = 0;
    const auto [ptr, ec] = std::from_chars(first, last, v, 10);
    if (ec != std::errc() || ptr != last)
        return false;
    value = v;
    return true;
}

std::string ConversionErrorText(const std::string& text) { return "'" + text + "' は有効な整数値ではありません"; }

TCommandLine ParseCommandLine(const std::vector<std::string>& args) {
    TCommandLine cl;
    if (args.empty())
        return cl;
    if (args.size() > 1) {
        cl.kind = TCommandLine::TooMany;
        return cl;
    }
    cl.kind = TCommandLine::Caller;
    const std::vector<std::string> fields = SplitCommandFields(args[0]);
    // A missing field reads as empty, which TryStrToInt refuses, so "5,7" keeps 5 and 7 and
    // reports the empty third field; fields past the fourth are ignored.
    auto field = [&](std::size_t i) { return i < fields.size() ? fields[i] : std::string(); };
    std::int32_t* targets[] = {&cl.CallerWnd, &cl.CallerMsg, &cl.CallerParam};
    for (std::size_t i = 0; i < 3; ++i) {
        if (!TryStrToInt(field(i), *targets[i])) {
            cl.ConversionError = ConversionErrorText(field(i));
            return cl;
        }
    }
    cl.CallerFile = field(3);
    return cl;
}

} // namespace zr::app
