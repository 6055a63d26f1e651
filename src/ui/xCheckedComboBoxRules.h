#pragma once
// The checked combo box's rules without a widget: the comma-joined selection text, the check state of
// its list (click, check all, uncheck all, new items), the summary its text panel shows, and the lines
// and placement of its drop-down list. The control copies its state in and out of these.
#include <string>
#include <vector>

namespace zr::chb {

enum TCHBDispStyle { dsKensu, dsItems };

// The selection text is a list of parts joined by ","; parts are compared exactly.
bool HasPart(const std::string& text, const std::string& item);
// Appends "," and the item (the first item alone) unless it is a part already; true when it was added.
bool AddPart(std::string& text, const std::string& item);
// Removes the part and its separating comma wherever it stands; true when it was there.
bool RemovePart(std::string& text, const std::string& item);

// The check list with its selection text and count, kept in step.
class TCheckedState {
public:
    const std::vector<std::string>& Items() const { return items_; }
    bool Checked(int index) const;
    const std::string& CheckedText() const { return text_; }
    int CheckedCount() const { return count_; }

    // New choices: every check, the text and the count are cleared.
    void SetItems(const std::vector<std::string>& items);
    // The item's check box was clicked into the state Checked. Without MultiSelect a newly checked item
    // unchecks every other one first.
    void ClickCheck(int index, bool checked, bool multiSelect);
    // Every item checked, the text in list order; does nothing without MultiSelect.
    void SelectAll(bool multiSelect);
    void DeselectAll();

private:
    std::vector<std::string> items_;
    std::vector<bool> checked_;
    std::string text_;
    int count_ = 0;
};

// What the text panel shows.
struct SummaryInput {
    TCHBDispStyle dispStyle = dsKensu;
    std::string emptyValue = "未選択";
    std::string kensuValueFormat = "%d件選択";
    bool sortDisplay = false;
    std::string checkedText;
    int checkedCount = 0;
    std::vector<std::string> items;
};
std::string SummaryText(const SummaryInput& in);

// The count format with each "%d" replaced by the count ("%%" gives "%").
std::string FormatKensu(const std::string& format, int count);

// Visible lines of the drop-down list, always 1 to 20.
int DropDownLineCount(int columns, int dropDownLines, int itemCount);
// DropDownLines takes only 1 to 20.
bool ValidDropDownLines(int value);

// Where the drop-down opens, in screen coordinates.
struct DropDownPlacementInput {
    int controlLeft = 0;   // the control's left and top on the screen
    int controlTop = 0;
    int controlWidth = 0;
    int controlHeight = 0;
    int dropDownWidth = 0; // the least width
    int itemHeight = 0;
    int lines = 1;
    int screenHeight = 0;
};
struct DropDownRect {
    int left = 0, top = 0, width = 0, height = 0;
    bool operator==(const DropDownRect&) const = default;
};
// Below the control, or above it when it would end lower than the screen height less 20.
DropDownRect DropDownPlacement(const DropDownPlacementInput& in);

} // namespace zr::chb
