// The transfer wait window of the data communication form on a real display, shown by the control
// host: no caption and no frame buttons, on a bare display and under a window manager (openbox).
#include "e2e/control_host_run.h"
#include "e2e/e2e_screen.h"
#include "platform/ini_file.h"

#include <QThread>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

namespace zr::e2e {
namespace {

using namespace std::chrono_literals;

// A text property of the window as the display holds it (any type of 8-bit values); "<none>" without one.
std::string waitWindowText(const std::string& window, const char* property) {
    xcb_connection_t* c = xcb_connect(currentDisplay().c_str(), nullptr);
    auto* a = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(property)),
                                                       property), nullptr);
    std::string text = "<none>";
    if (a) {
        auto* r = xcb_get_property_reply(c, xcb_get_property(c, 0, static_cast<xcb_window_t>(std::stoul(window)),
                                                             a->atom, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024),
                                         nullptr);
        if (r && r->format == 8)
            text.assign(static_cast<const char*>(xcb_get_property_value(r)),
                        static_cast<std::size_t>(xcb_get_property_value_length(r)));
        std::free(r);
    }
    std::free(a);
    xcb_disconnect(c);
    return text;
}

class WaitWindowE2E : public ControlHostTest {};

TEST_F(WaitWindowE2E, NoCaptionAndNoFrameButtonsWithAndWithoutAManager) {
    struct Case {
        const char* name;
        const std::string& (*display)();
        bool managed;
        const char* root;
    };
    const Case cases[] = {{"bare display", &display, false, "waitbare"},
                          {"openbox", &windowManagerDisplay, true, "waitmanaged"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string& d = c.display();
        ASSERT_FALSE(d.empty());
        UseDisplay use(d);
        ASSERT_NO_FATAL_FAILURE(StartHost(c.root));
        keys(window, {"F6"});
        QByteArray out;
        ASSERT_TRUE(waitUntil([&] {
            process.waitForReadyRead(200);
            out += process.readAllStandardOutput();
            return out.contains("WaitWindow=") && out.endsWith('\n');
        }, 20s)) << out.toStdString();
        const std::string id = out.mid(out.indexOf("WaitWindow=") + 11).trimmed().toStdString();
        ASSERT_TRUE(waitUntil([&] { return windowGeometry(id).has_value(); }, 20s));

        // No title text: neither the toolkit's UTF-8 title nor the plain one names the program.
        EXPECT_EQ(waitWindowText(id, "_NET_WM_NAME"), "");
        EXPECT_EQ(waitWindowText(id, "WM_NAME"), "");
        // The Motif hints ask for moving alone and a border without a title bar: no menu, no buttons,
        // nowhere for a manager to draw them.
        const auto motif = cardinalProperty(id, "_MOTIF_WM_HINTS");
        ASSERT_GE(motif.size(), 3u) << "the window carries no frame hints";
        constexpr std::uint32_t kFunctions = 1, kDecorations = 2, kFuncMove = 4, kDecorBorder = 2;
        EXPECT_EQ(motif[0] & (kFunctions | kDecorations), kFunctions | kDecorations) << "flags " << motif[0];
        EXPECT_EQ(motif[1], kFuncMove) << "functions";
        EXPECT_EQ(motif[2], kDecorBorder) << "decorations";
        if (c.managed) {
            // The manager framed it with its border alone: the frame's top is no deeper than its bottom.
            std::vector<std::uint32_t> extents;
            ASSERT_TRUE(waitUntil([&] {
                extents = cardinalProperty(id, "_NET_FRAME_EXTENTS");
                return extents.size() == 4;
            }, 20s)) << "the manager did not frame the window";
            EXPECT_EQ(extents[2], extents[3]) << "top " << extents[2] << ", bottom " << extents[3];
            EXPECT_GT(extents[0], 0u) << "no border";
        }
        // Esc on the form ends the host (the wait window goes with its owner).
        keys(window, {"Escape"});
        if (!process.waitForFinished(20000)) {
            process.kill();
            process.waitForFinished(10000);
        }
    }
}

// SIGTERM and SIGINT while the wait window is up end the host as they end the program: the form closes,
// the data set is given back (its status file says free again) and the process exits on its own.
TEST_F(WaitWindowE2E, TerminatingSignalsEndTheHostAndGiveTheDataSetBack) {
    struct Case {
        const char* name;
        int signal;
    };
    const Case cases[] = {{"SIGTERM", SIGTERM}, {"SIGINT", SIGINT}};
    std::string base;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(StartHost("waitsignal", [&](const std::string& b) { base = b; }));
        const auto status = [&] {
            return IniFile(base + "/quenda/zuvudizizav/data/0001/vqacc.ini").readString("DATASTS", "STATUS", "");
        };
        ASSERT_NE(status(), "1") << "the open data set is marked in use";
        keys(window, {"F6"});
        QByteArray out;
        ASSERT_TRUE(waitUntil([&] {
            process.waitForReadyRead(200);
            out += process.readAllStandardOutput();
            return out.contains("WaitWindow=") && out.endsWith('\n');
        }, 20s)) << out.toStdString();
        ASSERT_EQ(::kill(static_cast<pid_t>(process.processId()), c.signal), 0);
        // The close-down takes a fraction of a second; a signal that is ignored never ends the host.
        const bool ended = process.waitForFinished(60000);
        ASSERT_TRUE(ended) << "the host is still running after " << c.name;
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(status(), "1") << "the data set was given back";
    }
}

} // namespace
} // namespace zr::e2e
