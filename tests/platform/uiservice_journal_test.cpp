// The box journal of the whole-program tests: with ZARUMI_BOX_JOURNAL naming a file every box is
// appended there before the service underneath shows it, one line each with its breaks written out;
// without it the service is not wrapped at all.
#include "platform/uiservice_double.h"
#include "platform/uiservice_journal.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace zr {
namespace {

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Sets or clears the variable for one scope.
class ScopedEnv {
public:
    // The earlier value is captured before anything changes; a null value unsets the variable
    // rather than setting it to an empty string.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name))
            old_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        // An earlier value that was empty cannot be told apart from an absent one here, so both
        // cases end with the variable unset.
        if (old_.empty())
            unsetenv(name_);
        else
            setenv(name_, old_.c_str(), 1);
    }

private:
    const char* name_;
    std::string old_;
};

TEST(BoxJournal, EveryBoxIsAppendedBeforeTheServiceShowsIt) {
    QTemporaryDir dir;
    const std::string path = dir.filePath("boxes.txt").toStdString();
    {
        // A line already in the file shows that the journal appends to it instead of truncating
        // it.
        std::ofstream earlier(path);
        earlier << "earlier line\n";
    }
    ScopedEnv env("ZARUMI_BOX_JOURNAL", path.c_str());
    auto inner = std::make_unique<ScriptedUiService>();
    // The raw pointer is taken before the move hands ownership to the wrapper, so the test can
    // still script answers and read the inner records.
    ScriptedUiService* scripted = inner.get();
    std::size_t linesWhenShown = 0;
    std::unique_ptr<UiService> service = WithBoxJournal(std::move(inner));
    // With the variable naming a file, the wrapper must be a new object around the inner service.
    ASSERT_NE(service.get(), scripted);

    scripted->answer(mrOk).answer(mrYes).answerInput("abc");
    EXPECT_EQ(service->messageBox(MsgDlgType::Error, "　\r\nサーバーに接続出来ません。\r\n ", mbOK), mrOk);
    linesWhenShown = scripted->boxes().size();
    TMessage2InfoRec info;
    InitMessage2InfoRec(3, info);
    info.Lines[0].Text = "中間ファイルが作成されました。";
    info.Lines[1].Text = "a\tb\\c\nd";
    EXPECT_EQ(service->messageBox2(info), mrYes);
    std::string value;
    InputBoxRequest input;
    input.caption = "入力";
    input.prompt = "名前";
    EXPECT_TRUE(service->inputBox(input, value));
    EXPECT_EQ(value, "abc");
    EXPECT_EQ(linesWhenShown, 1u);

    // Each line is kind, caption and text joined by tabs. The error box's caption comes from its
    // type, and CR, LF, tab and backslash are escaped. The framework box joins its lines with an
    // escaped CR and writes nothing for its empty third line. The input box gives its caption and
    // prompt.
    EXPECT_EQ(readAll(path), "earlier line\n"
                             "MessageBox\tエラー\t　\\r\\nサーバーに接続出来ません。\\r\\n \n"
                             "MessageBox2\t確認\t中間ファイルが作成されました。\\ra\\tb\\\\c\\nd\n"
                             "InputBox\t入力\t名前\n");
    EXPECT_EQ(scripted->boxes().size(), 3u);
}

TEST(BoxJournal, UnsetOrEmptyRecordsNothing) {
    for (const char* value : {static_cast<const char*>(nullptr), ""}) {
        ScopedEnv env("ZARUMI_BOX_JOURNAL", value);
        auto inner = std::make_unique<ScriptedUiService>();
        UiService* raw = inner.get();
        // An unset or empty variable returns the very same object, so no wrapper sits in between.
        EXPECT_EQ(WithBoxJournal(std::move(inner)).get(), raw);
    }
}

} // namespace
} // namespace zr
