#include "data/uMojiBunkatu.h"

#include "data/uAccFunction.h"

namespace zr {
namespace {

bool isBlankOrControl(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u >= 1 && u <= 32;
}

} // namespace

void TMojiBunkatu::Clear() {
    Items.clear();
    Count = 0;
}

void TMojiBunkatu::Execute(std::string_view Text) {
    Clear();
    // A NUL ends the text, as it would end any C string the line came from.
    if (const std::size_t nul = Text.find('\0'); nul != std::string_view::npos)
        Text = Text.substr(0, nul);
    // UTF-8 multi-byte characters hold no byte below 0x80, so a byte-wise scan never mistakes part of
    // one for the separator, a quote or a blank.
    const std::size_t n = Text.size();
    std::size_t i = 0;
    auto skip = [&] {
        while (i < n && isBlankOrControl(Text[i]))
            ++i;
    };
    skip();
    while (i < n) {
        std::string item;
        if (Text[i] == '"') {
            ++i;
            bool closed = false;
            while (i < n) {
                if (Text[i] == '"') {
                    if (i + 1 < n && Text[i + 1] == '"') {
                        item += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                item += Text[i++];
            }
            if (!closed) {
                // No closing quote: the rest of the text without its last character.
                const auto chars = uAccFunction::SjisChars(item);
                if (!chars.empty())
                    item.resize(item.size() - chars.back().text.size());
            }
        } else {
            const std::size_t start = i;
            while (i < n && Text[i] != Separator && static_cast<unsigned char>(Text[i]) > 32)
                ++i;
            item.assign(Text.substr(start, i - start));
        }
        Items.push_back(std::move(item));
        skip();
        if (i < n && Text[i] == Separator) {
            if (i + 1 == n)
                Items.emplace_back();
            ++i;
            skip();
        }
    }
    if (Items.empty())
        Items.emplace_back();
    Count = static_cast<std::int32_t>(Items.size());
}

void TMojiBunkatu::ExecuteLength(std::string_view Text, std::int32_t Width) {
    Clear();
    std::string piece;
    std::int32_t bytes = 0;
    for (const auto& c : uAccFunction::SjisChars(Text)) {
        if (bytes > 0 && bytes + c.width > Width) {
            Items.push_back(std::move(piece));
            piece.clear();
            bytes = 0;
        }
        piece.append(c.text);
        bytes += c.width;
    }
    if (!piece.empty() || Items.empty())
        Items.push_back(std::move(piece));
    Count = static_cast<std::int32_t>(Items.size());
}

void TMojiBunkatu::GetMoji(std::int32_t Index, std::string& Text) const {
    if (Index < 0 || Index >= Count || static_cast<std::size_t>(Index) >= Items.size())
        Text.clear();
    else
        Text = Items[static_cast<std::size_t>(Index)];
}

std::string TMojiBunkatu::GetMoji(std::int32_t Index) const {
    std::string text;
    GetMoji(Index, text);
    return text;
}

} // namespace zr
