// What every window meets: stored colours (plain and the desktop scheme's system colours) as painted,
// the forms' Windows font names drawn with the IPA fonts, Qt's own words in Japanese, and the reasons
// of file errors in the product's words.
#include "platform/desktop_setup.h"
#include "platform/errno_text.h"
#include "platform/system_colors.h"
#include "platform/uiservice_qt.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFile>
#include <QLineEdit>
#include <QListView>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>
#include <QElapsedTimer>
#include <QTimer>
#include <QFontInfo>
#include <QFontMetrics>
#include <QPushButton>
#include <QTranslator>
#include <QTreeView>
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

namespace zr {
namespace {

// A palette whose every role has a colour of its own, so a wrong role cannot pass by chance.
QPalette distinctPalette() {
    QPalette p;
    int n = 1;
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        for (int role = 0; role < QPalette::NColorRoles; ++role, ++n)
            p.setColor(group, QPalette::ColorRole(role), QColor(n, 255 - n, (n * 7) % 256));
    return p;
}

TEST(SystemColours, PlainValuesAreBgrAndSystemValuesTakeTheirPaletteRole) {
    const QPalette pal = distinctPalette();
    struct Case { TColor value; QColor painted; };
    const Case cases[] = {
        {0x0000FF, QColor(255, 0, 0)},                                 // $00BBGGRR: red in the low byte
        {0x804000, QColor(0, 0x40, 0x80)},
        {0x000011, QColor(17, 0, 0)},                                  // a plain near-black stays itself
        {0x80000011, pal.color(QPalette::Disabled, QPalette::Text)},   // clGrayText, the grid's void area
        {0xFF000011, pal.color(QPalette::Disabled, QPalette::Text)},   // the same with the newer flag byte
        {0x80000005, pal.color(QPalette::Active, QPalette::Base)},     // clWindow
        {0xFF000008, pal.color(QPalette::Active, QPalette::Text)},     // clWindowText
        {0x8000000F, pal.color(QPalette::Active, QPalette::Button)},   // clBtnFace
        {0x80000010, pal.color(QPalette::Active, QPalette::Dark)},     // clBtnShadow
        {0x8000000D, pal.color(QPalette::Active, QPalette::Highlight)}, // clHighlight
        {0x80000018, pal.color(QPalette::Active, QPalette::ToolTipBase)}, // clInfoBk
        {0x800000FF, pal.color(QPalette::Active, QPalette::WindowText)},  // an index the scheme lacks
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.value));
        EXPECT_EQ(ColorToQColor(c.value, pal), c.painted);
    }
    // Without a palette of its own, the application's.
    EXPECT_EQ(ColorToQColor(0x80000011), QApplication::palette().color(QPalette::Disabled, QPalette::Text));
    EXPECT_FALSE(SystemColorRole(0x00FFFFFF).has_value());
    EXPECT_FALSE(SystemColorRole(0x40000011).has_value()) << "only the flag bytes $80 and $FF mark a system colour";
}

TEST(WindowsFonts, NamesResolveToIpaFamiliesAndTheFixedOnesKeepColumns) {
    InstallFontSubstitutions();
    struct Case { const char* name; const char* family; bool fixed; };
    const Case cases[] = {
        {"ＭＳ ゴシック", "IPAGothic", true},   {"MS Gothic", "IPAGothic", true},
        {"ＭＳ 明朝", "IPAMincho", true},       {"MS Mincho", "IPAMincho", true},
        {"ＭＳ Ｐゴシック", "IPAPGothic", false}, {"MS PGothic", "IPAPGothic", false},
        {"ＭＳ Ｐ明朝", "IPAPMincho", false},     {"ＭＳ ＵＩ ゴシック", "IPAPGothic", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IpaFamilyFor(c.name), c.family);
        QFont f(QString::fromUtf8(c.name));
        f.setPixelSize(12);
        EXPECT_EQ(QFontInfo(f).family(), QString::fromUtf8(c.family)) << "the font drawn is the table's";
        // Fixed pitch as the summary needs it: every half-width character one width, a full-width one
        // two, so that padded columns line up.
        const QFontMetrics m(f);
        const int half = m.horizontalAdvance(u'0');
        const bool columns = m.horizontalAdvance(u'i') == half && m.horizontalAdvance(u'W') == half &&
                             m.horizontalAdvance(u' ') == half &&
                             m.horizontalAdvance(QString::fromUtf8("会")) == 2 * half &&
                             m.horizontalAdvance(QString::fromUtf8("ｶ")) == half;
        EXPECT_EQ(columns, c.fixed);
    }
    EXPECT_EQ(IpaFamilyFor("Arial"), "");
}

TEST(QtWords, StandardButtonsReadJapaneseOnceTheTranslationsAreLoaded) {
    QTranslator* t = LoadQtTranslations();
    ASSERT_NE(t, nullptr) << "Qt's Japanese translations are installed by the setup script";
    QDialogButtonBox box(QDialogButtonBox::Open | QDialogButtonBox::Cancel | QDialogButtonBox::Save);
    EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("キャンセル"));
    EXPECT_EQ(box.button(QDialogButtonBox::Open)->text(), QStringLiteral("開く"));
    EXPECT_EQ(box.button(QDialogButtonBox::Save)->text(), QStringLiteral("保存"));
    QCoreApplication::removeTranslator(t);
    delete t;
}

// The wizard's file page dialog as an operator meets it: Japanese buttons, each filter under its own
// name, files of either letter case listed, and the chosen filter answered by its number.
TEST(QtWords, FileDialogSpeaksJapaneseAndShowsTheFiltersByTheirNames) {
    QTranslator* t = LoadQtTranslations();
    ASSERT_NE(t, nullptr);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const char* name : {"lower.xml", "UPPER.XML", "other.txt"}) {
        QFile f(dir.filePath(QString::fromUtf8(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    FileDialogRequest r;
    r.save = true;
    r.title = "中間ﾌｧｲﾙの指定";
    r.filter = "中間ﾌｧｲﾙ (*.xml)|*.XML|すべてのﾌｧｲﾙ(*.*)|*.*";
    r.initialDir = dir.path().toStdString();
    r.defaultExt = "xml";
    QStringList buttons, filterNames, listed;
    QString title;
    // The dialog is looked for until it shows. Whatever modal form is still open a minute after the
    // start is closed and the test fails: a slow machine or an unexpected box fails, it does not hang.
    QTimer poll;
    QElapsedTimer since;
    since.start();
    bool handled = false;
    bool gaveUp = false;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (since.elapsed() > 60000) {
            if (!gaveUp)
                ADD_FAILURE() << (handled ? "the file dialog stayed open" : "no file dialog");
            gaveUp = true;
            if (auto* d = qobject_cast<QDialog*>(modal))
                d->reject();
            else if (modal)
                modal->close();
            return;
        }
        auto* dlg = qobject_cast<QFileDialog*>(modal);
        if (handled || !dlg)
            return;
        handled = true;
        title = dlg->windowTitle();
        for (auto* b : dlg->findChildren<QDialogButtonBox*>().front()->buttons())
            buttons << b->text();
        auto* types = dlg->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        for (int i = 0; i < types->count(); ++i)
            filterNames << types->itemText(i);
        auto* list = dlg->findChild<QListView*>(QStringLiteral("listView"));
        // The folder is read in the background: wait until its files are listed.
        EXPECT_TRUE(QTest::qWaitFor([&] { return list->model()->rowCount(list->rootIndex()) >= 2; }, 30000));
        for (int i = 0; i < list->model()->rowCount(list->rootIndex()); ++i)
            listed << list->model()->index(i, 0, list->rootIndex()).data().toString();
        types->setCurrentIndex(1);
        // Typed as an operator types it: selectFile leaves the name box alone once it has the focus,
        // which on a slow machine it already has here.
        auto* name = dlg->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        name->setText(QStringLiteral("out"));
        static_cast<QDialog*>(dlg)->accept();
    });
    poll.start();
    QtUiService qt;
    const FileDialogAnswer a = qt.fileDialog(r);
    poll.stop();
    EXPECT_TRUE(handled) << "no file dialog";
    QCoreApplication::removeTranslator(t);
    delete t;

    EXPECT_EQ(title, QStringLiteral("中間ﾌｧｲﾙの指定"));
    EXPECT_EQ(buttons, (QStringList{QStringLiteral("保存(&S)"), QStringLiteral("キャンセル")}));
    EXPECT_EQ(filterNames, (QStringList{QStringLiteral("中間ﾌｧｲﾙ (*.xml)"), QStringLiteral("すべてのﾌｧｲﾙ(*.*)")}));
    listed.sort();
    EXPECT_EQ(listed, (QStringList{QStringLiteral("UPPER.XML"), QStringLiteral("lower.xml")}));
    EXPECT_TRUE(a.accepted);
    EXPECT_EQ(a.filterIndex, 2);
}

// The file dialog's detail view as an operator reads it, whatever the session's locale: the column
// headings, the kind of a folder and the dates are Japanese; sizes and dates are written in the
// program's locale.
TEST(QtWords, FileDialogDetailsAreJapanese) {
    QTranslator* t = LoadQtTranslations();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(QLocale().language(), QLocale::Japanese);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    QFile f(dir.filePath(QStringLiteral("rendo.xml")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(2048, 'x'));
    f.close();   // written before the time is set, so that closing does not change it
    const QDateTime modified(QDate(2026, 3, 7), QTime(9, 5));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    ASSERT_TRUE(f.setFileTime(modified, QFileDevice::FileModificationTime));
    f.close();
    FileDialogRequest r;
    r.title = "中間ﾌｧｲﾙの指定";
    r.filter = "中間ﾌｧｲﾙ (*.xml)|*.XML|すべてのﾌｧｲﾙ(*.*)|*.*";
    r.initialDir = dir.path().toStdString();
    QStringList headings;
    QMap<QString, QStringList> rows;   // name -> size, kind, date as shown
    bool handled = false;
    QTimer poll;
    QElapsedTimer since;
    since.start();
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        auto* dlg = qobject_cast<QFileDialog*>(modal);
        if (since.elapsed() > 60000) {
            if (auto* d = qobject_cast<QDialog*>(modal))
                d->reject();
            return;
        }
        if (handled || !dlg)
            return;
        handled = true;
        dlg->setViewMode(QFileDialog::Detail);
        auto* tree = dlg->findChild<QTreeView*>(QStringLiteral("treeView"));
        ASSERT_NE(tree, nullptr);
        const QAbstractItemModel* model = tree->model();
        EXPECT_TRUE(QTest::qWaitFor([&] { return model->rowCount(tree->rootIndex()) >= 2; }, 30000));
        for (int c = 0; c < 4; ++c)
            headings << model->headerData(c, Qt::Horizontal).toString();
        for (int i = 0; i < model->rowCount(tree->rootIndex()); ++i) {
            auto cell = [&](int c) { return model->index(i, c, tree->rootIndex()).data().toString(); };
            rows[cell(0)] = QStringList{cell(1), cell(2), cell(3)};
        }
        static_cast<QDialog*>(dlg)->reject();
    });
    poll.start();
    QtUiService qt;
    qt.fileDialog(r);
    poll.stop();
    QCoreApplication::removeTranslator(t);
    delete t;
    ASSERT_TRUE(handled) << "no file dialog";

    auto noLatinLetters = [](const QString& text) {
        for (const QChar ch : text)
            if ((ch >= u'A' && ch <= u'Z') || (ch >= u'a' && ch <= u'z'))
                return false;
        return true;
    };
    for (const QString& h : headings)
        EXPECT_TRUE(noLatinLetters(h)) << h.toStdString();
    ASSERT_TRUE(rows.contains(QStringLiteral("sub")) && rows.contains(QStringLiteral("rendo.xml")));
    EXPECT_EQ(rows[QStringLiteral("sub")][1], QStringLiteral("フォルダー"));
    const QStringList& file = rows[QStringLiteral("rendo.xml")];
    EXPECT_EQ(file[0], QLocale(QLocale::Japanese, QLocale::Japan).formattedDataSize(2048));
    EXPECT_EQ(file[2], QLocale(QLocale::Japanese, QLocale::Japan).toString(modified, QLocale::ShortFormat));
    EXPECT_TRUE(noLatinLetters(file[2])) << file[2].toStdString();
}

TEST(FileErrorWords, ReasonsAreJapaneseWithoutTheLibraryText) {
    const int errors[] = {ENOENT, EACCES, EPERM, EROFS, ENOSPC, EISDIR, ENOTDIR, ENAMETOOLONG, EEXIST, EIO, 9999};
    for (int e : errors) {
        SCOPED_TRACE(e);
        const std::string text = ErrnoText(e);
        EXPECT_FALSE(text.empty());
        for (unsigned char ch : text)
            EXPECT_FALSE((ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z')) << text;
    }
    EXPECT_EQ(ErrnoText(EACCES), "アクセスが拒否されました。書き込みの権限がありません。");
    EXPECT_EQ(ErrnoText(9999), "エラー番号 9999");
    EXPECT_EQ(ErrorCodeText(std::make_error_code(std::errc::no_such_file_or_directory)), ErrnoText(ENOENT));
    EXPECT_EQ(ErrorCodeText(std::error_code(ENOSPC, std::system_category())), ErrnoText(ENOSPC));
}

} // namespace
} // namespace zr
