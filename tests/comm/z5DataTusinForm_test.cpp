// The data communication form without a data set: its parameters and registration, the key bar and the
// keys, the pause between steps (recorded, and the real one: windows paint, the form takes no key), the
// step runner (the wait window keeps turning, other windows take no click, values and exceptions come
// back, Esc is swallowed around the archiver), the wait windows, the overwrite question and the password
// dialog.
#include "comm/z5DataTusin.h"
#include "comm/z5DataTusinRules.h"
#include "comm/z5DataTusinSteps.h"
#include "comm/z5HikakuMess2.h"
#include "comm/z5TusinSetteiPas.h"
#include "comm/z5WaitMess.h"
#include "comm/z5WaitMess2.h"
#include "common/one_box.h"
#include "common/data/saved_globals.h"
#include "data/uAccDM.h"
#include "platform/service.h"
#include "platform/uiservice_double.h"
#include "ui/PerfectGrid.h"
#include "common/forms_test_support.h"
#include "common/ui/navigator_double.h"
#include "ui/xAnimeProgressDialog.h"
#include "ui/xEdit.h"
#include "ui/xPlButton.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPaintEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>
#include <thread>

namespace zr {
namespace {

// Counts the events of the given types that reach an object (after the application's filters).
class EventCounter : public QObject {
public:
    // The counter is a separate object filtering the target, so it sees an event only after any
    // application-level filters have let it through. When the counter is destroyed, Qt drops it
    // from the target's filter list, so a stack-local counter stops counting at the end of its
    // scope.
    EventCounter(QObject* target, std::initializer_list<QEvent::Type> types) : types_(types) {
        target->installEventFilter(this);
    }
    // Each listed type that matches adds one, so a type listed twice counts twice. Returning false
    // passes every event on, so counting never changes what the target receives.
    bool eventFilter(QObject*, QEvent* event) override {
        for (QEvent::Type t : types_)
            if (event->type() == t)
                ++count;
        return false;
    }
    // Public so a test can read it and set it back to zero between phases, as the Esc-swallowing
    // test does.
    int count = 0;

private:
    std::vector<QEvent::Type> types_;
};

// A form of its own for each test, with the data module absent: closing it touches no data set.
class DataTusinFormTest : public ::testing::Test {
protected:
    // DM is cleared before the form is built, so the form has no data module. The recording clock
    // is handed to form->Clock, which then owns it, so no pause in these tests really sleeps.
    void SetUp() override {
        DM = nullptr;
        form = new TfmDataTusin();
        clock = new tusin::TRecordingStepClock();
        form->Clock.reset(clock);
    }
    // Deleting through data() does nothing if the QPointer has already gone null because the form
    // was destroyed earlier.
    void TearDown() override { delete form.data(); }

    // Held for the whole test, because tests here assign globals such as DM, OemKind, AccInf and
    // OnMenuCallback.
    test::SavedGlobals globals;
    // Scripted UI: tests queue answers with answer() and read the recorded message boxes with
    // boxes().
    ScopedScriptedUi ui;
    // QPointer becomes null when the form is destroyed, which keeps TearDown's delete harmless.
    QPointer<TfmDataTusin> form;
    // Non-owning; it is valid only while form->Clock still holds the clock given in SetUp.
    // RealPausePaintsAndTakesNoKey replaces that clock and does not read this pointer afterwards.
    tusin::TRecordingStepClock* clock = nullptr;
};

// Reads the caption text a key button shows, through its CaptionA member.
std::string caption(TxPlButton* b) { return b->CaptionA.Caption(); }

TEST_F(DataTusinFormTest, ResourceAndCreation) {
    EXPECT_EQ(form->windowTitle().toStdString(), "データ通信");
    EXPECT_EQ(form->size(), QSize(989, 397));
    // Construction defaults: the flags below start cleared, the kind is 0 and the archiver counts
    // as loaded.
    EXPECT_TRUE(form->InitOK);
    EXPECT_FALSE(form->FCloseDisconnect);
    EXPECT_FALSE(form->FReceiveDone);
    EXPECT_FALSE(form->MenuRegister);
    EXPECT_EQ(form->FSyoriType, 0);
    EXPECT_TRUE(form->FArchiverLoaded);
    EXPECT_EQ(form->FTitleWord, "データ通信");
    EXPECT_EQ(form->Label1()->text().toStdString(), "中継サーバー情報");
    TPerfectGrid* grid = form->PerfectGrid1();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->geometry(), QRect(16, 24, 956, 257));
    const char* headers[] = {"No.", "データ名", "会計年度", "会計期間", "送信日時", "受信日時", "", ""};
    const int widths[] = {40, 300, 80, 180, 134, 134, 85, 0};
    ASSERT_EQ(grid->Cols(), 8);
    for (int col = 0; col < 8; ++col) {
        SCOPED_TRACE(col);
        EXPECT_EQ(grid->HeaderText(col), headers[col]);
        EXPECT_EQ(grid->ColWidth(col), widths[col]);
        // Only column 1 is left-aligned; every other column, including the zero-width last one, is
        // centred. Every header is centred.
        EXPECT_EQ(grid->ColAlign(col), col == 1 ? TPerfectGrid::TAlign::Left : TPerfectGrid::TAlign::Center);
        EXPECT_EQ(grid->HeaderAlign(col), TPerfectGrid::TAlign::Center);
    }
    EXPECT_EQ(static_cast<std::uint32_t>(grid->FocusBorderColor), 0x008000u);
    // Only these nine keys are checked for the 90×26 size.
    for (int n : {1, 2, 3, 4, 5, 6, 7, 8, 12})
        EXPECT_EQ(form->FKey(n)->size(), QSize(90, 26)) << n;

    // OemKind is read when a form is built: a second form made after setting it to 1 gets a
    // different title word.
    OemKind = 1;
    std::unique_ptr<TfmDataTusin> variant(new TfmDataTusin());
    EXPECT_EQ(variant->FTitleWord, "データ送受信");
}

// The hint memo sits in a disabled panel (it takes no input) yet reads in the normal text colour: the
// darkest pixel of its drawn text is the text colour, not the grey of a disabled control.
TEST_F(DataTusinFormTest, HintReadsInTheNormalTextColour) {
    // The panel holding the memo is disabled, so the memo reports itself disabled even though it
    // is drawn as enabled.
    QPlainTextEdit* hint = form->HintArea();
    ASSERT_FALSE(hint->isEnabled());
    hint->setPlainText(QString::fromUtf8("［F12］を押すと現在利用中のデータが中継先サーバーの選択したフォルダに送信されます。"));
    form->show();
    // The form must be exposed before grabbing, otherwise the viewport is not painted with its
    // real text.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    const QImage picture = hint->viewport()->grab().toImage();
    // For each pixel this keeps the brightest of its three channels, and takes the smallest such
    // value over the whole picture. Starting at 255 means an empty grab fails the check.
    int darkest = 255;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            darkest = std::min(darkest, std::max({c.red(), c.green(), c.blue()}));
        }
    const QColor text = form->palette().color(QPalette::Active, QPalette::Text);
    // Example: black text has a maximum channel of 0, so the darkest drawn pixel must have no
    // channel above 0x30 (48). Greyed disabled text stays lighter than that and fails.
    EXPECT_LE(darkest, std::max({text.red(), text.green(), text.blue()}) + 0x30) << "the text is drawn grey";
}

TEST_F(DataTusinFormTest, ParametersAndRegistration) {
    struct Case {
        std::vector<std::string> params;
        std::int32_t kind;
        TFormStyle style;
    } cases[] = {
        {{"SyoriType=abc"}, 7, TFormStyle::fsMDIChild},
        {{"SyoriType=-3"}, 7, TFormStyle::fsMDIChild},
        {{"SyoriType=0"}, 0, TFormStyle::fsMDIChild},
        {{"SyoriType=25"}, 25, TFormStyle::fsMDIChild},
        {{"SyoriType=1", "FormStyle=2"}, 1, TFormStyle::fsNormal},
        {{"FormStyle=7"}, 7, TFormStyle::fsStayOnTop},
    };
    // The cases run in order on one form. FormStyle is never reset, so the cases without a
    // FormStyle entry come before the two that set one and still see the form's starting style.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.params.front());
        // The kind is preset to 7 in each case, so a value SetParams rejects shows up as 7. Here
        // "abc" and "-3" stay 7, while "0" and "25" are taken.
        form->FSyoriType = 7;
        form->SetParams(c.params);
        EXPECT_EQ(form->FSyoriType, c.kind);
        EXPECT_EQ(form->FormStyle, c.style);
        // The style it keeps is the style its window has.
        EXPECT_EQ(form->windowFlags(), PluginFormWindowFlags(c.style));
        // FParams keeps the list exactly as given, including entries that were not accepted.
        EXPECT_EQ(form->FParams, c.params);
    }

    // The all-lowercase name finds the class whose ID is the mixed-case "XqDataTusin".
    RegisterDataTusin();
    const TPluginFormClass* cls = FindPluginFormClass("xqdatatusin");
    ASSERT_NE(cls, nullptr);
    EXPECT_EQ(*cls->Type, typeid(TfmDataTusin));
    EXPECT_EQ(PluginFormIDOf(typeid(TfmDataTusin)), "XqDataTusin");
}

// A host that does not wait gets the form shown and 0, with no check after the ID and password.
TEST_F(DataTusinFormTest, ExecuteWithoutWaitingShowsTheListAndAnswersZero) {
    // Both kinds run the same path. A stored ID and password plus a menu callback returning 1
    // still lead to no box when Execute is not asked to wait.
    for (const char* kind : {"SyoriType=1", "SyoriType=2"}) {
        SCOPED_TRACE(kind);
        AccInf.WEB_HOLDER = "RELA12345678";
        AccInf.PASWORD = "rel123";
        OnMenuCallback = [](std::int32_t, const std::string&) { return 1; };
        form->SetParams({kind, "FormStyle=0"});
        EXPECT_EQ(form->Execute(false), 0);
        EXPECT_TRUE(form->isVisible());
        EXPECT_TRUE((*ui).boxes().empty());
        // Hiding the form at the end of each pass lets the next pass's isVisible check show that
        // Execute shows the form again.
        form->hide();
    }
}

TEST(DataTusinRules, KeyCaptionsByKind) {
    struct Case {
        int kind;
        const char *f4, *f5, *f12;
    } cases[] = {{1, "F4:", "F5:ﾃﾞｰﾀ削除", "F12:実  行"}, {2, "F4:", "F5:ﾃﾞｰﾀ削除", "F12:実  行"},
                 {24, "F4:", "F5:ﾃﾞｰﾀ削除", "F12:実  行"}, {25, "F4: 解除", "F5: 削除", "F12: 選択"},
                 {26, "F4: 解除", "F5: 削除", "F12: 選択"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const tusin::TKeyCaptions k = tusin::KeyCaptionsOf(c.kind);
        EXPECT_EQ(k.ESC, "ESC:ｷｬﾝｾﾙ");
        EXPECT_EQ(k.F1, "F1:ヘルプ");
        // Joined into one string so a single check covers the five keys that carry only their bare
        // label.
        EXPECT_EQ(k.F2 + k.F3 + k.F6 + k.F7 + k.F8, "F2:F3:F6:F7:F8:");
        EXPECT_EQ(k.F4, c.f4);
        EXPECT_EQ(k.F5, c.f5);
        EXPECT_EQ(k.F12, c.f12);
    }
}

TEST(DataTusinRules, VersionTextsAndCloudColumns) {
    struct Case {
        int major, minor;
        const char* text;
    } texts[] = {{11, 1, "19消改版"}, {6, 1, "14消改版"}, {12, 3, "12.3"}, {1, 0, "09版"},
                 {2, 0, "10版"},     {12, 0, "20版"},     {8, 12, "8.12"}, {11, 0, "19版"}};
    for (const Case& c : texts)
        EXPECT_EQ(TfmDataTusin::GetVersionText(c.major, c.minor), c.text) << c.major << "." << c.minor;

    struct Version {
        int major, minor1, minor2;
        bool later;
    } versions[] = {{10, 9, 9, false}, {11, 0, 0, false}, {11, 0, 1, true},
                    {11, 1, 0, true},  {12, 0, 0, true},  {10, 0, 5, false}};
    for (const Version& v : versions)
        EXPECT_EQ(tusin::HasCloudColumns(v.major, v.minor1, v.minor2), v.later)
            << v.major << "." << v.minor1 << "." << v.minor2;
    // Both dates are written as yyyy/mm/dd and joined with " ～ ".
    EXPECT_EQ(tusin::HostPeriodText(date::encode(2024, 4, 1), date::encode(2025, 3, 31)),
              "2024/04/01 ～ 2025/03/31");
}

TEST_F(DataTusinFormTest, KeysOnTheForm) {
    std::vector<std::string> opened;
    // The navigator service is swapped for a recorder that appends each opened path to `opened`,
    // so F1 can be checked without opening anything.
    ScopedService<IHyperlinkNavigator> navigator(std::make_unique<test::RecordingNavigator>(opened));
    form->FSyoriType = 1;
    form->FHelpFile = "tsusin01.html";
    // Kind 1 captions are set before showing; the form must be exposed for the key clicks to reach
    // it.
    form->SetKeyCaptions();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));

    EXPECT_EQ(caption(form->FKey(4)), "F4:");
    EXPECT_EQ(caption(form->FKey(5)), "F5:ﾃﾞｰﾀ削除");
    EXPECT_EQ(caption(form->FKey(12)), "F12:実  行");

    // F7 sets the captions again and does nothing else.
    form->FKey(4)->CaptionA.SetCaption("F4:x");
    QTest::keyClick(form, Qt::Key_F7);
    EXPECT_EQ(caption(form->FKey(4)), "F4:");
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(opened.empty());

    // F1 opens the manual page of the kind, and nothing while its caption is the bare key.
    QTest::keyClick(form, Qt::Key_F1);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened.front(), ManualPagePath("tsusin01.html"));
    form->FKey(1)->CaptionA.SetCaption("F1:");
    QTest::keyClick(form, Qt::Key_F1);
    EXPECT_EQ(opened.size(), 1u);

    // After the kind changes to 25, F2 brings up that kind's captions and shows no box.
    form->FSyoriType = 25;
    QTest::keyClick(form, Qt::Key_F2);
    EXPECT_EQ(caption(form->FKey(4)), "F4: 解除");
    EXPECT_EQ(caption(form->FKey(5)), "F5: 削除");
    EXPECT_EQ(caption(form->FKey(12)), "F12: 選択");
    EXPECT_EQ(caption(form->ESC()), "ESC:ｷｬﾝｾﾙ");
    EXPECT_TRUE((*ui).boxes().empty());
}

TEST_F(DataTusinFormTest, EscEndsTheModalFormOnlyWithItsCaption) {
    bool openWithBareCaption = false;
    // execWith runs the form modally and calls the lambda inside that loop; its result is the
    // modal result. Esc with the bare "ESC:" caption leaves the form open, and with the full
    // caption it ends the form with mrCancel.
    const int result = test::execWith<TfmDataTusin>(*form, [&](TfmDataTusin& f) {
        f.ESC()->CaptionA.SetCaption("ESC:");
        QTest::keyClick(&f, Qt::Key_Escape);
        openWithBareCaption = f.isVisible();
        f.ESC()->CaptionA.SetCaption("ESC:ｷｬﾝｾﾙ");
        QTest::keyClick(&f, Qt::Key_Escape);
    });
    EXPECT_TRUE(openWithBareCaption);
    EXPECT_EQ(result, mrCancel);
}

TEST_F(DataTusinFormTest, PausesGoThroughTheClock) {
    // Each call records one pause of 480 on the recording clock instead of waiting. After two
    // calls FWaitCount reads 1, not 2, and FWaitUntil has been set above 0.
    form->WaitBetweenSteps();
    form->WaitBetweenSteps();
    EXPECT_EQ(clock->Pauses, (std::vector<int>{480, 480}));
    EXPECT_EQ(form->FWaitCount, 1);
    EXPECT_GT(form->FWaitUntil, 0);
}

TEST_F(DataTusinFormTest, RealPausePaintsAndTakesNoKey) {
    // The real clock replaces the recording one; the fixture's clock pointer is not used again in
    // this test.
    form->Clock = std::make_unique<tusin::TRealStepClock>();
    form->show();
    // The wait window is a child of the form. The paint and the key are posted before the pause,
    // so they are already queued when the pause processes events.
    TfmWaitMess wait(form);
    wait.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&wait));
    EventCounter paints(&wait, {QEvent::Paint});
    EventCounter keys(form, {QEvent::KeyPress});
    QCoreApplication::postEvent(&wait, new QPaintEvent(wait.rect()));
    QCoreApplication::postEvent(form, new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a"));
    // The pause must dispatch the queued paint to the wait window and keep the key from the form.
    form->WaitBetweenSteps();
    EXPECT_GE(paints.count, 1);
    EXPECT_EQ(keys.count, 0);
    // Dropped, not kept for later.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(keys.count, 0);
    // Outside a pause the same key reaches the form.
    QCoreApplication::postEvent(form, new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a"));
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(keys.count, 1);
}

TEST(DataTusinSteps, RunBlockingKeepsTheWaitWindowTurningAndOthersDeaf) {
    TfmWaitMess wait;
    wait.show();
    QWidget other;
    other.resize(100, 100);
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    // keyClick and mouseClick each send a press and a release, and the counter takes both, so one
    // click counts as 2.
    EventCounter clicks(&other, {QEvent::MouseButtonPress, QEvent::MouseButtonRelease});

    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    const int firstStep = wait.Animate()->step();
    // released_ keeps set_value from running twice; a second call on the same promise throws
    // std::future_error.
    bool turned = false, clicked = false, released_ = false;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (released_)
            return;
        // A changed animation step while the step function blocks shows that the window thread is
        // still turning timers. Only then is the other window clicked and the step released.
        if (wait.Animate()->step() != firstStep) {
            turned = true;
            QTest::mouseClick(&other, Qt::LeftButton);
            clicked = true;
        }
        if (turned) {
            released_ = true;
            release.set_value();
        }
    });
    poll.start();
    // A broken runner fails the test instead of hanging it. The poll timer is the context: the guard
    // must not fire into a later test's stack once this one has ended.
    QTimer::singleShot(10000, &poll, [&] {
        if (!released_) {
            released_ = true;
            release.set_value();
        }
    });
    const std::thread::id mainThread = std::this_thread::get_id();
    std::thread::id stepThread;
    // The step records its own thread id and blocks until released. The 20-second bound still ends
    // the step if both releases fail.
    const int value = tusin::RunBlocking([&] {
        stepThread = std::this_thread::get_id();
        released.wait_for(std::chrono::seconds(20));
        return 42;
    });
    poll.stop();
    EXPECT_EQ(value, 42);
    EXPECT_TRUE(turned);
    EXPECT_TRUE(clicked);
    // Zero means the click made during the step was dropped. The later plain click brings the
    // count to 2: its press and its release.
    EXPECT_EQ(clicks.count, 0);
    EXPECT_NE(stepThread, mainThread);
    // Outside a step the same click arrives.
    QTest::mouseClick(&other, Qt::LeftButton);
    EXPECT_EQ(clicks.count, 2);

    // Usable as the void-step runner of a transfer object.
    std::function<void(const std::function<void()>&)> runStep = tusin::RunBlocking;
    int ran = 0;
    runStep([&] { ++ran; });
    EXPECT_EQ(ran, 1);

    // An exception of the step reaches the caller on the window thread.
    std::thread::id caughtOn;
    try {
        // The step throws on its own thread; RunBlocking must carry the exception back and rethrow
        // it with its message unchanged.
        tusin::RunBlocking([]() -> int { throw std::runtime_error("回線が切れました"); });
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
        caughtOn = std::this_thread::get_id();
        EXPECT_STREQ(e.what(), "回線が切れました");
    }
    EXPECT_EQ(caughtOn, mainThread);
}

TEST(DataTusinSteps, EscIsSwallowedAroundTheArchiver) {
    QWidget target;
    target.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&target));
    EventCounter keys(&target, {QEvent::KeyPress, QEvent::KeyRelease});
    {
        // While the swallower lives, Esc's press and release never reach the target. The A click
        // arrives whole, as its press and release (2).
        tusin::TEscKeySwallower swallower;
        QTest::keyClick(&target, Qt::Key_Escape);
        EXPECT_EQ(keys.count, 0);
        QTest::keyClick(&target, Qt::Key_A);
        EXPECT_EQ(keys.count, 2);
    }
    // After the swallower's scope ends, Esc's press and release arrive again (2).
    keys.count = 0;
    QTest::keyClick(&target, Qt::Key_Escape);
    EXPECT_EQ(keys.count, 2);

    // During an archiver step, Esc on the form neither ends it nor reaches it.
    test::SavedGlobals globals;
    DM = nullptr;
    QPointer<TfmDataTusin> form = new TfmDataTusin();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    EventCounter formKeys(form, {QEvent::KeyPress, QEvent::KeyRelease});
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    // The zero-delay timer, with the form as its context, fires inside the event loop
    // RunArchiverStep runs. It sends Esc while the step still blocks and only then releases the
    // step.
    QTimer::singleShot(0, form.data(), [&] {
        QTest::keyClick(form, Qt::Key_Escape);
        release.set_value();
    });
    tusin::RunArchiverStep([&] { released.wait_for(std::chrono::seconds(20)); });
    EXPECT_EQ(formKeys.count, 0);
    // Esc neither ended the form nor reached it: ModalResult stays mrNone and the form stays
    // shown.
    EXPECT_EQ(form->ModalResult, mrNone);
    EXPECT_TRUE(form->isVisible());
    // Afterwards Esc works again.
    QTest::keyClick(form, Qt::Key_Escape);
    // Once the archiver step is over, the same Esc ends the form with mrCancel.
    EXPECT_EQ(form->ModalResult, mrCancel);
    // Deleted by hand because no fixture TearDown runs here.
    delete form.data();
}

TEST(DataTusinWindows, WaitWindows) {
    TfmWaitMess wait;
    EXPECT_EQ(wait.size(), QSize(435, 214));
    const char* captions[] = {"送信用データ保存", "送信用データ圧縮", "送信用データ暗号化", "中継サーバーへデータ送信",
                              "経営ベルモラ（クラウド）へデータ送信"};
    // Five check boxes named CheckBox1 to CheckBox5, and only the first starts ticked.
    for (int i = 1; i <= 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(wait.CheckBox(i)->objectName().toStdString(), "CheckBox" + std::to_string(i));
        EXPECT_EQ(wait.CheckBox(i)->text().toStdString(), captions[i - 1]);
        EXPECT_EQ(wait.CheckBox(i)->isChecked(), i == 1);
    }
    // The indicator is centred on the 214-pixel height less 20: 214 / 2 − 20 = 87, the same top as
    // in the second wait window.
    EXPECT_EQ(wait.Animate()->geometry(), QRect(40, 214 / 2 - 20, 32, 32));
    EXPECT_EQ(wait.Timer1()->interval(), 100);

    TfmWaitMess2 wait2;
    EXPECT_EQ(wait2.size(), QSize(435, 214));
    EXPECT_EQ(wait2.CheckBox1()->text().toStdString(), "クラウドシェア認証チェック");
    EXPECT_TRUE(wait2.CheckBox1()->isChecked());
    EXPECT_EQ(wait2.CheckBox1()->pos(), QPoint(144, 75));
    EXPECT_EQ(wait2.Animate()->geometry(), QRect(40, 87, 32, 32));
    // No caption and no border icons (what the X display shows is the whole-program run's matter).
    for (const QWidget* w : {static_cast<QWidget*>(&wait), static_cast<QWidget*>(&wait2)}) {
        EXPECT_TRUE(w->windowTitle().isEmpty());
        EXPECT_TRUE(w->isWindow());
        const Qt::WindowFlags flags = w->windowFlags();
        EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint |
                              Qt::WindowSystemMenuHint | Qt::WindowContextHelpButtonHint));
    }

    // Only the caller ends a wait window: Esc and the close request do nothing.
    wait.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&wait));
    QTest::keyClick(&wait, Qt::Key_Escape);
    // Neither Esc nor close() hides the window.
    wait.close();
    EXPECT_TRUE(wait.isVisible());
    // The indicator runs while the window shows.
    EXPECT_TRUE(QTest::qWaitFor([&] { return wait.Animate()->active(); }, 5000));
}

TEST(DataTusinWindows, OverwriteQuestion) {
    TfmHikakuMess2 no;
    EXPECT_EQ(no.windowTitle().toStdString(), "確認");
    EXPECT_EQ(no.Label(1)->text().toStdString(), "中継サーバーに下記相違点のあるデータが存在します。");
    EXPECT_EQ(no.Label(2)->text().toStdString(), "このまま送信して上書きしてもいいですか？");
    EXPECT_EQ(no.Button1()->text().toStdString(), "はい");
    EXPECT_EQ(no.Button2()->text().toStdString(), "いいえ");
    // Overwrite starts true, and "いいえ" sets it to false while ending the dialog with a non-zero
    // result.
    EXPECT_TRUE(no.Overwrite);
    EXPECT_EQ(no.size(), QSize(456, 190));
    const int noResult = test::execWith<TfmHikakuMess2>(no, [](TfmHikakuMess2& d) { d.Button2()->click(); });
    EXPECT_FALSE(no.Overwrite);
    EXPECT_NE(noResult, 0);

    TfmHikakuMess2 closed;
    test::execWith<TfmHikakuMess2>(closed, [](TfmHikakuMess2& d) {
        // Overwrite is set inside the loop, so a close request is shown to leave the flag as it
        // stands.
        d.Overwrite = true;
        d.close();
    });
    EXPECT_TRUE(closed.Overwrite);

    TfmHikakuMess2 yes;
    // Preset to false, so the check shows "はい" setting the flag to true rather than just keeping a
    // default.
    yes.Overwrite = false;
    test::execWith<TfmHikakuMess2>(yes, [](TfmHikakuMess2& d) { d.Button1()->click(); });
    EXPECT_TRUE(yes.Overwrite);
}

TEST(DataTusinWindows, PasswordRules) {
    struct Case {
        const char* name;
        bool checked;
        const char *checkCaption, *typed, *expected, *refusal;
    } cases[] = {
        {"empty against empty", true, "削除処理を実行します", "", "", ""},
        {"same", true, "削除処理を実行します", "ABC123", "ABC123", ""},
        {"case differs", true, "削除処理を実行します", "abc123", "ABC123", "パスワードが違います。"},
        {"delete unticked", false, "削除処理を実行します", "ABC123", "ABC123", "「削除処理を実行します」をチェックしてください。"},
        {"release unticked", false, "解除処理を実行します", "", "", "「解除処理を実行します」をチェックしてください。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The comparison is case-sensitive, and two empty strings match. An unticked box is
        // refused even when the passwords match, and the refusal quotes the check box's own
        // caption inside 「」.
        EXPECT_EQ(tusin::PasswordRefusal(c.checked, c.checkCaption, c.typed, c.expected), c.refusal);
    }
    // Digits, ASCII letters and the four listed control codes pass; the other marks, the space,
    // kana and code 24 do not.
    for (char32_t ok : {U'0', U'9', U'A', U'Z', U'a', U'z', char32_t(13), char32_t(8), char32_t(3), char32_t(22)})
        EXPECT_TRUE(tusin::PasswordCharAccepted(ok)) << static_cast<int>(ok);
    for (char32_t no : {U'-', U' ', U'_', U'あ', U'@', char32_t(24)})
        EXPECT_FALSE(tusin::PasswordCharAccepted(no)) << static_cast<int>(no);
    // Both the ASCII space and the full-width space count as blanks.
    EXPECT_TRUE(tusin::HasBlank("ab c"));
    EXPECT_TRUE(tusin::HasBlank("ab　c"));
    EXPECT_FALSE(tusin::HasBlank("abc"));
}

// A dialog-only fixture: it holds the globals and the scripted UI without building a form.
class PasswordDialogTest : public ::testing::Test {
protected:
    test::SavedGlobals globals;
    ScopedScriptedUi ui;
};

TEST_F(PasswordDialogTest, OkClosesOnlyWithTheTickAndThePassword) {
    struct Case {
        const char* name;
        bool release, tick;
        const char *typed, *expected;
        int result;          // 0: stays open
        const char* box;     // expected box, or ""
    } cases[] = {
        {"empty against empty", false, true, "", "", mrOk, ""},
        {"wrong case", false, true, "abc123", "ABC123", 0, "パスワードが違います。"},
        {"delete unticked", false, false, "ABC123", "ABC123", 0, "「削除処理を実行します」をチェックしてください。"},
        {"release unticked", true, false, "ABC123", "ABC123", 0, "「解除処理を実行します」をチェックしてください。"},
        {"release", true, true, "ABC123", "ABC123", mrOk, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        (*ui).clear();
        // mrYes is queued only when a refusal box is expected, so that box gets answered.
        if (*c.box)
            (*ui).answer(mrYes);
        TfmTusinSettiPas dlg;
        EXPECT_EQ(dlg.windowTitle().toStdString(), "削除");
        EXPECT_EQ(dlg.size(), QSize(452, 242));
        // The expected password travels in the hidden Label2's text.
        EXPECT_FALSE(dlg.Label2()->isVisible());
        if (c.release) {
            dlg.setWindowTitle("解除");
            dlg.CheckBox1()->setText("解除処理を実行します");
        }
        dlg.Label2()->setText(QString::fromUtf8(c.expected));
        bool openAfterOk = false;
        bool focusInEdit = false;
        const int result = test::execWith<TfmTusinSettiPas>(dlg, [&](TfmTusinSettiPas& d) {
            d.CheckBox1()->setChecked(c.tick);
            d.txtConPasswd()->setText(QString::fromUtf8(c.typed));
            d.btnOK()->Click();
            openAfterOk = d.isVisible();
            focusInEdit = d.focusWidget() == d.txtConPasswd();
            // -5 is a result no button gives, so a result of -5 proves OK left the dialog open.
            if (openAfterOk)
                d.done(-5);
        });
        if (c.result == mrOk) {
            EXPECT_EQ(result, mrOk);
            EXPECT_TRUE((*ui).boxes().empty());
        } else {
            EXPECT_TRUE(openAfterOk);
            EXPECT_TRUE(focusInEdit);
            EXPECT_EQ(result, -5);
            // After a refusal, exactly one Information box with the refusal text and a single
            // mrYes button is shown, and focus goes back to the password edit.
            EXPECT_TRUE(IsOneBox(*ui, {.type = MsgDlgType::Information, .text = c.box,
                                       .buttons = std::vector<int>{mrYes}}));
        }
    }
}

TEST_F(PasswordDialogTest, TheEditTakesLettersAndDigitsAndRefusesBlanksOnLeaving) {
    TfmTusinSettiPas dlg;
    // The edit holds at most 6 characters.
    EXPECT_EQ(dlg.txtConPasswd()->maxLength(), 6);
    EXPECT_EQ(dlg.HintArea()->toPlainText().toStdString(),
              "「削除処理を実行します」 にチェックをして、パスワードを入力します。");
    std::string typed, pasted;
    bool focusBack = false;
    (*ui).answer(mrYes);
    const int result = test::execWith<TfmTusinSettiPas>(dlg, [&](TfmTusinSettiPas& d) {
        d.activateWindow();
        (void)QTest::qWaitForWindowActive(&d);   // offscreen windows may never report it; focus is set below
        d.txtConPasswd()->setFocus();
        // Typed characters are filtered key by key, so "a- b" keeps only "ab".
        QTest::keyClicks(d.txtConPasswd(), "a- b");
        typed = d.txtConPasswd()->text().toStdString();
        d.txtConPasswd()->clear();
        // Pasting does not go through that per-key filter, so the space survives and "ab c"
        // reaches the edit.
        QGuiApplication::clipboard()->setText("ab c");
        QTest::keyClick(d.txtConPasswd(), Qt::Key_V, Qt::ControlModifier);
        pasted = d.txtConPasswd()->text().toStdString();
        // Tab leaves the edit as the operator would: the filter must let it through.
        QTest::keyClick(d.txtConPasswd(), Qt::Key_Tab);
        // Tab brings up the blank check; after its box, focus is put back on the edit.
        focusBack = d.focusWidget() == d.txtConPasswd();
        QTest::keyClick(&d, Qt::Key_Escape);
    });
    EXPECT_EQ(typed, "ab");
    EXPECT_EQ(pasted, "ab c");
    EXPECT_TRUE(focusBack);
    EXPECT_TRUE(IsOneBox(*ui, {.type = MsgDlgType::Information,
                               .text = "パスワードはスペース（空白）なしの英数６桁以内で入力して下さい。",
                               .buttons = std::vector<int>{mrYes}}));
    // Esc after all of this still ends the dialog with mrCancel.
    EXPECT_EQ(result, mrCancel);
}

} // namespace
} // namespace zr
