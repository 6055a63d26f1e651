// The data password prompt through the scripted UI double: when it asks, what it shows on each
// attempt, and how an entry is compared.
#include "common/one_box.h"
#include "data/uAccDM.h"
#include "data/uAccRecord.h"
#include "platform/uiservice_double.h"

#include <gtest/gtest.h>

namespace zr {
namespace {

// No database is involved: the password is set in AccInf directly and the answers come from the
// scripted UI.
class DataPasswordTest : public ::testing::Test {
protected:
    void SetUp() override {
        RunMode = 0;
        AccInf = TACCINF{};
        AccInf.DataPassword = "pass";
    }
    void TearDown() override { RunMode = 0; }

    // Checks every field of one recorded prompt. Only the message and its colour differ between
    // the first attempt and the retries.
    void expectPrompt(const RecordedBox& box, const std::string& message, TColor colour) {
        EXPECT_EQ(box.kind, BoxKind::InputDialog);
        const InputDlgRequest& r = box.inputDialog;
        EXPECT_EQ(r.InputKind, 1);
        EXPECT_EQ(r.CaptionText, "パスワードの確認");
        EXPECT_EQ(r.MessageText, message);
        EXPECT_EQ(r.MessageColor, colour);
        EXPECT_EQ(r.ValueText, "");
        EXPECT_EQ(r.MaxLen, 8);
        EXPECT_EQ(r.InputImeMode, imDisable);
        EXPECT_EQ(r.KeyFilter, 30);
        EXPECT_EQ(r.HintText, "パスワード(英数字8文字以内)を入力し、[OK]ボタンを押して下さい。"
                              "3回続けて失敗すると「データ選択」画面に戻ります。");
    }

    TDM dm;
    ScopedScriptedUi ui;
};

TEST_F(DataPasswordTest, NoPromptWithoutAPasswordOrInTheLedgerAndCashBookModes) {
    // No prompt is shown in run modes 0 and 2 with an empty password, nor in run modes 1 and 3
    // even with a password set.
    for (const auto& [mode, password] : std::vector<std::pair<byte, std::string>>{{0, ""}, {2, ""}, {1, "pass"},
                                                                                   {3, "pass"}}) {
        RunMode = mode;
        AccInf.DataPassword = password;
        EXPECT_TRUE(dm.CheckDataPassword()) << int(mode);
    }
    EXPECT_TRUE(ui->boxes().empty());
}

TEST_F(DataPasswordTest, CancelEndsAtOnce) {
    ui->cancel();
    EXPECT_FALSE(dm.CheckDataPassword());
    ASSERT_TRUE(IsOneBox(*ui, {}));
    expectPrompt(ui->boxes()[0], "パスワードを入力して下さい。", clWindowText);
}

TEST_F(DataPasswordTest, EntriesAreTrimmedAndComparedWithCase) {
    struct Case {
        std::vector<std::string> entries;
        bool result;
    };
    const std::vector<Case> cases = {
        {{" pass "}, true},
        {{"　pass　"}, true},
        {{"PASS", "pas", "pass"}, true},
        {{"wrong", "cancel"}, false},
        {{"PASS", "Pass", "pass "}, true},
    };
    for (const auto& c : cases) {
        ui->clear();
        for (const auto& e : c.entries)
            e == "cancel" ? ui->cancel() : ui->answerInput(e);
        EXPECT_EQ(dm.CheckDataPassword(), c.result) << c.entries.front();
        // One prompt per scripted entry: a matching entry ends the prompting at once, and a cancel
        // ends it before a third try.
        EXPECT_EQ(ui->boxes().size(), c.entries.size());
    }
}

TEST_F(DataPasswordTest, ThreeWrongEntriesFailAndTheLaterPromptsAskInRed) {
    // Three wrong entries make the check fail without a fourth prompt.
    ui->answerInput("a").answerInput("b").answerInput("c");
    EXPECT_FALSE(dm.CheckDataPassword());
    ASSERT_EQ(ui->boxes().size(), 3u);
    expectPrompt(ui->boxes()[0], "パスワードを入力して下さい。", clWindowText);
    expectPrompt(ui->boxes()[1], "正しいパスワードを入力して下さい。", clRed);
    expectPrompt(ui->boxes()[2], "正しいパスワードを入力して下さい。", clRed);
}

} // namespace
} // namespace zr
