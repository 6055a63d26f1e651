// The wizard's page control: how Next and Back move between the pages, what they do to the two
// buttons and the header and information labels, and what the owner hears through the events.
#include "app/xWizard.h"

#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace zr {
namespace {

// A fixture that builds a wizard on a parent form with a Next and a Back button, and logs every
// event the wizard raises as "clicking", "click" or "back", followed by the sender's name and "
// final" when the final flag is set.
class WizardControlTest : public ::testing::Test {
protected:
    // A notebook of `pages` pages named "p0", "p1", … with both buttons set.
    void make(int pages) {
        for (int i = 0; i < pages; ++i) {
            auto* page = new QWidget;
            page->setObjectName(QString("p%1").arg(i));
            // The object names set here are what Pages(), setActivePage and DeletePage work by, as
            // PagesByName checks.
            wizard.addWidget(page);
        }
        // The veto handler copies allowNext into allow, so a test can refuse a step by setting
        // allowNext to false before pressing.
        wizard.OnNextClicking = [this](QObject* sender, bool finalState, bool& allow) {
            log.push_back("clicking " + name(sender) + (finalState ? " final" : ""));
            allow = allowNext;
        };
        wizard.OnNextClick = [this](QObject* sender, bool finalState) {
            log.push_back("click " + name(sender) + (finalState ? " final" : ""));
        };
        wizard.OnBackClick = [this](QObject* sender) { log.push_back("back " + name(sender)); };
        // The buttons are attached after the pages. That way their state already fits the page
        // count: three pages give the Next caption, one page gives the finish caption, and Back
        // starts hidden on page 0.
        wizard.setNextButton(&next);
        wizard.setBackButton(&back);
    }
    // Any sender other than the two buttons logs as "?", so it can never match an expected entry.
    std::string name(QObject* o) const { return o == &next ? "next" : o == &back ? "back" : "?"; }
    void pressNext() { next.click(); }
    void pressBack() { back.click(); }
    std::string nextCaption() const { return next.text().toStdString(); }
    bool backShown() const { return !back.isHidden(); }

    // The form is declared first, so it exists before the wizard and buttons that take &form.
    // Reverse destruction then removes those children before the form itself goes.
    QWidget form;
    TxWizard wizard{&form};
    QPushButton next{&form};
    QPushButton back{&form};
    bool allowNext = true;
    std::vector<std::string> log;
};

TEST_F(WizardControlTest, DefaultCaptions) {
    EXPECT_EQ(wizard.NextButtonCap.toStdString(), "次へ(&N) >");
    EXPECT_EQ(wizard.NextButtonFinCap.toStdString(), "完了(&F)");
    EXPECT_EQ(wizard.BackButtonCap.toStdString(), "< 戻る(&B)");
}

TEST_F(WizardControlTest, WalkForwardToTheEndAndBackToTheStart) {
    make(3);
    EXPECT_EQ(nextCaption(), "次へ(&N) >");
    EXPECT_EQ(back.text().toStdString(), "< 戻る(&B)");
    EXPECT_FALSE(backShown()) << "hidden from the start";

    // Each row is one press on a three-page wizard. The third forward press, on page 2, stays on
    // that page and raises the final click.
    struct Step {
        bool forward;
        int page;
        const char* caption;
        bool backShown;
        const char* event;
    } steps[] = {
        {true, 1, "次へ(&N) >", true, "click next"},
        {true, 2, "完了(&F)", true, "click next"},          // the last page: finish caption, not final yet
        {true, 2, "完了(&F)", true, "click next final"},    // Next on the last page: final, same page
        {false, 1, "次へ(&N) >", true, "back back"},
        {false, 0, "次へ(&N) >", false, "back back"},        // page 0 hides Back again
        {false, 0, "次へ(&N) >", false, "back back"},        // Back on page 0 only hides itself
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(std::to_string(s.page) + (s.forward ? " forward" : " back"));
        // The log is cleared before each press, so each comparison sees only the events of that
        // one press.
        log.clear();
        s.forward ? pressNext() : pressBack();
        EXPECT_EQ(wizard.PageIndex(), s.page);
        EXPECT_EQ(nextCaption(), s.caption);
        EXPECT_EQ(backShown(), s.backShown);
        if (s.forward)
            EXPECT_EQ(log, (std::vector<std::string>{"clicking next", s.event})) << "FinalState is never passed before";
        else
            EXPECT_EQ(log, std::vector<std::string>{s.event}) << "no event before a Back step";
    }
}

TEST_F(WizardControlTest, RefusedNextChangesNothing) {
    make(2);
    allowNext = false;
    pressNext();
    EXPECT_EQ(wizard.PageIndex(), 0);
    EXPECT_EQ(nextCaption(), "次へ(&N) >");
    EXPECT_FALSE(backShown());
    EXPECT_EQ(log, std::vector<std::string>{"clicking next"}) << "no OnNextClick after a refusal";

    // Refused on the last page as well: no final click.
    allowNext = true;
    // This press moves to page 1, the last of the two pages. The refused press after it then shows
    // that a refusal on the last page raises no final click.
    pressNext();
    allowNext = false;
    log.clear();
    pressNext();
    EXPECT_EQ(wizard.PageIndex(), 1);
    EXPECT_EQ(log, std::vector<std::string>{"clicking next"});
}

// With one page, the first page is also the last. The finish caption shows at once, and Next
// raises the final click without moving.
TEST_F(WizardControlTest, OnePageNotebookFinishesAtOnce) {
    make(1);
    EXPECT_EQ(nextCaption(), "完了(&F)");
    pressNext();
    EXPECT_EQ(wizard.PageIndex(), 0);
    EXPECT_EQ(log, (std::vector<std::string>{"clicking next", "click next final"}));
    // Back is shown by hand because page 0 hides it. Pressing it still raises the back event and
    // hides the button again.
    back.show();
    log.clear();
    pressBack();
    EXPECT_FALSE(backShown());
    EXPECT_EQ(wizard.PageIndex(), 0);
    EXPECT_EQ(log, std::vector<std::string>{"back back"});
}

TEST_F(WizardControlTest, LabelsShowTheLineOfTheirPageAndKeepTheirTextWithoutOne) {
    make(3);
    QLabel header(&form), info(&form);
    header.setText("before");
    info.setText("info before");
    // The header list is one line short, and the info list is empty. Wherever a page has no line,
    // the label keeps the text it already had.
    wizard.setHeaderCaption({"H0", "H1"});   // no line for the last page
    wizard.setInfoCaption({});
    wizard.setLblHeader(&header);
    wizard.setLblInfo(&info);
    EXPECT_EQ(header.text().toStdString(), "H0") << "set: shows the current page's line";
    EXPECT_EQ(info.text().toStdString(), "info before");

    // Traced: Next goes to page 1 and shows "H1". Next to page 2, which has no line, so "H1"
    // stays. Back to page 1 shows "H1", and Back to page 0 shows "H0".
    const std::pair<bool, const char*> steps[] = {{true, "H1"}, {true, "H1"}, {false, "H1"}, {false, "H0"}};
    for (const auto& [forward, text] : steps) {
        forward ? pressNext() : pressBack();
        EXPECT_EQ(header.text().toStdString(), text) << "page " << wizard.PageIndex();
        EXPECT_EQ(info.text().toStdString(), "info before");
    }
}

TEST_F(WizardControlTest, CaptionListsAreCopies) {
    make(2);
    QStringList lines{"A", "B"};
    wizard.setHeaderCaption(lines);
    // The caller's list is changed after it was set, yet the wizard still returns "A", so it holds
    // its own copy.
    lines[0] = "changed";
    EXPECT_EQ(wizard.HeaderCaption().value(0).toStdString(), "A");
}

TEST_F(WizardControlTest, PagesByName) {
    make(3);
    EXPECT_EQ(wizard.Pages(), (QStringList{"p0", "p1", "p2"}));
    wizard.setActivePage("p2");
    EXPECT_EQ(wizard.ActivePage().toStdString(), "p2");
    EXPECT_TRUE(wizard.DeletePage("p1"));
    // A second delete of the same name finds nothing and returns false. Deleting a page before the
    // active one leaves "p2" active.
    EXPECT_FALSE(wizard.DeletePage("p1"));
    EXPECT_EQ(wizard.Pages(), (QStringList{"p0", "p2"}));
    EXPECT_EQ(wizard.ActivePage().toStdString(), "p2");
}

} // namespace
} // namespace zr
