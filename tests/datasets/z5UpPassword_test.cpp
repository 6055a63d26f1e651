// The password dialog: its checks with their texts and focus, the two modes, the key filter and keys.
#include "common/one_box.h"
#include "datasets/z5UpPassword.h"
#include "settings_fixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace zr::test {
namespace {

TEST(UpPasswordChecks, RefusalsInOrder) {
    const std::string noNow = "現在のパスワードが入力されていません。";
    const std::string wrongNow = "現在のパスワードが入力されたパスワードと一致しません。";
    const std::string noNew = "新しいパスワードが入力されていません。両方のボックスに入力して下さい。";
    const std::string differ = "入力されたパスワードは一致しません。";
    const struct {
        bool change;
        std::string old, now, new1, new2;
        std::string message;
        // Focus is the field the dialog should put the cursor on. An empty Message together with
        // None means the entry is accepted.
        TPasswordField focus;
    } cases[] = {
        {true, "abc1", "", "x", "x", noNow, TPasswordField::Now},
        {true, "abc1", " 　", "x", "x", noNow, TPasswordField::Now},
        {true, "abc1", "ABC1", "x", "x", wrongNow, TPasswordField::Now},   // case counts
        {true, "abc1", "abc1", "", "x", noNew, TPasswordField::New1},
        {true, "abc1", "abc1", "x", "  ", noNew, TPasswordField::New1},   // blanks only are empty
        {true, "abc1", "abc1", "new1", "New1", differ, TPasswordField::New1},
        {true, "abc1", "abc1", "new1", "new1", "", TPasswordField::None},
        {false, "", "", "new1", "new1", "", TPasswordField::None},         // set mode: no current check
        {false, "", "junk", "", "", noNew, TPasswordField::New1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.now + "/" + c.new1 + "/" + c.new2);
        const TPasswordRefusal r = CheckPasswordEntry(c.change, c.old, c.now, c.new1, c.new2);
        EXPECT_EQ(r.Message, c.message);
        EXPECT_EQ(r.Focus, c.focus);
    }
}

// Codes 8 and 13 are backspace and carriage return, so the keys for editing and confirming pass
// the filter along with ASCII letters and digits. A full-width letter and a kana are refused like
// punctuation.
TEST(UpPasswordChecks, KeyFilter) {
    for (char32_t k : {U'0', U'9', U'a', U'z', U'A', U'Z', char32_t(8), char32_t(13)})
        EXPECT_TRUE(PasswordKeyAccepted(k)) << int(k);
    for (char32_t k : {U' ', U'-', U'_', U'@', U'ａ', U'あ', U'/'})
        EXPECT_FALSE(PasswordKeyAccepted(k)) << int(k);
}

using UpPasswordBoxTest = SettingsTest;

// Setup with a stored password gives change mode, and with an empty one gives set mode. The second
// Setup also clears the text left in the first new-password box.
TEST_F(UpPasswordBoxTest, ChangeAndSetModes) {
    TUpPasswordBox box;
    box.Setup("abc1");
    EXPECT_TRUE(box.ChangeMode());
    EXPECT_EQ(box.windowTitle(), "パスワードの変更");
    EXPECT_EQ(box.Label1()->text(), "パスワードを変更します。");
    box.show();
    EXPECT_TRUE(box.txtPasswordNow()->isVisible());
    EXPECT_EQ(box.focusWidget(), box.txtPasswordNow());
    // The position is kept to compare with set mode, where the hidden current-password row lets
    // the new-password rows sit higher.
    const int changeTop = box.txtPasswordNew1()->y();
    box.hide();

    box.txtPasswordNew1()->setText("left over");
    box.Setup("");
    EXPECT_FALSE(box.ChangeMode());
    EXPECT_EQ(box.windowTitle(), "パスワードの設定");
    EXPECT_EQ(box.Label1()->text(), "パスワードを設定します。");
    EXPECT_EQ(box.txtPasswordNew1()->text(), "");
    box.show();
    EXPECT_FALSE(box.txtPasswordNow()->isVisible());
    EXPECT_FALSE(box.findChild<QLabel*>("Label2")->isVisible());
    EXPECT_LT(box.txtPasswordNew1()->y(), changeTop) << "the new-password rows move up";
    EXPECT_EQ(box.focusWidget(), box.txtPasswordNew1());
}

TEST_F(UpPasswordBoxTest, OkShowsTheWarningOrGivesTheNewPassword) {
    TUpPasswordBox box;
    box.Setup("abc1");
    box.show();
    box.txtPasswordNow()->setText("abc2");
    box.txtPasswordNew1()->setText("new1");
    box.txtPasswordNew2()->setText("new1");
    // The answer is queued before the click, so the modal warning box returns mrOk at once instead
    // of waiting for input.
    ui->answer(mrOk);
    box.btnOk()->click();
    ASSERT_TRUE(IsOneBox(*ui, {.type = MsgDlgType::Warning,
                               .text = "現在のパスワードが入力されたパスワードと一致しません。",
                               .buttons = std::vector<int>{mrOk}}));
    // After the refusal the dialog stays open with result mrNone, the focus goes back to the wrong
    // field and no new password is given.
    EXPECT_EQ(box.result(), mrNone);
    EXPECT_TRUE(box.isVisible());
    EXPECT_EQ(box.focusWidget(), box.txtPasswordNow());
    EXPECT_EQ(box.NewPassword(), "");

    box.txtPasswordNow()->setText("abc1");
    // F12 in the last box works like the OK button once the current password matches.
    QTest::keyClick(box.txtPasswordNew2(), Qt::Key_F12);
    EXPECT_EQ(box.result(), mrOk);
    EXPECT_EQ(box.NewPassword(), "new1");
}

// Typing "a b-C_1/2" loses the space, hyphen, underscore and slash to the key filter and leaves
// "abC12". Backspace still edits the text. Typing twelve characters stops at ten, and Escape
// closes the dialog with mrCancel.
TEST_F(UpPasswordBoxTest, EditsTakeOnlyLettersAndDigitsUpToTen) {
    TUpPasswordBox box;
    box.Setup("");
    box.show();
    QTest::keyClicks(box.txtPasswordNew1(), "a b-C_1/2");
    EXPECT_EQ(box.txtPasswordNew1()->text(), "abC12");
    QTest::keyClick(box.txtPasswordNew1(), Qt::Key_Backspace);
    EXPECT_EQ(box.txtPasswordNew1()->text(), "abC1");
    QTest::keyClicks(box.txtPasswordNew2(), "0123456789AB");
    EXPECT_EQ(box.txtPasswordNew2()->text(), "0123456789");
    QTest::keyClick(box.txtPasswordNew2(), Qt::Key_Escape);
    EXPECT_EQ(box.result(), mrCancel);
}

} // namespace
} // namespace zr::test
