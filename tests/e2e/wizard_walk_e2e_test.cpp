// The operator's whole way through the real program by the keyboard alone: login, Next, the data-set
// choice in the selection dialog, the file name, the summary, Finish. The written file must be the
// hand-written intermediate file of the demo corporation, byte for byte.
#include "e2e/e2e_support.h"
#include "platform/cp932.h"
#include "platform/ini_file.h"
#include "platform/test_support.h"

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <QThread>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace zr::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string kFullTitle = "連結納税のザルミ（平成25年度版 以降） from コルベル財務１２（減価償却）";

// The data information list of the data page, in the form's coordinates.
struct Area {
    int x = 0, y = 0, width = 0, height = 0;
};
const Area kWholeWindow{};
const Area kDataInfoList{24, 104, 415, 201};

std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The hand-written file as the program must write it: one element per line there, none in the file.
// It was written for function 1; a caller's function number takes its place.
std::string golden(int functionId = 1) {
    std::string text = readBytes(std::string(ZR_SOURCE_DIR) + "/tests/export/golden/fixture_corp12.xml");
    std::erase(text, '\n');
    const std::string one = "<FUNCTIONID>1</FUNCTIONID>";
    if (const auto at = text.find(one); at != std::string::npos)
        text.replace(at, one.size(), "<FUNCTIONID>" + std::to_string(functionId) + "</FUNCTIONID>");
    else
        ADD_FAILURE() << "the hand-written file has no function 1";
    return cp932::fromUtf8(text);
}

// The first difference, readable, or "" when equal.
std::string firstDifference(const std::string& written, const std::string& expected) {
    if (written == expected)
        return {};
    const auto diff = std::mismatch(written.begin(), written.end(), expected.begin(), expected.end());
    const std::size_t k = static_cast<std::size_t>(diff.first - written.begin());
    const std::size_t from = k < 60 ? 0 : k - 60;
    return "sizes " + std::to_string(written.size()) + " and " + std::to_string(expected.size()) +
           ", first difference at byte " + std::to_string(k) + "\nwritten:  " +
           cp932::toUtf8(written.substr(from, 160)) + "\nexpected: " + cp932::toUtf8(expected.substr(from, 160));
}

// What the screen shows of a window (or of a part of it), as the operator sees it: read from the
// screen, so a window lying over it shows in the picture. Empty when the window is not on the screen.
std::string picture(const std::string& window, Area part = kWholeWindow) {
    xcb_connection_t* c = xcb_connect(display().c_str(), nullptr);
    std::string bytes;
    if (!xcb_connection_has_error(c)) {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        const auto w = static_cast<xcb_window_t>(std::stoul(window));
        auto* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr);
        auto* place = xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, w, screen->root, 0, 0), nullptr);
        if (geometry && place) {
            if (part.width == 0)
                part = {0, 0, geometry->width, geometry->height};
            const int left = std::max(0, place->dst_x + part.x);
            const int top = std::max(0, place->dst_y + part.y);
            const int right = std::min<int>(screen->width_in_pixels, place->dst_x + part.x + part.width);
            const int bottom = std::min<int>(screen->height_in_pixels, place->dst_y + part.y + part.height);
            if (right > left && bottom > top) {
                auto* image = xcb_get_image_reply(
                    c,
                    xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, static_cast<std::int16_t>(left),
                                  static_cast<std::int16_t>(top), static_cast<std::uint16_t>(right - left),
                                  static_cast<std::uint16_t>(bottom - top), ~0u),
                    nullptr);
                if (image)
                    bytes.assign(reinterpret_cast<const char*>(xcb_get_image_data(image)),
                                 static_cast<std::size_t>(xcb_get_image_data_length(image)));
                std::free(image);
            }
        }
        std::free(geometry);
        std::free(place);
    }
    xcb_disconnect(c);
    return bytes;
}

// The program's shown windows other than `window` (a box, a progress window, a dialog), by name; the
// test caller's own window does not count.
std::vector<std::string> otherWindows(const std::string& window) {
    std::vector<std::string> names;
    std::istringstream ids(xdotool({"search", "--onlyvisible", "--name", "."}));
    for (std::string id; std::getline(ids, id);) {
        if (id.empty() || id == window)
            continue;
        if (std::string name = windowName(id); name != "zarumi test caller")
            names.push_back(name);
    }
    return names;
}

// Waits until the window alone is shown and its picture (or a part of it) differs from `before` and
// then keeps still for half a second: the program has done what the last key asked and painted it
// (a button pressed by its access key clicks only a moment after the key). False when that does not
// happen within the time.
bool waitForNewPicture(const std::string& window, const std::string& before, Area part = kWholeWindow,
                       std::chrono::milliseconds timeout = 30s) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    std::string last;
    auto stillSince = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() < end) {
        const std::string now = picture(window, part);
        const bool alone = otherWindows(window).empty();
        if (now != last || !alone || now == before || now.empty()) {
            last = now;
            stillSince = std::chrono::steady_clock::now();
        } else if (std::chrono::steady_clock::now() - stillSince >= 500ms) {
            return true;
        }
        QThread::msleep(50);
    }
    return false;
}

// Waits until the window's picture keeps still for half a second: a window just shown has painted.
bool waitForStillPicture(const std::string& window, std::chrono::milliseconds timeout = 30s) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    std::string last;
    auto stillSince = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() < end) {
        const std::string now = picture(window);
        if (now != last || now.empty()) {
            last = now;
            stillSince = std::chrono::steady_clock::now();
        } else if (std::chrono::steady_clock::now() - stillSince >= 500ms) {
            return true;
        }
        QThread::msleep(50);
    }
    return false;
}

std::string shown(const std::string& window) {
    std::string text;
    for (const std::string& name : otherWindows(window))
        text += " [" + name + "]";
    return text.empty() ? " none" : text;
}

class WizardWalkE2E : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(display().empty());
        ASSERT_TRUE(fs::exists(demoDataRoot() + "/data/vqaccdef.fdb"));
        env = programEnvironment(tmp.path());
    }
    void TearDown() override {
        // A walk that stopped half-way leaves the program open: end it (the caller would wait for it)
        // so the next test has the display and the data set to itself.
        if (process.state() == QProcess::NotRunning)
            return;
        if (programPid > 0)
            ::kill(programPid, SIGKILL);
        if (!process.waitForFinished(10000)) {
            process.kill();
            process.waitForFinished(10000);
        }
    }

    // Login by keys; the wizard's main window on its first page.
    std::string logInToTheWizard() {
        const auto login = waitForWindow("^ログイン", 60s);
        if (!login) {
            ADD_FAILURE() << "the login dialog did not appear";
            return {};
        }
        logIn(*login);
        if (!waitForWindowGone("^ログイン")) {
            ADD_FAILURE() << "the login dialog stayed";
            return {};
        }
        const auto main = waitForWindow("^" + kFullTitle + "$");
        if (!main || !waitForStillPicture(*main)) {
            ADD_FAILURE() << "the wizard did not show";
            return {};
        }
        programPid = static_cast<pid_t>(std::atoi(xdotool({"getwindowpid", QString::fromStdString(*main)}).c_str()));
        return *main;
    }

    // Next by its access key, and the next page painted.
    void next(const std::string& main, const char* page) {
        SCOPED_TRACE(page);
        const std::string before = picture(main);
        keys(main, {"alt+n"});
        ASSERT_TRUE(waitForNewPicture(main, before)) << "Next did not lead to " << page << "; shown:" << shown(main);
    }

    // From the first page through the data page: the selection dialog opened by Enter on the focused
    // "data selection" button, the demo corporation chosen by F12, its information listed.
    void chooseTheCorporation(const std::string& main) {
        next(main, "the data page");
        const std::string emptyList = picture(main, kDataInfoList);
        keys(main, {"Return"});
        const auto dialog = waitForWindow("^データ選択");
        ASSERT_TRUE(dialog) << "Enter on the data page did not open the selection; shown:" << shown(main);
        ASSERT_TRUE(waitForStillPicture(*dialog));
        // The demo root lists the corporation alone (its old data set is below the version asked for):
        // its row is the current one.
        keys(*dialog, {"F12"});
        ASSERT_TRUE(waitForWindowGone("^データ選択")) << "F12 did not choose the data set";
        ASSERT_TRUE(waitForNewPicture(main, emptyList, kDataInfoList))
            << "the data page lists no data set after the choice; shown:" << shown(main);
    }

    test::TempFolder tmp;
    QProcessEnvironment env;
    QProcess process;
    pid_t programPid = 0;
};

TEST_F(WizardWalkE2E, StandAloneWalkByKeysWritesTheDemoCorporationsFile) {
    const std::string file = tmp / "rendo.xml";
    process.setProcessEnvironment(env);
    process.start(QString::fromStdString(programPath()), {});
    ASSERT_TRUE(process.waitForStarted());
    const std::string main = logInToTheWizard();
    ASSERT_FALSE(main.empty());

    chooseTheCorporation(main);
    if (HasFatalFailure())
        return;
    next(main, "the file page");
    if (HasFatalFailure())
        return;
    // The file name edit has the focus on its page; whatever the last run left there is replaced.
    keys(main, {"ctrl+a"});
    typeText(main, file);
    next(main, "the summary");
    if (HasFatalFailure())
        return;
    keys(main, {"alt+f"});
    const auto done = waitForWindow("^情報", 60s);
    ASSERT_TRUE(done) << "no box after Finish; shown:" << shown(main);
    keys(*done, {"Return"});
    ASSERT_TRUE(process.waitForFinished(30000)) << "the wizard stayed open after the export";
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);

    ASSERT_TRUE(fs::exists(file)) << "no file at the name typed on the file page";
    const std::string difference = firstDifference(readBytes(file), golden());
    EXPECT_TRUE(difference.empty()) << difference;
    EXPECT_EQ(IniFile(demoDataRoot() + "/ini/Zarumi.ini").readString("RENKETUNOUZEI_G", "EXPORTFILE", ""), file)
        << "the next run offers the file of this one";
}

TEST_F(WizardWalkE2E, WalkByKeysForACallerWritesItsFileAndReportsCreated) {
    const std::string file = tmp / "caller.xml";
    process.setProcessEnvironment(env);
    process.start(QString::fromStdString(callerPath()),
                  {"--timeout", "120", QString::fromStdString(programPath()), QString::fromStdString("%w,1025,7," + file)});
    ASSERT_TRUE(process.waitForStarted());
    const std::string main = logInToTheWizard();
    ASSERT_FALSE(main.empty());

    chooseTheCorporation(main);
    if (HasFatalFailure())
        return;
    // The caller named the file: the data page leads straight to the summary.
    next(main, "the summary");
    if (HasFatalFailure())
        return;
    keys(main, {"alt+f"});
    ASSERT_TRUE(process.waitForFinished(60000)) << "the wizard stayed open after the export; shown:" << shown(main);
    EXPECT_EQ(lines(process.readAllStandardOutput()),
              (std::vector<std::string>{"DISABLE", "ACTIVATE", "ENABLE", "RESULT 1025 7 0", "EXIT 0"}));

    ASSERT_TRUE(fs::exists(file)) << "no file at the caller's name";
    const std::string difference = firstDifference(readBytes(file), golden(7));
    EXPECT_TRUE(difference.empty()) << difference;
}

} // namespace
} // namespace zr::e2e
