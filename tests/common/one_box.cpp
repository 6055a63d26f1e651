/*
 * Checks the UI double's recorded boxes against one expected box and, on any mismatch, describes
 * every recorded box on a line of its own. describe builds those lines from the type and button
 * helpers, and IsOneBox prints them under whichever checks failed.
 */
#include "common/one_box.h"

#include <sstream>

namespace zr {
namespace {

const char* typeName(MsgDlgType type) {
    switch (type) {
    case MsgDlgType::Warning: return "Warning";
    case MsgDlgType::Error: return "Error";
    case MsgDlgType::Information: return "Information";
    case MsgDlgType::Confirmation: return "Confirmation";
    case MsgDlgType::Custom: return "Custom";
    }
    // Reached only for a value outside the listed ones.
    return "?";
}

std::string buttonList(const std::vector<int>& buttons) {
    // Buttons 1 and 2 give {1, 2}, and no buttons give {}.
    std::string s = "{";
    for (std::size_t i = 0; i < buttons.size(); ++i)
        s += (i ? ", " : "") + std::to_string(buttons[i]);
    return s + "}";
}

// One box on one line; "\r" is shown as such so that line breaks in texts can be compared by eye.
std::string describe(const RecordedBox& box) {
    auto visible = [](const std::string& s) {
        std::string out;
        for (char c : s)
            out += c == '\r' ? std::string("\\r") : c == '\n' ? std::string("\\n") : std::string(1, c);
        return out;
    };
    std::ostringstream os;
    os << boxKindName(box.kind) << " [" << typeName(box.type) << "] caption \"" << visible(box.caption)
       << "\" text \"" << visible(box.text) << "\" buttons " << buttonList(box.buttons);
    return os.str();
}

} // namespace

::testing::AssertionResult IsOneBox(const ScriptedUiService& ui, const ExpectedBox& expected) {
    const std::vector<RecordedBox>& boxes = ui.boxes();
    std::ostringstream seen;
    // Every box is listed before any check, so each failure shows all that the double saw.
    for (std::size_t i = 0; i < boxes.size(); ++i)
        seen << "\n  box " << i + 1 << ": " << describe(boxes[i]);
    // With no box or with two boxes, nothing else is compared.
    if (boxes.size() != 1)
        return ::testing::AssertionFailure() << "expected exactly one box, saw " << boxes.size() << seen.str();

    const RecordedBox& box = boxes[0];
    // Mismatches are all collected rather than stopping at the first, so a box wrong in caption
    // and text names both.
    std::vector<std::string> wrong;
    if (expected.kind && box.kind != *expected.kind)
        wrong.push_back(std::string("kind: expected ") + boxKindName(*expected.kind));
    if (expected.type && box.type != *expected.type)
        wrong.push_back(std::string("type: expected ") + typeName(*expected.type));
    if (expected.caption && box.caption != *expected.caption)
        wrong.push_back("caption: expected \"" + *expected.caption + "\"");
    if (expected.text && box.text != *expected.text)
        wrong.push_back("text: expected \"" + *expected.text + "\"");
    if (expected.textContains && box.text.find(*expected.textContains) == std::string::npos)
        wrong.push_back("text: expected to contain \"" + *expected.textContains + "\"");
    if (expected.buttons && box.buttons != *expected.buttons)
        wrong.push_back("buttons: expected " + buttonList(*expected.buttons));
    if (wrong.empty())
        return ::testing::AssertionSuccess();
    ::testing::AssertionResult failure = ::testing::AssertionFailure();
    for (const std::string& w : wrong)
        failure << w << "\n";
    return failure << "but saw:" << seen.str();
}

} // namespace zr
