/*
 * Gathers stand-alone helpers that the rest of the program calls as one set: system and user
 * lookups, Qt window raising, input flushing and timed waits, width and case mapping of UTF-8 text
 * through QString, CP932 byte upper-casing, window lookup, PPI scaling, frame and bit arithmetic,
 * registry and INI access, and grey colours. They share no state of their own; the Qt-dependent
 * ones first check which kind of application object exists and do nothing, or fall back, without
 * one. LCMapStr chains toFullWidth and changeLatinCase.
 */
#include "data/uAccFunction2Win.h"

#include "platform/cp932.h"
#include "platform/ini_file.h"
#include "platform/registry.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <pwd.h>
#include <sys/utsname.h>
#include <thread>
#include <unistd.h>

namespace zr::uAccFunction2 {

// atoi reads the leading number of the kernel release, so "6.1.0" gives 6; 0 when uname fails.
int GetOSMajorVersion() {
    utsname u{};
    if (::uname(&u) != 0) return 0;
    return std::atoi(u.release);
}

// Looks up the effective user id with a 16384-byte scratch buffer; any failure or missing entry
// gives an empty name.
std::string GetWinUserName() {
    std::vector<char> buf(16384);
    passwd pw{};
    passwd* result = nullptr;
    if (::getpwuid_r(::geteuid(), &pw, buf.data(), buf.size(), &result) != 0 || !result || !result->pw_name)
        return {};
    return result->pw_name;
}

void ForceForegroundWindow(QWidget* window) {
    if (!window) return;
    QWidget* top = window->window();
    if (!top->isVisible()) top->show();
    top->raise();
    top->activateWindow();
}

namespace {

// The mouse and key events that a flush drops.
constexpr QEvent::Type kInputEvents[] = {QEvent::MouseMove,           QEvent::MouseButtonPress,
                                         QEvent::MouseButtonRelease,  QEvent::MouseButtonDblClick,
                                         QEvent::Wheel,               QEvent::KeyPress,
                                         QEvent::KeyRelease};

} // namespace

void FlushInputMessages(QWidget* window) {
    if (!window || !QCoreApplication::instance()) return;
    // Taken out of the queue, not delivered: nothing else that waits in it runs here.
    QWidget* top = window->window();
    // The top-level widget, each of its child widgets and its QWindow are cleared; other event
    // types and other windows keep their events.
    QList<QObject*> receivers{top};
    for (QWidget* child : top->findChildren<QWidget*>())
        receivers.push_back(child);
    if (QWindow* handle = top->windowHandle())
        receivers.push_back(handle);
    for (QObject* receiver : receivers)
        for (QEvent::Type type : kInputEvents)
            QCoreApplication::removePostedEvents(receiver, type);
}

// Always returns true; a non-positive wait returns at once.
bool WaitMilliSec(int milliSec) {
    if (milliSec <= 0) return true;
    QElapsedTimer clock;
    clock.start();
    // Without an application object the thread just sleeps; with one, a nested event loop keeps
    // handling events while the time passes.
    if (!QCoreApplication::instance()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliSec));
        return true;
    }
    // A precise single-shot timer ends each round; repeat in case it fires a little early.
    while (clock.elapsed() < milliSec) {
        QEventLoop loop;
        QTimer timer;
        timer.setTimerType(Qt::PreciseTimer);
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        // Never negative: a timer refuses a negative interval and the loop would wait for ever.
        timer.start(static_cast<int>(std::max<qint64>(0, milliSec - clock.elapsed())));
        loop.exec();
    }
    return true;
}

// Computes B + A*C in unsigned 32-bit arithmetic and keeps the low 16 bits: A=2, B=100, C=40000
// gives 80100, stored as 14564.
void CalcWordValue(std::uint16_t& value, std::int32_t A, std::int32_t B, std::int32_t C) {
    const std::uint32_t v = static_cast<std::uint32_t>(B) + static_cast<std::uint32_t>(A) * static_cast<std::uint32_t>(C);
    value = static_cast<std::uint16_t>(v & 0xFFFFu);
}

namespace {

// Full-width forms of the half-width katakana U+FF61–U+FF9F.
constexpr char16_t kKanaFull[] = {
    0x3002, 0x300C, 0x300D, 0x3001, 0x30FB, 0x30F2, 0x30A1, 0x30A3, 0x30A5, 0x30A7, 0x30A9, 0x30E3,
    0x30E5, 0x30E7, 0x30C3, 0x30FC, 0x30A2, 0x30A4, 0x30A6, 0x30A8, 0x30AA, 0x30AB, 0x30AD, 0x30AF,
    0x30B1, 0x30B3, 0x30B5, 0x30B7, 0x30B9, 0x30BB, 0x30BD, 0x30BF, 0x30C1, 0x30C4, 0x30C6, 0x30C8,
    0x30CA, 0x30CB, 0x30CC, 0x30CD, 0x30CE, 0x30CF, 0x30D2, 0x30D5, 0x30D8, 0x30DB, 0x30DE, 0x30DF,
    0x30E0, 0x30E1, 0x30E2, 0x30E4, 0x30E6, 0x30E8, 0x30E9, 0x30EA, 0x30EB, 0x30EC, 0x30ED, 0x30EF,
    0x30F3, 0x309B, 0x309C};

// 0x30A6 is accepted here, and toFullWidth turns it into 0x30F4 instead of adding 1.
bool takesVoicedMark(char16_t k) {
    return (k >= 0x30AB && k <= 0x30C8 && k != 0x30C3) || (k >= 0x30CF && k <= 0x30DB) || k == 0x30A6;
}
bool takesSemiVoicedMark(char16_t k) { return k >= 0x30CF && k <= 0x30DB; }

// Works on UTF-16 units: space becomes U+3000, 0x21..0x7E shift by 0xFEE0 ('A' 0x41 to 0xFF21),
// and a half-width katakana absorbs a following mark U+FF9E or U+FF9F.
QString toFullWidth(const QString& in) {
    QString out;
    out.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        const char16_t c = in[i].unicode();
        if (c == 0x20) {
            out += QChar(0x3000);
        } else if (c >= 0x21 && c <= 0x7E) {
            out += QChar(static_cast<char16_t>(c + 0xFEE0));
        } else if (c >= 0xFF61 && c <= 0xFF9F) {
            char16_t k = kKanaFull[c - 0xFF61];
            const char16_t next = i + 1 < in.size() ? in[i + 1].unicode() : 0;
            if (next == 0xFF9E && takesVoicedMark(k)) {
                k = k == 0x30A6 ? 0x30F4 : static_cast<char16_t>(k + 1);
                ++i;
            } else if (next == 0xFF9F && takesSemiVoicedMark(k)) {
                k = static_cast<char16_t>(k + 2);
                ++i;
            }
            out += QChar(k);
        } else {
            out += QChar(c);
        }
    }
    return out;
}

// Shifts ASCII and full-width Latin letters by 0x20 in the direction asked; other characters are
// untouched.
QString changeLatinCase(const QString& in, bool upper) {
    QString out = in;
    for (auto& ch : out) {
        const char16_t c = ch.unicode();
        if (upper && ((c >= u'a' && c <= u'z') || (c >= 0xFF41 && c <= 0xFF5A))) ch = QChar(static_cast<char16_t>(c - 0x20));
        if (!upper && ((c >= u'A' && c <= u'Z') || (c >= 0xFF21 && c <= 0xFF3A))) ch = QChar(static_cast<char16_t>(c + 0x20));
    }
    return out;
}

} // namespace

// Width is mapped first; when both case flags are set, LCMAP_UPPERCASE wins.
std::string LCMapStr(std::uint32_t flags, const std::string& text) {
    QString s = QString::fromUtf8(text);
    if (flags & LCMAP_FULLWIDTH) s = toFullWidth(s);
    if (flags & LCMAP_UPPERCASE) s = changeLatinCase(s, true);
    else if (flags & LCMAP_LOWERCASE) s = changeLatinCase(s, false);
    return s.toStdString();
}

bool IsLeadByte(unsigned char c) { return cp932::isLeadByte(c); }

// Steps over CP932 pairs so a trail byte is never read as a lead; only lead 0x82 with a trail of
// 0x81..0x9A changes, the trail dropping by 0x21 (0x81 to 0x60). A lone lead byte at the end stops
// the walk.
std::string ZenkakuUpperCaseBytes(const std::string& in) {
    std::string out = in;
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (!IsLeadByte(static_cast<unsigned char>(out[i]))) continue;
        if (i + 1 >= out.size()) break;
        auto& t = reinterpret_cast<unsigned char&>(out[i + 1]);
        if (static_cast<unsigned char>(out[i]) == 0x82 && t >= 0x81 && t <= 0x9A)
            t = static_cast<unsigned char>(t - 0x21);
        ++i;
    }
    return out;
}

std::string ZenkakuUpperCase(const std::string& text) {
    QString s = QString::fromUtf8(text);
    for (QChar& c : s)
        if (c.unicode() >= 0xFF41 && c.unicode() <= 0xFF5A)
            c = QChar(static_cast<char16_t>(c.unicode() - 0x20));
    return s.toStdString();
}

// Returns the first top-level widget whose Qt class name and title both match exactly, an empty
// criterion matching any; two empty criteria, a class name of "desktop" in any case, or no widget
// application give nullptr.
QWidget* FindWindowHandle(const std::string& className, const std::string& windowName) {
    if (className.empty() && windowName.empty()) return nullptr;
    if (QString::fromStdString(className).compare(QStringLiteral("desktop"), Qt::CaseInsensitive) == 0)
        return nullptr;  // no desktop icon view to reach here
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!className.empty() && className != w->metaObject()->className()) continue;
        if (!windowName.empty() && QString::fromStdString(windowName) != w->windowTitle()) continue;
        return w;
    }
    return nullptr;
}

// A source of 0 means the logical DPI of the active window's screen, else the primary screen, with
// 96 when none is known. The result truncates: 100 at 144 from 96 gives 150, 10 at 120 from 96
// gives 12.
int ScaleByPPI(int value, int targetPPI, int sourcePPI) {
    if (sourcePPI == 0) {
        sourcePPI = 96;
        if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
            QWidget* main = QApplication::activeWindow();
            QScreen* screen = main && main->screen() ? main->screen() : QGuiApplication::primaryScreen();
            if (screen) sourcePPI = static_cast<int>(screen->logicalDotsPerInch());
        }
        if (sourcePPI <= 0) sourcePPI = 96;
    }
    if (targetPPI == sourcePPI) return value;
    return static_cast<int>(value * (static_cast<double>(targetPPI) / sourcePPI));
}

int AdjustFrameSize(int height, std::uint8_t kind) { return AdjustFrameSize(height, kind, 4); }

// A frame of 4, or of 3 or less, leaves height as it is; otherwise kind 0 removes 2*frame-8 and
// kind 1 removes 4*frame-16, so frame 6 and height 100 give 96 and 92. Other kinds return height.
int AdjustFrameSize(int height, std::uint8_t kind, int frame) {
    if (2 * frame == 8 || 2 * frame <= 6) return height;
    if (kind == 0) return height - 2 * frame + 8;
    if (kind == 1) return height - 4 * frame + 16;
    return height;
}

// Only N from 1 to 24 sets a bit, bit N-1 (N=3 sets 0x4); any other N leaves flags unchanged.
void SetBitFlag(std::int32_t& flags, int N) {
    if (N < 1 || N > 24) return;
    flags = static_cast<std::int32_t>(static_cast<std::uint32_t>(flags) | (1u << (N - 1)));
}

int GetBitFlag(std::int32_t flags, int N) {
    // N is not range-checked: the shift is masked to 0..31, so N=0 reads bit 31 and N=33 reads bit
    // 0.
    const unsigned shift = static_cast<unsigned>(N - 1) & 31u;
    return static_cast<int>((static_cast<std::uint32_t>(flags) >> shift) & 1u);
}

void ReadRegValue(std::uint32_t RootKey, const std::string& KeyPath, const std::string& ValueName,
                  RegValue& Value) {
    // "EnableLUA" and any root other than HKEY_LOCAL_MACHINE always read as 0; leading backslashes
    // are stripped from the key path.
    Value = std::int32_t{0};
    if (ValueName == "EnableLUA" || RootKey != HKEY_LOCAL_MACHINE) return;
    std::string key = KeyPath;
    while (!key.empty() && key.front() == '\\') key.erase(0, 1);
    try {
        const auto text = Registry().readValue(key, ValueName);
        if (!text) return;
        std::int32_t n = 0;
        auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), n);
        // A text that parses whole as an integer is stored as a number, anything else, an empty
        // text included, as the text: "12" gives 12, "12a" gives "12a".
        if (!text->empty() && ec == std::errc() && end == text->data() + text->size())
            Value = n;
        else
            Value = *text;
    } catch (const std::exception&) {
        Value = std::int32_t{0};  // an unreadable registry reads as 0, like a missing value
    }
}

void WriteIniValue(const std::string& IniFileName, const std::string& Section, const std::string& Key,
                   const TAccValue& Value, bool Delete) {
    IniFile ini(IniFileName);
    // With Delete the key is removed and Value is ignored.
    if (Delete)
        ini.deleteKey(Section, Key);
    else
        ini.writeString(Section, Key, Value.asText());
    // The pause runs no events: a caller between two writes of one change (a dialog saving its data
    // set) must not see a key or a close handled under it, which could end it half-written.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

void ReadIniSectionText(const std::string& IniFileName, const std::string& Section, std::string& Text) {
    if (IniFileName.empty() || Section.empty()) return;
    std::string out;
    // Each line is followed by CR LF; empty arguments leave Text untouched.
    for (const auto& line : IniFile(IniFileName).sectionValues(Section)) out += line + "\r\n";
    Text = out;
}

void WriteIniSectionList(const std::string& IniFileName, const std::string& Section,
                         const std::vector<std::string>& Lines) {
    if (IniFileName.empty() || Section.empty()) return;
    IniFile ini(IniFileName);
    // The section is erased and rebuilt from Lines: a line without '=' gets an empty value, an
    // empty name is skipped, and a name repeated in another case keeps only its first line, so
    // "A=1" then "a=2" writes only A=1.
    ini.eraseSection(Section);
    std::vector<std::string> done;
    for (const auto& line : Lines) {
        const auto eq = line.find('=');
        const std::string name = line.substr(0, eq);
        std::string folded = name;  // the file's names compare without ASCII case
        for (auto& c : folded) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (name.empty() || std::find(done.begin(), done.end(), folded) != done.end()) continue;
        done.push_back(folded);
        ini.writeString(Section, name, eq == std::string::npos ? std::string() : line.substr(eq + 1));
    }
}

std::uint32_t ColorToGray(std::uint32_t color) {
    if (color == 0xFFFFFF || color == 0) return color;
    // Red is the lowest byte; white and black return unchanged, and the top byte is dropped.
    // Example: r=10, g=20, b=31 sum to 61, (61+1)/3 = 20, giving 0x141414.
    const std::uint32_t r = color & 0xFF, g = (color >> 8) & 0xFF, b = (color >> 16) & 0xFF;
    // A sum of three never leaves a remainder of exactly one half, so plain rounding is exact.
    const std::uint32_t grey = (r + g + b + 1) / 3;
    return grey | (grey << 8) | (grey << 16);
}

} // namespace zr::uAccFunction2
