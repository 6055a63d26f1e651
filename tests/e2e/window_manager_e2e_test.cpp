// The wizard as it opens on a bare display and on one with a window manager framing its windows: the
// frame centred on the screen, each window's title its caption alone, and only the frame buttons the
// form has (a single border with the system menu: no minimise, no maximise).
#include "e2e/e2e_support.h"
#include "common/test_support.h"

#include <gtest/gtest.h>

#include <QThread>

#include <algorithm>
#include <filesystem>
#include <sstream>

namespace zr::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

bool centred(const WindowGeometry& frame) {
    return std::abs(2 * frame.x + frame.width - kScreenWidth) <= 2 &&
           std::abs(2 * frame.y + frame.height - kScreenHeight) <= 2;
}

std::string describe(const std::optional<WindowGeometry>& g) {
    if (!g)
        return "gone";
    return std::to_string(g->width) + "x" + std::to_string(g->height) + "+" + std::to_string(g->x) + "+" +
           std::to_string(g->y);
}

// The frame once it has settled centred (a manager frames a window a moment after it is mapped and the
// program then places it again), or as it last was when it never did within `timeout`.
std::optional<WindowGeometry> settledFrame(const std::string& window, std::chrono::milliseconds timeout = 10s) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    std::optional<WindowGeometry> frame;
    int stillCentred = 0;
    while (std::chrono::steady_clock::now() < end) {
        frame = frameGeometry(window);
        stillCentred = frame && centred(*frame) ? stillCentred + 1 : 0;
        // Centred on four looks over 300 ms: the program's own later placing has had its say.
        if (stillCentred >= 4)
            break;
        QThread::msleep(100);
    }
    return frame;
}

class WindowManagerE2E : public ::testing::Test {
protected:
    void TearDown() override {
        // A run that stopped half-way leaves the program open: close its windows as the operator would,
        // so that it logs off the shared demo root; end it only when that fails.
        if (process.state() != QProcess::NotRunning && !shownOn.empty()) {
            UseDisplay use(shownOn);
            for (int round = 0; round < 3 && process.state() != QProcess::NotRunning; ++round) {
                std::istringstream ids(xdotool({"search", "--onlyvisible", "--name", "."}));
                for (std::string id; std::getline(ids, id);)
                    if (!id.empty())
                        requestClose(id);
                process.waitForFinished(5000);
            }
        }
        if (process.state() == QProcess::NotRunning)
            return;
        process.kill();
        process.waitForFinished(10000);
    }
    test::TempFolder tmp;
    QProcess process;
    std::string shownOn;
};

TEST_F(WindowManagerE2E, WizardFrameIsCentredAndTitlesAreTheCaptionsWithAndWithoutAManager) {
    ASSERT_FALSE(display().empty());
    ASSERT_TRUE(fs::exists(demoDataRoot() + "/data/vqaccdef.fdb"));
    struct Case {
        const char* name;
        const char* folder;
        const std::string& (*display)();
        bool managed;
    };
    const Case cases[] = {
        {"bare display", "bare", &display, false},
        {"openbox", "managed", &windowManagerDisplay, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string& d = c.display();
        ASSERT_FALSE(d.empty());
        UseDisplay use(d);
        shownOn = d;
        process.setProcessEnvironment(programEnvironment(tmp / c.folder));
        process.start(QString::fromStdString(programPath()), {});
        ASSERT_TRUE(process.waitForStarted());

        const auto login = waitForWindow("^ログイン", 60s);
        ASSERT_TRUE(login);
        EXPECT_EQ(windowName(*login), "ログイン");
        logIn(*login);
        ASSERT_TRUE(waitForWindowGone("^ログイン"));
        const auto main = waitForWindow("^" + kFullTitle + "$");
        ASSERT_TRUE(main);
        EXPECT_EQ(windowName(*main), kFullTitle);

        const auto frame = settledFrame(*main);
        const auto client = windowGeometry(*main);
        ASSERT_TRUE(frame && client);
        EXPECT_TRUE(centred(*frame)) << "frame " << describe(frame) << " on " << kScreenWidth << "x" << kScreenHeight;
        // What the program asks of any manager (the Motif hints: flags, functions, decorations): a
        // title with the system menu and the close function, no minimise and no maximise.
        const auto motif = cardinalProperty(*main, "_MOTIF_WM_HINTS");
        ASSERT_GE(motif.size(), 3u) << "the window carries no frame hints";
        constexpr std::uint32_t kFunctions = 1, kDecorations = 2;
        constexpr std::uint32_t kAll = 1, kFuncMinimise = 8, kFuncMaximise = 16, kDecorMinimise = 32,
                                kDecorMaximise = 64;
        EXPECT_TRUE((motif[0] & kFunctions) && !(motif[1] & (kAll | kFuncMinimise | kFuncMaximise)))
            << "functions " << motif[0] << "/" << motif[1];
        EXPECT_TRUE((motif[0] & kDecorations) && !(motif[2] & (kAll | kDecorMinimise | kDecorMaximise)))
            << "decorations " << motif[0] << "/" << motif[2];
        if (c.managed) {
            // The manager really framed it (a title bar above the client area), so the frame is what
            // was centred, not the bare window.
            EXPECT_GT(frame->height, client->height) << "frame " << describe(frame) << ", window " << describe(client);
            // The fixed size leaves the manager nothing to maximise or resize. (Its minimise it keeps
            // by its own policy for every main window, whatever the hints say.)
            const auto actions = atomProperty(*main, "_NET_WM_ALLOWED_ACTIONS");
            EXPECT_NE(std::find(actions.begin(), actions.end(), "_NET_WM_ACTION_CLOSE"), actions.end())
                << "the manager lists no actions";
            for (const char* refused :
                 {"_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT", "_NET_WM_ACTION_RESIZE"})
                EXPECT_EQ(std::find(actions.begin(), actions.end(), refused), actions.end()) << refused;
        } else {
            EXPECT_EQ(describe(frame), describe(client)) << "without a manager the window is its frame";
        }

        // The selection dialog from the data page (its button by the mouse), then Next without a
        // choice: the page check's box.
        auto click = [&](const char* x, const char* y) {
            xdotool({"mousemove", "--window", QString::fromStdString(*main), x, y, "click", "1"});
        };
        click("504", "416");
        click("100", "72");
        const auto dialog = waitForWindow("^データ選択");
        ASSERT_TRUE(dialog) << "the selection dialog did not open";
        EXPECT_EQ(windowName(*dialog), "データ選択");
        keys(*dialog, {"Escape"});
        ASSERT_TRUE(waitForWindowGone("^データ選択"));
        click("504", "416");
        const auto warning = waitForWindow("^警告");
        ASSERT_TRUE(warning) << "no box for Next without a choice";
        EXPECT_EQ(windowName(*warning), "警告");
        keys(*warning, {"Return"});
        ASSERT_TRUE(waitForWindowGone("^警告"));

        requestClose(*main);
        ASSERT_TRUE(process.waitForFinished(30000)) << "the wizard stayed open";
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 1);
    }
}

} // namespace
} // namespace zr::e2e
