#include "ui/z5HtmlHelp.h"

#include "data/uAccRecord.h"
#include "platform/paths.h"

#include <QProcess>
#include <QString>
#include <QStringList>

namespace zr {

namespace {

int openWithDesktop(const std::string& target) {
    return QProcess::startDetached(QStringLiteral("xdg-open"), {QString::fromStdString(target)}) ? 0 : 1;
}

THyperlinkNavigator& navigator() {
    static THyperlinkNavigator n;
    return n;
}

std::string helpFolder() {
    if (!SysDef.HelpFolder.empty())
        return SysDef.HelpFolder;
    return paths::installDir() + "/help";
}

} // namespace

int HyperlinkNavigate(const std::string& Target) {
    if (navigator())
        return navigator()(Target);
    return openWithDesktop(Target);
}

void SetHyperlinkNavigator(THyperlinkNavigator Navigator) { navigator() = std::move(Navigator); }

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
