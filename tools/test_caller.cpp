// A stand-in for a program that starts the wizard: it opens an X window, starts the given command with
// "%w" in its arguments replaced by that window's id, and writes one line per message the window
// receives until the command has ended:
//   DISABLE | ENABLE | ACTIVATE | RESULT <message> <parameter> <result> | EXIT <status>
// Usage: zarumi_test_caller [--timeout SECONDS] [--geometry WxH+X+Y] COMMAND [ARGUMENTS...]
// The window measures 200 x 100 at the screen's top-left unless --geometry places it (asked of a window
// manager as the user's choice).
// Exit status 0 when the command ended within the time (its status is in the EXIT line), 3 otherwise.
#include <xcb/xcb.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    auto cookie = xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, cookie, nullptr);
    const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(r);
    return a;
}

std::string replaceAll(std::string s, const std::string& from, const std::string& to) {
    for (std::size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size()))
        s.replace(p, from.size(), to);
    return s;
}

} // namespace

int main(int argc, char** argv) {
    int timeout = 60;
    int first = 1;
    unsigned width = 200, height = 100;
    int x = 0, y = 0;
    bool placed = false;
    for (;;) {
        if (first + 1 < argc && std::strcmp(argv[first], "--timeout") == 0) {
            timeout = std::atoi(argv[first + 1]);
            first += 2;
        } else if (first + 1 < argc && std::strcmp(argv[first], "--geometry") == 0) {
            if (std::sscanf(argv[first + 1], "%ux%u%d%d", &width, &height, &x, &y) != 4 || width == 0 || height == 0) {
                std::fprintf(stderr, "test caller: --geometry wants WxH+X+Y\n");
                return 64;
            }
            placed = true;
            first += 2;
        } else {
            break;
        }
    }
    if (first >= argc) {
        std::fprintf(stderr, "usage: %s [--timeout SECONDS] [--geometry WxH+X+Y] COMMAND [ARGUMENTS...]\n", argv[0]);
        return 64;
    }
    int screenNo = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screenNo);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "test caller: no X display\n");
        return 65;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNo && it.rem; ++i)
        xcb_screen_next(&it);
    xcb_screen_t* screen = it.data;

    const xcb_window_t win = xcb_generate_id(c);
    const std::uint32_t values[] = {XCB_EVENT_MASK_STRUCTURE_NOTIFY};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, win, screen->root, static_cast<std::int16_t>(x),
                      static_cast<std::int16_t>(y), static_cast<std::uint16_t>(width),
                      static_cast<std::uint16_t>(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_EVENT_MASK, values);
    const char title[] = "zarumi test caller";
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, win, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, sizeof title - 1, title);
    if (placed) {
        // WM_NORMAL_HINTS (ICCCM 4.1.2.3): flags USPosition | USSize, then x, y, width, height; the
        // remaining 14 fields unused.
        const std::uint32_t hints[18] = {0x1 | 0x2, static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), width,
                                         height};
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, win, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32, 18,
                            hints);
    }
    xcb_map_window(c, win);
    // Activation requests go to the root window; without a window manager we may listen there.
    const std::uint32_t rootMask[] = {XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY};
    xcb_change_window_attributes(c, screen->root, XCB_CW_EVENT_MASK, rootMask);
    const xcb_atom_t aDisable = atom(c, "_ZARUMI_RENDO_DISABLE");
    const xcb_atom_t aEnable = atom(c, "_ZARUMI_RENDO_ENABLE");
    const xcb_atom_t aResult = atom(c, "_ZARUMI_RENDO_RESULT");
    const xcb_atom_t aActive = atom(c, "_NET_ACTIVE_WINDOW");
    xcb_flush(c);

    std::vector<std::string> args;
    for (int i = first; i < argc; ++i)
        args.push_back(replaceAll(argv[i], "%w", std::to_string(win)));
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        std::vector<char*> cargs;
        for (auto& a : args)
            cargs.push_back(a.data());
        cargs.push_back(nullptr);
        execvp(cargs[0], cargs.data());
        std::perror("test caller: exec");
        _exit(127);
    }

    auto handle = [&](xcb_generic_event_t* e) {
        if ((e->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
            return;
        auto* m = reinterpret_cast<xcb_client_message_event_t*>(e);
        if (m->window != win)
            return;
        if (m->type == aDisable)
            std::printf("DISABLE\n");
        else if (m->type == aEnable)
            std::printf("ENABLE\n");
        else if (m->type == aActive)
            std::printf("ACTIVATE\n");
        else if (m->type == aResult)
            std::printf("RESULT %d %d %d\n", static_cast<std::int32_t>(m->data.data32[0]),
                        static_cast<std::int32_t>(m->data.data32[1]), static_cast<std::int32_t>(m->data.data32[2]));
        std::fflush(stdout);
    };

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout);
    int status = 0;
    bool ended = false;
    while (!ended) {
        pollfd p{xcb_get_file_descriptor(c), POLLIN, 0};
        poll(&p, 1, 50);
        while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
            handle(e);
            std::free(e);
        }
        ended = waitpid(child, &status, WNOHANG) == child;
        if (!ended && std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            std::printf("TIMEOUT\n");
            return 3;
        }
    }
    // The command's messages reached the server before it ended: one round trip brings them all here.
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
        handle(e);
        std::free(e);
    }
    std::printf("EXIT %d\n", WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    xcb_disconnect(c);
    return 0;
}
