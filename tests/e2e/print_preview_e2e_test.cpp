// The preview window in a real X display, driven by keys only: paging, zoom, the page jump, printing
// the current page and all pages through the platform's print dialog, the printer set-up dialog, and
// the line the preview tool writes when the window closes.
#include "common/build_dirs.h"
#include "e2e/e2e_support.h"
#include "platform/cp932.h"
#include "common/test_support.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace zr::e2e {
namespace {

namespace fs = std::filesystem;

// The file dialogs of the saved previews, whichever language Qt speaks.
const std::string fileDialogName = "保存|開く|Save|Open";

std::string toolOutput(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(20000)) {
        p.kill();
        p.waitForFinished(2000);
        return {};
    }
    return p.readAllStandardOutput().toStdString();
}

int pdfPages(const std::string& path) {
    const QString out = QString::fromStdString(toolOutput("pdfinfo", {QString::fromStdString(path)}));
    static const QRegularExpression pages(R"(Pages:\s+(\d+))");
    const auto m = pages.match(out);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

std::string pdfText(const std::string& path) {
    return toolOutput("pdftotext", {QString::fromStdString(path), "-"});
}

// How long a window of the tool may take to come on a loaded machine.
constexpr std::chrono::seconds kOpening{60};

class PreviewE2E : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(display().empty());
        fs::create_directories(out_);
        std::string text = "*QUILLMAR*" + std::string(60, '*') + "\r\n*TITLE=キー操作の帳票\r\n";
        for (int k = 1; k <= 3; ++k) {
            text += "TEXT;200;300;ページ" + std::to_string(k) + ";ＭＳ 明朝;20;\r\n";
            if (k < 3)
                text += "E;\r\n";
        }
        std::ofstream(data_, std::ios::binary) << cp932::fromUtf8(text);
        // No data root: the preview needs none.
        QProcessEnvironment env = programEnvironment(tmp.path(), tmp.path());
        env.insert("ZARUMI_PDF_PRINTER", QString::fromStdString(out_));
        env.insert("HOME", QString::fromStdString(tmp.path()));
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(QString::fromStdString(tmp.path()));
        QStringList args{QString::fromStdString(data_)};
        if (std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()).find("Saved") !=
            std::string::npos)
            args.prepend("--file-buttons");
        process.start(QString::fromStdString(ZR_BINARY_DIR + "/tools/zarumi_print_preview"), args);
        ASSERT_TRUE(process.waitForStarted());
        // A loaded machine may take long to start the tool; the keys wait for the window to take them.
        const auto w = waitForWindow("^キー操作の帳票$", kOpening);
        ASSERT_TRUE(w) << "the preview did not open";
        window = *w;
    }
    void TearDown() override {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
    // Keys or text for a window once it is shown, holds the focus and its program has caught up.
    static void press(const std::string& w, const std::vector<std::string>& names) {
        EXPECT_TRUE(readyForKeys(w)) << "window " << w << " did not become ready for keys";
        keys(w, names);
    }
    static void type(const std::string& w, const std::string& text) {
        EXPECT_TRUE(readyForKeys(w)) << "window " << w << " did not become ready for keys";
        typeText(w, text);
    }
    // One Esc on the preview, sent once the window takes keys, closes it; the line the tool wrote.
    std::string closedByEscape() {
        press(window, {"Escape"});
        process.waitForFinished(60000);
        return closedWith();
    }
    // The line the tool wrote when the window closed.
    std::string closedWith() {
        EXPECT_TRUE(process.state() == QProcess::NotRunning || process.waitForFinished(20000));
        std::string line = process.readAllStandardOutput().toStdString();
        while (!line.empty() && line.back() == '\n')
            line.pop_back();
        return line;
    }
    std::vector<std::string> printed() const {
        std::vector<std::string> files;
        for (const auto& e : fs::directory_iterator(out_))
            if (e.path().extension() == ".pdf")
                files.push_back(e.path().string());
        return files;
    }

    test::TempFolder tmp;
    const std::string out_ = tmp / "out";
    const std::string data_ = tmp / "three.dat";
    QProcess process;
    std::string window;
};

TEST_F(PreviewE2E, KeysPageZoomJumpAndPrint) {
    // Zoom in, next page, then Tab to "Jmp" (the eighth button after the close button) and press it.
    press(window, {"plus", "Next", "Tab", "Tab", "Tab", "Tab", "Tab", "Tab", "Tab", "Tab", "space"});
    const auto jump = waitForWindow("^ページ指定$", kOpening);
    ASSERT_TRUE(jump) << "the page jump box did not open";
    type(*jump, "3");
    press(*jump, {"Return"});
    ASSERT_TRUE(waitForWindowGone("^ページ指定$", kOpening));

    // Tab on to "現在のページを印刷": first, previous, next and last page lie between.
    press(window, {"Tab", "Tab", "Tab", "Tab", "Tab", "space"});
    ASSERT_TRUE(waitUntil([&] { return printed().size() == 1 && pdfPages(printed()[0]) == 1; }))
        << "no one-page PDF of the current page";
    EXPECT_NE(pdfText(printed()[0]).find("ページ3"), std::string::npos);
    ASSERT_TRUE(waitForWindowGone("^印刷$", kOpening));

    // Tab round to "印刷": the report buttons are hidden, so after the close button.
    press(window, {"Tab", "Tab", "space"});
    const auto dialog = waitForWindow("^印刷$", kOpening);
    ASSERT_TRUE(dialog) << "the print dialog did not open";
    press(*dialog, {"Return"});
    // The print dialog offers the program's printers; without a print queue that is the PDF printer,
    // which writes the next numbered file beside the first.
    ASSERT_TRUE(waitUntil([&] {
        const auto docs = printed();
        return docs.size() == 2 && pdfPages(docs[0]) > 0 && pdfPages(docs[1]) > 0 &&
               pdfPages(docs[0]) + pdfPages(docs[1]) == 4;
    })) << "no three-page PDF beside the first";
    EXPECT_FALSE(fs::exists(tmp / "print.pdf"));
    ASSERT_TRUE(waitForWindowGone("^印刷$", kOpening));

    const std::string line = closedByEscape();
    const QRegularExpression shape(R"(^result=0 page=3/3 zoom=(\d+)->(\d+) orientation=0$)");
    const auto m = shape.match(QString::fromStdString(line));
    ASSERT_TRUE(m.hasMatch()) << line;
    EXPECT_EQ(m.captured(2).toInt(), m.captured(1).toInt() + 1) << line;
}

TEST_F(PreviewE2E, ThePrinterSetUpDialogClosesWithEscape) {
    press(window, {"Tab", "Tab", "space"});
    const auto setup = waitForWindow("ページ設定|Page Setup|プリンタ", kOpening);
    ASSERT_TRUE(setup) << "the set-up dialog did not open";
    press(*setup, {"Escape"});
    ASSERT_TRUE(waitForWindowGone("ページ設定|Page Setup|プリンタ", kOpening));
    const std::string line = closedByEscape();
    const QRegularExpression shape(R"(^result=0 page=1/3 zoom=(\d+)->(\d+) orientation=0$)");
    const auto m = shape.match(QString::fromStdString(line));
    ASSERT_TRUE(m.hasMatch()) << line;
    EXPECT_EQ(m.captured(1), m.captured(2)) << "nothing changed";
    EXPECT_TRUE(printed().empty());
}

// The saved-preview buttons of the tool, by keys: save the report as "r1", open "r1.qlp" and go to its
// last page, go back: the first report again, from its first page.
TEST_F(PreviewE2E, SavedPreviewSaveOpenAndBack) {
    const std::string docs = tmp / "docs";
    fs::create_directories(docs); // the user's documents folder, where the dialogs start
    // Tab to "ファイルに保存": fourteen stops after the close button.
    press(window, std::vector<std::string>(14, "Tab"));
    press(window, {"space"});
    auto dialog = waitForWindow(fileDialogName, kOpening);
    ASSERT_TRUE(dialog) << "the save dialog did not open";
    press(*dialog, {"ctrl+a"});
    type(*dialog, "r1");
    press(*dialog, {"Return"});
    ASSERT_TRUE(waitForWindowGone(fileDialogName, kOpening));
    ASSERT_TRUE(waitUntil([&] { return fs::exists(docs + "/r1.qlp"); })) << "nothing saved";

    // Tab to "ファイルの読込" and choose "r1.qlp".
    press(window, {"Tab", "space"});
    dialog = waitForWindow(fileDialogName, kOpening);
    ASSERT_TRUE(dialog) << "the open dialog did not open";
    press(*dialog, {"ctrl+a"});
    type(*dialog, "r1.qlp");
    press(*dialog, {"Return"});
    ASSERT_TRUE(waitForWindowGone(fileDialogName, kOpening));
    // The saved report's last page, then "ファイルの読込を取り消す".
    press(window, {"End", "Tab", "space"});
    const std::string line = closedByEscape();
    EXPECT_TRUE(QRegularExpression(R"(^result=0 page=1/3 zoom=\d+->\d+ orientation=0$)")
                    .match(QString::fromStdString(line))
                    .hasMatch())
        << line;
}

// A saved preview of five pages opened in place of the three-page report shows its own pages.
TEST_F(PreviewE2E, SavedPreviewShowsTheSavedReport) {
    const std::string docs = tmp / "docs";
    fs::create_directories(docs);
    std::string text = "*QUILLMAR*" + std::string(60, '*') + "\r\n*PAPERSIZE=9\r\n";
    for (int k = 1; k <= 5; ++k)
        text += "TEXT;200;300;保存" + std::to_string(k) + ";\r\n" + (k < 5 ? "E;\r\n" : "");
    std::ofstream(docs + "/r2.qlp", std::ios::binary) << cp932::fromUtf8(text);
    press(window, std::vector<std::string>(15, "Tab"));
    press(window, {"space"});
    const auto dialog = waitForWindow(fileDialogName, kOpening);
    ASSERT_TRUE(dialog) << "the open dialog did not open";
    press(*dialog, {"ctrl+a"});
    type(*dialog, "r2.qlp");
    press(*dialog, {"Return"});
    ASSERT_TRUE(waitForWindowGone(fileDialogName, kOpening));
    const std::string line = closedByEscape();
    EXPECT_TRUE(QRegularExpression(R"(^result=0 page=1/5 zoom=\d+->\d+ orientation=0$)")
                    .match(QString::fromStdString(line))
                    .hasMatch())
        << line;
}

} // namespace
} // namespace zr::e2e
