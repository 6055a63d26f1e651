#include "platform/desktop_setup.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFont>
#include <QIdentityProxyModel>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <cstring>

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
// Qt's words that its installed Japanese translations leave in English (the file kinds of the file
// dialog's type column).
struct QtWord {
    const char* context;
    const char* source;
    const char* japanese;
};
const QtWord kMissingQtWords[] = {
    {"QAbstractFileIconProvider", "Folder", "フォルダー"},
    {"QAbstractFileIconProvider", "Drive", "ドライブ"},
    {"QAbstractFileIconProvider", "Shortcut", "ショートカット"},
    {"QAbstractFileIconProvider", "Alias", "エイリアス"},
    {"QAbstractFileIconProvider", "Unknown", "不明"},
};

class MissingQtWords : public QTranslator {
public:
    using QTranslator::QTranslator;
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* source, const char*, int) const override {
        for (const QtWord& w : kMissingQtWords)
            if (context && source && std::strcmp(context, w.context) == 0 && std::strcmp(source, w.source) == 0)
                return QString::fromUtf8(w.japanese);
        return {};
    }
};

// The file model's size and date columns in the default locale; the other columns as they are.
class DefaultLocaleFileColumns : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant data(const QModelIndex& index, int role) const override {
        const int column = index.column();
        if (role != Qt::DisplayRole || (column != 1 && column != 3))
            return QIdentityProxyModel::data(index, role);
        const QFileInfo info(QIdentityProxyModel::data(index, QFileSystemModel::FilePathRole).toString());
        const QLocale locale;
        if (column == 3)
            return locale.toString(info.lastModified(), QLocale::ShortFormat);
        return info.isDir() ? QString() : locale.formattedDataSize(info.size());
    }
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
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
    auto* translator = new QTranslator(app);
    if (!translator->load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return nullptr;
    }
    QCoreApplication::installTranslator(translator);
    // Installed last, asked first; it answers only its own words.
    QCoreApplication::installTranslator(new MissingQtWords(translator));
    return translator;
}

void ShowSizesAndDatesInDefaultLocale(QFileDialog& Dialog) {
    Dialog.setProxyModel(new DefaultLocaleFileColumns(&Dialog));
}

} // namespace zr
