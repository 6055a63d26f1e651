// The preview window: its rules as tables, and the window itself offscreen over the PDF folder
// printer, with the boxes through the scripted UI double.
#include "platform/uiservice_double.h"
#include "platform/uiservice_qt.h"
#include "print/QuillmarEdit.h"
#include "print/QuillmarMargin.h"
#include "print/QuillmarPreview.h"
#include "print/QuillmarPreviewRules.h"
#include "print/QuillmarPrint.h"

#include "common/print/render_test_support.h"

#include <QApplication>
#include <QImage>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QRegularExpression>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using namespace zr;
using namespace zr::test;

namespace {

// ---- the rules ----

TEST(PreviewRules, FitPicksTheLargestStepThatFits) {
    // Each case gives FitZoom its input positionally (dpi, paper millimetres, landscape flag,
    // window width and height, a vertical allowance) and the step it must pick, or nullopt when
    // none fits. Example: A4 at 96 dpi in 1000 × 700 needs 1123 × 6 / 10 + 8 ≈ 682 ≤ 700 at step
    // 6, but step 7 needs about 794, so 6 is expected.
    struct Case {
        const char* name;
        preview::FitInput in;
        std::optional<int> step;
    };
    // A4 at 96 dpi: 794 × 1123 pixels at step 10.
    const Case cases[] = {
        {"large window", {96, 210, 297, false, 1400, 1200, 8}, 10},
        {"small window", {96, 210, 297, false, 1000, 700, 8}, 6},
        {"landscape swaps the sides", {96, 210, 297, true, 1400, 800, 8}, 9},
        {"exactly the width and height", {254, 210, 297, false, 2100 + 15, 2970 + 8, 8}, 10},
        {"one pixel short", {254, 210, 297, false, 2100 + 14, 2970 + 8, 8}, 9},
        {"nothing fits", {96, 210, 297, false, 300, 300, 8}, std::nullopt},
        {"everything fits", {96, 210, 297, false, 5000, 5000, 8}, 20},
    };
    // With landscape set, 1123 becomes the width and 794 the height. At 1400 × 800, step 10 needs
    // 794 + 8 = 802 > 800, so the landscape case expects 9.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto fit = preview::FitZoom(c.in);
        // Both the presence and the value are checked. The presence is asserted first, so
        // `fit->step` is read only when a step came back.
        ASSERT_EQ(fit.has_value(), c.step.has_value());
        if (fit) {
            EXPECT_EQ(fit->step, *c.step);
        }
    }
}

// Each case is {step, ZoomIn(step), ZoomOut(step)}. Steps run from 5 to 20: ZoomOut at 5 stays 5,
// and ZoomIn at 20 stays 20.
TEST(PreviewRules, ZoomStepsStopAtTheirEnds) {
    struct Case {
        int step, in, out;
    };
    const Case cases[] = {{5, 6, 5}, {10, 11, 9}, {19, 20, 18}, {20, 20, 19}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        EXPECT_EQ(preview::ZoomIn(c.step), c.in);
        EXPECT_EQ(preview::ZoomOut(c.step), c.out);
    }
    // ValidZoom maps a step outside 5..20 to 10 and keeps one inside that range. ZoomText prints
    // the step times ten as a percentage.
    EXPECT_EQ(preview::ValidZoom(4), 10);
    EXPECT_EQ(preview::ValidZoom(21), 10);
    EXPECT_EQ(preview::ValidZoom(5), 5);
    EXPECT_EQ(preview::ZoomText(10), "100%");
    EXPECT_EQ(preview::ZoomText(5), "50%");
}

// At 254 dpi one millimetre is ten pixels at step 10, so A4 gives a panel of 2100 × 2970. When the
// printable area equals the paper, the paint box sits one pixel outside the panel on each side.
TEST(PreviewRules, LayoutOfThePaperAndItsPrintableArea) {
    struct Case {
        const char* name;
        preview::LayoutInput in;
        preview::LayoutAnswer out;
    };
    // The panel's left edge is (window − panel − 15) / 2, rounded half to even. For 3000 − 2100 −
    // 15 = 885 that gives 442.5 → 442, and in the last case 983 / 2 = 491.5 → 492. When the result
    // would be negative (1000 < 1485) it starts at 15. In the border case, 5 mm is 50 pixels,
    // taken off the 100 and 50 drawing margins to give 50 and 0.
    const Case cases[] = {
        {"A4 without border, 254 dpi",
         {254, 10, {210, 297, false}, false, 210, 297, 3000, 0, 0, 0},
         {442, 2100, 2970, QRect(-1, -1, 2102, 2972), 0, 0, 0}}, // 442.5 rounds to even
        {"landscape swaps the table paper",
         {254, 5, {210, 297, false}, true, 297, 210, 1000, 30, 40, 7},
         {15, 1485, 1050, QRect(-1, -1, 1487, 1052), 30, 40, 7}},
        {"a border of 5 mm moves the drawing margins",
         {254, 10, {210, 297, false}, false, 200, 287, 2200, 100, 50, 0},
         {42, 2100, 2970, QRect(49, 49, 2002, 2872), 50, 0, 0}},
        {"a narrow window starts at 15",
         {96, 10, {210, 297, false}, false, 210, 297, 500, 0, 0, 0},
         {15, 794, 1123, QRect(-1, -1, 796, 1125), 0, 0, 0}},
        {"paper from the printer's area",
         {254, 10, {190, 297, true}, false, 190, 277, 3000, 0, 0, 0},
         {492, 2002, 2872, QRect(50, 50, 1902, 2772), 0, -100, 0}},
    };
    // Every field of LayoutAnswer is compared on its own, so a failure names the field that
    // differs.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const preview::LayoutAnswer a = preview::ComputeLayout(c.in);
        EXPECT_EQ(a.panelLeft, c.out.panelLeft);
        EXPECT_EQ(a.panelWidth, c.out.panelWidth);
        EXPECT_EQ(a.panelHeight, c.out.panelHeight);
        EXPECT_EQ(a.paintBox, c.out.paintBox);
        EXPECT_EQ(a.drawLeftMargin, c.out.drawLeftMargin);
        EXPECT_EQ(a.drawTopMargin, c.out.drawTopMargin);
        EXPECT_EQ(a.evenShift, c.out.evenShift);
    }
}

// PreviousPage and NextPage clamp at 1 and at the page count instead of wrapping. A one-page
// report stays on page 1 either way.
TEST(PreviewRules, PagingAndThePageJump) {
    EXPECT_EQ(preview::PreviousPage(1, 3), 1);
    EXPECT_EQ(preview::PreviousPage(2, 3), 1);
    EXPECT_EQ(preview::NextPage(3, 3), 3);
    EXPECT_EQ(preview::NextPage(1, 3), 2);
    EXPECT_EQ(preview::NextPage(1, 1), 1);
    EXPECT_EQ(preview::PageText(1, 3), "1/3");
    struct Case {
        const char* answer;
        std::optional<int> page;
    };
    // PageJump sends text that is no number, and an empty answer, to page 1. It trims spaces (" 3
    // " → 3) and answers nullopt for pages outside 1..count, which leaves the window on its
    // current page.
    const Case cases[] = {{"abc", 1}, {"", 1}, {"2", 2}, {" 3 ", 3}, {"0", std::nullopt}, {"4", std::nullopt},
                          {"-1", std::nullopt}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        EXPECT_EQ(preview::PageJump(c.answer, 3), c.page);
    }
    // PageOrientation reads its list by 1-based page, so page 2 reads element 1. Page 0, and pages
    // past the end of the list, give nullopt.
    EXPECT_EQ(preview::PageOrientation({0, 1, 0}, 2), 1);
    EXPECT_EQ(preview::PageOrientation({0, 1, 0}, 4), std::nullopt);
    EXPECT_EQ(preview::PageOrientation({0, 1, 0}, 0), std::nullopt);
    // Two definition pages (n = 1): pages alternate between index 0 and 1.
    EXPECT_EQ(preview::DefinitionPageIndex(1, 1), 0);
    // With n = 1 the index follows the page's parity, 1 → 0, 2 → 1, 3 → 0. With n = 0 page 7 still
    // maps to 0.
    EXPECT_EQ(preview::DefinitionPageIndex(2, 1), 1);
    EXPECT_EQ(preview::DefinitionPageIndex(3, 1), 0);
    EXPECT_EQ(preview::DefinitionPageIndex(7, 0), 0);
}

TEST(PreviewRules, ClosingKeysAndDragging) {
    // These are the same results the window test below expects from a system close: 1 with the
    // report buttons hidden and 0 with them shown.
    EXPECT_EQ(preview::WindowCloseResult(false), 1);
    EXPECT_EQ(preview::WindowCloseResult(true), 0);
    struct Case {
        const char* name;
        std::vector<bool> usable;
        int current;
        bool forward;
        int next;
    };
    const Case cases[] = {
        {"from nothing to the first", {true, true, true}, -1, true, 0},
        {"skips what is not usable", {true, false, true}, 0, true, 2},
        {"wraps forward", {true, false, true}, 2, true, 0},
        {"wraps backward", {true, false, true}, 0, false, 2},
        {"backward from nothing to the last", {true, true, false}, -1, false, 1},
        {"none usable", {false, false}, 0, true, -1},
    };
    // NextFocus moves from `current` in the given direction, skips entries marked false, and wraps
    // around. Starting from −1 it finds the first usable entry going forward or the last going
    // backward. It returns −1 when no entry is usable.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(preview::NextFocus(c.usable, c.current, c.forward), c.next);
    }
    // The result is the start scroll less the pointer's move from the second point to the third,
    // clamped at zero: 100 − (30 − 10) = 80 and 50 − (0 − 10) = 60. In the second case 5 − 30
    // gives −25, which becomes 0.
    EXPECT_EQ(preview::DragScroll({100, 50}, {10, 10}, {30, 0}), QPoint(80, 60));
    EXPECT_EQ(preview::DragScroll({5, 5}, {10, 10}, {40, 40}), QPoint(0, 0));
}

// ---- the window ----

QToolButton* button(QWidget& form, const char* name) {
    // Looks the button up by object name and records a test failure naming it when there is none.
    auto* b = form.findChild<QToolButton*>(name);
    EXPECT_NE(b, nullptr) << name;
    return b;
}
std::string labelText(QWidget& form, const char* name) {
    auto* l = form.findChild<QLabel*>(name);
    return l ? l->text().toStdString() : std::string("<none>");
}

class PreviewTest : public PdfRunFixture {
protected:
    // A definition block for the given data file, aimed at the fixture's PDF printer, with the
    // title the caption tests expect.
    TQuillmarDEF block(const std::string& dataPath) const {
        TQuillmarDEF b;
        b.DataFile = dataPath;
        b.PrinterNum = pdfIndex_;
        b.DocTitle = "list";
        b.Title = "一覧表";
        return b;
    }

    // The window on the block, shown (not modal) at 96 dpi in a window of the given size.
    std::unique_ptr<TImageDispForm> open(TQuillmarDEF& b, QSize size = {1000, 1300}, int dpi = 96) {
        std::unique_ptr<TImageDispForm> form = CreatePreviewWindow(b);
        // CreatePreviewWindow returns null when it refuses the files. The hostile-file cases rely
        // on this to tell a refusal from a drawn page.
        if (!form)
            return form;
        // The dpi and size are set before the window is shown, so they are in place when it first
        // lays out and fits its zoom. The event pass lets show and resize finish before the caller
        // looks at the window.
        form->SetScreenDpi(dpi);
        form->resize(size);
        form->show();
        QApplication::processEvents();
        return form;
    }

    // Runs the modal entry; `act` runs on the shown window. A window still open after the deadline
    // fails the test and is closed.
    int runModal(TQuillmarDEF& b, const std::function<void(TImageDispForm&)>& act) {
        // RunPreviewWindow blocks in its modal loop. The zero-delay timer fires inside that loop
        // and finds the window as the active modal widget, and `acted` records that it did.
        bool acted = false;
        QTimer::singleShot(0, [&] {
            auto* form = qobject_cast<TImageDispForm*>(QApplication::activeModalWidget());
            if (!form) {
                ADD_FAILURE() << "no preview window";
                return;
            }
            acted = true;
            act(*form);
        });
        // The guard closes a window still open after 15 seconds, so a test whose action failed
        // does not hang. It is a local object, so it stops when runModal returns.
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [] {
            if (auto* form = qobject_cast<TImageDispForm*>(QApplication::activeModalWidget())) {
                ADD_FAILURE() << "the preview stayed open";
                form->CloseButtonClick();
            }
        });
        guard.start(15000);
        const int result = RunPreviewWindow(b);
        // Without this check, a window that never became modal would pass with whatever
        // RunPreviewWindow returned.
        EXPECT_TRUE(acted);
        return result;
    }
};

TEST_F(PreviewTest, ResultsOfEveryWayOut) {
    struct Case {
        const char* name;
        bool reportButtons;
        std::function<void(TImageDispForm&)> act;
        int result;
    };
    // The close button gives 0, previous report gives −1, and next report gives 1. A system close
    // gives 1 with the report buttons hidden and 0 with them shown, as WindowCloseResult states.
    const Case cases[] = {
        {"close button", true, [](TImageDispForm& f) { button(f, "CloseButton")->click(); }, 0},
        {"previous report", true, [](TImageDispForm& f) { button(f, "PrevPaper")->click(); }, -1},
        {"next report", true, [](TImageDispForm& f) { button(f, "NextPaper")->click(); }, 1},
        {"system close, report buttons hidden", false, [](TImageDispForm& f) { f.close(); }, 1},
        {"system close, report buttons shown", true, [](TImageDispForm& f) { f.close(); }, 0},
    };
    const std::string path = writePrintFile("three.dat", dataFile(3));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TQuillmarDEF b = block(path);
        b.PrevPaperButton = c.reportButtons;
        b.NextPaperButton = c.reportButtons;
        EXPECT_EQ(runModal(b, c.act), c.result);
    }
    // None of the exits asks anything, so the scripted UI recorded no box across all five runs.
    EXPECT_TRUE(ui_->boxes().empty());
}

TEST_F(PreviewTest, MissingFilesAreRefusedWithoutAWindow) {
    const std::string data = writePrintFile("three.dat", dataFile(3));
    const std::string missing = folder_ / "missing.dat";
    struct Case {
        const char* name;
        std::string data, form, box;
    };
    // Both refusals show the same message, built around the missing path, whichever of the two
    // files is missing.
    const Case cases[] = {
        {"data file", missing, "", "<" + missing + "> が見つかりません。"},
        {"form file", data, missing, "<" + missing + "> が見つかりません。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The box list is cleared, and an OK answer scripted, each round, so exactly one box per
        // case is counted.
        ui_->clear();
        ui_->answer(mrOk);
        TQuillmarDEF b = block(c.data);
        b.FormFile = c.form;
        EXPECT_EQ(RunPreviewWindow(b), 0);
        ASSERT_EQ(ui_->boxes().size(), 1u);
        EXPECT_EQ(ui_->boxes()[0].text, c.box);
        // The refusal comes before any window opens, so no modal widget remains after the call.
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
}

TEST_F(PreviewTest, PaintingWithoutItsFileSaysSoOnce) {
    const std::string data = writePrintFile("three.dat", dataFile(3));
    TQuillmarDEF b = block(data);
    auto form = open(b);
    ASSERT_TRUE(form);
    // A grab forces the paint handler to run. The first paint, with the file present, shows no
    // box.
    EXPECT_GE(form->PaintBox()->grab().width(), 1);
    ASSERT_TRUE(ui_->boxes().empty());

    ui_->answer(mrOk);
    // Once the data file is gone, the two paints that follow still produce only one box for the
    // same missing file. The event pass lets a box raised from painting arrive before the count.
    std::filesystem::remove(data);
    form->PaintBox()->grab();
    form->PaintBox()->grab(); // the same complaint is not repeated
    QApplication::processEvents();
    ASSERT_EQ(ui_->boxes().size(), 1u);
    EXPECT_EQ(ui_->boxes()[0].text, "\"" + data + "\"が見つかりません。");

    ui_->answer(mrOk);
    // Clearing the state's data file is a different complaint, and it gets its own second box.
    QuillmarState().DataFile.clear();
    form->PaintBox()->grab();
    QApplication::processEvents();
    ASSERT_EQ(ui_->boxes().size(), 2u);
    EXPECT_EQ(ui_->boxes()[1].text, "印刷ファイルの指定がありません。");
}

TEST_F(PreviewTest, CaptionPagesButtonsFromTheBlock) {
    const std::string data = writePrintFile("three.dat", dataFile(3));
    {
        // The current-page button follows the global block.
        TQuillmarDEF& b = QuillmarDef();
        // The global block is filled here because the current-page button reads it, not the block
        // passed to the window.
        b = block(data);
        b.Permit = false;
        b.CurrentPage = false;
        auto form = open(b);
        ASSERT_TRUE(form);
        EXPECT_EQ(form->windowTitle().toStdString(), "一覧表");
        EXPECT_EQ(form->objectName().toStdString(), "ImageDispForm");
        EXPECT_EQ(labelText(*form, "WherePage"), "1/3");
        // Without Permit, printing and printer set-up are disabled, but the margin button stays
        // enabled. The file buttons are hidden and disabled unless SetPreviewFileButtons turns
        // them on.
        EXPECT_FALSE(button(*form, "PrintButton")->isEnabled());
        EXPECT_FALSE(button(*form, "PrintSetupButton")->isEnabled());
        EXPECT_FALSE(button(*form, "CurrentPage")->isEnabled());
        EXPECT_FALSE(button(*form, "CurrentPage")->isVisible());
        EXPECT_TRUE(button(*form, "SB_MARGIN")->isEnabled());
        EXPECT_FALSE(button(*form, "PrevPaper")->isVisible());
        for (const char* name : {"ImageOut", "ImageOpen", "ImageOpenCancel"}) {
            EXPECT_FALSE(button(*form, name)->isVisible()) << name;
            EXPECT_FALSE(button(*form, name)->isEnabled()) << name;
        }
        // The margin dialog still works without the permission to print.
        QTimer::singleShot(0, [&] { form->MarginDialog()->reject(); });
        form->SB_MARGINClick();
        EXPECT_TRUE(ui_->boxes().empty());
    }
    // Now the global block allows the current-page button, and it shows even though the window
    // gets the local block.
    QuillmarDef().CurrentPage = true;
    TQuillmarDEF b = block(data);
    b.PrevPaperButton = true;
    b.NextPaperButton = false;
    auto form = open(b);
    ASSERT_TRUE(form);
    EXPECT_TRUE(button(*form, "PrintButton")->isEnabled());
    EXPECT_TRUE(button(*form, "CurrentPage")->isVisible());
    QToolButton* prev = button(*form, "PrevPaper");
    QToolButton* next = button(*form, "NextPaper");
    EXPECT_TRUE(prev->isVisible() && next->isVisible());
    // Only the previous-report button is allowed, so next stays visible but disabled.
    EXPECT_TRUE(prev->isEnabled());
    EXPECT_FALSE(next->isEnabled());
    const QLabel* where = form->findChild<QLabel*>("WherePage");
    const int right = where->x() + where->width();
    // Both report buttons are placed relative to the page label's right edge, at offsets of 20 and
    // 102 pixels.
    EXPECT_EQ(prev->x(), right + 20);
    EXPECT_EQ(next->x(), right + 102);
    EXPECT_EQ(button(*form, "PgJump")->text().toStdString(), "Jmp");
    EXPECT_EQ(button(*form, "CloseButton")->toolTip().toStdString(), "プレビューを中止する。");
}

TEST_F(PreviewTest, PagingAndZoom) {
    // The extra record makes page 2 landscape, which the end of this test uses to turn the printer
    // and the panel.
    const std::string data = writePrintFile("three.dat", dataFile(3, {{2, "ORIENTATION;1;"}}));
    TQuillmarDEF b = block(data);
    // A 3000 × 3000 window fits every step, so the fit replaces the block's 12 with the top step,
    // 20.
    b.Zoom = 12;
    auto form = open(b, {3000, 3000});
    ASSERT_TRUE(form);
    ASSERT_EQ(form->Zoom(), 20) << "the fit takes the largest step";
    struct Step {
        const char* name;
        std::function<void()> act;
        int page;
        int zoom;
    };
    TImageDispForm& f = *form;
    // Each step states the page and zoom after it runs. The jump answers follow the PageJump rule:
    // "abc" goes to page 1, while 0 and 4 leave the window on page 2.
    const Step steps[] = {
        {"previous on page 1", [&] { f.DispPrev(); }, 1, 20},
        {"zoom in at 20", [&] { f.ZoomInButtonClick(); }, 1, 20},
        {"last page", [&] { f.Bottom_PageClick(); }, 3, 20},
        {"next on page 3", [&] { f.DispNext(); }, 3, 20},
        {"jump: not a number", [&] { ui_->answerInput("abc"); f.PgJumpClick(); }, 1, 20},
        {"jump to 2", [&] { ui_->answerInput("2"); f.PgJumpClick(); }, 2, 20},
        {"jump to 0", [&] { ui_->answerInput("0"); f.PgJumpClick(); }, 2, 20},
        {"jump to 4", [&] { ui_->answerInput("4"); f.PgJumpClick(); }, 2, 20},
        {"100 %", [&] { f.SpeedButton3Click(); }, 2, 10},
        {"zoom out", [&] { f.ZoomOutButtonClick(); }, 2, 9},
        {"first page", [&] { f.Top_PageClick(); }, 1, 9},
        {"next", [&] { f.DispNext(); }, 2, 9},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        s.act();
        // The current page and the print page number are kept equal by every move in the table.
        EXPECT_EQ(QuillmarState().CurrentPage, s.page);
        EXPECT_EQ(QuillmarState().PrintPageNo, s.page);
        EXPECT_EQ(labelText(f, "WherePage"), preview::PageText(s.page, 3));
        EXPECT_EQ(f.Zoom(), s.zoom);
        EXPECT_EQ(labelText(f, "DispZoom"), preview::ZoomText(s.zoom));
    }
    // Ten more zoom-outs from 9 would go below 5, so this checks the lower stop inside the window.
    for (int k = 0; k < 10; ++k)
        f.ZoomOutButtonClick();
    EXPECT_EQ(f.Zoom(), 5) << "zoom out stops at 5";
    // The only boxes raised were the four page-jump input boxes. The first is checked for its
    // caption, prompt and offered value.
    ASSERT_EQ(ui_->boxes().size(), 4u);
    EXPECT_EQ(ui_->boxes()[0].kind, BoxKind::InputBox);
    EXPECT_EQ(ui_->boxes()[0].caption, "ページ指定");
    EXPECT_EQ(ui_->boxes()[0].text, "表示したいページ番号を入力してください");
    EXPECT_EQ(ui_->boxes()[0].inputBox.value, "1");

    // Page 2 is landscape: the printer and the paper panel turn with it, and back on page 3.
    f.Top_PageClick();
    // At 100% on page 1 the panel is portrait. Page 2 turns both the printer and the panel, and
    // page 3 turns them back.
    f.SpeedButton3Click();
    const QSize portrait = f.PaperPanel()->size();
    EXPECT_LT(portrait.width(), portrait.height());
    f.DispNext();
    EXPECT_EQ(printer().orientation(), 1);
    EXPECT_EQ(f.PaperPanel()->size(), portrait.transposed());
    f.DispNext();
    EXPECT_EQ(printer().orientation(), 0);
    EXPECT_EQ(f.PaperPanel()->size(), portrait);
}

TEST_F(PreviewTest, AWindowTooSmallKeepsTheBlocksZoom) {
    TQuillmarDEF b = block(writePrintFile("one.dat", dataFile(1)));
    b.Zoom = 13;
    auto form = open(b, {300, 200});
    ASSERT_TRUE(form);
    // At 300 × 200 no step fits, so the block's zoom of 13 is kept. A block zoom of 30 is outside
    // 5..20 and goes through ValidZoom to 10.
    EXPECT_EQ(form->Zoom(), 13);
    b.Zoom = 30;
    auto other = open(b, {300, 200});
    ASSERT_TRUE(other);
    EXPECT_EQ(other->Zoom(), 10) << "a zoom outside 5..20 becomes 10";
    // The earlier windows are destroyed before the third one opens.
    form.reset();
    other.reset();
    // A window that takes step 7 at 96 dpi: 7 × 794 / 10 + 15 ≤ width, 7 × 1123 / 10 + 8 ≤ height.
    auto fitted = open(b, {620, 880});
    ASSERT_TRUE(fitted);
    // The expectation recomputes the fit from the scroll box's actual contents rectangle, so frame
    // and toolbar sizes do not matter. At step 7, 794 × 7 / 10 + 15 ≈ 571 and 1123 × 7 / 10 + 8 ≈
    // 794.
    EXPECT_EQ(fitted->Zoom(), preview::FitZoom({96, 210, 297, false,
                                                fitted->findChild<QWidget*>("ImagePaintScrollBox")->contentsRect().width(),
                                                fitted->findChild<QWidget*>("ImagePaintScrollBox")->contentsRect().height(),
                                                8})
                                  ->step);
    EXPECT_LT(fitted->Zoom(), 10);
    // After switching to 100%, the fit button must bring the step back below 10 for this window.
    fitted->SpeedButton3Click();
    fitted->ZoomJustButtonClick();
    EXPECT_LT(fitted->Zoom(), 10) << "the fit button fits again";
}

TEST_F(PreviewTest, AtFullSizeThePaintBoxIsTheRenderersPage) {
    // Rules at y 300 and 390 from x 150 to 2000 and a title, as the data list draws them.
    const std::string page = "*QUILLMAR*\r\nTEXT;1000;150;データリスト;ＭＳ 明朝;16;;;;CENTER;\r\n"
                             "LINE;150;300;2000;300;4;0;\r\nLINE;150;390;2000;390;4;0;\r\n";
    TQuillmarDEF b = block(writePrintFile("page.dat", page));
    b.Zoom = 10;
    // At 254 dpi and step 10, one paint-box pixel is one renderer pixel. The small window fits no
    // step, so the block's zoom of 10 is kept.
    auto form = open(b, {400, 300}, 254);
    ASSERT_TRUE(form);
    ASSERT_EQ(form->Zoom(), 10);
    const QImage shown = form->PaintBox()->grab().toImage();
    ASSERT_GE(shown.width(), 2100);
    ASSERT_GE(shown.height(), 2970);
    TPrintTextFile file = textFile(page);
    // The renderer's own page is the reference. Each probe is checked in both images at the same
    // coordinates, so a mismatch shows which side drew differently.
    const QImage expected = renderPage(file).image;
    struct Probe {
        int x, y;
        bool dark;
    };
    // The probes sit on both rules, between them, and 10 pixels beyond each end of the first rule.
    const Probe probes[] = {{1000, 300, true}, {1000, 390, true}, {1000, 310, false}, {140, 300, false},
                            {2010, 300, false}};
    for (const Probe& p : probes) {
        SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
        EXPECT_EQ(isDark(expected, p.x, p.y), p.dark) << "the renderer's own image";
        EXPECT_EQ(isDark(shown, p.x, p.y), p.dark);
    }
    const QRect titleArea(100, 100, 1900, 100);
    // The title area must hold ink in the reference, so the equality below cannot pass on two
    // blank areas.
    EXPECT_FALSE(inkBox(expected, titleArea).isEmpty());
    EXPECT_EQ(inkBox(shown, titleArea), inkBox(expected, titleArea)) << "the title drawn alike";
}

TEST_F(PreviewTest, TheMarginDialogAndItsSpacingGroup) {
    TQuillmarDEF b = block(writePrintFile("three.dat", dataFile(3)));
    auto form = open(b);
    ASSERT_TRUE(form);
    TQuillmarDEF& g = QuillmarDef();
    struct Round {
        const char* name;
        int paper;          // the printer's paper
        const char* vertical;
        bool groupShown;
        int height;
        int vratio;
    };
    // When the printer's paper is 9, the spacing group shows and the dialog is 320 high. The
    // vertical entry adds to 1000 (5 → 1005, 0 → 1000). With paper 11 the group is hidden, the
    // dialog is 220 high, and the 7 entered leaves VRATIO at 1000.
    const Round rounds[] = {
        {"same paper, 5", 9, "5", true, 320, 1005},
        {"same paper, 0", 9, "0", true, 320, 1000},
        {"other paper", 11, "7", false, 220, 1000},
    };
    for (const Round& r : rounds) {
        SCOPED_TRACE(r.name);
        QuillmarState().Vdb->SetPaper(r.paper);
        bool shown = false;
        int height = 0;
        // SB_MARGINClick returns only when the dialog closes, so the queued lambda inspects the
        // open dialog, fills it in and presses OK.
        QTimer::singleShot(0, [&] {
            Tfmyohaku* dlg = form->MarginDialog();
            shown = dlg->findChild<QGroupBox*>("GroupBox3")->isVisible();
            height = dlg->height();
            dlg->TopEdit()->setText("12");
            dlg->VerticalEdit()->setText(r.vertical);
            dlg->findChild<QPushButton*>("Button1")->click();
        });
        form->SB_MARGINClick();
        EXPECT_EQ(shown, r.groupShown);
        EXPECT_EQ(height, r.height);
        EXPECT_EQ(g.TopMargin, 12);
        EXPECT_EQ(g.VRATIO, r.vratio);
        // The new top margin lands in the global block and in the layout's drawing margin before
        // SB_MARGINClick returns.
        EXPECT_EQ(QuillmarState().DrawTopMargin, 12) << "the layout took the new margin";
    }
    // The three rounds reuse one dialog instead of creating a child each time.
    EXPECT_EQ(form->findChildren<Tfmyohaku*>().size(), 1u) << "one margin dialog after three rounds";
}

TEST_F(PreviewTest, PrintingFromThePreview) {
    TQuillmarDEF b = block(writePrintFile("ten.dat", dataFile(10)));
    b.Zoom = 13;
    b.PrnDlg = false;
    auto form = open(b);
    ASSERT_TRUE(form);
    TQuillmarDEF& g = QuillmarDef();
    for (int k = 1; k < 4; ++k)
        form->DispNext();
    ASSERT_EQ(QuillmarState().CurrentPage, 4);

    // Printing the current page asks nothing and writes one PDF whose single page holds that
    // page's marker, "PAGE-4".
    form->CurrentPageClick();
    EXPECT_TRUE(ui_->boxes().empty()) << "no dialog for the current page";
    ASSERT_EQ(documents().size(), 1u);
    std::vector<std::string> pages = pdfPages(documents()[0]);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_TRUE(holds(pages[0], "PAGE-4"));
    EXPECT_EQ(QuillmarState().CurrentPage, 4);
    EXPECT_EQ(labelText(*form, "WherePage"), "4/10");

    // The earlier PDF is removed so documents() counts only the full print's file.
    std::filesystem::remove_all(out_);
    ui_->answerPrintAsOffered();
    // The print button shows the print dialog even though the block set PrnDlg false. Afterwards
    // the global block again holds PrnDlg false, and the preview is still on page 4.
    form->PrintButtonClick();
    ASSERT_EQ(ui_->boxes().size(), 1u);
    EXPECT_EQ(ui_->boxes()[0].kind, BoxKind::PrintDialog);
    ASSERT_EQ(documents().size(), 1u);
    EXPECT_EQ(pdfPages(documents()[0]).size(), 10u);
    EXPECT_EQ(g.Zoom, 10);
    EXPECT_FALSE(g.PrnDlg) << "the block's own choice comes back";
    EXPECT_EQ(QuillmarState().CurrentPage, 4);
    EXPECT_EQ(labelText(*form, "WherePage"), "4/10");
}

TEST_F(PreviewTest, PrinterSetupTurnsThePaper) {
    TQuillmarDEF b = block(writePrintFile("three.dat", dataFile(3)));
    auto form = open(b);
    ASSERT_TRUE(form);
    form->SpeedButton3Click();
    const QSize portrait = form->PaperPanel()->size();
    // The scripted set-up picks the PDF printer, paper 9 and landscape. The dialog is offered the
    // current orientation, 0, and accepting it turns the printer and the panel.
    PrinterSetupAnswer a;
    a.accepted = true;
    a.printerIndex = pdfIndex_;
    a.paper = 9;
    a.orientation = 1;
    ui_->answerPrinterSetup(a);
    form->PrintSetupButtonClick();
    ASSERT_EQ(ui_->boxes().size(), 1u);
    EXPECT_EQ(ui_->boxes()[0].kind, BoxKind::PrinterSetupDialog);
    EXPECT_EQ(ui_->boxes()[0].printerSetup.orientation, 0);
    EXPECT_EQ(printer().orientation(), 1);
    EXPECT_EQ(form->PaperPanel()->size(), portrait.transposed());

    // After the cancel, the landscape from the accepted set-up is still there.
    ui_->cancel();
    form->PrintSetupButtonClick();
    EXPECT_EQ(printer().orientation(), 1) << "a cancelled set-up changes nothing";
}

TEST_F(PreviewTest, ThePrintingRunOpensThePreviewWithoutPermission) {
    TQuillmarDEF b = block(writePrintFile("three.dat", dataFile(3)));
    b.Permit = false;
    bool shown = false;
    // PrintDataFile opens the preview modally even without Permit. Closing it returns 0 and prints
    // nothing.
    QTimer::singleShot(0, [&] {
        if (auto* form = qobject_cast<TImageDispForm*>(QApplication::activeModalWidget())) {
            shown = true;
            form->CloseButtonClick();
        }
    });
    EXPECT_EQ(runs_.PrintDataFile(b), 0);
    EXPECT_TRUE(shown);
    EXPECT_TRUE(documents().empty());
}

TEST_F(PreviewTest, KeysWalkTheToolBar) {
    TQuillmarDEF& b = QuillmarDef();
    b = block(writePrintFile("three.dat", dataFile(3)));
    // The current-page button is off in the global block, so it is hidden and not in the tab order
    // below.
    b.CurrentPage = false;
    auto form = open(b);
    ASSERT_TRUE(form);
    form->activateWindow();
    QApplication::processEvents();
    QWidget* close = button(*form, "CloseButton");
    close->setFocus();
    const char* expected[] = {"PrintButton", "PrintSetupButton", "SB_MARGIN", "ZoomJustButton", "SpeedButton3",
                              "ZoomInButton", "ZoomOutButton", "PgJump", "TopPage", "PrevPage", "NextPage",
                              "LastPage", "CloseButton"};
    for (const char* name : expected) {
        SCOPED_TRACE(name);
        // When nothing has focus yet, the key goes to the window itself.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : form.get(), Qt::Key_Tab);
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        EXPECT_EQ(QApplication::focusWidget()->objectName().toStdString(), name);
    }
    // Tab from CloseButton wraps to PrintButton, and Backtab from CloseButton goes back to
    // LastPage.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget()->objectName().toStdString(), "LastPage");
    // Space presses LastPage, the button that has focus. PageUp, Home and Plus then act on the
    // window whatever button has focus.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_EQ(QuillmarState().CurrentPage, 3) << "Space presses the focused button";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageUp);
    EXPECT_EQ(QuillmarState().CurrentPage, 2);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home);
    EXPECT_EQ(QuillmarState().CurrentPage, 1);
    const int zoom = form->Zoom();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Plus);
    EXPECT_EQ(form->Zoom(), preview::ZoomIn(zoom));
}

// Files nobody should give the preview, and some that arrive anyway: each ends with a refusal or with
// a page drawn (and at most the box the file earns), never with a crash or a window that stops.
TEST_F(PreviewTest, HostileFilesEndWithAMessageOrAPage) {
    const std::filesystem::path dir = folder_ / "hostile";
    std::filesystem::create_directories(dir);
    auto write = [&](const std::string& name, const std::string& utf8) {
        return writePrintFile("hostile/" + name, utf8);
    };
    // The marker line that opens a report. Without it, the file is refused as not being print
    // data.
    const std::string marker = "*QUILLMAR*" + std::string(60, '*') + "\r\n";
    const std::string self = (dir / "self.dat").string();
    const std::string formA = (dir / "a.qlf").string(), formB = (dir / "b.qlf").string();
    // Each of the two forms names the other as its form file, making a loop across files.
    write("a.qlf", "FORM;" + formB + ";TRUE;10;10;\r\nTEXT;100;100;A;\r\n");
    write("b.qlf", "FORM;" + formA + ";TRUE;10;10;\r\nTEXT;100;200;B;\r\n");
    const std::string fifo = (dir / "pipe.dat").string();
    // Opening a named pipe for reading waits for a writer, so the pipe cases check that the
    // preview refuses or skips it instead of waiting.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string empty = write("empty.dat", "");
    const std::string big = (dir / "big.dat").string();
    writeFile(big, marker);
    // The file is grown to one byte past the size limit. The rest is zeros after the marker.
    std::filesystem::resize_file(big, static_cast<std::uintmax_t>(quillmar::maxPrintFileBytes) + 1);
    // Records of no report (a journal export, say) and a file of blank lines: no marker line, so the
    // preview must say what the file is rather than show an empty page 1/1.
    std::string journal;
    for (int k = 0; k < 100000; ++k)
        journal += std::to_string(k) + ",2024/04/01,売上高,現金,10800,\r\n";
    const std::string notReport = write("journal.csv", journal);
    const std::string blankLines = write("blank.dat", std::string(1000, '\n'));
    std::string manyTexts = marker;
    for (int k = 0; k < 1000000; ++k)
        manyTexts += "TEXT;100;100;M;\r\n";
    const std::string longText(20000, 'W');

    struct Case {
        const char* name;
        std::string data, form;
        // When a box is expected, the case scripts OK for it. Otherwise the box list must stay
        // empty.
        std::string box;   // the one box shown, empty for none
        bool page;         // a page was drawn (else the window did not open)
        std::string log;   // a part of the error log, empty when not checked
    };
    const Case cases[] = {
        {"a data file that includes itself", write("self.dat", marker + "FORM;" + self + ";FALSE;0;0;\r\nTEXT;1;1;S;"),
         "", "", true, "フォームが自分自身を含むか"},
        {"two forms naming each other", write("ab.dat", marker + "FORM;" + formA + ";TRUE;0;0;\r\n"), "", "", true,
         "フォームが自分自身を含むか"},
        {"a form naming the other as background", write("plain.dat", marker + "TEXT;1;1;P;\r\n"), formB, "", true, ""},
        {"a line series of 2^31 - 1", write("sline.dat", marker + "SLINE;1000;100;400;2147483647;1;0;黒;;10;\r\n"), "",
         "", true, ""},
        {"a count beyond the integers", write("sline2.dat", marker + "SLINE;1000;100;400;2147483648;1;0;黒;;10;\r\n"),
         "", parameterErrorText, true, ""},
        {"a memo of huge sizes",
         write("memo.dat", marker + "MEMO;-2000000000;-2000000000;2000000000;2000000000;" + longText +
                               ";2000000000;;1000;;黒;\r\n"),
         "", "", true, ""},
        {"huge pens, fonts and positions",
         write("huge.dat", marker + "LINE;-2147483647;0;2147483647;100;2147483647;2;黒;\r\n"
                                    "BOX;0;0;2000000000;2000000000;2000000000;6;黒;白;0;\r\n"
                                    "TEXT;2000000000;-2000000000;X;;2000000000;;黒;OFF;;2000000000;1;\r\n"
                                    "VTEXT;100;100;縦書き;;2000000;;黒;OFF;;2000000000;0;\r\n"
                                    "MARUMOJI;100;100;2000000000;丸;;2000000000;B;黒;\r\n"
                                    "RRECT;0;0;100;100;2000000000;2000000000;2000000000;0;黒;白;0;\r\n"),
         "", "", true, ""},
        {"a million text records on one page", write("many.dat", manyTexts), "", "", true, "件を描画しません"},
        {"a pipe named by a form record", write("fifoform.dat", marker + "FORM;" + fifo + ";TRUE;0;0;\r\nTEXT;1;1;F;\r\n"),
         "", "", true, ""},
        {"a device named by a form record", write("zeroform.dat", marker + "FORM;/dev/zero;FALSE;0;0;\r\n"), "", "",
         true, ""},
        {"a pipe as data file", fifo, "", "<" + fifo + "> が見つかりません。", false, ""},
        {"a device as data file", "/dev/zero", "", "</dev/zero> が見つかりません。", false, ""},
        {"a pipe as form file", write("d.dat", marker + "TEXT;1;1;D;\r\n"), fifo, "<" + fifo + "> が見つかりません。",
         false, ""},
        {"a folder as data file", dir.string(), "", "<" + dir.string() + "> が見つかりません。", false, ""},
        {"an empty data file", empty, "", notPrintDataText, false, ""},
        {"a data file beyond the size a report has", big, "", notPrintDataText, false, ""},
        {"megabytes of records that are no report", notReport, "", notPrintDataText, false, ""},
        {"a data file of blank lines", blankLines, "", notPrintDataText, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui_->clear();
        // The error log is deleted each round, so the log check sees only what this case wrote.
        std::filesystem::remove(folder_ / "docs/Quillmar_Error.log");
        if (!c.box.empty())
            ui_->answer(mrOk);
        TQuillmarDEF b = block(c.data);
        b.FormFile = c.form;
        auto form = open(b);
        // A window exists only when a page was expected. Then a forced paint and event pass must
        // have run the paint handler at least once.
        EXPECT_EQ(form != nullptr, c.page);
        if (form) {
            form->PaintBox()->grab();
            QApplication::processEvents();
            EXPECT_GE(form->PaintCount(), 1);
        }
        if (c.box.empty()) {
            EXPECT_TRUE(ui_->boxes().empty());
        } else {
            ASSERT_EQ(ui_->boxes().size(), 1u);
            EXPECT_EQ(ui_->boxes()[0].text, c.box);
        }
        if (!c.log.empty()) {
            EXPECT_TRUE(holds(logText(), c.log)) << logText();
        }
    }
}

// The preview's print goes through the program's print dialog to its PDF printer: each print is a new
// "<job>-<n>.pdf", and a file already there is never written over.
TEST_F(PreviewTest, PrintingToThePdfPrinterNeverReplacesAFile) {
    // The program's own print dialog runs against the real Qt UI service. A file named
    // document-1.pdf is put in the output folder first to see whether it is replaced.
    TQuillmarDEF b = block(writePrintFile("three.dat", dataFile(3)));
    auto form = open(b);
    ASSERT_TRUE(form);
    std::filesystem::create_directories(out_);
    writeFile(out_ + "/document-1.pdf", "kept");
    QtUiService qt;
    // The scoped service swaps the scripted UI for the real one until the end of the test.
    ScopedService<UiService> real{qt};
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // The queued lambda runs inside the print dialog's modal loop. It selects the PDF printer
        // in the dialog's "printerCombo" and accepts with Return.
        QTimer::singleShot(0, [&] {
            QWidget* dlg = QApplication::activeModalWidget();
            auto* printers = dlg ? dlg->findChild<QComboBox*>("printerCombo") : nullptr;
            if (!printers) {
                ADD_FAILURE() << "the print dialog does not offer the program's printers";
                // When the combo is missing, closing the dialog lets PrintButtonClick return, so
                // the test fails instead of hanging.
                if (dlg)
                    dlg->close();
                return;
            }
            EXPECT_GE(printers->findText(pdfPrinterName), 0);
            printers->setCurrentIndex(printers->findText(pdfPrinterName));
            QTest::keyClick(dlg, Qt::Key_Return);
        });
        form->PrintButtonClick();
    }
    // The file that was already there keeps its bytes. The two prints took the next free numbers,
    // 2 and 3, each with three pages, and the folder holds three documents.
    EXPECT_EQ(readBytes(out_ + "/document-1.pdf"), "kept");
    for (const char* name : {"/document-2.pdf", "/document-3.pdf"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(std::filesystem::exists(out_ + name)) << ::testing::PrintToString(documents());
        EXPECT_EQ(pdfPages(out_ + name).size(), 3u);
    }
    EXPECT_EQ(documents().size(), 3u);
}

// ---- saved previews ----

namespace {

// A report written by hand: its header, then pages of one text record each, `extra` on page 1.
std::string savedReport(const std::vector<std::string>& header, int pages, const std::vector<std::string>& extra = {}) {
    // Pages are separated by "E;" records. With pages = 3 the text holds PAGE-1 E PAGE-2 E PAGE-3,
    // and `extra` lands on page 1 only.
    std::string text = "*QUILLMAR*" + std::string(60, '*') + "\r\n";
    for (const std::string& line : header)
        text += line + "\r\n";
    for (const std::string& line : extra)
        text += line + "\r\n";
    for (int k = 1; k <= pages; ++k) {
        text += "TEXT;200;500;PAGE-" + std::to_string(k) + ";\r\n";
        if (k < pages)
            text += "E;\r\n";
    }
    return text;
}

// A scripted UI that, once, runs `during` while its file dialog is open.
class ReenteringUi : public ScriptedUiService {
public:
    // Empty except during the one file dialog that runs it.
    std::function<void()> during;
    FileDialogAnswer fileDialog(const FileDialogRequest& request) override {
        if (during) {
            // The function is moved out and cleared before it runs, so a nested file dialog inside
            // it does not run it again.
            const auto run = std::move(during);
            during = nullptr;
            run();
        }
        return ScriptedUiService::fileDialog(request);
    }
};

} // namespace

TEST_F(PreviewTest, TheFileButtonsStayHiddenInTheProgram) {
    TQuillmarDEF b = block(writePrintFile("three.dat", dataFile(3)));
    for (const bool shown : {false, true}) {
        SCOPED_TRACE(shown);
        // SetPreviewFileButtons is a global switch read when a window is built. ImageOpenCancel
        // shows with the others but stays disabled, since no saved preview is open.
        SetPreviewFileButtons(shown);
        auto form = open(b);
        ASSERT_TRUE(form);
        for (const char* name : {"ImageOut", "ImageOpen", "ImageOpenCancel"}) {
            SCOPED_TRACE(name);
            EXPECT_EQ(button(*form, name)->isVisible(), shown);
            EXPECT_EQ(button(*form, name)->isEnabled(), shown && std::string(name) != "ImageOpenCancel");
        }
    }
    // The switch is turned off again so later tests build windows with the file buttons hidden.
    SetPreviewFileButtons(false);
}

TEST_F(PreviewTest, SavingOpeningAndGoingBack) {
    const std::string saves = folder_ / "saves";
    std::filesystem::create_directories(saves);
    const std::string background = writePrintFile("bg.qlf", "TEXT;100;100;BG;\r\n");
    const std::string sub1 = writePrintFile("sub1.qlf", "TEXT;1;1;S1;\r\n");
    const std::string sub2 = writePrintFile("sub2.qlf", "TEXT;1;1;S2;\r\n");
    const std::string picture = folder_ / "pic.bmp";
    QImage(4, 4, QImage::Format_RGB32).save(QString::fromStdString(picture), "BMP");
    // The header covers each line the open test later reads back: title, form file, paper sizes,
    // orientation, margins, colours and form printing.
    const std::vector<std::string> header{
        "*TITLE=固定資産一覧", "*FORMFILE=" + background, "*PAPERSIZE=12", "*OUTPUTPAPER=13", "*ORIENTATION=1",
        "*TOPMARGIN=30", "*LEFTMARGIN=-20", "*NETC1=$0000FF", "*NETC2=$00FF00", "*USERC1=$123456",
        "*USERC2=$654321", "*FORMPRINT=FALSE"};
    const std::vector<std::string> records{
        "FORM;" + sub1 + ";TRUE;10;20;", "FORM;" + sub2 + ";FALSE;30;40;", "IMAGE;1;2;3;4;" + picture + ";1;",
        "CHART;売上;10;20;30;40;0;", "CHART;費用;50;60;70;80;1;"};
    const std::string reportA = writePrintFile("a.dat", savedReport(header, 3, records));

    // Report A, with its form, saved as "r1".
    {
        TQuillmarDEF b = block(reportA);
        b.FormFile = background;
        // The proposed file name takes the title's stem and the qlp extension, placed in the
        // documents folder.
        b.Title = "/reports/固定資産一覧.dat";
        auto form = open(b);
        ASSERT_TRUE(form);
        ui_->answerFile(saves + "/r1.qlp");
        form->ImageSave_Click();
        ASSERT_EQ(ui_->boxes().size(), 1u);
        const FileDialogRequest& asked = ui_->boxes()[0].fileDialog;
        const std::string documents = folder_ / "docs";
        EXPECT_TRUE(asked.save);
        EXPECT_EQ(asked.defaultExt, "qlp");
        EXPECT_EQ(asked.filter, "印刷（プレビュー）ファイルの保存 |*.qlp;");
        EXPECT_EQ(asked.initialDir, documents);
        EXPECT_EQ(asked.fileName, documents + "/固定資産一覧.qlp");
    }
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(saves))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    // The save copies the form file to r1.qlf, each FORM record's file to r1_FORMAT-n.qlf in
    // order, and the picture to r1_pic.bmp.
    EXPECT_EQ(names, (std::vector<std::string>{"r1.qlf", "r1.qlp", "r1_FORMAT-1.qlf", "r1_FORMAT-2.qlf", "r1_pic.bmp"}));
    std::vector<std::string> savedHeader = header;
    savedHeader[1] = "*FORMFILE=" + saves + "/r1.qlf";
    // The saved text points each copied file at its new name and writes 0 as the last field of the
    // picture record. The first chart becomes an IMAGE record with the chart's box pointing at
    // r1_CHART.WMF. The second chart, whose last field is 1, is kept as it was.
    const std::string expected =
        savedReport(savedHeader, 3,
                    {"FORM;" + saves + "/r1_FORMAT-1.qlf;TRUE;10;20;", "FORM;" + saves + "/r1_FORMAT-2.qlf;FALSE;30;40;",
                     "IMAGE;1;2;3;4;" + saves + "/r1_pic.bmp;0;", "IMAGE;10;20;30;40;" + saves + "/r1_CHART.WMF;0;",
                     "CHART;費用;50;60;70;80;1;"});
    // The saved file is CP932, not UTF-8, so the expected text is converted before the byte
    // comparison.
    EXPECT_EQ(readBytes(saves + "/r1.qlp"), cp932::fromUtf8(expected)) << "CP932, CR LF, other lines unchanged";
    EXPECT_EQ(readBytes(saves + "/r1.qlf"), readBytes(background));
    EXPECT_EQ(readBytes(saves + "/r1_FORMAT-2.qlf"), readBytes(sub2));
    EXPECT_EQ(readBytes(saves + "/r1_pic.bmp"), readBytes(picture));
    EXPECT_TRUE(holds(logText(), "PREVIEW.Text作成:")) << logText();

    // Report B of five pages without a form opens "r1" and goes back.
    ui_->clear();
    TQuillmarDEF b = block(writePrintFile("b.dat", dataFile(5)));
    auto form = open(b);
    ASSERT_TRUE(form);
    TQuillmarDEF& g = QuillmarDef();
    // A copy of the global block from before the open, to check that going back restores it.
    const TQuillmarDEF before = g;
    // The window moves to page 2 first. Going back lands on page 1 of B, not on the page it was
    // on.
    form->DispNext();
    ui_->answerFile(saves + "/r1.qlp");
    form->ImageOpen_Click();
    ASSERT_EQ(ui_->boxes().size(), 1u);
    EXPECT_FALSE(ui_->boxes()[0].fileDialog.save);
    EXPECT_EQ(ui_->boxes()[0].fileDialog.filter, "印刷（プレビュー）ファイルの読込 |*.qlp;");
    // Opening switches the state to the saved file and its copied form, and sets the globals from
    // the saved header. The printer takes the saved orientation.
    EXPECT_EQ(QuillmarState().DataFile, saves + "/r1.qlp");
    EXPECT_EQ(QuillmarState().FormFile, saves + "/r1.qlf");
    EXPECT_EQ(labelText(*form, "WherePage"), "1/3");
    EXPECT_EQ(g.PaperSize, 12);
    EXPECT_EQ(g.OutPutPaper, 13);
    EXPECT_EQ(g.Orientation, 1);
    EXPECT_EQ(g.TopMargin, 30);
    EXPECT_EQ(g.LeftMargin, -20);
    EXPECT_EQ(g.NetColor1, 0x0000FFu);
    EXPECT_EQ(g.NetColor2, 0x00FF00u);
    EXPECT_EQ(g.UserColor1, 0x123456u);
    EXPECT_EQ(g.UserColor2, 0x654321u);
    EXPECT_FALSE(g.PrintFom);
    EXPECT_EQ(printer().orientation(), 1) << "the saved pages' orientation";
    EXPECT_TRUE(button(*form, "ImageOpenCancel")->isEnabled());
    const int painted = form->PaintCount();
    form->PaintBox()->grab();
    EXPECT_GT(form->PaintCount(), painted);

    // Going back restores B's data file, an empty form file, the global fields and portrait
    // orientation. It disables the button again.
    form->ImageOpenCancel_Click();
    EXPECT_EQ(QuillmarState().DataFile, b.DataFile);
    EXPECT_EQ(QuillmarState().FormFile, "");
    EXPECT_EQ(labelText(*form, "WherePage"), "1/5");
    EXPECT_EQ(g.PaperSize, before.PaperSize);
    EXPECT_EQ(g.OutPutPaper, before.OutPutPaper);
    EXPECT_EQ(g.Orientation, before.Orientation);
    EXPECT_EQ(g.TopMargin, before.TopMargin);
    EXPECT_EQ(g.LeftMargin, before.LeftMargin);
    EXPECT_EQ(g.NetColor1, before.NetColor1);
    EXPECT_EQ(g.UserColor2, before.UserColor2);
    EXPECT_EQ(g.PrintFom, before.PrintFom);
    EXPECT_EQ(printer().orientation(), 0);
    EXPECT_FALSE(button(*form, "ImageOpenCancel")->isEnabled());
}

TEST_F(PreviewTest, OpeningWhatIsNoSavedPreviewChangesNothing) {
    const std::string marker = "*QUILLMAR*" + std::string(60, '*') + "\r\n";
    // The foreign file lacks the marker's leading asterisk. The plain file names no output paper
    // and has two pages. The gone file names a form file that does not exist.
    const std::string foreign = writePrintFile("foreign.qlp", "QUILLMAR*" + std::string(61, '*') + "\r\nTEXT;1;1;X;\r\n");
    const std::string noOutputPaper = writePrintFile("plain.qlp", marker + "*PAPERSIZE=8\r\nTEXT;1;1;X;\r\nE;\r\n");
    const std::string formGone =
        writePrintFile("gone.qlp", marker + "*FORMFILE=" + (folder_ / "gone.qlf") + "\r\nTEXT;1;1;X;\r\n");
    struct Case {
        const char* name;
        std::function<void()> script;
        std::string box;
        bool opened;
        int outputPaper;
    };
    const Case cases[] = {
        {"a cancelled dialog", [&] { ui_->cancel(); }, "", false, 0},
        {"a file that is not a saved preview", [&] { ui_->answerFile(foreign).answer(mrOk); },
         "[QUILLMAR]印刷ファイルではありません。", false, 0},
        {"a missing file", [&] { ui_->answerFile(folder_ / "missing.qlp"); }, "", false, 0},
        {"a form file that is gone", [&] { ui_->answerFile(formGone); }, "", false, 0},
        {"no output paper line", [&] { ui_->answerFile(noOutputPaper); }, "", true, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui_->clear();
        TQuillmarDEF b = block(writePrintFile("b.dat", dataFile(5)));
        auto form = open(b);
        ASSERT_TRUE(form);
        c.script();
        form->ImageOpen_Click();
        // The file dialog is always the first box. A second box is the message for a file that is
        // not a saved preview. The missing file and the missing form are refused without one.
        ASSERT_EQ(ui_->boxes().size(), c.box.empty() ? 1u : 2u);
        if (!c.box.empty()) {
            EXPECT_EQ(ui_->boxes()[1].text, c.box);
        }
        EXPECT_EQ(QuillmarState().DataFile == b.DataFile, !c.opened);
        // Only the file without an output-paper line opens: two pages, and OutPutPaper reads 9.
        // Every refusal leaves report B on 1/5 with OutPutPaper 0.
        EXPECT_EQ(labelText(*form, "WherePage"), c.opened ? "1/2" : "1/5");
        EXPECT_EQ(button(*form, "ImageOpenCancel")->isEnabled(), c.opened);
        EXPECT_EQ(QuillmarDef().OutPutPaper, c.outputPaper);
        // Each case, opened or refused, must leave the paint handler working.
        const int painted = form->PaintCount();
        form->PaintBox()->grab();
        EXPECT_GT(form->PaintCount(), painted) << "the page paints again";
    }
}

TEST_F(PreviewTest, TheFileHandlersWaitForEachOtherAndPaintAgainAfterwards) {
    ReenteringUi reentering;
    ScopedService<UiService> installed{reentering};
    TQuillmarDEF b = block(writePrintFile("b.dat", dataFile(5)));
    auto form = open(b);
    ASSERT_TRUE(form);
    const std::string saves = folder_ / "saves";
    struct Case {
        const char* name;
        std::function<void()> handler;
    };
    const Case cases[] = {
        {"save", [&] { form->ImageSave_Click(); }},
        {"open", [&] { form->ImageOpen_Click(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reentering.clear();
        int paintedDuring = -1, paintsBefore = 0;
        // While the first dialog is open, all three file handlers are called again and a paint is
        // forced. None may open a second dialog, and the paint must not reach the handler.
        reentering.during = [&] {
            paintsBefore = form->PaintCount();
            form->ImageSave_Click();
            form->ImageOpen_Click();
            form->ImageOpenCancel_Click();
            form->PaintBox()->grab();
            paintedDuring = form->PaintCount();
        };
        // Cancelling the dialog is scripted, so each round ends with no file chosen.
        reentering.cancel();
        c.handler();
        EXPECT_EQ(reentering.boxes().size(), 1u) << "no second dialog while the first is open";
        EXPECT_EQ(paintedDuring, paintsBefore) << "the paint handler was detached";
        const int painted = form->PaintCount();
        form->PaintBox()->grab();
        // After the cancelled dialog closes, the paint handler is attached again.
        EXPECT_GT(form->PaintCount(), painted) << "attached again after the cancelled dialog";
    }

    // A save that fails: its folder is a file. The error goes to the log, and the page paints again.
    writeFile(folder_ / "afile", "x");
    reentering.clear();
    reentering.answerFile(folder_ / "afile/r1.qlp");
    form->ImageSave_Click();
    EXPECT_TRUE(holds(logText(), "PREVIEW.Text作成:")) << logText();
    const int painted = form->PaintCount();
    form->PaintBox()->grab();
    EXPECT_GT(form->PaintCount(), painted);
}

} // namespace
