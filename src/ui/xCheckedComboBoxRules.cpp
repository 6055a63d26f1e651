/*
 * Keeps a checked combo box's selection as one comma-joined string, with the check flags and the
 * count beside it, and no widget involved. The part helpers split the string on every comma,
 * search or edit the list of parts, and join it back, so a part cannot hold a comma of its own.
 * Each mutator of TCheckedState changes flags, text and count together. SetItems must come before
 * ClickCheck, which ignores any index outside the item list. SummaryText, DropDownLineCount and
 * DropDownPlacement are pure functions over values the control passes in.
 */
#include "ui/xCheckedComboBoxRules.h"

#include <algorithm>

namespace zr::chb {

namespace {

// An empty text gives no parts, and every comma yields one more part, empty ones included: "a,,b"
// gives "a", "" and "b", and "a," gives "a" and "".
std::vector<std::string> splitParts(const std::string& text) {
    std::vector<std::string> parts;
    if (text.empty())
        return parts;
    std::string::size_type from = 0;
    for (;;) {
        const auto comma = text.find(',', from);
        parts.push_back(text.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
        if (comma == std::string::npos)
            return parts;
        from = comma + 1;
    }
}

std::string joinParts(const std::vector<std::string>& parts) {
    std::string out;
    for (const std::string& p : parts) {
        // Testing the element's address rather than out.empty() keeps the comma after an empty
        // first part, so {"", "b"} joins to ",b" and splits back into the same two parts.
        if (!out.empty() || &p != &parts.front())
            out += ',';
        out += p;
    }
    return out;
}

} // namespace

bool HasPart(const std::string& text, const std::string& item) {
    const std::vector<std::string> parts = splitParts(text);
    return std::find(parts.begin(), parts.end(), item) != parts.end();
}

bool AddPart(std::string& text, const std::string& item) {
    if (HasPart(text, item))
        return false;
    text = text.empty() ? item : text + "," + item;
    return true;
}

bool RemovePart(std::string& text, const std::string& item) {
    std::vector<std::string> parts = splitParts(text);
    const auto at = std::find(parts.begin(), parts.end(), item);
    if (at == parts.end())
        return false;
    // Only the first equal part is erased and the rest keep their order, so removing "b" from
    // "a,b,c" gives "a,c".
    parts.erase(at);
    text = joinParts(parts);
    return true;
}

// ---- check state ------------------------------------------------------------------------------------

bool TCheckedState::Checked(int index) const {
    // Any index outside the list reads as unchecked instead of failing.
    return index >= 0 && index < static_cast<int>(checked_.size()) && checked_[static_cast<std::size_t>(index)];
}

void TCheckedState::SetItems(const std::vector<std::string>& items) {
    items_ = items;
    checked_.assign(items_.size(), false);
    text_.clear();
    count_ = 0;
}

void TCheckedState::ClickCheck(int index, bool checked, bool multiSelect) {
    if (index < 0 || index >= static_cast<int>(items_.size()))
        return;
    const auto at = static_cast<std::size_t>(index);
    checked_[at] = checked;
    if (checked) {
        // With single selection, every other checked item is unchecked and its part is removed
        // from the text. The count then restarts at 0 before the clicked item is added below.
        if (!multiSelect) {
            for (std::size_t i = 0; i < items_.size(); ++i) {
                if (i != at && checked_[i]) {
                    checked_[i] = false;
                    RemovePart(text_, items_[i]);
                }
            }
            count_ = 0;
        }
        // The count is raised only when AddPart really added the part, and lowered only when
        // RemovePart found it.
        if (AddPart(text_, items_[at]))
            ++count_;
    } else if (RemovePart(text_, items_[at])) {
        --count_;
    }
}

void TCheckedState::SelectAll(bool multiSelect) {
    if (!multiSelect)
        return;
    checked_.assign(items_.size(), true);
    // The text is rebuilt in list order, replacing whatever order the clicks had produced.
    text_ = joinParts(items_);
    count_ = static_cast<int>(items_.size());
}

void TCheckedState::DeselectAll() {
    checked_.assign(items_.size(), false);
    text_.clear();
    count_ = 0;
}

// ---- summary --------------------------------------------------------------------------------------

std::string FormatKensu(const std::string& format, int count) {
    std::string out;
    for (std::string::size_type i = 0; i < format.size(); ++i) {
        // Only "%d" and "%%" are escapes; a "%" before any other character, or at the end, is
        // copied as it stands. With the format "%d%%" and a count of 3, the result is "3%".
        if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 'd') {
            out += std::to_string(count);
            ++i;
        } else if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == '%') {
            out += '%';
            ++i;
        } else {
            out += format[i];
        }
    }
    return out;
}

std::string SummaryText(const SummaryInput& in) {
    if (in.dispStyle == dsItems) {
        if (in.checkedText.empty())
            return in.emptyValue;
        // Unsorted, the text keeps the order in which the items were checked.
        if (!in.sortDisplay)
            return in.checkedText;
        // Sorted, the checked parts are listed in item order: items A, B, C with the text "C,A"
        // give "A,C".
        std::vector<std::string> inOrder;
        for (const std::string& item : in.items)
            if (HasPart(in.checkedText, item))
                inOrder.push_back(item);
        return joinParts(inOrder);
    }
    // In count style, a single checked item shows its own text, and two or more show the formatted
    // count.
    if (in.checkedCount == 0)
        return in.emptyValue;
    if (in.checkedCount == 1)
        return in.checkedText;
    return FormatKensu(in.kensuValueFormat, in.checkedCount);
}

// ---- drop-down --------------------------------------------------------------------------------------

int DropDownLineCount(int columns, int dropDownLines, int itemCount) {
    // One column shows up to DropDownLines rows. Several columns show the row count plus one, so 7
    // items in 3 columns give 7/3+1 = 3. An empty list gives 0, which the clamp raises to 1.
    const int lines = columns < 2 ? std::min(dropDownLines, itemCount) : itemCount / columns + 1;
    return std::clamp(lines, 1, 20);
}

bool ValidDropDownLines(int value) { return value >= 1 && value <= 20; }

DropDownRect DropDownPlacement(const DropDownPlacementInput& in) {
    DropDownRect r;
    r.left = in.controlLeft;
    r.width = std::max(in.controlWidth, in.dropDownWidth);
    // Four pixels are added to the rows: 18-pixel items on 5 lines give 94.
    r.height = in.itemHeight * in.lines + 4;
    r.top = in.controlTop + in.controlHeight;
    // Example: a control at top 900 and 24 high on a 1000-pixel screen puts the list at 924. It
    // would end at 1018, past 980, so it opens above instead, at 900 - 94 = 806.
    if (r.top + r.height > in.screenHeight - 20)
        r.top = in.controlTop - r.height;
    return r;
}

} // namespace zr::chb
