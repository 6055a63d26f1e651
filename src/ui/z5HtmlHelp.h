#pragma once
// Opening pages of the HTML manual and other addresses in the desktop's browser.
#include <string>

namespace zr {

// Hands an address or a file path to the desktop's browser; 0 when it was handed over.
class IHyperlinkNavigator {
public:
    virtual ~IHyperlinkNavigator() = default;
    virtual int Navigate(const std::string& Target) = 0;
};
// The desktop's browser through xdg-open.
class TDesktopNavigator : public IHyperlinkNavigator {
public:
    int Navigate(const std::string& Target) override;
};
// Through the IHyperlinkNavigator in force (platform/service.h; tests record instead of starting a
// browser), else through xdg-open.
int HyperlinkNavigate(const std::string& Target);

// The manual's contents page: it lies in the manual folder itself, every other page in its page folder.
inline constexpr const char* kManualContentsPage = "olm.html";

// Opens one page of the manual: "" does nothing and answers 0; otherwise the navigator's result.
int OpenManualPage(const std::string& PageName);
// The file OpenManualPage opens for a page name.
std::string ManualPagePath(const std::string& PageName);

} // namespace zr
