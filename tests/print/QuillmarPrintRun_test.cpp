// The page loop without a window: every way it ends (each PrintError with its text), the cancel
// request read after each page, and, through the progress window, the loop running on the worker.
#include "platform/uiservice_double.h"
#include "print/QuillmarPrint.h"

#include "common/print/render_test_support.h"

#include <QImage>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace zr;
using namespace zr::test;

namespace {

// A printer that draws each page onto an image; its begin, new page and end answer as the test chose.
// It notes what it was asked and on which thread.
class ScriptedPrinter : public NoPrinter {
public:
    bool beginAnswer = true;
    bool newPageAnswer = true;
    bool endAnswer = true;
    std::string newPageThrows; // not empty: a new page fails with this text
    int begun = 0, newPages = 0, ended = 0, aborted = 0;
    QThread* beganOn = nullptr;

    std::vector<std::string> printerNames() const override { return {"scripted"}; }
    int resolutionX() const override { return 254; }
    int resolutionY() const override { return 254; }
    QRect printableArea() const override { return {0, 0, 2100, 2970}; }
    QPaintDevice* paintDevice() override { return &page_; }
    bool beginDocument(const std::string&) override {
        ++begun;
        beganOn = QThread::currentThread();
        return beginAnswer;
    }
    bool newPage() override {
        ++newPages;
        if (!newPageThrows.empty())
            throw std::runtime_error(newPageThrows);
        return newPageAnswer;
    }
    bool endDocument() override {
        ++ended;
        return endAnswer;
    }
    void abortDocument() override { ++aborted; }

private:
    QImage page_{2100, 2970, QImage::Format_RGB32};
};

// A regular file that cannot be opened for reading: a file without permissions, or (for root, whom
// permissions do not stop) a write-only attribute of the kernel. Empty when the machine has neither.
std::string unreadableRegularFile(const std::string& folder) {
    const std::string path = geteuid() != 0 ? folder + "/locked.dat" : "/sys/bus/pci/rescan";
    if (geteuid() != 0) {
        writeFile(path, "*QUILLMAR*\r\n");
        chmod(path.c_str(), 0);
    }
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return {};
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        std::fclose(f);
        return {};
    }
    return path;
}

class PageLoopTest : public RenderFixture {
protected:
    // The state PrintDataFile leaves before the loop: the files, the job, all `pages` of the data file.
    void prepare(const std::string& data, const std::string& form = {}, int pages = 3) {
        TQuillmarState& s = QuillmarState();
        s.DataFile = data;
        s.FormFile = form;
        s.PrintPageNo = 1;
        PrintRunState() = TPrintRunState{};
        PrintRunState().JobName = "list";
        dialog_ = TStartPrintDlg::TPrintDialog{};
        dialog_.MaxPage = dialog_.ToPage = pages;
    }
    PrintFailure run() {
        return PrintDocuments(device_, dialog_, cancel_, [this](int page) { pagesShown_.push_back(page); });
    }

    ScriptedPrinter device_;
    TStartPrintDlg::TPrintDialog dialog_;
    TPrintCancel cancel_;
    std::vector<int> pagesShown_;
    ScopedScriptedUi ui_;
};

// Each error: how the loop comes to it, the text it is told with, and whether that is a box.
TEST_F(PageLoopTest, EveryWayTheLoopEndsHasItsErrorAndText) {
    const std::string three = writePrintFile("three.dat", dataFile(3));
    const std::string missing = folder_ / "missing.dat";
    const std::string unreadable = unreadableRegularFile(folder_.path());
    struct Case {
        const char* name;
        std::function<void()> arrange;
        PrintError error;
        std::string text;
        bool box;
    };
    const std::vector<Case> cases = {
        {"printed to the end", [&] { prepare(three); }, PrintError::None, "", false},
        {"no data file named", [&] { prepare(""); }, PrintError::NoDataFile, "印刷ファイルの指定がありません。", true},
        {"data file gone", [&] { prepare(missing); }, PrintError::DataNotFound, "<" + missing + "> が見つかりません。",
         true},
        {"form file gone", [&] { prepare(three, missing); }, PrintError::FormNotFound,
         "<" + missing + "> が見つかりません。", true},
        {"data file unreadable", [&] { prepare(unreadable); }, PrintError::DataUnreadable,
         "<" + unreadable + "> を読めません。", false},
        {"form file unreadable", [&] { prepare(three, unreadable); }, PrintError::FormUnreadable,
         "<" + unreadable + "> を読めません。", false},
        {"printer refuses the document", [&] {
             prepare(three);
             device_.beginAnswer = false;
         }, PrintError::CannotBegin,
         "印刷を開始できません。", false},
        {"printer cannot complete it", [&] {
             prepare(three);
             device_.endAnswer = false;
         }, PrintError::CannotEnd,
         "印刷を終了できません。", false},
        {"printer refuses a new page", [&] {
             prepare(three);
             device_.newPageAnswer = false;
         }, PrintError::CannotNewPage,
         "改ページできません。", false},
        {"printer fails with its own text", [&] {
             prepare(three);
             device_.newPageThrows = "用紙がありません";
         },
         PrintError::Failed, "用紙がありません", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (unreadable.empty() && (c.error == PrintError::DataUnreadable || c.error == PrintError::FormUnreadable)) {
            ADD_FAILURE() << "no unreadable regular file on this machine";
            continue;
        }
        device_ = ScriptedPrinter{};
        c.arrange();
        const PrintFailure failure = run();
        EXPECT_EQ(failure.error, c.error);
        EXPECT_EQ(PrintErrorText(failure), c.text);
        EXPECT_EQ(PrintErrorShownInBox(failure.error), c.box);
        EXPECT_EQ(PrintRunState().Completed, c.error == PrintError::None);
        EXPECT_EQ(device_.ended, c.error == PrintError::None || c.error == PrintError::CannotEnd ? 1 : 0)
            << "a document is ended only at the end of the run";
        EXPECT_TRUE(ui_->boxes().empty()) << "the loop itself shows no box";
    }
    // The check of PrintDataFile before any loop, told through the same function.
    EXPECT_EQ(PrintErrorText({PrintError::NotPrintData, {}}), "<QUILLMAR>印刷データではありません。");
    EXPECT_TRUE(PrintErrorShownInBox(PrintError::NotPrintData));
}

TEST_F(PageLoopTest, PrintsEveryPageAndTellsEachAsItStarts) {
    prepare(writePrintFile("three.dat", dataFile(3)));
    EXPECT_EQ(run().error, PrintError::None);
    EXPECT_EQ(PrintRunState().PagesDrawn, 3);
    EXPECT_FALSE(PrintRunState().Cancel);
    EXPECT_EQ(device_.begun, 1);
    EXPECT_EQ(device_.newPages, 2);
    EXPECT_EQ(device_.ended, 1);
    // A copy starts with an empty line; each later page starts with the number of the page just drawn.
    EXPECT_EQ(pagesShown_, (std::vector<int>{0, 1, 2}));
}

// Cancelled before the loop: one page is drawn, then the document is dropped.
TEST_F(PageLoopTest, ACancelStopsAfterThePageAndDropsTheDocument) {
    prepare(writePrintFile("ten.dat", dataFile(10)), {}, 10);
    cancel_.ask();
    cancel_.answer(true);
    EXPECT_EQ(run().error, PrintError::None);
    EXPECT_EQ(PrintRunState().PagesDrawn, 1);
    EXPECT_TRUE(PrintRunState().Cancel);
    EXPECT_FALSE(PrintRunState().Completed);
    EXPECT_EQ(device_.ended, 0);
    EXPECT_EQ(device_.aborted, 1);
}

// While the cancel question is open the loop holds at the end of its page; "No" lets it go on.
TEST_F(PageLoopTest, TheLoopHoldsWhileTheCancelQuestionIsOpen) {
    prepare(writePrintFile("ten.dat", dataFile(10)), {}, 10);
    cancel_.ask();
    PrintFailure failure{PrintError::Failed, "not run"};
    QThread* loop = QThread::create([&] { failure = run(); });
    loop->start();
    // Bounded, so that a loop that never holds or never goes on fails instead of hanging.
    EXPECT_FALSE(loop->wait(300)) << "the loop ran on while the question was open";
    EXPECT_EQ(PrintRunState().PagesDrawn, 1);
    cancel_.answer(false);
    EXPECT_TRUE(loop->wait(10000));
    delete loop;
    EXPECT_EQ(failure.error, PrintError::None);
    EXPECT_EQ(PrintRunState().PagesDrawn, 10);
    EXPECT_TRUE(PrintRunState().Completed);
}

// Through the progress window the loop runs off the window thread, and its error reaches the log.
TEST_F(PageLoopTest, TheProgressWindowRunsTheLoopOnTheWorker) {
    ScopedService<IPrinter> installed(device_);
    TQuillmarRuns runs;
    TNowPrintingdlg::SetTimerInterval(0);
    TQuillmarDEF b;
    b.DataFile = writePrintFile("three.dat", dataFile(3));
    b.PrinterNum = 0;
    b.PrnDlg = false;
    b.DocTitle = "list";
    EXPECT_EQ(runs.PrintDataFile(b), -1);
    ASSERT_NE(device_.beganOn, nullptr);
    EXPECT_NE(device_.beganOn, QThread::currentThread());

    device_ = ScriptedPrinter{};
    device_.newPageAnswer = false;
    EXPECT_EQ(runs.PrintDataFile(b), 0);
    EXPECT_TRUE(holds(logText(), "PRINT.メイン:改ページできません。")) << logText();
    TNowPrintingdlg::SetTimerInterval(500);
}

} // namespace
