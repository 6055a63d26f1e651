// The wizard's keys as a Windows-trained clerk uses them: Enter and Space on a focused button press it,
// Enter in the file name edit stays there, Tab walks out of the data information list, and the
// welcome text reads in the normal text colour without taking the focus.
#include "app/ExportWizardForm.h"
#include "app/logon_double.h"
#include "app/wizard_fixture.h"
#include "common/one_box.h"
#include "ui/xPlButton.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <string>

namespace zr {
namespace {

class WizardKeysTest : public test::WizardEnvTest {
protected:
    void SetUp() override {
        WizardEnvTest::SetUp();
        // The first show's login is not this test's matter.
        auto logon = std::make_unique<ScopedService<ILogonDialog>>(
            std::make_unique<test::ScriptedLogon>([] { return false; }));
        form = std::make_unique<TForm1>(std::vector<std::string>{}, exeFile());
        form->show();
        QCoreApplication::processEvents();
        logon.reset();
        QApplication::setActiveWindow(form.get());
        form->btnDataSentaku->OnClick = [this](QObject*) { ++selectionOpened; };
        QCoreApplication::processEvents();
    }
    void TearDown() override {
        form->ResultCode = 1;
        form.reset();
    }
    QWidget* widget(const std::string& name) {
        if (name == "btnDataSentaku")
            return form->btnDataSentaku;
        return form->findChild<QWidget*>(QString::fromStdString(name));
    }
    // Puts the wizard on a page with the data page's list filled (so Next may leave page2).
    void goTo(const std::string& page) {
        form->Wizard1->setActivePage(QString::fromStdString(page));
        QCoreApplication::processEvents();
    }

    std::unique_ptr<TForm1> form;
    int selectionOpened = 0;
};

struct KeyCase {
    const char* page;
    const char* widget;
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    const char* pageAfter;   // the wizard's page afterwards
    const char* focusAfter;  // the focused control afterwards; "" when it must have left `widget`
    int selections;          // clicks of "データ選択を開く"
    int boxes;               // boxes shown (the Cancel question, answered No)
};

TEST_F(WizardKeysTest, KeyTable) {
    const KeyCase cases[] = {
        // Enter and Space on the focused push buttons press them.
        {"page1", "Button2", Qt::Key_Return, {}, "page2", nullptr, 0, 0},
        {"page1", "Button2", Qt::Key_Enter, {}, "page2", nullptr, 0, 0},
        {"page1", "Button2", Qt::Key_Space, {}, "page2", nullptr, 0, 0},
        {"page4", "Button1", Qt::Key_Return, {}, "page2", nullptr, 0, 0},
        {"page1", "btnCancel", Qt::Key_Return, {}, "page1", "btnCancel", 0, 1},
        // "データ選択を開く" takes Enter and Space.
        {"page2", "btnDataSentaku", Qt::Key_Return, {}, "page2", "btnDataSentaku", 1, 0},
        {"page2", "btnDataSentaku", Qt::Key_Space, {}, "page2", "btnDataSentaku", 1, 0},
        {"page2", "btnDataSentaku", Qt::Key_A, {}, "page2", "btnDataSentaku", 0, 0},
        // Enter in the file name edit leaves the focus and the page where they are.
        {"page4", "Edit4a", Qt::Key_Return, {}, "page4", "Edit4a", 0, 0},
        {"page4", "Edit4a", Qt::Key_Enter, {}, "page4", "Edit4a", 0, 0},
        // Tab walks out of the data information list, forwards and back.
        {"page2", "listDataInfo", Qt::Key_Tab, {}, "page2", "", 0, 0},
        {"page2", "listDataInfo", Qt::Key_Backtab, Qt::ShiftModifier, "page2", "", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.page) + " " + c.widget + " key " + std::to_string(c.key));
        goTo(c.page);
        QWidget* w = widget(c.widget);
        ASSERT_TRUE(w);
        w->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        ASSERT_TRUE(w->hasFocus());
        selectionOpened = 0;
        const std::size_t boxesBefore = ui->boxes().size();
        for (int i = 0; i < c.boxes; ++i)
            ui->answer(mrNo);
        QTest::keyClick(w, c.key, c.mods);
        QCoreApplication::processEvents();
        EXPECT_EQ(form->Wizard1->ActivePage().toStdString(), c.pageAfter);
        EXPECT_EQ(selectionOpened, c.selections);
        EXPECT_EQ(ui->boxes().size() - boxesBefore, std::size_t(c.boxes));
        QWidget* now = QApplication::focusWidget();
        if (c.focusAfter && *c.focusAfter) {
            EXPECT_EQ(now, widget(c.focusAfter)) << (now ? now->objectName().toStdString() : "nothing");
        } else if (c.focusAfter) {
            EXPECT_TRUE(now && now != w && !w->isAncestorOf(now)) << (now ? now->objectName().toStdString() : "nothing");
        }
    }
}

// Arriving on the file page, by Next or by Back from the summary, the keys go into the file name edit
// with its text selected, so what the clerk types replaces the name instead of being lost.
TEST_F(WizardKeysTest, FilePageFocusesTheEditWithItsTextSelected) {
    for (const char* from : {"page2", "page5"}) {
        SCOPED_TRACE(from);
        goTo(from);
        form->Edit4a->setText("rendo.xml");
        form->Edit4a->deselect();
        form->Button2->setFocus();
        QCoreApplication::processEvents();
        goTo("page4");
        EXPECT_EQ(QApplication::focusWidget(), form->Edit4a);
        EXPECT_EQ(form->Edit4a->selectedText(), QStringLiteral("rendo.xml"));
        QTest::keyClicks(QApplication::focusWidget(), "x.xml");
        EXPECT_EQ(form->Edit4a->text(), QStringLiteral("x.xml"));
    }
}

// The welcome text: drawn in the window's normal text colour (its darkest pixels are the text colour, not
// the greyed colour of disabled text), and neither a click nor Tab puts the focus into it.
TEST_F(WizardKeysTest, WelcomeTextReadsInTheNormalColourAndTakesNoFocus) {
    goTo("page1");
    const QColor text = QApplication::palette().color(QPalette::Active, QPalette::Text);
    const QColor greyed = QApplication::palette().color(QPalette::Disabled, QPalette::Text);
    ASSERT_NE(text, greyed);
    for (QPlainTextEdit* memo : {form->Memo1a, form->Memo1b}) {
        SCOPED_TRACE(memo->objectName().toStdString());
        const QImage img = memo->viewport()->grab().toImage();
        QColor darkest = Qt::white;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (img.pixelColor(x, y).lightness() < darkest.lightness())
                    darkest = img.pixelColor(x, y);
        EXPECT_EQ(darkest, text);
        EXPECT_FALSE(memo->isEnabled()) << "no input reaches it";
        form->Button2->setFocus();
        QTest::mouseClick(memo->viewport(), Qt::LeftButton, {}, QPoint(10, 10));
        EXPECT_EQ(QApplication::focusWidget(), form->Button2);
    }
    form->Button2->setFocus();
    for (int i = 0; i < 6; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_NE(QApplication::focusWidget(), form->Memo1a);
        EXPECT_NE(QApplication::focusWidget(), form->Memo1b);
    }
}

} // namespace
} // namespace zr
