#include "data/uAccFunction2Win.h"
#include "platform/ini_file.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QTest>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <pwd.h>
#include <unistd.h>

using namespace zr::uAccFunction2;

namespace {

TEST(WinHelpers, ScaleByPPI) {
    struct Case { int value, target, source, expected; };
    const Case cases[] = {
        {41, 120, 96, 51}, {41, 96, 96, 41}, {10, 144, 96, 15}, {-41, 120, 96, -51}, {100, 96, 120, 80},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ScaleByPPI(c.value, c.target, c.source), c.expected) << c.value << " " << c.target;
    // Source 0 is the screen's own density: scaling to it changes nothing.
    const int screen = static_cast<int>(QGuiApplication::primaryScreen()->logicalDotsPerInch());
    EXPECT_EQ(ScaleByPPI(77, screen, 0), 77);
}

TEST(WinHelpers, AdjustFrameSize) {
    struct Case { int height; int kind; int frame; int expected; };
    const Case cases[] = {
        {500, 0, 4, 500}, {500, 0, 5, 498}, {500, 1, 5, 496}, {500, 2, 5, 500},
        {500, 0, 3, 500}, {500, 1, 2, 500}, {500, 0, 6, 496},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AdjustFrameSize(c.height, static_cast<std::uint8_t>(c.kind), c.frame), c.expected)
            << c.kind << "/" << c.frame;
    EXPECT_EQ(AdjustFrameSize(321, 0), 321);
    EXPECT_EQ(AdjustFrameSize(321, 1), 321);
}

TEST(WinHelpers, BitFlags) {
    std::int32_t w = 0;
    SetBitFlag(w, 1);
    SetBitFlag(w, 3);
    SetBitFlag(w, 24);
    EXPECT_EQ(w, 0x800005);
    for (int n : {0, 25, 32, -1}) {
        std::int32_t v = 0x10;
        SetBitFlag(v, n);
        EXPECT_EQ(v, 0x10) << n;
    }
    EXPECT_EQ(GetBitFlag(0x200, 10), 1);
    EXPECT_EQ(GetBitFlag(0x200, 9), 0);
    EXPECT_EQ(GetBitFlag(static_cast<std::int32_t>(0x80000000u), 32), 1);
    EXPECT_EQ(GetBitFlag(1, 33), 1);  // the shift wraps at 32
    EXPECT_EQ(GetBitFlag(static_cast<std::int32_t>(0x80000000u), 0), 1);
}

TEST(WinHelpers, ColorToGray) {
    struct Case { std::uint32_t in, out; };
    const Case cases[] = {
        {0xFFFFFF, 0xFFFFFF}, {0x000000, 0x000000}, {0x0000FF, 0x555555},  // 255/3 = 85
        {0x010100, 0x010101},  // 2/3 rounds up
        {0x000001, 0x000000},  // 1/3 rounds down
        {0x102030, 0x202020}, {0xFF000005, 0x020202},  // system colour: only the low bytes count
    };
    for (const auto& c : cases) EXPECT_EQ(ColorToGray(c.in), c.out) << std::hex << c.in;
}

TEST(WinHelpers, CalcWordValueWrapsAt16Bits) {
    std::uint16_t v = 0;
    CalcWordValue(v, 3, 5, 1000);
    EXPECT_EQ(v, 3005);
    CalcWordValue(v, 70, 0, 1000);
    EXPECT_EQ(v, 70000 - 65536);
}

TEST(WinHelpers, ZenkakuUpperCase) {
    struct Case { const char* in; const char* out; };
    const Case cases[] = {
        {"ａｂｃｚ", "ＡＢＣＺ"},
        {"abcＡＢ", "abcＡＢ"},        // half-width letters and capitals stay
        {"株式会社ｘｙ", "株式会社ＸＹ"},
        {"メモ", "メモ"},              // katakana share the letters' trail bytes, not their lead byte
        {"ミツ", "ミツ"},
        {"ｚ😀", "Ｚ😀"},              // a character CP932 does not have stays as it is
    };
    for (const auto& c : cases) EXPECT_EQ(ZenkakuUpperCase(c.in), c.out) << c.in;

    const Case bytes[] = {
        {"\x82\x81\x82", "\x82\x60\x82"},   // a lone lead byte at the end is kept
        {"a\x82\x9A", "a\x82\x79"},
        {"\x82\x9B", "\x82\x9B"},
        {"\x83\x81\x83\x82", "\x83\x81\x83\x82"},   // メモ in CP932
    };
    for (const auto& c : bytes) EXPECT_EQ(ZenkakuUpperCaseBytes(c.in), c.out);
    EXPECT_TRUE(IsLeadByte(0x81));
    EXPECT_TRUE(IsLeadByte(0xFC));
    EXPECT_FALSE(IsLeadByte(0xA0));
    EXPECT_FALSE(IsLeadByte('a'));
}

TEST(WinHelpers, LCMapStrFullWidth) {
    struct Case { const char* in; const char* out; };
    const Case cases[] = {
        {"abc 123", "ａｂｃ　１２３"},
        {"ｶﾞｯｺｳ ﾊﾟﾝ", "ガッコウ　パン"},
        {"ｳﾞｧｲｵﾘﾝ", "ヴァイオリン"},
        {"ｱﾞ", "ア゛"},  // a mark that cannot combine stays a mark of its own
        {"株式会社", "株式会社"},
    };
    for (const auto& c : cases) EXPECT_EQ(LCMapStr(LCMAP_FULLWIDTH, c.in), c.out) << c.in;
    EXPECT_EQ(LCMapStr(LCMAP_FULLWIDTH | LCMAP_UPPERCASE, "ab"), "ＡＢ");
    EXPECT_EQ(LCMapStr(LCMAP_LOWERCASE, "AbＣ"), "abｃ");
}

TEST(WinHelpers, UserNameIsTheLoginName) {
    const passwd* pw = ::getpwuid(::geteuid());
    ASSERT_NE(pw, nullptr);
    EXPECT_EQ(GetWinUserName(), pw->pw_name);
    EXPECT_GT(GetOSMajorVersion(), 0);
}

// The wait serves what the queue holds and the timers that fall due meanwhile; how often a loaded
// machine serves a timer is not its promise, so each is asked to run once. A wait of 0 or less returns
// without running the loop at all.
TEST(WinHelpers, WaitMilliSecKeepsEventsRunning) {
    bool posted = false;
    bool timed = false;
    QObject scope;   // the timers end with this test even when the wait failed to serve them
    QTimer::singleShot(0, &scope, [&] { posted = true; });
    QTimer::singleShot(50, &scope, [&] { timed = true; });
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(WaitMilliSec(300));
    EXPECT_GE(clock.elapsed(), 300);
    EXPECT_TRUE(posted) << "an event waiting in the queue did not run during the wait";
    EXPECT_TRUE(timed) << "a timer due during the wait did not run";

    for (int none : {0, -5}) {
        SCOPED_TRACE(none);
        bool ran = false;
        QTimer::singleShot(0, [&] { ran = true; });
        EXPECT_TRUE(WaitMilliSec(none));
        EXPECT_FALSE(ran) << "a wait of no time ran the event loop";
        QCoreApplication::processEvents();
        EXPECT_TRUE(ran);
    }
}

// A key or a close waiting in the queue is not handled while a value is written: the caller's next
// write of the same change still finds its window (and itself) in place.
TEST(WinHelpers, WriteIniValueHandlesNoWaitingEvents) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string file = dir.path().toStdString() + "/vqacc.ini";
    bool handled = false;
    QTimer::singleShot(0, [&] { handled = true; });
    WriteIniValue(file, "DATAINFO", "DATALISTNAME", zr::TAccValue::Text("DEMO-HONSHA"), false);
    EXPECT_FALSE(handled) << "an event waiting in the queue ran inside the write";
    EXPECT_EQ(zr::IniFile(file).readString("DATAINFO", "DATALISTNAME", ""), "DEMO-HONSHA");
    QCoreApplication::processEvents();
    EXPECT_TRUE(handled);
}

TEST(WinHelpers, FindWindowByClassAndTitle) {
    QWidget a;
    a.setWindowTitle("売上一覧");
    QLineEdit b;
    b.setWindowTitle("検索");
    EXPECT_EQ(FindWindowHandle("", ""), nullptr);
    EXPECT_EQ(FindWindowHandle("Desktop", ""), nullptr);
    EXPECT_EQ(FindWindowHandle("QLineEdit", ""), &b);
    EXPECT_EQ(FindWindowHandle("", "売上一覧"), &a);
    EXPECT_EQ(FindWindowHandle("QWidget", "売上一覧"), &a);
    EXPECT_EQ(FindWindowHandle("QWidget", "検索"), nullptr);
}

TEST(WinHelpers, FlushInputDropsPendingKeysOfThatWindowOnly) {
    QLineEdit target;
    QLineEdit other;
    target.show();
    other.show();
    QCoreApplication::postEvent(&target, new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a"));
    QCoreApplication::postEvent(&other, new QKeyEvent(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, "b"));
    FlushInputMessages(&target);
    QCoreApplication::processEvents();
    EXPECT_EQ(target.text(), "");
    EXPECT_EQ(other.text(), "b");
}

// The flush takes the waiting mouse and key events of the window and its controls out of the queue and
// runs nothing else: a timer that was due waits for the loop, and input that comes afterwards arrives.
TEST(WinHelpers, FlushInputRunsNothingAndDropsOnlyThatWindowsWaitingInput) {
    QWidget form;
    auto* edit = new QLineEdit(&form);
    form.show();
    struct Counted : QObject {
        int seen = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            seen += e->type() == QEvent::MouseButtonPress || e->type() == QEvent::Wheel;
            return false;
        }
    } counter;
    edit->installEventFilter(&counter);
    form.installEventFilter(&counter);
    const QPointF at(2, 2);
    QCoreApplication::postEvent(edit, new QKeyEvent(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, "x"));
    QCoreApplication::postEvent(edit, new QMouseEvent(QEvent::MouseButtonPress, at, at, Qt::LeftButton,
                                                      Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(&form, new QWheelEvent(at, at, QPoint(), QPoint(0, 120), Qt::NoButton,
                                                       Qt::NoModifier, Qt::NoScrollPhase, false));
    bool timerRan = false;
    QTimer::singleShot(0, &form, [&] { timerRan = true; });
    FlushInputMessages(edit);   // a control names its window
    EXPECT_FALSE(timerRan) << "the flush ran what waited in the queue";
    QCoreApplication::postEvent(edit, new QKeyEvent(QEvent::KeyPress, Qt::Key_Y, Qt::NoModifier, "y"));
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_TRUE(timerRan);
    EXPECT_EQ(counter.seen, 0) << "a waiting click or wheel reached the window";
    EXPECT_EQ(edit->text(), "y");
}

} // namespace
