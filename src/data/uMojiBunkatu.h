#pragma once
// Splits one line of text into items (comma-text rules with any one-character separator) or cuts a
// text into pieces of a fixed CP932 byte width, and hands the items out by index.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zr {

using TMojiArray = std::vector<std::string>;

class TMojiBunkatu {
public:
    TMojiBunkatu() = default;

    char Separator = ',';
    TMojiArray Items;
    std::int32_t Count = 0;

    void Clear();
    // Splits at Separator: blanks and control characters also end an unquoted item; a double-quoted
    // item keeps separators and blanks, "" inside standing for one quote. At least one item results.
    void Execute(std::string_view Text);
    // Cuts Text into pieces of Width CP932 bytes, never inside a character. A piece always holds at
    // least one character, so a Width below 2 cannot stall.
    void ExecuteLength(std::string_view Text, std::int32_t Width);
    // Item Index (from 0); an empty text outside 0..Count-1.
    void GetMoji(std::int32_t Index, std::string& Text) const;
    std::string GetMoji(std::int32_t Index) const;
};

} // namespace zr
