/*
 * Checks how plugin forms are registered, found and opened. RegisterPluginForm ties an ID to a
 * class and FindPluginFormClass finds it regardless of letter case; OpenPluginForm makes the form,
 * hands it the caller's text split into lines plus a FormStyle line picked by the mode, runs
 * Execute and returns its answer. When the hourglass shows, or the form cannot be made, lacks
 * IPluginForm or throws from SetParams, it answers -1 and frees what it made; these failures show
 * an error box unless the form threw ESilentAbort. The test forms record what they saw in g_seen,
 * which SetUp clears. The last tests cover the parameter readers and OpenManualPage.
 */
#include "ui/PluginFormHost.h"
#include "ui/SilentAbort.h"
#include "ui/uAccInterface.h"
#include "ui/z5HtmlHelp.h"
#include "ui/z5PlainForm.h"

#include "common/one_box.h"
#include "common/data/saved_globals.h"
#include "data/uAccRecord.h"
#include "platform/uiservice_double.h"
#include "common/ui/navigator_double.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>
#include <gtest/gtest.h>

#include <stdexcept>

using namespace zr;

namespace {

// What the test forms saw; each test form frees itself when executed, as a real one does on closing.
struct Seen {
    int created = 0;
    std::vector<std::string> params;
    std::vector<bool> modal;
};
Seen g_seen;

// Each N is its own class, and the registry keeps only the first registration of a class, so each
// test registers a class of its own.
template <int N>
class TestForm : public QWidget, public IPluginForm {
public:
    TestForm() { ++g_seen.created; }
    // Distinct answers for modal and modeless runs let a test tell from the result which way the
    // host ran the form.
    std::int32_t Execute(bool Modal) override {
        g_seen.modal.push_back(Modal);
        deleteLater();
        return Modal ? 1 : 5;
    }
    void SetParams(const std::vector<std::string>& Params) override { g_seen.params = Params; }
};

// A form that does not offer the interface.
QPointer<QWidget> g_plain;
// g_plain is a QPointer, so it turns null when the host frees the instance.
class PlainForm : public QWidget {
public:
    PlainForm() { g_plain = this; }
};

struct PluginTest : ::testing::Test {
    // The cursor is reset on both sides, because an hourglass left showing makes OpenPluginForm
    // answer -1.
    void SetUp() override {
        g_seen = {};
        SetScreenCursorDefault();
    }
    void TearDown() override { SetScreenCursorDefault(); }
};

} // namespace

TEST_F(PluginTest, LookupIgnoresLetterCaseAndTheFirstRegistrationOfAClassWins) {
    RegisterPluginForm<TestForm<1>>("XqDataSenkaku");
    RegisterPluginForm<TestForm<1>>("XqOtherName"); // the same class again: ignored
    RegisterPluginForm<TestForm<2>>("xqdataSENKAKU"); // the same ID for another class: stored, found second
    const TPluginFormClass* found = FindPluginFormClass("xqdatasenkaku");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(*found->Type, typeid(TestForm<1>));
    // The ignored second registration of TestForm<1> leaves XqOtherName unknown, while
    // PluginFormIDOf keeps each ID's case as registered.
    EXPECT_EQ(FindPluginFormClass("XqOtherName"), nullptr);
    EXPECT_EQ(PluginFormIDOf(typeid(TestForm<1>)), "XqDataSenkaku");
    EXPECT_EQ(PluginFormIDOf(typeid(TestForm<2>)), "xqdataSENKAKU");
    EXPECT_EQ(FindPluginFormClass("XqKihonWiz"), nullptr);
}

TEST_F(PluginTest, TheHostOpensTheFormWithTheCallersParametersAndTheFormStyle) {
    RegisterPluginForm<TestForm<3>>("XqHostModal");
    // The text is split on CR-LF into lines, and mode 1 runs the form modally with FormStyle=2
    // appended last.
    EXPECT_EQ(OpenPluginForm("xqhostmodal", 1, "SyoriType=3\r\nDataNo=12"), 1);
    EXPECT_EQ(g_seen.created, 1);
    EXPECT_EQ(g_seen.params, (std::vector<std::string>{"SyoriType=3", "DataNo=12", "FormStyle=2"}));
    EXPECT_EQ(g_seen.modal, std::vector<bool>{true});
    EXPECT_FALSE(ScreenCursorIsHourglass());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // Modes 0 and 2 both run modelessly with FormStyle=0; a trailing newline or an empty text adds
    // no empty line.
    EXPECT_EQ(OpenPluginForm("XqHostModal", 0, "SyoriType=1\n"), 5);
    EXPECT_EQ(g_seen.params, (std::vector<std::string>{"SyoriType=1", "FormStyle=0"}));
    EXPECT_EQ(OpenPluginForm("XqHostModal", 2, ""), 5);
    EXPECT_EQ(g_seen.params, (std::vector<std::string>{"FormStyle=0"}));
    // Each test form deleted itself on Execute; this destroys them.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(PluginTest, WhileTheHourglassShowsTheHostOpensNothing) {
    RegisterPluginForm<TestForm<4>>("XqHostBusy");
    SetScreenCursorHourglass();
    // With the hourglass up nothing is created, the hourglass stays, and even an empty ID just
    // answers -1.
    EXPECT_EQ(OpenPluginForm("XqHostBusy", 1, ""), -1);
    EXPECT_EQ(g_seen.created, 0);
    EXPECT_TRUE(ScreenCursorIsHourglass()); // the other start keeps its hourglass
    EXPECT_EQ(OpenPluginForm("", 1, ""), -1);
}

TEST_F(PluginTest, AnIdWithoutAFormOfferingTheInterfaceIsReportedAndOpensNothing) {
    RegisterPluginForm<PlainForm>("XqNoInterface");
    ScopedScriptedUi scripted;
    // One scripted OK for each of the two error boxes.
    scripted->answer(mrOk).answer(mrOk);
    // An unknown ID and a class without IPluginForm give the same error box.
    EXPECT_EQ(OpenPluginForm("XqKihonWiz", 1, ""), -1);
    EXPECT_EQ(OpenPluginForm("XqNoInterface", 1, ""), -1);
    EXPECT_TRUE(g_plain.isNull()) << "the instance without the interface was not freed";
    ASSERT_EQ(scripted->boxes().size(), 2u);
    for (const RecordedBox& box : scripted->boxes()) {
        EXPECT_EQ(box.type, MsgDlgType::Error);
        EXPECT_EQ(box.text, "処理を起動するためのインターフェースが実装されていません。\r"
                            "ライブラリのロードに失敗した可能性があります。");
        EXPECT_EQ(box.buttons, std::vector<int>{mrOk});
    }
    EXPECT_FALSE(ScreenCursorIsHourglass());
}

// A form that refuses its parameters.
QPointer<QWidget> g_refusing;
class RefusingForm : public QWidget, public IPluginForm {
public:
    RefusingForm() { g_refusing = this; }
    // Reaching Execute would mean the host ran a form whose SetParams threw.
    std::int32_t Execute(bool) override {
        ADD_FAILURE() << "a refused form ran";
        return 1;
    }
    void SetParams(const std::vector<std::string>&) override { throw std::runtime_error("範囲外です。"); }
};

TEST_F(PluginTest, ParametersTheFormRefusesAreReportedAndOpenNothing) {
    RegisterPluginForm<RefusingForm>("XqRefusing");
    ScopedScriptedUi scripted;
    scripted->answer(mrOk);
    // The exception's message becomes the error box text, and the instance is freed before -1
    // comes back.
    EXPECT_EQ(OpenPluginForm("XqRefusing", 1, "SyoriType=9"), -1);
    ASSERT_TRUE(IsOneBox(*scripted, {.type = MsgDlgType::Error, .text = "範囲外です。"}));
    EXPECT_TRUE(g_refusing.isNull()) << "the refused instance was not freed";
    EXPECT_FALSE(ScreenCursorIsHourglass());
}

// Forms whose creation fails: with an error of its own, and after telling the operator itself.
class FailingForm : public QWidget, public IPluginForm {
public:
    FailingForm() { throw std::runtime_error("作成できません。"); }
    std::int32_t Execute(bool) override { return 1; }
    void SetParams(const std::vector<std::string>&) override {}
};
class SilentFailingForm : public QWidget, public IPluginForm {
public:
    // The host answers -1 for ESilentAbort without a box of its own.
    SilentFailingForm() { throw ESilentAbort(); }
    std::int32_t Execute(bool) override { return 1; }
    void SetParams(const std::vector<std::string>&) override {}
};

TEST_F(PluginTest, AFormWhoseCreationFailsOpensNothingAndTheHostAnswersMinusOne) {
    RegisterPluginForm<FailingForm>("XqFailing");
    RegisterPluginForm<SilentFailingForm>("XqSilentFailing");
    ScopedScriptedUi scripted;
    scripted->answer(mrOk);
    EXPECT_EQ(OpenPluginForm("XqFailing", 1, ""), -1);
    ASSERT_TRUE(IsOneBox(*scripted, {.type = MsgDlgType::Error, .text = "作成できません。"}));
    EXPECT_FALSE(ScreenCursorIsHourglass());
    EXPECT_EQ(OpenPluginForm("XqSilentFailing", 1, ""), -1);
    EXPECT_EQ(scripted->boxes().size(), 1u) << "a form that told the operator gets no second box";
    EXPECT_FALSE(ScreenCursorIsHourglass());
}

TEST(PluginParams, FormStyleAndSyoriTypeAsTheFormsReadThem) {
    struct StyleCase {
        std::vector<std::string> params;
        TFormStyle style;
    } styles[] = {
        {{}, TFormStyle::fsMDIChild},
        {{"SyoriType=1"}, TFormStyle::fsMDIChild},
        {{"FormStyle=0"}, TFormStyle::fsMDIChild},
        {{"formstyle=1"}, TFormStyle::fsMDIForm},
        {{"FormStyle=2"}, TFormStyle::fsNormal},
        {{"FormStyle=7"}, TFormStyle::fsStayOnTop},
        {{"FormStyle=-1"}, TFormStyle::fsStayOnTop},
        {{"FormStyle=2", "FormStyle=7"}, TFormStyle::fsNormal}, // the first line counts
    };
    // The key matches in any case, an unknown number such as 7 or -1 gives fsStayOnTop, a missing
    // line fsMDIChild, and the first FormStyle line wins.
    for (const auto& c : styles)
        EXPECT_EQ(PluginFormStyle(c.params), c.style) << ::testing::PrintToString(c.params);

    struct TypeCase {
        const char* line;
        std::int32_t expected;
    } types[] = {{"SyoriType=3", 3}, {"SyoriType=0", 0}, {"SyoriType=-1", 9}, {"SyoriType=abc", 9},
                 {"SyoriType=", 9}, {"Other=4", 9}, {"syoritype= 12 ", 12}, {"SyoriType=3x", 9}};
    // The second argument, 9 here, is the answer for a missing, negative, empty or non-numeric
    // value; spaces around a number are accepted, trailing letters are not.
    for (const auto& c : types)
        EXPECT_EQ(PluginSyoriType({c.line}, 9), c.expected) << c.line;
}

TEST(OpenManualPage, OpensThePageInTheManualFolderThroughTheDesktop) {
    std::vector<std::string> opened;
    auto browser = std::make_unique<ScopedService<IHyperlinkNavigator>>(
        std::make_unique<test::RecordingNavigator>(opened));
    test::SavedGlobals globals;
    SysDef.HelpFolder = "/opt/zarumi/help";
    // An empty name opens nothing and answers 0.
    EXPECT_EQ(OpenManualPage(""), 0);
    EXPECT_TRUE(opened.empty());
    // A plain file name opens from the olm.files folder under HelpFolder's zaimu folder, while
    // olm.html itself opens from the zaimu folder, as the list below shows.
    EXPECT_EQ(OpenManualPage("file01.html"), 0);
    EXPECT_EQ(OpenManualPage("olm.html"), 0);
    // The first navigator is removed before a second one, answering 7, takes its place.
    browser.reset();
    // The browser's own answer is passed on.
    browser = std::make_unique<ScopedService<IHyperlinkNavigator>>(
        std::make_unique<test::RecordingNavigator>(opened, 7));
    EXPECT_EQ(OpenManualPage("nothere.html"), 7);
    browser.reset();
    EXPECT_EQ(opened, (std::vector<std::string>{"/opt/zarumi/help/zaimu/olm.files/file01.html",
                                                "/opt/zarumi/help/zaimu/olm.html",
                                                "/opt/zarumi/help/zaimu/olm.files/nothere.html"}));
}
