/*
 * Opens the manual's pages and other addresses in a browser. Each opening goes through
 * HyperlinkNavigate, which uses the registered IHyperlinkNavigator if there is one and otherwise
 * xdg-open. Page paths are built under the help folder.
 */
#include "ui/z5HtmlHelp.h"

#include "data/uAccRecord.h"
#include "platform/paths.h"
#include "platform/service.h"

#include <QProcess>
#include <QString>
#include <QStringList>

namespace zr {

namespace {

// A HelpFolder set in SysDef replaces the default help folder under the install directory.
std::string helpFolder() {
    if (!SysDef.HelpFolder.empty())
        return SysDef.HelpFolder;
    return paths::installDir() + "/help";
}

} // namespace

int TDesktopNavigator::Navigate(const std::string& Target) {
    // startDetached only reports whether xdg-open could be started, so 0 means launched, not that
    // a page was shown.
    return QProcess::startDetached(QStringLiteral("xdg-open"), {QString::fromStdString(Target)}) ? 0 : 1;
}

int HyperlinkNavigate(const std::string& Target) {
    if (IHyperlinkNavigator* n = Service<IHyperlinkNavigator>::find())
        return n->Navigate(Target);
    return TDesktopNavigator().Navigate(Target);
}

// Example: "olm.html" gives <help>/zaimu/olm.html, while "a.html" gives
// <help>/zaimu/olm.files/a.html.
std::string ManualPagePath(const std::string& PageName) {
    if (PageName == kManualContentsPage)
        return helpFolder() + "/zaimu/" + PageName;
    return helpFolder() + "/zaimu/olm.files/" + PageName;
}

int OpenManualPage(const std::string& PageName) {
    if (PageName.empty())
        return 0;
    return HyperlinkNavigate(ManualPagePath(PageName));
}

} // namespace zr
