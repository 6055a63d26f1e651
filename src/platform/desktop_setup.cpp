#include "platform/desktop_setup.h"

#include <QCoreApplication>
#include <QFont>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace zr {

namespace {
struct FontName {
    const char* windows;
    const char* ipa;
};
// The fixed-pitch Windows fonts go to the fixed-pitch IPA fonts, so that columns of text line up;
// the proportional ones ("Ｐ", "UI") to the proportional IPA fonts.
const FontName kFontNames[] = {
    {"ＭＳ ゴシック", "IPAGothic"},       {"MS Gothic", "IPAGothic"},
    {"ＭＳ 明朝", "IPAMincho"},           {"MS Mincho", "IPAMincho"},
    {"ＭＳ Ｐゴシック", "IPAPGothic"},     {"MS PGothic", "IPAPGothic"},
    {"ＭＳ Ｐ明朝", "IPAPMincho"},         {"MS PMincho", "IPAPMincho"},
    {"ＭＳ ＵＩ ゴシック", "IPAPGothic"},  {"MS UI Gothic", "IPAPGothic"},
};
} // namespace

std::string IpaFamilyFor(std::string_view windowsName) {
    for (const auto& n : kFontNames) {
        if (windowsName == n.windows)
            return n.ipa;
    }
    return {};
}

std::vector<std::pair<std::string, std::string>> WindowsFontNames() {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& n : kFontNames)
        out.emplace_back(n.windows, n.ipa);
    return out;
}

void InstallFontSubstitutions() {
    for (const auto& n : kFontNames) {
        const QString name = QString::fromUtf8(n.windows);
        QFont::removeSubstitutions(name);
        QFont::insertSubstitution(name, QString::fromUtf8(n.ipa));
    }
}

QTranslator* LoadQtTranslations() {
    auto* app = QCoreApplication::instance();
    if (!app)
        return nullptr;
    // The program speaks Japanese whatever the session's locale, so Qt's own words must too.
    auto* translator = new QTranslator(app);
    if (!translator->load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return nullptr;
    }
    QCoreApplication::installTranslator(translator);
    return translator;
}

} // namespace zr
