#pragma once
// The wizard's command line: nothing (a stand-alone run) or exactly one argument of four fields
// separated by commas: the caller's window, the message number of the result, the caller's parameter
// (the first three decimal integers) and the path of the intermediate file.
#include <cstdint>
#include <string>
#include <vector>

namespace zr::app {

inline constexpr const char* BadArgumentsMessage = "不正な引数が渡されました。\r\rアプリケーションを強制終了します。";

struct TCommandLine {
    enum Kind { StandAlone, Caller, TooMany };
    Kind kind = StandAlone;
    std::int32_t CallerWnd = 0;
    std::int32_t CallerMsg = 0;
    std::int32_t CallerParam = 0;
    std::string CallerFile;
    // A numeric field that is no decimal integer: the fields before it keep their values, the rest stay
    // 0 or empty, and ConversionError holds the conversion's message.
    std::string ConversionError;
};

// The fields of the argument: every comma is a line break, and a line break (CR, LF or CR LF) ends a
// field; a field that is absent reads as an empty text.
std::vector<std::string> SplitCommandFields(const std::string& argument);

// A decimal integer of 32 bits (an optional sign, then digits); false for anything else.
bool TryStrToInt(const std::string& text, std::int32_t& value);
// The message of a text that is no integer.
std::string ConversionErrorText(const std::string& text);

// args: the arguments without the program's own name.
TCommandLine ParseCommandLine(const std::vector<std::string>& args);

} // namespace zr::app
