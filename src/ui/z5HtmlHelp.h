#pragma once
// Opening pages of the HTML manual and other addresses in the desktop's browser.
#include <functional>
#include <string>

namespace zr {

// Hands an address or a file path to the desktop's browser; 0 when it was handed over.
using THyperlinkNavigator = std::function<int(const std::string& Target)>;
int HyperlinkNavigate(const std::string& Target);
// Replaces the navigator (tests record instead of starting a browser); nullptr: back to xdg-open.
void SetHyperlinkNavigator(THyperlinkNavigator Navigator);

// The manual's contents page: it lies in the manual folder itself, every other page in its page folder.
inline constexpr const char* kManualContentsPage = "olm.html";

// Opens one page of the manual: "" does nothing and answers 0; otherwise the navigator's result.
int OpenManualPage(const std::string& PageName);
// The file OpenManualPage opens for a page name.
std::string ManualPagePath(const std::string& PageName);

} // namespace zr
