#pragma once
// "Exactly this one box": checks that the scripted UI double saw one box and no other, and that the
// parts of it a test names (kind, icon type, caption, text, buttons) are the ones expected. Parts left
// out are not compared. On a mismatch the message lists every box the double saw, so a box shown
// instead of, or next to, the expected one is visible in the failure. It lives beside the double
// (namespace zr), so a call finds it from a test in any namespace.
//
//     ASSERT_TRUE(IsOneBox(*ui, {.type = MsgDlgType::Error, .text = "範囲外です。"}));
#include "platform/uiservice_double.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace zr {

struct ExpectedBox {
    std::optional<BoxKind> kind = std::nullopt;
    std::optional<MsgDlgType> type = std::nullopt;
    std::optional<std::string> caption = std::nullopt;
    std::optional<std::string> text = std::nullopt;
    std::optional<std::string> textContains = std::nullopt; // part of the text, where the rest is the engine's
    std::optional<std::vector<int>> buttons = std::nullopt;
};

::testing::AssertionResult IsOneBox(const ScriptedUiService& ui, const ExpectedBox& expected);

} // namespace zr
