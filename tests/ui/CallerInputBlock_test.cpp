// The caller's windows take no input while an operation runs; windows of the operation do.
#include "ui/CallerInputBlock.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

namespace zr {
namespace {

// A window with an edit and a button, counting the button's presses.
struct Window {
    Window() {
        auto* layout = new QVBoxLayout(&widget);
        edit = new QLineEdit(&widget);
        button = new QPushButton(QStringLiteral("次へ"), &widget);
        layout->addWidget(edit);
        layout->addWidget(button);
        QObject::connect(button, &QPushButton::clicked, [this] { ++presses; });
        widget.show();
        widget.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&widget));
        edit->setFocus();
    }
    // Typing and a click: what an impatient operator does.
    void poke() {
        QTest::keyClicks(edit, QStringLiteral("ab"));
        QTest::mouseClick(button, Qt::LeftButton);
    }
    QWidget widget;
    QLineEdit* edit = nullptr;
    QPushButton* button = nullptr;
    int presses = 0;
};

TEST(CallerInputBlock, TheCallersWindowsTakeNoInputTheOperationsOwnDo) {
    Window caller;
    auto block = std::make_unique<TCallerInputBlock>();
    EXPECT_TRUE(block->Blocks(caller.edit));

    caller.poke();
    EXPECT_EQ(caller.edit->text(), QString()) << "no key reached the caller";
    EXPECT_EQ(caller.presses, 0) << "the click did not press its button";

    // A window the operation opens (a wait window, a box) works as usual.
    Window own;
    EXPECT_FALSE(block->Blocks(own.edit));
    own.poke();
    EXPECT_EQ(own.edit->text(), QStringLiteral("ab"));
    EXPECT_EQ(own.presses, 1);

    // The program itself may still close the caller's windows.
    own.widget.close();
    block.reset();
    caller.poke();
    EXPECT_EQ(caller.edit->text(), QStringLiteral("ab")) << "input comes back when the operation ends";
    EXPECT_EQ(caller.presses, 1);
}

TEST(CallerInputBlock, TheProgramsOwnCloseStillClosesACallersWindow) {
    Window caller;
    const TCallerInputBlock block;
    EXPECT_TRUE(caller.widget.close());
    EXPECT_FALSE(caller.widget.isVisible());
}

} // namespace
} // namespace zr
